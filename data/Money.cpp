#include "data/Money.h"

#include <QRegularExpression>

#include <cmath>

namespace velmora {

qint64 divideHalfEven(qint64 numerator, qint64 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    qint64 q = numerator / denominator;
    qint64 r = numerator % denominator;
    if (r == 0)
        return q;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    const int sign = numerator < 0 ? -1 : 1;
    if (twice > denominator || (twice == denominator && (q % 2 != 0)))
        q += sign;
    return q;
}

Money Money::fromDouble(double value)
{
    const double scaled = value * Scale;
    double whole = std::floor(scaled);
    const double frac = scaled - whole;
    // Treat differences below the double's noise as exact halves.
    constexpr double eps = 1e-7;
    if (std::fabs(frac - 0.5) < eps)
        whole += (std::fmod(whole, 2.0) != 0.0) ? 1.0 : 0.0;
    else if (frac > 0.5)
        whole += 1.0;
    return Money(qint64(whole));
}

Money Money::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    if (v.canConvert<Money>() && v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return Money(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QString: {
        auto m = parse(v.toString());
        return m ? *m : Money();
    }
    default:
        return Money(v.toLongLong());
    }
}

Money Money::round2() const
{
    return Money(divideHalfEven(m_units, 100) * 100);
}

Money Money::mulDouble(double factor) const
{
    return fromDouble(toDouble() * factor);
}

Money Money::operator*(Money o) const
{
    // units*units has scale 10^8; bring it back to 10^4. Both stay well inside 64 bits for
    // inventory amounts, but use 128-bit intermediate to be safe.
    const __int128 p = static_cast<__int128>(m_units) * o.m_units;
    __int128 q = p / Scale;
    const __int128 r = p % Scale;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > Scale || (twice == Scale && (q % 2 != 0)))
        q += (p < 0 ? -1 : 1);
    return Money(static_cast<qint64>(q));
}

std::optional<Money> Money::parse(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return Money();
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    t.remove(u'$');
    t.remove(u',');
    t.remove(u' ');
    if (t.startsWith(u'-')) {
        negative = !negative;
        t.remove(0, 1);
    } else if (t.startsWith(u'+')) {
        t.remove(0, 1);
    }
    static const QRegularExpression re(QStringLiteral("^(\\d*)(?:\\.(\\d*))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    const QString whole = m.captured(1);
    QString frac = m.captured(2);
    if (whole.size() > 14)
        return std::nullopt;
    qint64 units = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    // Keep four decimals, rounding the rest half to even.
    if (frac.size() > 4) {
        const QString kept = frac.left(4);
        const QString rest = frac.mid(4);
        qint64 k = kept.toLongLong();
        const int first = rest.at(0).digitValue();
        const bool beyondHalf =
            first > 5 || (first == 5 && rest.mid(1).contains(QRegularExpression("[1-9]")));
        const bool exactHalf = first == 5 && !beyondHalf;
        if (beyondHalf || (exactHalf && (k % 2 != 0)))
            ++k;
        units += k;
    } else {
        units += frac.leftJustified(4, u'0').toLongLong();
    }
    return Money(negative ? -units : units);
}

QString Money::toString() const
{
    const qint64 a = m_units < 0 ? -m_units : m_units;
    return QStringLiteral("%1%2.%3")
        .arg(m_units < 0 ? QStringLiteral("-") : QString())
        .arg(a / Scale)
        .arg(a % Scale, 4, 10, QLatin1Char('0'));
}

QString Money::format(const QString& mask) const
{
    return formatMoney(*this, mask);
}

namespace {

struct Section
{
    QString prefix;
    QString suffix;
    int decimals = 0;
    int minDecimals = 0;
    int minInt = 0;
    bool thousands = false;
    bool hasDigits = false;
};

// Splits a mask at ';' outside quotes.
QStringList splitSections(const QString& mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

Section parseSection(const QString& s)
{
    Section sec;
    int i = 0;
    auto literal = [&](QString& into, bool stopAtDigit) {
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (stopAtDigit && (c == u'#' || c == u'0' || c == u'.' || c == u','))
                return;
            if (c == u'"' || c == u'\'') {
                const int end = s.indexOf(c, i + 1);
                into += s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
                i = end < 0 ? s.size() : end + 1;
            } else {
                into += c;
                ++i;
            }
        }
    };
    literal(sec.prefix, true);
    bool inDecimals = false;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == u'#' || c == u'0') {
            sec.hasDigits = true;
            if (inDecimals) {
                ++sec.decimals;
                if (c == u'0')
                    sec.minDecimals = sec.decimals;
            } else if (c == u'0')
                ++sec.minInt;
            ++i;
        } else if (c == u',') {
            if (!inDecimals)
                sec.thousands = true;
            ++i;
        } else if (c == u'.') {
            inDecimals = true;
            ++i;
        } else {
            break;
        }
    }
    literal(sec.suffix, false);
    return sec;
}

// Formats |value| scaled by 10^scale (an exact integer) with the section's digit layout,
// rounding half away from zero to the section's decimals.
QString layoutDigits(const Section& sec, quint64 absScaled, int scale)
{
    quint64 v = absScaled;
    if (scale > sec.decimals) {
        quint64 divisor = 1;
        for (int k = sec.decimals; k < scale; ++k)
            divisor *= 10;
        const quint64 rem = v % divisor;
        v /= divisor;
        if (rem * 2 >= divisor)
            ++v;
    } else {
        for (int k = scale; k < sec.decimals; ++k)
            v *= 10;
    }
    quint64 pow = 1;
    for (int k = 0; k < sec.decimals; ++k)
        pow *= 10;
    const quint64 intPart = v / pow;
    const quint64 fracPart = v % pow;
    QString ip = QString::number(intPart);
    if (intPart == 0 && sec.minInt == 0)
        ip.clear();
    while (ip.size() < sec.minInt)
        ip.prepend(u'0');
    if (sec.thousands) {
        for (int pos = ip.size() - 3; pos > 0; pos -= 3)
            ip.insert(pos, u',');
    }
    QString out = ip;
    if (sec.decimals > 0) {
        QString fp = QString::number(fracPart).rightJustified(sec.decimals, u'0');
        while (fp.size() > sec.minDecimals && fp.endsWith(u'0'))
            fp.chop(1);
        if (!fp.isEmpty())
            out += u'.' + fp;
    }
    if (out.isEmpty())
        out = QStringLiteral("0");
    return out;
}

bool showsAsZero(const Section& sec, quint64 absScaled, int scale)
{
    const QString digits = layoutDigits(sec, absScaled, scale);
    for (QChar c : digits)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

QString formatScaled(bool negative, bool zero, quint64 absScaled, int scale, const QString& mask)
{
    const QStringList parts = splitSections(mask.isEmpty() ? QStringLiteral("0.#########") : mask);
    QString sectionText = parts.value(0);
    bool useMinus = negative;
    if (negative && parts.size() >= 2 && !parts.at(1).isEmpty()) {
        sectionText = parts.at(1);
        useMinus = false;
    }
    // As in Delphi, a value that rounds to zero at the section's decimals is a zero: it takes the
    // zero section (an empty one falls back to the positive section) and never "(0.00)".
    if (!zero && parseSection(sectionText).hasDigits)
        zero = showsAsZero(parseSection(sectionText), absScaled, scale);
    if (zero) {
        const bool hasZeroSection = parts.size() >= 3 && !parts.at(2).isEmpty();
        sectionText = hasZeroSection ? parts.at(2) : parts.at(0);
        useMinus = false;
    }
    const Section sec = parseSection(sectionText);
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    const QString digits = layoutDigits(sec, absScaled, scale);
    return (useMinus ? QStringLiteral("-") : QString()) + sec.prefix + digits + sec.suffix;
}

} // namespace

QString formatMoney(Money value, const QString& mask)
{
    const qint64 u = value.units();
    const quint64 a = u < 0 ? quint64(-u) : quint64(u);
    return formatScaled(u < 0, u == 0, a, 4, mask);
}

QString formatNumber(double value, const QString& mask)
{
    if (std::isnan(value))
        return QString();
    // Nine decimals is beyond anything the masks print; large values give up decimals so the
    // scaled integer stays inside 64 bits.
    const double a = std::fabs(value);
    int scale = 9;
    while (scale > 0 && a * std::pow(10.0, scale) >= 9.0e18)
        --scale;
    if (a >= 9.0e18)
        return QString::number(value, 'f', 0);
    const quint64 scaled = quint64(std::llround(a * std::pow(10.0, scale)));
    return formatScaled(value < 0, scaled == 0, scaled, scale, mask);
}

} // namespace velmora
