#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The tool's window: the user picks a report template and edits it in the designer.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    static QString notice();
    static QString fileFilter();

    QPushButton* loadButton() const { return m_load; }
    QPlainTextEdit* noticeBox() const { return m_notice; }

public Q_SLOTS:
    void loadReport();
    // Loads the template and waits while the user edits it in the designer.
    void openDesigner(const QString& path);

private:
    QPushButton* m_load;
    QPlainTextEdit* m_notice;
};
