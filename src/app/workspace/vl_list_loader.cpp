/*
 * Runs the list requests of whichever module is current and keeps one shared set of rows, page,
 * total and error. A list load takes a new generation number, checks the filters, awaits the
 * reply, reshapes it for the module and publishes it if its number is still current. Typing goes
 * through a debounce timer that ends in the same load. Views learn about rows from rowsReset or
 * rowsAppended, and changed() follows once the other fields agree. Two modules hand their work to
 * supplied callbacks instead.
 */
#include "workspace/vl_list_loader.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "workspace/vl_list_modules.h"

#include <QCoroTimer>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kInvalidFilter = u"Indique um filtro válido para pesquisar."_s;
constexpr int kCatalogueLimit = 20;

// The reply's own count: the first row's Total, else the rows received.
int replyTotal(const VlRows &received)
{
    // The list must not be empty, since first() is read. With 20 rows and a Total of "57" the
    // result is 57; a Total that is not an integer gives 20.
    bool ok = false;
    const int total = vlRowValue(received.first(), u"Total"_s).trimmed().toInt(&ok);
    return ok ? total : int(received.size());
}

// Whether a customer search text holds at least 3 letters or digits (any script).
bool searchReady(const QString &text)
{
    // UCS-4 makes a character outside the basic plane count once instead of as two surrogates.
    // "a-1 b" counts 3 and is ready; "%%a" counts 1 and is not.
    int count = 0;
    for (const char32_t c : text.trimmed().toUcs4())
        if (QChar::isLetterOrNumber(c))
            ++count;
    return count >= 3;
}

} // namespace

namespace {
std::function<VlRows(const VlRows &)> &defaultCurrentAccountRows()
{
    // A function-local static is built on first use, so setting it during another file's static
    // initialisation works. Loaders copy it when constructed, and later changes do not reach them.
    static std::function<VlRows(const VlRows &)> rows;
    return rows;
}
} // namespace

void VlListLoader::setDefaultCurrentAccountRows(std::function<VlRows(const VlRows &)> f)
{
    defaultCurrentAccountRows() = std::move(f);
}

VlListLoader::VlListLoader(std::shared_ptr<VlListRequests> requests, QObject *parent)
    : QObject(parent), _requests(std::move(requests)), _currentAccountRows(defaultCurrentAccountRows())
{
}

VlListLoader::~VlListLoader() = default;

bool VlListLoader::current(const QPointer<VlListLoader> &self, int generation)
{
    // The pointer is tested first, so a deleted loader is never read. For example, a request made
    // as generation 4 is stale once a keystroke has raised the number to 5.
    return self && self->_generation == generation;
}

void VlListLoader::setRows(VlRows rows, bool appended)
{
    const int before = int(_rows.size());
    // An append needs the old rows as an unchanged prefix; only the size is checked here. With 20
    // rows held, 35 passed as appended emits rowsAppended(20, 15), and 20 again emits nothing. A
    // shorter list, or no rows held before, becomes a reset.
    appended = appended && rows.size() >= before;
    _rows = std::move(rows);
    if (appended && before > 0) {
        if (_rows.size() > before)
            Q_EMIT rowsAppended(before, int(_rows.size()) - before);
    } else {
        Q_EMIT rowsReset();
    }
}

void VlListLoader::clearList(bool withError)
{
    _loading = false;
    _page = 0;
    setRows({});
    _total = 0;
    // Without the flag an error already shown stays, so a caller that wants it gone resets it
    // first.
    if (withError)
        _errorText = VelmoraErrorText::localize(kInvalidFilter, u"INVALID_REQUEST"_s);
    Q_EMIT changed();
}

QString VlListLoader::_documentTypeCode(const QString &text)
{
    // An empty result means no type filter. "Factura" and "fatura" in any case become "Fac"; other
    // text is returned trimmed, with its case kept.
    const QString t = text.trimmed();
    if (t.isEmpty() || t == u"<Todos>"_s)
        return {};
    const QString lower = t.toLower();
    if (lower == u"factura"_s || lower == u"fatura"_s)
        return u"Fac"_s;
    return t;
}

bool VlListLoader::_documentRowMatchesType(const VlRow &row, const QString &typeFilter)
{
    // Both sides are compared in lower case: the filter "Fatura" becomes "Fac", then "fac", and
    // matches a row coded "FAC".
    const QString wanted = _documentTypeCode(typeFilter).trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    const QString code =
        vlFirstText(row, {u"Tipo_Documento"_s, u"Codigo_Tipo_Documento"_s, u"Tipo"_s, u"Codigo"_s});
    return wanted == code.trimmed().toLower();
}

QString VlListLoader::_documentTypeDescription(const VlRow &row) const
{
    // The row's own description wins, then the description of a known type with the same code in
    // any case, and last the bare code.
    const QString described = vlFirstText(row, {u"Descricao_Tipo_Documento"_s, u"Tipo_Documento_Descricao"_s,
                                                u"Descricao_Documento"_s, u"Documento_Descricao"_s});
    if (!described.isEmpty())
        return described;
    const QString code = vlFirstText(row, {u"Tipo"_s, u"Tipo_Documento"_s, u"Codigo_Tipo_Documento"_s});
    const QString lower = code.toLower();
    for (const VlLookupValue &type : _documentTypes)
        if (type.code.toLower() == lower)
            return type.description;
    return code;
}

VlFields VlListLoader::_moduleFields() const
{
    switch (_module) {
    case VlModule::Documents: {
        const QString type = _documentTypeCode(_document.typeText);
        return {{u"Entidade"_s, _document.entity},
                {u"Ver"_s, _document.ver},
                {u"Tipo_Documento"_s, type},
                {u"Tipo"_s, type}};
    }
    case VlModule::Catalogue:
        return {{u"Categoria"_s, _categoryText}, {u"Limite"_s, QString::number(kCatalogueLimit)}};
    case VlModule::CurrentAccount:
        return {{u"Entidade"_s, _account.entity},
                {u"Data_Inicio"_s, _account.startDate},
                {u"Data_Fim"_s, _account.endDate},
                {u"Moeda"_s, _account.currency},
                {u"Morada"_s, _account.address}};
    case VlModule::DocumentSearch:
        // A stored search takes precedence over the fields supplied by the callback.
        if (_storedSearch)
            return *_storedSearch;
        return _documentSearchFields ? _documentSearchFields() : VlFields{};
    default:
        return {};
    }
}

QCoro::Task<> VlListLoader::_load(bool more, bool refreshEntities)
{
    QPointer<VlListLoader> self(this);
    // This module and the next return before the generation, loading flag and rows are touched;
    // their callbacks do all the work.
    if (_module == VlModule::Fiscal) {
        if (_fiscalSearch)
            co_await _fiscalSearch();
        co_return;
    }
    if (_module == VlModule::DebtReceipt) {
        if (_debtRefresh)
            co_await _debtRefresh();
        co_return;
    }

    const int generation = ++_generation;
    // Copied because setModule may run during the wait, while the reply must be treated by the
    // rules of the module that asked.
    const int module = _module;
    // Pages count from 0. _page moves on only when a reply is accepted, so after an ordinary
    // failed request for page 3 the next attempt asks for page 3 again.
    const int requestedPage = more ? _page + 1 : 0;

    _loading = true;
    _errorText.reset();
    // A first page empties the list at once; a next page keeps the rows visible while it loads.
    if (!more) {
        if (module == VlModule::CurrentAccount)
            _accountFilters.reset();
        setRows({});
        _total = 0;
    }
    Q_EMIT changed();

    if (!vlListModuleInfo(module).implemented) {
        _loading = false;
        _page = 0;
        _total = 0;
        Q_EMIT changed();
        co_return;
    }
    if (module == VlModule::Customers) {
        co_await customerPath(generation, refreshEntities);
        co_return;
    }

    const QString filter = (module == VlModule::CurrentAccount ? _account.entity : _searchText).trimmed();
    // The account needs an entity and an address, and its addresses must have finished loading.
    // The default address "%" counts as filled in.
    if (module == VlModule::CurrentAccount
        && (filter.isEmpty() || _account.address.trimmed().isEmpty() || _account.addressesLoading)) {
        clearList();
        co_return;
    }
    // These modules may list everything without a search text; Home is exempted in the test below.
    const bool emptyAllowed = module == VlModule::Documents || module == VlModule::Catalogue
                              || module == VlModule::Categories || module == VlModule::DocumentSearch;
    if (module != VlModule::Home && filter.isEmpty() && !emptyAllowed) {
        clearList();
        co_return;
    }
    // A lone "%" is refused with an error text, whereas an empty filter above clears the list
    // without setting one.
    if (module != VlModule::Home && module != VlModule::DocumentSearch && filter == u"%"_s) {
        clearList(true);
        co_return;
    }

    const QString action = vlListModuleInfo(module).action;
    std::exception_ptr unhandled;
    try {
        // Inside the try: a field that does not read (a bad date) ends the load like a reply would.
        const VlFields fields = _moduleFields();
        VlRows received;
        switch (module) {
        case VlModule::Documents:
        case VlModule::Catalogue:
            received = co_await _requests->execute(action, _searchText, requestedPage, fields);
            break;
        case VlModule::Categories:
            // The typed search text is not sent for categories.
            received = co_await _requests->execute(action, QString(), requestedPage, fields);
            break;
        case VlModule::CurrentAccount:
            received = co_await _requests->execute(action, _account.entity, requestedPage, fields);
            break;
        case VlModule::DocumentSearch: {
            QString number;
            if (_storedSearch) {
                for (const auto &field : std::as_const(*_storedSearch))
                    if (field.first == u"Numero_Documento"_s)
                        number = field.second;
                // A lone "%" goes out as an empty number in the request text; the stored fields
                // themselves are sent unchanged.
                if (number == u"%"_s)
                    number.clear();
            }
            received = co_await _requests->execute(action, number, requestedPage, fields);
            break;
        }
        default:
            received = co_await _requests->query(action, _searchText, requestedPage);
        }
        // Must come before any member is used, since the loader may have been deleted during the
        // wait.
        if (!current(self, generation))
            co_return;

        VlRows treated = received;
        if (module == VlModule::Documents) {
            VlRows kept;
            for (VlRow row : std::as_const(treated)) {
                // The description is filled in before the type test, and the row is a copy, so
                // received stays as it arrived for the total below.
                vlRowSet(row, u"Descricao_Tipo_Documento"_s, _documentTypeDescription(row));
                if (_documentRowMatchesType(row, _document.typeText))
                    kept.append(std::move(row));
            }
            treated = std::move(kept);
        } else if (module == VlModule::Catalogue && treated.size() > kCatalogueLimit) {
            treated = treated.first(kCatalogueLimit);
        }

        VlRows rows = more ? _rows + treated : treated;
        // Only a plain page added after the rows held is an append; anything else replaces.
        bool appended = more;
        // The limit covers the whole list, not one page: 15 rows held plus 10 new ones make 25,
        // cut to 20, and setRows then reports 5 added.
        if (module == VlModule::Catalogue && rows.size() > kCatalogueLimit)
            rows = rows.first(kCatalogueLimit);
        if (module == VlModule::CurrentAccount && _currentAccountRows) {
            // On a next page the function receives the rows it returned earlier plus the new ones,
            // so it must accept its own output. Because it may alter any row, the result counts as
            // a replacement.
            rows = _currentAccountRows(rows);
            appended = false;
        }

        // The reply's count comes from the rows before filtering. It would include documents
        // dropped by a type filter, so that case and the current account use the number of rows
        // held instead.
        int total = received.isEmpty() ? int(rows.size()) : replyTotal(received);
        if (module == VlModule::Documents && !_documentTypeCode(_document.typeText).isEmpty())
            total = int(rows.size());
        if (module == VlModule::CurrentAccount)
            total = int(rows.size());
        if (module == VlModule::Catalogue && total > kCatalogueLimit)
            total = kCatalogueLimit;

        // State is committed only after the steps that may throw, so a bad amount in the subtotals
        // cannot leave the page moved on.
        _page = requestedPage;
        if (module == VlModule::CurrentAccount)
            _accountFilters = rows.isEmpty() ? std::nullopt : std::optional<VlFields>(fields);
        setRows(std::move(rows), appended);
        _total = total;
    } catch (const VlListError &error) {
        if (current(self, generation)) {
            const QString display = VelmoraErrorText::localize(error.text, error.code, error.fromServer);
            // An ended session is signalled without an error text. An unknown or unavailable
            // action shows as an empty list, except for the current account and document search,
            // where it shows as an error.
            if (error.code == u"SESSION_INVALID"_s) {
                Q_EMIT sessionEnded();
            } else if ((error.code == u"ACTION_UNKNOWN"_s || display.contains(u"não disponível"_s))
                       && module != VlModule::CurrentAccount && module != VlModule::DocumentSearch) {
                _page = requestedPage;
                setRows({});
                _total = 0;
            } else {
                _errorText = display;
            }
        }
    } catch (const std::invalid_argument &error) {
        if (current(self, generation)) {
            setRows({});
            _total = 0;
            _errorText = VelmoraErrorText::forDisplay(error);
        }
    } catch (...) {
        // Held back so that the loading flag is cleared before the exception leaves; rethrowing
        // here would leave a current load marked as running.
        unhandled = std::current_exception();
    }
    if (current(self, generation)) {
        _loading = false;
        Q_EMIT changed();
    }
    if (unhandled)
        std::rethrow_exception(unhandled);
}

QCoro::Task<> VlListLoader::customerPath(int generation, bool refreshEntities)
{
    // The generation comes from _load and is not raised again here.
    QPointer<VlListLoader> self(this);
    if (_searchText.trimmed() == u"%"_s) {
        _errorText = VelmoraErrorText::localize(kInvalidFilter, u"INVALID_REQUEST"_s);
        _loading = false;
        Q_EMIT changed();
        co_return;
    }
    try {
        const VlEntitySearchAnswer answer = co_await _requests->searchEntities(refreshEntities, _searchText);
        if (!current(self, generation))
            co_return;
        _customerServerSearch = answer.needsServerSearch;
        setRows(answer.rows);
        // The answer is the complete result, so the page stays 0 and the total is the number of
        // rows.
        _page = 0;
        _total = int(answer.rows.size());
    } catch (const VlListError &error) {
        if (current(self, generation)) {
            if (error.code == u"SESSION_INVALID"_s)
                Q_EMIT sessionEnded();
            else
                _errorText = VelmoraErrorText::localize(error.text, error.code, error.fromServer);
        }
    } catch (const std::exception &error) {
        if (current(self, generation))
            _errorText = VelmoraErrorText::forDisplay(error);
    }
    if (current(self, generation)) {
        _loading = false;
        Q_EMIT changed();
    }
}

void VlListLoader::load(bool more, bool refreshEntities)
{
    // The lambda captures nothing: its arguments are copied into the coroutine frame, while
    // captures would die with the temporary lambda at the first suspension.
    [](QPointer<VlListLoader> loader, int generationBefore, bool nextPage, bool refresh) -> QCoro::Task<> {
        try {
            co_await loader->_load(nextPage, refresh);
        } catch (const std::exception &error) {
            // A failure the loader does not handle still shows, rather than vanish in the event loop.
            if (loader && loader->_generation == generationBefore + 1) {
                // A list load raises the generation by exactly one, so any other number means
                // something newer took over. Starting from 7 the load is 8; a keystroke makes it 9
                // and the old failure is not shown.
                loader->_errorText = VelmoraErrorText::forDisplay(error);
                Q_EMIT loader->changed();
            }
        } catch (...) {
        }
    }(QPointer<VlListLoader>(this), _generation, more, refreshEntities);
}

void VlListLoader::setErrorText(std::optional<QString> text)
{
    _errorText = std::move(text);
    Q_EMIT changed();
}

void VlListLoader::_delayedLoad()
{
    ++_generation;
    cancelDebounce();
    // A customer text with fewer than 3 letters or digits loads at once instead of waiting for the
    // timer.
    if (_module == VlModule::Customers && !searchReady(_searchText)) {
        load();
        return;
    }
    startDebounce();
}

void VlListLoader::debounce(std::function<void()> action)
{
    ++_generation;
    cancelDebounce();
    // Stored after cancelDebounce, which would otherwise wipe it.
    _debounced = std::move(action);
    startDebounce();
}

void VlListLoader::startDebounce()
{
    if (!_debounce) {
        _debounce = new QTimer(this);
        _debounce->setSingleShot(true);
        connect(_debounce, &QTimer::timeout, this, [this] {
            // The action is taken out before it runs, so it can call debounce() and schedule a new
            // one without losing it. With none stored, the timer performs a plain load.
            if (const auto action = std::exchange(_debounced, {}))
                action();
            else
                load();
        });
    }
    // Starting a running timer restarts it, so the wait counts from the latest change.
    _debounce->start(VlTimings::current().searchDebounce);
}

void VlListLoader::cancelDebounce()
{
    _debounced = {};
    if (_debounce)
        _debounce->stop();
}
