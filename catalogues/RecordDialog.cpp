/*
 * Base for the record editor dialogs. A subclass builds its fields, including edCodigo and
 * edNombre, supplies records() and isComplete, and then calls finishLayout. OK saves an edit in
 * progress and accepts; Agregar saves a modified record and then appends a new one. save refuses
 * an incomplete record and shows m_saveFailed on any DbError from the post.
 */
#include "catalogues/RecordDialog.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "ui/AppMessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

RecordDialog::RecordDialog(const QString& saveFailed, QWidget* parent)
    : QDialog(parent), m_saveFailed(saveFailed)
{
}

void RecordDialog::finishLayout(QGridLayout* fields)
{
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnAgregar = new QPushButton(QStringLiteral("&Agregar"), this);
    btnAgregar->setObjectName(QStringLiteral("btnAgregar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnAgregar);
    buttons->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog is held at its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, ui::guard([this] { OKClick(); }));
    connect(btnAgregar, &QPushButton::clicked, this, ui::guard([this] { AgregarClick(); }));
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // A saved record's code is what other tables refer to: it is typed only for a new record.
    Dataset* ds = records();
    // The code box is rechecked whenever the records change state or reload, and once now for the
    // current state.
    connect(ds, &Dataset::stateChanged, this, [this] { updateCodeBox(); });
    connect(ds, &Dataset::dataReset, this, [this] { updateCodeBox(); });
    updateCodeBox();
}

void RecordDialog::updateCodeBox()
{
    // edCodigo must exist before finishLayout, since this dereferences it.
    edCodigo->setReadOnly(records()->state() != Dataset::State::Insert);
}

bool RecordDialog::save()
{
    Dataset* ds = records();
    try {
        if (!isComplete(*ds))
            throw RuleError(m_saveFailed);
        ds->post();
        return true;
    } catch (const DbError&) {
        ui::ShowAppMessage(m_saveFailed, ui::Buttons::Ok, ui::Icon::None);
        return false;
    }
}

void RecordDialog::OKClick()
{
    // With no edit in progress the dialog accepts at once; if the save fails it stays open with
    // the record still in edit.
    if (!records()->isEditing() || save())
        accept();
}

void RecordDialog::AgregarClick()
{
    Dataset* ds = records();
    // An unmodified edit is not saved; the new record is appended directly, and an unsaved change
    // that fails to save blocks the append.
    if (ds->isEditing() && ds->isModified() && !save())
        return;
    ds->append();
    // After append the state is Insert, so the code box is editable, but focus goes to the name
    // box.
    edNombre->setFocus();
}

} // namespace velmora
