/*
 * Parses typed text into whole numbers, doubles and Money values counted in ten-thousandths, and
 * formats money and doubles through sectioned display masks. scanNumber is the shared front end:
 * it strips an optional sign, "$" and accounting parentheses, then accepts digits with optional
 * comma thousands groups and a dot decimal part. parseInteger, parseReal, Money::parse and
 * Money::parseTyped then apply their own digit limits and rounding or rejection rules. Money
 * arithmetic rounds half to even, while mask formatting rounds half away from zero. Both
 * formatters reduce their value to a sign, a zero flag and an unsigned scaled integer before
 * formatScaled picks the positive, negative or zero section.
 */
#include "data/Money.h"

#include "data/Database.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace velmora {

namespace detail {
// Throws ValueError with the out-of-range message; Money overflows in this file report through
// here.
void throwMoneyOverflow()
{
    throw ValueError(numbers::outOfRangeMessage());
}
} // namespace detail

namespace {

// Typed number text split under the separator rule of numbers:: (see Money.h).
struct NumberText
{
    // Toggled rather than set by a minus sign, so in money mode "(-5)" comes out positive.
    bool negative = false;
    // Empty when the digits were all zeros or absent; every caller reads an empty string as 0.
    QString whole; // digits, leading zeros removed
    QString frac;  // digits as typed
};

// money: a leading "$" and an accounting negative "(12.50)" are allowed, as the masks show them.
std::optional<NumberText> scanNumber(const QString& text, bool money)
{
    QString t = text.trimmed();
    NumberText n;
    if (money && t.size() >= 2 && t.startsWith(u'(') && t.endsWith(u')')) {
        n.negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    bool sign = false, currency = false;
    // Takes at most one sign and, for money, one "$", in either order and with spaces between, so
    // "-$5", "$-5" and "- $ 5" all scan.
    for (;;) {
        if (!sign && (t.startsWith(u'-') || t.startsWith(u'+'))) {
            sign = true;
            if (t.startsWith(u'-'))
                n.negative = !n.negative;
            t = t.mid(1).trimmed();
        } else if (money && !currency && t.startsWith(u'$')) {
            currency = true;
            t = t.mid(1).trimmed();
        } else {
            break;
        }
    }
    // The whole part is either plain digits or 1-3 digits followed by exact groups of three, so
    // "1,234.5" matches but "1,23" and "12,34" do not.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.(\\d*))?$"));
    const auto m = re.match(t);
    // Rejects text with no digits at all, such as ".", "-" or "".
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    n.whole = m.captured(1).remove(u',');
    // Stripping leading zeros lets the length checks below count significant digits, e.g. "007"
    // counts as 1.
    while (n.whole.startsWith(u'0'))
        n.whole.remove(0, 1);
    n.frac = m.captured(2);
    return n;
}

// Returns true for an empty view, which callers rely on when there is no fraction.
bool onlyZeros(QStringView digits)
{
    for (QChar c : digits)
        if (c != u'0')
            return false;
    return true;
}

} // namespace

namespace numbers {

QString notANumberMessage()
{
    return QStringLiteral("El valor no es un número válido. Use el punto para los decimales y la coma solo "
                          "para separar los miles, por ejemplo 1,234.56.");
}

QString notAnIntegerMessage()
{
    return QStringLiteral("El valor debe ser un número entero.");
}

QString outOfRangeMessage()
{
    return QStringLiteral("El valor está fuera del rango permitido.");
}

QString tooManyDecimalsMessage(int decimals)
{
    return QStringLiteral("El valor tiene demasiados decimales (como máximo %1).").arg(decimals);
}

QString notPositiveMessage()
{
    return QStringLiteral("La cantidad debe ser mayor que cero.");
}

// Accepts a fraction only when it is all zeros, so "12.00" gives 12 and "12.5" is rejected.
qint32 parseInteger(const QString& text)
{
    const auto n = scanNumber(text, false);
    if (!n)
        throw ValueError(notANumberMessage());
    if (!onlyZeros(n->frac))
        throw ValueError(notAnIntegerMessage());
    // Ten digits always fit in qint64, so toLongLong cannot overflow; the exact bound is checked
    // next, e.g. "2,147,483,648" is out of range but "-2,147,483,648" is accepted.
    if (n->whole.size() > 10)
        throw ValueError(outOfRangeMessage());
    const qint64 v = n->whole.isEmpty() ? 0 : n->whole.toLongLong();
    const qint64 signedValue = n->negative ? -v : v;
    if (signedValue < std::numeric_limits<qint32>::min() || signedValue > std::numeric_limits<qint32>::max())
        throw ValueError(outOfRangeMessage());
    return qint32(signedValue);
}

qint32 parseQuantity(const QString& text)
{
    // Blank text gets the not-positive message instead of the not-a-number one that parseInteger
    // would give.
    if (text.trimmed().isEmpty())
        throw ValueError(notPositiveMessage());
    const qint32 n = parseInteger(text);
    if (n <= 0)
        throw ValueError(notPositiveMessage());
    return n;
}

double parseReal(const QString& text)
{
    const auto n = scanNumber(text, false);
    if (!n)
        throw ValueError(notANumberMessage());
    // A double holds about 15 significant decimal digits, so longer input would be silently
    // altered.
    constexpr int maxDigits = 15;
    if (n->whole.size() > maxDigits)
        throw ValueError(outOfRangeMessage());
    QString frac = n->frac;
    while (frac.endsWith(u'0'))
        frac.chop(1);
    // Trailing fraction zeros and leading zeros are dropped first, so "1.500" counts 2 significant
    // digits and "0.000123" counts 3.
    QString significant = n->whole + frac;
    while (significant.startsWith(u'0'))
        significant.remove(0, 1);
    if (significant.size() > maxDigits)
        throw ValueError(tooManyDecimalsMessage(std::max(0, int(maxDigits - n->whole.size()))));
    const QString plain = (n->negative ? QStringLiteral("-") : QString()) +
                          (n->whole.isEmpty() ? QStringLiteral("0") : n->whole) +
                          (frac.isEmpty() ? QString() : u'.' + frac);
    bool ok = false;
    const double d = plain.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw ValueError(notANumberMessage());
    // -0.0 compares equal to 0.0, so a typed "-0" returns positive zero.
    return d == 0.0 ? 0.0 : d; // no "-0"
}

} // namespace numbers

qint64 divideHalfEven(qint64 numerator, qint64 denominator)
{
    // Negating the minimum qint64 to make the denominator positive would overflow, so that pair is
    // rejected along with division by zero.
    if (denominator == 0 || (denominator < 0 && numerator == std::numeric_limits<qint64>::min()))
        detail::throwMoneyOverflow();
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Division truncates toward zero and the remainder takes the numerator's sign; ties then go to
    // the even quotient: 250/100 gives 2, 350/100 gives 4, -350/100 gives -4.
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
    // 2^63 is exact as a double; anything at or beyond it (and NaN) has no count of ten-thousandths.
    constexpr double limit = 9223372036854775808.0;
    if (!(scaled > -limit && scaled < limit))
        detail::throwMoneyOverflow();
    double whole = std::floor(scaled);
    const double frac = scaled - whole;
    // Treat differences below the double's noise as exact halves.
    constexpr double eps = 1e-7;
    // Ties go to the even neighbour; floor keeps frac in [0,1) for negatives, so 12.5 gives 12,
    // 13.5 gives 14 and -2.5 (whole -3) gives -2.
    if (std::fabs(frac - 0.5) < eps)
        whole += (std::fmod(whole, 2.0) != 0.0) ? 1.0 : 0.0;
    else if (frac > 0.5)
        whole += 1.0;
    // Rounding up can carry a value onto the limit, so the range is checked again.
    if (!(whole > -limit && whole < limit))
        detail::throwMoneyOverflow();
    return Money(qint64(whole));
}

// Invalid or null gives zero; integer types are taken as a raw count of units, while doubles and
// strings are read as amounts and scaled; a string that fails to parse gives zero.
Money Money::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    // The exact type check keeps other types that merely convert to Money on the switch below.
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
    // Drops the last two of the four stored decimals with half-to-even rounding: 12350 units give
    // 124 hundredths and 12250 give 122, before scaling back.
    return Money::fromUnits(divideHalfEven(m_units, 100)) * 100;
}

Money Money::mulDouble(double factor) const
{
    // Goes through double, so fromDouble's rounding and range checks apply to the product.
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
    // Half to even on the dropped digits, e.g. 1.5 times 0.0001 is 1.5 units and becomes 2.
    if (twice > Scale || (twice == Scale && (q % 2 != 0)))
        q += (p < 0 ? -1 : 1);
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        detail::throwMoneyOverflow();
    return Money(static_cast<qint64>(q));
}

std::optional<Money> Money::parse(const QString& text)
{
    // Lenient variant: never throws, reads blank or a lone "-" as zero and returns nullopt on text
    // that does not scan.
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("-"))
        return Money();
    const auto n = scanNumber(text, true);
    // Fourteen whole digits times 10^4 stays below 10^18, inside qint64.
    if (!n || n->whole.size() > 14)
        return std::nullopt;
    const QString& frac = n->frac;
    qint64 units = n->whole.isEmpty() ? 0 : n->whole.toLongLong() * Scale;
    // Keep four decimals, rounding the rest half to even.
    if (frac.size() > 4) {
        const QString kept = frac.left(4);
        const QString rest = frac.mid(4);
        qint64 k = kept.toLongLong();
        const int first = rest.at(0).digitValue();
        const bool beyondHalf = first > 5 || (first == 5 && !onlyZeros(QStringView(rest).mid(1)));
        const bool exactHalf = first == 5 && !beyondHalf;
        if (beyondHalf || (exactHalf && (k % 2 != 0)))
            ++k;
        units += k;
    } else {
        units += frac.leftJustified(4, u'0').toLongLong();
    }
    return Money(n->negative ? -units : units);
}

// Strict variant for typed entry: throws, allows decimals past the fourth only when they are zeros
// ("1.50000" passes, "1.00001" fails), and caps the whole part at 9 digits.
Money Money::parseTyped(const QString& text)
{
    if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("-"))
        return Money();
    const auto n = scanNumber(text, true);
    if (!n)
        throw ValueError(numbers::notANumberMessage());
    QString frac = n->frac;
    if (frac.size() > 4) {
        if (!onlyZeros(QStringView(frac).mid(4)))
            throw ValueError(numbers::tooManyDecimalsMessage(4));
        frac.truncate(4);
    }
    if (n->whole.size() > 9)
        throw ValueError(numbers::outOfRangeMessage());
    const qint64 units = (n->whole.isEmpty() ? 0 : n->whole.toLongLong() * Scale) +
                         (frac.isEmpty() ? 0 : frac.leftJustified(4, u'0').toLongLong());
    return Money(n->negative ? -units : units);
}

QString Money::toString() const
{
    // The magnitude is taken in unsigned arithmetic, so even the minimum qint64 has one.
    const quint64 a = m_units < 0 ? 0 - quint64(m_units) : quint64(m_units);
    // Always prints a dot and four decimals with no grouping, e.g. -12300 units give "-1.2300".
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

// Layout read from one mask section: decimals counts placeholders after the point, minDecimals is
// the position of the last '0' there and minInt counts '0's before it.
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
    // Quoted runs are copied without their quotes, and an unclosed quote takes the rest of the
    // section.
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
    // Stops at the first placeholder, so "$#,##0.00" gives prefix "$", thousands on, minInt 1 and
    // two required decimals.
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
            // A comma after the point is skipped without effect.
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
    // Everything after the digit layout is suffix, including any further placeholder characters.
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
        // Rounds the magnitude half away from zero: 12350 at scale 4 laid out with 2 decimals
        // gives 124.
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
    // With no '0' before the point a zero integer part prints nothing, so "#.##" shows 0.5 as
    // ".5".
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
        // Optional '#' decimals lose their trailing zeros, but never below the count the '0's
        // demand.
        while (fp.size() > sec.minDecimals && fp.endsWith(u'0'))
            fp.chop(1);
        if (!fp.isEmpty())
            out += u'.' + fp;
    }
    // A value whose every digit was dropped still prints "0".
    if (out.isEmpty())
        out = QStringLiteral("0");
    return out;
}

bool showsAsZero(const Section& sec, quint64 absScaled, int scale)
{
    // Tests the laid-out text, so a value such as -0.004 under "0.00" counts as zero after
    // rounding.
    const QString digits = layoutDigits(sec, absScaled, scale);
    for (QChar c : digits)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

QString formatScaled(bool negative, bool zero, quint64 absScaled, int scale, const QString& mask)
{
    // An empty mask prints up to nine decimals without grouping.
    const QStringList parts = splitSections(mask.isEmpty() ? QStringLiteral("0.#########") : mask);
    QString sectionText = parts.value(0);
    bool useMinus = negative;
    // A non-empty negative section replaces the minus sign, so it must carry its own marks such as
    // parentheses.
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
    // A section without placeholders prints only its literal text, e.g. a zero section holding
    // "-".
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    const QString digits = layoutDigits(sec, absScaled, scale);
    return (useMinus ? QStringLiteral("-") : QString()) + sec.prefix + digits + sec.suffix;
}

} // namespace

QString formatMoney(Money value, const QString& mask)
{
    const qint64 u = value.units();
    const quint64 a = u < 0 ? 0 - quint64(u) : quint64(u);
    // Money is already an exact integer at scale 4, so no double conversion is involved.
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
    // Lowers the scale until the scaled magnitude is under 9e18: 1e12 ends at scale 6, since 1e12
    // times 10^6 is 1e18.
    while (scale > 0 && a * std::pow(10.0, scale) >= 9.0e18)
        --scale;
    // Magnitudes this large ignore the mask and print with no decimals.
    if (a >= 9.0e18)
        return QString::number(value, 'f', 0);
    const quint64 scaled = quint64(std::llround(a * std::pow(10.0, scale)));
    return formatScaled(value < 0, scaled == 0, scaled, scale, mask);
}

} // namespace velmora
