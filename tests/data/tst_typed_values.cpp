/*
 * Checks that values typed or handed to the code reach the inventory file exactly, or are refused
 * with a fixed Spanish message, and that nothing wraps or is misread. Each data-driven test pairs
 * a _data method with a test method. The _data method builds rows of input, expected result and
 * expected refusal. The test method fetches one row, drives the code and catches ValueError or
 * DbError to tell acceptance from refusal. Field values go through a Dataset opened on a fresh
 * TempInventory, quantities through numbers::parseQuantity, Money operators are called directly,
 * and the roundm and round SQL functions run through Database::scalar. Money is counted in integer
 * units of one ten-thousandth, so 1,234.56 is held as 12345600.
 */
#include "TempInventory.h"

#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Money.h"

#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace velmora;
using velmora::test::TempInventory;

namespace {

// Expected refusal texts, compared whole, so a change in the messages under test must be matched
// here.
const QString kBadDate = QStringLiteral("La fecha no es válida.");
const QString kRange = QStringLiteral("El valor está fuera del rango permitido.");
const QString kInteger = QStringLiteral("El valor debe ser un número entero.");
const QString kNumber =
    QStringLiteral("El valor no es un número válido. Use el punto para los decimales y la coma "
                   "solo para separar los miles, por ejemplo 1,234.56.");
const QString kFourDecimals = QStringLiteral("El valor tiene demasiados decimales (como máximo 4).");
const QString kNotPositive = QStringLiteral("La cantidad debe ser mayor que cero.");

// Limits of the unit count a Money holds; the arithmetic rows probe one step inside and one step
// past each of them.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

// Values given to a field are stored exactly or refused with a message; nothing wraps or is misread.
class TstTypedValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setValueStoresExactlyOrRefuses_data();
    void setValueStoresExactlyOrRefuses();
    void quantityIsAWholeNumberAboveZero_data();
    void quantityIsAWholeNumberAboveZero();
    void moneyArithmeticIsCheckedAtItsLimits_data();
    void moneyArithmeticIsCheckedAtItsLimits();
    void storedMoneyRangeSumsWithoutOverflow();
    void moneyFromDoubleRefusesWhatHasNoCount();
    void sqlRoundingAtItsLimits_data();
    void sqlRoundingAtItsLimits();
};

// Each row names a DTRESP column, the value handed to Dataset::setValue, the text the file should
// then hold (null when the field is emptied) and the refusal expected; an empty refusal means the
// value must be accepted.
void TstTypedValues::setValueStoresExactlyOrRefuses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("stored"); // as the file holds it; invalid when refused
    QTest::addColumn<QString>("refusal");
    // Typed input is wrapped as a QString variant, so it reaches setValue as text rather than as a
    // number.
    const auto text = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
    // A default QVariant marks a refused row; with a refusal set, the stored column is never read.
    const QVariant refused;
    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // Dates, typed as the boxes show them or given as dates.
    row("date typed") << "FECHAINGRESO" << text("05/03/14") << text("2014-03-05") << QString();
    row("date four-digit year") << "FECHAINGRESO" << text("05/03/2014") << text("2014-03-05") << QString();
    // Two-digit years split at 50: 49 reads as 2049, and 50, in the row below, reads as 1950.
    row("date last two-digit 2000s") << "FECHAINGRESO" << text("31/12/49") << text("2049-12-31") << QString();
    row("date first two-digit 1900s")
        << "FECHAINGRESO" << text("01/01/50") << text("1950-01-01") << QString();
    row("date leap day") << "FECHAINGRESO" << text("29/02/24") << text("2024-02-29") << QString();
    row("date stored form") << "FECHAINGRESO" << text("2014-03-05") << text("2014-03-05") << QString();
    // Empty text clears the field, so the file holds NULL, which the test tells apart from an
    // empty string.
    row("date empty") << "FECHAINGRESO" << text("") << QVariant() << QString();
    row("date 31 February") << "FECHAINGRESO" << text("31/02/07") << refused << kBadDate;
    row("date 29 February not leap") << "FECHAINGRESO" << text("29/02/23") << refused << kBadDate;
    // The day comes first, so 12/13/14 asks for month 13 and is refused rather than read as
    // December 13.
    row("date month 13") << "FECHAINGRESO" << text("12/13/14") << refused << kBadDate;
    row("date zeros") << "FECHAINGRESO" << text("00/00/00") << refused << kBadDate;
    row("date one digit") << "FECHAINGRESO" << text("1") << refused << kBadDate;
    row("date letters") << "FECHAINGRESO" << text("ab12") << refused << kBadDate;
    row("date negative year") << "FECHAINGRESO" << text("01/01/-5") << refused << kBadDate;
    row("date three-digit year") << "FECHAINGRESO" << text("01/01/201") << refused << kBadDate;
    // Dates given as QDate are held to four-digit years: 99999 and 50 are refused, while
    // 9999-12-31 is kept.
    row("date year 99999") << "FECHAINGRESO" << QVariant(QDate(99999, 1, 1)) << refused << kBadDate;
    row("date year 50") << "FECHAINGRESO" << QVariant(QDate(50, 1, 1)) << refused << kBadDate;
    row("date year 9999") << "FECHAINGRESO" << QVariant(QDate(9999, 12, 31)) << text("9999-12-31")
                          << QString();

    // Integers: 32 bits, whole, never through a double.
    row("integer") << "CANTIDAD" << text("7") << QVariant(7) << QString();
    row("integer grouped") << "CANTIDAD" << text("1,234") << QVariant(1234) << QString();
    // The whole signed 32-bit range is accepted; -2147483647 - 1 spells the smallest int without a
    // literal that does not fit in int.
    row("integer largest") << "CANTIDAD" << text("2147483647") << QVariant(2147483647) << QString();
    row("integer smallest") << "CANTIDAD" << text("-2147483648") << QVariant(-2147483647 - 1) << QString();
    // Decimal text is accepted for an integer only when its fraction is zero: 2.00 stores 2, while
    // 2.7 below is refused.
    row("integer whole with zeros") << "CANTIDAD" << text("2.00") << QVariant(2) << QString();
    row("integer empty") << "CANTIDAD" << text("") << QVariant() << QString();
    row("integer beyond 32 bits") << "CANTIDAD" << text("2147483648") << refused << kRange;
    row("integer 99,999,999,999") << "CANTIDAD" << text("99,999,999,999") << refused << kRange;
    row("integer int64 max text") << "CANTIDAD" << text("9223372036854775807") << refused << kRange;
    row("integer int64 max") << "CANTIDAD" << QVariant(kMax) << refused << kRange;
    // Exponent notation is not an accepted form, so the text 1e20 gets the format message, while
    // the double 1e20 further down gets the range message.
    row("integer exponent") << "CANTIDAD" << text("1e20") << refused << kNumber;
    row("integer decimals typed") << "CANTIDAD" << text("2.7") << refused << kInteger;
    row("integer decimals given") << "CANTIDAD" << QVariant(2.7) << refused << kInteger;
    row("integer double beyond") << "CANTIDAD" << QVariant(1e20) << refused << kRange;
    // A comma not followed by a group of three digits is a format error, so 12,5 is read neither
    // as 125 nor as 12.5.
    row("integer comma decimal") << "CANTIDAD" << text("12,5") << refused << kNumber;

    // Money: four decimals, nine whole digits, '.' for decimals and ',' for thousands only.
    row("money grouped") << "COSTO" << text("1,234.56") << QVariant(qlonglong(12345600)) << QString();
    // The accounting form in parentheses is negative: (12.50) is -12.50 × 10000 = -125000 units.
    row("money accounting negative") << "COSTO" << text("(12.50)") << QVariant(qlonglong(-125000))
                                     << QString();
    row("money four decimals") << "COSTO" << text("0.0001") << QVariant(qlonglong(1)) << QString();
    // Zeros past the fourth decimal are dropped rather than counted; a nonzero fifth digit, as in
    // 1.23456 below, is refused.
    row("money trailing zeros") << "COSTO" << text("12.50000") << QVariant(qlonglong(125000)) << QString();
    // The ceiling is nine whole digits and four decimals, 999,999,999.9999 or 9999999999999 units;
    // Money::maxStored() is that same amount, and one unit more is refused.
    row("money largest") << "COSTO" << text("999,999,999.9999") << QVariant(qlonglong(9999999999999))
                         << QString();
    row("money as Money") << "COSTO" << QVariant::fromValue(Money::maxStored())
                          << QVariant(qlonglong(9999999999999)) << QString();
    row("money comma decimal") << "COSTO" << text("12,5") << refused << kNumber;
    row("money other convention") << "COSTO" << text("1.234,56") << refused << kNumber;
    row("money letters") << "COSTO" << text("12a") << refused << kNumber;
    row("money fifth decimal") << "COSTO" << text("1.23456") << refused << kFourDecimals;
    row("money ten whole digits") << "COSTO" << text("1000000000") << refused << kRange;
    row("money fifteen digits") << "COSTO" << text("99,999,999,999,999") << refused << kRange;
    row("money beyond as Money") << "COSTO" << QVariant::fromValue(Money::maxStored() + Money::fromUnits(1))
                                 << refused << kRange;
    // A double too large to count is refused for its range, while NaN is refused as no number at
    // all.
    row("money huge double") << "COSTO" << QVariant(1e300) << refused << kRange;
    row("money NaN") << "COSTO" << QVariant(std::nan("")) << refused << kNumber;

    // Reals (the depreciation percentage): finite, at most 15 digits.
    row("real") << "PORDEPREC" << text("12.5") << QVariant(12.5) << QString();
    // Reals are stored as doubles, and thousands commas are accepted here as they are for money.
    row("real grouped") << "PORDEPREC" << text("1,000.25") << QVariant(1000.25) << QString();
    row("real empty") << "PORDEPREC" << text("") << QVariant() << QString();
    row("real inf typed") << "PORDEPREC" << text("inf") << refused << kNumber;
    row("real nan typed") << "PORDEPREC" << text("nan") << refused << kNumber;
    // Typed 1e308 is refused for its exponent, while the same number given as a double is refused
    // for its range.
    row("real exponent") << "PORDEPREC" << text("1e308") << refused << kNumber;
    row("real comma decimal") << "PORDEPREC" << text("12,5") << refused << kNumber;
    row("real infinity") << "PORDEPREC" << QVariant(std::numeric_limits<double>::infinity()) << refused
                         << kNumber;
    row("real NaN") << "PORDEPREC" << QVariant(std::nan("")) << refused << kNumber;
    row("real huge") << "PORDEPREC" << QVariant(1e308) << refused << kRange;
    // Sixteen significant digits, one more than the limit of fifteen, gets its own message naming
    // 15.
    row("real sixteen digits") << "PORDEPREC" << text("0.1234567890123456") << refused
                               << QStringLiteral("El valor tiene demasiados decimales (como máximo 15).");
}

// Seeds one DTRESP row and reads the chosen column as text before any change. It then edits that
// row through a Dataset and sets the value. A ValueError from setValue marks a refusal; otherwise
// the row is posted and the stored value is read back.
void TstTypedValues::setValueStoresExactlyOrRefuses()
{
    QFETCH(QString, field);
    QFETCH(QVariant, given);
    QFETCH(QVariant, stored);
    QFETCH(QString, refusal);
    TempInventory inv;
    Database& db = inv.db();
    // The seeded values differ from every stored text the accepted rows expect, so a value that
    // never reaches the file cannot pass.
    db.exec(QStringLiteral(
        "insert into DTRESP (CODDETALLE, CODTARJETA, CANTIDAD, COSTO, PORDEPREC, FECHAINGRESO) "
        "values (1, 1, 3, 50000, 10.0, '2010-06-01')"));
    // The column name is quoted as an identifier, so every field in the data is read the same way.
    const QString read = QStringLiteral("select \"%1\" from DTRESP where CODDETALLE = 1").arg(field);
    const QVariant before = db.scalar(read);

    Dataset ds(db, QStringLiteral("DTAR"));
    ds.setSql(QStringLiteral("select * from DTRESP"));
    ds.setUpdateTable(QStringLiteral("DTRESP"));
    ds.open();
    ds.edit();
    try {
        ds.setValue(field, given);
        // Reaching here with a refusal expected means setValue took a value it had to refuse,
        // which fails the row.
        QVERIFY2(refusal.isEmpty(), "the value was taken");
        ds.post();
        const QVariant now = db.scalar(read);
        // Nullness is compared separately, because NULL and an empty string both print as empty
        // text.
        QCOMPARE(now.isNull(), stored.isNull());
        QCOMPARE(now.toString(), stored.toString());
    } catch (const ValueError& e) {
        QCOMPARE(e.message(), refusal);
        // The row keeps what it held, in the buffer and in the file.
        QCOMPARE(ds.value(field).toString(), before.toString());
        ds.post();
        QCOMPARE(db.scalar(read).toString(), before.toString());
    }
}

void TstTypedValues::quantityIsAWholeNumberAboveZero_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("quantity"); // 0 when refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("plain") << "2" << 2 << QString();
    // Surrounding spaces are trimmed and thousands commas accepted, up to the largest 32-bit int.
    QTest::newRow("spaces around") << " 12 " << 12 << QString();
    QTest::newRow("grouped") << "1,000" << 1000 << QString();
    QTest::newRow("largest") << "2147483647" << 2147483647 << QString();
    // "-5" lost its sign and moved the whole line of 5.
    QTest::newRow("negative") << "-5" << 0 << kNotPositive;
    // Zero, minus zero and empty text get the same "above zero" message as a negative.
    QTest::newRow("zero") << "0" << 0 << kNotPositive;
    QTest::newRow("minus zero") << "-0" << 0 << kNotPositive;
    QTest::newRow("empty") << "" << 0 << kNotPositive;
    // Letters were answered with "demasiado grande".
    QTest::newRow("letters") << "abc" << 0 << kNumber;
    QTest::newRow("digits and letters") << "1a2" << 0 << kNumber;
    // A sign may only lead, so 5- is a format error.
    QTest::newRow("sign after") << "5-" << 0 << kNumber;
    QTest::newRow("decimals") << "2.5" << 0 << kInteger;
    // 2,5 is not a thousands group, so it is a format error, while 2.5 parses and is then refused
    // as not whole.
    QTest::newRow("comma decimal") << "2,5" << 0 << kNumber;
    QTest::newRow("beyond 32 bits") << "2147483648" << 0 << kRange;
    QTest::newRow("eleven digits") << "99999999999" << 0 << kRange;
}

// got starts at 0 and stays 0 when parseQuantity throws, so both columns are checked on every row:
// a refused row must throw exactly its message, and an accepted row must throw nothing.
void TstTypedValues::quantityIsAWholeNumberAboveZero()
{
    QFETCH(QString, typed);
    QFETCH(int, quantity);
    QFETCH(QString, refusal);
    QString thrown;
    int got = 0;
    try {
        got = numbers::parseQuantity(typed);
    } catch (const ValueError& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, refusal);
    QCOMPARE(got, quantity);
}

void TstTypedValues::moneyArithmeticIsCheckedAtItsLimits_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<qlonglong>("a");
    QTest::addColumn<qlonglong>("b");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<qlonglong>("result");
    QTest::newRow("sum to the top") << "+" << kMax - 1 << 1LL << false << kMax;
    QTest::newRow("sum past the top") << "+" << kMax << 1LL << true << 0LL;
    QTest::newRow("sum past the bottom") << "+" << kMin << -1LL << true << 0LL;
    QTest::newRow("difference to the bottom") << "-" << kMin + 1 << 1LL << false << kMin;
    QTest::newRow("difference past the bottom") << "-" << kMin << 1LL << true << 0LL;
    // 0 - kMin would be 2^63, one past kMax.
    QTest::newRow("difference past the top") << "-" << 0LL << kMin << true << 0LL;
    // kMin has no positive counterpart in 64 bits, so negating it must throw.
    QTest::newRow("negated bottom") << "neg" << kMin << 0LL << true << 0LL;
    // Quantity 1000 × cost 99,999,999,999,999 wrapped to 387,582,001,967,421.2736.
    QTest::newRow("quantity times cost") << "*n" << 999999999999990000LL << 1000LL << true << 0LL;
    // kMax / 2 × 2 is kMax - 1, still in range.
    QTest::newRow("times integer at the top") << "*n" << kMax / 2 << 2LL << false << (kMax / 2) * 2;
    QTest::newRow("times integer bottom by -1") << "*n" << kMin << -1LL << true << 0LL;
    // Amount times amount is divided by the scale: 1,000,000.0000 × 1,000,000.0000 is 10000000000
    // × 10000000000 / 10000 = 1e16 units.
    QTest::newRow("product of amounts")
        << "*m" << 10000000000LL << 10000000000LL << false << 10000000000000000LL;
    // kMax × 20000 / 10000 is twice kMax, so it must be refused.
    QTest::newRow("product of amounts too large") << "*m" << kMax << 20000LL << true << 0LL;
    // fromWhole multiplies by Money::Scale; kMax / Scale whole units is the largest count that
    // still fits, and one more overflows.
    QTest::newRow("whole units") << "whole" << kMax / Money::Scale << 0LL << false
                                 << (kMax / Money::Scale) * Money::Scale;
    QTest::newRow("whole units too large") << "whole" << kMax / Money::Scale + 1 << 0LL << true << 0LL;
    // round2 rounds to cents, multiples of 100 units: kMax ends in 807, so its nearest cent is
    // kMax - 7; kMin ends in 808 and goes to kMin + 8; neither crosses a limit.
    QTest::newRow("cents at the top") << "round2" << kMax << 0LL << false << kMax - 7;
    QTest::newRow("cents at the bottom") << "round2" << kMin << 0LL << false << kMin + 8;
}

// Runs one operator on Money built from raw unit counts. A ValueError must carry the range message
// and may only come in the rows marked to overflow.
void TstTypedValues::moneyArithmeticIsCheckedAtItsLimits()
{
    QFETCH(QString, op);
    QFETCH(qlonglong, a);
    QFETCH(qlonglong, b);
    QFETCH(bool, overflows);
    QFETCH(qlonglong, result);
    const Money x = Money::fromUnits(a), y = Money::fromUnits(b);
    try {
        Money r;
        if (op == u"+")
            r = x + y;
        else if (op == u"-")
            r = x - y;
        else if (op == u"neg")
            r = -x;
        else if (op == u"*n")
            r = x * b;
        else if (op == u"*m")
            r = x * y;
        else if (op == u"whole")
            r = Money::fromWhole(a);
        else
            r = x.round2();
        // When an operation that had to throw returns instead, the failure text shows what it
        // produced.
        QVERIFY2(!overflows, qPrintable(QStringLiteral("gave %1").arg(r.toString())));
        QCOMPARE(r.units(), result);
    } catch (const ValueError& e) {
        QVERIFY(overflows);
        QCOMPARE(e.message(), kRange);
    }
    // The compound forms are checked as well.
    if (op == u"+" || op == u"-") {
        // += and -= must throw in the same rows as + and -, and a throw must leave the left
        // operand as it was.
        Money c = x;
        bool threw = false;
        try {
            if (op == u"+")
                c += y;
            else
                c -= y;
        } catch (const ValueError&) {
            threw = true;
        }
        QCOMPARE(threw, overflows);
        if (threw)
            QCOMPARE(c, x);
    }
}

void TstTypedValues::storedMoneyRangeSumsWithoutOverflow()
{
    // A hundred thousand lines at the largest storable amount, either sign, still add up.
    Money sum;
    for (int i = 0; i < 100000; ++i)
        sum += Money::maxStored();
    // 100000 × 9999999999999 = 999,999,999,999,900,000 units, about a ninth of kMax, so the
    // running sum stays exact.
    QCOMPARE(sum.units(), Money::MaxStoredUnits * 100000);
    // Money::parse gives a value that tests false both for a comma not followed by three digits
    // and for the other decimal convention.
    QVERIFY(!Money::parse(QStringLiteral("12,5"))); // misread before as 125
    QVERIFY(!Money::parse(QStringLiteral("1.234,56")));

    // And so does the engine's SUM over such lines.
    TempInventory inv;
    Database& db = inv.db();
    {
        // The thousand inserts are committed together through one Transaction.
        Transaction t(db);
        for (int i = 0; i < 1000; ++i)
            db.exec(QStringLiteral("insert into DTRESP (CODTARJETA, IMPORTE) values (1, :v)"),
                    {{QStringLiteral("v"), -Money::MaxStoredUnits}});
        t.commit();
    }
    // 1000 rows of -9999999999999 sum to -9,999,999,999,999,000, well inside 64 bits, and the
    // engine must return that exact integer.
    QCOMPARE(db.scalar(QStringLiteral("select sum(IMPORTE) from DTRESP")).toLongLong(),
             -Money::MaxStoredUnits * 1000);
}

void TstTypedValues::moneyFromDoubleRefusesWhatHasNoCount()
{
    // No case has a unit count in range: NaN and the infinities have no value, 1e300 and -1e15 ×
    // 10000 lie past the 64-bit limits, and 922337203685477.6 is just above kMax / 10000 =
    // 922337203685477.5807.
    const double cases[] = {std::nan(""),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1e300,
                            922337203685477.6,
                            -1e15};
    for (double d : cases) {
        bool threw = false;
        try {
            Money::fromDouble(d);
        } catch (const ValueError& e) {
            threw = true;
            QCOMPARE(e.message(), kRange);
        }
        QVERIFY2(threw, qPrintable(QString::number(d)));
    }
    // 12345.6789 × 10000 gives exactly 123456789 units.
    QCOMPARE(Money::fromDouble(12345.6789).units(), 123456789LL);
    // mulDouble throws ValueError for a product past the limits; 1000 × 1e300 has no unit count.
    QVERIFY_THROWS_EXCEPTION(ValueError, Money::fromWhole(1000).mulDouble(1e300));
}

void TstTypedValues::sqlRoundingAtItsLimits_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("result"); // invalid: the statement is refused as out of range
    // roundm works in units and rounds to cents half to even: 12350 units is 1.2350, halfway, and
    // goes to the even cent 1.24, or 12400 units; 12250.0 likewise goes to 1.22.
    QTest::newRow("cents half to even")
        << "roundm(:v)" << QVariant(qlonglong(12350)) << QVariant(qlonglong(12400));
    QTest::newRow("cents of a double") << "roundm(:v)" << QVariant(12250.0) << QVariant(qlonglong(12200));
    // At the limits, roundm gives the same unit counts as Money::round2.
    QTest::newRow("cents at the top") << "roundm(:v)" << QVariant(kMax) << QVariant(qlonglong(kMax - 7));
    QTest::newRow("cents at the bottom") << "roundm(:v)" << QVariant(kMin) << QVariant(qlonglong(kMin + 8));
    // A double too large for a unit count makes the statement fail with the range message rather
    // than return a value.
    QTest::newRow("cents of 1e300") << "roundm(:v)" << QVariant(1e300) << QVariant();
    QTest::newRow("cents of -1e300") << "roundm(:v)" << QVariant(-1e300) << QVariant();
    // round leaves huge doubles, which have no fractional digits to drop, as they are, and a digit
    // count past what a double holds changes nothing.
    QTest::newRow("round 1e300") << "round(:v, 2)" << QVariant(1e300) << QVariant(1e300);
    QTest::newRow("round 1e308") << "round(:v, 2)" << QVariant(1e308) << QVariant(1e308);
    QTest::newRow("round many digits") << "round(:v, 400)" << QVariant(0.125) << QVariant(0.125);
    // 0.125 is exact in binary, so rounding to two places is a true tie and goes to the even 0.12.
    QTest::newRow("round half to even") << "round(:v, 2)" << QVariant(0.125) << QVariant(0.12);
    // 9007199254740993.0 lies past 2^53, so the literal already becomes a double with no fraction,
    // and round must return it unchanged.
    QTest::newRow("round beyond fractions")
        << "round(:v)" << QVariant(9007199254740993.0) << QVariant(9007199254740993.0);
}

// Runs "select" plus the expression with :v bound. Results typed as double are compared as
// doubles, and the rest as 64-bit integers. A DbError is expected only for rows with an invalid
// result and must carry the range message.
void TstTypedValues::sqlRoundingAtItsLimits()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(QVariant, result);
    TempInventory inv;
    try {
        const QVariant got = inv.db().scalar(QStringLiteral("select ") + sql, {{QStringLiteral("v"), value}});
        QVERIFY2(result.isValid(), qPrintable(got.toString()));
        if (result.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), result.toDouble());
        else
            QCOMPARE(got.toLongLong(), result.toLongLong());
    } catch (const DbError& e) {
        QVERIFY2(!result.isValid(), qPrintable(e.message()));
        QCOMPARE(e.message(), kRange);
    }
}

QTEST_GUILESS_MAIN(TstTypedValues)
#include "tst_typed_values.moc"
