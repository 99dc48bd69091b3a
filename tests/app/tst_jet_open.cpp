// "Abrir base de datos" on an old Jet inventory: the offer to import it, the progress and its
// cancel, the summary and the login on the new file; and a file given on the command line.
#include "app/ImportSummaryDialog.h"
#include "app/TFCont.h"
#include "app/TFMain.h"
#include "app/Windows.h"
#include "data/DM1.h"
#include "data/Database.h"
#include "data/Money.h"
#include "data/Session.h"
#include "printing/TPrevisualizar.h"
#include "reports/TRInventarioOrd.h"
#include "tests/support/ScriptedModal.h"
#include "tests/support/ScriptedProgress.h"
#include "tests/support/TestDb.h"
#include "ui/AppMessage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::test::ScriptedModal;
using velmora::test::ScriptedProgress;

namespace {

// Title the file dialog must carry; every test here queues it through expectOpenFile before
// clicking Abrirbasededatos1Click.
const QString OpenTitle = QStringLiteral("Abrir base de datos de inventarios");
// The import question that follows the choice of a Jet file; each test answers it, Yes to go on
// and No to decline.
const QString Question = QStringLiteral("¿Desea importarlo a un inventario nuevo de Velmora?");

// Builds the program as it starts: app title, main window, data module and registered windows,
// with the main window shown; the destructor deletes the main window before the data module.
struct Program
{
    Program()
    {
        // Set before anything shows, so every message box of the test carries this caption.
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
    // The full menu is told apart from the one before login only by the menu bar's object name
    // "MENU2".
    bool hasFullMenu() const { return main->menuBar()->objectName() == QLatin1String("MENU2"); }
    TFMain* main = nullptr;
    TDM1* dm = nullptr;
};

// Queues the login dialog: types `password` into its box and accepts, as a user pressing the
// button would.
void typePassword(ScriptedModal& script, const QString& password)
{
    script.expectDialog(QStringLiteral("TFCont"), [password](QDialog* d) {
        QTest::keyClicks(static_cast<TFCont*>(d)->edPassword, password);
        return int(QDialog::Accepted);
    });
}

// A copy of a committed Jet fixture in its own folder, as an office would have it.
QString copyFixture(const QTemporaryDir& dir, const QString& name, const QString& as)
{
    const QString path = dir.filePath(as);
    QFile::copy(QStringLiteral(VELMORA_JET_FIXTURES "/") + name, path);
    // Owner read and write are set on the copy, since an inventory the program cannot write to is
    // refused before anything is done with it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// What the summary dialog showed, read while it was open.
struct SummarySeen
{
    // Text of the dialog's verdict label.
    QString verdict;
    QStringList rows;     // "TABLA|leídas|escritas|columna|antes|después|resultado", spans repeated
    QStringList rejected; // "TABLA|clave|motivo"
    bool rejectedShown = false;
    QStringList differentCells; // "row,column" of the cells marked in red
    QStringList printed;        // the texts of the preview's first page
};

// Walks up the column to the nearest item and returns its text only when that item is on `row` or
// its row span reaches down to it. Example: an item at row 2 spanning 3 rows covers rows 2 to 4;
// for row 4, up is 2 and 3 > 2, so the text is returned; for row 5, 3 > 3 fails and the result is
// empty.
QString cellText(const QTableWidget* t, int row, int column)
{
    // A cell under a span reads as the span's own text.
    for (int up = row; up >= 0; --up)
        if (const QTableWidgetItem* item = t->item(up, column))
            return up == row || t->rowSpan(up, column) > row - up ? item->text() : QString();
    // No item above in this column at all.
    return {};
}

// Queues the summary dialog and copies what it shows into `seen` while it is open; `seen` is
// captured by reference, so it must outlive the click that runs the script. With `print`, the
// preview is opened, its first page read and the preview closed before the dialog is ended.
void readSummary(ScriptedModal& script, SummarySeen& seen, bool print)
{
    script.expectDialog(QStringLiteral("ImportSummaryDialog"), [&seen, print](QDialog* d) {
        auto* dialog = static_cast<ImportSummaryDialog*>(d);
        seen.verdict = dialog->verdict->text();
        for (int r = 0; r < dialog->tables->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < dialog->tables->columnCount(); ++c) {
                cells << cellText(dialog->tables, r, c);
                const QTableWidgetItem* item = dialog->tables->item(r, c);
                // A cell counts as marked when its item's font is bold.
                if (item && item->font().bold())
                    seen.differentCells << QStringLiteral("%1,%2").arg(r).arg(c);
            }
            seen.rows << cells.join(u'|');
        }
        // isHidden reflects only the table's own hidden flag, so this reads what the dialog chose
        // even if no window is on screen.
        seen.rejectedShown = !dialog->rejected->isHidden();
        for (int r = 0; r < dialog->rejected->rowCount(); ++r)
            seen.rejected << QStringList{dialog->rejected->item(r, 0)->text(),
                                         dialog->rejected->item(r, 1)->text(),
                                         dialog->rejected->item(r, 2)->text()}
                                 .join(u'|');
        if (print) {
            auto* preview = static_cast<printing::TPrevisualizar*>(dialog->printSummary());
            seen.printed = preview->document().pageTexts(0);
            preview->close();
        }
        // The dialog's own button, as the user ends it.
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        // The value handed back to the script is whatever the OK button left as the dialog's
        // result.
        return dialog->result();
    });
}

// The amount of non-fungible lines in use that the inventory by classification prints, summed from
// the generator's record of the Jet file: only lines whose card, holder, position, unit and
// classification exist, since the report joins them (codes compare without case, as the old engine
// did).
qint64 recordedInventoryAmount()
{
    QFile f(QStringLiteral(VELMORA_JET_FIXTURES "/inventario-jet4.json"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject record = QJsonDocument::fromJson(f.readAll()).object();
    // Set of one column's values across a table's rows, upper-cased so codes compare without case.
    const auto keys = [&](const char* table, const char* column) {
        QSet<QString> out;
        for (const QJsonValue row : record.value(QLatin1String(table)).toArray())
            out.insert(row.toObject().value(QLatin1String(column)).toVariant().toString().toUpper());
        return out;
    };
    const QSet<QString> positions = keys("PUESTOS", "CODPUESTO"), units = keys("UNIDADOP", "CODUNIDAD"),
                        classes = keys("CLASIFICACIONES", "CODIGO");
    QSet<QString> employees;
    for (const QJsonValue row : record.value(QLatin1String("EMPLEADOS")).toArray()) {
        const QJsonObject e = row.toObject();
        if (positions.contains(e.value(QLatin1String("PUESTO")).toVariant().toString()) &&
            units.contains(e.value(QLatin1String("UNIDADOP")).toVariant().toString()))
            employees.insert(e.value(QLatin1String("CODEMPLEADO")).toString().toUpper());
    }
    QSet<QString> cards;
    for (const QJsonValue row : record.value(QLatin1String("TRESP")).toArray())
        if (employees.contains(row.toObject().value(QLatin1String("EMPLEADO")).toString().toUpper()))
            cards.insert(row.toObject().value(QLatin1String("CODTARJETA")).toVariant().toString());
    // Summed in ten-thousandths of the money unit, the scale Money::fromUnits takes in the test
    // that calls this.
    qint64 total = 0;
    for (const QJsonValue row : record.value(QLatin1String("DTRESP")).toArray()) {
        const QJsonObject d = row.toObject();
        if (!d.value(QLatin1String("OPERADO")).toBool() || d.value(QLatin1String("RETIRADO")).toBool() ||
            d.value(QLatin1String("FUNGIBLE")).toBool() ||
            !cards.contains(d.value(QLatin1String("CODTARJETA")).toVariant().toString()) ||
            !classes.contains(d.value(QLatin1String("CODCLASI")).toString().toUpper()))
            continue;
        // Amounts are recorded as exact decimal text.
        const QStringList parts = d.value(QLatin1String("IMPORTE")).toString().split(u'.');
        // Example: "1234.5" splits into "1234" and "5"; the fraction is padded to "5000", giving
        // 1234 × 10000 + 5000 = 12345000. A value with no point has an empty second part, which
        // adds zero.
        total += parts.value(0).toLongLong() * 10000 + parts.value(1).leftJustified(4, u'0').toLongLong();
    }
    return total;
}

// Hidden files count too, so any side file an interrupted import left in the folder would show up
// in the comparison.
QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestJetOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsAndOpensAtLogin();
    void rowsNotStoredStandOut();
    void declinedOrCancelledLeavesNothing_data();
    void declinedOrCancelledLeavesNothing();
    void refusedFileIsExplained_data();
    void refusedFileIsExplained();
    void fileGivenAtStartOpensAtLogin();
};

// The script is queued in the order the program asks: file, import question, summary (read and
// printed), then the login on the new file.
void TestJetOpen::importsAndOpensAtLogin()
{
    QTemporaryDir dir;
    const QString old =
        copyFixture(dir, QStringLiteral("inventario-jet4.edx"), QStringLiteral("Oficina 2014.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, ui::Answer::Yes, false);
    SummarySeen seen;
    readSummary(script, seen, true);
    typePassword(script, QStringLiteral("VELMORA")); // the old engine ignored case; so does the login
    // The whole chain (dialog, import with progress, summary, login) runs inside this one call;
    // every check after it reads what it left behind.
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    QVERIFY(p.main->isLoggedIn());
    QVERIFY(p.hasFullMenu());
    QCOMPARE(session().userName(), QStringLiteral("ADMINISTRADOR"));
    // The new inventory sits beside the old file, named after it with " (importado)".
    const QString created = dir.filePath(QStringLiteral("Oficina 2014 (importado).edx"));
    // Both sides go through absoluteFilePath, so a path kept in another form still compares equal.
    QCOMPARE(QFileInfo(p.dm->CNN.path()).absoluteFilePath(), QFileInfo(created).absoluteFilePath());
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Importar inventario")});
    // One label among those the progress showed: table 9 of 14, read before any of its rows.
    QVERIFY2(progress.labels.contains(QStringLiteral("Leyendo la tabla DTRESP (9 de 14): 0 filas")),
             qPrintable(progress.labels.join(u'\n')));
    // The progress window is no longer open once the click returns.
    QCOMPARE(progress.open, 0);
    // The summary shows, per table, the rows and the money read and written, all equal.
    QCOMPARE(seen.verdict, QStringLiteral("Se guardaron todas las filas y las sumas de dinero son iguales."));
    QVERIFY2(seen.rows.contains(
                 QStringLiteral("DTRESP|2996|2996|IMPORTE|304,375,930.1743|304,375,930.1743|Igual")),
             qPrintable(seen.rows.join(u'\n')));
    QVERIFY(seen.rows.contains(QStringLiteral("USUARIOS|5|5||||Igual")));
    // Every row ends in "Igual" exactly when the filtered count equals the row count.
    QCOMPARE(seen.rows.filter(QStringLiteral("|Igual")).size(), seen.rows.size());
    QVERIFY(seen.differentCells.isEmpty());
    QVERIFY(!seen.rejectedShown);
    // Printed through the preview with the same figures.
    QVERIFY2(seen.printed.contains(QStringLiteral("RESUMEN DE LA IMPORTACIÓN")),
             qPrintable(seen.printed.join(u'\n')));
    QVERIFY(seen.printed.contains(QStringLiteral("304,375,930.1743")));
    QVERIFY(seen.printed.contains(QStringLiteral("Suma escrita")));
    // 304,375,930.1743 stored as ten-thousandths is 3043759301743.
    QCOMPARE(p.dm->CNN.scalar(QStringLiteral("select sum(IMPORTE) from DTRESP")).toLongLong(),
             Q_INT64_C(3043759301743));

    // The inventory report of the new file prints the total the old file held.
    const qint64 recorded = recordedInventoryAmount();
    QVERIFY(recorded > 0);
    const auto doc = inventoryReport(InventoryMember::TRInventarioOrdCla).generate();
    const QString total = formatMoney(Money::fromUnits(recorded), printing::currencyMask());
    // The report's total is looked for on its last page.
    QVERIFY2(doc->pageTexts(doc->pageCount() - 1).contains(total),
             qPrintable(total + u'\n' + doc->pageTexts(doc->pageCount() - 1).join(u'|')));
    // Closes the report's query, opened by generate above.
    inventoryReport(InventoryMember::TRInventarioOrdCla).closeQuery();
}

// The "rechazos" fixture holds rows the new file cannot store: a duplicate key and a detail row.
void TestJetOpen::rowsNotStoredStandOut()
{
    QTemporaryDir dir;
    const QString old = copyFixture(dir, QStringLiteral("rechazos-jet4.edx"), QStringLiteral("viejo.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, ui::Answer::Yes, false);
    SummarySeen seen;
    readSummary(script, seen, true);
    // "Aceptar" goes on to the login of the new file, even with rows left out.
    script.expectDialog(QStringLiteral("TFCont"), [](QDialog*) { return int(QDialog::Rejected); });
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    QVERIFY(seen.verdict.startsWith(QStringLiteral("Atención: 2 fila(s) no se pudieron guardar")));
    QVERIFY(seen.rejectedShown);
    QCOMPARE(seen.rejected.size(), 2);
    // Sections 0 to 1 are the table and the key; the reason is checked apart.
    QCOMPARE(seen.rejected[0].section(u'|', 0, 1), QStringLiteral("CLASIFICACIONES|CODIGO=mob"));
    QVERIFY(seen.rejected[0].contains(QStringLiteral("misma clave")));
    QCOMPARE(seen.rejected[1].section(u'|', 0, 1), QStringLiteral("DTRESP|CODDETALLE=2"));
    // The table that lost a row and a money sum stands out; the sum is shown to the ten-thousandth.
    const QStringList costo = seen.rows.filter(QStringLiteral("|COSTO|"));
    QCOMPARE(costo.size(), 1);
    // DTRESP read 3 rows and wrote 2, so its COSTO sum before and after differ.
    QCOMPARE(costo[0], QStringLiteral("DTRESP|3|2|COSTO|1,234,568,652.6234|762.5000|DIFERENTE"));
    const int costoRow = int(seen.rows.indexOf(costo[0]));
    // Columns 4 to 6 are "antes", "después" and "resultado", counting from 0 in the row layout of
    // SummarySeen.
    for (int c : {4, 5, 6})
        QVERIFY(seen.differentCells.contains(QStringLiteral("%1,%2").arg(costoRow).arg(c)));
    QVERIFY(seen.printed.contains(QStringLiteral("Filas que no se pudieron guardar (2)")));
    QVERIFY(seen.printed.contains(QStringLiteral("CODDETALLE=2")));
    QVERIFY(seen.printed.contains(QStringLiteral("DIFERENTE")));
    // The new file is open at its login.
    QVERIFY(!p.main->isLoggedIn());
    QCOMPARE(QFileInfo(p.dm->CNN.path()).fileName(), QStringLiteral("viejo (importado).edx"));
}

// "declined" answers No and expects nothing more; "cancelled" answers Yes, cancels the progress
// while reading DTRESP and expects the cancellation message.
void TestJetOpen::declinedOrCancelledLeavesNothing_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("cancelAt");
    QTest::addColumn<QString>("message");
    QTest::newRow("declined") << false << QString() << QString();
    QTest::newRow("cancelled") << true << QStringLiteral("DTRESP")
                               << QStringLiteral("Importación cancelada: no se creó ningún inventario.");
}

void TestJetOpen::declinedOrCancelledLeavesNothing()
{
    QFETCH(bool, accept);
    QFETCH(QString, cancelAt);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString old = copyFixture(dir, QStringLiteral("inventario-jet4.edx"), QStringLiteral("viejo.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    // The table name at which the scripted progress reports a cancel.
    progress.cancelAt = cancelAt;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, accept ? ui::Answer::Yes : ui::Answer::No, false);
    if (!message.isEmpty())
        script.expectMessage(message);
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QVERIFY(!p.main->isLoggedIn());
    QVERIFY(!p.dm->CNN.isOpen());
    // Only the original file remains: no new inventory and no side file.
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("viejo.edx")});
    QCOMPARE(progress.open, 0);
}

// A Jet 3 file and a file lacking the inventory's tables; the message column holds only part of
// each refusal text.
void TestJetOpen::refusedFileIsExplained_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("jet 3") << "testV1997.mdb"
                           << "tiene el formato de Access 97 o anterior (Jet 3)";
    QTest::newRow("another program") << "test2V2000.mdb"
                                     << "no es un inventario de Velmora: le faltan las tablas";
}

void TestJetOpen::refusedFileIsExplained()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString old = copyFixture(dir, fixture, QStringLiteral("viejo.edx"));
    Program p;
    ScriptedModal script;
    ScriptedProgress progress;
    script.expectOpenFile(OpenTitle, old);
    script.expectMessage(Question, ui::Answer::Yes, false);
    // As in the shell tests, false is passed where the expected text is not the whole message.
    script.expectMessage(message, ui::Answer::Ok, false);
    p.main->Abrirbasededatos1Click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(script.lastIcon, ui::Icon::Warning);
    QVERIFY(!p.main->isLoggedIn());
    // A refused file creates nothing beside the original.
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("viejo.edx")});
}

// A file named on the command line goes straight to the login; this uses a ready inventory, not a
// Jet file.
void TestJetOpen::fileGivenAtStartOpensAtLogin()
{
    test::TestDb db;
    Program p;
    ScriptedModal script;
    typePassword(script, QStringLiteral("admin"));
    p.main->openAtStart(db.path());
    // QTRY_VERIFY keeps processing events until the login is done, so a login run after
    // openAtStart returns still counts.
    QTRY_VERIFY(p.main->isLoggedIn());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

QTEST_MAIN(TestJetOpen)
#include "tst_jet_open.moc"
