#pragma once

#include "foundation/service/vl_row.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The request fields, lookups and row rules of the "Pesquisa Documento" module. No widgets.
namespace DocumentSearch {

// The six request fields (Entidade, Inicio, Fim, Tipo_Documento, Numero_Documento, Moeda). A
// number makes every other filter "%" with the widest dates; without one, dates that do not read
// as "yyyy-MM-dd" fail with VlFormatException "Indique datas válidas (aaaa-mm-dd).".
VlFields documentSearchFields(const QString &currency, const QString &documentType, const QString &endDate,
                              const QString &entity, const QString &number, const QString &startDate);

// The default start date: same day, month minus 3, run on by the calendar ("yyyy-MM-dd").
QString documentSearchInitialDate(const QDateTime &now);

// The currency to use from the lookup rows: the server's default (Predefinida) when it takes
// precedence, else the present code while offered, else EUR while offered, else "%". Several
// different defaults fail with VlListError "Erro ao processar resposta do servidor".
QString documentSearchCurrency(const VlRows &rows, const QString &present, bool serverDefaultFirst);

// The rows of `action`, or of `fallback` when the server does not know `action` (ACTION_UNKNOWN).
using LookupFunction = std::function<QCoro::Task<VlRows>(QString action)>;
[[nodiscard]] QCoro::Task<VlRows> documentSearchLookup(QString action, LookupFunction lookup, QString fallback);

// "1", "true" or "sim", trimmed and in any case; an absent field is not set.
bool flag(const VlRow &row, const QString &key);
// The state text (Portuguese source): annulled, internal, closed, else open.
QString documentSearchStatus(const VlRow &row);
// Type, series and number (Numero_Visivel when present), joined by spaces.
QString documentSearchIdentity(const VlRow &row);
// The first non-blank of Nome_Entidade, Nome, Nome_Cliente, Cliente.
QString documentSearchEntity(const VlRow &row);

// Whether the row's Valor_Divida is an amount owed: a number, with "," or "." before its
// decimals, that is not zero once rounded to the cent (halves away from zero), as it shows. A
// blank or unreadable value owes nothing.
bool documentSearchOwes(const VlRow &row);

// The seven columns of the results table, in order.
QStringList resultColumns();

// The loaded rows of a search made ready for filtering and sorting on every keystroke: each
// row's lower-cased cell texts and its sort keys are worked out once, when the row arrives.
class RowIndex
{
public:
    using CellText = std::function<QString(int column, const VlRow &row)>;

    // Rows are added in arrival order; `cellText` gives a row's display text in a column.
    void append(const VlRows &rows, const CellText &cellText);
    void clear();
    int size() const { return int(_rows.size()); }

    // Indexes of the rows whose cell text in any column holds the filter (letter case ignored),
    // sorted stably by `sortColumn` when it is 0 or more: "Documento" and the "Valor " columns
    // as numbers (a key that does not read counts as 0), the others as lower-cased texts.
    QList<int> filtered(const QString &filter, int sortColumn, bool ascending) const;

    // The sort key of a row in a column, as the server sent it (tests).
    static QString sortKey(int column, const VlRow &row, const QString &cell);

private:
    struct Entry
    {
        QStringList lowerCells;
        QStringList keys; // per column: the lower-cased text, or the normalised number
    };
    QList<Entry> _rows;
};
// The number of pages of `count` rows at `pageSize` (0: all on one page).
int pageCount(int count, int pageSize);

} // namespace DocumentSearch
