/*
 * Binds one widget to one field of a Dataset in both directions. refresh() copies the current
 * row's value into the control, and the control's user-edit signals write back through setValue
 * inside guarded(). An event filter on the control calls enterEdit() before any key or click that
 * could change the value; a refused edit swallows the event, so the control never shows a change
 * the dataset did not take. m_updating marks the changes refresh() makes itself, so the handlers
 * don't write them back. Line and date boxes keep a text that cannot be stored in a BoxRefusal,
 * and a post-check on the dataset reports it before the row is saved.
 */
#include "ui/FieldBinding.h"

#include "data/Database.h"
#include "data/Dates.h"
#include "ui/AppMessage.h"
#include "ui/BoxRefusal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

namespace velmora::ui {

namespace {

// Decides whether a key press would alter a text box: clipboard and undo shortcuts, Backspace,
// Delete, and any printable character typed without Ctrl, Alt or Meta. Shift alone is allowed.
// Arrows, Tab and other shortcuts return false, so moving around a row that cannot be edited never
// asks the dataset to edit.
bool changesText(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

// Builds the text a box shows for editing, which can differ from the display text. Money uses the
// edit format when one is set. Dates always show two year digits to fit the "99/99/99" mask.
// Doubles without an edit format show up to 15 significant digits. Returns empty for a closed
// dataset, no current row or a null value.
QString editText(const Dataset& ds, const QString& field)
{
    if (!ds.isOpen() || ds.currentRow() < 0)
        return QString();
    const Field& f = ds.field(field);
    const QVariant v = ds.value(field);
    if (v.isNull())
        return QString();
    switch (f.type) {
    case FieldType::Money:
        return formatMoney(Money::fromVariant(v), f.editFormat.isEmpty() ? f.displayFormat : f.editFormat);
    case FieldType::Date:
        return dates::fromStored(v).date().toString(QStringLiteral("dd/MM/yy"));
    case FieldType::Double:
        return f.editFormat.isEmpty() ? QString::number(v.toDouble(), 'g', 15)
                                      : formatNumber(v.toDouble(), f.editFormat);
    default:
        return ds.displayText(ds.currentRow(), field);
    }
}

} // namespace

FieldBinding::FieldBinding(QWidget* control, Dataset* dataset, const QString& field, Kind kind)
    : QObject(control), m_control(control), m_ds(dataset), m_field(field), m_kind(kind)
{
    control->installEventFilter(this);
    auto refreshAll = [this] { refresh(); };
    connect(m_ds, &Dataset::dataReset, this, refreshAll);
    connect(m_ds, &Dataset::currentChanged, this, refreshAll);
    connect(m_ds, &Dataset::stateChanged, this, refreshAll);
    connect(m_ds, &Dataset::rowChanged, this, [this](int row) {
        // A refused text stays in its box while other boxes of the row change.
        if (row == m_ds->currentRow() && !m_userTyping && refusal().isEmpty())
            refresh();
    });

    switch (kind) {
    case Kind::LineEdit:
    case Kind::Date: {
        // Date boxes share the line-edit path. Their mask admits only digits for the day, the
        // month and a two-digit year.
        auto* edit = static_cast<QLineEdit*>(control);
        if (kind == Kind::Date)
            edit->setInputMask(QStringLiteral("99/99/99;_"));
        // Installed after this binding's filter, so it sees Tab and Enter first.
        m_refusal = new BoxRefusal(edit);
        // Upper-case fields are upper-cased in place, keeping the cursor where it was. Every edit
        // is stored at once rather than on leaving the box, so the dataset holds the last text
        // that could be stored.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            const Field& f = m_ds->field(m_field);
            if (f.upperCase && text != text.toUpper()) {
                const int pos = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(pos);
            }
            storeText(edit->text());
        });
        // Leaving the box shows what was stored, in the field's format ("12,345.0000"); a refused
        // text stays as typed.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (refusal().isEmpty())
                refresh();
        });
        // Whatever saves the row meets the refused text first.
        m_ds->addPostCheck(this, [this] {
            if (reportRefusal())
                throw SilentAbort();
        });
        break;
    }
    case Kind::Memo: {
        auto* memo = static_cast<QPlainTextEdit*>(control);
        // textChanged also fires for setPlainText in refresh(), hence the m_updating test.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            if (!m_updating)
                storeText(memo->toPlainText());
        });
        break;
    }
    case Kind::Check: {
        auto* box = static_cast<QCheckBox*>(control);
        // When the store fails, re-reading the box undoes the tick the click has already made.
        connect(box, &QCheckBox::clicked, this, [this](bool checked) {
            if (m_updating)
                return;
            if (!guarded([&] { m_ds->setValue(m_field, checked); }))
                refresh();
        });
        break;
    }
    case Kind::Lookup: {
        auto* combo = static_cast<QComboBox*>(control);
        combo->setEditable(false);
        // The list follows the lookup dataset: a reset, a changed row or a removed row there
        // rebuilds it.
        const Field& f = m_ds->field(field);
        if (f.lookupDataset) {
            connect(f.lookupDataset, &Dataset::dataReset, this, [this] { refillLookup(); });
            connect(f.lookupDataset, &Dataset::rowChanged, this, [this] { refillLookup(); });
            connect(f.lookupDataset, &Dataset::rowRemoved, this, [this] { refillLookup(); });
        }
        // A failed store re-reads the field, which puts the previous choice back in the combo.
        connect(combo, &QComboBox::activated, this, [this, combo](int) {
            if (m_updating)
                return;
            if (!guarded([&] { m_ds->setValue(m_field, combo->currentText()); }))
                refresh();
        });
        refillLookup();
        break;
    }
    case Kind::Label:
    case Kind::Picture:
        break;
    }
    // Fills the control once now, since no dataset signal need come before it is shown.
    refresh();
}

// Returns true when the row is already in edit or edit() succeeds. Returns false on a closed
// dataset or a refused edit, and the filter then swallows the event.
bool FieldBinding::enterEdit()
{
    if (!m_ds->isOpen())
        return false;
    if (m_ds->isEditing())
        return true;
    return guarded([&] { m_ds->edit(); });
}

// Converts box text to the field's type. Blank integers and doubles become null, and so does a
// date made only of mask characters. An impossible date throws ValueError, which storeText keeps
// as the refusal instead of storing.
QVariant FieldBinding::typedValue(const QString& text) const
{
    const Field& f = m_ds->field(m_field);
    switch (f.type) {
    case FieldType::Money:
        return QVariant::fromValue(Money::parseTyped(text));
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (text.trimmed().isEmpty())
            return QVariant();
        return QVariant::fromValue<qlonglong>(numbers::parseInteger(text));
    case FieldType::Double:
        if (text.trimmed().isEmpty())
            return QVariant();
        return QVariant(numbers::parseReal(text));
    case FieldType::Date: {
        if (QString(text).remove(u'/').remove(u'_').trimmed().isEmpty())
            return QVariant();
        QDate d = dates::parseShort(text);
        if (!d.isValid())
            throw ValueError(dates::invalidDateMessage());
        // A date shown with two digits of its year keeps its century while those digits stay:
        // changing the day of 01/05/40 (1940) must not move it to 2040.
        const QDate stored = dates::dateFromStored(m_ds->value(m_field));
        // Example: stored 01/05/1940, typed 03/05/40. If parseShort reads that as 2040, the digits
        // 40 match but the years differ, so 03/05/1940 is stored. Another case: stored year 1900,
        // typed 29/02/00 read as 2000. The digits 00 match, but 29/02/1900 does not exist, so it
        // is refused.
        const QString yearText = text.section(u'/', 2).trimmed();
        if (yearText.size() == 2 && stored.isValid() && stored.year() % 100 == d.year() % 100 &&
            stored.year() != d.year()) {
            const QDate sameCentury(stored.year(), d.month(), d.day());
            if (!sameCentury.isValid())
                throw ValueError(dates::invalidDateMessage());
            d = sameCentury;
        }
        return d;
    }
    default:
        return text;
    }
}

void FieldBinding::storeText(const QString& text)
{
    if (m_updating)
        return;
    // Raised around the write, so the rowChanged it causes does not refresh the box the user is
    // typing in.
    m_userTyping = true;
    // A text that cannot be stored yet (half typed, or wrong) is kept in the box and stores nothing;
    // leaving the box or saving says why. Other failures (a refused edit) show at once.
    QString refusal;
    // ValueError is caught inside the guarded call, so a bad text still counts as ok and only sets
    // the refusal. An empty refusal clears an earlier one once the text becomes good.
    const bool ok = guarded([&] {
        try {
            m_ds->setValue(m_field, typedValue(text));
        } catch (const ValueError& e) {
            refusal = e.message();
        }
    });
    m_userTyping = false;
    if (m_refusal)
        m_refusal->set(refusal);
    if (!ok)
        refresh();
}

QString FieldBinding::refusal() const
{
    return m_refusal ? m_refusal->message() : QString();
}

bool FieldBinding::reportRefusal()
{
    return m_refusal && m_refusal->report();
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    // For text boxes only text-changing keys ask for edit, so navigation still works on a row that
    // cannot be edited.
    if (event->type() == QEvent::KeyPress &&
        (m_kind == Kind::LineEdit || m_kind == Kind::Date || m_kind == Kind::Memo)) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool readOnly = (m_kind == Kind::Memo)
                                  ? static_cast<QPlainTextEdit*>(m_control.data())->isReadOnly()
                                  : static_cast<QLineEdit*>(m_control.data())->isReadOnly();
        // A read-only box never asks for edit. On a refused edit the box is re-read and the key
        // dropped.
        if (!readOnly && changesText(ke) && !enterEdit()) {
            refresh();
            return true; // refused: the key changes nothing
        }
    } else if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
               m_kind == Kind::Check) {
        // A check box changes only by a click or Space; other keys pass through untouched.
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (ke->key() != Qt::Key_Space)
                return false;
        }
        if (!enterEdit())
            return true;
    } else if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
               m_kind == Kind::Lookup) {
        // Keys that move focus, close the list or confirm pass through without asking for edit.
        // Any other key, or a click, may change the choice.
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape || k == Qt::Key_Return ||
                k == Qt::Key_Enter)
                return false;
        }
        if (!enterEdit())
            return true;
    }
    return false;
}

void FieldBinding::refillLookup()
{
    // m_updating is held while the list is rebuilt; refresh() then selects the row's value in the
    // new list.
    auto* combo = qobject_cast<QComboBox*>(m_control.data());
    if (!combo)
        return;
    const Field& f = m_ds->field(m_field);
    m_updating = true;
    combo->clear();
    if (f.lookupDataset && f.lookupDataset->isOpen()) {
        QStringList items;
        for (int r = 0; r < f.lookupDataset->rowCount(); ++r)
            items << f.lookupDataset->valueAt(r, f.lookupResult).toString();
        combo->addItems(items);
    }
    m_updating = false;
    refresh();
}

void FieldBinding::refresh()
{
    // Does nothing once the guarded control has been destroyed.
    if (!m_control)
        return;
    m_updating = true;
    const bool hasRow = m_ds->isOpen() && m_ds->currentRow() >= 0;
    switch (m_kind) {
    case Kind::LineEdit:
    case Kind::Date: {
        auto* edit = static_cast<QLineEdit*>(m_control.data());
        // A refresh replaces any refused text, so its refusal is dropped too.
        if (m_refusal)
            m_refusal->clear();
        QString t;
        try {
            // An editText failure raised as DbError shows "#####" instead of a value.
            t = hasRow ? editText(*m_ds, m_field) : QString();
        } catch (const DbError&) {
            t = QStringLiteral("#####"); // a calculated amount beyond the money range
        }
        if (edit->text() != t || (m_kind == Kind::Date && t.isEmpty()))
            edit->setText(t);
        if (m_ds->hasField(m_field)) {
            const Field& f = m_ds->field(m_field);
            // Setting the length again resets the text and drops the selection being typed over.
            if (f.size > 0 && f.type == FieldType::Text && edit->maxLength() != f.size)
                edit->setMaxLength(f.size);
        }
        break;
    }
    case Kind::Memo: {
        auto* memo = static_cast<QPlainTextEdit*>(m_control.data());
        const QString t = hasRow ? m_ds->value(m_field).toString() : QString();
        if (memo->toPlainText() != t)
            memo->setPlainText(t);
        break;
    }
    case Kind::Check:
        static_cast<QCheckBox*>(m_control.data())->setChecked(hasRow && m_ds->value(m_field).toBool());
        break;
    case Kind::Lookup: {
        auto* combo = static_cast<QComboBox*>(m_control.data());
        const QString t = hasRow ? m_ds->value(m_field).toString() : QString();
        // A value missing from the list gives findText -1, which leaves the combo showing no
        // choice.
        combo->setCurrentIndex(combo->findText(t, Qt::MatchExactly));
        break;
    }
    case Kind::Label: {
        auto* label = static_cast<QLabel*>(m_control.data());
        try {
            label->setText(hasRow ? m_ds->displayText(m_ds->currentRow(), m_field) : QString());
        } catch (const DbError&) {
            label->setText(QStringLiteral("#####"));
        }
        break;
    }
    case Kind::Picture: {
        auto* label = static_cast<QLabel*>(m_control.data());
        QPixmap pm;
        if (hasRow)
            pm.loadFromData(m_ds->value(m_field).toByteArray());
        // An empty pixmap, whether from no row or from bytes that do not load, clears the picture.
        label->setScaledContents(true);
        label->setPixmap(pm);
        break;
    }
    }
    m_updating = false;
}

// Each binder is parented to its control, as are the bindings made by the functions below, so
// callers need not delete the result.
FieldBinding* bindEdit(QLineEdit* edit, Dataset* ds, const QString& field)
{
    return new FieldBinding(edit, ds, field, FieldBinding::Kind::LineEdit);
}

FieldBinding* bindDate(QLineEdit* edit, Dataset* ds, const QString& field)
{
    return new FieldBinding(edit, ds, field, FieldBinding::Kind::Date);
}

FieldBinding* bindMemo(QPlainTextEdit* memo, Dataset* ds, const QString& field)
{
    return new FieldBinding(memo, ds, field, FieldBinding::Kind::Memo);
}

FieldBinding* bindCheck(QCheckBox* box, Dataset* ds, const QString& field)
{
    return new FieldBinding(box, ds, field, FieldBinding::Kind::Check);
}

FieldBinding* bindLookup(QComboBox* combo, Dataset* ds, const QString& lookupField)
{
    return new FieldBinding(combo, ds, lookupField, FieldBinding::Kind::Lookup);
}

FieldBinding* bindLabel(QLabel* label, Dataset* ds, const QString& field)
{
    return new FieldBinding(label, ds, field, FieldBinding::Kind::Label);
}

FieldBinding* bindPicture(QLabel* label, Dataset* ds, const QString& field)
{
    return new FieldBinding(label, ds, field, FieldBinding::Kind::Picture);
}

} // namespace velmora::ui
