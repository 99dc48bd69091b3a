#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QTableWidget;
class TemplateDocument;

// Edits one attribute with the editor its kind asks for (number, font, colour, alignment, frame).
class PropertyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QChar separator = u',';

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    static bool isNumeric(const QString& name);
    static bool isColour(const QString& name);
    static bool isMultiLine(const QString& name, const QString& value);
    static QString displayText(const QString& name, const QString& value);
};

// Lists every attribute of the selected elements; a changed value applies to all of them.
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PropertyPanel(QWidget* parent = nullptr);

    void showElements(const TemplateDocument* doc, const QList<int>& elements);
    QTableWidget* table() const { return m_table; }
    // The row of an attribute, -1 when not listed.
    int rowOf(const QString& name) const;

Q_SIGNALS:
    void attributeEdited(const QString& name, const QString& value);

private:
    QLabel* m_title;
    QTableWidget* m_table;
    PropertyDelegate* m_delegate;
    bool m_filling = false;
};
