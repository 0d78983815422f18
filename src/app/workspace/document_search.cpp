/*
 * Builds the request of a document search, settles its currency and start date, reads status,
 * identity, entity and debt from result rows, and indexes those rows for filtering and sorting.
 * The free functions keep no results between calls; RowIndex does, gaining rows through append()
 * and losing them through clear(). Its entries are addressed by column number, so the Column enum,
 * resultColumns() and the cell text callback must agree on the order. Unreadable dates and
 * contradictory currency defaults end in exceptions.
 */
#include "workspace/document_search.h"

#include "foundation/service/vl_format_exception.h"
#include "workspace/workspace_state.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace DocumentSearch {

namespace {

const QString kAll = u"%"_s;
const QString kBadDates = u"Indique datas válidas (aaaa-mm-dd)."_s;

QString orAll(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? kAll : trimmed;
}

QDate isoDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
}

// The value of the first key the row holds, even if empty.
QString firstPresent(const VlRow &row, const QStringList &keys)
{
    for (const QString &key : keys)
        if (const QString *value = row.find(key))
            return *value;
    return {};
}

// The values are positions in Entry's lists and in resultColumns(); a new column goes before
// ColumnCount, which bounds the loop in append() and the sort.
enum Column { Description, Document, Entity, Date, Due, Total, Debt, ColumnCount };

bool numericColumn(int column)
{
    return column == Document || column == Total || column == Debt;
}

// A number as a key that compares exactly as text: sign, then 40 integer digits, then 20
// fraction digits, negatives inverted digit by digit. A text that does not read is 0.
QString numberKey(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    const auto digits = [](const QString &s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // A whole part over 40 digits also takes the zero key, which keeps the padding count 40 -
    // whole.size() from going negative. One part is enough: "5." and ".5" both read.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digits(whole) || !digits(fraction) || whole.size() > 40 ||
        (point >= 0 && fraction.isEmpty() && whole.isEmpty()))
        return u"1"_s + QString(60, u'0');
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    fraction = fraction.left(20);
    // Equal width makes text order equal number order: "12,5" becomes 38 zeros, "12", "5" and 19
    // zeros. Digits past the twentieth decimal are cut, not rounded.
    QString magnitude = QString(40 - whole.size(), u'0') + whole + fraction + QString(20 - fraction.size(), u'0');
    // Minus zero must share the key of plain zero, or the two would sort apart.
    const bool zero = std::all_of(magnitude.begin(), magnitude.end(), [](QChar c) { return c == u'0'; });
    if (!negative || zero)
        return u"1"_s + magnitude;
    // Among negatives the larger magnitude is the smaller number, so the digits are inverted: the
    // 2 of "-2" turns into 7 and the 1 of "-1" into 8, which puts -2 first. The leading "0" then
    // keeps negatives below the keys that start with "1".
    for (QChar &c : magnitude)
        c = QChar(u'0' + (u'9' - c.unicode()));
    return u"0"_s + magnitude;
}

} // namespace

// The arguments stand in alphabetical order, end date before start date, and share one type, so
// the compiler cannot catch two that are swapped.
VlFields documentSearchFields(const QString &currency, const QString &documentType, const QString &endDate,
                              const QString &entity, const QString &number, const QString &startDate)
{
    const QString numberText = number.trimmed();
    // The dates are not read on this path, so an invalid one does not stop a search by number.
    if (!numberText.isEmpty())
        return {{u"Entidade"_s, kAll},       {u"Inicio"_s, u"1900-01-01"_s},      {u"Fim"_s, u"2099-12-31"_s},
                {u"Tipo_Documento"_s, kAll}, {u"Numero_Documento"_s, numberText}, {u"Moeda"_s, kAll}};
    QDate start = isoDate(startDate);
    QDate end = isoDate(endDate);
    if (!start.isValid() || !end.isValid())
        throw VlFormatException(kBadDates);
    // A reversed range is put in order rather than refused: 2024-05-10 to 2024-03-01 is sent as
    // 2024-03-01 to 2024-05-10.
    if (start > end)
        std::swap(start, end);
    return {{u"Entidade"_s, orAll(entity)},
            {u"Inicio"_s, start.toString(u"yyyy-MM-dd"_s)},
            {u"Fim"_s, end.toString(u"yyyy-MM-dd"_s)},
            {u"Tipo_Documento"_s, orAll(documentType)},
            {u"Numero_Documento"_s, kAll},
            {u"Moeda"_s, orAll(currency)}};
}

QString documentSearchInitialDate(const QDateTime &now)
{
    return WorkspaceScreenState::documentSearchDefaultStart(now.date()).toString(u"yyyy-MM-dd"_s);
}

QString documentSearchCurrency(const VlRows &rows, const QString &present, bool serverDefaultFirst)
{
    const QString current = present.trimmed();
    QSet<QString> codes;
    QStringList defaults;
    for (const VlRow &row : rows) {
        const QString code = firstPresent(row, {u"Moeda"_s, u"Codigo"_s, u"Code"_s}).trimmed();
        if (code.isEmpty())
            continue;
        codes.insert(code);
        const QString mark = vlRowValue(row, u"Predefinida"_s).trimmed().toLower();
        // A default listed twice under the same code counts once, so only differing codes reach
        // the error below.
        if ((mark == u"1"_s || mark == u"true"_s) && !defaults.contains(code))
            defaults.append(code);
    }
    // A usable present choice returns before the check for several defaults, so contradictory
    // marks do not fail in that case. A blank one never matches, as blank codes were left out of
    // the set.
    if (!serverDefaultFirst && (current == kAll || codes.contains(current)))
        return current;
    if (defaults.size() > 1)
        throw VlListError{u"Erro ao processar resposta do servidor"_s, u"SERVICE_ERROR"_s, false};
    if (defaults.size() == 1)
        return defaults.first();
    if (codes.contains(current))
        return current;
    return codes.contains(u"EUR"_s) ? u"EUR"_s : kAll;
}

QCoro::Task<VlRows> documentSearchLookup(QString action, LookupFunction lookup, QString fallback)
{
    bool unknown = false;
    try {
        co_return co_await lookup(action);
    } catch (const VlListError &error) {
        if (error.code != u"ACTION_UNKNOWN"_s)
            throw;
        // C++ does not allow co_await inside a catch handler, so the second request waits until
        // the handler has ended.
        unknown = true;
    }
    Q_ASSERT(unknown);
    co_return co_await lookup(fallback);
}

bool flag(const VlRow &row, const QString &key)
{
    const QString value = vlRowValue(row, key).trimmed().toLower();
    return value == u"1"_s || value == u"true"_s || value == u"sim"_s;
}

QString documentSearchStatus(const VlRow &row)
{
    // The order gives precedence: a row both annulled and closed shows as annulled.
    if (flag(row, u"Anulado"_s))
        return u"Documento anulado"_s;
    if (flag(row, u"Interno"_s))
        return u"Documento interno/sistema"_s;
    if (flag(row, u"Fechado"_s))
        return u"Documento fechado"_s;
    return u"Documento aberto"_s;
}

QString documentSearchIdentity(const VlRow &row)
{
    const QString numberKey = vlRowContains(row, u"Numero_Visivel"_s) ? u"Numero_Visivel"_s : u"Numero_Documento"_s;
    QStringList parts;
    for (const QString &key : {u"Tipo_Documento"_s, u"Serie"_s, numberKey}) {
        const QString value = vlRowValue(row, key).trimmed();
        if (!value.isEmpty())
            parts.append(value);
    }
    return parts.join(u' ');
}

QString documentSearchEntity(const VlRow &row)
{
    return vlFirstText(row, {u"Nome_Entidade"_s, u"Nome"_s, u"Nome_Cliente"_s, u"Cliente"_s});
}

bool documentSearchOwes(const VlRow &row)
{
    static const QRegularExpression amount(u"\\A[+-]?([0-9]*)(?:[.,]([0-9]*))?\\z"_s);
    const QRegularExpressionMatch match = amount.match(vlRowValue(row, u"Valor_Divida"_s).trimmed());
    if (!match.hasMatch())
        return false;
    const QString whole = match.captured(1);
    const QString fraction = match.captured(2);
    const auto nonZero = [](QStringView digits) {
        return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    };
    // The third decimal decides the rounding: "0,005" counts as owed and "0,004" does not. The
    // sign is not looked at, so "-3,00" counts too.
    return nonZero(whole) || nonZero(QStringView(fraction).left(2)) || (fraction.size() > 2 && fraction.at(2) >= u'5');
}

QStringList resultColumns()
{
    return {u"Descrição"_s,  u"Documento"_s,  u"Entidade"_s,    u"Data"_s,
            u"Vencimento"_s, u"Valor Doc."_s, u"Valor Dívida"_s};
}

// Document, Total and Debt take the row's own value, not the cell text, because numberKey() would
// turn a formatted text, such as one with a currency sign, into the zero key.
QString RowIndex::sortKey(int column, const VlRow &row, const QString &cell)
{
    switch (column) {
    case Document:
        return firstPresent(row, {u"Numero_Visivel"_s, u"Numero_Documento"_s});
    case Total:
        return firstPresent(row, {u"Valor_Total"_s, u"Valor"_s});
    case Debt:
        return vlRowValue(row, u"Valor_Divida"_s);
    default:
        return cell;
    }
}

void RowIndex::append(const VlRows &rows, const CellText &cellText)
{
    _rows.reserve(_rows.size() + rows.size());
    for (const VlRow &row : rows) {
        Entry entry;
        entry.lowerCells.reserve(ColumnCount);
        entry.keys.reserve(ColumnCount);
        for (int column = 0; column < ColumnCount; ++column) {
            const QString cell = cellText(column, row);
            entry.lowerCells.append(cell.toLower());
            const QString key = sortKey(column, row, cell);
            entry.keys.append(numericColumn(column) ? numberKey(key) : key.toLower());
        }
        _rows.append(std::move(entry));
    }
}

void RowIndex::clear()
{
    _rows.clear();
}

QList<int> RowIndex::filtered(const QString &filter, int sortColumn, bool ascending) const
{
    const QString needle = filter.toLower();
    QList<int> shown;
    shown.reserve(_rows.size());
    for (int i = 0; i < _rows.size(); ++i) {
        if (needle.isEmpty()) {
            shown.append(i);
            continue;
        }
        for (const QString &cell : _rows.at(i).lowerCells)
            if (cell.contains(needle)) {
                shown.append(i);
                break;
            }
    }
    if (sortColumn >= 0 && sortColumn < ColumnCount) {
        // Descending order swaps the operands instead of reversing the result, so rows with equal
        // keys stay in arrival order both ways.
        std::stable_sort(shown.begin(), shown.end(), [this, sortColumn, ascending](int a, int b) {
            const QString &left = _rows.at(a).keys.at(sortColumn);
            const QString &right = _rows.at(b).keys.at(sortColumn);
            return ascending ? left < right : right < left;
        });
    }
    return shown;
}

int pageCount(int count, int pageSize)
{
    if (pageSize <= 0)
        return 1;
    // Rounds up in 64 bits, where the sum cannot overflow: 101 rows at 50 give 150 / 50 = 3 pages.
    // No rows still make one page.
    const qint64 pages = (qint64(count) + pageSize - 1) / pageSize;
    return int(std::clamp<qint64>(pages, 1, 1000000000));
}

} // namespace DocumentSearch
