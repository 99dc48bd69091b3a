/*
 * Tests for the listing windows of operated disposal documents and of added lines, and for the
 * prints they make. Each test seeds a fresh TestDb and logs in through LoggedInApp. It then opens
 * a window through its menu command and checks the dataset rows, the grid cells and the
 * ReportDocument copied out of the preview window. The helpers only read or capture: openListing
 * finds the window a command opened, takePreview copies and closes the preview, allTexts and
 * bandTexts flatten a print into strings, and dump and dumpWindow write files only when
 * VELMORA_DUMP_DIR is set. ScriptedModal holds the messages a test expects in order, and
 * verifyDone reports whether each one was shown.
 */
#include "DisposalFixture.h"

#include "movements/PeriodListing.h"
#include "movements/TFBIngresos.h"
#include "movements/TFImpBajas.h"
#include "movements/TRBajas.h"
#include "movements/TRIngresos.h"
#include "movements/TRtarjetaBajas.h"
#include "printing/PageRenderer.h"
#include "printing/TPrevisualizar.h"
#include "tests/printing/ReportTestUtil.h"
#include "tests/support/ScriptedModal.h"
#include "ui/DatasetModel.h"
#include "ui/DateBox.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace velmora;
using namespace velmora::test;
using printing::BandKind;

namespace {

// Read once when the program starts, so every seeded date in these tests is an offset from the
// same day.
const QDate kToday = QDate::currentDate();

// Runs the command and lets posted events run so the window exists. It then returns the first
// child window of type W, or nullptr when the command opened none, for example when it was
// refused.
template <typename W> W* openListing(MenuCommand command)
{
    TFMain::instance()->runCommand(command);
    QCoreApplication::processEvents();
    for (QWidget* w : TFMain::instance()->childWindows())
        if (auto* found = qobject_cast<W*>(w))
            return found;
    return nullptr;
}

// The preview the last print command opened; closed once read.
std::shared_ptr<const printing::ReportDocument> takePreview()
{
    // Copies the document of each visible preview; if several are visible the last one wins. Each
    // preview is closed after it is copied. With no visible preview the result stays null.
    std::shared_ptr<const printing::ReportDocument> doc;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pv = qobject_cast<printing::TPrevisualizar*>(w); pv && pv->isVisible()) {
            doc = std::make_shared<const printing::ReportDocument>(pv->document());
            pv->close();
        }
    // Delivers pending deferred deletions now, so a closed preview cannot be found again by the
    // next print's lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return doc;
}

// Every text of every page in page order, each passed through printing::flattenText, so a test can
// look for a whole label with contains().
QStringList allTexts(const printing::ReportDocument& doc)
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const QString& t : doc.pageTexts(i))
            out << printing::flattenText(t);
    return out;
}

// Display text of the field for each loaded row, in the dataset's own order, so comparisons also
// check the sort.
QStringList column(const Dataset* ds, const QString& field)
{
    QStringList out;
    for (int r = 0; r < ds->rowCount(); ++r)
        out << ds->displayText(r, field);
    return out;
}

// For a look at the page: VELMORA_DUMP_DIR=/tmp/x writes the print as PDF there.
void dump(const printing::ReportDocument& doc, const QString& name)
{
    // Does nothing when the variable is unset or empty, so a normal run writes no files.
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty())
        printing::writePdf(doc, dir + u'/' + name + QStringLiteral(".pdf"));
}

// For a look at the window: VELMORA_DUMP_DIR=/tmp/x saves a picture of the main window there.
void dumpWindow(const QString& name)
{
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty()) {
        // Gives the window a fixed size and lets layout run before the window is grabbed.
        TFMain::instance()->resize(1360, 768);
        QCoreApplication::processEvents();
        TFMain::instance()->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }
}

void seedCompany(TestDb& db)
{
    // The single company row whose name appears in the headers of the forms and listings checked
    // below.
    db.insert(QStringLiteral("DATOS"), {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA LA UNIÓN")},
                                        {"DIRECCION", QStringLiteral("Avenida Central 5")},
                                        {"TELEFONOS", QStringLiteral("2222-3333")}});
}

} // namespace

// Each slot builds its own database and login, so the tests share no state apart from kToday.
class TstDisposalListings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menusNeedPermiso14_data();
    void menusNeedPermiso14();
    void listingShowsOperatedDocumentsOfThePeriodOldestFirst();
    void disposalFormPrintsRetiredLinesOnly_data();
    void disposalFormPrintsRetiredLinesOnly();
    void periodListPrintsTheDocumentsWithTheirNames();
    void additionsListCommittedUnretiredLinesOfThePeriod();
};

void TstDisposalListings::menusNeedPermiso14_data()
{
    // Both print commands, each run by a user holding permission 14 and by one without it.
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("permiso14");
    QTest::addColumn<QString>("caption");
    const QString bajas = QStringLiteral("Impresion de bajas de activos");
    const QString ingresos = QStringLiteral("Impresiones de ingresos de activos fijos al inventario");
    QTest::newRow("disposal prints") << int(MenuCommand::ImpBajas) << true << bajas;
    QTest::newRow("disposal prints refused") << int(MenuCommand::ImpBajas) << false << bajas;
    QTest::newRow("additions") << int(MenuCommand::ImpIngresos) << true << ingresos;
    QTest::newRow("additions refused") << int(MenuCommand::ImpIngresos) << false << ingresos;
}

void TstDisposalListings::menusNeedPermiso14()
{
    QFETCH(int, command);
    QFETCH(bool, permiso14);
    QFETCH(QString, caption);
    TestDb db;
    // The refused user holds permissions 6 and 13 but not 14.
    db.addUser(QStringLiteral("U1"), QStringLiteral("USUARIA"), QStringLiteral("clave"), true,
               permiso14 ? QList<int>{14} : QList<int>{6, 13});
    LoggedInApp app(db, QStringLiteral("clave"));
    ScriptedModal script;
    // A refused command must show exactly this message, once.
    if (!permiso14)
        script.expectMessage(QStringLiteral("No tiene permiso para acceder..."));
    // When permitted, the command runs twice so the count below proves that a second run opens no
    // second window. When refused it runs once, matching the single expected message.
    for (int i = 0; i < 2; ++i) {
        app.main->runCommand(MenuCommand(command));
        if (!permiso14)
            break;
    }
    QCoreApplication::processEvents();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
    int windows = 0;
    for (QWidget* w : app.main->childWindows())
        windows += w->windowTitle() == caption;
    QCOMPARE(windows, permiso14 ? 1 : 0);
}

void TstDisposalListings::listingShowsOperatedDocumentsOfThePeriodOldestFirst()
{
    TestDb db;
    seedCatalogues(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    // Four disposals on one card: operated today, yesterday and three days ago, plus one still
    // open today. The default period, yesterday to today, lists yesterday's document first and
    // then today's.
    const qlonglong today = addDisposal(db, card, true, kToday, {{"JUSTIFICACION", QStringLiteral("Hoy")}});
    const qlonglong yesterday =
        addDisposal(db, card, true, kToday.addDays(-1), {{"JUSTIFICACION", QStringLiteral("Ayer")}});
    const qlonglong older = addDisposal(db, card, true, kToday.addDays(-3));
    addDisposal(db, card, false, kToday); // still open: never listed
    LoggedInApp app(db);
    auto* w = openListing<TFImpBajas>(MenuCommand::ImpBajas);
    QVERIFY(w);
    QCOMPARE(w->periodo->Del->date(), kToday.addDays(-1));
    QCOMPARE(w->periodo->Al->date(), kToday);
    QCOMPARE(column(w->Qbajas, QStringLiteral("CODIGOBAJAS")),
             (QStringList{QString::number(yesterday), QString::number(today)}));
    // The memo follows the current row, which is the first row (yesterday's document) right after
    // opening.
    QCOMPARE(w->mmJUSTIFICACION->toPlainText(), QStringLiteral("Ayer"));
    // Columns 3 and 4 show the unit and employee names from the seeded catalogues, not their
    // codes.
    QCOMPARE(w->G1Model->index(0, 3).data().toString(), QStringLiteral("CONTABILIDAD"));
    QCOMPARE(w->G1Model->index(0, 4).data().toString(), QStringLiteral("ANA PÉREZ"));
    QStringList titles;
    for (int c = 0; c < w->G1Model->columnCount(); ++c)
        titles << w->G1Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles,
             (QStringList{"Código", "Código tarjeta", "Fecha de la baja", "Unidad operativa", "Empleado"}));
    dumpWindow(QStringLiteral("disposal-listing"));

    // Changing a date box alone refreshes the list; no button is pressed.
    w->periodo->Del->setDate(kToday.addDays(-3));
    QCOMPARE(column(w->Qbajas, QStringLiteral("CODIGOBAJAS")),
             (QStringList{QString::number(older), QString::number(yesterday), QString::number(today)}));
    // A period of three to two days ago leaves only the oldest document.
    w->periodo->Al->setDate(kToday.addDays(-2));
    QCOMPARE(column(w->Qbajas, QStringLiteral("CODIGOBAJAS")), (QStringList{QString::number(older)}));
    // Another workstation operates a document: "Actualizar" shows it.
    db.db().exec(
        QStringLiteral("update BAJAS set FECHA = :d where CODIGOBAJAS = :c"),
        {{QStringLiteral("d"), kToday.addDays(-2).toString(Qt::ISODate)}, {QStringLiteral("c"), today}});
    // The update moves today's document to two days ago. In the period from three to two days ago
    // it now follows the older one, so the list reads older, today.
    w->btnActualizar->click();
    QCOMPARE(column(w->Qbajas, QStringLiteral("CODIGOBAJAS")),
             (QStringList{QString::number(older), QString::number(today)}));
}

void TstDisposalListings::disposalFormPrintsRetiredLinesOnly_data()
{
    // Three cases: a document with retired lines, one without lines, and an empty list.
    QTest::addColumn<QString>("which");
    QTest::newRow("document with lines") << QStringLiteral("lines");
    QTest::newRow("document without lines") << QStringLiteral("empty");
    QTest::newRow("empty list prints document 0") << QStringLiteral("none");
}

void TstDisposalListings::disposalFormPrintsRetiredLinesOnly()
{
    QFETCH(QString, which);
    TestDb db;
    seedCatalogues(db);
    seedCompany(db);
    const qlonglong card = addCard(db, QStringLiteral("00002"));
    // In the "none" case the document is dated nine days ago, outside the default period, so the
    // list is empty and the form prints with no document.
    const qlonglong doc =
        addDisposal(db, card, true, which == QLatin1String("none") ? kToday.addDays(-9) : kToday,
                    {{"JUSTIFICACION", QStringLiteral("Sillas rotas sin reparación")},
                     {"EMPLEADO", QStringLiteral("00002")}});
    if (which == QLatin1String("lines")) {
        // Two retired lines tied to the document. RET-2 carries a quantity of 4 and no location.
        addCommittedLine(db, card, QStringLiteral("RET-1"),
                         {{"RETIRADO", 1}, {"CODIGORETIRO", doc}, {"LOCALIZACION", QStringLiteral("SALA")}});
        addCommittedLine(db, card, QStringLiteral("RET-2"),
                         {{"RETIRADO", 1}, {"CODIGORETIRO", doc}, {"CANTIDAD", 4}});
    }
    // Chosen once for this document and then given back: not part of it.
    addCommittedLine(db, card, QStringLiteral("DEVUELTA"), {{"CODIGORETIRO", doc}});
    LoggedInApp app(db);
    auto* w = openListing<TFImpBajas>(MenuCommand::ImpBajas);
    // One listed document, or none in the "none" case.
    QCOMPARE(w->Qbajas->rowCount(), which == QLatin1String("none") ? 0 : 1);
    // Printing the form works even on an empty list.
    QTest::mouseClick(w->btnImprimirFicha, Qt::LeftButton);
    auto doc1 = takePreview();
    QVERIFY(doc1);
    dump(*doc1, QStringLiteral("disposal-form-") + which);
    // disposalFormReport() exposes the number the form printed: the listed document, or 0 when the
    // list is empty.
    QCOMPARE(disposalFormReport().CODCAMBIO, which == QLatin1String("none") ? 0 : int(doc));
    QCOMPARE(doc1->page.orientation, printing::Orientation::Portrait);
    const QStringList texts = allTexts(*doc1);
    // Fixed labels that every form carries, whatever its lines.
    for (const char* expected : {"BAJAS DE ACTIVOS FIJOS", "COOPERATIVA LA UNIÓN", "RESPONSABLE SOLICITANTE",
                                 "Justificación:", "Fecha del cambio", "Puesto:", "LOCALIZACIÓN"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    // The form has two approval boxes, so this label appears exactly twice.
    QCOMPARE(texts.count(QStringLiteral("Vo. Bo.")), 2);
    QVERIFY(texts.contains(
        QStringLiteral("NOTA:  a la presente solicitud de Baja se le debe adjuntar el diagnóstico "
                       "de los encargados de Mantenimiento o unidad de cómputo.")));
    // A line that names the document in CODIGORETIRO but is not RETIRADO never reaches the print.
    QVERIFY(!texts.contains(QStringLiteral("DEVUELTA")));
    // Each detail row reads ordinal|quantity|code|description|location. RET-2 has quantity 4 and
    // no location, hence its trailing empty field.
    const QStringList rows = bandTexts(*doc1, BandKind::Detail);
    if (which == QLatin1String("lines")) {
        QCOMPARE(rows, (QStringList{"1|1|RET-1|SILLA RET-1|SALA", "2|4|RET-2|SILLA RET-2|"}));
        // The name and position of employee 00002 come from the catalogues, and the justification
        // prints as saved.
        QVERIFY(texts.contains(QStringLiteral("LUIS GÓMEZ")));
        QVERIFY(texts.contains(QStringLiteral("AUXILIAR")));
        QVERIFY(texts.contains(QStringLiteral("Sillas rotas sin reparación")));
    } else {
        // Without retired lines there are no detail rows, and the employee's name is not printed
        // either.
        QVERIFY(rows.isEmpty());
        QVERIFY(!texts.contains(QStringLiteral("LUIS GÓMEZ")));
    }
    // A double click on the list prints the same document.
    if (which == QLatin1String("lines")) {
        // A single click first makes the row current; the double click on the same cell then
        // prints that row's document.
        const QRect cell = w->G1->visualRect(w->G1Model->index(0, 1));
        QTest::mouseClick(w->G1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->G1->viewport(), Qt::LeftButton, {}, cell.center());
        auto doc2 = takePreview();
        QVERIFY(doc2);
        QCOMPARE(bandTexts(*doc2, BandKind::Detail), rows);
    }
}

void TstDisposalListings::periodListPrintsTheDocumentsWithTheirNames()
{
    TestDb db;
    seedCatalogues(db);
    seedCompany(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    // Three operated documents are listed in the period. The fourth is still open and is never
    // listed.
    addDisposal(db, card, true, kToday,
                {{"JUSTIFICACION", QStringLiteral("Dañados por la humedad del techo")}});
    addDisposal(db, card, true, kToday.addDays(-1),
                {{"EMPLEADO", QStringLiteral("00003")}, {"UNIDADOPERATIVA", 2}});
    // Its employee no longer exists: listed, but not printed.
    addDisposal(db, card, true, kToday, {{"EMPLEADO", QStringLiteral("00099")}});
    addDisposal(db, card, false, kToday);
    LoggedInApp app(db);
    auto* w = openListing<TFImpBajas>(MenuCommand::ImpBajas);
    // The document whose employee is unknown is still one of the three listed rows.
    QCOMPARE(w->Qbajas->rowCount(), 3);
    w->btnImprimirCambios->click();
    auto doc = takePreview();
    QVERIFY(doc);
    dump(*doc, QStringLiteral("disposal-period"));
    // disposalPeriodReport() exposes the period's start as printed, in dd/MM/yyyy.
    QCOMPARE(disposalPeriodReport().pfe, kToday.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
    const QStringList texts = allTexts(*doc);
    QVERIFY(texts.contains(QStringLiteral("REPORTE DE BAJAS POR FECHA")));
    QVERIFY(texts.contains(QStringLiteral("Del %1 al %2")
                               .arg(kToday.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")),
                                    kToday.toString(QStringLiteral("dd/MM/yyyy")))));
    QVERIFY(texts.contains(QStringLiteral("Empleado responsable")));
    const QStringList rows = bandTexts(*doc, BandKind::Detail);
    // Only two rows print: the document with an unknown employee drops out of the print.
    QCOMPARE(rows.size(), 2);
    // Rows are in date order. Yesterday's document, in unit 2 (BODEGA), comes first, then today's
    // document with its justification.
    QVERIFY2(rows[0].contains(QStringLiteral("BODEGA|ANA PÉREZ")), qPrintable(rows[0]));
    QVERIFY2(rows[1].contains(QStringLiteral("CONTABILIDAD|ANA PÉREZ|Dañados por la humedad del techo")),
             qPrintable(rows[1]));
    // The second row begins with 1, then today's date.
    QVERIFY(rows[1].startsWith(QStringLiteral("1|") + kToday.toString(QStringLiteral("dd/MM/yyyy"))));
}

void TstDisposalListings::additionsListCommittedUnretiredLinesOfThePeriod()
{
    TestDb db;
    seedCatalogues(db);
    seedCompany(db);
    const qlonglong card = addCard(db, QStringLiteral("00001"));
    const QString today = kToday.toString(Qt::ISODate);
    // AYER is yesterday's committed line with a 12.5 % rate, marked fungible, and with a salvage
    // value stored as a large integer that is checked below.
    addCommittedLine(db, card, QStringLiteral("AYER"),
                     {{"FECHAINGRESO", kToday.addDays(-1).toString(Qt::ISODate)},
                      {"PORDEPREC", 12.5},
                      {"FUNGIBLE", 1},
                      {"VALORRESCATE", qlonglong(12345675000)}});
    // Made today by moving part of a line's units: listed on the day of the move.
    addCommittedLine(db, card, QStringLiteral("PARTE"),
                     {{"FECHAINGRESO", today + QStringLiteral("T15:30:00")}, {"CAMBIO", 1}});
    // The next lines are left out for different reasons: RETIRADA is retired, SIN-OPERAR is not
    // committed, ANTES lies outside the default period, and SIN-CLASE names class 99, which is not
    // in the catalogue.
    addCommittedLine(db, card, QStringLiteral("RETIRADA"), {{"FECHAINGRESO", today}, {"RETIRADO", 1}});
    addLine(db, card, QStringLiteral("SIN-OPERAR"), {{"FECHAINGRESO", today}});
    addCommittedLine(db, card, QStringLiteral("ANTES"),
                     {{"FECHAINGRESO", kToday.addDays(-2).toString(Qt::ISODate)}});
    addCommittedLine(db, card, QStringLiteral("SIN-CLASE"),
                     {{"FECHAINGRESO", today}, {"CODCLASI", QStringLiteral("99")}});
    LoggedInApp app(db);
    auto* w = openListing<TFBIngresos>(MenuCommand::ImpIngresos);
    QVERIFY(w);
    QCOMPARE(w->periodo->Del->date(), kToday.addDays(-1));
    QCOMPARE(w->periodo->Al->date(), kToday);
    // Only AYER and PARTE qualify. PARTE's date carries a time of day and still counts as today.
    QCOMPARE(column(w->QCAM, QStringLiteral("CODIGO")), (QStringList{"AYER", "PARTE"}));
    // The rate shows with two decimals and a percent sign.
    QCOMPARE(w->G1Model->index(0, 8).data().toString(), QStringLiteral("12.50 %"));
    // Fungible shows as SI or NO.
    QCOMPARE(w->G1Model->index(0, 6).data().toString(), QStringLiteral("SI"));
    QCOMPARE(w->G1Model->index(1, 6).data().toString(), QStringLiteral("NO"));
    QCOMPARE(w->G1Model->index(0, 4).data().toString(), QStringLiteral("100.00"));
    QCOMPARE(w->G1Model->index(0, 12).data().toString(), QStringLiteral("ANA PÉREZ"));
    QCOMPARE(w->G1Model->index(0, 13).data().toString(), QStringLiteral("CONTADOR"));
    dumpWindow(QStringLiteral("additions-listing"));

    w->btnImprimirIngresos->click();
    auto doc = takePreview();
    QVERIFY(doc);
    dump(*doc, QStringLiteral("additions"));
    // Unlike the disposal form, the additions listing prints in landscape.
    QCOMPARE(doc->page.orientation, printing::Orientation::Landscape);
    const QStringList texts = allTexts(*doc);
    for (const char* expected :
         {"REPORTE DE INGRESOS POR FECHA", "COOPERATIVA LA UNIÓN", "¿Fun- gible?", "Ingreso"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(texts.contains(QStringLiteral("Del %1 al %2")
                               .arg(kToday.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")),
                                    kToday.toString(QStringLiteral("dd/MM/yyyy")))));
    const QStringList rows = bandTexts(*doc, BandKind::Detail);
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[0].contains(QStringLiteral("|SI|SI|12.50 %|")), qPrintable(rows[0]));
    QVERIFY2(rows[1].contains(QStringLiteral("|PARTE|")), qPrintable(rows[1]));
    // A rule after every row.
    QCOMPARE(bandTexts(*doc, BandKind::Child).size(), 2);
    // Cost, amount and salvage value in the currency format of the inventory reports.
    int amounts = 0;
    // Walks the primitives of every detail band; each band's first and count give a range of
    // indices into page.primitives. Cells that are not numeric, have no mask (index 0) or use a
    // percent mask are skipped. Every other cell must use the currency mask.
    for (const printing::Page& page : doc->pages)
        for (const printing::BandRecord& band : page.bands)
            for (int i = band.first; band.kind == BandKind::Detail && i < band.first + band.count; ++i) {
                const printing::Primitive& p = page.primitives[size_t(i)];
                if (!p.numeric || p.mask == 0 || doc->masks[p.mask].contains(u'%'))
                    continue;
                QCOMPARE(doc->masks[p.mask], printing::currencyMask());
                ++amounts;
            }
    QCOMPARE(amounts, 5); // the second line has no salvage value
    QVERIFY2(rows[0].contains(QStringLiteral("|100.00|100.00|")), qPrintable(rows[0]));
    // The stored integer 12345675000 prints as 1,234,567.50, so it is read with four implied
    // decimals.
    QVERIFY2(rows[0].contains(QStringLiteral("|1,234,567.50|")), qPrintable(rows[0]));

    // Moving the start back one more day adds ANTES, which sorts first because it is the oldest.
    w->periodo->Del->setDate(kToday.addDays(-2));
    QCOMPARE(column(w->QCAM, QStringLiteral("CODIGO")), (QStringList{"ANTES", "AYER", "PARTE"}));
}

QTEST_MAIN(TstDisposalListings)
#include "tst_disposal_listings.moc"
