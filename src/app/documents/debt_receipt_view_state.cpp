/*
 * Holds the state behind the debt receipt view: the entity, address, currency, period and view
 * filters, the rows found, and the amounts ticked for payment. Choosing filters empties the
 * results, search() fills them, and process() has the server prepare the selection before opening
 * the receipt. Requests overlap with user changes, so searches, address loads and view changes
 * each take a number from a counter and drop a reply whose number is no longer current. The flows
 * that update the state also check a QPointer and _closed after waiting.
 */
#include "documents/debt_receipt_view_state.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kDateFormat = u"yyyy-MM-dd"_s;
const QString kDocuments = u"documentos"_s;
// In this view rows cannot be ticked, edited, distributed or processed.
const QString kSales = u"vendas"_s;

// Built outside the coroutines: a braced list inside a co_await expression trips the compiler.
VelmoraFields fieldsOf(const QList<QPair<QString, QString>> &pairs)
{
    VelmoraFields fields;
    for (const auto &[name, value] : pairs)
        fields.insert(name, value);
    return fields;
}

// For the displayed totals, where one unreadable amount should not stop the rest from being added.
mpz_class centsOrZero(const QString &text)
{
    try {
        return debtCents(text);
    } catch (const VlFormatException &) {
        return 0;
    }
}

// Awaits a request without letting its failure skip the requests sent beside it.
[[nodiscard]] QCoro::Task<VelmoraRows> settle(QCoro::Task<VelmoraRows> task, std::exception_ptr &error)
{
    // The error goes into the caller's variable and empty rows are returned, so the caller must
    // look at `error` before using the rows. The first failure recorded wins. That variable has to
    // outlive the task.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    co_return VelmoraRows{};
}
} // namespace

DebtReceiptViewState::DebtReceiptViewState(VelmoraService *service, VelmoraSession session, RowAction printRow,
                                           QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)), _printRow(std::move(printRow))
{
    const QDateTime now = VlClock::current().now();
    // The period opens 90 days back, 90 * 86400 being that many days in seconds.
    _startDate = now.addSecs(-90 * 86400).date().toString(kDateFormat);
    _endDate = now.date().toString(kDateFormat);
}

void DebtReceiptViewState::close()
{
    _closed = true;
    // Makes a running search, or a running fetch of opening documents, see itself as outdated.
    ++_searchCounter;
}

// Picks the first value that is not blank and returns it untrimmed; empty when none of the keys
// has one.
QString DebtReceiptViewState::first(const VelmoraRow &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = row.value(key);
        if (!value.trimmed().isEmpty())
            return value;
    }
    return {};
}

QString DebtReceiptViewState::selectionsText(const VelmoraRows &items)
{
    // Builds the XML text that process() sends as Selections. Attribute values pass through
    // xmlText so that quotes or ampersands in a document cannot break the structure, and a row
    // without Sequencia gets "0".
    QString text = u"<rows>"_s;
    for (const VelmoraRow &item : items) {
        const QString date = first(item, {u"Data"_s, u"Data_Documento"_s});
        text += u"<row Documento=\""_s + VelmoraService::xmlText(item.value(u"Documento")) + u"\" Sequencia=\""_s +
                VelmoraService::xmlText(item.value(u"Sequencia", u"0"_s)) + u"\" Valor=\""_s +
                VelmoraService::xmlText(item.value(u"Selected_Amount")) + u"\" Data=\""_s +
                VelmoraService::xmlText(date) + u"\"/>"_s;
    }
    return text + u"</rows>"_s;
}

void DebtReceiptViewState::setLoading(bool on)
{
    _loading = on;
    Q_EMIT changed();
}

void DebtReceiptViewState::fail(std::exception_ptr error)
{
    _errorText = VelmoraErrorText::forDisplay(error);
    Q_EMIT changed();
}

QCoro::Task<VelmoraRows> DebtReceiptViewState::call(QString action, VelmoraFields fields, bool write)
{
    if (!_service)
        throw VelmoraException::connection();
    // The entity is read at the time of the call and sent along with every action, so a method
    // that changes _entity must do so before calling.
    auto options = VelmoraExecuteOptions().withFields(fields).withQuery(_entity).asWrite(write);
    auto sending = _service->execute(_session, std::move(action), std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<VelmoraRows> DebtReceiptViewState::write(QString action, VelmoraFields fields)
{
    return call(std::move(action), std::move(fields), true);
}

mpz_class DebtReceiptViewState::documentsValue() const
{
    // Covers the listed rows, ticked or not, using Valor_Divida where Valor_Total is blank.
    mpz_class sum = 0;
    for (const VelmoraRow &row : _selection.rows())
        sum += centsOrZero(first(row, {u"Valor_Total"_s, u"Valor_Divida"_s}));
    return sum;
}

mpz_class DebtReceiptViewState::debtTotal() const
{
    mpz_class sum = 0;
    for (const VelmoraRow &row : _selection.rows())
        sum += centsOrZero(row.value(u"Valor_Divida"));
    return sum;
}

bool DebtReceiptViewState::overdue(const VelmoraRow &row)
{
    const auto due = debtParseDate(row.value(u"Data_Vencimento"));
    // Compared with the current moment, not just today's date. A row without a readable due date
    // is not overdue.
    return due && *due < VlClock::current().now();
}

mpz_class DebtReceiptViewState::overdueTotal() const
{
    mpz_class sum = 0;
    // System rows are left out of the overdue sum, though debtTotal() includes them.
    for (const VelmoraRow &row : _selection.rows())
        if (row.value(u"Sistema") != u"1"_s && overdue(row))
            sum += centsOrZero(row.value(u"Valor_Divida"));
    return sum;
}

bool DebtReceiptViewState::canTick(int index) const
{
    if (_loading || _view == kSales || index < 0 || index >= _selection.rows().size())
        return false;
    // An opening balance can be ticked in the documents view even when it is not selectable by
    // itself, because selectRow() fetches the documents behind it.
    return _selection.selectable(index) || (debtOpeningBalance(_selection.rows().at(index)) && _view == kDocuments);
}

bool DebtReceiptViewState::editableAmount(int index) const
{
    return _selection.selectable(index) && _view != kSales;
}

bool DebtReceiptViewState::canPrint() const
{
    return !_loading && !_selection.rows().isEmpty() && _view == kDocuments;
}

bool DebtReceiptViewState::canDistribute() const
{
    return !_loading && !_selection.rows().isEmpty() && _view != kSales;
}

bool DebtReceiptViewState::canProcess() const
{
    return !_loading && _view != kSales && _invalidRows.isEmpty() && !_selection.selected().isEmpty();
}

void DebtReceiptViewState::clear()
{
    // Raising both counters outdates a running search and a running fetch of opening documents.
    ++_searchCounter;
    ++_selectionId;
    _amountTexts.clear();
    _invalidRows.clear();
    _selection = DebtSelection();
    _errorText.reset();
    // An outdated request returns without ending the loading state, so it has to be ended here.
    _loading = false;
    Q_EMIT changed();
}

// Not refused while loading, unlike the currency and the address: a new date simply abandons the
// running search.
void DebtReceiptViewState::setStartDate(const QString &text)
{
    _startDate = text;
    clear();
}

void DebtReceiptViewState::setEndDate(const QString &text)
{
    _endDate = text;
    clear();
}

void DebtReceiptViewState::setCurrency(const QString &code)
{
    if (_loading || code.isEmpty())
        return;
    _currency = code;
    clear();
}

void DebtReceiptViewState::setAddress(const QString &code)
{
    if (_loading || code.isEmpty())
        return;
    _address = code;
    clear();
}

void DebtReceiptViewState::editAmount(int index, const QString &text)
{
    // The typed text is kept even when it is refused, so the user can correct it. The row then
    // stays in _invalidRows, which blocks process(), until a valid amount replaces it.
    _amountTexts.insert(index, text);
    try {
        _selection.setAmount(index, text);
        _invalidRows.remove(index);
        _errorText.reset();
    } catch (...) {
        _invalidRows.insert(index);
        _errorText = VelmoraErrorText::forDisplay(std::current_exception());
    }
    Q_EMIT changed();
}

void DebtReceiptViewState::finishAmount(int index)
{
    // An invalid text is left as typed; a valid one is rewritten in the standard money format once
    // editing ends.
    if (_invalidRows.contains(index) || !_amountTexts.contains(index))
        return;
    _amountTexts.insert(index, debtMoney(_selection.amount(index)));
    Q_EMIT changed();
}

QCoro::Task<> DebtReceiptViewState::refresh()
{
    if (_loading || _addressesLoading)
        co_return;
    // Without an entity there is nothing to search for, so the choice lists are loaded again
    // instead.
    if (_entity.isEmpty())
        co_await prepare();
    else
        co_await search();
}

QCoro::Task<> DebtReceiptViewState::prepare()
{
    QPointer<DebtReceiptViewState> self(this);
    _errorText.reset();
    setLoading(true);
    std::exception_ptr error;
    // The three requests start together. Each is wrapped in settle() so that all are awaited even
    // if one fails, and one failure is enough to leave the stored lists and header as they were.
    auto entities = settle(call(u"DebtReceipt.Entity.Query"_s, fieldsOf({{u"Ver"_s, _view}})), error);
    auto currencies = settle(call(u"Lookup.Currency"_s), error);
    auto header = settle(call(u"Company.Header"_s), error);
    VelmoraRows entityRows = co_await std::move(entities);
    VelmoraRows currencyRows = co_await std::move(currencies);
    VelmoraRows headerRows = co_await std::move(header);
    if (!self || _closed)
        co_return;
    if (error) {
        _errorText = VelmoraErrorText::forDisplay(error);
    } else {
        _entityRows = entityRows;
        _currencyRows = currencyRows;
        const QString given = headerRows.isEmpty() ? QString() : headerRows.first().value(u"Cabecalho");
        // The fallback header is plain text placed inside HTML, so the description is escaped; a
        // header from the server is used as it comes.
        _companyHeader = given.trimmed().isEmpty()
                             ? u"<strong>"_s + _session.companyDescription().toHtmlEscaped() + u"</strong>"_s
                             : given;
    }
    setLoading(false);
}

QCoro::Task<> DebtReceiptViewState::search()
{
    auto start = debtParseDate(_startDate);
    auto end = debtParseDate(_endDate);
    if (_entity.isEmpty() || !start || !end) {
        _errorText = VelmoraErrorText::localize(u"Selecione o cliente e indique datas válidas."_s,
                                                QString(VelmoraErrorCode::InvalidRequest));
        Q_EMIT changed();
        co_return;
    }
    // Dates given in reverse are swapped in the form's own texts, so the user sees the period that
    // is really searched.
    if (*start > *end)
        std::swap(_startDate, _endDate);
    clear();
    QPointer<DebtReceiptViewState> self(this);
    // Taken after clear(), which raises the counter; taken earlier, it would make this search
    // discard its own reply. setLoading(true) must also follow clear(), which ends loading.
    const int counter = _searchCounter;
    setLoading(true);
    const VelmoraFields fields = fieldsOf({{u"Entidade"_s, _entity},
                                           {u"Morada"_s, _address},
                                           {u"Moeda"_s, _currency},
                                           {u"Ver"_s, _view},
                                           {u"Data_Inicio"_s, _startDate},
                                           {u"Data_Fim"_s, _endDate}});
    try {
        VelmoraRows reply = co_await call(u"DebtReceipt.Query"_s, fields);
        if (!self || _closed || _searchCounter != counter)
            co_return;
        // Built aside first, so an exception while reading the reply leaves the emptied selection
        // in place.
        DebtSelection selection(std::move(reply));
        _selection = std::move(selection);
        ++_selectionId;
        // Each row starts with its full limit as the proposed amount.
        for (int i = 0; i < _selection.rows().size(); ++i)
            _amountTexts.insert(i, debtMoney(_selection.limit(i)));
    } catch (...) {
        if (!self || _closed || _searchCounter != counter)
            co_return;
        _errorText = VelmoraErrorText::forDisplay(std::current_exception());
    }
    setLoading(false);
}

void DebtReceiptViewState::dropEntity()
{
    _entity.clear();
    _addressRows.clear();
    _address = u"%"_s;
    // Outdates a running address request, whose late reply would otherwise fill the list for an
    // entity no longer chosen. That request will not reset the flag itself, hence the next line.
    ++_addressCounter;
    _addressesLoading = false;
}

QCoro::Task<> DebtReceiptViewState::chooseEntity(QString code)
{
    if (_loading || code.isEmpty())
        co_return;
    clear();
    // Set before the request because call() sends _entity as the query.
    _entity = code;
    _addressRows.clear();
    _address = u"%"_s;
    _addressesLoading = true;
    // If a second entity is chosen while the first one's addresses are loading, the counter goes
    // from 1 to 2 and the reply holding 1 is dropped.
    const int counter = ++_addressCounter;
    Q_EMIT changed();
    QPointer<DebtReceiptViewState> self(this);
    const VelmoraFields fields = fieldsOf({{u"Entidade"_s, code}});
    try {
        VelmoraRows reply = co_await call(u"Entity.Address.Query"_s, fields);
        if (!self || _closed || _addressCounter != counter)
            co_return;
        _addressRows = std::move(reply);
    } catch (const std::exception &e) {
        if (!self || _closed || _addressCounter != counter)
            co_return;
        // The entity stays chosen after this failure, with the address still "%", so a search
        // remains possible.
        _errorText = VelmoraErrorText::localize(vlSourceText(u"Não foi possível carregar as moradas: {p0}"_s,
                                                             {{u"p0"_s, VelmoraErrorText::forDisplay(e)}}));
    }
    _addressesLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> DebtReceiptViewState::changeView(QString mode)
{
    if (_loading || mode.isEmpty())
        co_return;
    // _loading alone does not prevent two view changes from overlapping, because changing a date
    // calls clear(), which ends the loading state while the request is still running.
    const int counter = ++_viewCounter;
    clear();
    _view = mode;
    _entityRows.clear();
    setLoading(true);
    QPointer<DebtReceiptViewState> self(this);
    const VelmoraFields fields = fieldsOf({{u"Ver"_s, mode}});
    try {
        VelmoraRows reply = co_await call(u"DebtReceipt.Entity.Query"_s, fields);
        if (!self || _closed || _viewCounter != counter)
            co_return;
        _entityRows = std::move(reply);
        // The chosen entity survives the change only if the new view lists it too.
        const bool kept = std::any_of(_entityRows.cbegin(), _entityRows.cend(), [this](const VelmoraRow &row) {
            return first(row, {u"Entidade"_s, u"Codigo"_s}) == _entity;
        });
        if (!kept)
            dropEntity();
    } catch (...) {
        if (!self || _closed || _viewCounter != counter)
            co_return;
        // With no list to check against, the entity is dropped as well.
        dropEntity();
        _errorText = VelmoraErrorText::forDisplay(std::current_exception());
    }
    setLoading(false);
}

void DebtReceiptViewState::allocate()
{
    try {
        _selection.distribute(_distributeText);
    } catch (...) {
        // A refused distribution leaves the amount texts and the invalid marks untouched.
        fail(std::current_exception());
        return;
    }
    for (int i = 0; i < _selection.rows().size(); ++i)
        _amountTexts.insert(i, debtMoney(_selection.amount(i)));
    // Every text has just been rewritten from the selection, so earlier invalid entries are gone.
    _invalidRows.clear();
    _errorText.reset();
    Q_EMIT changed();
}

QCoro::Task<> DebtReceiptViewState::selectRow(int index, bool ticked)
{
    if (index < 0 || index >= _selection.rows().size())
        co_return;
    if (!ticked) {
        _selection.select(index, false);
        Q_EMIT changed();
        co_return;
    }
    // A copy, because the rows may be replaced while the request below is awaited.
    const VelmoraRow row = _selection.rows().at(index);
    if (!debtOpeningBalance(row)) {
        _selection.select(index, true);
        Q_EMIT changed();
        co_return;
    }
    if (_view != kDocuments)
        co_return;
    QPointer<DebtReceiptViewState> self(this);
    const int counter = _searchCounter;
    const int selectionId = _selectionId;
    // Tests `self` first, since the members cannot be read once the object is gone.
    const auto current = [&] { return self && !_closed && _searchCounter == counter; };
    setLoading(true);
    try {
        // Documents fetched by an earlier tick are reused, so ticking the row again sends no
        // request.
        if (!_selection.hasOpeningDocuments(index)) {
            // The period runs from a fixed early date to an end derived from _startDate, not over
            // the form's own two dates.
            const VelmoraFields fields = fieldsOf({{u"Entidade"_s, _entity},
                                                   {u"Morada"_s, _address},
                                                   {u"Moeda"_s, _currency},
                                                   {u"Ver"_s, kDocuments},
                                                   {u"Data_Inicio"_s, u"1753-01-01"_s},
                                                   {u"Data_Fim"_s, debtOpeningPeriodEnd(_startDate)}});
            const VelmoraRows reply = co_await call(u"DebtReceipt.Query"_s, fields);
            if (!current())
                co_return;
            // The rows were replaced without the search counter moving, so `index` could now mean
            // another row. No newer search has taken over the loading state, so it is ended here.
            if (_selectionId != selectionId) {
                setLoading(false);
                co_return;
            }
            _selection.setOpeningDocuments(index, debtOpeningDocuments(row, reply, _startDate));
        }
        // The row is ticked after its documents are in place; if fetching or matching them fails,
        // it stays unticked.
        _selection.select(index, true);
    } catch (...) {
        if (!current())
            co_return;
        _errorText = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (current())
        setLoading(false);
}

QCoro::Task<> DebtReceiptViewState::process()
{
    if (_loading)
        co_return;
    if (!_invalidRows.isEmpty()) {
        _errorText = VelmoraErrorText::localize(u"Corrija os valores assinalados antes de processar."_s,
                                                QString(VelmoraErrorCode::InvalidRequest));
        Q_EMIT changed();
        co_return;
    }
    // A zero total is refused even with rows ticked, while a negative one goes on.
    if (_selection.selected().isEmpty() || _selection.total() == 0) {
        _errorText = vlTr(u"Selecione pelo menos um documento com valor maior que zero."_s);
        Q_EMIT changed();
        co_return;
    }
    QPointer<DebtReceiptViewState> self(this);
    _errorText.reset();
    setLoading(true);
    // Fixed before the wait, so the receipt opens with the values that were prepared even if the
    // filters change meanwhile. The total loses its sign: -5000 cents becomes 5000.
    const DebtReceiptRequest request{_entity, _currency, _view, abs(_selection.total())};
    bool created = false;
    try {
        const QString items = selectionsText(_selection.paymentRows());
        const VelmoraFields fields = fieldsOf({{u"Entidade"_s, _entity}, {u"Ver"_s, _view}, {u"Selections"_s, items}});
        const VelmoraRows reply = co_await write(u"DebtReceipt.Prepare"_s, fields);
        const bool prepared = std::any_of(reply.cbegin(), reply.cend(),
                                          [](const VelmoraRow &row) { return row.value(u"Success") == u"1"_s; });
        if (!prepared)
            throw VlFormatException(u"Não foi possível confirmar a preparação dos documentos."_s);
        if (!self || _closed)
            co_return;
        // Loading ends before the receipt opens, so the view is not shown as loading for as long
        // as the dialog stays open.
        setLoading(false);
        if (_openReceipt)
            created = co_await _openReceipt(request);
    } catch (...) {
        if (!self || _closed)
            co_return;
        _errorText = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self || _closed)
        co_return;
    setLoading(false);
    // A created receipt changes the debts, so the list is read again with the same filters.
    if (created)
        co_await search();
}

// Returns the class to preselect, or nullopt when the dialog must not open. A class outside A to
// D, or an empty one, starts as D.
std::optional<QString> DebtReceiptViewState::classDialogStart(const VelmoraRow &row)
{
    if (row.value(u"Sistema") == u"1"_s) {
        _errorText = VelmoraErrorText::localize(u"Documento de sistema: não permite alterar a classe."_s);
        Q_EMIT changed();
        return std::nullopt;
    }
    const QString classe = row.value(u"Classe");
    static const QStringList known{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    return known.contains(classe) ? classe : u"D"_s;
}

// Failures go to the caller and _errorText is left alone. No member is used after the wait, so the
// QPointer check of the other flows is not needed.
QCoro::Task<> DebtReceiptViewState::saveClass(VelmoraRow row, QString classe)
{
    const VelmoraFields fields = fieldsOf({{u"Documento"_s, row.value(u"Documento")},
                                           {u"Sequencia"_s, row.value(u"Sequencia", u"0"_s)},
                                           {u"Classe"_s, classe},
                                           {u"Ver"_s, _view}});
    const VelmoraRows reply = co_await write(u"DebtReceipt.Class.Save"_s, fields);
    // Confirmed by a reply row carrying the requested class, not by the mere absence of an error.
    const bool saved = std::any_of(reply.cbegin(), reply.cend(),
                                   [&classe](const VelmoraRow &r) { return r.value(u"Classe") == classe; });
    if (!saved)
        throw VlFormatException(u"Não foi possível confirmar a alteração."_s);
}

QCoro::Task<> DebtReceiptViewState::printStatement()
{
    if (_entity.isEmpty() || _loading)
        co_return;
    QPointer<DebtReceiptViewState> self(this);
    setLoading(true);
    const VelmoraFields fields = fieldsOf({{u"Entidade"_s, _entity},
                                           {u"Moeda"_s, _currency},
                                           {u"Morada"_s, _address},
                                           {u"Data_Inicio"_s, _startDate},
                                           {u"Data_Fim"_s, _endDate}});
    try {
        const VelmoraRows reply = co_await call(u"DebtReceipt.Print.Query"_s, fields);
        // An empty reply is an error, and this check also protects the first() call below.
        if (reply.isEmpty())
            throw VlFormatException(u"O servidor não confirmou os dados de impressão."_s);
        if (!self || _closed)
            co_return;
        // Unlike process(), this keeps the loading state on until the statement has been handled.
        if (_openStatement)
            co_await _openStatement(reply.first());
    } catch (...) {
        if (self && !_closed)
            _errorText = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (self && !_closed)
        setLoading(false);
}

QCoro::Task<> DebtReceiptViewState::printRow(VelmoraRow row)
{
    // Without a print action the call completes and does nothing.
    if (_printRow)
        co_await _printRow(std::move(row));
}
