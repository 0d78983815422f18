/*
 * Turns the money text of debt rows into exact integer cents and tracks which rows are ticked and
 * what is paid on each. Parsing comes first: the selection's constructor reads each row's debt,
 * and that debt then bounds typed amounts and caps the distribution of a sum. At the end
 * paymentRows() swaps a ticked opening balance for its separate documents and refuses duplicates.
 * Invalid input raises VlFormatException with a Portuguese message, while a missing or blank debt
 * counts as zero.
 */
#include "documents/debt_selection.h"

#include "documents/document_form_values.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/service/vl_format_exception.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kNotAmount = u"Indique um valor numérico válido."_s;
const QString kBeyondDebt = u"O montante não pode exceder a dívida nem inverter o sinal."_s;
const QString kZeroBudget = u"Indique um valor maior que zero."_s;
const QString kSearchAgain = u"Pesquise novamente antes de selecionar o saldo anterior."_s;
const QString kTwice = u"Um documento foi incluído mais de uma vez. Reveja a seleção."_s;
const QString kOutsideBlock = u"A consulta devolveu documentos fora do bloco anterior ou repetidos."_s;
const QString kOpeningChanged = u"O saldo anterior mudou ou não corresponde aos documentos. Pesquise novamente."_s;
const QString kBadPeriod = u"O intervalo do saldo anterior não é válido."_s;
const QString kFirstDay = u"1753-01-01"_s;

mpz_class rowDebt(const VelmoraRow &row)
{
    return debtCents(row.value(u"Valor_Divida", u"0"_s));
}

// A document number of any size above 0.
bool positiveNumber(const QString &text)
{
    // ASCII digits with an optional plus sign, so the opening balance's "-1" fails here.
    static const QRegularExpression digits(u"^\\+?[0-9]+$"_s);
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return false;
    // GMP parses the number because it may exceed 64 bits; its parser rejects a leading plus,
    // hence the cut.
    return mpz_class((trimmed.startsWith(u'+') ? trimmed.mid(1) : trimmed).toStdString(), 10) > 0;
}
} // namespace

// Reads text as cents without floating point, rounding halves away from zero: "-1.234,565" becomes
// -123457.
mpz_class debtCents(const QString &text)
{
    QString s = text.trimmed();
    s.remove(QRegularExpression(u"\\s"_s));
    if (s.isEmpty())
        return 0;
    // A comma marks the decimals, so dots are then thousands separators and go. Without a comma a
    // dot is the decimal point: "1.234" gives 123 cents.
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    }
    static const QRegularExpression shape(u"^[+-]?\\d+(\\.\\d+)?$"_s);
    if (!shape.match(s).hasMatch())
        throw VlFormatException(kNotAmount);
    const bool negative = s.startsWith(u'-');
    if (s.startsWith(u'-') || s.startsWith(u'+'))
        s.remove(0, 1);
    const qsizetype point = s.indexOf(u'.');
    const QString whole = point < 0 ? s : s.left(point);
    QString fraction = point < 0 ? QString() : s.mid(point + 1);
    // Padding to three digits guarantees two for the cents and one to round on, so "12.5" reads as
    // 12.500.
    while (fraction.size() < 3)
        fraction.append(u'0');
    mpz_class cents(whole.toStdString(), 10);
    cents = cents * 100 + fraction.left(2).toInt();
    if (fraction.at(2) >= u'5')
        cents += 1;
    return negative ? mpz_class(-cents) : cents;
}

// Plain decimal text with a dot and two places. Padding to three digits keeps a zero before the
// dot: 5 cents gives "005", then "0.05".
QString debtDecimal(const mpz_class &cents)
{
    const mpz_class magnitude = abs(cents);
    QString digits = QString::fromStdString(magnitude.get_str(10));
    while (digits.size() < 3)
        digits.prepend(u'0');
    return (cents < 0 ? u"-"_s : QString()) + digits.left(digits.size() - 2) + u'.' + digits.right(2);
}

mpz_class debtTypedCents(const QString &typed)
{
    return debtCents(VlDocumentValues::typedNumber(typed));
}

QString debtMoney(const mpz_class &cents)
{
    return vlFormatCents(cents);
}

// A subtotal supplied in the row replaces the running sum, and later rows add to it. Debts of 10,
// 5 and 3 with 100 supplied on the second row give 10, 100, 103.
QList<mpz_class> debtSubtotals(const VelmoraRows &rows)
{
    QList<mpz_class> result;
    result.reserve(rows.size());
    mpz_class running = 0;
    for (const VelmoraRow &row : rows) {
        QString given;
        for (const QString &key : {u"Sub_Total"_s, u"Subtotal"_s, u"SubTotal"_s}) {
            // The first key present decides, even when its value is blank; the row's debt is then
            // added instead.
            if (row.contains(key)) {
                given = row.value(key);
                break;
            }
        }
        if (!given.trimmed().isEmpty())
            running = debtCents(given);
        else
            running += rowDebt(row);
        result.append(running);
    }
    return result;
}

bool debtOpeningBalance(const VelmoraRow &row)
{
    if (row.value(u"Sistema") != u"1"_s || row.value(u"Documento") != u"-1"_s)
        return false;
    // A debt that cannot be parsed means "not an opening balance" here instead of an error.
    try {
        return rowDebt(row) != 0;
    } catch (const VlFormatException &) {
        return false;
    }
}

bool debtSelectable(const VelmoraRow &row)
{
    return positiveNumber(row.value(u"Documento")) && row.value(u"Sistema") != u"1"_s;
}

std::optional<QDateTime> debtParseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDate plain = QDate::fromString(trimmed, Qt::ISODate);
    // The T test sends text with a time on to the QDateTime parse, so the time is not dropped.
    if (plain.isValid() && !trimmed.contains(u'T'))
        return plain.startOfDay();
    const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate);
    if (moment.isValid())
        return moment;
    return std::nullopt;
}

// The day before the period starts: "2024-03-01" gives "2024-02-29". The result may not fall
// before kFirstDay, so the earliest accepted start is 1753-01-02.
QString debtOpeningPeriodEnd(const QString &periodStart)
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    const QDate start = QDate::fromString(periodStart, u"yyyy-MM-dd"_s);
    if (!shape.match(periodStart).hasMatch() || !start.isValid() || start.toString(u"yyyy-MM-dd"_s) != periodStart)
        throw VlFormatException(kBadPeriod);
    const QString end = start.addDays(-1).toString(u"yyyy-MM-dd"_s);
    if (end < kFirstDay)
        throw VlFormatException(kBadPeriod);
    return end;
}

// Accepts the documents behind an opening balance all together or throws. Each must have a
// distinct number and a date before the period, and their debts must add up to the opening debt to
// the cent.
VelmoraRows debtOpeningDocuments(const VelmoraRow &opening, const VelmoraRows &rows, const QString &periodStart)
{
    VelmoraRows accepted;
    QSet<QString> seen;
    mpz_class sum = 0;
    for (const VelmoraRow &row : rows) {
        if (row.value(u"Sistema") == u"1"_s)
            continue;
        // With the time cut off, ISO dates compare chronologically as text, which requires
        // periodStart to be in yyyy-MM-dd form too.
        const QString date = row.value(u"Data_Documento").section(u'T', 0, 0);
        const QString number = row.value(u"Documento");
        const bool ok = positiveNumber(number) && !date.isEmpty() && debtParseDate(date) && date < periodStart &&
                        !seen.contains(number);
        if (!ok)
            throw VlFormatException(kOutsideBlock);
        seen.insert(number);
        sum += rowDebt(row);
        accepted.append(row);
    }
    if (accepted.isEmpty() || sum != rowDebt(opening))
        throw VlFormatException(kOpeningChanged);
    return accepted;
}

// Each row starts with its whole debt as the amount and no tick. One unparseable debt makes the
// construction throw.
DebtSelection::DebtSelection(VelmoraRows rows) : _rows(std::move(rows))
{
    for (int i = 0; i < _rows.size(); ++i)
        _amounts.insert(i, rowDebt(_rows.at(i)));
}

mpz_class DebtSelection::limit(int index) const
{
    return index >= 0 && index < _rows.size() ? rowDebt(_rows.at(index)) : mpz_class(0);
}

bool DebtSelection::selectable(int index) const
{
    return index >= 0 && index < _rows.size() && debtSelectable(_rows.at(index));
}

// Does not consult selectable(), which refuses the opening balance although paymentRows() handles
// it when ticked.
void DebtSelection::select(int index, bool on)
{
    if (index < 0 || index >= _rows.size())
        return;
    if (on)
        _selected.insert(index);
    else
        _selected.remove(index);
}

void DebtSelection::setAmount(int index, const QString &text)
{
    const mpz_class amount = debtTypedCents(text);
    const mpz_class bound = limit(index);
    // The amount must lie between zero and the debt, on the debt's side: a debt of -50 accepts -50
    // to 0. A refusal leaves the earlier amount in place.
    const bool inside = bound >= 0 ? (amount >= 0 && amount <= bound) : (amount >= bound && amount <= 0);
    if (!inside)
        throw VlFormatException(kBeyondDebt);
    _amounts.insert(index, amount);
}

// Spends the sum on rows from top to bottom. With 100 over debts of 60, 50 and 20, the first two
// are ticked at 60 and 40; the third stays unticked at 20. The budget is checked before anything
// is cleared, so a refused text keeps the old selection.
void DebtSelection::distribute(const QString &text)
{
    mpz_class budget = abs(debtTypedCents(text));
    if (budget == 0)
        throw VlFormatException(kZeroBudget);
    _selected.clear();
    for (int i = 0; i < _rows.size(); ++i) {
        const mpz_class open = limit(i);
        _amounts.insert(i, open);
        // Continues rather than stopping, so rows after the budget runs out still get their amount
        // reset.
        if (!selectable(i) || budget == 0)
            continue;
        const mpz_class part = std::min<mpz_class>(budget, abs(open));
        if (part == 0)
            continue;
        _amounts.insert(i, open < 0 ? mpz_class(-part) : part);
        _selected.insert(i);
        budget -= part;
    }
}

VelmoraRows DebtSelection::paymentRows() const
{
    QList<int> indexes(_selected.begin(), _selected.end());
    // QSet has no stable order; sorting restores the row order.
    std::sort(indexes.begin(), indexes.end());
    VelmoraRows items;
    for (const int i : indexes) {
        const VelmoraRow &row = _rows.at(i);
        if (debtOpeningBalance(row)) {
            if (!_openingDocuments.contains(i))
                throw VlFormatException(kSearchAgain);
            items += _openingDocuments.value(i);
        } else {
            VelmoraRow item = row;
            item.insert(u"Selected_Amount"_s, debtDecimal(_amounts.value(i)));
            items.append(item);
        }
    }
    VelmoraRows result;
    QSet<QString> keys;
    for (const VelmoraRow &item : std::as_const(items)) {
        if (item.value(u"Sistema") == u"1"_s || !positiveNumber(item.value(u"Documento")))
            throw VlFormatException(kSearchAgain);
        // A missing Sequencia counts as "0", so both forms of the same document collide.
        const QString key =
            item.value(u"Documento") + u'|' + item.value(u"Sequencia", u"0"_s) + u'|' + item.value(u"Data");
        if (keys.contains(key))
            throw VlFormatException(kTwice);
        keys.insert(key);
        VelmoraRow out = item;
        // Documents taken from an opening balance without an amount are paid at their whole debt.
        if (!item.contains(u"Selected_Amount"))
            out.insert(u"Selected_Amount"_s, debtDecimal(rowDebt(item)));
        result.append(out);
    }
    return result;
}

// Amounts keep their sign, so ticked credits lower the total.
mpz_class DebtSelection::total() const
{
    mpz_class sum = 0;
    for (const int i : _selected)
        sum += _amounts.value(i);
    return sum;
}
