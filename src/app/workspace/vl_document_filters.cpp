/*
 * Keeps the customer and document type chosen for the document list, and builds the starting
 * values of a new document from them. A change to the selection is written to the fields, then
 * sync() hands them to the list loader and emits changed(); fetching rows is a separate step.
 * _prepareDocuments() fills both drop-downs, settles defaults and loads. _newDocument() borrows
 * the same selection fields while it gathers a customer's data, then puts the old values back.
 * Coroutines that touch fields after a wait test a QPointer first, because the object may be
 * destroyed meanwhile.
 */
#include "workspace/vl_document_filters.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/entity_search.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_host.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// Both the text for "no filter" and the code of the first type entry. The header starts the name,
// view and type fields with the same text, so the two must change together or the comparisons
// below stop matching.
const QString kAll = u"<Todos>"_s;

// An empty flag passes; otherwise it must be one of the texts.
bool flagPasses(const VlRow &row, const QStringList &keys, const QStringList &texts)
{
    const QString value = vlFirstText(row, keys);
    return value.isEmpty() || texts.contains(value.toLower());
}

// Request fields built outside the coroutines (braced lists inside them trip the compiler).
VlFields oneField(const QString &key, const QString &value)
{
    return {{key, value}};
}

// Asks for the same kind of rows that offeredType() accepts; the reply is still checked there row
// by row.
VlFields typeLookupFields(const QString &company)
{
    return {{u"Empresa"_s, company}, {u"Cliente"_s, u"1"_s}, {u"Activo"_s, u"1"_s}, {u"Recibo"_s, u"0"_s}};
}

// Entries must be lower case, because flagPasses() lowers the row's text before the lookup: "Sim"
// becomes "sim" and matches.
const QStringList kYes{u"1"_s, u"true"_s, u"sim"_s, u"yes"_s, u"s"_s};
const QStringList kNo{u"0"_s, u"false"_s, u"não"_s, u"nao"_s, u"no"_s, u"n"_s};

// A type row the Documento list may offer: this company's (or no company's), for customers,
// active and not a receipt; an empty flag passes.
bool offeredType(const VlRow &row, const QString &company)
{
    const QString rowCompany = vlFirstText(row, {u"Empresa"_s, u"Codigo_Empresa"_s, u"Company"_s});
    if (!rowCompany.isEmpty() && rowCompany.toLower() != company.toLower())
        return false;
    return flagPasses(row, {u"Cliente"_s, u"Customer"_s}, kYes) &&
           flagPasses(row, {u"Activo"_s, u"Ativo"_s, u"Active"_s}, kYes) &&
           flagPasses(row, {u"Recibo"_s, u"Receipt"_s}, kNo);
}

} // namespace

// Loader and record host are held as QPointer and tested at each use, so either may be null or go
// first. The closing sync() gives the loader its starting filter without loading anything.
VlDocumentFilters::VlDocumentFilters(std::shared_ptr<VlListRequests> requests, VelmoraSession session,
                                     VlListLoader *loader, VlRecordHost *records, QObject *parent)
    : QObject(parent), _requests(std::move(requests)), _session(std::move(session)), _loader(loader), _records(records)
{
    // The hook may be called after this object is gone, hence the QPointer test inside it.
    if (_records)
        _records->ensureDocumentEntitySelection = [self = QPointer<VlDocumentFilters>(this)] {
            if (self)
                self->_ensureDocumentEntitySelection();
        };
    sync();
}

// Has to follow a change to the selection or the type list, or the loader goes on with the earlier
// values. It does not load.
void VlDocumentFilters::sync()
{
    if (_loader) {
        _loader->setDocumentFilter({_entityCode, _view, _typeText});
        _loader->setDocumentTypes(_types);
    }
    Q_EMIT changed();
}

void VlDocumentFilters::reload()
{
    if (_loader)
        _loader->load();
}

QCoro::Task<> VlDocumentFilters::_prepareDocuments()
{
    QPointer<VlDocumentFilters> self(this);
    // QCoro tasks start running when called, so both lookups are under way before the first wait.
    // The defaults below come from the finished lists and must stay after both waits.
    auto entities = _loadDocumentEntities();
    auto types = _loadDocumentTypes();
    co_await std::move(entities);
    co_await std::move(types);
    if (!self)
        co_return;
    _ensureDocumentEntitySelection();
    if (_typeText.trimmed().isEmpty() && !_types.isEmpty()) {
        _typeText = _types.first().code;
        sync();
    }
    if (_loader)
        co_await _loader->_load();
}

QCoro::Task<VlRows> VlDocumentFilters::_searchDocumentEntities(QString text)
{
    co_return co_await _requests->execute(u"Document.OpenEntity.Query"_s, text.trimmed(), 0, {});
}

QCoro::Task<> VlDocumentFilters::_loadDocumentEntities()
{
    // A second call returns at once without waiting for the running read, so its caller may still
    // see the old list.
    if (_entitiesLoading)
        co_return;
    QPointer<VlDocumentFilters> self(this);
    _entitiesLoading = true;
    sync();
    try {
        const VlRows rows = co_await _searchDocumentEntities(QString());
        if (!self)
            co_return;
        QList<VlLookupValue> list = VlFormHelpers::_lookupRows(
            rows, {u"Entidade"_s, u"Codigo"_s, u"Code"_s}, {u"Nome"_s, u"Descricao"_s, u"Description"_s, u"Name"_s});
        // A chosen customer that the reply lacks is put at the front, so the drop-down can still
        // show it and chooseEntity() can find it. Code "C9" without a name becomes the entry C9 /
        // C9.
        const QString code = _entityCode.trimmed();
        if (!code.isEmpty() &&
            std::none_of(list.begin(), list.end(), [&code](const VlLookupValue &v) { return v.code == code; })) {
            const QString name = _entityName.trimmed();
            list.prepend({code, name.isEmpty() ? code : name});
        }
        _entities = list;
    } catch (...) {
        if (!self)
            co_return;
        // A failed read ends here: the list is emptied, the chosen customer stays and the caller
        // sees no exception.
        _entities.clear();
    }
    _entitiesLoading = false;
    sync();
}

QCoro::Task<> VlDocumentFilters::_loadDocumentTypes()
{
    if (_typesLoading)
        co_return;
    QPointer<VlDocumentFilters> self(this);
    _typesLoading = true;
    sync();
    // Taken before the wait, so the reply is checked against the company it was requested for.
    const QString company = _session.company().trimmed();
    try {
        const VlRows rows =
            co_await _requests->execute(u"Lookup.DocumentType"_s, QString(), 0, typeLookupFields(_session.company()));
        if (!self)
            co_return;
        QList<VlLookupValue> pairs;
        // Added whatever the reply holds, so the list has at least one entry and begin() + 1 below
        // is valid.
        pairs.append({kAll, kAll});
        for (const VlRow &row : rows) {
            if (!offeredType(row, company))
                continue;
            const QString code = vlFirstText(row, {u"Tipo"_s, u"Tipo_Documento"_s, u"Codigo"_s, u"Code"_s});
            if (code.isEmpty())
                continue;
            QString description = vlFirstText(row, {u"Descricao_Tipo_Documento"_s, u"Tipo_Documento_Descricao"_s,
                                                    u"Descricao_Documento"_s, u"Documento_Descricao"_s, u"Descricao"_s,
                                                    u"Description"_s, u"Nome"_s, u"Name"_s});
            pairs.append({code, description.isEmpty() ? vlTr(u"Sem descrição"_s) : description});
        }
        _types = pairs;
        const QString wanted = VlListLoader::_documentTypeCode(_typeText);
        const auto match = std::find_if(pairs.begin() + 1, pairs.end(), [&wanted](const VlLookupValue &v) {
            return !wanted.isEmpty() && v.code.compare(wanted, Qt::CaseInsensitive) == 0;
        });
        _typeText = _typeText.trimmed() != kAll && match != pairs.end() ? wanted : kAll;
    } catch (...) {
        if (!self)
            co_return;
        // After a failure the chosen type is dropped too, so the text still names an entry of the
        // list.
        _types.clear();
        _types.append({kAll, kAll});
        _typeText = kAll;
    }
    _typesLoading = false;
    sync();
}

// Sets the selection without loading; the caller decides whether the list is read again. It also
// lowers _entityCleared, so a default customer may be chosen again later.
void VlDocumentFilters::_setDocumentEntity(const QString &code, const QString &name, std::optional<VlRow> row)
{
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    _entityCode = c;
    _entityName = n.isEmpty() ? c : n;
    _view = c;
    _entityCleared = false;
    if (row) {
        _entityRow = *row;
    } else {
        // Without a picked row a small one is made, with the code under both keys so that a reader
        // of either finds it.
        VlRow made;
        made.insert(u"Codigo"_s, c);
        made.insert(u"Entidade"_s, c);
        made.insert(u"Nome"_s, _entityName);
        _entityRow = made;
    }
    sync();
}

// Raising _entityCleared keeps _ensureDocumentEntitySelection() from choosing the first customer
// again at the next preparation.
void VlDocumentFilters::_clearDocumentEntity()
{
    _entityCode.clear();
    _entityName = kAll;
    _view = kAll;
    _entityCleared = true;
    sync();
    reload();
}

void VlDocumentFilters::_ensureDocumentEntitySelection()
{
    if (_entityCode.trimmed().isEmpty() && !_entities.isEmpty() && !_entityCleared)
        _setDocumentEntity(_entities.first().code, _entities.first().description);
}

// The code must match exactly; an unknown one changes nothing and starts no load.
void VlDocumentFilters::chooseEntity(const QString &code)
{
    for (const VlLookupValue &entry : std::as_const(_entities))
        if (entry.code == code) {
            _setDocumentEntity(entry.code, entry.description);
            reload();
            return;
        }
}

void VlDocumentFilters::chooseType(const QString &code)
{
    _typeText = code;
    sync();
    reload();
}

// Answers true once a customer has been set. No picker, a cancelled dialog or a row without a code
// answers false and leaves the selection as it was.
QCoro::Task<bool> VlDocumentFilters::_pickDocumentEntity(bool forNewDocument, bool requireConfirmation)
{
    if (!pick)
        co_return false;
    QPointer<VlDocumentFilters> self(this);
    PickRequest request;
    request.forNewDocument = forNewDocument;
    request.requireConfirmation = requireConfirmation;
    request.preferredCode = _entityCode.trimmed();
    // For a new document the dialog opens with the current customer already listed, using the
    // stored row or one built from code and name.
    if (forNewDocument && !_entityCode.trimmed().isEmpty()) {
        VlRow chosen = _entityRow.value_or(VlRow());
        if (!_entityRow) {
            chosen.insert(u"Codigo"_s, _entityCode.trimmed());
            chosen.insert(u"Entidade"_s, _entityCode.trimmed());
            chosen.insert(u"Nome"_s, _entityName.trimmed());
        }
        request.initialRows = {chosen};
    }
    // The dialog may still hold this closure when the filters are gone; it then gets no rows. The
    // flag decides which of the two customer searches the dialog runs.
    request.search = [self, forNewDocument](QString text) -> QCoro::Task<VlRows> {
        if (!self)
            co_return VlRows();
        if (forNewDocument)
            co_return co_await self->_searchNewDocumentEntities(text);
        co_return co_await self->_searchDocumentEntities(text);
    };
    const std::optional<VlRow> row = co_await pick(request);
    if (!self || !row)
        co_return false;
    const QString code = vlFirstText(*row, {u"Codigo"_s, u"Entidade"_s});
    QString name = vlFirstText(*row, {u"Nome"_s, u"Descricao"_s});
    if (name.isEmpty())
        name = code;
    if (code.isEmpty())
        co_return false;
    _setDocumentEntity(code, name, *row);
    // A pick for a new document starts no load, since _newDocument() restores the list's own
    // filter afterwards.
    if (!forNewDocument && _loader)
        co_await _loader->_load();
    co_return true;
}

QCoro::Task<VlRows> VlDocumentFilters::_searchNewDocumentEntities(QString text)
{
    const QString query = text.trimmed();
    // Text that is not ready for searching gives no rows and sends no request.
    if (!entitySearchReady(query))
        co_return VlRows();
    co_return co_await _requests->execute(u"Entity.Query"_s, query, 0, oneField(u"Limite"_s, u"50"_s));
}

QCoro::Task<VlRow> VlDocumentFilters::_documentEntityDetails(QString code)
{
    // A failed read counts as no details, so the new-document flow carries on with the picked row.
    try {
        const VlRows rows = co_await _requests->query(u"Entity.Read"_s, code, 0);
        co_return rows.isEmpty() ? VlRow() : rows.first();
    } catch (...) {
        co_return VlRow();
    }
}

QCoro::Task<VlRows> VlDocumentFilters::_documentEntityAddresses(QString code)
{
    // A failure looks the same as a customer without addresses; _newDocument() then takes the
    // address from the details.
    try {
        co_return co_await _requests->execute(u"Entity.Address.Query"_s, code, 0, oneField(u"Entidade"_s, code));
    } catch (...) {
        co_return VlRows();
    }
}

// Answers the first key that holds a whole number of zero or more, so "0" ends the search. "30,5"
// becomes "30.5" and gives 30; "-5" or "abc" moves on to the next key. With no usable key the
// result is 0, and the document falls due today.
int VlDocumentFilters::_entityPaymentDays(const VlRow &details)
{
    for (const QString &key : {u"Dias"_s, u"Prazo_Dias"_s, u"Dias_Vencimento"_s, u"Prazo_Pagamento_Dias"_s}) {
        QString value = vlRowValue(details, key).trimmed();
        if (value.isEmpty())
            continue;
        value.replace(u',', u'.');
        bool ok = false;
        const int days = value.section(u'.', 0, 0).trimmed().toInt(&ok);
        if (ok && days >= 0)
            return days;
    }
    return 0;
}

QString VlDocumentFilters::_addDays(const QString &date, int days)
{
    QDate day = QDate::fromString(date.trimmed(), u"yyyy-MM-dd"_s);
    if (!day.isValid())
        day = VlClock::current().now().date();
    // Counting from midnight UTC makes each day exactly 86400 seconds, with no clock change to
    // shift the date: 2024-01-31 plus 30 days gives 2024-03-01. The qint64 keeps the product from
    // overflowing an int, which would happen from 24856 days.
    const QDateTime utc(day, QTime(0, 0), Qt::UTC);
    return utc.addSecs(qint64(days) * 24 * 3600).date().toString(u"yyyy-MM-dd"_s);
}

// Looks at the first row alone; a failure, an empty reply or a row without text gives "B".
QCoro::Task<QString> VlDocumentFilters::_defaultDocumentSeries(QString typeCode)
{
    try {
        const VlRows rows = co_await _requests->query(u"Lookup.DocumentSeries"_s, typeCode, 0);
        if (!rows.isEmpty()) {
            const QString series = vlFirstText(rows.first(), {u"Serie"_s, u"Codigo"_s, u"Descricao"_s});
            if (!series.isEmpty())
                co_return series;
        }
    } catch (...) {
    }
    co_return u"B"_s;
}

// Picks a customer, reads its details, address and series, and opens the editor with the result.
// The steps write to the list's own selection fields, so they are saved first and restored
// whatever the outcome.
QCoro::Task<> VlDocumentFilters::_newDocument()
{
    if (_newDocumentRunning)
        co_return;
    QPointer<VlDocumentFilters> self(this);
    _newDocumentRunning = true;
    Q_EMIT changed();
    // The new document's customer and type are its own: the list keeps the user's filters.
    const QString entityCode = _entityCode, entityName = _entityName, view = _view, typeText = _typeText;
    const std::optional<VlRow> entityRow = _entityRow;
    const bool entityCleared = _entityCleared;
    std::exception_ptr failure;
    try {
        // Runs once; break leaves early but still reaches the restore below, while co_return is
        // kept for the case where the object is gone.
        do {
            if (_entityCode.trimmed().isEmpty()) {
                if (_entities.isEmpty())
                    co_await _loadDocumentEntities();
                if (!self)
                    co_return;
                // Ignores _entityCleared, unlike _ensureDocumentEntitySelection(): this choice
                // merely prefills the dialog and is undone at the end.
                if (_entityCode.trimmed().isEmpty() && !_entities.isEmpty())
                    _setDocumentEntity(_entities.first().code, _entities.first().description);
            }
            const bool picked = co_await _pickDocumentEntity(true, true);
            if (!self)
                co_return;
            if (!picked)
                break;
            const QString code = _entityCode.trimmed();
            if (code.isEmpty()) {
                if (_loader)
                    _loader->setErrorText(VelmoraErrorText::localize(
                        u"Escolha um cliente antes de criar o documento."_s, u"INVALID_REQUEST"_s));
                break;
            }
            VlRow details = _entityRow.value_or(VlRow());
            const VlRow read = co_await _documentEntityDetails(code);
            if (!self)
                co_return;
            // An empty read adds nothing, which leaves the picked row as the source.
            for (const auto &entry : read)
                details.insert(entry.first, entry.second);
            const VlRows addresses = co_await _documentEntityAddresses(code);
            if (!self)
                co_return;
            // The details are consulted just when no address row came back, not when the first one
            // lacks these fields.
            const QString address = !addresses.isEmpty()
                                        ? vlFirstText(addresses.first(), {u"Codigo_Morada"_s, u"Codigo"_s, u"Morada"_s})
                                        : vlFirstText(details, {u"Codigo_Morada"_s, u"Morada"_s,
                                                                u"Codigo_Morada_Default"_s, u"Morada_Default"_s});
            const QString today = VlClock::current().today().toString(u"yyyy-MM-dd"_s);
            const QString due = _addDays(today, _entityPaymentDays(details));
            QString type = VlListLoader::_documentTypeCode(_typeText);
            if (type.isEmpty()) {
                for (const VlLookupValue &entry : std::as_const(_types))
                    if (!entry.code.trimmed().isEmpty() && entry.code != kAll) {
                        type = entry.code;
                        _typeText = type;
                        sync();
                        break;
                    }
            }
            if (type.isEmpty()) {
                if (_loader)
                    _loader->setErrorText(VelmoraErrorText::localize(u"Escolha um tipo de documento antes de criar."_s,
                                                                     u"INVALID_REQUEST"_s));
                break;
            }
            const QString series = co_await _defaultDocumentSeries(type);
            if (!self)
                co_return;
            QString name = _entityName.trimmed();
            if (name == kAll)
                name = vlFirstText(details, {u"Nome"_s, u"Descricao"_s, u"Cliente"_s});
            VlRow seeded;
            // Several values go in under two keys, such as Tipo and Tipo_Documento; keep each pair
            // equal when changing one.
            seeded.insert(u"Estado"_s, u"Novo"_s);
            seeded.insert(u"Entidade"_s, code);
            seeded.insert(u"Nome"_s, name);
            seeded.insert(u"Cliente"_s, name);
            seeded.insert(u"Contribuinte"_s, vlFirstText(details, {u"Contribuinte"_s, u"NIF"_s, u"VatNumber"_s}));
            seeded.insert(u"Morada"_s, address);
            seeded.insert(u"Codigo_Morada"_s, address);
            seeded.insert(u"Tipo"_s, type);
            seeded.insert(u"Tipo_Documento"_s, type);
            seeded.insert(u"Serie"_s, series);
            seeded.insert(u"Moeda"_s, u"EUR"_s);
            seeded.insert(u"DescontoGeral1"_s, u"0.00"_s);
            seeded.insert(u"DescontoGeral2"_s, u"0.00"_s);
            seeded.insert(u"Data"_s, today);
            seeded.insert(u"Data_Documento"_s, today);
            seeded.insert(u"Data_Vencimento"_s, due);
            if (_records)
                _records->_documentEditor(seeded, true);
        } while (false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Restored before any rethrow, so a failed flow also gives the list its filter back and lets
    // the next one start.
    _entityCode = entityCode;
    _entityName = entityName;
    _view = view;
    _typeText = typeText;
    _entityRow = entityRow;
    _entityCleared = entityCleared;
    _newDocumentRunning = false;
    sync();
    if (failure)
        std::rethrow_exception(failure);
}
