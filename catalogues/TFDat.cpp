/*
 * A child window in the main window's MDI area edits the single organisation record held in
 * DM1->DAT. Four line edits and a picture box are bound to its fields. Guardar or Enter posts a
 * pending change, while Cancelar or Escape discards it; neither closes the window. Changing the
 * picture reads a file, checks that it decodes as an image, and writes and posts the bytes in one
 * step. Any DbError while posting is shown to the user as a fixed message, and the dataset is then
 * cancelled so no change stays pending.
 */
#include "catalogues/TFDat.h"

#include "app/FormParts.h"
#include "app/TFMain.h"
#include "data/DM1.h"
#include "ui/AppMessage.h"
#include "ui/FieldBinding.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace velmora {

namespace {
const QString kSaveFailed = QStringLiteral("Se va a cancelar debido a errores intente mas tarde ...");
const QString kPictureFailed = QStringLiteral(
    "No se ha podido guardar la imagen, probablemente no es del tipo válido.   Intente después...");
} // namespace

TFDat::TFDat(TFMain& main)
{
    setObjectName(QStringLiteral("TFDat"));
    setWindowTitle(QStringLiteral("Datos generales empresa"));
    Dataset* dat = DM1->DAT;

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(2);
    // Each field takes two grid rows, with the label on row*2 and the edit on row*2+1; for example
    // NIT, at index 2, lands on rows 4 and 5. The same text is both the visible label and the
    // field name given to bindEdit, so each label must match a column of DAT.
    auto addBox = [&](const QString& name, int row, const char* objectName) {
        fields->addWidget(new QLabel(name, this), row * 2, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(objectName));
        edit->setMinimumWidth(500);
        ui::bindEdit(edit, dat, name);
        fields->addWidget(edit, row * 2 + 1, 0);
        fields->setRowMinimumHeight(row * 2 + 1, 30);
        // Enter saves, as the window's default button.
        connect(edit, &QLineEdit::returnPressed, this, ui::guard([this] { GuardarClick(); }));
        return edit;
    };
    edRazonSocial = addBox(QStringLiteral("RAZONSOCIAL"), 0, "edRazonSocial");
    edDireccion = addBox(QStringLiteral("DIRECCION"), 1, "edDireccion");
    edNit = addBox(QStringLiteral("NIT"), 2, "edNit");
    edTelefonos = addBox(QStringLiteral("TELEFONOS"), 3, "edTelefonos");
    // The four fields fill rows 0 to 7, so stretching row 8 keeps them at the top when the window
    // grows taller.
    fields->setRowStretch(8, 1);

    auto* logoColumn = new QVBoxLayout;
    logoColumn->setSpacing(2);
    logoColumn->addWidget(new QLabel(QStringLiteral("LOGO"), this));
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(220, 165);
    imgLogo->setFrameShape(QFrame::StyledPanel);
    imgLogo->setFrameShadow(QFrame::Sunken);
    imgLogo->setStyleSheet(QStringLiteral("QLabel#imgLogo { background: white; }"));
    // CambiarImagenClick writes the same LOGO field that this box is bound to.
    ui::bindPicture(imgLogo, dat, QStringLiteral("LOGO"));
    logoColumn->addWidget(imgLogo);
    logoColumn->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(16);
    top->addLayout(logoColumn);

    btnGuardar = new QPushButton(QStringLiteral("Guardar"), this);
    btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
    btnGuardar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnImagen = new QPushButton(QStringLiteral("Cambiar imagen"), this);
    btnImagen->setObjectName(QStringLiteral("btnImagen"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnImagen);
    buttons->addStretch();
    buttons->addWidget(btnGuardar);
    buttons->addWidget(btnCancelar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(buttons);

    connect(btnGuardar, &QPushButton::clicked, this, ui::guard([this] { GuardarClick(); }));
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard([this] { CancelarClick(); }));
    connect(btnImagen, &QPushButton::clicked, this, ui::guard([this] { CambiarImagenClick(); }));
    // Escape runs the same discard as Cancelar and leaves the window open.
    onEscape(this, [this] { CancelarClick(); });

    // A small form among the maximised working windows: it keeps its own size.
    QMdiSubWindow* sub = main.addChildWindow(this);
    // The window is made normal before it is sized to its layout's hint and placed at the top-left
    // corner of the area.
    sub->showNormal();
    sub->resize(sub->sizeHint());
    sub->move(0, 0);
    edRazonSocial->setFocus();
}

void TFDat::GuardarClick()
{
    Dataset* dat = DM1->DAT;
    // With no pending change there is nothing to save, so Enter or Guardar on an unchanged form
    // does nothing.
    if (!dat->isEditing())
        return;
    try {
        dat->post();
    } catch (const DbError&) {
        ui::ShowAppMessage(kSaveFailed, ui::Buttons::Ok, ui::Icon::None);
        // The failed change is discarded rather than left pending in the shared dataset.
        dat->cancel();
    }
}

void TFDat::CancelarClick()
{
    DM1->DAT->cancel();
}

void TFDat::CambiarImagenClick()
{
    ui::FileRequest request;
    request.title = QStringLiteral("Cambiar imagen");
    request.filter = QStringLiteral("Todos los archivos (*.*);;Mapa de bits (*.bmp)");
    const ui::FileAnswer answer = ui::openFile(this, request);
    // An empty path means the user closed the file request without choosing a file.
    if (answer.path.isEmpty())
        return;
    Dataset* dat = DM1->DAT;
    try {
        QFile file(answer.path);
        // A file that will not open is turned into a DbError so it takes the same path as a failed
        // save, and the user sees kPictureFailed rather than the file's own error text.
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(file.errorString());
        const QByteArray bytes = file.readAll();
        // What the picture box cannot show is not stored.
        if (QImage::fromData(bytes).isNull())
            throw DbError(kPictureFailed);
        // Editing, setting and posting happen together, so a new logo is saved at once and does
        // not wait for Guardar.
        dat->edit();
        dat->setValue(QStringLiteral("LOGO"), bytes);
        dat->post();
    } catch (const DbError&) {
        ui::ShowAppMessage(kPictureFailed, ui::Buttons::Ok, ui::Icon::None);
        // This cancel also runs when the failure came before edit was called.
        dat->cancel();
    }
}

} // namespace velmora
