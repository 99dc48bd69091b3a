/*
 * Builds the tool's start window: a button that asks DesignerPrompts for a .fr3 template name, and
 * a read-only box with the usage notice. A chosen path goes to openDesigner, which creates a
 * DesignerWindow, lets it load the file, and then blocks in a local event loop until that window
 * is destroyed. The designer deletes itself when closed, so its destruction is what ends the wait
 * and returns control to this window.
 */
#include "TForm1.h"

#include "DesignerPrompts.h"
#include "DesignerWindow.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(u"Diseñador de reportes Fast 3 - Brintal"_s);
    auto* layout = new QVBoxLayout(this);
    m_load = new QPushButton(u"Cargar reporte"_s, this);
    m_load->setMinimumHeight(32);
    // Some air beside the caption, which the platform style draws touching the frame.
    m_load->setMinimumWidth(m_load->sizeHint().width() + 16);
    layout->addWidget(m_load, 0, Qt::AlignLeft);
    m_notice = new QPlainTextEdit(this);
    m_notice->setReadOnly(true);
    m_notice->setPlainText(notice());
    m_notice->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_notice);
    resize(460, 300);
    // Centres the window on the primary screen's usable area; with no screen it stays where the
    // platform puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(m_load, &QPushButton::clicked, this, &TForm1::loadReport);
}

QString TForm1::notice()
{
    return QStringList{u"IMPORTANTE:"_s,
                       QString(),
                       u"1.  Seleccione un reporte a editar."_s,
                       u"2.  Editelo pero siempre deje una copia de seguridad "_s,
                       u"para que pueda restaurarlo si fuera necesario."_s,
                       u"3.  Dele clic en el botón de GUARDAR y ejecutelo para "_s,
                       u"ver los cambios, si es lo requerido."_s,
                       QString(),
                       QString(),
                       u"Recuerde:  el diseñador debe arrancarse como "_s,
                       u"administrador para que los cambios sean efectivos."_s}
        .join(u'\n');
}

QString TForm1::fileFilter()
{
    return u"Reportes (*.fr3)"_s;
}

void TForm1::loadReport()
{
    const QString path = DesignerPrompts::current().openFileName(this, QString(), fileFilter());
    // An empty path is taken as no choice, and nothing opens.
    if (!path.isEmpty())
        openDesigner(path);
}

void TForm1::openDesigner(const QString& path)
{
    // A separate top-level window, modal over the tool, which waits until it closes.
    QPointer<DesignerWindow> designer = new DesignerWindow(this);
    // Closing then deletes the window, which emits destroyed and lets the local loop below return.
    designer->setAttribute(Qt::WA_DeleteOnClose);
    // A failed load leaves the window unshown, so it is deleted here; the QPointer becomes null
    // when that happens.
    if (!designer->openFile(path)) {
        delete designer;
        return;
    }
    designer->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected before show, so a close at any moment ends the wait.
    connect(designer, &QObject::destroyed, &loop, &QEventLoop::quit);
    designer->show();
    loop.exec();
}
