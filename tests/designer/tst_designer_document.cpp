/*
 * Tests TemplateDocument, which reads a report template into a list of elements holding character
 * offsets into its text, and edits it by splicing that text. An unchanged document must write back
 * every byte, edits change only the values or lines they touch, and applying the splices an edit
 * returns restores the previous text exactly. Other tests cover code pages and byte order marks,
 * Spanish error messages with line and column, limits on nesting and size, damaged inputs,
 * new-report defaults, saving with a backup, and a refused read-only folder. Data-driven tests run
 * over every shared and hand-written template.
 */
#include "FixtureFiles.h"
#include "Fr3Format.h"
#include "TemplateDocument.h"
#include "tests/support/Mutator.h"

#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TstDesignerDocument : public QObject
{
    Q_OBJECT

private:
    // Adds one row per template, named by its file name, shared templates first; when the shared
    // folder is empty only hand-written rows exist.
    static void addTemplateRows()
    {
        QTest::addColumn<QString>("path");
        const QStringList shared = sharedTemplates();
        for (const auto& f : shared)
            QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
        for (const auto& f : handTemplates())
            QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
    }

    // qFatal ends the whole test program when a template will not load, since no test here can go
    // on without its document.
    static TemplateDocument loaded(const QString& path)
    {
        LoadError err;
        auto doc = TemplateDocument::load(path, &err);
        if (!doc)
            qFatal("%s: %s", qPrintable(path), qPrintable(err.message));
        return *doc;
    }

    // Edits of attribute values update the element tree in place: it must match a fresh reading.
    static void verifyTreeMatchesText(const TemplateDocument& doc)
    {
        // Reads the current bytes again and compares, element by element in order, every offset
        // and attribute with the edited list; a stale offset left by a splice would show here.
        const auto fresh = TemplateDocument::fromBytes(doc.toBytes(), nullptr);
        QVERIFY(fresh);
        QCOMPARE(doc.elements().size(), fresh->elements().size());
        for (int i = 0; i < doc.elements().size(); ++i) {
            const Fr3Element& a = doc.element(i);
            const Fr3Element& b = fresh->element(i);
            QCOMPARE(a.start, b.start);
            QCOMPARE(a.startTagEnd, b.startTagEnd);
            QCOMPARE(a.end, b.end);
            QCOMPARE(a.attrs.size(), b.attrs.size());
            for (int k = 0; k < a.attrs.size(); ++k) {
                QCOMPARE(a.attrs[k].name, b.attrs[k].name);
                QCOMPARE(a.attrs[k].value, b.attrs[k].value);
                QCOMPARE(a.attrs[k].valueStart, b.attrs[k].valueStart);
                QCOMPARE(a.attrs[k].valueEnd, b.attrs[k].valueEnd);
            }
        }
    }

    // A template `depth` elements deep, one element on each line.
    static QByteArray nested(int depth)
    {
        QByteArray b("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.1.1\">\n");
        for (int i = 1; i < depth; ++i)
            b += "<TfrxMemoView Name=\"M" + QByteArray::number(i) + "\">\n";
        for (int i = 1; i < depth; ++i)
            b += "</TfrxMemoView>";
        return b + "\n</TfrxReport>\n";
    }

    // No words of the XML reader's English messages.
    static bool speaksSpanish(const QString& message)
    {
        // Matches whole words only and is case-sensitive, so "documento" passes: the \b after
        // "document" fails because a word character follows.
        static const QRegularExpression english(
            u"\\b(document|tag|Invalid|Unexpected|Expected|Premature|character|Encountered|content|"
            u"redefined|declared|got)\\b"_s);
        return !english.match(message).hasMatch();
    }

    // Index of the first element with that tag in document order, or -1 when there is none.
    static int firstOfTag(const TemplateDocument& doc, const QString& tag)
    {
        for (int i = 0; i < doc.elements().size(); ++i)
            if (doc.element(i).tag == tag)
                return i;
        return -1;
    }

private Q_SLOTS:
    void sharedFixturesPresent()
    {
        // Skips when the shared templates are absent; when they are present, exactly four are
        // expected.
        if (sharedTemplates().isEmpty())
            QSKIP("the shared fr3 templates are not beside the repository");
        QCOMPARE(sharedTemplates().size(), 4);
    }

    void unchangedSaveKeepsEveryByte_data() { addTemplateRows(); }
    // Both the bytes in memory and a copy saved to disk must equal the file as read.
    void unchangedSaveKeepsEveryByte()
    {
        QFETCH(QString, path);
        const QByteArray original = readBytes(path);
        TemplateDocument doc = loaded(path);
        QCOMPARE(doc.toBytes(), original);

        QTemporaryDir dir;
        const QString copy = dir.filePath(u"copia.fr3"_s);
        QString err;
        QCOMPARE(doc.save(copy, &err), TemplateDocument::SaveResult::Saved);
        QCOMPARE(readBytes(copy), original);
    }

    // Moving one memo rewrites its Left and Top values and nothing else; undoing gives the file back.
    void moveTouchesOnlyThePosition_data() { addTemplateRows(); }
    void moveTouchesOnlyThePosition()
    {
        QFETCH(QString, path);
        const QByteArray original = readBytes(path);
        TemplateDocument doc = loaded(path);
        // Every template must contain a memo; a row without one fails here.
        const int memo = firstOfTag(doc, u"TfrxMemoView"_s);
        QVERIFY(memo >= 0);
        const QString name = doc.element(memo).value(u"Name"_s);
        const QString oldLeft = doc.element(memo).value(u"Left"_s);
        const double left = Fr3::toNumber(oldLeft) + 7.5;
        const double top = Fr3::toNumber(doc.element(memo).value(u"Top"_s)) + 3.25;
        // Both new values use the separator that separatorFor picks for this memo's Left, so the
        // expected text below is built from the same strings.
        const QChar sep = Fr3::separatorFor(doc, memo, u"Left"_s);
        const QString newLeft = Fr3::fromNumber(left, sep);
        const QString newTop = Fr3::fromNumber(top, sep);

        // Both changes go into one apply, whose return value is the splice list that reverts them
        // together.
        const auto undo =
            doc.apply({doc.setAttribute(memo, u"Left"_s, newLeft), doc.setAttribute(memo, u"Top"_s, newTop)});
        const QByteArray edited = doc.toBytes();

        // Expected: the original with the two values replaced inside that memo's start tag.
        const QRegularExpression nameRe(u"Name\\s*=\\s*[\"']"_s + QRegularExpression::escape(name) +
                                        u"[\"']"_s);
        QByteArray expected = original;
        // fromLatin1 keeps one character per byte, so the regex index is also a byte index. The
        // tag is the span from the last '<' before the Name match to the next '>'.
        const qsizetype tagStart = expected.lastIndexOf('<', QString::fromLatin1(expected).indexOf(nameRe));
        const qsizetype tagEnd = expected.indexOf('>', tagStart);
        QByteArray tag = expected.mid(tagStart, tagEnd - tagStart);
        // The group keeps the attribute name, its spacing and its opening quote; only the value up
        // to the next quote is replaced.
        static const QRegularExpression leftRe(u"(\\sLeft\\s*=\\s*[\"'])[^\"']*"_s);
        static const QRegularExpression topRe(u"(\\sTop\\s*=\\s*[\"'])[^\"']*"_s);
        QString tagText = QString::fromLatin1(tag);
        tagText.replace(leftRe, u"\\1"_s + newLeft);
        tagText.replace(topRe, u"\\1"_s + newTop);
        expected.replace(tagStart, tag.size(), tagText.toLatin1());
        QCOMPARE(edited, expected);
        QVERIFY(edited != original);
        QCOMPARE(doc.element(memo).value(u"Name"_s), name);
        QCOMPARE(Fr3::toNumber(doc.element(memo).value(u"Left"_s)), Fr3::toNumber(newLeft));
        verifyTreeMatchesText(doc);

        doc.apply(undo);
        QCOMPARE(doc.toBytes(), original);
        verifyTreeMatchesText(doc);
    }

    // Adding, deleting and pasting elements splice whole lines in the file's own style, and each
    // is undone to the exact previous content.
    void structuralEditsAndUndo()
    {
        const QString path = QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3");
        const QByteArray original = readBytes(path);
        TemplateDocument doc = loaded(path);

        const int band = doc.findByName(u"PageFooter1"_s);
        QList<QList<TextSplice>> undo;
        // Each apply's undo list is pushed in order, to be applied newest first at the end.
        undo << doc.apply({doc.appendChild(
            band,
            u"<TfrxMemoView Name=\"Memo9\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" Text=\"x\"/>"_s)});
        // The neighbouring memo's six-space indentation and the CRLF line ends are what the new
        // line must copy.
        QVERIFY(doc.toBytes().contains("      <TfrxMemoView Name=\"MemoPagina\""));
        QVERIFY(doc.toBytes().contains("Text=\"P&#225;gina [Page#] de [TotalPages#]\"/>\r\n"
                                       "      <TfrxMemoView Name=\"Memo9\" Left=\"0\" Top=\"0\" Width=\"10\" "
                                       "Height=\"10\" Text=\"x\"/>\r\n    </TfrxPageFooter>"));
        const int added = doc.findByName(u"Memo9"_s);
        QVERIFY(added > 0);
        QCOMPARE(doc.element(doc.element(added).parent).value(u"Name"_s), u"PageFooter1"_s);

        // A child into a self-closing element opens it.
        const int data = doc.findByName(u"Data"_s);
        // Data is self-closing in the file; appending a child turns it into an opening and a
        // closing tag on lines of their own.
        undo << doc.apply({doc.appendChild(data, u"<TfrxMemoView Name=\"Memo10\"/>"_s)});
        QVERIFY(doc.toBytes().contains(
            "<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" "
            "Width=\"1000\">\r\n    <TfrxMemoView Name=\"Memo10\"/>\r\n  </TfrxDataPage>"));

        const int line = doc.findByName(u"Line1"_s);
        // Two removals in one apply, so one undo list restores both.
        undo << doc.apply({doc.removeElement(line), doc.removeElement(doc.findByName(u"Widget1"_s))});
        QCOMPARE(doc.findByName(u"Line1"_s), -1);
        QVERIFY(!doc.toBytes().contains("Line1"));
        QVERIFY(doc.toBytes().contains("Text=\"Descripci&#243;n\"/>\r\n    </TfrxPageHeader>"));

        // Extra is a child of Widget1, so removing Widget1 removes it too.
        QVERIFY(!doc.toBytes().contains("Extra"));

        // Undone in turn: the exact previous content.
        while (!undo.isEmpty())
            doc.apply(undo.takeLast());
        QCOMPARE(doc.toBytes(), original);
    }

    // Objects trading bands in one edit: each leaves its band and is appended to the other, their
    // own text untouched but for the values changed; the tree matches a fresh reading, and undo
    // and redo give back each text exactly.
    void elementsTradeBands()
    {
        const QString path = QStringLiteral(DESIGNER_FIXTURES "/bands.fr3");
        const QByteArray original = readBytes(path);
        TemplateDocument doc = loaded(path);
        const int tabla = doc.findByName(u"Tabla"_s); // the header's last child
        const int total = doc.findByName(u"Total"_s); // the footer's only child
        const int header = doc.findByName(u"Cabecera"_s);
        const int footer = doc.findByName(u"Pie"_s);
        // With splices passed in, elementText gives the element as it would read after them (here
        // with Top 3.5), without changing the document.
        const QString tablaText = doc.elementText(tabla, {doc.setAttribute(tabla, u"Top"_s, u"3.5"_s)});
        QCOMPARE(tablaText,
                 u"<TfrxTableObject Name=\"Tabla\" Left=\"300\" Top=\"3.5\" Width=\"200\" Height=\"30\">\n"
                 u"        <TfrxTableCell Name=\"Celda\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"30\" "
                 u"Text=\"dentro\"/>\n      </TfrxTableObject>"_s);
        const QString totalText = doc.elementText(total);
        // All four splices go into one apply and come back as one undo list.
        const auto undo =
            doc.apply({doc.removeElement(tabla), doc.removeElement(total),
                       doc.appendElements(footer, {tablaText}), doc.appendElements(header, {totalText})});
        const QByteArray traded = doc.toBytes();
        QVERIFY(
            traded.contains("</TfrxMemoView>\n      <TfrxMemoView Name=\"Total\" Left=\"0\" Top=\"5\" "
                            "Width=\"100\" Height=\"20\" "
                            "Text=\"[SUM(&#60;Bajas.&#34;VALOR&#34;&#62;)]\"/>\n    </TfrxPageHeader>\n"));
        QVERIFY(traded.contains(
            "Width=\"680.31\">\n      <TfrxTableObject Name=\"Tabla\" Left=\"300\" Top=\"3.5\" "
            "Width=\"200\" Height=\"30\">\n        <TfrxTableCell"));
        QVERIFY(traded.contains("</TfrxTableObject>\n    </TfrxFooter>\n"));
        QCOMPARE(traded.size(), original.size() + 2); // "3.5" for "0", nothing else added or lost
        // Celda's parent is still Tabla after the move, so a moved element carries its children
        // with it.
        QCOMPARE(doc.element(doc.element(doc.findByName(u"Celda"_s)).parent).value(u"Name"_s), u"Tabla"_s);
        QCOMPARE(doc.element(doc.element(doc.findByName(u"Tabla"_s)).parent).value(u"Name"_s), u"Pie"_s);
        QCOMPARE(doc.element(doc.element(doc.findByName(u"Total"_s)).parent).value(u"Name"_s), u"Cabecera"_s);
        verifyTreeMatchesText(doc);

        // Applying an undo list returns the splices that redo it, which are applied below to get
        // the traded text again.
        const auto redo = doc.apply(undo);
        QCOMPARE(doc.toBytes(), original);
        verifyTreeMatchesText(doc);
        doc.apply(redo);
        QCOMPARE(doc.toBytes(), traded);
    }

    void copySourceIsReindented()
    {
        TemplateDocument doc = loaded(QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        // The copied source starts at column 0, and its child keeps two spaces relative to it,
        // whatever indentation the file gives them.
        const QString src = doc.elementSource(doc.findByName(u"Widget1"_s));
        QCOMPARE(src, u"<TfrxWidgetView Name=\"Widget1\" Left=\"300\" Top=\"4\" Width=\"120\" Height=\"20\" "
                      u"Mystery=\"42\">\n  <Extra Value=\"kept\"/>\n</TfrxWidgetView>"_s);
    }

    // The quoting, order and spacing of the attributes a change does not touch stay as written.
    void attributeTrap()
    {
        const QString path = QStringLiteral(DESIGNER_FIXTURES "/trap.fr3");
        const QByteArray original = readBytes(path);
        TemplateDocument doc = loaded(path);
        const int memo = doc.findByName(u"Memo1"_s);
        QVERIFY(memo > 0);
        QCOMPARE(doc.element(memo).value(u"Text"_s), u"a & b <c> \"d\" 'e'"_s);
        QCOMPARE(doc.element(doc.findByName(u"Memo2"_s)).value(u"Text"_s), u"dos\nlineas"_s);
        QCOMPARE(doc.element(doc.findByName(u"Page1"_s)).value(u"PaperHeight"_s), u"297"_s);
        QCOMPARE(doc.decimalSeparator(), u',');

        // A changed value keeps its quote, so Top stays in single quotes. The new Text goes in
        // double quotes, with references for the double quote, CR, LF and angle brackets. The new
        // Frame.Typ goes after the last attribute, before the existing space and '/>'.
        doc.apply({doc.setAttribute(memo, u"Top"_s, u"4"_s),
                   doc.setAttribute(memo, u"Text"_s, u"x 'y' \"z\"\r\n<w>"_s),
                   doc.setAttribute(memo, u"Frame.Typ"_s, u"15"_s)});
        QByteArray expected = original;
        expected.replace("<TfrxMemoView Top='2' Text=\"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;\" "
                         "Name='Memo1'   Width=\"100\" Left=\"10\" Height=\"16\" />",
                         "<TfrxMemoView Top='4' Text=\"x 'y' &#34;z&#34;&#13;&#10;&#60;w&#62;\" "
                         "Name='Memo1'   Width=\"100\" Left=\"10\" Height=\"16\" Frame.Typ=\"15\" />");
        QCOMPARE(doc.toBytes(), expected);
        // Reading the value back gives the unescaped text, CR LF included.
        QCOMPARE(doc.element(memo).value(u"Text"_s), u"x 'y' \"z\"\r\n<w>"_s);
        verifyTreeMatchesText(doc);
    }

    void legacyEncoding()
    {
        // Declared UTF-8, written in the Windows code page.
        const QString path = QStringLiteral(DESIGNER_FIXTURES "/legacy1252.fr3");
        const QByteArray original = readBytes(path);
        TemplateDocument doc = loaded(path);
        // The code page is detected from the bytes although the declaration says UTF-8; mismatch
        // records that disagreement.
        QCOMPARE(doc.codec().kind, TemplateCodec::Kind::Windows1252);
        QVERIFY(doc.codec().mismatch);
        const int memo = doc.findByName(u"Memo1"_s);
        QCOMPARE(doc.element(memo).value(u"Text"_s), u"Descripción del año – 50 €"_s);
        QCOMPARE(doc.toBytes(), original);

        // A change is written in that code page; what it cannot hold becomes a character reference.
        doc.apply({doc.setAttribute(memo, u"Text"_s, u"Año ✓ €"_s)});
        const QByteArray bytes = doc.toBytes();
        QVERIFY(bytes.contains("Text=\"A\xF1o &#10003; \x80\""));
        // Only the Text value changes, so the file's length changes by the difference between the
        // two encoded values.
        QCOMPARE(bytes.size() - original.size(),
                 QByteArray("A\xF1o &#10003; \x80").size() -
                     QByteArray("Descripci\xF3n del a\xF1o \x96 50 \x80").size());
        // Reading the bytes back decodes both the code-page bytes and the character reference.
        TemplateDocument reread = *TemplateDocument::fromBytes(bytes, nullptr);
        QCOMPARE(reread.element(memo).value(u"Text"_s), u"Año ✓ €"_s);

        // Declared as the code page, written in UTF-8.
        const QString path2 = QStringLiteral(DESIGNER_FIXTURES "/declared1252_utf8.fr3");
        TemplateDocument utf = loaded(path2);
        QCOMPARE(utf.codec().kind, TemplateCodec::Kind::Utf8);
        QVERIFY(utf.codec().mismatch);
        QCOMPARE(utf.element(utf.findByName(u"Memo2"_s)).value(u"Text"_s), u"Código"_s);
        QCOMPARE(utf.toBytes(), readBytes(path2));
    }

    void byteOrderMarksKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The ñ in Name is outside ASCII, so decoding either encoding the wrong way would fail the
        // Name check.
        const QString xml = u"<?xml version=\"1.0\"?>\r\n<TfrxReport Name=\"ñ\">\n</TfrxReport>"_s;
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" + xml.toUtf8());
        QStringEncoder le(QStringEncoder::Utf16LE);
        // QStringEncoder writes no byte order mark unless asked, so the mark is prepended by hand.
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE" + QByteArray(le.encode(xml)));
    }
    void byteOrderMarksKept()
    {
        QFETCH(QByteArray, bytes);
        LoadError err;
        auto doc = TemplateDocument::fromBytes(bytes, &err);
        QVERIFY2(doc, qPrintable(err.message));
        QCOMPARE(doc->element(0).value(u"Name"_s), u"ñ"_s);
        QCOMPARE(doc->toBytes(), bytes);
    }

    void badFilesReportLineAndColumn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("mismatched tag")
            << QByteArray("<?xml version=\"1.0\"?>\r\n<TfrxReport>\r\n  <A>\r\n  </B>\r\n</TfrxReport>") << 4
            << 6 << u"línea 4, columna 6): la etiqueta de cierre no corresponde a la etiqueta abierta."_s;
        QTest::newRow("unclosed attribute") << QByteArray("<TfrxReport>\n<A Name=\"x/>\n</TfrxReport>\n") << 3
                                            << 1 << u"línea 3, columna 1"_s;
        QTest::newRow("text after root")
            << QByteArray("<TfrxReport/>\n<TfrxReport/>") << 2 << 13
            << u"línea 2, columna 13): hay contenido después del final del reporte."_s;
        QTest::newRow("empty") << QByteArray() << 1 << 1 << u"línea 1, columna 1): el archivo está vacío."_s;
        QTest::newRow("unexpected end")
            << QByteArray("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage Name=\"P\">\n") << 4 << 1
            << u"línea 4, columna 1): el archivo termina antes de cerrar todas sus etiquetas."_s;
        QTest::newRow("invalid character")
            << QByteArray("<TfrxReport>\n  <A Text=\"uno\x01dos\"/>\n</TfrxReport>\n") << 2 << 15
            << u"línea 2, columna 15): hay un carácter no válido en XML."_s;
        QTest::newRow("repeated attribute")
            << QByteArray("<TfrxReport>\n  <A Name=\"x\" Name=\"y\"/>\n</TfrxReport>\n") << 2 << 24
            << u"el atributo «Name» está repetido."_s;
        // A root other than TfrxReport is refused and named, both after a blank line and at the
        // very start of the file.
        QTest::newRow("not a template") << QByteArray("<?xml version=\"1.0\"?>\n\n  <Informe Name=\"x\"/>\n")
                                        << 3 << 3 << u"(línea 3, columna 3) es «Informe»"_s;
        QTest::newRow("foreign root at the very start")
            << QByteArray("<Informe Name=\"x\">\n  <A/>\n</Informe>\n") << 1 << 1
            << u"(línea 1, columna 1) es «Informe»"_s;
    }
    void badFilesReportLineAndColumn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, fragment);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"malo.fr3"_s);
        QVERIFY(writeBytes(path, bytes));
        LoadError err;
        QVERIFY(!TemplateDocument::load(path, &err));
        QVERIFY2(err.message.contains(fragment), qPrintable(err.message));
        QVERIFY2(speaksSpanish(err.message), qPrintable(err.message));
        QCOMPARE(err.line, line);
        QCOMPARE(err.column, column);
        // A refused load leaves the file on disk as it was.
        QCOMPARE(readBytes(path), bytes);
    }

    // Nesting far past any real template is refused before anything is built on it, however deep;
    // the deepest nesting allowed still opens and keeps its bytes.
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("opens");
        QTest::newRow("deepest allowed") << 256 << true;
        QTest::newRow("one level more") << 257 << false;
        // Far deeper inputs must give the same refusal as one level too many.
        QTest::newRow("100,000 levels") << 100000 << false;
        QTest::newRow("200,000 levels") << 200000 << false;
    }
    void deepNestingIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, opens);
        const QByteArray bytes = nested(depth);
        LoadError err;
        const auto doc = TemplateDocument::fromBytes(bytes, &err);
        QCOMPARE(bool(doc), opens);
        if (opens) {
            QCOMPARE(doc->elements().size(), depth);
            // Depth counts from 0 at the root: with 256 elements the last, M255, sits at depth
            // 255, and 257 adds M256 at depth 256, the first one refused.
            QCOMPARE(doc->elements().last().depth, depth - 1);
            QCOMPARE(doc->toBytes(), bytes);
        } else {
            // The first element too deep sits on line 257 + 1 (the declaration takes the first).
            QCOMPARE(err.message,
                     u"El archivo no es un reporte que el diseñador pueda abrir: sus elementos se anidan en "
                     u"más de 256 niveles (línea 258, columna %1)."_s.arg(err.column));
            QCOMPARE(err.line, 258);
        }
    }

    // Files far past any real template are refused whole, before the XML reader spends half a
    // minute on them: a 100 MB file on disk, and a 17 MB attribute handed over in memory.
    void oversizedFilesAreRefusedUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"enorme.fr3"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize extends the file to 100 MB without writing any content; the load must refuse it
        // by its size alone.
        QVERIFY(f.resize(100 * 1024 * 1024));
        f.close();
        LoadError err;
        QVERIFY(!TemplateDocument::load(path, &err));
        QCOMPARE(err.message, u"El archivo pesa 100 MB y el diseñador abre reportes de hasta 16 MB."_s);

        const QByteArray bytes =
            "<TfrxReport><TfrxMemoView Text=\"" + QByteArray(17 * 1024 * 1024, 'x') + "\"/></TfrxReport>";
        QVERIFY(!TemplateDocument::fromBytes(bytes, &err));
        QCOMPARE(err.message, u"El archivo pesa 18 MB y el diseñador abre reportes de hasta 16 MB."_s);
    }

    // Damaged copies of real templates: each one opens, and then writes back its bytes unchanged,
    // or is refused with a Spanish message; none crashes or hangs.
    void mutatedTemplatesOpenOrAreRefused()
    {
        QList<QByteArray> seeds;
        // Every template is used as a seed; with none found, the test fails outright.
        for (const auto& f : sharedTemplates() + handTemplates())
            seeds << readBytes(f);
        QVERIFY(!seeds.isEmpty());
        velmora::test::Mutator mutator(20261213, {"<",
                                                  ">",
                                                  "/>",
                                                  "</TfrxMemoView>",
                                                  "<TfrxMemoView Left=\"1e308\" Width=\"nan\">",
                                                  "<TfrxMasterData Height=\"-1e308\" Top=\"inf\">",
                                                  "&#0;",
                                                  "&#xD800;",
                                                  "&#1114112;",
                                                  "&amp;",
                                                  "&",
                                                  "<!--",
                                                  "-->",
                                                  "<![CDATA[",
                                                  "]]>",
                                                  "<?xml version=\"1.0\"?>",
                                                  "<!DOCTYPE r [<!ENTITY a \"&a;&a;\">]>",
                                                  "\"",
                                                  "'",
                                                  "\xC3",
                                                  "\xEF\xBB\xBF",
                                                  "1e308",
                                                  "-1e308",
                                                  "NaN",
                                                  "inf",
                                                  "0",
                                                  "4294967296"});
        // Values put into attributes: extreme and non-numeric numbers, null and out-of-range
        // character references, bare or unfinished ampersands, stray non-ASCII bytes, and a
        // 1000-digit number.
        const QList<QByteArray> values{
            "1e308", "nan",  "-inf",     "&#0;", "&#xD800;", "&#1114112;",         "&#x110000;",
            "&",     "&amp", "&lt;&gt;", "\xC3", "\xFF",     QByteArray(1000, '9')};
        int opened = 0, refused = 0;
        for (int i = 0; i < 400; ++i) {
            // i / 2 uses each seed for two runs in a row: even runs change attribute values, odd
            // runs change bytes anywhere.
            const QByteArray& seed = seeds.at(i / 2 % seeds.size());
            const QByteArray bytes = i % 2 ? mutator.mutate(seed) : mutator.mutateAttributes(seed, values);
            LoadError err;
            const auto doc = TemplateDocument::fromBytes(bytes, &err);
            if (!doc) {
                QVERIFY(!err.message.isEmpty());
                QVERIFY2(speaksSpanish(err.message), qPrintable(err.message));
                ++refused;
                continue;
            }
            // An accepted input must write back unchanged, whatever damage it carries.
            QCOMPARE(doc->toBytes(), bytes);
            for (int e = 0; e < doc->elements().size(); ++e) {
                const Fr3Element& el = doc->element(e);
                // Elements are listed parents first, so each parent index is below the element's
                // own, and every span must lie in order inside the text.
                QVERIFY(el.parent < e);
                QVERIFY(el.start < el.startTagEnd && el.startTagEnd <= el.end &&
                        el.end <= doc->text().size());
            }
            ++opened;
        }
        // Both outcomes must occur, so the mutations neither all fail nor all pass.
        QVERIFY(opened > 0);
        QVERIFY(refused > 0);
    }

    void newReportDefaults()
    {
        // A new report has the root at index 0 and a page Page1 with margins of 10 and paper of
        // 210 by 297, written in UTF-8.
        const TemplateDocument doc = TemplateDocument::newReport();
        const auto& report = doc.element(0);
        QCOMPARE(report.tag, u"TfrxReport"_s);
        QCOMPARE(report.value(u"ScriptLanguage"_s), u"PascalScript"_s);
        const int page = doc.findByName(u"Page1"_s);
        QVERIFY(page > 0);
        const auto& p = doc.element(page);
        QCOMPARE(p.tag, u"TfrxReportPage"_s);
        for (const auto* name : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
            QCOMPARE(p.value(QString::fromLatin1(name)), u"10"_s);
        QCOMPARE(p.value(u"PaperWidth"_s), u"210"_s);
        QCOMPARE(p.value(u"PaperHeight"_s), u"297"_s);
        // Orientation is left out rather than written with a default value.
        QVERIFY(!p.has(u"Orientation"));
        const QFont font = Fr3::fontOf(doc, page);
        QCOMPARE(font.family(), u"Arial"_s);
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(doc.codec().kind, TemplateCodec::Kind::Utf8);
    }

    void saveKeepsBackupAndLeavesNoTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"reporte.fr3"_s);
        const QByteArray before = readBytes(QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        QVERIFY(writeBytes(path, before));
        TemplateDocument doc = loaded(path);
        doc.apply({doc.setAttribute(doc.findByName(u"MemoTitulo"_s), u"Text"_s, u"Nuevo"_s)});
        QString err;
        QCOMPARE(doc.save(path, &err), TemplateDocument::SaveResult::Saved);
        QCOMPARE(readBytes(path), doc.toBytes());
        // The first save leaves the content it replaced at backupPath.
        QCOMPARE(readBytes(TemplateDocument::backupPath(path)), before);

        // A second save keeps the version it replaces.
        const QByteArray first = doc.toBytes();
        doc.apply({doc.setAttribute(doc.findByName(u"MemoTitulo"_s), u"Text"_s, u"Otro"_s)});
        QCOMPARE(doc.save(path, &err), TemplateDocument::SaveResult::Saved);
        QCOMPARE(readBytes(TemplateDocument::backupPath(path)), first);
        // Hidden files are listed too, so any temporary file left behind, hidden or not, would
        // show here; entries come sorted by name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({u"reporte.fr3"_s, u"reporte.fr3.bak"_s}));
    }

    void readOnlyFolderLeavesFileAlone()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"protegida"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/reporte.fr3"_s;
        const QByteArray before = readBytes(QStringLiteral(DESIGNER_FIXTURES "/kinds.fr3"));
        QVERIFY(writeBytes(path, before));
        // The parent directory stays writable so that the temporary directory can still be
        // removed; the folder itself loses its write bits.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ExeOther |
                                              QFileDevice::ReadOther);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
        TemplateDocument doc = loaded(path);
        doc.apply({doc.setAttribute(doc.findByName(u"MemoTitulo"_s), u"Text"_s, u"Nuevo"_s)});

        // Root writes anywhere; act as an ordinary user for the save.
        const bool root = geteuid() == 0;
        if (root)
            QVERIFY(seteuid(65534) == 0);
        QString err;
        const auto result = doc.save(path, &err);
        if (root)
            QVERIFY(seteuid(0) == 0);
        // Write permission is given back before the checks, so a failing QCOMPARE, which returns
        // at once, still leaves a folder that can be removed.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(result, TemplateDocument::SaveResult::FolderNotWritable);
        // The error text is the folder's path in native separators.
        QCOMPARE(err, QDir::toNativeSeparators(folder));
        QCOMPARE(readBytes(path), before);
        // A refused save makes no backup either.
        QVERIFY(!QFile::exists(TemplateDocument::backupPath(path)));
    }
};

QTEST_GUILESS_MAIN(TstDesignerDocument)
#include "tst_designer_document.moc"
