// The stocktake window as the user works it: the menu command refused on an older file, the question that
// brings an older file up to date, scanning with Enter into the code box, and a transfer started
// from the result.
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "stocktake/TFTomaFisica.h"
#include "tests/stocktake/StocktakeFixture.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/TestEngine.h"
#include "ui/AppMessage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The program started and logged in on `db`, answering the prompts of `script` on the way.
struct Program
{
    Program()
    {
        ui::setAppTitle(QStringLiteral("SISTEMA VELMORA"));
        main = new TFMain;
        dm = new TDM1;
        registerWindows(*main);
        main->show();
    }
    ~Program()
    {
        delete main;
        delete dm;
    }
    void login(ScriptedModal& script, TestDb& db, const QString& password,
               const std::function<void()>& more = {})
    {
        script.expectOpenFile(QStringLiteral("Abrir base de datos de inventarios"), db.path());
        script.expectDialog(QStringLiteral("TFCont"), [password](QDialog* d) {
            static_cast<TFCont*>(d)->edPassword->setText(password);
            return int(QDialog::Accepted);
        });
        if (more)
            more();
        main->Abrirbasededatos1Click();
    }
    TFTomaFisica* window() const
    {
        return qobject_cast<TFTomaFisica*>(
            main->findChildWindow(QStringLiteral("Toma física de inventario")));
    }
    TFMain* main = nullptr;
    TDM1* dm = nullptr;
};

void makeVersionTwo(TestDb& db)
{
    db.db().exec(QStringLiteral("DROP TABLE TOMAFISICALEC"));
    db.db().exec(QStringLiteral("DROP TABLE TOMAFISICA"));
    db.db().setSchemaVersion(2);
}

void scan(TFTomaFisica* w, const QString& code)
{
    // As a keyboard-wedge scanner does: the code's keys, then Enter.
    QTest::keyClicks(w->edCodigo, code);
    QTest::keyClick(w->edCodigo, Qt::Key_Return);
}

} // namespace

class TstStocktakeWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void olderFileNotUpgradedRefusesTheCommand();
    void olderFileIsUpgradedWhenTheUserAgrees();
    void fileWithTheStocktakeIsAskedOnlyForTheIndex();
    void scanningAndATransferFromTheResult();
};

void TstStocktakeWindow::olderFileNotUpgradedRefusesTheCommand()
{
    TestDb db;
    makeVersionTwo(db);
    Program p;
    ScriptedModal script;
    p.login(script, db, QStringLiteral("admin"),
            [&] { script.expectMessage(QStringLiteral("¿Desea actualizarl"), ui::Answer::No, false); });
    QVERIFY(p.main->isLoggedIn());
    script.expectMessage(
        QStringLiteral("Este archivo es de una versión anterior de Velmora y no tiene la toma física "
                       "de inventario. Ábralo de nuevo y acepte actualizarlo."));
    p.main->action(QStringLiteral("Tomafisica1"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!p.window());
    QCOMPARE(db.db().schemaVersion(), 2);
}

void TstStocktakeWindow::olderFileIsUpgradedWhenTheUserAgrees()
{
    TestDb db;
    makeVersionTwo(db);
    Program p;
    ScriptedModal script;
    p.login(script, db, QStringLiteral("admin"), [&] {
        script.expectMessage(QStringLiteral("¿Desea actualizarl"), ui::Answer::Yes, false);
        script.expectMessage(QStringLiteral("quedó actualizad"), ui::Answer::Ok, false);
    });
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(db.db().schemaVersion(), schema::Version);
    p.main->action(QStringLiteral("Tomafisica1"))->trigger();
    QVERIFY(p.window());
}

// A file that has the stocktake and lacks only the lines' index in the batch window's order: the
// question names what the upgrade brings, and the stocktake works without it.
void TstStocktakeWindow::fileWithTheStocktakeIsAskedOnlyForTheIndex()
{
    TestDb db;
    db.db().exec(QStringLiteral("DROP INDEX %1").arg(db.db().name(QStringLiteral("DTRESP_DESCRIPCION"))));
    db.db().setSchemaVersion(3);
    Program p;
    ScriptedModal script;
    p.login(script, db, QStringLiteral("admin"), [&] {
        // "actualizarlo" a file, "actualizarla" a server's database.
        script.expectMessage(QStringLiteral("Para que la ventana de cambio de valores de activos en lote abra "
                                            "rápido en un inventario grande hay que actualizarl"),
                             ui::Answer::No, false);
    });
    QVERIFY(p.main->isLoggedIn());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY2(!script.shown.join(u'\n').contains(QStringLiteral("toma física")), qPrintable(script.report()));
    p.main->action(QStringLiteral("Tomafisica1"))->trigger();
    QVERIFY(p.window());
    QCOMPARE(db.db().schemaVersion(), 3);
}

void TstStocktakeWindow::scanningAndATransferFromTheResult()
{
    TestDb db;
    const StocktakeCards s = seedStocktake(db);
    Program p;
    ScriptedModal script;
    p.login(script, db, QStringLiteral("admin"));
    QVERIFY(p.main->isLoggedIn());
    p.main->action(QStringLiteral("Tomafisica1"))->trigger();
    TFTomaFisica* w = p.window();
    QVERIFY(w);
    w->cbAlcance->setCurrentIndex(0);
    w->edClave->setText(QString::number(s.a));
    w->btnIniciar->click();
    QVERIFY(w->current());
    QVERIFY(w->edCodigo->isEnabled());

    scan(w, QStringLiteral("0101000001"));
    QVERIFY2(w->lblRespuesta->text().startsWith(QLatin1String("Encontrado:")),
             qPrintable(w->lblRespuesta->text()));
    QVERIFY(w->lblRespuesta->styleSheet().contains(QLatin1String("#2e7d32")));
    QCOMPARE(w->edCodigo->text(), QString()); // ready for the next label
    scan(w, QStringLiteral(" 0101000010 "));
    QVERIFY2(w->lblRespuesta->text().startsWith(QLatin1String("En otra tarjeta:")),
             qPrintable(w->lblRespuesta->text()));
    w->spCantidad->setValue(2);
    scan(w, QStringLiteral("0101000002"));
    QCOMPARE(w->spCantidad->value(), 1);
    scan(w, QStringLiteral("no-existe"));
    QVERIFY2(w->lblRespuesta->text().startsWith(QStringLiteral("Código desconocido:")),
             qPrintable(w->lblRespuesta->text()));

    // Counts with values: found 100 + 2 × 20, elsewhere 400, one unknown code.
    QCOMPARE(w->tbCuentas->item(1, 2)->text(), QStringLiteral("3"));
    QCOMPARE(w->tbCuentas->item(1, 3)->text(), QStringLiteral("140.00"));
    QCOMPARE(w->tbCuentas->item(2, 3)->text(), QStringLiteral("470.00"));
    QCOMPARE(w->tbCuentas->item(3, 3)->text(), QStringLiteral("400.00"));
    QCOMPARE(w->tbCuentas->item(4, 1)->text(), QStringLiteral("1"));
    QCOMPARE(w->tbLecturas->rowCount(), 4);
    QCOMPARE(w->tbLecturas->item(0, 1)->text(), QStringLiteral("no-existe"));
    // Only the code box takes the focus: buttons and grids leave it where it is.
    QCOMPARE(w->btnFinalizar->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w->tbLecturas->focusPolicy(), Qt::NoFocus);

    // A transfer of the line found on card b toward card a, operated later in its own window.
    script.expectDialog(QStringLiteral("TFTomaLineas"), [](QDialog*) { return int(QDialog::Accepted); });
    script.expectMessage(QStringLiteral("Se inició el cambio de responsabilidad número"), ui::Answer::Ok,
                         false);
    w->btnCambio->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(
        db.db()
            .scalar(QStringLiteral("select count(*) from CAMBIOS where ENPROCESO = 1 and TARJETAENTREGA = :b "
                                   "and TARJETARECIBE = :a"),
                    {{QStringLiteral("a"), s.a}, {QStringLiteral("b"), s.b}})
            .toInt(),
        1);
    QCOMPARE(lineValue(db, s.line.value(QStringLiteral("0101000010")), QStringLiteral("CAMBIO")).toInt(), 1);

    // Closed and resumed: the same counts, read again from the file.
    const qlonglong id = w->current()->info().id;
    w->btnCerrar->click();
    QVERIFY(!w->current());
    QVERIFY(!w->edCodigo->isEnabled());
    w->cbTomas->setCurrentIndex(w->cbTomas->findData(id));
    w->btnReanudar->click();
    QCOMPARE(w->tbCuentas->item(1, 3)->text(), QStringLiteral("140.00"));
    QCOMPARE(w->tbLecturas->rowCount(), 4);

    script.expectMessage(QStringLiteral("¿Finalizar la toma física"), ui::Answer::Yes, false);
    w->btnFinalizar->click();
    QVERIFY(w->current()->finished());
    QVERIFY(!w->edCodigo->isEnabled());
    QVERIFY(w->lblToma->text().contains(QLatin1String("FINALIZADA")));
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

QTEST_MAIN(TstStocktakeWindow)
#include "tst_stocktake_window.moc"
