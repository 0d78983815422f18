/*
 * Holds the document search form, fills its lookups and runs the search through the shared list
 * loader. selected() resets the results and starts _prepareDocumentSearch(), which reads four
 * lookups side by side; _searchDocuments() checks the fields, stores them with the loader and
 * loads the first page; _requireDocumentSearchRows() then fetches more. The generation counter
 * ties these together: it rises on entering, on leaving and on each accepted search, so a paging
 * loop begun earlier notices that its results are out of date and stops.
 */
#include "workspace/vl_document_search_filters.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/vl_format_exception.h"
#include "workspace/document_search.h"
#include "workspace/vl_account_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

using namespace Qt::StringLiterals;

namespace {
// Built outside the coroutines (braced lists inside them trip the compiler).
VlFields entityLimit()
{
    return {{u"Limite"_s, u"1000"_s}};
}
} // namespace

VlDocumentSearchFilters::VlDocumentSearchFilters(std::shared_ptr<VlListRequests> requests, VelmoraSession session,
                                                 VlListLoader *loader, QObject *parent)
    : QObject(parent), _requests(std::move(requests)), _session(std::move(session)), _loader(loader)
{
    // One clock reading serves both dates, so they cannot fall on different sides of midnight.
    const QDateTime now = VlClock::current().now();
    startDate = DocumentSearch::documentSearchInitialDate(now);
    endDate = now.date().toString(u"yyyy-MM-dd"_s);
    if (_loader)
        _loader->setDocumentSearchFields([this] {
            return DocumentSearch::documentSearchFields(currency, documentType, endDate, entity, number(), startDate);
        });
}

// The text lives in the loader, not here; without a loader the number is empty.
QString VlDocumentSearchFilters::number() const
{
    return _loader ? _loader->searchText() : QString();
}

void VlDocumentSearchFilters::setNumber(const QString &text)
{
    if (_loader)
        _loader->setSearchText(text);
}

bool VlDocumentSearchFilters::onModule() const
{
    return _loader && _loader->module() == VlModule::DocumentSearch;
}

void VlDocumentSearchFilters::selected()
{
    ++_generation;
    _searchSubmitted = false;
    if (_loader) {
        _loader->setStoredDocumentSearch(std::nullopt);
        _loader->clear();
    }
    Q_EMIT changed();
    // Nobody awaits this coroutine, so it turns failures into the loader's error text itself. The
    // pointer is a parameter because parameters are kept in the coroutine frame, while captures
    // would vanish with the temporary lambda.
    [](QPointer<VlDocumentSearchFilters> self) -> QCoro::Task<> {
        try {
            co_await self->_prepareDocumentSearch();
        } catch (...) {
            if (self && self->_loader)
                self->_loader->setErrorText(VelmoraErrorText::forDisplay(std::current_exception()));
        }
    }(this);
}

// The filter fields and lookups stay as they are, ready for a return to the module.
void VlDocumentSearchFilters::left()
{
    ++_generation;
    _searchSubmitted = false;
    if (_loader)
        _loader->setStoredDocumentSearch(std::nullopt);
}

QCoro::Task<> VlDocumentSearchFilters::_prepareDocumentSearch()
{
    if (_preparing)
        co_return;
    QPointer<VlDocumentSearchFilters> self(this);
    _preparing = true;
    Q_EMIT changed();
    const auto requests = _requests;
    const auto lookup = [requests](QString action) -> QCoro::Task<VlRows> {
        co_return co_await requests->execute(action, QString(), 0, {});
    };
    // The four reads start together; each keeps its own answer or failure.
    struct Read
    {
        VlRows rows;
        std::exception_ptr failure;
        int order = -1;
    };
    // Numbers the failures in the order they happen. If the entity read fails first it gets 0 and
    // a later currency failure gets 1, so the entity failure is reported although currency is
    // awaited first.
    auto counter = std::make_shared<int>(0);
    const auto run = [counter](QCoro::Task<VlRows> task) -> QCoro::Task<Read> {
        Read read;
        try {
            read.rows = co_await std::move(task);
        } catch (...) {
            read.failure = std::current_exception();
            read.order = (*counter)++;
        }
        co_return read;
    };
    auto currencies =
        run(DocumentSearch::documentSearchLookup(u"Document.Search.Lookup.Currency"_s, lookup, u"Lookup.Currency"_s));
    auto types = run(DocumentSearch::documentSearchLookup(u"Document.Search.Lookup.DocumentType"_s, lookup,
                                                          u"Lookup.DocumentType"_s));
    auto entities = run(requests->execute(u"Document.Search.Entity.Query"_s, QString(), 0, entityLimit()));
    auto header = run(requests->execute(u"Company.Header"_s, QString(), 0, {}));
    // All four are awaited before the function can return, because the running tasks use the
    // lambdas stored in this frame.
    const Read currencyRead = co_await std::move(currencies);
    const Read typeRead = co_await std::move(types);
    const Read entityRead = co_await std::move(entities);
    const Read headerRead = co_await std::move(header);
    if (!self)
        co_return;
    std::exception_ptr failure;
    int first = INT_MAX;
    for (const Read *read : {&currencyRead, &typeRead, &entityRead, &headerRead})
        if (read->failure && read->order < first) {
            first = read->order;
            failure = read->failure;
        }
    std::exception_ptr unhandled;
    try {
        // Thrown again so that the handlers below can sort it by type. One failed read discards
        // the answers of the other three, and the earlier lookups remain.
        if (failure)
            std::rethrow_exception(failure);
        // Replies that arrive after the user has left the module are dropped, and _prepared is not
        // raised.
        if (onModule()) {
            // The last argument is true until a preparation has succeeded once.
            const QString chosen = DocumentSearch::documentSearchCurrency(currencyRead.rows, currency, !_prepared);
            _header = vlCompanyHeaderHtml(headerRead.rows, _session.companyDescription());
            _currencies = VlFormHelpers::_lookupRows(currencyRead.rows, {u"Moeda"_s, u"Codigo"_s, u"Code"_s},
                                                     {u"Descricao"_s, u"Nome"_s, u"Description"_s, u"Name"_s});
            _types = VlFormHelpers::_lookupRows(typeRead.rows, {u"Tipo_Documento"_s, u"Tipo"_s, u"Codigo"_s},
                                                {u"Descricao"_s, u"Descricao_Tipo_Documento"_s, u"Description"_s});
            _entities =
                VlFormHelpers::_lookupRows(entityRead.rows, {u"Entidade"_s, u"Codigo"_s}, {u"Nome"_s, u"Descricao"_s});
            currency = chosen;
            _prepared = true;
        }
    } catch (const VlListError &error) {
        if (onModule() && _loader)
            _loader->setErrorText(VelmoraErrorText::localize(error.text, error.code, error.fromServer));
    } catch (...) {
        // Kept until _preparing is lowered; thrown directly, it would leave the flag raised and
        // block later preparations.
        unhandled = std::current_exception();
    }
    _preparing = false;
    Q_EMIT changed();
    if (unhandled)
        std::rethrow_exception(unhandled);
}

QCoro::Task<> VlDocumentSearchFilters::_searchDocuments()
{
    VlFields fields;
    try {
        // Fields that do not read end the call with an error text, before the generation or the
        // stored search is touched.
        fields = DocumentSearch::documentSearchFields(currency, documentType, endDate, entity, number(), startDate);
    } catch (const VlFormatException &error) {
        if (_loader)
            _loader->setErrorText(VelmoraErrorText::localize(error.message(), u"INVALID_REQUEST"_s));
        co_return;
    }
    // With no number given, the dates actually sent are written back to the form; with a number,
    // the date fields stay as typed.
    if (number().trimmed().isEmpty()) {
        for (const auto &field : std::as_const(fields)) {
            if (field.first == u"Inicio"_s)
                startDate = field.second;
            else if (field.first == u"Fim"_s)
                endDate = field.second;
        }
    }
    _searchSubmitted = true;
    // Raised before loading, so page requests for the previous results stop.
    ++_generation;
    if (_loader)
        _loader->setStoredDocumentSearch(fields);
    Q_EMIT changed();
    if (_loader)
        co_await _loader->_load();
}

// With 40 rows held, a total of 120, pages of 40 and n = 100, it loads twice and ends with 120. If
// n exceeds the total, it stops at the total and still answers true.
QCoro::Task<bool> VlDocumentSearchFilters::_requireDocumentSearchRows(int n)
{
    QPointer<VlDocumentSearchFilters> self(this);
    const int generation = _generation;
    const QString sessionId = _session.sessionId();
    const QString company = _session.company();
    // True while the object, module, search, session and company are those of the start. It tests
    // self first, so it may be called after the object is destroyed.
    const auto current = [self, generation, sessionId, company] {
        return self && self->onModule() && self->_generation == generation && self->_session.sessionId() == sessionId &&
               self->_session.company() == company;
    };
    while (current() && _loader->rows().size() < _loader->total() && (n == 0 || _loader->rows().size() < n)) {
        const qsizetype before = _loader->rows().size();
        // A local pointer, since the member cannot be read if this object goes during the load.
        QPointer<VlListLoader> loader = _loader;
        co_await loader->_load(true);
        if (!current() || !loader || loader->errorText())
            co_return false;
        // Without this check, a page that adds no rows would keep the loop running for ever.
        if (loader->rows().size() <= before) {
            loader->setErrorText(vlTr(u"Erro ao processar resposta do servidor"_s));
            co_return false;
        }
    }
    co_return current();
}
