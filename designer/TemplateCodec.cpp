/*
 * Chooses how a template's bytes turn into text and back, and performs both conversions. detect
 * looks first for a UTF-16 byte-order mark, then for a UTF-8 one, reads the encoding named in the
 * XML declaration and checks whether the body is strict UTF-8. decode and encode then use the
 * chosen kind and the kept mark. Windows-1252 is done by hand with the 32-entry table, so every
 * byte value maps to one code unit and back, and canEncode tells writers which characters they
 * must escape first.
 */
#include "TemplateCodec.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their C1 control code points so
// that any byte survives a decode and encode unchanged.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte for a UTF-16 code unit under the hand-built code page, or -1 when there is
// none: ASCII and 0xA0..0xFF map to themselves, and anything else is searched in the table, so a
// unit found at table index 3 gives byte 0x83.
int cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u)
            return 0x80 + i;
    return -1;
}

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless, so nothing carries over from an earlier call; any invalid or cut sequence either
    // sets the error flag or fails the round trip below.
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return false;
    // Overlong forms and encoded surrogates decode with replacement characters; a round trip
    // tells them apart from genuine text.
    return s.toUtf8() == bytes;
}

bool hasNonAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

// Reads the encoding pseudo-attribute of an XML declaration at the very start of the file, after
// an optional UTF-8 mark. Only the first 300 bytes are looked at, read as Latin-1, and the search
// stops at '?>'. Returns empty when there is no declaration or no encoding in it;
// encoding='windows-1252' gives windows-1252.
QString TemplateCodec::declaredEncoding(const QByteArray& bytes)
{
    QByteArray head = bytes.left(300);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>");
    const QString decl = QString::fromLatin1(head.left(end < 0 ? head.size() : end));
    static const QRegularExpression re(u"encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"_s);
    const auto m = re.match(decl);
    return m.hasMatch() ? m.captured(1) : QString();
}

TemplateCodec TemplateCodec::detect(const QByteArray& bytes)
{
    TemplateCodec c;
    // A UTF-16 mark decides alone; neither the declaration nor the body is examined.
    if (bytes.startsWith("\xFF\xFE")) {
        c.kind = Kind::Utf16LE;
        c.bom = bytes.left(2);
        return c;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        c.kind = Kind::Utf16BE;
        c.bom = bytes.left(2);
        return c;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        c.bom = bytes.left(3);
    c.declared = declaredEncoding(bytes);
    const QByteArray body = bytes.mid(c.bom.size());
    const QString d = c.declared.toLower();
    // A file with no declaration counts as UTF-8, as XML assumes.
    const bool declaredUtf8 = d.isEmpty() || d == u"utf-8"_s || d == u"utf8"_s;
    const bool valid = isValidUtf8(body);
    if (declaredUtf8) {
        // Invalid UTF-8 under a UTF-8 or missing declaration falls back to Windows-1252, which
        // accepts any byte, and is flagged as a mismatch.
        c.kind = valid ? Kind::Utf8 : Kind::Windows1252;
        c.mismatch = !valid;
    } else {
        // A legacy declaration over bytes that are genuine multi-byte UTF-8 was written by a tool
        // that ignored its own declaration: read what is really there.
        const bool reallyUtf8 = valid && hasNonAscii(body) && c.bom.isEmpty();
        // A UTF-8 mark forces UTF-8 whatever the declaration says. An all-ASCII body stays
        // Windows-1252, which reads it identically, with no mismatch.
        c.kind = reallyUtf8 || !c.bom.isEmpty() ? Kind::Utf8 : Kind::Windows1252;
        c.mismatch = reallyUtf8;
    }
    return c;
}

QString TemplateCodec::decode(const QByteArray& bytes) const
{
    // The mark is stripped here and is kept in bom for encode.
    const QByteArray body = bytes.mid(bom.size());
    switch (kind) {
    case Kind::Utf8:
        return QString::fromUtf8(body);
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        QStringDecoder dec(kind == Kind::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringConverter::Flag::Stateless);
        return dec.decode(body);
    }
    case Kind::Windows1252: {
        // Each byte becomes exactly one code unit, so text positions equal byte offsets after the
        // mark.
        QString s(body.size(), Qt::Uninitialized);
        QChar* out = s.data();
        for (qsizetype i = 0; i < body.size(); ++i) {
            const auto b = static_cast<unsigned char>(body[i]);
            out[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
        }
        return s;
    }
    }
    return {};
}

QByteArray TemplateCodec::encode(const QString& text) const
{
    // Output starts with the mark the file had, so unchanged text encodes back to its original
    // bytes.
    QByteArray out = bom;
    switch (kind) {
    case Kind::Utf8:
        out += text.toUtf8();
        break;
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        QStringEncoder enc(kind == Kind::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                           QStringConverter::Flag::Stateless);
        out += QByteArray(enc.encode(text));
        break;
    }
    case Kind::Windows1252: {
        out.reserve(out.size() + text.size());
        for (QChar ch : text) {
            const int b = cp1252Byte(ch.unicode());
            // Writers escape what the code page lacks before it gets here; '?' is the last resort.
            out.append(char(b < 0 ? '?' : b));
        }
        break;
    }
    }
    return out;
}

bool TemplateCodec::canEncode(QChar c) const
{
    // Only Windows-1252 reports a character it cannot write; the other kinds accept every
    // character.
    return kind != Kind::Windows1252 || cp1252Byte(c.unicode()) >= 0;
}

QString TemplateCodec::name() const
{
    switch (kind) {
    case Kind::Utf8:
        return u"UTF-8"_s;
    case Kind::Utf16LE:
        return u"UTF-16LE"_s;
    case Kind::Utf16BE:
        return u"UTF-16BE"_s;
    case Kind::Windows1252:
        return u"Windows-1252"_s;
    }
    return {};
}
