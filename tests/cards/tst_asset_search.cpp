/*
 * Checks the asset search window against a seeded database. Each test builds an Inventory, logs in
 * through LoggedInApp, opens the window from the main menu and types into Edit1, then reads the
 * outcome through Q1, G1 and the window's labels. The helpers find rows by CODDETALLE and collect
 * CODIGO values from Q1 rather than from displayed cells. foundCodes sorts what it collects, so
 * its comparisons do not depend on row order. Cases cover matching, column titles, formats and
 * colours, opening a holder's card from a result, the single search window and header sorting.
 */
#include "CardFixture.h"

#include "cards/TfBusq.h"
#include "tests/support/ScriptedModal.h"
#include "ui/DatasetModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace velmora;
using namespace velmora::test;

namespace {

// Ana (00001) holds four lines, one of them retired and one in transit; Luis (00002) one line; a line
// whose classification is unknown is never found.
struct Inventory
{
    // Catalogues are seeded before any card or line is added. The keys returned by addCard and
    // addLine are kept so tests can look rows up with rowOf.
    explicit Inventory(TestDb& db)
    {
        seedCatalogues(db);
        ana = addCard(db, QStringLiteral("00001"));
        luis = addCard(db, QStringLiteral("00002"), 2);
        first = addLine(db, ana, QStringLiteral("010100000114"),
                        {{"NOTAS", QStringLiteral("Comprada en feria")}});
        shown = addLine(db, ana, QStringLiteral("010100000214"));
        // The retired line carries a retirement date, which the results later show as 02/01/2015.
        retired = addLine(db, ana, QStringLiteral("010100000314"),
                          {{"RETIRADO", 1}, {"FECHARETIRO", QStringLiteral("2015-01-02")}});
        // The in-transit line is flagged with CAMBIO and still turns up in searches, as the
        // "00004" row expects.
        transit = addLine(db, ana, QStringLiteral("070000000414"),
                          {{"CODCLASI", QStringLiteral("07")}, {"CAMBIO", 1}});
        other = addLine(db, luis, QStringLiteral("070000000514"), {{"CODCLASI", QStringLiteral("07")}});
        // Its key is not kept because the line only has to be absent: an empty search yields five
        // codes, not six.
        addLine(db, luis, QStringLiteral("990000000614"), {{"CODCLASI", QStringLiteral("99")}});
    }
    qlonglong ana, luis, first, shown, retired, transit, other;
};

// Runs the menu command and lets pending events run before looking the window up by its caption.
// qobject_cast yields null when what is found is not a TfBusq, and tests check that with QVERIFY.
TfBusq* openSearch(TFMain* main)
{
    main->runCommand(MenuCommand::Buscar);
    QCoreApplication::processEvents();
    return qobject_cast<TfBusq*>(main->findChildWindow(QStringLiteral("Búsqueda de activos")));
}

// typeOver puts the text in Edit1, then Return starts the search. An empty text goes through the
// same way.
void search(TfBusq* w, const QString& text)
{
    typeOver(w->Edit1, text);
    QTest::keyClick(w->Edit1, Qt::Key_Return);
}

QStringList foundCodes(TfBusq* w)
{
    QStringList codes;
    for (int r = 0; r < w->Q1->rowCount(); ++r)
        codes << w->Q1->valueAt(r, QStringLiteral("CODIGO")).toString();
    codes.sort();
    return codes;
}

// A linear scan of Q1 by line key. A result of -1 means the line is not among the results.
int rowOf(TfBusq* w, qlonglong line)
{
    for (int r = 0; r < w->Q1->rowCount(); ++r)
        if (w->Q1->valueAt(r, QStringLiteral("CODDETALLE")).toLongLong() == line)
            return r;
    return -1;
}

} // namespace

class TstAssetSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchesByPartOfTheCode_data();
    void searchesByPartOfTheCode();
    void gridShowsEveryColumnAndPaintsRetiredLinesGrey();
    void openingCardFromResult_data();
    void openingCardFromResult();
    void anyUserOpensOneSearchWindow();
    void titleClickSortsAscending();
};

void TstAssetSearch::searchesByPartOfTheCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    // "0101" occurs inside each of Ana's three 0101 codes, the retired one included, but not
    // inside the 07 codes.
    QTest::newRow("0101 anywhere, retired too")
        << "0101" << QStringList{"010100000114", "010100000214", "010100000314"};
    // "00004" occurs only inside the in-transit line's code, 070000000414.
    QTest::newRow("in transit too") << "00004" << QStringList{"070000000414"};
    QTest::newRow("no match") << "XYZ" << QStringList{};
    QTest::newRow("empty lists every joined line")
        << "" << QStringList{"010100000114", "010100000214", "010100000314", "070000000414", "070000000514"};
}

void TstAssetSearch::searchesByPartOfTheCode()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TfBusq* w = openSearch(app.main);
    QVERIFY(w);
    QCOMPARE(w->Label1->text(), QStringLiteral("Ingrese el código del bien:"));
    search(w, typed);
    QCOMPARE(foundCodes(w), codes);
    // G1's model must hold as many rows as Q1, so no result is hidden between them.
    QCOMPARE(w->G1->model()->rowCount(), codes.size());
    // For "0101" the label reads "3 registros encontrados..."; for "XYZ" it reports 0.
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("%1 registros encontrados...").arg(codes.size()));
    // The button searches again with the same text.
    w->btnBuscar->click();
    QCOMPARE(foundCodes(w), codes);
}

void TstAssetSearch::gridShowsEveryColumnAndPaintsRetiredLinesGrey()
{
    TestDb db;
    Inventory inv(db);
    // Gives the first line known values for the formatting checks below.
    db.db().exec(
        QStringLiteral(
            "update DTRESP set PORDEPREC = 12.5, FUNGIBLE = 1, COSTO = 12345000 where CODDETALLE = :d"),
        {{QStringLiteral("d"), inv.first}});
    LoggedInApp app(db);
    TfBusq* w = openSearch(app.main);
    search(w, QStringLiteral("0101"));
    QAbstractItemModel* m = w->G1->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The cell indices used below follow this list: 1 EMPLEADO, 9 COSTO, 11 FUNGIBLE, 13 OPERADO,
    // 14 PORDEPREC, 16 FECHAINGRESO, 19 RETIRADO, 21 FECHARETIRO.
    QCOMPARE(titles, (QStringList{
                         "CODTARJETA",   "EMPLEADO",     "PUESTO EMPLEADO", "CLASIFICACION", "CODIGO",
                         "DESCRIPCION",  "LOCALIZACION", "LOCALIZACIONANT", "CANTIDAD",      "COSTO",
                         "IMPORTE",      "FUNGIBLE",     "DEPRECIABLE",     "OPERADO",       "PORDEPREC",
                         "VALORRESCATE", "FECHAINGRESO", "DEPRECDESDE",     "CAMBIO",        "RETIRADO",
                         "CODIGORETIRO", "FECHARETIRO",  "DeprecAcum",      "RevalAcum",     "ImporteNeto"}));
    const int firstRow = rowOf(w, inv.first);
    const int retiredRow = rowOf(w, inv.retired);
    const int shownRow = rowOf(w, inv.shown);
    // Making the first line current makes the notes box show its NOTAS. Its cells also take the
    // current-row colours checked further down.
    w->Q1->setCurrentRow(firstRow);
    auto cell = [&](int row, int column) { return m->index(row, column).data().toString(); };
    QCOMPARE(cell(firstRow, 1), QStringLiteral("ANA PÉREZ"));
    QCOMPARE(cell(firstRow, 2), QStringLiteral("CONTADOR"));
    QCOMPARE(cell(firstRow, 3), QStringLiteral("MUEBLES"));
    // The stored 12345000 shows as 1,234.50: divided by 10000, with two decimals and a thousands
    // separator.
    QCOMPARE(cell(firstRow, 9), QStringLiteral("1,234.50"));
    QCOMPARE(cell(firstRow, 11), QStringLiteral("SI"));
    QCOMPARE(cell(firstRow, 13), QStringLiteral("NO"));
    // 12.5 shows with two decimals and a percent sign. Dates show day first, then month, then
    // year.
    QCOMPARE(cell(firstRow, 14), QStringLiteral("12.50 %"));
    QCOMPARE(cell(firstRow, 16), QStringLiteral("15/03/2014"));
    QCOMPARE(cell(retiredRow, 19), QStringLiteral("SI"));
    QCOMPARE(cell(retiredRow, 21), QStringLiteral("02/01/2015"));
    QCOMPARE(w->mmNOTAS->toPlainText(), QStringLiteral("Comprada en feria"));

    // Returns the text and background colours of column 4, CODIGO, for one row.
    auto colors = [&](int row) {
        return std::pair(m->index(row, 4).data(Qt::ForegroundRole).value<QColor>(),
                         m->index(row, 4).data(Qt::BackgroundRole).value<QColor>());
    };
    QCOMPARE(colors(retiredRow).first, QColor(0xC0, 0xC0, 0xC0));
    // An ordinary row may have no foreground colour at all, or black; either passes.
    QVERIFY(!colors(shownRow).first.isValid() || colors(shownRow).first == QColor(Qt::black));
    QCOMPARE(colors(firstRow), std::pair(QColor(Qt::blue), QColor(0xF1, 0xF1, 0xF1)));
    // The notes box and the count follow the cursor.
    w->Q1->setCurrentRow(shownRow);
    QVERIFY(w->mmNOTAS->toPlainText().isEmpty());
    // Moving the cursor leaves the count at three.
    QCOMPARE(w->lblRegistros->text(), QStringLiteral("3 registros encontrados..."));
    QCOMPARE(colors(shownRow).second, QColor(0xF1, 0xF1, 0xF1));
}

void TstAssetSearch::openingCardFromResult_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("cardAlreadyOpen");
    QTest::newRow("shown line") << "shown" << false;
    QTest::newRow("shown line, card open") << "shown" << true;
    QTest::newRow("retired line") << "retired" << false;
    QTest::newRow("line in transit, card open") << "transit" << true;
    QTest::newRow("another holder") << "other" << false;
}

void TstAssetSearch::openingCardFromResult()
{
    QFETCH(QString, which);
    QFETCH(bool, cardAlreadyOpen);
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    const qlonglong line = which == QLatin1String("shown")     ? inv.shown
                           : which == QLatin1String("retired") ? inv.retired
                           : which == QLatin1String("transit") ? inv.transit
                                                               : inv.other;
    // Only the shown line and Luis's line are listed on a card. For the retired and in-transit
    // lines, the card is expected to stay on its first line.
    const bool visible = which == QLatin1String("shown") || which == QLatin1String("other");
    const QString holder =
        which == QLatin1String("other") ? QStringLiteral("LUIS GÓMEZ") : QStringLiteral("ANA PÉREZ");
    // Opening Ana's card beforehand puts its cursor on her first line, which the next check
    // confirms.
    TFTarjeta* before = cardAlreadyOpen ? openCardOf(QStringLiteral("1"), QStringLiteral("00001")) : nullptr;
    if (before)
        QCOMPARE(before->DTAR->integer(QStringLiteral("CODDETALLE")), int(inv.first));

    TfBusq* w = openSearch(app.main);
    search(w, QString());
    w->Q1->setCurrentRow(rowOf(w, line));
    w->G1->setFocus();
    // With nothing expected, verifyDone requires that Enter raise no message or dialog.
    ScriptedModal script;
    QTest::keyClick(w->G1, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));

    auto* card = qobject_cast<TFTarjeta*>(app.main->findChildWindow(TFTarjeta::captionFor(holder)));
    QVERIFY(card);
    // An already open card of the same holder is reused, not duplicated.
    if (before && holder == QStringLiteral("ANA PÉREZ"))
        QCOMPARE(card, before);
    QCOMPARE(app.main->mdiArea()->activeSubWindow()->widget(), card);
    // DM1->sEmp follows the employee of the card that was opened.
    QCOMPARE(DM1->sEmp, card->employeeCode());
    const int expected = visible ? int(line) : int(inv.first);
    QCOMPARE(card->DTAR->integer(QStringLiteral("CODDETALLE")), expected);
    // The card's G1 row follows the current row of its DTAR.
    QCOMPARE(card->G1->currentIndex().row(), card->DTAR->currentRow());

    // Double-click on another row of the same holder, with the card open: the same window.
    if (which == QLatin1String("shown")) {
        // The single click before the double click lands on column 4 of the first line's row.
        w->Q1->setCurrentRow(rowOf(w, inv.first));
        const QRect cellRect = w->G1->visualRect(w->G1->model()->index(w->Q1->currentRow(), 4));
        QTest::mouseClick(w->G1->viewport(), Qt::LeftButton, {}, cellRect.center());
        QTest::mouseDClick(w->G1->viewport(), Qt::LeftButton, {}, cellRect.center());
        QCOMPARE(card->DTAR->integer(QStringLiteral("CODDETALLE")), int(inv.first));
        int cards = 0;
        for (QWidget* child : app.main->childWindows())
            cards += qobject_cast<TFTarjeta*>(child) ? 1 : 0;
        // Still only one card window after the double click.
        QCOMPARE(cards, 1);
    }
}

void TstAssetSearch::anyUserOpensOneSearchWindow()
{
    TestDb db;
    Inventory inv(db);
    // The user is given an empty permission list.
    db.addUser(QStringLiteral("U1"), QStringLiteral("SIN PERMISOS"), QStringLiteral("nada"), true, {});
    LoggedInApp app(db, QStringLiteral("nada"));
    QVERIFY(app.loggedIn);
    ScriptedModal script;
    TfBusq* w = openSearch(app.main);
    QVERIFY(w);
    search(w, QStringLiteral("0101"));
    // A second menu command hands back the same window instead of opening another.
    QCOMPARE(openSearch(app.main), w);
    int searches = 0;
    for (QWidget* child : app.main->childWindows())
        searches += qobject_cast<TfBusq*>(child) ? 1 : 0;
    QCOMPARE(searches, 1);
    // The last search stays while the window is open.
    QCOMPARE(w->Edit1->text(), QStringLiteral("0101"));
    QCOMPARE(w->Q1->rowCount(), 3);
    w->closeWindow();
    // Deferred deletes are flushed, so the closed window is gone before the menu command runs
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfBusq* again = openSearch(app.main);
    QVERIFY(again);
    // A window opened afresh starts with an empty search text.
    QVERIFY(again->Edit1->text().isEmpty());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TstAssetSearch::titleClickSortsAscending()
{
    TestDb db;
    Inventory inv(db);
    LoggedInApp app(db);
    TfBusq* w = openSearch(app.main);
    search(w, QString());
    auto codesInOrder = [&] {
        QStringList codes;
        for (int r = 0; r < w->Q1->rowCount(); ++r)
            codes << w->Q1->valueAt(r, QStringLiteral("CODIGO")).toString();
        return codes;
    };
    const QStringList ascending{"010100000114", "010100000214", "010100000314", "070000000414",
                                "070000000514"};
    // Column 4 is CODIGO. A second click keeps ascending order instead of reversing it.
    Q_EMIT w->G1->horizontalHeader()->sectionClicked(4);
    QCOMPARE(codesInOrder(), ascending);
    Q_EMIT w->G1->horizontalHeader()->sectionClicked(4);
    QCOMPARE(codesInOrder(), ascending);
    // Sorting by employee puts Ana's four lines first, so Luis's single line ends up at row 4, the
    // last of five.
    Q_EMIT w->G1->horizontalHeader()->sectionClicked(1); // "EMPLEADO"
    QCOMPARE(w->Q1->valueAt(4, QStringLiteral("NOMBRE")).toString(), QStringLiteral("LUIS GÓMEZ"));
}

QTEST_MAIN(TstAssetSearch)
#include "tst_asset_search.moc"
