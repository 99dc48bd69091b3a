#pragma once

#include "data/Dataset.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace velmora::ui {

class BoxRefusal;

// Ties one control to one field of a Dataset: the control shows the current row's value, and the
// user's first keystroke puts the dataset in edit before anything changes, so a before-edit rule
// (a permission test) can refuse it and leave the value as it was. Owned by the control.
class FieldBinding : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        LineEdit,
        Date,
        Memo,
        Check,
        Lookup,
        Label,
        Picture
    };

    FieldBinding(QWidget* control, Dataset* dataset, const QString& field, Kind kind);

    Dataset* dataset() const { return m_ds; }
    QString field() const { return m_field; }
    // Re-reads the value into the control.
    void refresh();
    // What is wrong with the text typed in the box when it could not be stored; empty otherwise.
    // Such a text stays in the box, and leaving the box (see BoxRefusal) or saving the row shows
    // this message.
    QString refusal() const;
    // Shows the refusal through the message seam and puts the focus back in the box; false when
    // the box holds no refused text.
    bool reportRefusal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enterEdit();
    void storeText(const QString& text);
    QVariant typedValue(const QString& text) const;
    void refillLookup();

    QPointer<QWidget> m_control;
    Dataset* m_ds;
    QString m_field;
    Kind m_kind;
    bool m_updating = false;
    bool m_userTyping = false;
    BoxRefusal* m_refusal = nullptr; // line edits and date boxes only
};

FieldBinding* bindEdit(QLineEdit* edit, Dataset* ds, const QString& field);
// A date typed as dd/mm/yy through the mask "99/99/99".
FieldBinding* bindDate(QLineEdit* edit, Dataset* ds, const QString& field);
FieldBinding* bindMemo(QPlainTextEdit* memo, Dataset* ds, const QString& field);
FieldBinding* bindCheck(QCheckBox* box, Dataset* ds, const QString& field);
// A drop-down list of the looked-up values of a lookup field; choosing one stores its key.
FieldBinding* bindLookup(QComboBox* combo, Dataset* ds, const QString& lookupField);
FieldBinding* bindLabel(QLabel* label, Dataset* ds, const QString& field);
// A picture stored as a file's bytes, stretched to the label.
FieldBinding* bindPicture(QLabel* label, Dataset* ds, const QString& field);

} // namespace velmora::ui
