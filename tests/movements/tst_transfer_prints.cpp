// The transfer listing and its two prints: which documents a period lists and prints, in which
// order, and what the transfer form prints for a document with history, without it and for none.
#include "movements/PeriodListing.h"
#include "movements/TFBCambios.h"
#include "movements/TRCambios.h"
#include "movements/TRtarjetaCam.h"
#include "printing/PageModel.h"
#include "printing/PageRenderer.h"
#include "printing/TPrevisualizar.h"
#include "tests/movements/TransferFixture.h"
#include "tests/support/ScriptedModal.h"
#include "ui/DateBox.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace velmora;
using namespace velmora::test;

namespace {

// findChildWindow looks the window up by this caption, so it must match the window's title exactly
// as written.
const QString kListCaption = QStringLiteral("Impresiónes de cambios de responsabilidad en activos fijos");

// Dates are passed to addDocument as ISO text, and a time part can be appended to it.
QString iso(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

// A generated PNG is stored as the company logo, so the prints have an image to place. images()
// counts it as 1 on each print.
QByteArray logoPng()
{
    QImage img(240, 120, QImage::Format_RGB32);
    img.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("CASM"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The constructor seeds cards and company data but does not start the program. Tests can add
// documents in between, and start() then builds the logged-in program over them.
struct Program
{
    TestDb db;
    TwoCards cards;
    std::unique_ptr<LoggedInApp> app;
    Program()
    {
        cards = seedTwoCards(db);
        db.insert(QStringLiteral("DATOS"),
                  {{"RAZONSOCIAL", QStringLiteral("COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.")},
                   {"DIRECCION", QStringLiteral("KM 5 CARRETERA NORTE")},
                   {"TELEFONOS", QStringLiteral("2222-0000")},
                   {"LOGO", logoPng()}});
    }
    void start() { app = std::make_unique<LoggedInApp>(db); }
    // Running the menu command and processing events lets the window open. The result is null when
    // no window has the caption.
    TFBCambios* openList()
    {
        TFMain::instance()->runCommand(MenuCommand::ImpCambios);
        QCoreApplication::processEvents();
        return qobject_cast<TFBCambios*>(TFMain::instance()->findChildWindow(kListCaption));
    }
};

// Every text of every page, flattened, for checks that only ask whether a text printed anywhere.
QStringList allTexts(const printing::ReportDocument& doc)
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const QString& t : doc.pageTexts(i))
            out << printing::flattenText(t);
    return out;
}

// The texts of each band of a kind, one "a|b|c" string per printed band.
QStringList bands(const printing::ReportDocument& doc, printing::BandKind kind)
{
    QStringList out;
    for (const printing::Page& page : doc.pages)
        for (const printing::BandRecord& band : page.bands)
            if (band.kind == kind) {
                // Empty texts are dropped, so a blank field leaves no empty cell. The history row
                // whose code matches no line prints as "3|1|NADIE-LO-TIENE|PASILLO", with no
                // description.
                QStringList texts;
                for (const QString& t : doc.bandTexts(page, band))
                    if (!t.isEmpty())
                        texts << printing::flattenText(t);
                out << texts.join(u'|');
            }
    return out;
}

// Counts image primitives over all pages. A print with the logo expects exactly one.
int images(const printing::ReportDocument& doc)
{
    int n = 0;
    for (const printing::Page& page : doc.pages)
        for (const printing::Primitive& p : page.primitives)
            n += p.kind == printing::Primitive::Image;
    return n;
}

// The first visible preview window, or null. Tests close each preview so the next lookup finds the
// new one.
printing::TPrevisualizar* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pv = qobject_cast<printing::TPrevisualizar*>(w); pv && pv->isVisible())
            return pv;
    return nullptr;
}

void dump(const printing::ReportDocument& doc, const QString& name)
{
    // For a look at the page: VELMORA_DUMP_DIR=/tmp/x writes the print as PDF there.
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty())
        printing::writePdf(doc, dir + u'/' + name + QStringLiteral(".pdf"));
}

} // namespace

class TstTransferPrints : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listingShowsOperatedDocumentsOfThePeriod();
    void transferFormPrintsTheDocument();
    void transferFormWithoutHistoryOrDocument_data();
    void transferFormWithoutHistoryOrDocument();
    void periodListIsOldestFirst();
};

// The list opens on yesterday through today, newest first. It leaves out the document in process
// and those outside the period.
void TstTransferPrints::listingShowsOperatedDocumentsOfThePeriod()
{
    Program p;
    // The real date is used because the window's default period is taken from it.
    const QDate today = QDate::currentDate();
    const qlonglong c = p.cards.giver, t = p.cards.taker;
    addDocument(p.db, iso(today.addDays(-2)), c, t, true, QStringLiteral("ANTEAYER"));
    const qlonglong yesterday = addDocument(p.db, iso(today.addDays(-1)), c, t, true, QStringLiteral("AYER"));
    // A time of 16:30 still falls on today and sorts it ahead of yesterday's document.
    const qlonglong todays = addDocument(p.db, iso(today) + QStringLiteral("T16:30:00"), t, c, true,
                                         QStringLiteral("HOY, POR LA TARDE"));
    addDocument(p.db, iso(today), c, t, false, QStringLiteral("EN PROCESO"));
    addDocument(p.db, iso(today.addDays(1)), c, t, true, QStringLiteral("MAÑANA"));
    p.start();
    TFBCambios* w = p.openList();
    QVERIFY(w);
    QCOMPARE(w->periodo->Del->date(), today.addDays(-1));
    QCOMPARE(w->periodo->Al->date(), today);
    // Newest first; the document still in process never shows.
    auto listed = [w] {
        QList<qlonglong> out;
        for (int r = 0; r < w->QCAM->rowCount(); ++r)
            out << w->QCAM->valueAt(r, QStringLiteral("CODIGO")).toLongLong();
        return out;
    };
    // ANTEAYER and MAÑANA fall outside the default period, and EN PROCESO is not operated.
    QCOMPARE(listed(), QList<qlonglong>({todays, yesterday}));
    QStringList titles;
    for (int col = 0; col < w->G1->model()->columnCount(); ++col)
        titles << w->G1->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles,
             QStringList({"Código", "Fecha del cambio", "Tarjeta que entregó", "Tarjeta que recibió"}));
    // The observations box follows the current row: the first row is today's, and next() moves it
    // to yesterday's.
    QCOMPARE(w->mmOBSERVACIONES->toPlainText(), QStringLiteral("HOY, POR LA TARDE"));
    QVERIFY(w->mmOBSERVACIONES->isReadOnly());
    w->QCAM->next();
    QCOMPARE(w->mmOBSERVACIONES->toPlainText(), QStringLiteral("AYER"));
    if (const QString dir = qEnvironmentVariable("VELMORA_DUMP_DIR"); !dir.isEmpty()) {
        TFMain::instance()->resize(1360, 768);
        QCoreApplication::processEvents();
        TFMain::instance()->grab().save(dir + QStringLiteral("/transfer-listing.png"));
    }

    // A picker's change re-runs the list; "Actualizar" shows what was operated meanwhile.
    w->periodo->Del->setDate(today.addDays(-2));
    // Moving the start back two days adds ANTEAYER to the two shown.
    QCOMPARE(listed().size(), 3);
    w->periodo->Al->setDate(today.addDays(-2));
    QCOMPARE(listed().size(), 1);
    w->periodo->Al->setDate(today);
    // The new document is not listed until "Actualizar" re-runs the query, so the count stays at
    // 3.
    const qlonglong later = addDocument(p.db, iso(today), c, t, true);
    QCOMPARE(listed().size(), 3);
    w->btnActualizar->click();
    // A document dated today without a time sorts after the one at 16:30 and before yesterday's.
    QCOMPARE(listed().mid(0, 3), QList<qlonglong>({todays, later, yesterday}));

    // A day that cannot be is refused in the picker itself, before any list or print uses it.
    {
        // The typed text stays in the picker and focus stays on it, but from() keeps the last
        // accepted date and the list is not re-run.
        const int shownBefore = listed().size();
        ScriptedModal refusal;
        refusal.expectMessage(QStringLiteral("La fecha no es válida."));
        QApplication::setActiveWindow(TFMain::instance());
        w->periodo->Del->setFocus();
        w->periodo->Del->selectAll();
        QTest::keyClicks(w->periodo->Del, QStringLiteral("01010001"));
        QTest::keyClick(w->periodo->Del, Qt::Key_Tab);
        QVERIFY2(refusal.verifyDone(), qPrintable(refusal.report()));
        QCOMPARE(w->periodo->Del->text(), QStringLiteral("01/01/0001"));
        QCOMPARE(QApplication::focusWidget(), w->periodo->Del);
        QCOMPARE(w->periodo->from(), today.addDays(-2));
        QCOMPARE(listed().size(), shownBefore);
        // The valid start date is put back for the prints that follow.
        w->periodo->Del->setDate(today.addDays(-2));
    }

    // "Imprimir ficha" and a double-click print the current document; "Imprimir cambios" the period.
    ScriptedModal script;
    // The last row is the oldest document, ANTEAYER, whose observations must appear on its form.
    w->QCAM->last();
    w->btnImprimirFicha->click();
    QCOMPARE(transferForm().CODCAMBIO, int(w->QCAM->integer(QStringLiteral("CODIGO"))));
    printing::TPrevisualizar* preview = openPreview();
    QVERIFY(preview);
    QVERIFY(allTexts(preview->document()).contains(QStringLiteral("ANTEAYER")));
    preview->close();
    // Row 1 is the document added later, which the double-click prints.
    w->QCAM->setCurrentRow(1);
    Q_EMIT w->G1->doubleClicked(w->G1->model()->index(1, 0));
    QCOMPARE(transferForm().CODCAMBIO, int(later));
    preview = openPreview();
    QVERIFY(preview);
    preview->close();
    w->btnImprimirCambios->click();
    QCOMPARE(transferPeriodReport().pfe, today.addDays(-2));
    QCOMPARE(transferPeriodReport().ufe, today);
    preview = openPreview();
    QVERIFY(preview);
    // The period from two days ago to today holds four operated documents, one detail band each.
    QCOMPARE(bands(preview->document(), printing::BandKind::Detail).size(), 4);
    preview->close();

    // An empty list prints document 0.
    w->periodo->setPeriod(today.addDays(-30), today.addDays(-20));
    // With no rows the form is printed for document 0 and still opens a preview.
    QCOMPARE(w->QCAM->rowCount(), 0);
    w->btnImprimirFicha->click();
    QCOMPARE(transferForm().CODCAMBIO, 0);
    preview = openPreview();
    QVERIFY(preview);
    preview->close();
    QVERIFY2(script.verifyDone(), qPrintable(script.report()));
}

// Three history rows are stored, the third with a code held by no line. The form prints a numbered
// row for each history row, with the description taken from the matching line when there is one.
void TstTransferPrints::transferFormPrintsTheDocument()
{
    Program p;
    const qlonglong document = addDocument(
        p.db, QStringLiteral("2024-06-14"), p.cards.giver, p.cards.taker, true,
        QStringLiteral("Traslado de mobiliario por cambio de oficina del área contable a bodega."));
    addLine(p.db, p.cards.taker, QStringLiteral("0101/2-/7/2024"),
            {{"DESCRIPCION", QStringLiteral("SILLA SECRETARIAL NEGRA")}, {"OPERADO", 1}, {"CANTIDAD", 2}});
    addLine(p.db, p.cards.taker, QStringLiteral("ESCRITORIO-1"),
            {{"DESCRIPCION", QStringLiteral("ESCRITORIO METÁLICO")}, {"OPERADO", 1}});
    for (const auto& [code, qty, place] :
         {std::tuple{"0101/2-/7/2024", 2, "BODEGA CENTRAL"}, std::tuple{"ESCRITORIO-1", 1, "BODEGA CENTRAL"},
          std::tuple{"NADIE-LO-TIENE", 1, "PASILLO"}})
        p.db.insert(QStringLiteral("DCAMBIOS"), {{"CODIGOCAMBIOS", document},
                                                 {"CANTIDAD", qty},
                                                 {"CODBIENENTREGADO", QString::fromUtf8(code)},
                                                 {"CODEMPANT", QStringLiteral("00001")},
                                                 {"CODEMPACT", QStringLiteral("00002")},
                                                 {"LOCALIZACIONANT", QString::fromUtf8(place)},
                                                 {"LOCALIZACIONACT", QString::fromUtf8(place)}});
    p.start();
    TRtarjetaCam& form = transferForm();
    // The document number is set on the form before generate() builds the print from it.
    form.CODCAMBIO = int(document);
    const auto doc = form.generate();
    dump(*doc, QStringLiteral("transfer-form"));
    // One portrait page carrying the logo.
    QCOMPARE(doc->pageCount(), 1);
    QCOMPARE(doc->page.orientation, printing::Orientation::Portrait);
    QCOMPARE(images(*doc), 1);
    const QStringList header = bands(*doc, printing::BandKind::PageHeader);
    QCOMPARE(header.size(), 1);
    for (const char* text : {"CAMBIOS DE RESPONSABILIDAD DE ACTIVOS FIJOS",
                             "COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A.", "KM 5 CARRETERA NORTE", "2222-0000"})
        QVERIFY2(header[0].contains(QString::fromUtf8(text)), qPrintable(header[0]));
    // Title texts are split into single cells so each heading and value is found as a whole text.
    const QStringList title = bands(*doc, printing::BandKind::Title).join(u'|').split(u'|');
    for (const QString& text :
         {QStringLiteral("Código"), QString::number(document), QStringLiteral("Fecha del cambio"),
          QStringLiteral("14/06/2024"), QStringLiteral("De:"), QStringLiteral("A:"), QStringLiteral("1"),
          QStringLiteral("CONTABILIDAD"), QStringLiteral("2"), QStringLiteral("BODEGA"),
          QStringLiteral("ANA PÉREZ"), QStringLiteral("LUIS GÓMEZ"), QStringLiteral("Cód. tarjeta"),
          QString::number(p.cards.giver), QString::number(p.cards.taker), QStringLiteral("CANTIDAD"),
          QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("LOCALIZACIÓN")})
        QVERIFY2(title.contains(text), qPrintable(text + QStringLiteral(" in ") + title.join(u'|')));
    // Each detail row is number, quantity, code, description and location. The line with no match
    // has no description.
    QCOMPARE(
        bands(*doc, printing::BandKind::Detail),
        QStringList({"1|2|0101/2-/7/2024|SILLA SECRETARIAL NEGRA|BODEGA CENTRAL",
                     "2|1|ESCRITORIO-1|ESCRITORIO METÁLICO|BODEGA CENTRAL", "3|1|NADIE-LO-TIENE|PASILLO"}));
    const QString summary = bands(*doc, printing::BandKind::Summary).join(u'|');
    QVERIFY(summary.contains(QStringLiteral("Traslado de mobiliario por cambio de oficina")));
    // The summary prints the document's observations, the fixed note and the three signature
    // captions.
    QVERIFY(
        summary.contains(QStringLiteral("NOTA:  Cualquier cambio en la Tarjeta de Responsabilidad que no sea "
                                        "reportado en el presente formato se entenderá que el Mobiliario y/o "
                                        "Equipo no ha cambiado de responsable")));
    for (const char* sign : {"ENTREGA", "RECIBIDO", "Vo. Bo."})
        QVERIFY(summary.split(u'|').contains(QString::fromLatin1(sign)));
}

void TstTransferPrints::transferFormWithoutHistoryOrDocument_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("rows");
    // An operated document with no history prints one numbered, otherwise empty row. Document 0
    // prints no rows.
    QTest::newRow("operated without history: one empty numbered row") << true << QStringList{"1"};
    QTest::newRow("document 0: no rows") << false << QStringList{};
}

void TstTransferPrints::transferFormWithoutHistoryOrDocument()
{
    QFETCH(bool, exists);
    QFETCH(QStringList, rows);
    Program p;
    const qlonglong document =
        addDocument(p.db, QStringLiteral("2024-06-14"), p.cards.giver, p.cards.taker, true);
    p.start();
    TRtarjetaCam& form = transferForm();
    form.CODCAMBIO = exists ? int(document) : 0;
    const auto doc = form.generate();
    dump(*doc, exists ? QStringLiteral("transfer-form-empty") : QStringLiteral("transfer-form-0"));
    QCOMPARE(bands(*doc, printing::BandKind::Detail), rows);
    // The header, the title band and the summary print either way.
    QVERIFY(bands(*doc, printing::BandKind::PageHeader).join(u'|').contains(u"CAMBIOS DE RESPONSABILIDAD"));
    const QStringList title = bands(*doc, printing::BandKind::Title).join(u'|').split(u'|');
    for (const char* heading :
         {"Código", "Fecha del cambio", "De:", "A:", "CANTIDAD", "CODIGO", "DESCRIPCION", "LOCALIZACIÓN"})
        QVERIFY(title.contains(QString::fromUtf8(heading)));
    // Employee names print only when the document exists, while the headings print either way.
    QCOMPARE(title.contains(QStringLiteral("ANA PÉREZ")), exists);
    const QStringList summary = bands(*doc, printing::BandKind::Summary).join(u'|').split(u'|');
    for (const char* sign : {"ENTREGA", "RECIBIDO", "Vo. Bo."})
        QVERIFY(summary.contains(QString::fromLatin1(sign)));
}

// The period report is landscape and oldest first. It leaves out a document in process, those
// outside the period, and the one naming a card that does not exist.
void TstTransferPrints::periodListIsOldestFirst()
{
    Program p;
    const qlonglong c = p.cards.giver, t = p.cards.taker;
    const qlonglong mid = addDocument(p.db, QStringLiteral("2024-06-10"), c, t, true);
    const qlonglong first = addDocument(p.db, QStringLiteral("2024-06-01"), t, c, true);
    // The time on the last day of the period still counts as inside it.
    const qlonglong last = addDocument(p.db, QStringLiteral("2024-06-30T18:00:00"), c, t, true);
    addDocument(p.db, QStringLiteral("2024-06-15"), c, t, false);  // in process
    addDocument(p.db, QStringLiteral("2024-07-01"), c, t, true);   // after the period
    addDocument(p.db, QStringLiteral("2024-05-31"), c, t, true);   // before it
    addDocument(p.db, QStringLiteral("2024-06-12"), c, 999, true); // a card that is gone
    p.start();
    TRCambios& list = transferPeriodReport();
    list.pfe = QDate(2024, 6, 1);
    list.ufe = QDate(2024, 6, 30);
    const auto doc = list.generate();
    dump(*doc, QStringLiteral("transfer-period"));
    QCOMPARE(doc->page.orientation, printing::Orientation::Landscape);
    QCOMPARE(images(*doc), 1);
    const QStringList header = bands(*doc, printing::BandKind::PageHeader).join(u'|').split(u'|');
    for (const char* text :
         {"REPORTE DE CAMBIOS POR FECHA", "Del 01/06/2024 al 30/06/2024", "Código", "Fecha",
          "No. tarjeta que entrega", "No. tarjeta que recibe", "Unidad que entrega", "Unidad que recibe",
          "Empleado que entrega", "Empleado que recibe", "COOPERATIVA AGRÍCOLA SAN MIGUEL, S.A."})
        QVERIFY2(header.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text)));
    // A row continues with both card ids, both units and both employees. "back" is the document
    // from taker to giver.
    const QString there = QStringLiteral("%1|%2|CONTABILIDAD|BODEGA|ANA PÉREZ|LUIS GÓMEZ").arg(c).arg(t);
    const QString back = QStringLiteral("%1|%2|BODEGA|CONTABILIDAD|LUIS GÓMEZ|ANA PÉREZ").arg(t).arg(c);
    // Three documents remain, in date order. Card 999 has no row to join, so its document does not
    // print.
    QCOMPARE(bands(*doc, printing::BandKind::Detail),
             QStringList({QStringLiteral("%1|01/06/2024|").arg(first) + back,
                          QStringLiteral("%1|10/06/2024|").arg(mid) + there,
                          QStringLiteral("%1|30/06/2024|").arg(last) + there}));
    // A single page, numbered 1 in its footer.
    QCOMPARE(bands(*doc, printing::BandKind::PageFooter), QStringList({"1"}));
}

QTEST_MAIN(TstTransferPrints)
#include "tst_transfer_prints.moc"
