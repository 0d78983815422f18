/*
 * Writes whole cents, exact rationals, doubles and the server's number texts with the digits,
 * separators and signs of a language. A readable number is first reduced to a sign and plain ASCII
 * integer and fraction digits, rounded where needed; vlApplyNumberSymbols then groups, joins,
 * localises and signs them. Unless the caller passes symbols, they come from the current
 * VlNumberSymbolSource under the key that vlNumberLocale picks. Cents and rationals stay in GMP
 * types throughout, so only doubles are rounded from a binary value.
 */
#include "foundation/formats/vl_number_format.h"

#include "foundation/localisation/vl_translations.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int countDigitPlaces(QStringView piece)
{
    int n = 0;
    for (QChar c : piece)
        if (c == u'#' || c == u'0')
            ++n;
    return n;
}

// Primary and secondary group sizes of a decimal pattern; {0, 0} leaves digits ungrouped.
std::pair<int, int> patternGroups(const QString &pattern)
{
    QStringView p(pattern);
    const qsizetype semicolon = p.indexOf(u';');
    if (semicolon >= 0)
        p = p.left(semicolon);
    // The fraction goes before digit places are counted: left in, the last piece of "#,##0.###"
    // would count six places instead of three.
    const qsizetype dot = p.indexOf(u'.');
    if (dot >= 0)
        p = p.left(dot);
    const QList<QStringView> pieces = p.split(u',');
    if (pieces.size() < 2)
        return {0, 0};
    const int primary = countDigitPlaces(pieces.at(pieces.size() - 1));
    // "#,##,##0" gives {3, 2}. With a single comma, as in "#,##0", the first piece is no group
    // size of its own, so the primary repeats: {3, 3}.
    const int secondary = pieces.size() >= 3 ? countDigitPlaces(pieces.at(pieces.size() - 2)) : primary;
    return {primary, secondary};
}

QString groupDigits(const QString &digits, const VlNumberSymbols &symbols)
{
    const auto [primary, secondary] = patternGroups(symbols.decimalPattern);
    if (primary <= 0)
        return digits;
    QStringList groups;
    QString rest = digits;
    int size = primary;
    // Groups are cut from the right, the primary once and then the secondary: sizes 3 and 2 turn
    // "1234567" into "12,34,567". The strict comparison keeps "123" whole, without a leading
    // separator; a secondary of zero leaves the remaining digits in one piece.
    while (size > 0 && rest.size() > size) {
        groups.prepend(rest.right(size));
        rest.chop(size);
        size = secondary;
    }
    groups.prepend(rest);
    return groups.join(symbols.groupingSeparator);
}

QString localiseDigits(const QString &text, char32_t zero)
{
    if (zero == U'0')
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            // With zero U+0660, '3' becomes U+0663. The conversion goes through UCS-4 because a
            // digit beyond U+FFFF takes two QChars.
            const char32_t cp = zero + char32_t(c.unicode() - u'0');
            out += QString::fromUcs4(&cp, 1);
        } else {
            out += c;
        }
    }
    return out;
}

// Used when the source has no symbols for the chosen key, which can happen even for "en", the last
// resort of vlNumberLocaleFor.
VlNumberSymbols plainSymbols()
{
    VlNumberSymbols s;
    s.decimalPattern = u"#,##0.###"_s;
    s.decimalSeparator = u"."_s;
    s.groupingSeparator = u","_s;
    return s;
}

} // namespace

QString vlNumberLocaleFor(const QString &definitionLocaleKey, const QString &definitionLanguage,
                          const VlNumberSymbolSource &source)
{
    QStringList candidates;
    if (!definitionLocaleKey.isEmpty())
        candidates << definitionLocaleKey;
    if (definitionLanguage == u"no"_s)
        candidates << u"nb"_s;
    if (!definitionLanguage.isEmpty())
        candidates << definitionLanguage;
    candidates << u"en"_s;
    for (const QString &candidate : std::as_const(candidates))
        if (source.symbols(candidate))
            return candidate;
    return u"en"_s;
}

QString vlNumberLocale(const QString &languageCode)
{
    const PosLocaleDefinition &d =
        languageCode.isEmpty() ? VlTranslations::definition() : VlTranslations::definition(languageCode);
    return vlNumberLocaleFor(d.localeKey(), d.languagePart());
}

QString vlApplyNumberSymbols(bool negative, const QString &integerDigits, const QString &fractionDigits,
                             const VlNumberSymbols &symbols)
{
    // Grouping counts QChars, so it must run on the ASCII digits, before localiseDigits may
    // replace them with digits of two QChars each.
    QString body = groupDigits(integerDigits.isEmpty() ? u"0"_s : integerDigits, symbols);
    if (!fractionDigits.isEmpty())
        body += symbols.decimalSeparator + fractionDigits;
    body = localiseDigits(body, symbols.zeroDigit);
    return negative ? symbols.negativePrefix + body + symbols.negativeSuffix
                    : symbols.positivePrefix + body + symbols.positiveSuffix;
}

QString vlFormatCentsWith(const mpz_class &cents, const VlNumberSymbols &symbols)
{
    const bool negative = sgn(cents) < 0;
    QString digits = QString::fromStdString(mpz_class(abs(cents)).get_str(10));
    // Three digits leave one for the integer part: 5 cents becomes "005", split into "0" and "05".
    if (digits.size() < 3)
        digits = QString(3 - digits.size(), u'0') + digits;
    return vlApplyNumberSymbols(negative, digits.left(digits.size() - 2), digits.right(2), symbols);
}

namespace {

QString formatDecimal(const mpq_class &value, int decimals, bool trimZeros, const QString &languageCode)
{
    decimals = std::max(0, decimals);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, unsigned(decimals));
    const mpq_class scaled = value * scale;
    // |value| * 10^decimals rounded half away from zero: floor((2|n| + d) / 2d).
    const mpz_class numerator = abs(scaled.get_num());
    // Both operands are positive, so the truncating division is the floor. For 2.345 at two
    // decimals, scaled is 469/2 and (938 + 2) / 4 gives 235, shown as 2.35.
    const mpz_class units = (2 * numerator + scaled.get_den()) / (2 * scaled.get_den());
    QString digits = QString::fromStdString(units.get_str(10));
    if (digits.size() <= decimals)
        digits = QString(decimals + 1 - digits.size(), u'0') + digits;
    QString fraction = digits.right(decimals);
    if (trimZeros)
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
    const auto symbols = VlNumberSymbolSource::current().symbols(vlNumberLocale(languageCode));
    // The sign follows the rounded units, so -0.004 at two decimals reads "0.00".
    return vlApplyNumberSymbols(sgn(value) < 0 && units != 0, digits.left(digits.size() - decimals), fraction,
                                symbols.value_or(plainSymbols()));
}

} // namespace

QString vlFormatDecimal(const mpq_class &value, int decimals, const QString &languageCode)
{
    return formatDecimal(value, decimals, false, languageCode);
}

QString vlFormatDecimalAtMost(const mpq_class &value, int maxDecimals, const QString &languageCode)
{
    return formatDecimal(value, maxDecimals, true, languageCode);
}

QString vlFormatServerNumber(const QString &text, int minDecimals, int maxDecimals)
{
    static const QRegularExpression shape(u"^([+-]?)(\\d+)(?:[.,](\\d*))?$"_s);
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    // A lone comma is a decimal separator, so "1,234" is read as 1.234; "1,234.5" does not match
    // and comes back untouched.
    if (!match.hasMatch())
        return text;
    const QString fraction = match.captured(3);
    QString significant = fraction;
    while (significant.endsWith(u'0'))
        significant.chop(1);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, unsigned(fraction.size()));
    // Base 10: leading zeros ("007", "0.05") must not read as octal.
    mpq_class value(mpz_class(QString(match.captured(2) + fraction).toStdString(), 10), scale);
    value.canonicalize();
    if (match.captured(1) == u"-"_s)
        value = -value;
    // The inner max keeps the bounds in the order std::clamp requires. With limits 2 and 4, "1.5"
    // gets two decimals and "1.23456" four, as 1.2346.
    const int decimals = std::clamp(int(significant.size()), minDecimals, std::max(minDecimals, maxDecimals));
    return vlFormatDecimal(value, decimals);
}

// The double 2.675 is stored slightly below that value and gives 2.67 at two decimals, where
// vlFormatDecimal gives 2.68 for the exact fraction.
QString vlFormatNumberWith(double value, int decimals, const VlNumberSymbols &symbols)
{
    if (!std::isfinite(value))
        return QLocale::c().toString(value);
    decimals = std::max(0, decimals);
    // The C formatter rounds the exact binary value, as QLocale does for every locale.
    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype dot = plain.indexOf(u'.');
    const QString integer = dot < 0 ? plain : plain.left(dot);
    const QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    // A value that rounds to zero is shown without a sign.
    bool allZero = true;
    for (QChar c : plain)
        if (c >= u'1' && c <= u'9')
            allZero = false;
    return vlApplyNumberSymbols(std::signbit(value) && !allZero, integer, fraction, symbols);
}

QString vlFormatNumber(double value, int decimals, const QString &languageCode)
{
    const VlNumberSymbolSource &source = VlNumberSymbolSource::current();
    const auto symbols = source.symbols(vlNumberLocale(languageCode));
    return vlFormatNumberWith(value, decimals, symbols.value_or(plainSymbols()));
}

QString vlFormatCents(const mpz_class &cents)
{
    const auto symbols = VlNumberSymbolSource::current().symbols(vlNumberLocale());
    return vlFormatCentsWith(cents, symbols.value_or(plainSymbols()));
}
