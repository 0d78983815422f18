/*
 * Reads the decimal texts of an invoice into exact GMP rationals and writes them back as text.
 * Reading tries splitPlain() first, which handles common texts without a regular expression, and
 * falls back to numberParts() for blanks, grouping marks and exponents; read() and readNumber()
 * share both steps, so they follow the same text rules. read() gives 0 for a text it cannot read,
 * so a caller that must tell a real zero from a bad text uses readChecked(). Writing with decimals
 * goes through cents(), where the rounding happens, and then formatCents().
 */
#include "pos/core/invoice/pos_invoice_amount.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

mpz_class pow10(unsigned long exponent)
{
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

// Exponents beyond this range leave the range of a double: such texts are not amounts.
constexpr long kMaxExponent = 308;

QString plainDigits(const mpz_class &value)
{
    return QString::fromStdString(value.get_str(10));
}

// A plain decimal of at most 18 digits, read straight into a fraction: the same value the
// pattern below gives, without it.
std::optional<mpq_class> readPlain(QStringView text)
{
    const std::optional<PosInvoiceAmount::PlainDecimal> plain = PosInvoiceAmount::splitPlain(text);
    // The limit keeps numerator and denominator within 10^18, which a 64-bit long holds. Longer
    // texts go through numberParts() and big integers instead.
    if (!plain || plain->whole.size() + plain->fraction.size() > 18)
        return std::nullopt;
    long numerator = 0;
    unsigned long denominator = 1;
    for (const QChar c : plain->whole)
        numerator = numerator * 10 + (c.unicode() - u'0');
    for (const QChar c : plain->fraction) {
        numerator = numerator * 10 + (c.unicode() - u'0');
        denominator *= 10;
    }
    // "12,50" arrives here as 1250/100 and is reduced to 25/2. GMP needs the reduced form for
    // comparisons, and isWhole() relies on it.
    mpq_class value;
    mpq_set_si(value.get_mpq_t(), plain->negative ? -numerator : numerator, denominator);
    value.canonicalize();
    return value;
}

} // namespace

std::optional<PosInvoiceAmount::PlainDecimal> PosInvoiceAmount::splitPlain(QStringView text)
{
    // The digit views point into the caller's text, so that text must outlive the result.
    PlainDecimal plain;
    qsizetype at = 0;
    plain.negative = text.startsWith(u'-');
    if (plain.negative || text.startsWith(u'+'))
        ++at;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < text.size() && text[at].unicode() >= u'0' && text[at].unicode() <= u'9')
            ++at;
        return text.sliced(from, at - from);
    };
    plain.whole = digits();
    if (at < text.size() && (text[at] == u',' || text[at] == u'.')) {
        ++at;
        plain.fraction = digits();
    }
    // Anything left over, such as a blank, a second mark or an exponent, makes the text not plain.
    // ",5" and "5," pass, a lone "," does not.
    if (at != text.size() || (plain.whole.isEmpty() && plain.fraction.isEmpty()))
        return std::nullopt;
    return plain;
}

namespace {

// The parts of any other money text: blanks removed; with both "," and "." every "." is a
// grouping mark; "," is the decimal mark; an exponent is allowed. Nothing when the text is not
// a number, or its exponent leaves the range of a double.
struct NumberParts
{
    bool negative = false;
    QString whole;
    QString fraction;
    long exponent = 0;
};

std::optional<NumberParts> numberParts(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            s.append(c);
    }
    if (s.isEmpty())
        return std::nullopt;
    // "1.234,56" becomes "1234.56". With a single kind of mark nothing is removed, so "1.234" is a
    // little over one, not a thousand.
    if (s.contains(u',') && s.contains(u'.'))
        s.remove(u'.');
    s.replace(u',', u'.');

    // Both digit groups may be empty in the pattern, so the check below has to reject a lone sign
    // or point. Six exponent digits at most keep toLong() in range before the limit is tested.
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,6}))?$"));
    const auto m = number.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    NumberParts parts;
    parts.negative = m.captured(1) == QLatin1String("-");
    parts.whole = m.captured(2);
    parts.fraction = m.captured(3);
    if (parts.whole.isEmpty() && parts.fraction.isEmpty())
        return std::nullopt;
    parts.exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toLong();
    if (parts.exponent > kMaxExponent || parts.exponent < -kMaxExponent)
        return std::nullopt;
    return parts;
}

} // namespace

mpq_class PosInvoiceAmount::read(const QString &text)
{
    if (std::optional<mpq_class> plain = readPlain(text))
        return *std::move(plain);
    const std::optional<NumberParts> parts = numberParts(text);
    if (!parts)
        return 0;
    // The fraction digits are joined to the whole ones and the exponent lowered to match:
    // "1.234,5e2" gives 12345 with exponent 2 - 1 = 1, so 123450. numberParts() guarantees at
    // least one digit, without which the mpz_class constructor would throw.
    const QString digits = parts->whole + parts->fraction;
    mpz_class numerator(digits.toStdString(), 10);
    const long exponent = parts->exponent - long(parts->fraction.size());
    mpq_class value;
    if (exponent >= 0) {
        value = mpq_class(numerator * pow10(static_cast<unsigned long>(exponent)));
    } else {
        value = mpq_class(numerator, pow10(static_cast<unsigned long>(-exponent)));
        value.canonicalize();
    }
    if (parts->negative)
        value = -value;
    return value;
}

std::optional<mpq_class> PosInvoiceAmount::readChecked(const QString &text)
{
    // No amount a shop prints is written in more than a few dozen characters.
    constexpr qsizetype longest = 64;
    static const mpq_class largest(mpz_class(1000000000000000L));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return mpq_class(0);
    // numberParts() is asked first because read() alone would turn an unreadable text into an
    // ordinary 0. The length test keeps very long texts from being parsed at all.
    if (trimmed.size() > longest || !numberParts(trimmed))
        return std::nullopt;
    mpq_class value = read(trimmed);
    if (abs(value) >= largest)
        return std::nullopt;
    return value;
}

double PosInvoiceAmount::readNumber(const QString &text)
{
    // The same text rules as read(); the double comes from the decimal text itself, so that
    // 0,3 reads as the double nearest 0.3.
    const auto cText = [](bool negative, QStringView whole, QStringView fraction, long exponent) {
        QString c = negative ? u"-"_s : QString();
        c += whole.isEmpty() ? u"0"_s : whole.toString();
        if (!fraction.isEmpty())
            c += u'.' + fraction.toString();
        if (exponent != 0)
            c += u'e' + QString::number(exponent);
        return c;
    };
    QString c;
    if (const std::optional<PlainDecimal> plain = splitPlain(text))
        c = cText(plain->negative, plain->whole, plain->fraction, 0);
    else if (const std::optional<NumberParts> parts = numberParts(text))
        c = cText(parts->negative, parts->whole, parts->fraction, parts->exponent);
    else
        return 0;
    bool ok = false;
    const double value = c.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

mpq_class PosInvoiceAmount::fromNumber(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The shortest form may carry an exponent, such as "1e-05", which read() accepts through
    // numberParts().
    return read(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

mpz_class PosInvoiceAmount::cents(const mpq_class &value)
{
    const mpq_class scaled = value * 100;
    // Rounding works on the size and puts the sign back last. For -12,345 the size is 1234.5
    // cents, plus a half is 1235, so -1235; flooring the signed value plus a half would give
    // -1234.
    mpq_class magnitude = abs(scaled);
    magnitude += mpq_class(1, 2);
    mpz_class rounded;
    mpz_fdiv_q(rounded.get_mpz_t(), magnitude.get_num_mpz_t(), magnitude.get_den_mpz_t());
    return sgn(scaled) < 0 ? mpz_class(-rounded) : rounded;
}

QString PosInvoiceAmount::formatCents(const mpz_class &cents)
{
    const mpz_class magnitude = abs(cents);
    const mpz_class units = magnitude / 100;
    const mpz_class rest = magnitude % 100;
    // The remainder loses its leading zero as a number: 305 cents leave 5, which must be written
    // "05" to give "3,05".
    QString decimals = plainDigits(rest);
    if (decimals.size() < 2)
        decimals.prepend(u'0');
    // A negative amount that rounds to zero is written without a sign.
    const QString sign = sgn(cents) < 0 ? QStringLiteral("-") : QString();
    return sign + plainDigits(units) + u',' + decimals;
}

QString PosInvoiceAmount::format(const mpq_class &value)
{
    return formatCents(cents(value));
}

QString PosInvoiceAmount::formatRate(const mpq_class &value)
{
    if (isWhole(value))
        return plainDigits(value.get_num());
    QString text = format(value);
    text.replace(u',', u'.');
    return text;
}
