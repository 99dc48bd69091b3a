// Pictures of the depreciation windows in use and PDFs of the run reports, for looking at them:
// opens <file.edx>, logs in, previews and books a run, searches the batch window, and writes
// PNG screenshots and the three reports as PDF into <outdir>.
//
//   velmora_deprec_demo demo.edx velmora outdir
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/VelmoraApplication.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "depreciation/TFBAct.h"
#include "depreciation/TFDeprec.h"
#include "depreciation/TFDeprec2.h"
#include "depreciation/TRDAct.h"
#include "printing/Exporters.h"
#include "ui/DateBox.h"
#include "ui/Modal.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

using namespace velmora;

namespace {

// Answers every modal request so the run needs no person. Messages are echoed to stderr and
// answered Ok, text inputs keep their initial value, and opening a file returns path. Saving a
// file returns an empty answer, and exec drives two known dialogs and rejects every other one.
class Autopilot : public ui::ModalHandler
{
public:
    // path is what openFile hands back; password is typed into the login dialog.
    QString path, password;
    ui::Answer message(QWidget*, const QString&, const QString& text, ui::Buttons, ui::Icon) override
    {
        QTextStream(stderr) << "mensaje: " << text << "\n";
        return ui::Answer::Ok;
    }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&,
                                     const QString& initial) override
    {
        return initial;
    }
    ui::FileAnswer openFile(QWidget*, const ui::FileRequest&) override { return {path, 0}; }
    ui::FileAnswer saveFile(QWidget*, const ui::FileRequest&) override { return {}; }
    // The login dialog gets the password and is accepted without running its own event loop. The
    // run dialog is filled, photographed once shotDir is set, and saved, and the result its save
    // button left is returned.
    int exec(QDialog* dialog) override
    {
        if (auto* cont = qobject_cast<TFCont*>(dialog)) {
            cont->show();
            cont->edPassword->setText(password);
            cont->hide();
            return QDialog::Accepted;
        }
        if (auto* run = qobject_cast<TFDeprec2*>(dialog)) {
            run->show();
            run->btnAgregar->click();
            run->mmDescripcion->setPlainText(QStringLiteral("Depreciación del ejercicio 2024, cierre anual"));
            // Pending events are processed so the new line and description are painted before the
            // grab.
            QCoreApplication::processEvents();
            if (!shotDir.isEmpty())
                run->grab().save(shotDir + QStringLiteral("/tfdeprec2.png"));
            run->btnGuardar->click();
            return run->result();
        }
        return QDialog::Rejected;
    }
    // shotDir stays empty until main sets it just before clicking btnAplicar, so only the run
    // dialog opened by that click is saved as an image.
    QString shotDir;
};

// Pending events are processed first so the latest changes are painted. grabWindow(0) then
// captures the whole screen, not only the main window.
void shoot(TFMain& main, const QString& file)
{
    QCoreApplication::processEvents();
    main.screen()->grabWindow(0).save(file);
}

} // namespace

int main(int argc, char** argv)
{
    VelmoraApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const QStringList args = app.arguments();
    // The program needs three arguments after its own name, and exits with code 2 when they are
    // missing.
    if (args.size() < 4) {
        QTextStream(stderr) << "uso: velmora_deprec_demo <archivo.edx> <contraseña> <carpeta>\n";
        return 2;
    }
    Autopilot pilot;
    pilot.path = args.at(1);
    pilot.password = args.at(2);
    const QString out = args.at(3);
    QDir().mkpath(out);
    // The handler is installed before any window exists, so the login and run dialogs opened below
    // go to the autopilot.
    ui::setModalHandler(&pilot);

    TFMain main;
    TDM1 dm1;
    registerWindows(main);
    main.setGeometry(main.screen()->availableGeometry());
    main.showMaximized();
    // The script runs 300 ms after the event loop starts and ends with app.quit(), which makes
    // exec return.
    QTimer::singleShot(300, &main, [&] {
        main.Abrirbasededatos1Click();
        main.runCommand(MenuCommand::Depreciaciones);
        QCoreApplication::processEvents();
        auto* w = qobject_cast<TFDeprec*>(main.findChildWindow(QStringLiteral("Depreciaciones")));
        w->dtFin->setDate(QDate(2024, 12, 31));
        // Recalcular fills the preview, which is photographed before anything is booked. Aplicar
        // then opens the run dialog that the autopilot fills and saves.
        w->btnRecalcular->click();
        shoot(main, out + QStringLiteral("/tfdeprec-preview.png"));
        pilot.shotDir = out;
        w->btnAplicar->click();
        w->PageControl1->setCurrentIndex(1);
        w->spAnio->setValue(2024);
        shoot(main, out + QStringLiteral("/tfdeprec-reportes.png"));
        // The run number for the two per-run reports is read from the current row of the window's
        // QAdj dataset.
        const int run = w->QAdj->integer(QStringLiteral("codigo"));

        TRDAct r1;
        r1.CodAdj = run;
        printing::exportReport(*r1.generate(), printing::ExportFormat::Pdf,
                               out + QStringLiteral("/trdact.pdf"));
        TRDAct2 r2;
        r2.CodAdj = run;
        r2.pv_dfecha = QDateTime(QDate(2024, 12, 31), QTime(0, 0));
        printing::exportReport(*r2.generate(), printing::ExportFormat::Pdf,
                               out + QStringLiteral("/trdact2.pdf"));
        TRDActAnio r3;
        // The yearly report uses the current year, while the other steps use 2024.
        r3.Anio = QDate::currentDate().year();
        printing::exportReport(*r3.generate(), printing::ExportFormat::Pdf,
                               out + QStringLiteral("/trdactanio.pdf"));

        main.runCommand(MenuCommand::Lote);
        QCoreApplication::processEvents();
        auto* b = qobject_cast<TFBAct*>(
            main.findChildWindow(QStringLiteral("Cambio de valores de activos en lote")));
        // The search for "silla" puts the current cell at row 2, column 10, and adds rows 4, 5 and
        // 7 to the selection. The first screenshot therefore shows both the current row and
        // several selected rows.
        b->edBuscar->setText(QStringLiteral("silla"));
        b->btnBuscar->click();
        QItemSelectionModel* sel = b->G1->selectionModel();
        b->G1->setCurrentIndex(b->G1->model()->index(2, 10));
        for (int r : {4, 5, 7})
            sel->select(b->G1->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        shoot(main, out + QStringLiteral("/tfbact-edicion.png"));
        // Each of the second and third tabs is set to 31 Dec 2024 and refreshed before its
        // screenshot.
        b->PageControl1->setCurrentIndex(1);
        b->dtFecha->setDate(QDate(2024, 12, 31));
        b->btnActualizarFecha->click();
        shoot(main, out + QStringLiteral("/tfbact-fecha.png"));
        b->PageControl1->setCurrentIndex(2);
        b->dtResumen->setDate(QDate(2024, 12, 31));
        b->btnActualizarResumen->click();
        shoot(main, out + QStringLiteral("/tfbact-resumen.png"));
        app.quit();
    });
    return app.exec();
}
