/*
 * Tests Money, an exact amount kept as whole ten-thousandths, and the mask formatting behind
 * Money::format, formatMoney and formatNumber. Each data table pairs inputs, given as text and
 * read through the helper m, with the expected toString or display text, so every rounding can be
 * read off the rows. Two rounding rules are pinned. round2, parse, fromDouble and products round
 * half to even, while a mask shows amounts rounded half away from zero. The last case feeds the
 * accounting mask's output back to parse, which ties display and input together.
 */
#include "data/Money.h"

#include <QTest>

using velmora::Money;

namespace {

// Amounts in the tables are written as text: exact, and readable next to the expected output.
Money m(const QString& text)
{
    // Money::parse gives an empty optional for text it refuses. A mistyped table entry then stops
    // the whole run and names the text, so a bad row cannot pass unnoticed.
    const auto v = Money::parse(text);
    if (!v)
        qFatal("bad amount in test table: %s", qPrintable(text));
    return *v;
}

// Three sections split by semicolons: positive, negative in parentheses with no minus sign, and
// the text shown for zero. parse accepts all three forms back.
const QString kAccounting = QStringLiteral("###,##0.00;(###,##0.00);  -  ");

} // namespace

class TstMoney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void round2_data();
    void round2();
    void fromDouble_data();
    void fromDouble();
    void arithmeticIsExact();
    void parse_data();
    void parse();
    void formatMoney_data();
    void formatMoney();
    void formatNumber_data();
    void formatNumber();
    void displayedAmountParsesBack_data();
    void displayedAmountParsesBack();
};

void TstMoney::round2_data()
{
    // toString prints four decimals, hence the trailing zeros in every expected value even after
    // rounding to cents.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rounded");
    // In these four rows the dropped digit is exactly half, so the kept cent decides. 2.345 keeps
    // the even 4 and gives 2.34, while 2.355 moves the odd 5 up to the even 6. The sign does not
    // change the choice.
    QTest::newRow("half down to even") << "2.345"
                                       << "2.3400";
    QTest::newRow("half up to even") << "2.355"
                                     << "2.3600";
    QTest::newRow("negative half to even, down") << "-2.345"
                                                 << "-2.3400";
    QTest::newRow("negative half to even, up") << "-2.355"
                                               << "-2.3600";
    QTest::newRow("0.005 to zero") << "0.005"
                                   << "0.0000";
    QTest::newRow("0.015 up") << "0.015"
                              << "0.0200";
    QTest::newRow("0.025 down") << "0.025"
                                << "0.0200";
    // Half a cent below zero rounds to zero and is printed without a minus sign.
    QTest::newRow("-0.005 to zero") << "-0.005"
                                    << "0.0000";
    // Anything past the half decides directly. 2.3451 is above 2.345 and goes up; 2.3549 is below
    // 2.355 and goes down.
    QTest::newRow("just above half") << "2.3451"
                                     << "2.3500";
    QTest::newRow("just below half") << "2.3549"
                                     << "2.3500";
    QTest::newRow("negative just above half") << "-2.3451"
                                              << "-2.3500";
    // The 9 before the half is odd, so it rounds up, and the carry ripples through every nine into
    // a new leading digit.
    QTest::newRow("carry into whole") << "999999999.995"
                                      << "1000000000.0000";
    QTest::newRow("already two decimals") << "12.5"
                                          << "12.5000";
}

void TstMoney::round2()
{
    QFETCH(QString, amount);
    QFETCH(QString, rounded);
    QCOMPARE(m(amount).round2().toString(), rounded);
}

void TstMoney::fromDouble_data()
{
    // fromDouble rounds the double to four decimals, half to even at the fifth decimal.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("money");
    QTest::newRow("plain") << 12.5 << "12.5000";
    // As a double the sum is 0.30000000000000004. The stray digits lie far below the fourth
    // decimal and vanish.
    QTest::newRow("binary 0.1 + 0.2") << (0.1 + 0.2) << "0.3000";
    // 0.00005 keeps the even 0 and becomes zero. 0.00015 moves the odd 1 up to 0.0002, and the
    // negative row mirrors it.
    QTest::newRow("fifth decimal half, to even") << 0.00005 << "0.0000";
    QTest::newRow("fifth decimal half, up to even") << 0.00015 << "0.0002";
    QTest::newRow("negative fifth decimal half") << -0.00015 << "-0.0002";
    QTest::newRow("beyond half") << 1.23456 << "1.2346";
    QTest::newRow("large amount") << 1234567.8912 << "1234567.8912";
}

void TstMoney::fromDouble()
{
    QFETCH(double, value);
    QFETCH(QString, money);
    QCOMPARE(Money::fromDouble(value).toString(), money);
}

void TstMoney::arithmeticIsExact()
{
    // Multiplying by an int or by another Money gives the same exact result, whichever operand
    // comes first.
    QCOMPARE((m("12.5") * 3).toString(), QStringLiteral("37.5000"));
    QCOMPARE((m("3") * m("12.5")).toString(), QStringLiteral("37.5000"));
    // Ten thousand additions of a cent: a double drifts, ten-thousandths do not.
    Money sum;
    // Money() starts at zero. 10000 additions of 100 ten-thousandths make 1000000, exactly
    // fromWhole(100).
    for (int i = 0; i < 10000; ++i)
        sum += m("0.01");
    QCOMPARE(sum, Money::fromWhole(100));
    // Products keep four decimals: the extra digits of the exact product are rounded away half to
    // even, as the trailing notes trace.
    QCOMPARE((m("1.0001") * m("1.0001")).toString(), QStringLiteral("1.0002")); // 1.00020001
    QCOMPARE((m("0.0001") * m("0.5")).toString(), QStringLiteral("0.0000"));    // 0.00005, half to even
    QCOMPARE((m("0.0003") * m("0.5")).toString(), QStringLiteral("0.0002"));    // 0.00015, half to even
    // 0.125 is exact in binary, so 100 × 0.125 needs no rounding.
    QCOMPARE(m("100").mulDouble(0.125).toString(), QStringLiteral("12.5000"));
    // Ordering compares the signed amount, so a negative cent is below the default zero Money.
    QVERIFY(m("-0.01") < Money());
    // A qlonglong variant is read as the raw count of ten-thousandths, not as whole units: 375000
    // / 10000 = 37.5. An invalid QVariant reads as zero.
    QCOMPARE(Money::fromVariant(QVariant::fromValue<qlonglong>(375000)), m("37.5"));
    QCOMPARE(Money::fromVariant(QVariant()), Money());
}

void TstMoney::parse_data()
{
    // Invalid rows leave money empty; the parse slot compares it only when valid is true.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("money");
    // parse drops thousands separators and reads parentheses or a leading minus as negative. It
    // takes a dash, blank text or the accounting zero text as zero, so every form a mask displays
    // reads back.
    QTest::newRow("thousands") << "1,234.56" << true << "1234.5600";
    QTest::newRow("parentheses negative") << "(12.50)" << true << "-12.5000";
    QTest::newRow("parentheses with thousands") << "(1,234.56)" << true << "-1234.5600";
    QTest::newRow("minus") << "-12.5" << true << "-12.5000";
    QTest::newRow("dash is zero") << "-" << true << "0.0000";
    QTest::newRow("zero display text") << "  -  " << true << "0.0000";
    QTest::newRow("blank is zero") << "" << true << "0.0000";
    // A currency sign followed by a space is skipped.
    QTest::newRow("currency sign") << "$ 3" << true << "3.0000";
    QTest::newRow("no whole part") << ".5" << true << "0.5000";
    // Beyond four decimals parse rounds half to even. 0.12345 keeps the even 4, 0.12355 lifts the
    // odd 5, and 0.99999 carries into a whole 1.
    QTest::newRow("fifth decimal half to even") << "0.12345" << true << "0.1234";
    QTest::newRow("fifth decimal half to odd") << "0.12355" << true << "0.1236";
    QTest::newRow("beyond half") << "0.123451" << true << "0.1235";
    QTest::newRow("carry into whole") << "0.99999" << true << "1.0000";
    // A leftover letter, a second point, a point with no digits or a doubled sign makes the whole
    // text invalid; no part of it is accepted.
    QTest::newRow("letters") << "abc" << false << "";
    QTest::newRow("trailing letters") << "12a" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("point alone") << "." << false << "";
    QTest::newRow("double minus") << "--5" << false << "";
    // Fifteen whole digits are more than parse accepts.
    QTest::newRow("too many digits") << "123456789012345" << false << "";
}

void TstMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, money);
    // Only has_value and the dereference operators are used, so any optional-like result satisfies
    // the test.
    const auto parsed = Money::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(parsed->toString(), money);
}

void TstMoney::formatMoney_data()
{
    // The amount is given as text, and shown is the exact string the mask must produce for it.
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("acc positive") << kAccounting << "1234567.891"
                                  << "1,234,567.89";
    QTest::newRow("acc negative in parentheses") << kAccounting << "-1234.5"
                                                 << "(1,234.50)";
    QTest::newRow("acc zero as dash") << kAccounting << "0"
                                      << "  -  ";
    QTest::newRow("acc small") << kAccounting << "0.5"
                               << "0.50";
    // The display rounds half away from zero, unlike round2. 0.005 shows as 0.01 here, while
    // round2 makes it 0.00.
    QTest::newRow("acc shown rounds half away") << kAccounting << "0.005"
                                                << "0.01";
    // 999.995 shows as 1,000.00: the carry adds a digit and, with it, a thousands separator.
    QTest::newRow("acc carry") << kAccounting << "999.995"
                               << "1,000.00";
    // A remainder below the shown cents is zero on screen: the zero text, never "(0.00)".
    QTest::newRow("acc positive below a cent") << kAccounting << "0.0040"
                                               << "  -  ";
    QTest::newRow("acc negative below a cent") << kAccounting << "-0.0040"
                                               << "  -  ";
    // The trailing semicolon leaves an empty zero section. Zero then falls back to the positive
    // section instead of showing nothing.
    QTest::newRow("empty zero section uses the positive one") << "###,##0.00;(###,##0.00);"
                                                              << "0"
                                                              << "0.00";
    QTest::newRow("four decimals") << "###,##0.0000"
                                   << "37.5"
                                   << "37.5000";
    // A mask with no negative section puts a minus sign in front of the grouped digits.
    QTest::newRow("four decimals negative") << "###,##0.0000"
                                            << "-1234.5678"
                                            << "-1,234.5678";
    QTest::newRow("two decimals zero") << "###,##0.00"
                                       << "0"
                                       << "0.00";
    QTest::newRow("two decimals negative") << "###,##0.00"
                                           << "-5"
                                           << "-5.00";
    QTest::newRow("two decimals below thousand") << "###,##0.00"
                                                 << "999.99"
                                                 << "999.99";
    QTest::newRow("two decimals thousand") << "###,##0.00"
                                           << "1000"
                                           << "1,000.00";
    // With no zero section, a negative that rounds to 0.00 is shown unsigned.
    QTest::newRow("negative rounding to zero has no sign") << "###,##0.00"
                                                           << "-0.004"
                                                           << "0.00";
    // Grouping follows the mask: without a comma the digits run together.
    QTest::newRow("edit mask, no thousands") << "###0.00"
                                             << "1234.5"
                                             << "1234.50";
    QTest::newRow("edit mask negative") << "###0.00"
                                        << "-0.5"
                                        << "-0.50";
    // With no decimals, half away from zero applies to whole units. 1234567.5 shows as 1,234,568,
    // while 0.4 and -0.4 both show an unsigned 0.
    QTest::newRow("whole") << "###,##0"
                           << "1234567.5"
                           << "1,234,568";
    QTest::newRow("whole below half") << "###,##0"
                                      << "0.4"
                                      << "0";
    QTest::newRow("whole negative below half") << "###,##0"
                                               << "-0.4"
                                               << "0";
    QTest::newRow("largest amounts") << "###,##0.00"
                                     << "92233720368.54"
                                     << "92,233,720,368.54";
}

void TstMoney::formatMoney()
{
    QFETCH(QString, mask);
    QFETCH(QString, amount);
    QFETCH(QString, shown);
    // The free function and the member must agree for every row.
    QCOMPARE(velmora::formatMoney(m(amount), mask), shown);
    QCOMPARE(m(amount).format(mask), shown);
}

void TstMoney::formatNumber_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // formatNumber applies the same masks to doubles. Text after the digits, such as " %", is
    // copied as written, and the value is not scaled: 12.5 shows as 12.50 %.
    QTest::newRow("percent") << "##0.00 %" << 12.5 << "12.50 %";
    QTest::newRow("percent repeating") << "##0.00 %" << (100.0 / 3.0) << "33.33 %";
    QTest::newRow("percent zero") << "##0.00 %" << 0.0 << "0.00 %";
    QTest::newRow("percent with thousands") << "###,##0.00 %" << 100.0 << "100.00 %";
    // In binary 2.675 lies just below 2.675, yet the expected display is 2.68, the decimal as
    // typed.
    QTest::newRow("binary 2.675 shows as typed") << "###,##0.00" << 2.675 << "2.68";
    QTest::newRow("whole") << "###,##0" << 1234567.0 << "1,234,567";
    QTest::newRow("acc negative") << kAccounting << -2.5 << "(2.50)";
    QTest::newRow("acc zero") << kAccounting << 0.0 << "  -  ";
    // -0.0 compares equal to zero, so it takes the zero section as well.
    QTest::newRow("acc negative zero") << kAccounting << -0.0 << "  -  ";
    // Report totals kept as doubles can pass ten thousand million in small currencies.
    QTest::newRow("ten thousand million") << "###,##0" << 1e10 << "10,000,000,000";
    QTest::newRow("large with decimals") << "###,##0.00" << 98765432109.25 << "98,765,432,109.25";
    QTest::newRow("large negative") << kAccounting << -12345678901.5 << "(12,345,678,901.50)";
}

void TstMoney::formatNumber()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(velmora::formatNumber(value, mask), shown);
}

void TstMoney::displayedAmountParsesBack_data()
{
    // Every amount has at most two decimals, so the two-decimal mask shows it without rounding,
    // and the parsed text can equal the original exactly.
    QTest::addColumn<QString>("amount");
    QTest::newRow("positive") << "1234567.89";
    QTest::newRow("negative") << "-1234.5";
    QTest::newRow("zero") << "0";
    QTest::newRow("cents") << "0.07";
}

void TstMoney::displayedAmountParsesBack()
{
    QFETCH(QString, amount);
    // What a grid shows with the accounting mask is what the user may type back.
    const auto back = Money::parse(m(amount).format(kAccounting));
    QVERIFY(back.has_value());
    QCOMPARE(*back, m(amount));
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
