#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace velmora {

// A currency amount held as a whole count of ten-thousandths, like the Currency type of the
// inventory files: sums and products by integers are exact; anything involving a double says how
// it rounds.
namespace detail {
// Throws the program's error (a ValueError) for an amount outside the 64-bit count.
[[noreturn]] void throwMoneyOverflow();
} // namespace detail

// A currency amount held as a whole count of ten-thousandths, like the Currency type of the
// inventory files: sums and products by integers are exact; anything involving a double says how
// it rounds. Every operation is checked: a result beyond the 64-bit count throws a ValueError
// instead of wrapping.
class Money
{
public:
    static constexpr qint64 Scale = 10000;
    // The largest amount a stored money value may hold, 999,999,999.9999 (and its negative): the
    // sum of 100,000 such amounts still fits the 64-bit count, so totals here and in SQL never wrap.
    static constexpr qint64 MaxStoredUnits = 9'999'999'999'999;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromWhole(qint64 whole)
    {
        qint64 units = 0;
        if (__builtin_mul_overflow(whole, Scale, &units))
            detail::throwMoneyOverflow();
        return Money(units);
    }
    // Rounds half to even at the fourth decimal; NaN, infinity and amounts beyond the count throw.
    static Money fromDouble(double value);
    // Reads a stored or bound value: integers are ten-thousandths, doubles and texts are amounts.
    static Money fromVariant(const QVariant& v);
    static constexpr Money maxStored() { return Money(MaxStoredUnits); }

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(m_units); }
    bool isZero() const { return m_units == 0; }
    // Whether the amount fits a money column (see MaxStoredUnits).
    constexpr bool isStorable() const { return m_units >= -MaxStoredUnits && m_units <= MaxStoredUnits; }

    // Half to even at the second decimal, as the engine's ROUND(x, 2) does.
    Money round2() const;
    // Product with a double, rounded half to even at the fourth decimal.
    Money mulDouble(double factor) const;

    constexpr Money operator+(Money o) const
    {
        qint64 r = 0;
        if (__builtin_add_overflow(m_units, o.m_units, &r))
            detail::throwMoneyOverflow();
        return Money(r);
    }
    constexpr Money operator-(Money o) const
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(m_units, o.m_units, &r))
            detail::throwMoneyOverflow();
        return Money(r);
    }
    constexpr Money operator-() const { return Money() - *this; }
    constexpr Money operator*(qint64 n) const
    {
        qint64 r = 0;
        if (__builtin_mul_overflow(m_units, n, &r))
            detail::throwMoneyOverflow();
        return Money(r);
    }
    // Product of two amounts (quantity × cost typed as money), kept to four decimals, half to even.
    Money operator*(Money o) const;
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

    // Accepts "1,234.56", "-12.5", "(12.50)", "$ 3", and a dash or blank for zero; decimals beyond
    // the fourth are rounded half to even. Separators follow the rule of parseTyped().
    static std::optional<Money> parse(const QString& text);
    // Reads an amount typed by the user: the forms parse() accepts, but at most four decimals and
    // within the stored range; anything else throws a ValueError saying what is wrong.
    static Money parseTyped(const QString& text);
    // Formats with a display mask such as "###,##0.00;(###,##0.00);  -  ".
    QString format(const QString& mask) const;
    // Plain text with four decimals, trailing zeros kept: "37.5000".
    QString toString() const;

private:
    constexpr explicit Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// Half-to-even division of a signed 128-bit-safe quotient, shared by the rounding helpers.
qint64 divideHalfEven(qint64 numerator, qint64 denominator);

// Formats a number with a display mask of the kind the windows and reports use:
// up to three sections "positive;negative;zero", '#' and '0' digit places, ',' for thousands,
// '.' for the decimal point, anything else (quoted or not) literal. Rounds half away from zero.
QString formatNumber(double value, const QString& mask);
QString formatMoney(Money value, const QString& mask);

// Typed numbers, read by one rule everywhere: '.' before the decimals and ',' only between complete
// groups of three digits of the whole part ("1,234.56"), which is how every mask of the program
// shows numbers, whatever the machine's regional settings. The other convention is refused rather
// than misread: "12,5" and "1.234,56" are errors, not 125 and 1.2346. No exponents, no "inf"/"nan".
namespace numbers {
// The messages of a refused number, shared by every box.
QString notANumberMessage();
QString notAnIntegerMessage();
QString outOfRangeMessage();
QString tooManyDecimalsMessage(int decimals);
QString notPositiveMessage();
// A whole number of a 32-bit integer column; "2.0" is 2, "2.7" is refused. Throws ValueError.
qint32 parseInteger(const QString& text);
// How many units to take of a line: a whole number of at least 1, read as parseInteger() reads it.
// An empty text, 0 and negatives are refused rather than read as "nothing" or as their digits.
qint32 parseQuantity(const QString& text);
// A real number (percentages, rates) of at most 15 significant digits, so what is stored is what
// the box shows. Throws ValueError.
double parseReal(const QString& text);
} // namespace numbers

} // namespace velmora

Q_DECLARE_METATYPE(velmora::Money)
