// The collation UNOCASE and LIKE registered on SQLite connections, against the comparison the
// inventory files were ordered by so far: QStringView::compare without case over UTF-16. An index
// of an existing file stays valid only while every pair compares the same.
#include "data/Database.h"
#include "data/SqlFunctions.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace velmora;

namespace {

// The comparison the files were ordered by until now, kept here as the reference.
int referenceCollation(void*, int lenA, const void* a, int lenB, const void* b)
{
    // SQLite passes the lengths in bytes, and halving them gives UTF-16 units.
    // SQLITE_UTF16_ALIGNED in the registration makes the pointers suitably aligned for char16_t.
    const QStringView sa(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView sb(static_cast<const char16_t*>(b), lenB / 2);
    // Callers reduce the result to its sign, so its magnitude is irrelevant.
    return sa.compare(sb, Qt::CaseInsensitive);
}

// SQLite evaluates "X LIKE Y" as like(Y, X), so argv[0] is the pattern and argv[1] the text, the
// same order sqltext::like takes.
void referenceLike(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Either operand null gives null, which value() later reads as -100.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto text = [](sqlite3_value* v) {
        // The text is fetched before its byte count, the order SQLite needs for the count to
        // describe the UTF-16 form. A null pointer becomes an empty QString.
        const auto* d = static_cast<const char16_t*>(sqlite3_value_text16(v));
        return d ? QString::fromUtf16(d, sqlite3_value_bytes16(v) / 2) : QString();
    };
    sqlite3_result_int(ctx, sqltext::like(text(argv[0]), text(argv[1])) ? 1 : 0);
}

struct Closer
{
    // Lets Handle close the connection when it goes out of scope, including on an early return.
    void operator()(sqlite3* h) const { sqlite3_close(h); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

// A connection with the reference functions (`reference`) or the program's.
Handle openConnection(const QString& path, bool reference)
{
    sqlite3* h = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &h) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    Handle out(h);
    int rc = SQLITE_OK;
    if (reference) {
        // The reference collation receives UTF-16 in native byte order, so SQLite converts stored
        // UTF-8 text before each call.
        rc = sqlite3_create_collation(h, "UNOCASE", SQLITE_UTF16_ALIGNED, nullptr, referenceCollation);
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(h, "like", 2, SQLITE_UTF8, nullptr, referenceLike, nullptr, nullptr);
    } else {
        rc = registerSqlFunctions(h);
    }
    // Any registration failure ends the run, since every test depends on both connections.
    if (rc != SQLITE_OK)
        qFatal("cannot register the functions");
    return out;
}

// The one value of a statement with the texts bound as ?1, ?2; null reads as -100.
int value(sqlite3* h, const char* sql, const QString& a, const QString& b)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(h));
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes when binding them.
    sqlite3_bind_text(st, 1, ua.constData(), int(ua.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, ub.constData(), int(ub.size()), SQLITE_TRANSIENT);
    // -100 lies outside the -1..1 and 0..1 results these statements give, so a null or a missing
    // row cannot be taken for a real result.
    int out = -100;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return out;
}

QStringList column(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(h));
    QStringList out;
    // The first column of each row, in the order the statement returns the rows.
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                 sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return out;
}

void exec(sqlite3* h, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK)
        qFatal("%s", err);
}

int sign(int v)
{
    // Maps any int to -1, 0 or 1. For example, sign(-7) is 0 - 1 = -1.
    return (v > 0) - (v < 0);
}

int ordered(const QString& a, const QString& b)
{
    // The expected order: Qt's caseless comparison over UTF-16, the same comparison as
    // referenceCollation.
    return sign(QStringView(a).compare(QStringView(b), Qt::CaseInsensitive));
}

int orderedUtf8(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    // The program's comparison, fed the UTF-8 bytes SQLite stores, so its sign can be checked
    // against ordered().
    return sign(sqltext::compareNoCaseUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size())));
}

// (a > b) - (a < b) turns the collation into -1, 0 or 1. For example, when a sorts first this is 0
// - 1 = -1. The explicit collate on the left operand makes both comparisons use UNOCASE.
const char* const CompareSql = "select (?1 collate UNOCASE > ?2) - (?1 collate UNOCASE < ?2)";
// ?2 is the text and ?1 the pattern, so value(h, LikeSql, pattern, text) binds them in the order
// the LIKE tests pass them.
const char* const LikeSql = "select ?2 like ?1";

// Characters that make the comparison interesting: ASCII of both cases, accents, letters outside
// ASCII that fold into it (Kelvin sign, long s), ß and its capital, dotted/dotless i, a character
// and a cased letter outside the BMP, NUL, the byte order mark, the final sigma, the wildcards.
const QString Alphabet = QStringLiteral("aAkKsSzZ0 _%áÁñÑéÉüÜßẞ\u212A\u017FİıÿŸΣσς\uFEFF") + QChar(0) +
                         QString::fromUcs4(U"\U0001F600\U00010400\U00010428");

QString randomText(QRandomGenerator& rng, int maxLength)
{
    // The length is drawn from 0 to maxLength inclusive. Each surrogate pair adds two units, so
    // the result can run past maxLength in UTF-16 units.
    const int n = int(rng.bounded(maxLength + 1));
    QString s;
    for (int i = 0; i < n; ++i) {
        // Half the characters ASCII, so texts of only ASCII come up often too.
        const int k = rng.bounded(2) ? int(rng.bounded(12)) : int(rng.bounded(qsizetype(Alphabet.size())));
        // A surrogate is taken with its pair.
        if (Alphabet.at(k).isLowSurrogate())
            s += Alphabet.mid(k - 1, 2);
        else if (Alphabet.at(k).isHighSurrogate())
            s += Alphabet.mid(k, 2);
        else
            s += Alphabet.at(k);
    }
    return s;
}

} // namespace

class TstSqlFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void collationOrdersAsBefore_data();
    void collationOrdersAsBefore();
    void collationRandomPairs();
    void indexOfAnOlderFileStaysValid();
    void likeMatchesAsBefore_data();
    void likeMatchesAsBefore();
    void likeRandomPatterns();
    void likeFoldsEveryCharacterAsBefore();

private:
    // Both connections are kept for the whole run: one registered with the reference functions,
    // the other with the program's.
    Handle m_reference;
    Handle m_program;
};

void TstSqlFunctions::initTestCase()
{
    // Each ":memory:" opening is its own empty database; the statements run against them need no
    // tables, only the registered functions.
    m_reference = openConnection(QStringLiteral(":memory:"), true);
    m_program = openConnection(QStringLiteral(":memory:"), false);
}

void TstSqlFunctions::collationOrdersAsBefore_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    const auto row = [](const char* name, const QString& a, const QString& b) { QTest::newRow(name) << a << b; };
    row("equal ascii", "Mesa", "mesa");
    row("ascii order", "MESA", "silla");
    row("ascii case only", "abc", "ABD");
    row("digits and letters", "A10", "a9");
    row("punctuation between cases", "a[", "AZ");
    row("underscore against letters", "a_", "AB");
    row("empty and empty", "", "");
    row("empty first", "", "a");
    row("prefix", "Mesa", "MESAS");
    row("prefix reversed", "MESAS", "mesa");
    row("accent against plain", "Sillón", "Sillon");
    row("accent cases", "SILLÓN", "sillón");
    row("accent against later ascii", "á", "b");
    row("accent in the middle", "cañón", "CANON");
    row("ñ against n", "ñ", "o");
    row("Ñ against ñ", "PEÑA", "peña");
    row("sharp s against ss", "straße", "STRASSE");
    row("capital sharp s", "ẞ", "ß");
    row("kelvin against k", "\u212A", "k");
    row("kelvin against K after prefix", "ab\u212Ax", "ABkx");
    row("kelvin against l", "\u212A", "l");
    row("long s against s", "\u017F", "S");
    row("long s against t", "ab\u017F", "abt");
    row("dotted capital i", "İ", "i");
    row("dotless i", "ı", "I");
    row("y with diaeresis", "ÿ", "Ÿ");
    row("final sigma", "ς", "Σ");
    row("ascii against non-ascii first", "z", "á");
    row("non-ascii against shorter", "é", "");
    row("embedded nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "a");
    row("embedded nul against control", QStringLiteral("a") + QChar(0), "a\u0001");
    row("byte order mark", QStringLiteral("\uFEFFa"), "a");
    row("byte order mark after ascii", "K", QStringLiteral("\uFEFF"));
    row("surrogate pair against bmp", QString::fromUcs4(U"\U0001F600"), "\uFFFD");
    row("deseret capital against small", QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010428"));
    row("surrogate against later bmp", QString::fromUcs4(U"x\U0001F600"), "X\uE000");
}

// The expected sign comes from Qt over UTF-16. The program's UTF-8 comparison must match it both
// ways round, and so must the collation on both connections.
void TstSqlFunctions::collationOrdersAsBefore()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const int expected = ordered(a, b);
    QCOMPARE(orderedUtf8(a, b), expected);
    QCOMPARE(orderedUtf8(b, a), -expected);
    QCOMPARE(value(m_reference.get(), CompareSql, a, b), expected);
    QCOMPARE(value(m_program.get(), CompareSql, a, b), expected);
}

void TstSqlFunctions::collationRandomPairs()
{
    // A fixed seed makes the generated pairs, and thus any failure, repeatable.
    QRandomGenerator rng(20261213);
    for (int i = 0; i < 200000; ++i) {
        // Mostly a shared prefix, so the comparison reaches the characters after it.
        const QString prefix = randomText(rng, 4);
        const QString a = prefix + randomText(rng, 4);
        const QString b = (rng.bounded(4) == 0 ? randomText(rng, 4) : prefix) + randomText(rng, 4);
        if (orderedUtf8(a, b) != ordered(a, b))
            QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(a, b)));
        // The SQL path is slower, so only every 50th pair, 4000 of the 200000, also goes through
        // both connections.
        if (i % 50 == 0)
            QCOMPARE(value(m_program.get(), CompareSql, a, b), value(m_reference.get(), CompareSql, a, b));
    }
}

// Builds an indexed file with the reference collation, then reopens it with the program's
// collation and checks that the index still agrees with the data.
void TstSqlFunctions::indexOfAnOlderFileStaysValid()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("older.edx"));
    QRandomGenerator rng(7);
    {
        const Handle older = openConnection(path, true);
        // Because the column is declared with collate UNOCASE, T_X is sorted by the reference
        // comparison when it is built.
        exec(older.get(), "create table T (ID integer primary key, X text collate UNOCASE);"
                          "create index T_X on T (X)");
        // One transaction covers all 20000 inserts, instead of one per statement.
        exec(older.get(), "begin");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(older.get(), "insert into T (X) values (?1)", -1, &st, nullptr);
        for (int i = 0; i < 20000; ++i) {
            const QByteArray x = randomText(rng, 10).toUtf8();
            sqlite3_bind_text(st, 1, x.constData(), int(x.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // Reset lets the same prepared insert run again with the next bound value.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(older.get(), "commit");
    }
    // Opened only after the block above has closed the older connection.
    const Handle now = openConnection(path, false);
    // integrity_check walks the index using this connection's collation, so a pair the two
    // comparisons order differently shows up as an error row instead of "ok".
    QCOMPARE(column(now.get(), "pragma integrity_check"), QStringList{QStringLiteral("ok")});
    // The index is walked in the order it was built in; sorting afresh gives the same order.
    const QStringList walked = column(now.get(), "select X from T indexed by T_X order by X, ID");
    const QStringList sorted = column(now.get(), "select X from T not indexed order by X, ID");
    QCOMPARE(walked.size(), 20000);
    QVERIFY(walked == sorted);
    // Lookups through the index find what a scan finds.
    for (const QString& x : {QStringLiteral("K"), QStringLiteral("\u212A"), QStringLiteral("ß"), QStringLiteral("Ñ")})
        QCOMPARE(value(now.get(), "select count(*) from T indexed by T_X where X >= ?1 and X < ?1 || 'a'", x, {}),
                 value(now.get(), "select count(*) from T not indexed where X >= ?1 and X < ?1 || 'a'", x, {}));
}

void TstSqlFunctions::likeMatchesAsBefore_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    const auto row = [](const char* name, const QString& p, const QString& t, bool m) {
        QTest::newRow(name) << p << t << m;
    };
    row("everything", QStringLiteral("%"), QStringLiteral("Mesa"), true);
    row("everything twice", QStringLiteral("%%"), QStringLiteral("Mesa"), true);
    row("everything over empty", QStringLiteral("%%"), QStringLiteral(""), true);
    row("empty pattern over empty", QStringLiteral(""), QStringLiteral(""), true);
    row("empty pattern over text", QStringLiteral(""), QStringLiteral("a"), false);
    row("contains ascii", QStringLiteral("%esa%"), QStringLiteral("MESA de madera"), true);
    row("case of pattern", QStringLiteral("%MESA%"), QStringLiteral("mesa"), true);
    row("no match", QStringLiteral("%silla%"), QStringLiteral("mesa"), false);
    row("underscore", QStringLiteral("m_sa"), QStringLiteral("MESA"), true);
    row("underscore too many", QStringLiteral("m__sa"), QStringLiteral("MESA"), false);
    row("underscore over accent", QStringLiteral("sill_n"), QStringLiteral("SILLÓN"), true);
    row("accent in pattern", QStringLiteral("%ón"), QStringLiteral("sillon"), false);
    row("accent both", QStringLiteral("%ÓN"), QStringLiteral("sillón"), true);
    row("ñ case", QStringLiteral("%peña%"), QStringLiteral("JUAN PEÑA"), true);
    row("ñ is not n", QStringLiteral("%pena%"), QStringLiteral("JUAN PEÑA"), false);
    row("sharp s against ss", QStringLiteral("%ss%"), QStringLiteral("straße"), false);
    row("sharp s pattern", QStringLiteral("%ß%"), QStringLiteral("STRASSE"), false);
    row("kelvin pattern", QStringLiteral("\u212A%"), QStringLiteral("kilo"), true);
    row("k pattern over kelvin", QStringLiteral("k%"), QStringLiteral("\u212Ailo"), true);
    row("long s pattern", QStringLiteral("\u017F%"), QStringLiteral("Silla"), true);
    row("backtracking", QStringLiteral("%a%b%c"), QStringLiteral("aXbXbXc"), true);
    row("backtracking fails", QStringLiteral("%a%b%c"), QStringLiteral("aXbXcXb"), false);
    row("trailing percent", QStringLiteral("abc%%"), QStringLiteral("ABC"), true);
    row("space inside", QStringLiteral("%mesa%roble%"), QStringLiteral("Mesa de ROBLE"), true);
    row("digits", QStringLiteral("%2024%"), QStringLiteral("01/02/2024"), true);
    row("percent of the text under a wildcard", QStringLiteral("%"), QStringLiteral("%ZkΣZ"), true);
    row("two wildcards over two percents", QStringLiteral("%%"), QStringLiteral("%%x"), true);
    row("wildcard then percent text", QStringLiteral("%0%"), QStringLiteral("50%"), true);
    // '_' stands for one UTF-16 unit, as it always has: a character outside the BMP takes two.
    row("underscore over a surrogate pair", QStringLiteral("_"), QString::fromUcs4(U"\U0001F600"), false);
    row("two underscores over a surrogate pair", QStringLiteral("__"), QString::fromUcs4(U"\U0001F600"), true);
    row("byte order mark over empty", QStringLiteral("\uFEFF"), QString(), false);
    row("byte order mark over itself", QStringLiteral("\uFEFF"), QStringLiteral("\uFEFF"), true);
    row("deseret case", QString::fromUcs4(U"\U00010400%"), QString::fromUcs4(U"\U00010428x"), true);
}

// Checks sqltext::like directly and through the LIKE operator on the program's connection, where
// value() returns 1 or 0.
void TstSqlFunctions::likeMatchesAsBefore()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(sqltext::like(pattern, text), matches);
    QCOMPARE(value(m_program.get(), LikeSql, pattern, text), matches ? 1 : 0);
}

void TstSqlFunctions::likeRandomPatterns()
{
    // The seed is fixed so that a failing pattern and text come up again on the next run.
    QRandomGenerator rng(42);
    // A statement keeps its pattern between rows: each pattern meets many texts in one statement.
    for (int p = 0; p < 400; ++p) {
        const QString pattern = randomText(rng, 5);
        sqlite3_stmt* mine = nullptr;
        sqlite3_prepare_v2(m_program.get(), "select ?2 like ?1", -1, &mine, nullptr);
        const QByteArray up = pattern.toUtf8();
        sqlite3_bind_text(mine, 1, up.constData(), int(up.size()), SQLITE_TRANSIENT);
        for (int t = 0; t < 200; ++t) {
            const QString text = randomText(rng, 8);
            const QByteArray ut = text.toUtf8();
            // Only ?2 is rebound; ?1 keeps its value across sqlite3_reset, because resetting a
            // statement does not clear its bindings.
            sqlite3_bind_text(mine, 2, ut.constData(), int(ut.size()), SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(mine), SQLITE_ROW);
            const int got = sqlite3_column_int(mine, 0);
            sqlite3_reset(mine);
            // The message adds the UTF-8 bytes in hex, so invisible characters such as NUL or the
            // byte order mark can be read.
            if (got != (sqltext::like(pattern, text) ? 1 : 0))
                QFAIL(qPrintable(QStringLiteral("\"%1\" like \"%2\" (UTF-8 %3 like %4)").arg(text, pattern, QString::fromLatin1(text.toUtf8().toHex()), QString::fromLatin1(pattern.toUtf8().toHex()))));
        }
        sqlite3_finalize(mine);
    }
    // Null stays null, as before.
    QCOMPARE(value(m_program.get(), "select null like ?1", QStringLiteral("%"), {}), -100);
    QCOMPARE(value(m_program.get(), "select ?1 like null", QStringLiteral("a"), {}), -100);
}

// A character of the text and the pattern folded as QString folds it match, for every character:
// the text is folded one character at a time, which has to agree with folding it whole.
void TstSqlFunctions::likeFoldsEveryCharacterAsBefore()
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_program.get(), "select ?2 like ?1", -1, &st, nullptr);
    // Every code point above ASCII: 1113984 values, of which 2048 surrogates are skipped.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        // Lone surrogates have no UTF-8 form, so they cannot be bound as text.
        if (QChar::isSurrogate(c))
            continue;
        const QString ch = QString::fromUcs4(&c, 1);
        // The text has a and B around the character, and the pattern A and b, so ASCII case
        // differs on both sides too.
        const QByteArray text = (QStringLiteral("a") + ch + QStringLiteral("B")).toUtf8();
        // The pattern holds the character already case-folded by QString. For example, for U+00C9
        // the text is "aÉB" and the pattern "Aéb".
        const QByteArray pattern = (QStringLiteral("A") + ch.toCaseFolded() + QStringLiteral("b")).toUtf8();
        sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const int got = sqlite3_column_int(st, 0);
        sqlite3_reset(st);
        if (got != 1)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
    }
    sqlite3_finalize(st);
}

QTEST_GUILESS_MAIN(TstSqlFunctions)
#include "tst_sql_functions.moc"
