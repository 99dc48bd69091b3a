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
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromWhole(qint64 whole) { return Money(whole * Scale); }
    // Rounds half to even at the fourth decimal.
    static Money fromDouble(double value);
    // Reads a stored or bound value: integers are ten-thousandths, doubles and texts are amounts.
    static Money fromVariant(const QVariant& v);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(m_units); }
    bool isZero() const { return m_units == 0; }

    // Half to even at the second decimal, as the engine's ROUND(x, 2) does.
    Money round2() const;
    // Product with a double, rounded half to even at the fourth decimal.
    Money mulDouble(double factor) const;

    constexpr Money operator+(Money o) const { return Money(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return Money(m_units - o.m_units); }
    constexpr Money operator-() const { return Money(-m_units); }
    constexpr Money operator*(qint64 n) const { return Money(m_units * n); }
    // Product of two amounts (quantity × cost typed as money), kept to four decimals, half to even.
    Money operator*(Money o) const;
    Money& operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

    // Accepts "1,234.56", "-12.5", "(12.50)", "$ 3", and a dash or blank for zero.
    static std::optional<Money> parse(const QString& text);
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

} // namespace velmora

Q_DECLARE_METATYPE(velmora::Money)
