#include "data/SqlFunctions.h"

#include "data/Database.h"
#include "data/Money.h"

#include <QString>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr unsigned char asciiFold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// LIKE's walk over units of either width: '%' any run, '_' one unit, any other unit of the pattern
// `same` as the text's. Iterative, backtracking on the last '%'. A '%' is always a wildcard, also
// over a '%' of the text: taken as that character it left "%%x" unmatched by "%%".
template <typename Unit, typename Same>
bool likeMatch(const Unit* p, qsizetype plen, const Unit* t, qsizetype tlen, Same same)
{
    qsizetype pi = 0, ti = 0, starP = -1, starT = -1;
    while (ti < tlen) {
        if (pi < plen && p[pi] == u'%') {
            starP = pi++;
            starT = ti;
        } else if (pi < plen && (p[pi] == u'_' || same(p[pi], t[ti]))) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < plen && p[pi] == u'%')
        ++pi;
    return pi == plen;
}

// UTF-8 of the engine into UTF-16 as the engine converts it: a leading byte order mark is a
// character of the text, not a mark to drop (QString::fromUtf8 drops it).
template <typename Buffer>
QStringView decodeUtf8(const char* s, int len, Buffer& buffer)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    buffer.resize(decoder.requiredSpace(len));
    const QChar* end = decoder.appendToBuffer(buffer.data(), QByteArrayView(s, len));
    return QStringView(buffer.data(), end - buffer.data());
}

QString fromUtf8(const char* s, int len)
{
    QString out;
    const QStringView v = decodeUtf8(s, len, out);
    out.truncate(v.size());
    return out;
}
} // namespace

namespace sqltext {

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

namespace {
// Both texts already folded.
bool likeFolded(QStringView p, QStringView t)
{
    return likeMatch(p.data(), p.size(), t.data(), t.size(), [](QChar a, QChar b) { return a == b; });
}

// likeFoldedPattern over a UTF-8 text.
bool likeFoldedPatternUtf8(const QString& foldedPattern, const char* text, int len)
{
    // Decoded into a buffer on the stack and folded there character by character, as
    // QString::toCaseFolded folds (one character into one, astral ones staying astral), without the
    // two strings a text used to cost on every row.
    QVarLengthArray<QChar, 512> buffer;
    const QStringView t = decodeUtf8(text, len, buffer);
    QChar* d = buffer.data();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80) {
            d[i] = QChar(char16_t(asciiFold(static_cast<unsigned char>(u))));
        } else if (QChar::isHighSurrogate(u) && i + 1 < t.size() && d[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(u, d[i + 1].unicode()));
            d[i] = QChar(QChar::highSurrogate(f));
            d[i + 1] = QChar(QChar::lowSurrogate(f));
            ++i;
        } else {
            d[i] = QChar(char16_t(QChar::toCaseFolded(char32_t(u))));
        }
    }
    return likeFolded(foldedPattern, t);
}
} // namespace

bool like(const QString& pattern, const QString& text)
{
    return likeFolded(fold(pattern), fold(text));
}

bool likeFoldedPattern(const QString& foldedPattern, const QString& text)
{
    return likeFolded(foldedPattern, fold(text));
}

int compareNoCaseUtf8(const char* a, int lenA, const char* b, int lenB)
{
    // ASCII letters fold to ASCII and nothing else folds to an ASCII letter except from outside
    // ASCII (the Kelvin sign, the long s), so bytes are compared folded while both sides are ASCII,
    // and from the first byte outside ASCII on either side the rest is compared as Unicode. Up to
    // there each byte was one UTF-16 unit on both sides, so the result is that of comparing the
    // whole texts, which the indexes of existing files are ordered by.
    const int n = std::min(lenA, lenB);
    int i = 0;
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) >= 0x80)
            break;
        if (ca != cb) {
            const int diff = int(asciiFold(ca)) - int(asciiFold(cb));
            if (diff != 0)
                return diff;
        }
    }
    if (i == n)
        return lenA == lenB ? 0 : (i == lenA ? -1 : 1);
    QVarLengthArray<QChar, 256> bufferA, bufferB;
    const QStringView ra = decodeUtf8(a + i, lenA - i, bufferA);
    const QStringView rb = decodeUtf8(b + i, lenB - i, bufferB);
    return ra.compare(rb, Qt::CaseInsensitive);
}

} // namespace sqltext

namespace {

// A leading U+FEFF is a character of the text here as in the collation (QString::fromUtf16 took
// it for a byte order mark and dropped it).
QString textArg(sqlite3_value* v)
{
    const char* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return data ? fromUtf8(data, sqlite3_value_bytes(v)) : QString();
}

bool isAscii(const char* s, int len)
{
    for (int i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

// '%'-only patterns match every text; the window sends "%%" when nothing is typed.
bool onlyPercent(const QString& pattern)
{
    if (pattern.isEmpty())
        return false;
    for (QChar c : pattern)
        if (c != u'%')
            return false;
    return true;
}

// The same walk as likeFolded, over ASCII bytes folded on the fly; the pattern is folded already.
bool likeAscii(const char* p, int plen, const char* t, int tlen)
{
    return likeMatch(p, plen, t, tlen, [](char a, char b) {
        return static_cast<unsigned char>(a) == asciiFold(static_cast<unsigned char>(b));
    });
}

// What a statement keeps of its LIKE pattern between rows.
struct LikePattern
{
    QString folded;
    QByteArray ascii; // the folded pattern, when it is all ASCII
    bool isAscii = false;
    bool matchesAll = false;
};

int collateNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    return sqltext::compareNoCaseUtf8(static_cast<const char*>(a), lenA, static_cast<const char*>(b), lenB);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // like(pattern, text [, escape]); the escape form is not used by the program. The folded
    // pattern is kept with the statement, so a search over many rows folds it once.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        auto* made = new LikePattern;
        made->folded = sqltext::fold(textArg(argv[0]));
        made->matchesAll = onlyPercent(made->folded);
        made->isAscii = true;
        for (QChar c : std::as_const(made->folded))
            made->isAscii = made->isAscii && c.unicode() < 0x80;
        if (made->isAscii)
            made->ascii = made->folded.toLatin1();
        sqlite3_set_auxdata(ctx, 0, made, [](void* p) { delete static_cast<LikePattern*>(p); });
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_int(ctx, sqltext::like(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
            return;
        }
    }
    if (pattern->matchesAll) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int len = sqlite3_value_bytes(argv[1]);
    if (pattern->isAscii && text && isAscii(text, len)) {
        sqlite3_result_int(ctx, likeAscii(pattern->ascii.constData(), int(pattern->ascii.size()), text, len));
        return;
    }
    sqlite3_result_int(ctx, sqltext::likeFoldedPatternUtf8(pattern->folded, text, len) ? 1 : 0);
}

double roundHalfEven(double x, int digits)
{
    // Beyond 2^52 a double has no fraction left to round; NaN and infinity stay what they are.
    constexpr double noFraction = 4503599627370496.0;
    if (!std::isfinite(x) || digits > 15 || std::fabs(x) >= noFraction)
        return x;
    const double scale = std::pow(10.0, digits);
    const double v = x * scale;
    if (!std::isfinite(v) || std::fabs(v) >= noFraction)
        return x;
    double whole = std::floor(v);
    const double frac = v - whole;
    // Only binary noise counts as a half: a tolerance proportional to |v| at 1e-9 took amounts of a
    // million with 0.41 of a cent for halves.
    const double tolerance = std::max(1e-9, std::fabs(v) * 1e-12);
    if (std::fabs(frac - 0.5) < tolerance)
        whole += std::fmod(whole, 2.0) != 0.0 ? 1.0 : 0.0;
    else if (frac > 0.5)
        whole += 1.0;
    return whole / scale;
}

void roundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, roundHalfEven(sqlite3_value_double(argv[0]), digits));
}

// ROUNDM(units): an amount in ten-thousandths rounded to whole cents, halves to even. An amount
// beyond the 64-bit count is an error of the statement, never a wrapped or zero result.
void roundMoneyFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
            sqlite3_result_int64(ctx, Money::fromUnits(sqlite3_value_int64(argv[0])).round2().units());
            return;
        }
        // A double of ten-thousandths: rounded once, at the cent.
        const double cents = roundHalfEven(sqlite3_value_double(argv[0]) / 100.0, 0);
        constexpr double limit = 92233720368547758.0; // cents whose units fit 64 bits
        if (!(cents > -limit && cents < limit))
            throw ValueError(numbers::outOfRangeMessage());
        sqlite3_result_int64(ctx, (Money::fromUnits(sqlite3_int64(cents)) * 100).units());
    } catch (const DbError&) {
        sqlite3_result_error(ctx, "integer overflow", -1);
    }
}

} // namespace

int registerSqlFunctions(sqlite3* h)
{
    int rc = sqlite3_create_collation(h, "UNOCASE", SQLITE_UTF8, nullptr, collateNoCase);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Function
    {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    const Function functions[] = {{"like", 2, likeFunction},
                                  {"like", 3, likeFunction},
                                  {"round", 1, roundFunction},
                                  {"round", 2, roundFunction},
                                  {"roundm", 1, roundMoneyFunction}};
    for (const Function& f : functions)
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(h, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr);
    return rc;
}

} // namespace velmora
