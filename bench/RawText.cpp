#include "RawText.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Compares text as a plain UTF-8 case fold, not with the program's functions: ASCII
// folded in place, anything else through a Unicode case fold of the rest.
int collate(void*, int lenA, const void* a, int lenB, const void* b)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    const int n = std::min(lenA, lenB);
    for (int i = 0; i < n; ++i) {
        if ((x[i] | y[i]) & 0x80) {
            const QString sa =
                QString::fromUtf8(reinterpret_cast<const char*>(x + i), lenA - i).toCaseFolded();
            const QString sb =
                QString::fromUtf8(reinterpret_cast<const char*>(y + i), lenB - i).toCaseFolded();
            return sa.compare(sb);
        }
        const int cx = (x[i] >= 'A' && x[i] <= 'Z') ? x[i] + 32 : x[i];
        const int cy = (y[i] >= 'A' && y[i] <= 'Z') ? y[i] + 32 : y[i];
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    return lenA < lenB ? -1 : (lenA > lenB ? 1 : 0);
}

// LIKE's walk on the raw side, over units of either width: '%' any run, '_' one unit, any other
// unit `same` as the text's.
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

// The same plain fold, over UTF-16 units as SQL's LIKE has them; both texts folded already.
bool likeFolded(QStringView p, QStringView t)
{
    return likeMatch(p.data(), p.size(), t.data(), t.size(), [](QChar a, QChar b) { return a == b; });
}

bool likeAscii(const unsigned char* p, int plen, const unsigned char* t, int tlen)
{
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    return likeMatch(p, plen, t, tlen, [&](unsigned char a, unsigned char b) { return fold(a) == fold(b); });
}

void like(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = sqlite3_value_text(argv[0]);
    const int plen = sqlite3_value_bytes(argv[0]);
    const auto* t = sqlite3_value_text(argv[1]);
    const int tlen = sqlite3_value_bytes(argv[1]);
    bool ascii = true;
    for (int i = 0; i < plen && ascii; ++i)
        ascii = p[i] < 0x80;
    for (int i = 0; i < tlen && ascii; ++i)
        ascii = t[i] < 0x80;
    if (ascii) {
        sqlite3_result_int(ctx, likeAscii(p, plen, t, tlen));
        return;
    }
    const QString fp = QString::fromUtf8(reinterpret_cast<const char*>(p), plen).toCaseFolded();
    const QString ft = QString::fromUtf8(reinterpret_cast<const char*>(t), tlen).toCaseFolded();
    sqlite3_result_int(ctx, likeFolded(fp, ft));
}

} // namespace

namespace bench {

void registerPlainText(sqlite3* h)
{
    sqlite3_create_collation(h, "UNOCASE", SQLITE_UTF8, nullptr, collate);
    sqlite3_create_function(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, like, nullptr,
                            nullptr);
}

} // namespace bench
