#include "data/SqlFunctions.h"

#include "data/Database.h"
#include "data/Money.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace sqltext {

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

namespace {
// Both texts already folded.
bool likeFolded(QStringView p, QStringView t)
{
    // Iterative wildcard match with backtracking on the last '%'.
    qsizetype pi = 0, ti = 0, starP = -1, starT = -1;
    while (ti < t.size()) {
        if (pi < p.size() && (p.at(pi) == u'_' || p.at(pi) == t.at(ti))) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p.at(pi) == u'%') {
            starP = pi++;
            starT = ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p.at(pi) == u'%')
        ++pi;
    return pi == p.size();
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

} // namespace sqltext

namespace {

QString textArg(sqlite3_value* v)
{
    const auto* data = static_cast<const char16_t*>(sqlite3_value_text16(v));
    const int bytes = sqlite3_value_bytes16(v);
    return data ? QString::fromUtf16(data, bytes / 2) : QString();
}

int collateNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QStringView sa(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView sb(static_cast<const char16_t*>(b), lenB / 2);
    return sa.compare(sb, Qt::CaseInsensitive);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // like(pattern, text [, escape]); the escape form is not used by the program. The folded
    // pattern is kept with the statement, so a search over many rows folds it once.
    auto* pattern = static_cast<QString*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new QString(sqltext::fold(textArg(argv[0])));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<QString*>(p); });
        pattern = static_cast<QString*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_int(ctx, sqltext::like(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
            return;
        }
    }
    if (*pattern == QLatin1String("%")) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    sqlite3_result_int(ctx, sqltext::likeFoldedPattern(*pattern, textArg(argv[1])) ? 1 : 0);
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
    int rc = sqlite3_create_collation(h, "UNOCASE", SQLITE_UTF16_ALIGNED, nullptr, collateNoCase);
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
