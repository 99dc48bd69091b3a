// The inventory reports and their catalogue: which lines each member prints, how it groups and
// totals them, the categorized summary at a date, the empty report, "Actualizar antes de imprimir"
// and the ways a user reaches the reports.
#include "app/TFMain.h"
#include "cards/TFBase.h"
#include "cards/TFUnOp.h"
#include "data/DM1.h"
#include "printing/PageRenderer.h"
#include "reports/TFRep2.h"
#include "reports/TRInventarioOrd.h"
#include "reports/Tfselfecha.h"
#include "reports/Trinvcat1.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ScriptedModal.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using printing::BandKind;
using M = InventoryMember;

// Registers InventoryMember with the meta-type system, so the QTest data columns and QFETCH can
// carry it.
Q_DECLARE_METATYPE(velmora::InventoryMember)

namespace {

// One logged-in program over its own test database; each test builds a fresh one. Passing false
// leaves the database empty and inv all zero.
struct Program
{
    // Declared before app, so app is destroyed first and does not outlive the database it was
    // opened on.
    TestDb db;
    Inventory inv;
    std::unique_ptr<LoggedInApp> app;
    Program(bool seed = true)
    {
        if (seed)
            inv = seedInventory(db);
    }
    // actualizarRecomputesEveryLine writes its stale amounts through db before calling this.
    // noPermissionNoCatalogue adds its own user first and logs in with that user's password.
    void start(const QString& password = QStringLiteral("admin"))
    {
        app = std::make_unique<LoggedInApp>(db, password);
        QVERIFY(app->loggedIn);
    }
};

// Optional dump for a look at the pages: VELMORA_DUMP_DIR=/tmp/x writes each report as PDF there.
void dump(const printing::ReportDocument& doc, const QString& name);

// The first text of a detail band is the line's CODIGO, so the result is the printed line order.
// For example, the by-classification list gives A1, A3, A2, B1.
QStringList detailCodes(const printing::ReportDocument& doc)
{
    QStringList codes;
    for (const PrintedBand& b : printedBands(doc))
        if (b.kind == BandKind::Detail)
            codes << b.texts.value(0);
    return codes;
}

// The texts of the bands of one kind (and group level), in printing order.
QList<QStringList> bandsOf(const printing::ReportDocument& doc, BandKind kind, int level = -1)
{
    QList<QStringList> out;
    for (const PrintedBand& b : printedBands(doc))
        if (b.kind == kind && (level < 0 || b.level == level))
            out << b.texts;
    return out;
}

// Triggers the menu action and gives the event loop one pass before looking the window up by
// title. Returns null when no such window exists, as when the user lacks permission.
TFRep2* openCatalogue()
{
    TFMain::instance()->action(QStringLiteral("Reportesdelsistema1"))->trigger();
    QCoreApplication::processEvents();
    return qobject_cast<TFRep2*>(TFMain::instance()->findChildWindow(QStringLiteral("Reportes del sistema")));
}

} // namespace

// QtTest runs the private slots in the order declared here, which puts
// byClassificationWorksOnFirstUse ahead of every other test.
class TestInventoryReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, so a preview left open never counts in a
    // later openPreviews().size().
    void cleanup() { closePreviews(); }

    // First, while no report form has been made in this run.
    void byClassificationWorksOnFirstUse();
    void catalogueWindow();
    void everyButtonPreviewsItsReport();
    void noPermissionNoCatalogue();
    void cardBrowserPrintsTheInventories();
    void selection_data();
    void selection();
    void totalsByUnitAndEmployee();
    void totalsByClassification();
    void fungibleTotals_data();
    void fungibleTotals();
    void pageHeaderOfEveryMember_data();
    void pageHeaderOfEveryMember();
    void emptyReportPrintsHeaderAndZeroSummary_data();
    void emptyReportPrintsHeaderAndZeroSummary();
    void categorizedAtADate();
    void categorizedAsksForTheDate();
    void everyPreviewRereadsItsQuery();
    void actualizarRecomputesEveryLine();
};

void TestInventoryReports::byClassificationWorksOnFirstUse()
{
    Program p;
    p.start();
    TFRep2* catalogue = openCatalogue();
    QVERIFY(catalogue);
    catalogue->button(M::TRInventarioOrdCla)->click();
    const auto previews = openPreviews();
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews[0]->document().title,
             QStringLiteral("Inventario ordenado por clasificaciones No Fungibles"));
    // Class 0101's A1 and A3 come before class 07's A2 and B1, each class in line order. Only the
    // four committed non-fungible lines with all their rows print.
    QCOMPARE(detailCodes(previews[0]->document()), (QStringList{"A1", "A3", "A2", "B1"}));
}

void TestInventoryReports::catalogueWindow()
{
    Program p;
    p.start();
    TFRep2* catalogue = openCatalogue();
    QVERIFY(catalogue);
    QVERIFY(catalogue->subWindow()->isMaximized());
    // A second call shows the same window.
    QCOMPARE(openCatalogue(), catalogue);
    // A single child window shows the second call reused the catalogue instead of opening another.
    QCOMPARE(TFMain::instance()->childWindows().size(), 1);

    const struct
    {
        QGroupBox* box;
        QString title;
        QStringList buttons;
    } groups[] = {
        {catalogue->gbNoFungibles,
         QStringLiteral("No Fungibles"),
         {"Inventario ordenado por unidades Op. No Fungibles",
          "Inventario ordenado por clasificaciones No Fungibles",
          "Inventario ordenado por clasificaciones No Fungibles II",
          "Inventario ordenado por clasificaciones No Fungibles II (Fecha Ingreso)",
          "Inventario Categorizado"}},
        {catalogue->gbFungibles,
         QStringLiteral("Fungibles"),
         {"Inventario ordenado por unidades Op. Fungibles Compacto",
          "Inventario ordenado por unidades Op. Fungibles",
          "Inventario ordenado por clasificaciones Fungibles"}},
        {catalogue->gbIndistinto,
         QStringLiteral("Indistinto"),
         {"Inventario ordenado por unidades Op. Fungibles y no Fungibles Compacto"}},
    };
    // Each box must start below where the previous one ends. Within a box, the buttons must follow
    // both layout order and rising y, so the listed order is the visual top-to-bottom order.
    int lastBottom = -1;
    for (const auto& g : groups) {
        QCOMPARE(g.box->title(), g.title);
        QVERIFY(g.box->geometry().top() > lastBottom);
        lastBottom = g.box->geometry().bottom();
        QStringList shown;
        int lastY = -1;
        for (int i = 0; i < g.box->layout()->count(); ++i)
            if (auto* b = qobject_cast<QPushButton*>(g.box->layout()->itemAt(i)->widget())) {
                shown << b->text();
                QVERIFY(b->y() > lastY);
                lastY = b->y();
            }
        QCOMPARE(shown, g.buttons);
    }
    QCOMPARE(catalogue->btnActualizar->text(), QStringLiteral("Actualizar antes de imprimir"));
}

void TestInventoryReports::everyButtonPreviewsItsReport()
{
    Program p;
    p.start();
    TFRep2* catalogue = openCatalogue();
    // All eight list members. The categorized summary is left out because its button first asks
    // for a date, which categorizedAsksForTheDate covers.
    for (M m : {M::TRInventarioOrdUn, M::TRInventarioOrdCla, M::TRInventarioOrdClaM, M::TRInventarioOrdClaMB,
                M::TRInventarioOrdClaFun, M::TRInventarioOrdUnFun, M::TRInventarioOrdUnFun2,
                M::TRInventarioOrdUnAll}) {
        catalogue->button(m)->click();
        const auto previews = openPreviews();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0]->document().title, catalogue->button(m)->text());
        // The form is made once and reused; its query is open only while the preview shows.
        TRInventarioOrd& form = inventoryReport(m);
        QCOMPARE(&form, &inventoryReport(m));
        QVERIFY(form.query()->isOpen());
        // Writes a PDF only when VELMORA_DUMP_DIR is set; otherwise it does nothing.
        dump(previews[0]->document(), TRInventarioOrd::memberName(m));
        closePreviews();
        QVERIFY(!form.query()->isOpen());
    }
}

void TestInventoryReports::noPermissionNoCatalogue()
{
    Program p;
    // A separate user with its own rights list logs in with aux1, and the catalogue action must
    // refuse it.
    p.db.addUser(QStringLiteral("AUX"), QStringLiteral("AUXILIAR"), QStringLiteral("aux1"), true, {2, 3, 15});
    p.start(QStringLiteral("aux1"));
    ScriptedModal script;
    // The refusal arrives as a modal message that the script answers; verifyDone fails if it never
    // appeared.
    script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
    QVERIFY(!openCatalogue());
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

void TestInventoryReports::cardBrowserPrintsTheInventories()
{
    Program p;
    p.start();
    ScriptedModal script;
    QStringList titles;
    // The card browser runs modally, so its buttons are clicked inside the script's handler.
    // Returning Rejected closes the browser and lets trigger() return.
    script.expectDialog(QStringLiteral("TFUnOp"), [&](QDialog* d) {
        auto* browser = static_cast<TFUnOp*>(d);
        for (QPushButton* b : {browser->FBase->btnInventarioUn, browser->FBase->btnInventarioCla}) {
            b->click();
            for (auto* pv : openPreviews())
                titles << pv->document().title;
            // Closing after each click keeps the second button's pass from collecting the first
            // preview's title again.
            closePreviews();
        }
        return int(QDialog::Rejected);
    });
    TFMain::instance()->action(QStringLiteral("Tarjetas1"))->trigger();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    QCOMPARE(titles, (QStringList{"Inventario ordenado por unidades Op. No Fungibles",
                                  "Inventario ordenado por clasificaciones No Fungibles"}));
}

void TestInventoryReports::selection_data()
{
    QTest::addColumn<M>("member");
    QTest::addColumn<QStringList>("codes");
    const QStringList byClass{"A1", "A3", "A2", "B1"};
    // Lines are grouped by unit, then employee: unit 1 holds Ana (A1, A2) and Luis (A3), and unit
    // 2 holds Mario (B1). Every X- line is absent from every member, whether retired, uncommitted,
    // or lacking a position, employee or classification row.
    QTest::newRow("OrdUn") << M::TRInventarioOrdUn << QStringList{"A1", "A2", "A3", "B1"};
    QTest::newRow("OrdCla") << M::TRInventarioOrdCla << byClass;
    QTest::newRow("OrdClaM") << M::TRInventarioOrdClaM << byClass;
    QTest::newRow("OrdClaMB") << M::TRInventarioOrdClaMB << byClass;
    // F1, on Ana's card in class 0101 and unit 1, precedes F2, on Mario's card in class 07 and
    // unit 2, under either grouping.
    QTest::newRow("OrdClaFun") << M::TRInventarioOrdClaFun << QStringList{"F1", "F2"};
    QTest::newRow("OrdUnFun") << M::TRInventarioOrdUnFun << QStringList{"F1", "F2"};
    QTest::newRow("OrdUnFun2") << M::TRInventarioOrdUnFun2 << QStringList{"F1", "F2"};
    // Both kinds side by side, each employee's lines together in line order.
    QTest::newRow("OrdUnAll") << M::TRInventarioOrdUnAll << QStringList{"A1", "A2", "F1", "A3", "F2", "B1"};
}

void TestInventoryReports::selection()
{
    QFETCH(M, member);
    QFETCH(QStringList, codes);
    Program p;
    p.start();
    // generate() builds the document directly, without opening a preview window.
    const auto doc = inventoryReport(member).generate();
    QCOMPARE(detailCodes(*doc), codes);
}

void TestInventoryReports::totalsByUnitAndEmployee()
{
    Program p;
    p.start();
    const auto doc = inventoryReport(M::TRInventarioOrdUn).generate();
    // Ana's unit is her own (1), not the one stored on her card (2).
    QCOMPARE(bandsOf(*doc, BandKind::GroupHeader, 0),
             (QList<QStringList>{{"1", "CONTABILIDAD"}, {"2", "BODEGA"}}));
    // The position comes from the employee row: every card stores position 1, yet Luis and Mario
    // show AUXILIAR.
    QCOMPARE(bandsOf(*doc, BandKind::GroupHeader, 1),
             (QList<QStringList>{{"Empleado", "ANA PÉREZ", "Puesto", "CONTADOR"},
                                 {"Empleado", "LUIS GÓMEZ", "Puesto", "AUXILIAR"},
                                 {"Empleado", "MARIO RUIZ", "Puesto", "AUXILIAR"}}));
    // Ana's subtotal is A1 + A2: 200 + 1,500 = 1,700; revaluation 10 + 0; depreciation 50 + 300 =
    // 350; net 160 + 1,200 = 1,360. Luis's empty DeprecAcum sums as 0.00.
    QCOMPARE(bandsOf(*doc, BandKind::GroupFooter, 1),
             (QList<QStringList>{{"Subtotal por empleado", "1,700.00", "10.00", "350.00", "1,360.00"},
                                 {"Subtotal por empleado", "120.00", "0.00", "0.00", "120.00"},
                                 {"Subtotal por empleado", "800.00", "5.00", "100.00", "705.00"}}));
    // Unit 1 adds Ana and Luis: 1,700 + 120 = 1,820 and net 1,360 + 120 = 1,480. Unit 2 is Mario's
    // B1 alone.
    QCOMPARE(bandsOf(*doc, BandKind::GroupFooter, 0),
             (QList<QStringList>{
                 {"Subtotal importe por unidad operativa", "1,820.00", "10.00", "350.00", "1,480.00"},
                 {"Subtotal importe por unidad operativa", "800.00", "5.00", "100.00", "705.00"}}));
    // The grand totals are 1,820 + 800 = 2,620; revaluation 10 + 5 = 15; depreciation 350 + 100 =
    // 450; net 1,480 + 705 = 2,185.
    QCOMPARE(bandsOf(*doc, BandKind::Summary),
             (QList<QStringList>{{"Monto total del inventario", "2,620.00", "15.00", "450.00", "2,185.00"}}));
    // The detail masks: quantity, the five amounts, the entry date.
    const QList<QStringList> details = bandsOf(*doc, BandKind::Detail);
    // The second text is the card number, not the unit; the entry date prints as dd/MM/yyyy.
    QCOMPARE(details.value(0), (QStringList{"A1", "1", "ACTIVO A1", "OFICINA", "2", "100.00", "200.00",
                                            "10.00", "50.00", "160.00", "15/03/2014"}));
    // Details come A1, A2, A3, so index 2 is A3. Its zero revaluation prints 0.00, but its unset
    // DeprecAcum prints nothing.
    QCOMPARE(details.value(2).mid(7, 3), (QStringList{"0.00", "", "120.00"}));
}

void TestInventoryReports::totalsByClassification()
{
    Program p;
    p.start();
    const auto doc = inventoryReport(M::TRInventarioOrdCla).generate();
    // Each group header prints the classification code and its name, in code order.
    QCOMPARE(bandsOf(*doc, BandKind::GroupHeader),
             (QList<QStringList>{{"0101", "MUEBLES"}, {"07", "EQUIPO DE CÓMPUTO"}}));
    // Each sum under its own column: IMPORTE, DeprecAcum, RevalAcum, ImporteNeto from left to right.
    QCOMPARE(bandsOf(*doc, BandKind::GroupFooter),
             (QList<QStringList>{
                 {"Subtotal importe por clasificación", "320.00", "50.00", "10.00", "280.00"},
                 {"Subtotal importe por clasificación", "2,300.00", "400.00", "5.00", "1,905.00"}}));
    // Class 0101 is A1 + A3: 320; depreciation 50 from A1 alone; revaluation 10; net 280. Class 07
    // is A2 + B1: 2,300; 400; 5; 1,905. The totals equal the by-unit ones, with depreciation and
    // revaluation swapped.
    QCOMPARE(bandsOf(*doc, BandKind::Summary),
             (QList<QStringList>{{"Totales", "2,620.00", "450.00", "15.00", "2,185.00"}}));
    // After the net amount, this member adds the employee and position ahead of the entry date.
    QCOMPARE(bandsOf(*doc, BandKind::Detail).value(0),
             (QStringList{"A1", "1", "ACTIVO A1", "OFICINA", "2", "100.00", "200.00", "50.00", "10.00",
                          "160.00", "ANA PÉREZ", "CONTADOR", "15/03/2014"}));
}

void TestInventoryReports::fungibleTotals_data()
{
    QTest::addColumn<M>("member");
    QTest::addColumn<QList<QStringList>>("footers");
    QTest::addColumn<QList<QStringList>>("summary");
    // Only F1 (25.00) and F2 (20.00) print, each in its own group under either grouping, so both
    // members total 45.00.
    const QList<QStringList> total{{"Monto total del inventario", "45.00"}};
    QTest::newRow("OrdClaFun") << M::TRInventarioOrdClaFun
                               << QList<QStringList>{{"Subtotal importe por clasificación", "25.00"},
                                                     {"Subtotal importe por clasificación", "20.00"}}
                               << total;
    QTest::newRow("OrdUnFun") << M::TRInventarioOrdUnFun
                              << QList<QStringList>{{"Subtotal importe por unidad operativa", "25.00"},
                                                    {"Subtotal importe por unidad operativa", "20.00"}}
                              << total;
    // The compact and plain lists have no totals.
    QTest::newRow("OrdUnFun2") << M::TRInventarioOrdUnFun2 << QList<QStringList>{} << QList<QStringList>{{}};
    // A summary of {{}} stands for no summary band, since fungibleTotals pads a missing one to
    // match.
    QTest::newRow("OrdUnAll") << M::TRInventarioOrdUnAll << QList<QStringList>{} << QList<QStringList>{{}};
    QTest::newRow("OrdClaM") << M::TRInventarioOrdClaM << QList<QStringList>{} << QList<QStringList>{{}};
    QTest::newRow("OrdClaMB") << M::TRInventarioOrdClaMB << QList<QStringList>{} << QList<QStringList>{{}};
}

void TestInventoryReports::fungibleTotals()
{
    QFETCH(M, member);
    QFETCH(QList<QStringList>, footers);
    QFETCH(QList<QStringList>, summary);
    Program p;
    p.start();
    const auto doc = inventoryReport(member).generate();
    QCOMPARE(bandsOf(*doc, BandKind::GroupFooter), footers);
    QList<QStringList> printed = bandsOf(*doc, BandKind::Summary);
    // An absent summary band becomes one empty list, so it compares equal to the {{}} rows. A
    // summary band printing no texts would compare equal as well.
    if (printed.isEmpty())
        printed << QStringList();
    QCOMPARE(printed, summary);
}

void TestInventoryReports::pageHeaderOfEveryMember_data()
{
    QTest::addColumn<M>("member");
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("printDate");
    QTest::addColumn<QStringList>("headings");
    const QString byUnit = QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA");
    const QString byClass = QStringLiteral("INVENTARIO ORDENADO POR CLASIFICACIÓN");
    const QString noFun = QStringLiteral("BIENES NO FUNGIBLES");
    // The paper size is carried as int, so the data column needs no PaperSize registration.
    const int legal = int(printing::PaperSize::Legal), letter = int(printing::PaperSize::Letter);
    // Headings are matched one text at a time, so a heading split over two lines is listed as its
    // parts, such as Revalua-. and ciones.
    QTest::newRow("OrdUn") << M::TRInventarioOrdUn << legal << byUnit << noFun << true
                           << QStringList{"Código",   "Tarjeta",       "Descripción",  "Localización",
                                          "Cantidad", "Costo",         "Importe",      "Revalua-.",
                                          "ciones",   "Deprec. Acum.", "Importe neto", "Ingreso"};
    QTest::newRow("OrdCla") << M::TRInventarioOrdCla << legal << byClass << noFun << true
                            << QStringList{"Importe",      "Deprec.",  "Acum.",  "Revalua-", "ciones",
                                           "Importe neto", "Empleado", "Puesto", "Ingreso"};
    // OrdClaM and OrdClaMB are the only members expected to print no date.
    QTest::newRow("OrdClaM") << M::TRInventarioOrdClaM << letter << byClass << noFun << false
                             << QStringList{"Cantidad", "Empleado", "Puesto"};
    QTest::newRow("OrdClaMB") << M::TRInventarioOrdClaMB << legal << byClass << noFun << false
                              << QStringList{"Valor Activo", "Importe Neto", "% Dep.", "Última", "Deprec."};
    QTest::newRow("OrdClaFun") << M::TRInventarioOrdClaFun << legal << byClass
                               << QStringLiteral("BIENES FUNGIBLES") << true
                               << QStringList{"Costo", "Importe", "Empleado", "Puesto", "Ingreso"};
    QTest::newRow("OrdUnFun") << M::TRInventarioOrdUnFun << legal << byUnit << QString() << true
                              << QStringList{"Costo", "Importe", "Empleado", "Puesto", "Ingreso"};
    QTest::newRow("OrdUnFun2") << M::TRInventarioOrdUnFun2 << letter << byUnit << QString() << true
                               << QStringList{"Código",       "Cantidad", "Descripción",
                                              "Localización", "Empleado", "Puesto"};
    QTest::newRow("OrdUnAll") << M::TRInventarioOrdUnAll << letter << byUnit
                              << QStringLiteral("FUNGIBLES Y NO FUNGIBLES") << true
                              << QStringList{"Código",       "Cantidad", "Descripción",
                                             "Localización", "Empleado", "Puesto"};
}

void TestInventoryReports::pageHeaderOfEveryMember()
{
    QFETCH(M, member);
    QFETCH(int, paper);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(bool, printDate);
    QFETCH(QStringList, headings);
    Program p;
    p.start();
    const auto doc = inventoryReport(member).generate();
    QCOMPARE(int(doc->page.paper), paper);
    // Every member prints landscape with 10-unit margins on every side; only the paper and the
    // texts vary.
    QCOMPARE(doc->page.orientation, printing::Orientation::Landscape);
    QCOMPARE(doc->page.margins, QMarginsF(10, 10, 10, 10));
    const QStringList header = bandsOf(*doc, BandKind::PageHeader).value(0);
    // The company texts come from the seeded DATOS row.
    for (const QString& text : QStringList{"COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.", "KM 5 CARRETERA NORTE",
                                           "2222-0000", "Página 1", title})
        QVERIFY2(header.contains(text), qPrintable(text));
    // A known subtitle must appear exactly when one is expected. OrdUnFun and OrdUnFun2 must show
    // none of the three.
    QCOMPARE(header.contains(QStringLiteral("BIENES NO FUNGIBLES")) ||
                 header.contains(QStringLiteral("BIENES FUNGIBLES")) ||
                 header.contains(QStringLiteral("FUNGIBLES Y NO FUNGIBLES")),
             !subtitle.isEmpty());
    if (!subtitle.isEmpty())
        QVERIFY(header.contains(subtitle));
    // The date counts as printed when any header text begins with printTime as dd/MM/yyyy, which
    // still allows a time after it.
    const QString printed = doc->printTime.toString(QStringLiteral("dd/MM/yyyy"));
    bool hasDate = false;
    for (const QString& t : header)
        hasDate = hasDate || t.startsWith(printed);
    QCOMPARE(hasDate, printDate);
    // The headings stand in their own band, which the exports read as the headings row.
    const QStringList columnHeader = bandsOf(*doc, BandKind::ColumnHeader).value(0);
    for (const QString& h : headings)
        QVERIFY2(columnHeader.contains(h), qPrintable(h));
    // The compact lists rule the headings and every line.
    const bool compact = member == M::TRInventarioOrdUnFun2 || member == M::TRInventarioOrdUnAll;
    // The rules are counted on the first page only and set against every detail line in the
    // document, so the check holds while the seeded list fits one page. OrdUnAll, with six lines,
    // expects six rules.
    const printing::Page& page = doc->pages[0];
    int detailRules = 0;
    for (const printing::BandRecord& band : page.bands)
        if (band.kind == BandKind::Detail)
            for (int i = band.first; i < band.first + band.count; ++i)
                detailRules += page.primitives[size_t(i)].kind == printing::Primitive::Line;
    QCOMPARE(detailRules, compact ? int(detailCodes(*doc).size()) : 0);
}

void TestInventoryReports::emptyReportPrintsHeaderAndZeroSummary_data()
{
    QTest::addColumn<M>("member");
    QTest::addColumn<QStringList>("summary");
    // With no lines every total is zero, and the summary still prints one zero per amount column.
    QTest::newRow("OrdUn") << M::TRInventarioOrdUn
                           << QStringList{"Monto total del inventario", "0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("OrdCla") << M::TRInventarioOrdCla
                            << QStringList{"Totales", "0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("OrdUnFun") << M::TRInventarioOrdUnFun << QStringList{"Monto total del inventario", "0.00"};
    QTest::newRow("OrdUnAll") << M::TRInventarioOrdUnAll << QStringList{};
}

void TestInventoryReports::emptyReportPrintsHeaderAndZeroSummary()
{
    QFETCH(M, member);
    QFETCH(QStringList, summary);
    // Nothing is seeded, not even the company row, so the report runs over empty tables.
    Program p(false);
    p.start();
    const auto doc = inventoryReport(member).generate();
    // An empty report still makes one page, with its page and column headers.
    QCOMPARE(doc->pageCount(), 1);
    const QStringList header = bandsOf(*doc, BandKind::PageHeader).value(0);
    QVERIFY(header.contains(QStringLiteral("Página 1")));
    QVERIFY(header.contains(QStringLiteral("INVENTARIO ORDENADO POR UNIDAD OPERATIVA")) ||
            header.contains(QStringLiteral("INVENTARIO ORDENADO POR CLASIFICACIÓN")));
    QVERIFY(bandsOf(*doc, BandKind::ColumnHeader).value(0).contains(QStringLiteral("Código")));
    QVERIFY(bandsOf(*doc, BandKind::Detail).isEmpty());
    QVERIFY(bandsOf(*doc, BandKind::GroupHeader).isEmpty());
    // OrdUnAll has no summary band, so its empty expected list skips this comparison.
    if (!summary.isEmpty())
        QCOMPARE(bandsOf(*doc, BandKind::Summary), QList<QStringList>{summary});
}

void TestInventoryReports::categorizedAtADate()
{
    Program p;
    p.start();
    // Returns the categorized report form. The test sets pv_dfecha on it directly instead of going
    // through the date dialog.
    Trinvcat1& report = categorizedInventory();
    const struct
    {
        QDate date;
        QList<QStringList> lines;
        QStringList totals;
    } cases[] = {
        // B1 was entered on 30 June 2020: left out the day before, counted on the day. The lines of a
        // missing card or employee still count here (the summary reads only lines and classes); A3's
        // empty DeprecAcum adds its IMPORTE but nothing to the net amount.
        {QDate(2020, 6, 29),
         {{"EQUIPO DE CÓMPUTO", "1,500.00", "300.00", "1,200.00"},
          {"MUEBLES", "2,318.00", "50.00", "150.00"}},
         {"3,818.00", "350.00", "1,350.00"}},
        {QDate(2020, 6, 30),
         {{"EQUIPO DE CÓMPUTO", "2,300.00", "400.00", "1,900.00"},
          {"MUEBLES", "2,318.00", "50.00", "150.00"}},
         {"4,618.00", "450.00", "2,050.00"}},
    };
    // MUEBLES sums A1 200 + A3 120 + X-SIN-PUESTO 999 + X-SIN-EMPLEADO 999 = 2,318. Its net of 150
    // is A1's 200 − 50 alone, since lines without DeprecAcum add no net. B1 adds 800 − 100 = 700
    // to EQUIPO's net, not its stored 705.
    for (const auto& c : cases) {
        // The date is midnight of the chosen day, and B1, entered on 30 June, counts from that day
        // on.
        report.pv_dfecha = QDateTime(c.date, QTime(0, 0));
        const auto doc = report.generate();
        QCOMPARE(doc->page.paper, printing::PaperSize::A4);
        QCOMPARE(doc->page.orientation, printing::Orientation::Portrait);
        QCOMPARE(bandsOf(*doc, BandKind::Detail), c.lines);
        QCOMPARE(bandsOf(*doc, BandKind::Summary), QList<QStringList>{c.totals});
        const QStringList header = bandsOf(*doc, BandKind::PageHeader).value(0);
        QVERIFY(header.contains(QStringLiteral("Generado a:")));
        // The header spells the date as day, abbreviated month and year.
        QVERIFY(header.contains(c.date.day() == 29 ? QStringLiteral("29/jun/2020")
                                                   : QStringLiteral("30/jun/2020")));
        for (const char* t : {"REPORTE AGRUPADO DE", "DEPRECIACIONES", "Clasificación de activo", "Importe",
                              "Deprec. Acum.", "Importe neto"})
            QVERIFY2(header.contains(QString::fromUtf8(t)), t);
        // The page footer holds nothing but the page number.
        QCOMPARE(bandsOf(*doc, BandKind::PageFooter).value(0), QStringList{"Página 1"});
        dump(*doc, QStringLiteral("Trinvcat1"));
    }
    // Negative and zero amounts take the mask's other sections.
    p.app->dm->CNN.exec(
        QStringLiteral("update DTRESP set DeprecAcum = IMPORTE + 100000 where CODIGO = 'A1'"));
    // A1's DeprecAcum becomes money(200) + 100000, that is 210.00, so its net is 200 − 210 = −10,
    // printed (10.00). A2's net is 1,500 − 1,500 = 0, printed as a dash.
    p.app->dm->CNN.exec(QStringLiteral("update DTRESP set DeprecAcum = IMPORTE where CODIGO = 'A2'"));
    // 31 December 2014 leaves B1 out, so EQUIPO DE CÓMPUTO is A2 alone.
    report.pv_dfecha = QDateTime(QDate(2014, 12, 31), QTime(0, 0));
    const auto doc = report.generate();
    QCOMPARE(bandsOf(*doc, BandKind::Detail),
             (QList<QStringList>{{"EQUIPO DE CÓMPUTO", "1,500.00", "1,500.00", "-"},
                                 {"MUEBLES", "2,318.00", "210.00", "(10.00)"}}));
}

void TestInventoryReports::categorizedAsksForTheDate()
{
    Program p;
    p.start();
    TFRep2* catalogue = openCatalogue();
    ScriptedModal script;
    // Cancel ends there.
    script.expectDialog(QStringLiteral("Tfselfecha"), [](QDialog*) { return int(QDialog::Rejected); });
    // The dialog is rejected here, so no report is generated and no preview opens.
    catalogue->btnCategorizado->click();
    QVERIFY(openPreviews().isEmpty());
    // The calendar shows today; the chosen day becomes the report's date.
    script.expectDialog(QStringLiteral("Tfselfecha"), [](QDialog* d) {
        auto* dialog = static_cast<Tfselfecha*>(d);
        // On a wrong title or preselected day, the handler rejects, and the preview count below
        // then fails.
        if (dialog->windowTitle() != QStringLiteral("Seleccionar fecha") ||
            dialog->cal1->selectedDate() != QDate::currentDate())
            return int(QDialog::Rejected);
        dialog->cal1->setSelectedDate(QDate(2020, 6, 29));
        return int(QDialog::Accepted);
    });
    catalogue->btnCategorizado->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    const auto previews = openPreviews();
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews[0]->document().title, QStringLiteral("Resumen de inventario categorizado"));
    // The chosen day becomes the report date at midnight.
    QCOMPARE(categorizedInventory().pv_dfecha, QDateTime(QDate(2020, 6, 29), QTime(0, 0)));
    // 3,818.00 matches the 29 June total worked out in categorizedAtADate.
    QCOMPARE(bandsOf(previews[0]->document(), BandKind::Summary).value(0).value(0),
             QStringLiteral("3,818.00"));
}

void TestInventoryReports::everyPreviewRereadsItsQuery()
{
    Program p;
    p.start();
    TFRep2* catalogue = openCatalogue();
    // This first preview stays open while the second one is made.
    catalogue->button(M::TRInventarioOrdUnFun)->click();
    QCOMPARE(detailCodes(openPreviews().value(0)->document()), (QStringList{"F1", "F2"}));
    // Another workstation commits a new fungible line meanwhile.
    const qlonglong card = p.db.db().scalar(QStringLiteral("select min(CODTARJETA) from TRESP")).toLongLong();
    // The lowest card is Ana's, so F3 (1 × 1.00, class 07) joins her group after F1 and before
    // Mario's F2.
    addAsset(p.db, card, QStringLiteral("F3"), QStringLiteral("07"), true, 1, 1);
    catalogue->button(M::TRInventarioOrdUnFun)->click();
    const auto previews = openPreviews();
    QCOMPARE(previews.size(), 2);
    QStringList seen;
    for (auto* pv : previews)
        seen << detailCodes(pv->document()).join(u',');
    // Sorting makes the check independent of the order in which the windows are listed. The first
    // preview keeps its old lines, and the second shows F3.
    seen.sort();
    QCOMPARE(seen, (QStringList{"F1,F2", "F1,F3,F2"}));
}

void TestInventoryReports::actualizarRecomputesEveryLine()
{
    Program p;
    // Amounts out of step with quantity × cost, on lines of every kind.
    p.db.db().exec(QStringLiteral("update DTRESP set IMPORTE = 1, ImporteNeto = 7"));
    // The stale amounts are written before login, so the program starts over them.
    p.start();
    TFRep2* catalogue = openCatalogue();
    ScriptedModal script;
    // The catalogue reports completion with this message once every line is done.
    script.expectMessage(QStringLiteral("Listo ..."));
    catalogue->btnActualizar->click();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    Database& db = p.db.db();
    auto importe = [&](qlonglong line) {
        return db.scalar(QStringLiteral("select IMPORTE from DTRESP where CODDETALLE = :d"), {{"d", line}});
    };
    // The recomputation covers retired and uncommitted lines too: 1 × 999 and 2 × 999.
    QCOMPARE(importe(p.inv.retired).toLongLong(), money(999));
    QCOMPARE(importe(p.inv.uncommitted).toLongLong(), money(2 * 999));
    // A null quantity or cost leaves IMPORTE null rather than restoring money(999).
    QVERIFY(importe(p.inv.noQuantity).isNull());
    QVERIFY(importe(p.inv.noCost).isNull());
    // A comparison with null is never true, so the null lines drop out here. Every other line must
    // hold exactly CANTIDAD × COSTO.
    QCOMPARE(
        db.scalar(QStringLiteral("select count(*) from DTRESP where IMPORTE <> CANTIDAD * COSTO")).toInt(),
        0);
    // ImporteNeto keeps the 7 written earlier, so only IMPORTE is recomputed.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from DTRESP where ImporteNeto <> 7")).toInt(), 0);
    // F1 is 10 × money(2.5) = 10 × 25000 = money(25).
    QCOMPARE(db.scalar(QStringLiteral("select IMPORTE from DTRESP where CODIGO = 'F1'")).toLongLong(),
             money(25));
}

namespace {
// This unnamed namespace is the same one in which dump is declared above, so this definition
// serves the earlier calls. The file is named name.pdf inside the given directory.
void dump(const printing::ReportDocument& doc, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR");
    if (!dir.isEmpty())
        printing::writePdf(doc, dir + u'/' + name + QStringLiteral(".pdf"));
}
} // namespace

// Supplies main, which creates the application object the windows need and runs the test class.
QTEST_MAIN(TestInventoryReports)
#include "tst_inventory_reports.moc"
