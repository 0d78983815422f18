/*
 * Keeps the entity, address, dates and currency of the current account filter with their lookup
 * lists, and passes them to the list loader. selected() fetches the company header, the currencies
 * if there are none yet, and then the entities; choosing an entity fetches its addresses, and
 * _searchAccount checks the filter before the loader runs. Only sync() hands the filter over, so
 * code that changes one of its fields must call it afterwards. The object may be destroyed while a
 * reply is awaited, so coroutines test a QPointer before they go on using members.
 */
#include "workspace/vl_account_filters.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString kEur = u"EUR"_s;

QString isoDate(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// An ISO 8601 date, a time of day allowed after it.
std::optional<QDate> readDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate date = QDate::fromString(t.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Ten characters give the date, and anything longer must also parse as a whole:
    // "2024-03-05T10:30" yields 5 March, "2024-03-05x" yields nothing.
    if (t.size() > 10 && !QDateTime::fromString(t, Qt::ISODate).isValid() &&
        !QDateTime::fromString(t, Qt::ISODateWithMs).isValid())
        return std::nullopt;
    return date;
}

// One request field, built outside the coroutines (braced lists inside them trip the compiler).
VlFields oneField(const QString &key, const QString &value)
{
    return {{key, value}};
}

VlLookupValue euroPair()
{
    return {kEur, u"Euro"_s};
}

} // namespace

QString vlCompanyHeaderHtml(const VlRows &rows, const QString &companyDescription)
{
    const QString header = rows.isEmpty() ? QString() : vlRowValue(rows.first(), u"Cabecalho"_s);
    if (!header.trimmed().isEmpty())
        return header;
    // The description is plain text, so it is escaped to show an ampersand or angle bracket as
    // itself; the server's header above is passed on as the HTML it already is.
    return u"<strong>"_s + companyDescription.toHtmlEscaped() + u"</strong>"_s;
}

VlAccountFilters::VlAccountFilters(std::shared_ptr<VlListRequests> requests, VelmoraSession session,
                                   VlListLoader *loader, QObject *parent)
    : QObject(parent), _requests(std::move(requests)), _session(std::move(session)), _loader(loader)
{
    // Ends in sync(), so the loader has the default dates before anyone touches the filter.
    _setDefaultAccountDates();
}

std::optional<VlFields> VlAccountFilters::printParameters() const
{
    return _loader ? _loader->accountFiltersOfLastResult() : std::nullopt;
}

bool VlAccountFilters::onModule() const
{
    return _loader && _loader->module() == VlModule::CurrentAccount;
}

void VlAccountFilters::sync()
{
    if (_loader) {
        VlListLoader::AccountFilter filter;
        filter.entity = _entity;
        filter.address = _address;
        filter.startDate = _startDate;
        filter.endDate = _endDate;
        filter.currency = _currency;
        filter.addressesLoading = _addressesLoading;
        _loader->setAccountFilter(filter);
    }
    Q_EMIT changed();
}

void VlAccountFilters::setError(const QString &text)
{
    if (_loader)
        _loader->setErrorText(text);
}

void VlAccountFilters::_setDefaultAccountDates()
{
    // For example, 31 March 2025 gives a range starting on 31 December 2024.
    const QDate today = VlClock::current().today();
    _startDate = isoDate(today.addDays(-90));
    _endDate = isoDate(today);
    sync();
}

void VlAccountFilters::selected()
{
    // One blank date is enough to reset both, which also replaces the one that was filled in.
    if (_startDate.trimmed().isEmpty() || _endDate.trimmed().isEmpty())
        _setDefaultAccountDates();
    sync();
    // Nobody awaits this task, so an exception has to be caught here to reach the user. The
    // pointer is a parameter, not a capture, because parameters are copied into the coroutine
    // while captures would die with the temporary lambda at its first suspension.
    [](QPointer<VlAccountFilters> self) -> QCoro::Task<> {
        try {
            co_await self->_prepareAccountCurrent();
        } catch (...) {
            if (self)
                self->setError(VelmoraErrorText::forDisplay(std::current_exception()));
        }
    }(this);
}

QCoro::Task<> VlAccountFilters::_prepareAccountCurrent()
{
    QPointer<VlAccountFilters> self(this);
    try {
        const VlRows rows = co_await _requests->execute(u"Company.Header"_s, QString(), 0, {});
        // Leaving the module while the header was on its way ends the whole preparation, so the
        // currencies and entities are not requested either.
        if (!self || !onModule())
            co_return;
        _header = vlCompanyHeaderHtml(rows, _session.companyDescription());
        Q_EMIT changed();
    } catch (const VlListError &error) {
        if (!self)
            co_return;
        // A refused header is only reported: the old header stays and the lookups below still
        // load. Exceptions of other types end the preparation and are shown by selected().
        setError(VelmoraErrorText::localize(error.text, error.code, error.fromServer));
    }
    // A finished load leaves at least Euro in the list, even after a failure, so later selections
    // skip this step. The entities are fetched again each time.
    if (_currencies.isEmpty())
        co_await _loadAccountCurrencies();
    if (!self)
        co_return;
    co_await _loadAccountEntities();
    if (self)
        _resetAccountResults();
}

QCoro::Task<> VlAccountFilters::_loadAccountCurrencies()
{
    // A second call returns at once instead of waiting for the load already running.
    if (_currenciesLoading)
        co_return;
    QPointer<VlAccountFilters> self(this);
    _currenciesLoading = true;
    sync();
    try {
        const VlRows rows = co_await _requests->execute(u"Lookup.Currency"_s, QString(), 0, {});
        if (!self)
            co_return;
        QList<VlLookupValue> pairs = VlFormHelpers::_lookupRows(
            rows, {u"Moeda"_s, u"Codigo"_s, u"Code"_s}, {u"Descricao"_s, u"Nome"_s, u"Description"_s, u"Name"_s});
        std::optional<VlLookupValue> euro;
        QList<VlLookupValue> others;
        // Euro moves to the front and appears once, keeping the server's description: usd, eur,
        // gbp become EUR, USD, GBP. With no eur row the built-in pair takes first place.
        for (VlLookupValue &pair : pairs) {
            pair.code = pair.code.toUpper();
            if (pair.code == kEur) {
                if (!euro)
                    euro = pair;
            } else {
                others.append(pair);
            }
        }
        _currencies.clear();
        _currencies.append(euro ? *euro : euroPair());
        _currencies.append(others);
        const QString current = _currency.trimmed();
        if (std::none_of(_currencies.begin(), _currencies.end(),
                         [&current](const VlLookupValue &v) { return v.code == current; }))
            _currency = kEur;
    } catch (...) {
        // Any failure, a malformed reply too: Euro alone, and no message.
        if (!self)
            co_return;
        _currencies.clear();
        _currencies.append(euroPair());
        _currency = kEur;
    }
    // Success and failure both arrive here; the early returns above happen only once the object is
    // gone, so the flag cannot stay set.
    _currenciesLoading = false;
    sync();
}

QCoro::Task<> VlAccountFilters::_loadAccountEntities()
{
    if (_customersLoading)
        co_return;
    QPointer<VlAccountFilters> self(this);
    _customersLoading = true;
    sync();
    try {
        const VlRows rows = co_await _requests->execute(u"CurrentAccount.Entity.Query"_s, QString(), 0, {});
        if (!self)
            co_return;
        QList<VlLookupValue> unique;
        QSet<QString> seen;
        for (const VlLookupValue &pair :
             VlFormHelpers::_lookupRows(rows, {u"Entidade"_s, u"Codigo"_s, u"Code"_s},
                                        {u"Nome"_s, u"Descricao"_s, u"Description"_s, u"Name"_s})) {
            // Codes differing only in case count as one entity: after "C01", a later "c01" is
            // dropped, and the first spelling and the server's order are kept.
            const QString folded = pair.code.toCaseFolded();
            if (!seen.contains(folded)) {
                seen.insert(folded);
                unique.append(pair);
            }
        }
        _customers = unique;
        const QString current = _entity.trimmed();
        if (!current.isEmpty() && std::none_of(_customers.begin(), _customers.end(),
                                               [&current](const VlLookupValue &v) { return v.code == current; })) {
            // The addresses belong to the entity, so they go when it is no longer in the list.
            _entity.clear();
            _addresses.clear();
            _address = u"%"_s;
        }
    } catch (const VlListError &error) {
        if (!self)
            co_return;
        _customers.clear();
        // What failed and why, each translated once: the error's code decides its own text only.
        setError(vlTr(u"Não foi possível carregar os clientes: {p0}"_s,
                      {.languageCode = std::nullopt,
                       .values = {{u"p0"_s, VelmoraErrorText::localize(error.text, error.code, error.fromServer)}}}));
    } catch (const std::exception &error) {
        // A malformed reply: the flag must not stay set.
        if (!self)
            co_return;
        _customers.clear();
        setError(vlTr(u"Não foi possível carregar os clientes: {p0}"_s,
                      {.languageCode = std::nullopt, .values = {{u"p0"_s, VelmoraErrorText::forDisplay(error)}}}));
    }
    _customersLoading = false;
    sync();
}

QCoro::Task<> VlAccountFilters::_changeAccountEntity(QString code)
{
    // The results still listed belong to the previous entity. Clearing the address as well makes
    // _searchAccount refuse until the new addresses have arrived.
    _resetAccountResults();
    _entity = code;
    _addresses.clear();
    _address.clear();
    sync();
    co_await _loadAccountAddresses(code);
}

QCoro::Task<> VlAccountFilters::_loadAccountAddresses(QString code)
{
    const QString requested = code.trimmed();
    if (requested.isEmpty())
        co_return;
    QPointer<VlAccountFilters> self(this);
    // Each call takes the next number and goes on only while it is the latest. If A is chosen as 1
    // and then B as 2, the reply for A finds 2 and leaves the lists and the loading flag to B's
    // call.
    const int request = ++_addressRequest;
    _addressesLoading = true;
    sync();
    try {
        const VlRows rows =
            co_await _requests->execute(u"Entity.Address.Query"_s, requested, 0, oneField(u"Entidade"_s, requested));
        if (!self || _addressRequest != request)
            co_return;
        // Needed besides the number: choosing a blank entity sends no request, so an older reply
        // still holds the latest number although _entity has changed.
        if (_entity.trimmed() == requested) {
            _addresses =
                VlFormHelpers::_lookupRows(rows, {u"Codigo_Morada"_s, u"Codigo"_s, u"Code"_s},
                                           {u"Morada1"_s, u"Morada"_s, u"Descricao"_s, u"Description"_s, u"Name"_s});
            // "%" is accepted without being listed. Any other address absent from the new list
            // becomes "%", which is how the blank left by _changeAccountEntity gets its value.
            const QString current = _address.trimmed();
            if (_address != u"%"_s && std::none_of(_addresses.begin(), _addresses.end(),
                                                   [&current](const VlLookupValue &v) { return v.code == current; }))
                _address = u"%"_s;
        }
    } catch (const VlListError &error) {
        if (!self || _addressRequest != request)
            co_return;
        // With the address blank, a search is refused until one is set.
        _addresses.clear();
        _address.clear();
        setError(vlTr(u"Não foi possível carregar as moradas: {p0}"_s,
                      {.languageCode = std::nullopt,
                       .values = {{u"p0"_s, VelmoraErrorText::localize(error.text, error.code, error.fromServer)}}}));
    } catch (const std::exception &error) {
        if (!self || _addressRequest != request)
            co_return;
        _addresses.clear();
        _address.clear();
        setError(vlTr(u"Não foi possível carregar as moradas: {p0}"_s,
                      {.languageCode = std::nullopt, .values = {{u"p0"_s, VelmoraErrorText::forDisplay(error)}}}));
    }
    _addressesLoading = false;
    sync();
}

// Results found under the old currency no longer fit the filter, so they are dropped once the
// loader has the new value. The address and date setters follow the same order.
void VlAccountFilters::_changeAccountCurrency(const QString &code)
{
    _currency = code;
    sync();
    _resetAccountResults();
}

void VlAccountFilters::_changeAccountAddress(const QString &code)
{
    _address = code;
    sync();
    _resetAccountResults();
}

void VlAccountFilters::setStartDate(const QString &text)
{
    // Kept as typed, even half written; _searchAccount is where the text must read as a date.
    _startDate = text;
    sync();
    _resetAccountResults();
}

void VlAccountFilters::setEndDate(const QString &text)
{
    _endDate = text;
    sync();
    _resetAccountResults();
}

void VlAccountFilters::_resetAccountResults()
{
    if (_loader)
        _loader->resetResults();
    Q_EMIT changed();
}

QCoro::Task<> VlAccountFilters::_searchAccount()
{
    // Only the first problem is reported, in the order the fields depend on each other. An address
    // counts as not chosen while the list is loading, since the reply may still replace it.
    QString problem;
    if (_entity.trimmed().isEmpty())
        problem = u"Selecione a entidade."_s;
    else if (_address.trimmed().isEmpty() || _addressesLoading)
        problem = u"Selecione a morada."_s;
    else if (!readDate(_startDate) || !readDate(_endDate))
        problem = u"Indique as datas inicial e final."_s;
    if (!problem.isEmpty()) {
        setError(VelmoraErrorText::localize(problem, u"INVALID_REQUEST"_s));
        co_return;
    }
    // Both dates were read successfully above, so the optionals hold values. A reversed range is
    // swapped, not refused: 2024-05-31 to 2024-05-01 becomes 1 to 31 May, and sync() then passes
    // on the new order.
    if (*readDate(_startDate) > *readDate(_endDate))
        std::swap(_startDate, _endDate);
    sync();
    if (_loader)
        co_await _loader->_load();
}

QCoro::Task<> VlAccountFilters::_printAccount()
{
    const auto parameters = printParameters();
    // Printing takes the loader's parameters, not the fields on screen, so it waits for a running
    // load to end. The _printing test keeps a second tap from starting another print.
    if (!parameters || _printing || !_loader || _loader->loading())
        co_return;
    QPointer<VlAccountFilters> self(this);
    _printing = true;
    Q_EMIT changed();
    try {
        const VlRows rows = co_await _requests->execute(u"CurrentAccount.Print.Query"_s, QString(), 0, *parameters);
        if (!self)
            co_return;
        // Thrown as a VlListError so that an empty reply is reported by the handler below and
        // still reaches the reset of _printing.
        if (rows.isEmpty())
            throw VlListError{u"O servidor não confirmou os dados de impressão."_s, u"SERVICE_ERROR"_s, false};
        // Awaited inside the try, so a failure while printing is shown too, and _printing stays
        // set until the routine has finished.
        if (openPrint)
            co_await openPrint(rows.first());
    } catch (const VlListError &error) {
        if (self)
            setError(VelmoraErrorText::localize(error.text, error.code, error.fromServer));
    } catch (...) {
        if (self)
            setError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    if (!self)
        co_return;
    _printing = false;
    Q_EMIT changed();
}
