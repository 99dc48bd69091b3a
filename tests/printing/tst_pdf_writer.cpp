// The PDF writer against the painter's drawing of the same pages: texts read back with pdftotext,
// ink found where the painter puts it (pdftoppm), the file's structure seen by pdfinfo, its fonts
// by pdffonts and its syntax by qpdf.

#include "printing/PageRenderer.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace velmora::printing;

namespace {

// Starts the tool, waits up to 60 s for it to finish and returns its standard output as UTF-8,
// ignoring standard error. No error is raised: a tool that is missing or times out yields whatever
// was read, often an empty string, so the callers' content checks are what fail.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds a Text primitive at (x, y) with box size w × h. `font` is an index into the document's
// font list and `align` a set of Qt alignment flags narrowed to 16 bits. The flow defaults to
// Clip, so only callers that pass TextFlow::Wrap get several lines.
Primitive textAt(int font, float x, float y, float w, float h, int align, const QString& s,
                 TextFlow flow = TextFlow::Clip)
{
    Primitive p;
    p.kind = Primitive::Text;
    p.font = quint16(font);
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.alignment = quint16(align);
    p.flow = flow;
    p.text = s;
    return p;
}

// Builds a Line, Rect, Fill or Image primitive, with a default pen width of 0.3. Lines are given h
// = 0; images get their picture index set by the caller afterwards.
Primitive shape(Primitive::Kind kind, float x, float y, float w, float h, float pen = 0.3f)
{
    Primitive p;
    p.kind = kind;
    p.x = x, p.y = y, p.w = w, p.h = h;
    p.penWidth = pen;
    return p;
}

// Bounding box of the dark pixels of `img` inside `area` (pixels).
QRect ink(const QImage& img, const QRect& area)
{
    // The extremes start past any pixel. `right` staying at -1 means no dark pixel was found,
    // which yields a null QRect that the tests reject.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    // The area is clipped to the image so that pixel() is never asked for a point outside it.
    const QRect a = area & img.rect();
    // A pixel counts as ink when its gray level is below 160 of 255, so the faint anti-aliased
    // fringe is ignored in both drawings alike.
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Counts the pixels of the whole image that are darker than the threshold `ink` uses. This
// measures how much ink there is rather than where it sits, which is how thickened glyphs are
// compared.
int darkPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 160;
    return n;
}

// An area of page 1 (mm) as the painter draws it and as pdftoppm shows the PDF at `path`.
std::pair<QImage, QImage> bothDrawings(const ReportDocument& doc, const QString& path, const QRectF& areaMm,
                                       double dpi)
{
    // Pixels per millimetre. For example, at 600 dpi this is 23.62, so an area 100 mm wide becomes
    // 2362 px.
    const double px = dpi / 25.4;
    // The same rounded pixel rectangle sizes the painted image and is handed to pdftoppm as its
    // crop, so the two images line up pixel for pixel.
    const QRect area(qRound(areaMm.x() * px), qRound(areaMm.y() * px), qRound(areaMm.width() * px),
                     qRound(areaMm.height() * px));
    QImage painted(area.size(), QImage::Format_RGB32);
    // The image's resolution is set to the chosen dpi, so the painter converts font point sizes at
    // the same resolution the PDF is rasterised at.
    painted.setDotsPerMeterX(qRound(dpi / 0.0254));
    painted.setDotsPerMeterY(qRound(dpi / 0.0254));
    painted.fill(Qt::white);
    {
        // The painter lives in its own scope, so it has finished drawing before the image is
        // returned.
        QPainter painter(&painted);
        // Draws page 0, shifted by the negated top-left corner of the area, so that the area's
        // corner lands at pixel (0, 0), as it does in pdftoppm's crop.
        drawPage(painter, doc, 0, -QPointF(area.topLeft()), px);
    }
    // Root name only: with -singlefile, pdftoppm adds ".png" itself, which is why the image is
    // read back from `png + ".png"`.
    const QString png = path + QStringLiteral("-recorte");
    // pdftoppm renders at -r dpi and crops to -x/-y/-W/-H in pixels. -singlefile writes only the
    // first page. Its exit code is ignored; if it fails, the returned image is null and the
    // callers' size comparison fails.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-x"),
                       QString::number(area.x()), QStringLiteral("-y"), QString::number(area.y()),
                       QStringLiteral("-W"), QString::number(area.width()), QStringLiteral("-H"),
                       QString::number(area.height()), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                       path, png});
    // Both images end up in RGB32, so qGray(pixel()) reads them in the same way.
    return {painted, QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32)};
}

} // namespace

// QTest runs initTestCase first and then each test slot in turn. A slot with a matching _data slot
// runs once per row that slot adds.
class TestPdfWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textsReadBackWithTheirAccents();
    void inkLandsWhereThePainterPutsIt_data();
    void inkLandsWhereThePainterPutsIt();
    void fileStructureAndRanges();
    void jpegPicturesKeepTheirBytes();
    void outlandishNumbersStayFinite_data();
    void outlandishNumbersStayFinite();
    void absurdPaperIsRefused_data();
    void absurdPaperIsRefused();
    void everyLetterIsEmbeddedAndReadBack_data();
    void everyLetterIsEmbeddedAndReadBack();
    void widthsAreThePreviews_data();
    void widthsAreThePreviews();
    void missingStylesAreMadeUpLikeThePainter_data();
    void missingStylesAreMadeUpLikeThePainter();

private:
    // Every output file goes into this directory, which is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Built once in initTestCase and shared by every test that needs the three-page document.
    std::shared_ptr<ReportDocument> m_doc;
    QString m_pdf; // page 1 alone
};

void TestPdfWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The document's title has accents so that the PDF metadata is checked with non-ASCII text.
    auto doc = std::make_shared<ReportDocument>();
    doc->title = QStringLiteral("Inventario de Núñez");
    doc->page.paper = PaperSize::Letter;
    doc->page.orientation = Orientation::Portrait;
    doc->printTime = QDateTime(QDate(2026, 3, 4), QTime(10, 5));
    // The position of each FontSpec in this vector is the font number the primitives pass to
    // textAt: 0 is Arial 10, 1 is Arial 14 bold, 2 is Times New Roman 12 and 3 is Courier New 9.
    doc->fonts.push_back(FontSpec{QStringLiteral("Arial"), 10, false, false, false});
    doc->fonts.push_back(FontSpec{QStringLiteral("Arial"), 14, true, false, true});
    doc->fonts.push_back(FontSpec{QStringLiteral("Times New Roman"), 12, false, true, false});
    doc->fonts.push_back(FontSpec{QStringLiteral("Courier New"), 9, false, false, false});
    // A 40 × 20 px white picture with a black block at x 8–31 and y 4–15. The picture row
    // therefore finds its ink inside the image's box and not merely at its edges.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::white);
    for (int y = 4; y < 16; ++y)
        for (int x = 8; x < 32; ++x)
            logo.setPixel(x, y, qRgb(0, 0, 0));
    doc->images.push_back(logo);

    // Three pages that differ only in their "Página n de 3" text, which lets tests tell which
    // pages were written.
    for (int n = 0; n < 3; ++n) {
        Page& page = doc->pages.emplace_back();
        auto& v = page.primitives;
        // Coordinates and sizes are in millimetres. This box, at (20, 20) and 80 × 6 mm, is the
        // one the "left top" data row surrounds.
        v.push_back(textAt(0, 20, 20, 80, 6, Qt::AlignLeft | Qt::AlignTop,
                           QStringLiteral("Año ñandú ¿Cuánto? ¡Sí! Ñoño pingüino")));
        v.push_back(
            textAt(0, 20, 35, 80, 6, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1,972.50 €")));
        v.push_back(textAt(1, 20, 50, 120, 10, Qt::AlignHCenter | Qt::AlignBottom,
                           QStringLiteral("Página %1 de 3").arg(n + 1)));
        v.push_back(
            textAt(2, 20, 70, 80, 6, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Times — cursiva")));
        v.push_back(
            textAt(3, 20, 85, 80, 6, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Courier (monoespacio)")));
        // Too long for its box: cut at the box's right side.
        v.push_back(textAt(0, 20, 100, 30, 6, Qt::AlignLeft | Qt::AlignTop,
                           QStringLiteral("Descripción demasiado larga para la columna")));
        // An explicit line separator together with Wrap flow gives two lines, each of which must
        // read back on its own.
        v.push_back(
            textAt(0, 20, 115, 60, 20, Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Primera línea") + QChar::LineSeparator + QStringLiteral("segunda línea"),
                   TextFlow::Wrap));
        // Letters the standard fonts lack, some in fonts the painter falls back on.
        v.push_back(textAt(0, 120, 20, 40, 8, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("ΩΣЖ 中文 ✓")));
        v.push_back(shape(Primitive::Line, 120, 45, 60, 0, 0.5f));
        v.push_back(shape(Primitive::Rect, 120, 60, 50, 20));
        // A filled bar 3 mm wide and 15 mm tall.
        v.push_back(shape(Primitive::Fill, 120, 90, 3, 15));
        // The 40 × 20 px logo is stretched over a box of 40 × 20 mm.
        Primitive picture = shape(Primitive::Image, 120, 115, 40, 20);
        picture.image = 0;
        v.push_back(picture);
    }
    m_doc = doc;

    // The page range is inclusive: (1, 1) writes page 1 only, and (2, 3) elsewhere gives two
    // pages. Pixel comparisons use this file because pdftoppm's -singlefile renders just its first
    // page.
    m_pdf = m_dir.filePath(QStringLiteral("pagina.pdf"));
    writePdf(*m_doc, m_pdf, 1, 1);
}

void TestPdfWriter::textsReadBackWithTheirAccents()
{
    const QString path = m_dir.filePath(QStringLiteral("textos.pdf"));
    // No range is given, so every page is written.
    writePdf(*m_doc, path);
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so three pages give exactly three.
    QCOMPARE(int(text.count(u'\f')), 3);
    for (const QString& s : {QStringLiteral("Año ñandú ¿Cuánto? ¡Sí! Ñoño pingüino"),
                             QStringLiteral("1,972.50 €"), QStringLiteral("Página 3 de 3"),
                             QStringLiteral("Times — cursiva"), QStringLiteral("Courier (monoespacio)"),
                             QStringLiteral("Primera línea"), QStringLiteral("segunda línea")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n---\n") + text.left(800)));
}

void TestPdfWriter::inkLandsWhereThePainterPutsIt_data()
{
    QTest::addColumn<QRectF>("areaMm");
    // Lines, frames and bars must match to within 0.1 mm, the picture to 0.25 mm and texts to 0.5
    // mm.
    QTest::addColumn<double>("toleranceMm"); // texts drift a little: the painter kerns
    // Each area holds one primitive, with room around it.
    QTest::newRow("left top") << QRectF(15, 17, 100, 12) << 0.5;
    QTest::newRow("right, centred up and down") << QRectF(15, 33, 100, 10) << 0.5;
    QTest::newRow("centred, bottom, bold, underlined") << QRectF(15, 47, 130, 16) << 0.5;
    QTest::newRow("serif italic") << QRectF(15, 68, 100, 10) << 0.5;
    QTest::newRow("monospace") << QRectF(15, 83, 100, 10) << 0.5;
    QTest::newRow("cut at the right side") << QRectF(15, 97, 100, 12) << 0.5;
    QTest::newRow("wrapped lines") << QRectF(15, 112, 100, 25) << 0.5;
    // Surrounds the text box at (120, 20), which is 40 × 8 mm, holding Greek, Cyrillic and CJK
    // letters and a check mark.
    QTest::newRow("letters outside the code page") << QRectF(117, 17, 60, 14) << 0.5;
    // Surrounds the 60 mm line at y = 45 mm, with 3 mm of room to either side.
    QTest::newRow("line") << QRectF(117, 42, 70, 6) << 0.1;
    QTest::newRow("frame") << QRectF(117, 57, 60, 26) << 0.1;
    QTest::newRow("bar") << QRectF(117, 87, 10, 21) << 0.1;
    QTest::newRow("picture") << QRectF(117, 112, 50, 26) << 0.25;
}

void TestPdfWriter::inkLandsWhereThePainterPutsIt()
{
    QFETCH(QRectF, areaMm);
    QFETCH(double, toleranceMm);
    // Fine enough that the painter's letters are not snapped to whole pixels, as on paper.
    const double dpi = 600;
    const double px = dpi / 25.4;
    // Both images come from page 1 alone (m_pdf), so other pages cannot add ink to the area.
    const auto [painted, written] = bothDrawings(*m_doc, m_pdf, areaMm, dpi);
    // Unequal sizes usually mean that pdftoppm wrote no image.
    QCOMPARE(written.size(), painted.size());

    const QRect a = ink(painted, painted.rect());
    const QRect b = ink(written, written.rect());
    // Empty ink on either side would make the edge comparisons meaningless, so both boxes must
    // hold something.
    QVERIFY(!a.isNull());
    QVERIFY(!b.isNull());
    const QString both = QStringLiteral("painter (%1,%2)-(%3,%4) writer (%5,%6)-(%7,%8) px at %9 dpi")
                             .arg(a.left())
                             .arg(a.top())
                             .arg(a.right())
                             .arg(a.bottom())
                             .arg(b.left())
                             .arg(b.top())
                             .arg(b.right())
                             .arg(b.bottom())
                             .arg(dpi);
    // Tolerance in pixels. For example, 0.5 mm at 600 dpi is 11.8 px, while 0.1 mm is 2.36 px, so
    // a shape's edge may be off by 2 px at most.
    const double tolerance = toleranceMm * px;
    // Each of the four edges is checked separately, so both the position and the size of the ink
    // must agree.
    QVERIFY2(std::abs(a.left() - b.left()) <= tolerance, qPrintable(both));
    QVERIFY2(std::abs(a.right() - b.right()) <= tolerance, qPrintable(both));
    QVERIFY2(std::abs(a.top() - b.top()) <= tolerance, qPrintable(both));
    QVERIFY2(std::abs(a.bottom() - b.bottom()) <= tolerance, qPrintable(both));
}

void TestPdfWriter::fileStructureAndRanges()
{
    const QString path = m_dir.filePath(QStringLiteral("estructura.pdf"));
    // Pages 2 to 3 of the three-page document: pdfinfo must report two pages, and page 1's text
    // must be absent.
    writePdf(*m_doc, path, 2, 3);
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QStringLiteral("Title:           Inventario de Núñez")), qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("Producer:        Velmora")));
    QVERIFY(info.contains(QStringLiteral("Pages:           2")));
    // Letter paper is 8.5 × 11 inches, which at 72 points per inch is 612 × 792.
    QVERIFY(info.contains(QStringLiteral("612 x 792 pts")));
    QVERIFY(!run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                 .contains(QStringLiteral("Página 1 de")));

    // The picture on every page is stored once; the bytes are the same through pdfData.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Both pages draw picture 0, and the file must hold a single image object for it, found in the
    // file's uncompressed dictionary text.
    QCOMPARE(int(bytes.count("/Subtype /Image")), 1);
    // The fonts the preview draws with are embedded; the standard fonts stand for them on request.
    QVERIFY(bytes.contains("+LiberationSans-Bold "));
    QVERIFY(bytes.contains("+LiberationSerif-Italic "));
    QVERIFY(bytes.contains("+LiberationMono "));
    QVERIFY(!bytes.contains("/BaseFont /Helvetica"));
    // Writing the same range into memory must give the very bytes of the file, so nothing that
    // varies between calls may enter the output.
    QCOMPARE(pdfData(*m_doc, 2, 3), bytes);
    QByteArray standard;
    {
        // The buffer is scoped so that it is closed before `standard` is examined.
        QBuffer buffer(&standard);
        buffer.open(QIODevice::WriteOnly);
        writePdfDocument(buffer, *m_doc, 2, 3, PdfFonts::Standard);
    }
    QVERIFY(standard.contains("/BaseFont /Helvetica-Bold"));
    QVERIFY(standard.contains("/BaseFont /Times-Italic"));
    // The trailing space excludes Courier-Bold and the other Courier variants.
    QVERIFY(standard.contains("/BaseFont /Courier "));
    // In Standard mode no TrueType font program is embedded.
    QVERIFY(!standard.contains("/FontFile2"));

    // Landscape paper turns the page; an empty document still makes a file that opens.
    ReportDocument empty;
    // A document with no pages, on landscape A4.
    empty.page.paper = PaperSize::A4;
    empty.page.orientation = Orientation::Landscape;
    const QString emptyPath = m_dir.filePath(QStringLiteral("vacio.pdf"));
    writePdf(empty, emptyPath);
    const QString emptyInfo = run(QStringLiteral("pdfinfo"), {emptyPath});
    QVERIFY2(emptyInfo.contains(QStringLiteral("Pages:           1")), qPrintable(emptyInfo));
    // Even with no pages, one page is written. Landscape swaps the sides: 297 mm × 72 / 25.4 =
    // 841.9, rounded to 842 pt, and 210 mm gives 595.3, rounded to 595 pt.
    QVERIFY2(emptyInfo.contains(QStringLiteral("842 x 595 pts")), qPrintable(emptyInfo));
}

void TestPdfWriter::jpegPicturesKeepTheirBytes()
{
    // A JPEG photo goes into the file as it was read; a picture without its file is packed.
    ReportDocument doc;
    doc.fonts.push_back(FontSpec{});
    // A plain-colour photo, saved as JPEG at quality 90 into `jpeg`.
    QImage photo(64, 32, QImage::Format_RGB32);
    photo.fill(qRgb(30, 60, 90));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(photo.save(&buffer, "JPEG", 90));
    }
    // Picture 0 is decoded from the JPEG, and its original bytes sit at the same index in
    // imageFiles. Picture 1 has no file bytes, so the writer must encode it itself.
    doc.images.push_back(QImage::fromData(jpeg));
    doc.imageFiles.push_back(jpeg);
    doc.images.push_back(photo);
    Page& page = doc.pages.emplace_back();
    // The two pictures sit at y = 20 mm and y = 60 mm, 64 × 32 mm each, using images 0 and 1.
    for (int i = 0; i < 2; ++i) {
        Primitive picture = shape(Primitive::Image, 20, 20 + 40 * i, 64, 32);
        picture.image = i;
        page.primitives.push_back(picture);
    }
    const QString path = m_dir.filePath(QStringLiteral("fotos.pdf"));
    writePdf(doc, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The JPEG's bytes must appear unchanged in the PDF, which means it was not decoded and
    // encoded again.
    QVERIFY(f.readAll().contains(jpeg));
    // pdfimages -list begins with a header row and a row of dashes, which mid(2) skips, leaving
    // one row per image in drawing order.
    const QStringList list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .mid(2);
    QCOMPARE(list.size(), 2);
    // The first picture must be listed with the rgb colour space and jpeg encoding.
    QVERIFY2(list.at(0).contains(QStringLiteral(" rgb ")) && list.at(0).contains(QStringLiteral(" jpeg ")),
             qPrintable(list.join(u'\n')));
    // The second picture must be listed with the "image" encoding, meaning it was not stored as a
    // JPEG.
    QVERIFY2(list.at(1).contains(QStringLiteral(" image ")), qPrintable(list.join(u'\n')));
}

void TestPdfWriter::outlandishNumbersStayFinite_data()
{
    QTest::addColumn<float>("value");
    // Each row puts the same value into coordinates, sizes and a pen width at once.
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity();
    QTest::newRow("minus infinite") << -std::numeric_limits<float>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("largest float") << std::numeric_limits<float>::max();
    QTest::newRow("below the 64-bit range") << -1e30f;
}

void TestPdfWriter::outlandishNumbersStayFinite()
{
    // Whatever a page model holds, every number written is an ordinary one the page can hold.
    QFETCH(float, value);
    ReportDocument doc;
    doc.fonts.push_back(FontSpec{});
    Page& page = doc.pages.emplace_back();
    // The value serves as the line's width and its pen width.
    page.primitives.push_back(shape(Primitive::Line, 10, 10, value, 5, value));
    // Here the value is the frame's x position and its height.
    page.primitives.push_back(shape(Primitive::Rect, value, 10, 5, value, 0.3f));
    page.primitives.push_back(shape(Primitive::Fill, 10, value, value, 5));
    page.primitives.push_back(
        textAt(0, value, 40, 50, 6, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Año")));
    page.primitives.push_back(textAt(0, 10, 50, value, 6, Qt::AlignHCenter, QStringLiteral("Ω cortado")));
    // An ordinary text placed after the bad primitives must still be drawn and read back by
    // pdftotext (see the end of the test).
    page.primitives.push_back(
        textAt(0, 10, 60, 50, 6, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("visible")));

    const QByteArray pdf = pdfData(doc);
    // Takes the first stream in the output, found as the bytes between "stream\n" (7 characters)
    // and the next "\nendstream", as the page's content.
    const qsizetype begin = pdf.indexOf("stream\n") + 7;
    const QByteArray z = pdf.mid(begin, pdf.indexOf("\nendstream", begin) - begin);
    // The prefix is a 4-byte big-endian length, here 1,048,576. If the stream is not zlib data,
    // qUncompress returns nothing and the next check fails.
    QByteArray sized(4, '\0');
    qToBigEndian(quint32(1 << 20), sized.data()); // qUncompress wants a size before the zlib stream
    const QByteArray content = qUncompress(sized + z);
    QVERIFY(!content.isEmpty());
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    // Hexadecimal strings hold glyph codes, not numbers.
    const QString operands =
        QString::fromLatin1(content).remove(QRegularExpression(QStringLiteral("<[0-9A-F]*>")));
    for (auto it = number.globalMatch(operands); it.hasNext();) {
        const QString n = it.next().captured();
        // Every number must be at most 1e9 in magnitude; the largest float, about 3.4e38, written
        // out in full would fail this check.
        QVERIFY2(std::abs(n.toDouble()) <= 1e9, qPrintable(n));
    }
    const QString path = m_dir.filePath(QStringLiteral("extremos.pdf"));
    // The same document, written to a file, must still yield the ordinary text.
    writePdf(doc, path);
    QVERIFY(
        run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QStringLiteral("visible")));
}

void TestPdfWriter::absurdPaperIsRefused_data()
{
    QTest::addColumn<QSizeF>("paper");
    // Sizes are in millimetres, so this is 1e308 mm wide.
    QTest::newRow("beyond any page") << QSizeF(1e308, 100);
    QTest::newRow("infinite") << QSizeF(100, std::numeric_limits<double>::infinity());
    QTest::newRow("not a number") << QSizeF(std::numeric_limits<double>::quiet_NaN(), 100);
    // 0.3 mm is about 0.85 pt on each side.
    QTest::newRow("a point") << QSizeF(0.3, 0.3);
    // 5080 mm is 200 inches, or 14400 pt, so half a millimetre more is just over that.
    QTest::newRow("a fraction over 200 inches") << QSizeF(5080.5, 100);
}

void TestPdfWriter::absurdPaperIsRefused()
{
    QFETCH(QSizeF, paper);
    ReportDocument doc;
    doc.page.paper = PaperSize::Custom;
    doc.page.customSize = paper;
    doc.pages.emplace_back();
    // Writing must throw a PrintError; reaching QFAIL means a page was written from this paper.
    try {
        pdfData(doc);
        QFAIL("written");
    } catch (const PrintError& e) {
        // Only the fixed start of the message is checked; what follows it depends on the paper.
        QVERIFY2(QString::fromStdString(e.what()).startsWith(
                     QStringLiteral("No se pudo generar el documento PDF: el papel de ")),
                 e.what());
    }
    // The largest page a PDF holds is still written.
    doc.page.customSize = QSizeF(5080, 5080);
    const QString path = m_dir.filePath(QStringLiteral("grande.pdf"));
    writePdf(doc, path);
    // 5080 mm × 72 / 25.4 = 14400 pt exactly, so the largest accepted size keeps its full value.
    QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("14400 x 14400 pts")));
}

void TestPdfWriter::everyLetterIsEmbeddedAndReadBack_data()
{
    QTest::addColumn<int>("fonts");
    // pdffonts columns for type, encoding, embedded, subset and Unicode map. The empty string for
    // Standard mode skips the pdffonts part of the test.
    QTest::addColumn<QString>("fontTypes"); // what pdffonts says of each font
    QTest::newRow("embedded") << int(PdfFonts::Embedded)
                              << QStringLiteral("CID TrueType Identity-H yes yes yes");
    // The Windows-1252 letters in standard fonts, the rest drawn and kept as invisible text.
    QTest::newRow("standard") << int(PdfFonts::Standard) << QString();
}

void TestPdfWriter::everyLetterIsEmbeddedAndReadBack()
{
    // A company and a description with letters of many scripts and symbols, in a header's bold,
    // a cell cut at its box, a right-aligned amount and wrapped lines.
    QFETCH(int, fonts);
    QFETCH(QString, fontTypes);
    const QString company = QStringLiteral("Cooperativa € Ω Ł 中文 ✓ Ñandú");
    const QString description = QStringLiteral("Silla ergonómica Ω ŁÓDŹ 中文 ✓ “fina” — 1,972.50 €");
    ReportDocument doc;
    doc.title = company;
    doc.page.paper = PaperSize::Letter;
    // Font 0 is a bold 12 pt header, font 1 is Arial 8, and font 2 is Times New Roman 9 with the
    // italic flag among others.
    doc.fonts.push_back(FontSpec{QStringLiteral("Arial"), 12, true, false, false});
    doc.fonts.push_back(FontSpec{QStringLiteral("Arial"), 8, false, false, false});
    doc.fonts.push_back(FontSpec{QStringLiteral("Times New Roman"), 9, false, true, true});
    Page& page = doc.pages.emplace_back();
    page.primitives.push_back(textAt(0, 10, 10, 190, 8, Qt::AlignHCenter | Qt::AlignTop, company));
    page.primitives.push_back(textAt(1, 10, 30, 150, 5, Qt::AlignLeft | Qt::AlignVCenter, description));
    // The same description is right-aligned in a narrower, 100 mm box.
    page.primitives.push_back(textAt(1, 10, 40, 100, 5, Qt::AlignRight | Qt::AlignVCenter, description));
    page.primitives.push_back(textAt(2, 10, 50, 150, 5, Qt::AlignLeft | Qt::AlignTop, description));
    page.primitives.push_back(
        textAt(1, 10, 60, 40, 5, Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Ω Łódź") + QChar::LineSeparator + QStringLiteral("✓ Sí €"), TextFlow::Wrap));
    // Accents written as marks after their letters, shaped with them: read back as written.
    const QString marks = QStringLiteral("Pin\u0303a de Me\u0301xico");
    page.primitives.push_back(textAt(1, 110, 60, 60, 5, Qt::AlignLeft | Qt::AlignTop, marks));
    // Cut at its box: what shows reads back, up to the ellipsis.
    page.primitives.push_back(textAt(1, 10, 70, 22, 5, Qt::AlignLeft | Qt::AlignTop, description));

    // The font mode is in the file name, so the two rows write separate files.
    const QString path = m_dir.filePath(QStringLiteral("letras-%1.pdf").arg(fonts));
    {
        // The file is scoped so that it is closed, and its data flushed, before qpdf and pdftotext
        // read it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        writePdfDocument(file, doc, 1, 1, PdfFonts(fonts));
    }
    QProcess check;
    // qpdf --check exits with 0 only if it finds the file's structure sound; its output is shown
    // on failure.
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());

    // Lines are compared whole, so a text that is split or run into another fails. The repeated
    // description in the list checks presence only, not the number of copies.
    const QStringList lines =
        run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& expected : {company, description, description, description, QStringLiteral("Ω Łódź"),
                                    QStringLiteral("✓ Sí €"), marks})
        QVERIFY2(lines.contains(expected), qPrintable(expected + u'\n' + lines.join(u'\n')));
    // The expected visible part of the cut cell: the description elided in font 1 to the 22 mm box
    // less text::cutGapMm, the width budget this test expects the writer to use.
    const QString cut = text::elide(description, doc.fonts[1], 22 - text::cutGapMm);
    // It must end with U+2026, the ellipsis, and keep more than four characters, so some text
    // shows before the ellipsis.
    QVERIFY(cut.endsWith(QChar(0x2026)) && cut.size() > 4);
    QVERIFY2(lines.contains(cut), qPrintable(cut + u'\n' + lines.join(u'\n')));

    // Standard mode has no embedded fonts for pdffonts to describe.
    if (fontTypes.isEmpty())
        return;
    // Every font embedded as a subset, with its own map back to the text.
    const QStringList table = run(QStringLiteral("pdffonts"), {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!table.isEmpty());
    QStringList names;
    for (const QString& row : table) {
        const QStringList cells = row.simplified().split(u' ');
        QVERIFY2(row.simplified().contains(fontTypes), qPrintable(row));
        // A subset name begins with a tag of six capitals followed by "+"; mid(7) strips that tag
        // from the name.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(cells.at(0)).hasMatch(),
                 qPrintable(row));
        names << cells.at(0).mid(7);
    }
    // The painter's choices: the family asked for, and a fallback for the letters it lacks.
    for (const char* name : {"LiberationSans-Bold", "LiberationSans", "LiberationSerif-Italic"})
        QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(u' ')));
    // More than the three named fonts means at least one fallback font was embedded for the
    // letters those three lack.
    QVERIFY2(names.size() > 3, qPrintable(names.join(u' ')));
}

void TestPdfWriter::widthsAreThePreviews_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    // Pairs such as AV, TA and WA are kerned by the painter, so the PDF must carry the same
    // adjustments.
    QTest::newRow("kerned capitals") << QStringLiteral("Arial") << QStringLiteral("AVATAR “WAY” Tòpico Ł");
    QTest::newRow("digits and money") << QStringLiteral("Arial") << QStringLiteral("1,972.50 € -0.75");
    QTest::newRow("other scripts") << QStringLiteral("Arial") << QStringLiteral("Ω Ł 中文 ✓ ЖΣ");
    // Includes the single "fi" ligature character U+FB01.
    QTest::newRow("serif") << QStringLiteral("Times New Roman") << QStringLiteral("Efficient office AWAY ﬁn");
    QTest::newRow("combining accent") << QStringLiteral("Arial") << QStringLiteral("Me\u0301xico Pin\u0303a");
}

void TestPdfWriter::widthsAreThePreviews()
{
    // A text written at a left edge ends where the preview's measurement of it ends: the PDF's
    // glyph widths and moves add up to the painter's advance, kerning included.
    QFETCH(QString, family);
    QFETCH(QString, text);
    ReportDocument doc;
    doc.page.paper = PaperSize::Letter;
    // One 10 pt font in the family that the row names.
    doc.fonts.push_back(FontSpec{family, 10, false, false, false});
    Page& page = doc.pages.emplace_back();
    page.primitives.push_back(textAt(0, 20, 20, 180, 6, Qt::AlignLeft | Qt::AlignTop, text));
    // The same text right-aligned to a box: it starts where the left one does plus the slack.
    const double width = velmora::printing::text::width(text, doc.fonts[0]);
    // The box is 30 mm wider than the text, so right alignment should end the text at 20 + width +
    // 30 mm.
    page.primitives.push_back(textAt(0, 20, 40, float(width + 30), 6, Qt::AlignRight | Qt::AlignTop, text));
    const QString path = m_dir.filePath(QStringLiteral("anchos.pdf"));
    writePdf(doc, path);
    // -bbox-layout prints HTML in which each line of text carries xMin and xMax in points.
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), path, QStringLiteral("-")});
    // Captures xMin and xMax of each line; the y values are not needed.
    static const QRegularExpression line(
        QStringLiteral("<line xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    std::vector<std::pair<double, double>> found;
    for (auto it = line.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        found.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    // One line for each of the two primitives; any other count means a text was split or merged.
    QCOMPARE(found.size(), size_t(2));
    // Points per millimetre: 2.8346. For example, a width of 50 mm is 141.73 pt.
    const double pt = 72 / 25.4;
    // pdftotext gives the extent of the glyphs' advances; the first glyph starts at the box.
    QVERIFY2(std::abs(found[0].first - 20 * pt) < 0.01, qPrintable(QString::number(found[0].first)));
    // The PDF's extent must equal the preview's width within 0.02 pt, kerning and marks included.
    QVERIFY2(std::abs((found[0].second - found[0].first) - width * pt) < 0.02,
             qPrintable(QStringLiteral("PDF %1 pt, preview %2 pt")
                            .arg(found[0].second - found[0].first)
                            .arg(width * pt)));
    // The right-aligned copy must end at the box's right side, within 0.02 pt.
    QVERIFY2(std::abs(found[1].second - (20 + width + 30) * pt) < 0.02,
             qPrintable(QString::number(found[1].second)));
}

void TestPdfWriter::missingStylesAreMadeUpLikeThePainter_data()
{
    // The fallback font of these letters has neither bold nor italic: the painter thickens or
    // slants its glyphs, and so must the PDF. (At a size the painter draws from its glyph cache:
    // very large letters it draws as outlines, without thickening.)
    QTest::addColumn<bool>("bold");
    // All four combinations of bold and italic.
    QTest::addColumn<bool>("italic");
    QTest::newRow("regular") << false << false;
    QTest::newRow("bold") << true << false;
    QTest::newRow("italic") << false << true;
    QTest::newRow("bold italic") << true << true;
}

void TestPdfWriter::missingStylesAreMadeUpLikeThePainter()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    ReportDocument doc;
    doc.page.paper = PaperSize::Letter;
    // Arial with the row's bold and italic flags, drawing CJK letters that it lacks and so takes
    // from a fallback.
    doc.fonts.push_back(FontSpec{QStringLiteral("Arial"), 10, bold, italic, false});
    doc.pages.emplace_back().primitives.push_back(
        textAt(0, 20, 20, 120, 12, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("中文中文")));
    const QString path = m_dir.filePath(QStringLiteral("estilos.pdf"));
    writePdf(doc, path);
    // 300 dpi here, so the comparison runs at a size the painter draws from its glyph cache.
    const double dpi = 300;
    // The area surrounds the text box at (20, 20), 120 × 12 mm, with 5 mm of room at the left and
    // above.
    const auto [painted, written] = bothDrawings(doc, path, QRectF(15, 15, 130, 22), dpi);
    const QRect a = ink(painted, painted.rect());
    const QRect b = ink(written, written.rect());
    const int inkA = darkPixels(painted), inkB = darkPixels(written);
    const QString both = QStringLiteral("painter (%1,%2)-(%3,%4) %5 px, writer (%6,%7)-(%8,%9) %10 px")
                             .arg(a.left())
                             .arg(a.top())
                             .arg(a.right())
                             .arg(a.bottom())
                             .arg(inkA)
                             .arg(b.left())
                             .arg(b.top())
                             .arg(b.right())
                             .arg(b.bottom())
                             .arg(inkB);
    // A slant moves the tops to the right, thickening adds a quarter of the ink and more.
    const double tolerance = 0.3 * dpi / 25.4;
    QVERIFY2(std::abs(a.left() - b.left()) <= tolerance && std::abs(a.right() - b.right()) <= tolerance,
             qPrintable(both));
    // The amounts of ink must agree within 12% of the painter's. For example, 10,000 painted
    // pixels allow between 8,800 and 11,200 written ones.
    QVERIFY2(std::abs(inkA - inkB) <= 0.12 * inkA, qPrintable(both));
}

// Creates the application object that the painter and the font code need, then runs the test
// slots.
QTEST_MAIN(TestPdfWriter)
#include "tst_pdf_writer.moc"
