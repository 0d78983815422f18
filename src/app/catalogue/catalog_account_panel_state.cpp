/*
 * Holds the state of a panel that lists the movements of one reference between two dates. Editing
 * a field, choosing a kind or picking a date clears the rows, and _search() reads new ones through
 * the injected _execute function. What the view shows is derived on demand from _rows: columns(),
 * order() and the page functions cache or compute it, and rowsChanged() has to follow each change
 * of _rows so that the caches stay true. _generation ties a running read to the state that started
 * it: whoever raises it makes the result of an older read be dropped.
 */
#include "catalogue/catalog_account_panel_state.h"

#include "foundation/formats/vl_field_labels.h"

#include "catalogue/catalog_account_texts.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

const QString kReferenceMissing = vlTrNoop(u"Referência não indicada."_s);
const QString kDateInvalid = vlTrNoop(u"Indique uma data válida (aaaa-mm-dd)."_s);

// Keeps these fields from being added as extra columns in columns(); it does not filter the
// columns a kind lists itself. Names are compared exactly, hence the two spellings of the line
// number.
const QSet<QString> &neverShown()
{
    static const QSet<QString> fields{u"Empresa"_s,
                                      u"Documento"_s,
                                      u"Sistema"_s,
                                      u"Tipo"_s,
                                      u"Talao"_s,
                                      u"Numero_Linha_Documento"_s,
                                      u"Numero_LInha_Documento"_s,
                                      u"Apresenta"_s,
                                      u"Estado"_s};
    return fields;
}

// Headings by field name. A field missing here is shown by label() with its underscores turned
// into spaces.
const QHash<QString, QString> &labels()
{
    static const QHash<QString, QString> table{
        {u"Tipo_Documento"_s, u"Tipo"_s},
        {u"Data_Documento"_s, u"Data"_s},
        {u"Data_Movimento"_s, u"Data movimento"_s},
        {u"Descricao"_s, u"Descrição"_s},
        {u"Saida"_s, u"Saída"_s},
        {u"Entrada"_s, u"Entrada"_s},
        // The movement's other side, a customer or a supplier: its number and its name.
        {u"Entidade"_s, vlFieldSource(VlField::MovementPartyCode)},
        {u"Nome"_s, vlFieldSource(VlField::MovementParty)},
        {u"Preco_Linha"_s, u"Preço Un."_s},
        {u"Saida_Caixa"_s, u"Saída/Cx"_s},
        {u"Entrada_Caixa"_s, u"Entrada/Cx"_s},
        {u"Entrada_Barras"_s, u"Entrada/Br"_s},
        {u"Estado"_s, u"Estado"_s},
        {u"Ano"_s, u"Ano"_s},
        {u"Mes"_s, u"Mês"_s},
        {u"Existencias"_s, u"Existências"_s},
        {u"Activo"_s, u"Activo"_s},
        {u"Referencia"_s, u"Referência"_s},
        {u"Serie"_s, u"Série"_s},
        {u"Lote"_s, u"Lote"_s},
        {u"Observacoes"_s, vlFieldSource(VlField::Notes)},
        {u"Unidade"_s, u"Unidade"_s},
        {u"Quantidade"_s, u"Quantidade"_s},
        {u"Diferenca"_s, u"Diferença"_s},
        {u"Utilizador"_s, u"Utilizador"_s},
        {u"Processado"_s, u"Processado"_s},
        {u"Eliminado"_s, u"Eliminado"_s},
        {u"Data"_s, u"Data"_s},
        {u"Armazem"_s, u"Armazém"_s},
        {u"Preco_Ultima_Compra"_s, u"Preço última compra"_s},
        {u"Saida_Barras"_s, u"Saída/Br"_s},
    };
    return table;
}

// A date read strictly: year, month and day numbers joined by hyphens, a real day.
bool strictDate(const QString &text)
{
    // Months and days may have one digit: "2024-2-5" passes. "2024-02-30" has the right shape but
    // is refused by QDate.
    static const QRegularExpression shape(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"_s);
    const auto match = shape.match(text);
    return match.hasMatch() &&
           QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).isValid();
}

} // namespace

// The same day three months earlier, cut to the length of that month: 31 May 2023 gives 28
// February 2023, and 15 January 2024 gives 15 October 2023.
QDate catalogAccountStart(const QDate &today)
{
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-3);
    return QDate(month.year(), month.month(), std::min(today.day(), month.daysInMonth()));
}

// The first entry doubles as the fallback of catalogAccountKind(), so its place matters. Each code
// is also what _search() sends as "Movimento".
const QList<CatalogAccountKind> &catalogAccountKinds()
{
    static const QStringList account{u"Entidade"_s,       u"Nome"_s,           u"Descricao"_s,      u"Armazem"_s,
                                     u"Data_Documento"_s, u"Data_Movimento"_s, u"Entrada"_s,        u"Saida"_s,
                                     u"Entrada_Caixa"_s,  u"Saida_Caixa"_s,    u"Entrada_Barras"_s, u"Saida_Barras"_s,
                                     u"Tipo_Documento"_s, u"Preco_Linha"_s};
    static const QList<CatalogAccountKind> kinds{
        {u"conta"_s, vlTrNoop(u"Conta corrente"_s), vlTrNoop(u"Conta corrente"_s), account},
        {u"todos"_s, vlTrNoop(u"Todos"_s), vlTrNoop(u"Todos os movimentos"_s), account},
        {u"aberto"_s,
         vlTrNoop(u"Abertos"_s),
         vlTrNoop(u"Movimentos abertos"_s),
         {u"Entidade"_s, u"Nome"_s, u"Descricao"_s, u"Data_Documento"_s, u"Data_Movimento"_s, u"Entrada"_s, u"Saida"_s,
          u"Tipo_Documento"_s, u"Preco_Linha"_s}},
        {u"final_mes"_s,
         vlTrNoop(u"Final mês"_s),
         vlTrNoop(u"Final mês"_s),
         {u"Ano"_s, u"Mes"_s, u"Dia"_s, u"Referencia"_s, u"Existencias"_s, u"Preco_Ultima_Compra"_s, u"Activo"_s,
          u"Servico"_s, u"Data"_s, u"Processo"_s}},
        {u"dravik"_s,
         u"Dravik"_s,
         u"Dravik"_s,
         {u"Referencia"_s, u"Unidade"_s, u"Quantidade"_s, u"Data"_s, u"Utilizador"_s, u"Diferenca"_s, u"Processado"_s,
          u"Eliminado"_s}},
    };
    return kinds;
}

// An unknown code gets the first kind's columns, though _search() still sends the code as it was
// set. The reference points into a static list and stays valid.
const CatalogAccountKind &catalogAccountKind(const QString &code)
{
    for (const CatalogAccountKind &kind : catalogAccountKinds())
        if (kind.code == code)
            return kind;
    return catalogAccountKinds().first();
}

// The state does no reading of its own: the function given here is called by _search().
CatalogCurrentAccountPanelState::CatalogCurrentAccountPanelState(Execute execute, QObject *parent)
    : QObject(parent), _execute(std::move(execute))
{}

CatalogCurrentAccountPanelState::~CatalogCurrentAccountPanelState()
{
    ++_generation;
}

// Starts with the default range, from catalogAccountStart() up to today, and searches at once if
// there is a reference.
void CatalogCurrentAccountPanelState::open(const QString &reference)
{
    const QDate today = VlClock::current().today();
    _reference = reference;
    _start = catalogAccountStart(today).toString(u"yyyy-MM-dd"_s);
    _end = today.toString(u"yyyy-MM-dd"_s);
    // Recorded even when no search starts, so that leaving an untouched date field does not
    // trigger one.
    _lastRange = range();
    Q_EMIT changed();
    if (!_reference.trimmed().isEmpty())
        (void)_search();
}

void CatalogCurrentAccountPanelState::setReference(const QString &reference)
{
    _reference = reference;
    // Before the search, so that rows of the previous reference never stand under the new one,
    // even when the new one is blank and nothing is read.
    _clear();
    if (!_reference.trimmed().isEmpty())
        (void)_search();
}

// A read still under way finds another generation when it returns and ends without touching the
// state.
void CatalogCurrentAccountPanelState::close()
{
    ++_generation;
}

QString CatalogCurrentAccountPanelState::text(Field field) const
{
    switch (field) {
    case Reference:
        return _reference;
    case Start:
        return _start;
    case End:
        return _end;
    }
    return {};
}

// Typing drops the rows, which no longer match the fields, but starts no search; for the dates
// that waits for leaveDateField().
void CatalogCurrentAccountPanelState::edit(Field field, const QString &text)
{
    (field == Reference ? _reference : field == Start ? _start : _end) = text;
    _clear();
}

// Both dates as one comparable text, such as "2024-01-01|2024-03-31".
QString CatalogCurrentAccountPanelState::range() const
{
    return _start + u'|' + _end;
}

void CatalogCurrentAccountPanelState::leaveDateField()
{
    // _lastRange changes in open() and when a search really starts. A range refused by the date
    // check is therefore not recorded, and leaving the field again tries once more.
    if (range() != _lastRange)
        (void)_search();
}

QDate CatalogCurrentAccountPanelState::pickerDate(Field field) const
{
    const QString given = text(field).trimmed();
    // Text that is not yet a real date opens the picker on today.
    return strictDate(given) ? QDate::fromString(given, u"yyyy-M-d"_s) : VlClock::current().today();
}

void CatalogCurrentAccountPanelState::pickDate(Field field, const QDate &date)
{
    // The reference is no date field, and an invalid date would be written as empty text.
    if (field == Reference || !date.isValid())
        return;
    (field == Start ? _start : _end) = date.toString(u"yyyy-MM-dd"_s);
    _clear();
    (void)_search();
}

// These are filled by _search() only while _validating is set; otherwise an incomplete form simply
// does not search.
std::optional<QString> CatalogCurrentAccountPanelState::fieldError(Field field) const
{
    switch (field) {
    case Reference:
        return _referenceError;
    case Start:
        return _startError;
    case End:
        return _endError;
    }
    return std::nullopt;
}

void CatalogCurrentAccountPanelState::setKind(const QString &code)
{
    // An empty code stands for the current account. The kind is part of the query, so the rows
    // have to be read again, not just shown differently.
    _kind = code.isEmpty() ? u"conta"_s : code;
    _clear();
    (void)_search();
}

// The kind's own columns come first, in their fixed order, then any other field the rows carry, in
// the order it is first met. If the kind lists A and B and the rows hold B, C and Estado, the
// result is A, B, C.
QStringList CatalogCurrentAccountPanelState::columns() const
{
    // The list depends on _kind as well as on the rows; setKind() stays correct because its
    // _clear() calls rowsChanged().
    if (_columnsValid)
        return _columns;
    _columns = catalogAccountKind(_kind).columns;
    QSet<QString> seen(_columns.cbegin(), _columns.cend());
    for (const QString &name : neverShown())
        seen.insert(name);
    for (const VlRow &row : _rows)
        for (const QString &name : row.keys())
            if (!seen.contains(name)) {
                seen.insert(name);
                _columns.append(name);
            }
    _columnsValid = true;
    return _columns;
}

// For a change of column or direction alone: the sort keys already read stay usable.
void CatalogCurrentAccountPanelState::invalidateOrder()
{
    _orderValid = false;
}

// Must follow each change of _rows, because _order holds indexes into it and the keys are matched
// to rows by position. Emptying _keysColumn makes order() read the keys again.
void CatalogCurrentAccountPanelState::rowsChanged()
{
    _orderValid = false;
    _columnsValid = false;
    _keysColumn.clear();
}

// A second tap on the same heading reverses the direction; another heading starts ascending.
// Either way the view returns to the first page.
void CatalogCurrentAccountPanelState::sortBy(const QString &field)
{
    if (_sortColumn == field) {
        _ascending = !_ascending;
    } else {
        _sortColumn = field;
        _ascending = true;
    }
    _page = 0;
    invalidateOrder();
    Q_EMIT changed();
}

void CatalogCurrentAccountPanelState::setPageSize(int size)
{
    // Zero, and any negative size, means all rows on one page.
    _pageSize = std::max(0, size);
    _page = 0;
    Q_EMIT changed();
}

void CatalogCurrentAccountPanelState::setPage(int index)
{
    // pageCount() is at least 1, so the upper bound cannot fall below 0.
    _page = std::clamp(index, 0, pageCount() - 1);
    Q_EMIT changed();
}

int CatalogCurrentAccountPanelState::pageCount() const
{
    if (_pageSize <= 0)
        return 1;
    const qsizetype count = _rows.size();
    // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3. An empty list still has one page.
    return std::max(1, int((count + _pageSize - 1) / _pageSize));
}

// Row indexes in display order; _rows itself is never moved. The result is rebuilt only after it
// was invalidated, and the returned reference shows the new order from then on.
const std::vector<int> &CatalogCurrentAccountPanelState::order() const
{
    if (_orderValid)
        return _order;
    _order.resize(size_t(_rows.size()));
    // Starts from the order of the reply, which remains when no column is chosen.
    std::iota(_order.begin(), _order.end(), 0);
    if (!_sortColumn.isEmpty()) {
        const bool numeric = _numeric(_sortColumn);
        // The keys of a column are read once per reply: a tap on a heading only sorts.
        if (_keysColumn != _sortColumn) {
            _numberKeys.clear();
            _textKeys.clear();
            // One key for each row, at the row's own index. Text that is no number counts as 0,
            // since skipping it would shift the keys after it.
            if (numeric) {
                _numberKeys.reserve(_order.size());
                for (const VlRow &row : _rows)
                    _numberKeys.push_back(_number(row.value(_sortColumn)).value_or(mpq_class(0)));
            } else {
                // Text is compared by character code, so upper case comes before lower case, and
                // dates written yyyy-mm-dd fall in time order.
                _textKeys.reserve(_order.size());
                for (const VlRow &row : _rows)
                    _textKeys.push_back(row.value(_sortColumn));
            }
            _keysColumn = _sortColumn;
        }
        // Descending swaps the operands instead of reversing the result, so rows with equal keys
        // keep the order of the reply in both directions.
        const auto sortBy = [this](const auto &keys) {
            if (_ascending)
                std::stable_sort(_order.begin(), _order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
            else
                std::stable_sort(_order.begin(), _order.end(), [&keys](int a, int b) { return keys[b] < keys[a]; });
        };
        if (numeric)
            sortBy(_numberKeys);
        else
            sortBy(_textKeys);
    }
    _orderValid = true;
    return _order;
}

// The slice of order() for the current page: with 101 rows, 50 a page and page 2, from is 100 and
// to is 101. With no rows both are 0 and the page is empty.
std::vector<int> CatalogCurrentAccountPanelState::pageIndices() const
{
    const std::vector<int> &sorted = order();
    if (_pageSize <= 0)
        return sorted;
    const size_t from = std::min(sorted.size(), size_t(std::clamp(_page, 0, pageCount() - 1)) * size_t(_pageSize));
    const size_t to = std::min(sorted.size(), from + size_t(_pageSize));
    return {sorted.begin() + qsizetype(from), sorted.begin() + qsizetype(to)};
}

VlRows CatalogCurrentAccountPanelState::pageRows() const
{
    VlRows out;
    const std::vector<int> shown = pageIndices();
    out.reserve(qsizetype(shown.size()));
    for (int i : shown)
        out.append(_rows.at(i));
    return out;
}

// Reads a decimal exactly, without floating point. With a comma present the dots are thousands
// separators: "1.234,50" becomes 1234.50, digits "123450" with 2 decimals, so 123450/100. Without
// a comma a dot is the decimal point, and "1.234" is 1234/1000.
std::optional<mpq_class> CatalogCurrentAccountPanelState::_number(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    // Drops spaces anywhere, including no-break spaces used to group thousands.
    for (QChar c : text)
        if (!c.isSpace())
            compact.append(c);
    if (compact.contains(u',')) {
        compact.remove(u'.');
        compact.replace(u',', u'.');
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < compact.size() && (compact.at(i) == u'-' || compact.at(i) == u'+'))
        negative = compact.at(i++) == u'-';
    std::string digits;
    size_t decimals = 0;
    bool point = false;
    for (; i < compact.size(); ++i) {
        const QChar c = compact.at(i);
        if (c >= u'0' && c <= u'9') {
            digits.push_back(char(c.unicode()));
            if (point)
                ++decimals;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            // Letters, currency signs, a late sign or a second decimal point mean the text is no
            // number: "1,2,3" ends here.
            return std::nullopt;
        }
    }
    // Empty text, a lone sign or a lone point has no digits.
    if (digits.empty())
        return std::nullopt;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, decimals);
    mpq_class value{mpz_class(digits, 10), scale};
    // GMP expects fractions in lowest terms for comparing and calculating, and the constructor
    // does not reduce them: 123450/100 becomes 2469/2.
    value.canonicalize();
    return negative ? mpq_class(-value) : value;
}

// Goes by the start of the name, so "Saida_Caixa" and "Preco_Linha" count as numbers too. Decides
// both how a column sorts and how _display() writes it.
bool CatalogCurrentAccountPanelState::_numeric(const QString &field)
{
    static const QRegularExpression pattern(u"^(Saida|Entrada|Preco|Quantidade|Diferenca|Existencias)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(field).hasMatch();
}

// "Data" must be the whole name or be joined by an underscore, as in "Data_Documento".
bool CatalogCurrentAccountPanelState::_dateColumn(const QString &field)
{
    static const QRegularExpression pattern(u"(^Data$|Data_|_Data|Date)"_s, QRegularExpression::CaseInsensitiveOption);
    return pattern.match(field).hasMatch();
}

// Text that does not read as the number or date its column suggests is shown unchanged.
QString CatalogCurrentAccountPanelState::_display(const QString &field, const QString &value)
{
    if (_numeric(field))
        if (const auto number = _number(value))
            return vlFormatDecimalAtMost(*number, 3);
    if (_dateColumn(field)) {
        // The shape is open at the end, so "2024-03-05T10:20:30.000" shows as "2024-03-05
        // 10:20:30"; without a complete time only the date is shown.
        static const QRegularExpression shape(u"^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2}:\\d{2}))?"_s);
        const auto match = shape.match(value);
        if (match.hasMatch())
            return match.hasCaptured(2) ? match.captured(1) + u' ' + match.captured(2) : match.captured(1);
    }
    return value;
}

QString CatalogCurrentAccountPanelState::label(const QString &field)
{
    const auto found = labels().constFind(field);
    return found != labels().cend() ? *found : QString(field).replace(u'_', u' ');
}

QString CatalogCurrentAccountPanelState::_text(const QString &text)
{
    return catalogAccountText(text, catalogAccountLanguage());
}

std::optional<QString> CatalogCurrentAccountPanelState::_dateError(const QString &text)
{
    if (strictDate(text.trimmed()))
        return std::nullopt;
    return kDateInvalid;
}

// Callers do not wait for this task, so a failed read ends up in _error instead of being thrown to
// them.
QCoro::Task<> CatalogCurrentAccountPanelState::_search()
{
    // While _validating is set, all three fields are checked before returning, so that their
    // messages appear together.
    if (_validating) {
        _referenceError = _reference.trimmed().isEmpty() ? std::optional<QString>(kReferenceMissing) : std::nullopt;
        _startError = _dateError(_start);
        _endError = _dateError(_end);
        Q_EMIT changed();
        if (_referenceError || _startError || _endError)
            co_return;
    }
    const QString reference = _reference.trimmed();
    const QString start = _start.trimmed();
    const QString end = _end.trimmed();
    // Without validation an incomplete form ends silently and leaves the generation alone.
    if (reference.isEmpty() || _dateError(start) || _dateError(end))
        co_return;
    // From here on any earlier read is out of date; its result will not match this number.
    const quint64 mine = ++_generation;
    _lastRange = range();
    _busy = true;
    _error.reset();
    // The old rows, page and sorting go before the wait, so the panel does not show them beside
    // the new query.
    _rows.clear();
    _page = 0;
    _sortColumn.clear();
    rowsChanged();
    Q_EMIT searching();
    Q_EMIT changed();
    // The panel may be destroyed during the wait. self is tested before _generation, which would
    // otherwise be read from a destroyed object.
    QPointer<CatalogCurrentAccountPanelState> self(this);
    try {
        auto reading =
            _execute(u"Catalog.CurrentAccount.Query"_s, reference,
                     {{u"Referencia"_s, reference}, {u"Movimento"_s, _kind}, {u"Inicio"_s, start}, {u"Fim"_s, end}});
        VlRows rows = co_await std::move(reading);
        if (!self || _generation != mine)
            co_return;
        _rows = std::move(rows);
        rowsChanged();
    } catch (...) {
        // The failure of a superseded read is dropped too, and does not cover the state of a newer
        // one.
        if (!self || _generation != mine)
            co_return;
        _error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // Reached after success and failure alike, but not by a superseded read: _busy may by then
    // belong to a newer search.
    _busy = false;
    Q_EMIT changed();
}

// Drops the rows and any read under way. Field messages and _lastRange stay, so leaveDateField()
// can still see that the dates differ from the last search.
void CatalogCurrentAccountPanelState::_clear()
{
    ++_generation;
    _rows.clear();
    _busy = false;
    _error.reset();
    _page = 0;
    _sortColumn.clear();
    rowsChanged();
    Q_EMIT changed();
}
