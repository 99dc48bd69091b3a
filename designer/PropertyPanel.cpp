/*
 * Implements the attribute table beside the canvas. PropertyDelegate chooses an editor from the
 * attribute's name, loads the raw file text into it, and writes back a new value formatted like
 * the old one. PropertyPanel fills a two-column table from the selected elements, listing only
 * attributes that all of them carry. Each value cell keeps the raw text under kRawRole and a
 * readable form as display text; the delegate reads and writes only the raw role. A change to a
 * value cell, outside filling, is passed on as attributeEdited through a queued call.
 */
#include "PropertyPanel.h"

#include "Fr3Format.h"
#include "TemplateDocument.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The raw role holds the attribute text exactly as in the file, while the display role holds
// displayText's readable form; editors must never read the display text.
constexpr int kRawRole = Qt::UserRole + 1;

const QList<QPair<QString, QString>>& hAligns()
{
    static const QList<QPair<QString, QString>> v = {{u"haLeft"_s, u"Izquierda"_s},
                                                     {u"haCenter"_s, u"Centro"_s},
                                                     {u"haRight"_s, u"Derecha"_s},
                                                     {u"haBlock"_s, u"Justificado"_s}};
    return v;
}

const QList<QPair<QString, QString>>& vAligns()
{
    static const QList<QPair<QString, QString>> v = {
        {u"vaTop"_s, u"Arriba"_s}, {u"vaCenter"_s, u"Centro"_s}, {u"vaBottom"_s, u"Abajo"_s}};
    return v;
}

const QList<QPair<QString, QColor>>& namedColours()
{
    static const QList<QPair<QString, QColor>> v = {
        {u"Negro"_s, QColor(0, 0, 0)},         {u"Blanco"_s, QColor(255, 255, 255)},
        {u"Gris"_s, QColor(128, 128, 128)},    {u"Plata"_s, QColor(192, 192, 192)},
        {u"Rojo"_s, QColor(255, 0, 0)},        {u"Granate"_s, QColor(128, 0, 0)},
        {u"Verde"_s, QColor(0, 128, 0)},       {u"Azul"_s, QColor(0, 0, 255)},
        {u"Azul marino"_s, QColor(0, 0, 128)}, {u"Amarillo"_s, QColor(255, 255, 0)},
    };
    return v;
}
} // namespace

// The match is by exact name only, so "Frame.Width" is numeric but another ".Width" attribute is
// not.
bool PropertyDelegate::isNumeric(const QString& name)
{
    static const QStringList names = {u"Left"_s,       u"Top"_s,         u"Width"_s,       u"Height"_s,
                                      u"LeftMargin"_s, u"TopMargin"_s,   u"RightMargin"_s, u"BottomMargin"_s,
                                      u"PaperWidth"_s, u"PaperHeight"_s, u"Frame.Width"_s, u"Rotation"_s};
    return names.contains(name);
}

bool PropertyDelegate::isColour(const QString& name)
{
    return name == u"Color" || name.endsWith(u".Color") || name == u"Fill.BackColor" ||
           name == u"Fill.ForeColor";
}

// A value that already contains a line break gets the multi-line editor whatever its name.
bool PropertyDelegate::isMultiLine(const QString& name, const QString& value)
{
    return name == u"Text" || name.endsWith(u".Text") || value.contains(u'\n');
}

QString PropertyDelegate::displayText(const QString& name, const QString& value)
{
    // An alignment token that is not in its list falls through to the generic display below.
    for (const auto& [raw, label] : name == u"HAlign"   ? hAligns()
                                    : name == u"VAlign" ? vAligns()
                                                        : QList<QPair<QString, QString>>())
        if (raw == value)
            return label;
    if (name == u"Font.Style")
        return Fr3::styleText(int(Fr3::toNumber(value)));
    if (name == u"Frame.Typ")
        return Fr3::frameText(int(Fr3::toNumber(value)));
    if (isColour(name) && Fr3::colorIsNone(value))
        return u"Ninguno"_s;
    // For example, a stored "-13" shows as "13 px", matching the absolute height fontOf uses.
    if (name == u"Font.Height")
        return u"%1 px"_s.arg(std::abs(int(Fr3::toNumber(value))));
    QString shown = value;
    // Line breaks become a visible mark so that a multi-line value still fits in one table row.
    shown.replace(u"\r\n"_s, u" ⏎ "_s).replace(u'\n', u" ⏎ "_s);
    return shown;
}

QWidget* PropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // The attribute name is read from column 0 of the same row, and the value from the raw role,
    // not from the cell's display text.
    const QString name = index.siblingAtColumn(0).data().toString();
    const QString value = index.data(kRawRole).toString();
    if (isNumeric(name)) {
        auto* spin = new QDoubleSpinBox(parent);
        // The range and four decimals apply to every numeric attribute alike; the file text is
        // only rewritten if the spin box value differs from it.
        spin->setRange(-100000, 100000);
        spin->setDecimals(4);
        return spin;
    }
    if (name == u"Font.Name")
        return new QFontComboBox(parent);
    if (name == u"Font.Height") {
        auto* spin = new QSpinBox(parent);
        spin->setRange(1, 500);
        spin->setSuffix(u" px"_s);
        return spin;
    }
    if (name == u"HAlign" || name == u"VAlign" || name == u"Font.Style" || name == u"Frame.Typ") {
        auto* combo = new QComboBox(parent);
        if (name == u"HAlign" || name == u"VAlign")
            for (const auto& [raw, label] : name == u"HAlign" ? hAligns() : vAligns())
                combo->addItem(label, raw);
        else
            for (int bits = 0; bits < 16; ++bits)
                combo->addItem(name == u"Font.Style" ? Fr3::styleText(bits) : Fr3::frameText(bits),
                               QString::number(bits));
        return combo;
    }
    if (isColour(name)) {
        auto* combo = new QComboBox(parent);
        // "Ninguno" sits at index 0 so that setEditorData can fall back to it when the stored
        // colour means none.
        combo->addItem(u"Ninguno"_s, QString::number(Fr3::kClNone));
        for (const auto& [label, colour] : namedColours()) {
            QPixmap swatch(12, 12);
            swatch.fill(colour);
            combo->addItem(QIcon(swatch), label, Fr3::fromColor(colour));
        }
        // The "?" data is a marker: setModelData sees it and opens a colour dialog instead of
        // writing it.
        combo->addItem(u"Otro…"_s, u"?"_s);
        return combo;
    }
    if (isMultiLine(name, value))
        return new QPlainTextEdit(parent);
    // Any other attribute gets the default editor, which setEditorData and setModelData handle as
    // a QLineEdit.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void PropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(kRawRole).toString();
    // QFontComboBox derives from QComboBox, so its branch must come before the generic combo
    // branch both here and in setModelData; otherwise a font name would be looked up with
    // findData.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        spin->setValue(Fr3::toNumber(value));
    else if (auto* font = qobject_cast<QFontComboBox*>(editor))
        font->setCurrentFont(QFont(value));
    else if (auto* ispin = qobject_cast<QSpinBox*>(editor))
        ispin->setValue(std::abs(int(Fr3::toNumber(value, -13))));
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int at = combo->findData(value);
        // A colour with no matching entry that still means none, for example non-numeric text,
        // selects "Ninguno".
        if (at < 0 && Fr3::colorIsNone(value))
            at = 0;
        combo->setCurrentIndex(std::max(0, at));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        QString v = value;
        // CRLF is shown as plain line breaks while editing; setModelData puts the file's style
        // back.
        text->setPlainText(v.replace(u"\r\n"_s, u"\n"_s));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(value);
}

void PropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    const QString old = index.data(kRawRole).toString();
    QString value = old;
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        // Returning early when the number has not changed keeps the original text, so "10,50" is
        // not rewritten as "10,5".
        if (std::abs(spin->value() - Fr3::toNumber(old)) < 1e-9)
            return;
        // The old value's own mark wins, and only a value with neither mark uses the document
        // separator that showElements copied into the delegate.
        value = Fr3::fromNumber(spin->value(), old.contains(u'.')   ? u'.'
                                               : old.contains(u',') ? u','
                                                                    : separator);
    } else if (auto* font = qobject_cast<QFontComboBox*>(editor))
        value = font->currentFont().family();
    else if (auto* ispin = qobject_cast<QSpinBox*>(editor))
        value = QString::number(Fr3::toNumber(old, -13) > 0 ? ispin->value() : -ispin->value());
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        value = combo->currentData().toString();
        if (value == u"?") {
            // The dialog opens on the old colour; if it is cancelled, it returns an invalid colour
            // and nothing is written.
            const QColor picked = QColorDialog::getColor(Fr3::toColor(old, Qt::black), editor);
            if (!picked.isValid())
                return;
            value = Fr3::fromColor(picked);
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        value = text->toPlainText();
        // The file's own line break style inside the value.
        if (old.contains(u"\r\n"_s) || !old.contains(u'\n'))
            value.replace(u'\n', u"\r\n"_s);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor))
        value = line->text();
    // An unchanged value never reaches the model, so itemChanged does not fire and attributeEdited
    // is not emitted.
    if (value == old)
        return;
    // Writing the raw role makes the table emit itemChanged, which the constructor's handler turns
    // into attributeEdited.
    model->setData(index, value, kRawRole);
}

void PropertyDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QRect r = option.rect;
    if (qobject_cast<QPlainTextEdit*>(editor))
        r.setHeight(r.height() * 5);
    editor->setGeometry(r);
}

PropertyPanel::PropertyPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({u"Propiedad"_s, u"Valor"_s});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // AnyKeyPressed lets the user start editing a value by typing.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    m_delegate = new PropertyDelegate(m_table);
    // Only the value column uses the delegate; name cells are made read-only through their flags
    // in showElements.
    m_table->setItemDelegateForColumn(1, m_delegate);
    layout->addWidget(m_table);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // m_filling stops the item changes made by showElements from being taken as user edits.
        if (m_filling || item->column() != 1)
            return;
        const QString name = m_table->item(item->row(), 0)->text();
        const QString value = item->data(kRawRole).toString();
        // After the editor has closed: the edit rebuilds this table.
        QMetaObject::invokeMethod(
            this, [this, name, value] { Q_EMIT attributeEdited(name, value); }, Qt::QueuedConnection);
    });
}

// The search is linear over the name column and returns -1 when no row has that attribute.
int PropertyPanel::rowOf(const QString& name) const
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, 0)->text() == name)
            return r;
    return -1;
}

void PropertyPanel::showElements(const TemplateDocument* doc, const QList<int>& elements)
{
    m_filling = true;
    // Clearing the rows first means nothing from the previous selection is left, even when the new
    // one is empty.
    m_table->setRowCount(0);
    if (!doc || elements.isEmpty()) {
        m_title->setText(u"Nada seleccionado"_s);
        m_filling = false;
        return;
    }
    // New numbers in this table are written with the document's separator unless the old value
    // shows another.
    m_delegate->separator = doc->decimalSeparator();
    const Fr3Element& first = doc->element(elements.first());
    m_title->setText(elements.size() == 1
                         ? u"<b>%1</b> (%2)"_s.arg(first.value(u"Name").toHtmlEscaped(), first.tag)
                         : u"<b>%1 objetos</b>"_s.arg(elements.size()));
    // Rows follow the first element's attribute order; attributes that only other selected
    // elements have are never listed.
    for (const auto& a : first.attrs) {
        bool common = true;
        bool same = true;
        for (int e : elements) {
            const Fr3Attribute* other = doc->element(e).attr(a.name);
            common = common && other;
            // The values must match as text, so "10,5" and "10.5" count as different and leave the
            // cell blank.
            same = same && other && other->value == a.value;
        }
        // Several objects share what they all have; a name is never shared.
        if (!common || (elements.size() > 1 && a.name == u"Name"))
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        auto* key = new QTableWidgetItem(a.name);
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, 0, key);
        auto* value = new QTableWidgetItem;
        // A blank raw value for mixed values means an edit compares against empty text, so any
        // non-empty entry is written to every selected element.
        value->setData(kRawRole, same ? a.value : QString());
        value->setText(same ? PropertyDelegate::displayText(a.name, a.value) : QString());
        // The tooltip is limited to the first 500 characters so that long scripts or texts stay
        // readable.
        value->setToolTip(same ? a.value.left(500) : u"(valores distintos)"_s);
        if (PropertyDelegate::isColour(a.name) && same && !Fr3::colorIsNone(a.value)) {
            QPixmap swatch(12, 12);
            swatch.fill(Fr3::toColor(a.value, Qt::black));
            value->setIcon(QIcon(swatch));
        }
        m_table->setItem(row, 1, value);
    }
    m_table->resizeColumnToContents(0);
    m_filling = false;
}
