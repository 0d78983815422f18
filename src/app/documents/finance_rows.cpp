/*
 * Decides whether and under which id a finance row prints, and adds running balances to
 * current-account rows. Amounts are whole GMP integers counting ten-thousandths, so sums carry no
 * rounding error and have no size limit; they turn into text again only when Subtotal is written.
 */
#include "documents/finance_rows.h"

#include "foundation/service/vl_format_exception.h"

#include <QRegularExpression>
#include <gmpxx.h>

using namespace Qt::StringLiterals;

namespace {

// An amount in ten-thousandths: "1.234,56" and "1234.56" alike; empty is 0.
mpz_class accountAmount(const QString &received)
{
    QString text;
    for (const QChar c : received)
        if (!c.isSpace())
            text += c;
    if (text.isEmpty())
        return 0;
    // Points count as grouping only beside a comma: "1.234,56" becomes "1234.56", while "1.234"
    // alone stays one and 234 thousandths.
    if (text.contains(u',')) {
        text.remove(u'.');
        text.replace(u',', u'.');
    }
    static const QRegularExpression shape(u"^([+-]?)([0-9]+)(?:\\.([0-9]{1,4}))?$"_s);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        throw VlFormatException(u"Valor monetário inválido na conta corrente"_s);
    // Padding to four decimals makes the joined digits the scaled value: "1234.5" gives "1234" and
    // "5000", so 12345000. A fifth decimal is refused by the pattern, not rounded.
    const QString decimals = match.captured(3).leftJustified(4, u'0');
    mpz_class value(QString(match.captured(2) + decimals).toStdString(), 10);
    if (match.captured(1) == u"-"_s)
        value = -value;
    return value;
}

QString writeTenThousandths(const mpz_class &total)
{
    const mpz_class magnitude = abs(total);
    // Five digits at least keep a zero before the point: 5 becomes "00005", then "0.0005". The
    // sign is added last so that the padding cannot land in front of it.
    QString digits = QString::fromStdString(magnitude.get_str(10)).rightJustified(5, u'0');
    digits.insert(digits.size() - 4, u'.');
    return total < 0 ? u"-"_s + digits : digits;
}

} // namespace

bool FinanceRows::flag(const QString &value)
{
    const QString text = value.trimmed().toLower();
    return text == u"1"_s || text == u"true"_s;
}

bool financeRecordIsTicket(const VelmoraRow &row)
{
    return row.value(u"Origem"_s).trimmed().toLower() == u"talao"_s;
}

QString financePrintId(const VelmoraRow &row)
{
    return row.value(financeRecordIsTicket(row) ? u"Talao"_s : u"Documento"_s).trimmed();
}

// The prefix keeps ticket 12 and document 12 from sharing a key.
QString financePrintKey(const VelmoraRow &row)
{
    return financeRecordIsTicket(row) ? u"Talao:"_s + financePrintId(row) : financePrintId(row);
}

bool financeDocumentCanPrint(const VelmoraRow &row)
{
    static const QRegularExpression integer(u"^[+-]?[0-9]+$"_s);
    const QString id = financePrintId(row);
    if (FinanceRows::flag(row.value(u"Sistema"_s)) || !integer.match(id).hasMatch())
        return false;
    // GMP does not read a leading "+", so it is cut off; the pattern above already guarantees
    // digits. "-5" and "0" pass the pattern and fail here.
    return mpz_class(id.startsWith(u'+') ? id.mid(1).toStdString() : id.toStdString(), 10) > 0;
}

VelmoraRows currentAccountRows(const VelmoraRows &rows)
{
    VelmoraRows result;
    result.reserve(rows.size());
    mpz_class total = 0;
    for (const VelmoraRow &row : rows) {
        // The balance follows the given row order: a debit of 100 and then a credit of 30,5 give
        // "100.0000" and "69.5000".
        total += accountAmount(row.value(u"Valor_Debito"_s));
        total -= accountAmount(row.value(u"Valor_Credito"_s));
        VelmoraRow copy = row;
        copy.insert(u"Subtotal"_s, writeTenThousandths(total));
        result.append(std::move(copy));
    }
    return result;
}
