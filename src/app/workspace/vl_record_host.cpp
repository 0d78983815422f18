/*
 * Holds the record panes of the workspace: it opens a record by reading it from the server, hands
 * its form a set of callbacks, and saves what the form sends back. The panes are shared state, and
 * each change to them is announced with changed(), after which paneKey names the pane to show.
 * Requests are coroutines during which the user may open something else or the workspace may be
 * deleted, so an open compares a generation counter after its wait, and code that goes on to use
 * the host first tests a QPointer. Saves write first, then update or close the pane, then reload
 * the list.
 */
#include "workspace/vl_record_host.h"

#include "foundation/formats/vl_field_labels.h"

#include "catalogue/vl_catalog_save.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_read_back.h"
#include "workspace/vl_entity_open.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Marks the failures of opening a customer: a list row without a code, a reply without the asked
// customer, and a failure that is no VelmoraException.
const QString kEntityReadCode = u"ENTITY_READ_NOT_CONFIRMED"_s;

// The value of the first key the row holds, even an empty one: a key present with an empty
// value is used as it is.
QString firstHeld(const VlRow &row, const QStringList &keys)
{
    for (const QString &key : keys)
        if (const QString *value = row.find(key))
            return *value;
    return {};
}

// The first key held decides: a row with an empty Documento and a Numero of 12 gives an empty
// number, and _openDocument then does nothing.
QString documentNumber(const VlRow &row)
{
    return firstHeld(row, {u"Documento"_s, u"Numero"_s, u"Codigo"_s}).trimmed();
}

// Helpers for the coroutines below: g++ 12 cannot keep a braced list in a coroutine frame.
VelmoraFields oneField(const QString &key, const QString &value)
{
    VelmoraFields fields;
    fields.insert(key, value);
    return fields;
}

QString echoedNumber(const VlRow &row)
{
    return vlFirstText(row, {u"Documento"_s, u"Numero"_s, u"Codigo"_s});
}

QString articleReference(const VlRow &row)
{
    return firstHeld(row, {u"Referencia"_s, u"Codigo"_s, u"Artigo"_s});
}

QString valuesNumber(const VelmoraFields &values)
{
    return vlFirstText(values, {u"Documento"_s, u"Numero"_s});
}

// The keys of an article save that drive the save instead of being the section's fields.
bool articleControlKey(const QString &key)
{
    // saveArticle copies some of these into named members of its request; a key missing from this
    // list would also go out as an ordinary field of the section.
    static const QStringList keys{u"Referencia"_s,   u"Section"_s,        u"Create"_s, u"Data"_s,
                                  u"Data_Extenso"_s, u"Extenso_Codigo"_s, u"Extenso"_s};
    return keys.contains(key);
}

// The row is read just for an existing record, so it must hold a value unless isNew is set. New
// records of a kind share one key, such as document-form-new; once saved as 12 the key becomes
// document-form-12, a change that replaces the form's widget.
QString keyOf(const QString &prefix, const std::optional<VlRow> &row, bool isNew, const QStringList &keys)
{
    return prefix + (isNew ? u"new"_s : firstHeld(*row, keys));
}

[[noreturn]] void throwNotConfirmed()
{
    throw VelmoraException(vlNotConfirmedText(), QString(VelmoraErrorCode::ServiceError));
}

} // namespace

VlRecordHost::VlRecordHost(VelmoraService *service, VelmoraSession session, VlListLoader *loader, QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)), _loader(loader)
{}

// Each request fetches the service through here, so a missing service fails like a lost connection
// instead of being dereferenced.
VelmoraService &VlRecordHost::service() const
{
    if (!_service)
        throw VelmoraException::connection();
    return *_service;
}

// The pane of the module on show comes first, then the read-only pane. A pane left open in another
// module is not named here, and an empty key means there is nothing to show in place of the list.
// Without a loader the module counts as -1, which leaves the read-only pane alone.
QString VlRecordHost::paneKey() const
{
    switch (_loader ? _loader->module() : -1) {
    case VlModule::Documents:
        if (_panes.document)
            return keyOf(u"document-form-"_s, _panes.document, _panes.documentIsNew,
                         {u"Documento"_s, u"Numero"_s, u"Codigo"_s});
        break;
    case VlModule::Customers:
        if (_panes.entity)
            return keyOf(u"entity-form-"_s, _panes.entity, _panes.entityIsNew, {u"Entidade"_s, u"Codigo"_s});
        break;
    case VlModule::Catalogue:
        if (_panes.article)
            return keyOf(u"catalog-form-"_s, _panes.article, _panes.articleIsNew, {u"Referencia"_s, u"Codigo"_s});
        break;
    case VlModule::Categories:
        if (_panes.category)
            return keyOf(u"category-form-"_s, _panes.category, _panes.categoryIsNew, {u"Categoria"_s, u"Codigo"_s});
        break;
    default:
        break;
    }
    // The counter makes each opening a new identity, so opening the same row twice still gives two
    // keys.
    if (_panes.readOnly)
        return u"read-only-"_s + QString::number(_readOnlyOpened);
    return {};
}

// ---------------------------------------------------------------- requests

QCoro::Task<VlRows> VlRecordHost::execute(QString action, QString query, VelmoraFields fields, bool withEmpty,
                                          bool write)
{
    auto options = VelmoraExecuteOptions()
                       .withFields(std::move(fields))
                       .withQuery(std::move(query))
                       .withEmptyFields(withEmpty)
                       .asWrite(write);
    // A QCoro task starts at once, so the request is under way before the wait. Nothing after the
    // wait touches the host.
    auto sending = service().execute(_session, action, std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<VlRows> VlRecordHost::query(QString action, QString text)
{
    auto sending = service().query(_session, action, text);
    co_return co_await std::move(sending);
}

// Answers the forms' lookups. The two list actions named here go out through execute with a limit
// of 100 rows; the others go out as a plain query without fields.
QCoro::Task<VlRows> VlRecordHost::_lookup(QString action, QString text)
{
    if (action == u"Entity.Query"_s || action == u"Category.Query"_s) {
        auto searching = execute(action, text, oneField(u"Limite"_s, u"100"_s), false);
        co_return co_await std::move(searching);
    }
    auto querying = query(action, text);
    co_return co_await std::move(querying);
}

QCoro::Task<> VlRecordHost::reloadList()
{
    QPointer<VlListLoader> loader = _loader;
    if (!loader)
        co_return;
    // A module still waiting for its filter panel gets an empty list and no request, since there
    // is nothing yet to filter by.
    if (vlListModuleAwaitsFilterPanel(loader->module())) {
        loader->clear();
        co_return;
    }
    try {
        auto loading = loader->_load();
        co_await std::move(loading);
    } catch (...) {
        // The list shows its own failures; the save itself is done.
    }
}

// Rethrows the stored failure to sort it by type. An ended session is announced and leaves no
// error text. Another VelmoraException shows its own text even when a fallback is given; the
// fallback serves the remaining types, and when it is empty their own display text is used.
void VlRecordHost::showOpenFailure(std::exception_ptr failure, const QString &fallbackText, const QString &fallbackCode)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoraException &e) {
        if (e.code() == VelmoraErrorCode::SessionInvalid) {
            Q_EMIT sessionEnded();
            return;
        }
        if (_loader)
            _loader->setErrorText(VelmoraErrorText::localize(e.text(), e.code(), e.fromServer()));
    } catch (...) {
        if (_loader)
            _loader->setErrorText(fallbackText.isEmpty() ? VelmoraErrorText::forDisplay(failure)
                                                         : VelmoraErrorText::localize(fallbackText, fallbackCode));
    }
}

// ---------------------------------------------------------------- openers

QCoro::Task<> VlRecordHost::_openDocument(VlRow row)
{
    // A row without a number cannot be read back, so no request is sent and no error is shown.
    const QString number = documentNumber(row);
    if (number.isEmpty())
        co_return;
    QPointer<VlRecordHost> self(this);
    // If this open gets 5 and the user opens another document while it waits, the counter moves to
    // 6 and this reply is dropped, whichever arrives first.
    const int generation = ++_documentOpenGeneration;
    // The pointer is tested first because the counter is a member of the host and must not be read
    // once the host is gone.
    const auto current = [&] { return self && _documentOpenGeneration == generation; };
    try {
        auto reading = query(u"Document.Read"_s, number);
        const VlRows reply = co_await std::move(reading);
        if (!current())
            co_return;
        // Only a read that echoes the number opens the form: the form's later update sends every
        // field, so a form filled from the bare list row would blank the server's fields.
        const VlRow *read = nullptr;
        for (const VlRow &candidate : reply)
            if (echoedNumber(candidate) == number) {
                read = &candidate;
                break;
            }
        if (!read)
            throwNotConfirmed();
        // The list row is the base because the document read may leave out the customer's name,
        // which the merge carries over.
        _panes.document = _mergeDocumentHeader(row, *read);
        _panes.documentIsNew = false;
        Q_EMIT changed();
        Q_EMIT scrollToTopRequested();
    } catch (...) {
        // A failure of an open that has been overtaken stays silent; its text would otherwise
        // appear over the newer record.
        if (current())
            showOpenFailure(std::current_exception(), {}, {});
    }
}

void VlRecordHost::_documentEditor(VlRow row, bool isNew)
{
    // Makes a document read still under way stale, so its reply cannot replace the row set here.
    ++_documentOpenGeneration;
    _panes.document = std::move(row);
    _panes.documentIsNew = isNew;
    Q_EMIT changed();
    Q_EMIT scrollToTopRequested();
}

QCoro::Task<> VlRecordHost::_openEntity(VlRow row, std::function<bool()> stillWanted)
{
    QPointer<VlRecordHost> self(this);
    QPointer<VlListLoader> loader = _loader;
    // Remembered so that a list loaded again during the read counts as a change. Without a loader
    // the check below fails, and neither the reply nor a failure is shown.
    const int listGeneration = loader ? loader->generation() : 0;
    const int generation = ++_entityOpenGeneration;
    // A newer open, "NOVO", a reload or another module makes this open stale.
    const auto current = [&] {
        return self && loader && loader->module() == VlModule::Customers && loader->generation() == listGeneration &&
               _entityOpenGeneration == generation && (!stillWanted || stillWanted());
    };
    // The list's row says what the record is; until it is read, its failures name it so.
    const VlParty party = vlPartyOfType(vlFirstText(row, {u"Tipo_Entidade"_s, u"Type"_s}));
    const QString notOpened = vlPartySource(VlPartyMessage::NotOpened, party);
    try {
        const QString code = vlEntityOpenCode(row);
        // Thrown inside the try block, so a row without a code takes the same way to the user as a
        // failed read.
        if (code.isEmpty())
            throw VelmoraException(notOpened, kEntityReadCode);
        auto reading = query(u"Entity.Read"_s, code);
        const VlRows reply = co_await std::move(reading);
        if (!current())
            co_return;
        // The editor gets the server's row alone, not merged with the list row. A reply that holds
        // other customers but not this code falls through to the failure below.
        for (const VlRow &candidate : reply)
            if (vlEntityOpenCode(candidate) == code) {
                _entityEditor(candidate, false);
                co_return;
            }
        throw VelmoraException(vlPartySource(VlPartyMessage::ReadNotConfirmed, party), kEntityReadCode);
    } catch (...) {
        if (current())
            showOpenFailure(std::current_exception(), notOpened, kEntityReadCode);
    }
}

// Leaves the open counter alone: _openEntity arrives here after its own check, and _newEntity
// raises the counter itself.
void VlRecordHost::_entityEditor(VlRow row, bool isNew)
{
    _panes.entity = std::move(row);
    _panes.entityIsNew = isNew;
    Q_EMIT changed();
    Q_EMIT scrollToTopRequested();
}

void VlRecordHost::_newEntity()
{
    // A customer read still on its way must not replace the new record.
    ++_entityOpenGeneration;
    // Starting values the user can change in the form. The row goes in as new, so the pane's key
    // is entity-form-new whatever these fields hold.
    _entityEditor({{u"Tipo_Entidade"_s, u"C"_s},
                   {u"Activo"_s, u"1"_s},
                   {u"Privado"_s, u"0"_s},
                   {u"Pais"_s, u"PT"_s},
                   {u"Actividade"_s, u"00"_s}},
                  true);
}

QCoro::Task<> VlRecordHost::_openCatalog(VlRow row)
{
    const QString reference = articleReference(row);
    // A row without a reference has nothing to read, so it opens at once as a new article holding
    // the row's own values.
    if (reference.isEmpty()) {
        _panes.article = row;
        _panes.articleIsNew = true;
        Q_EMIT changed();
        co_return;
    }
    QPointer<VlRecordHost> self(this);
    const int generation = ++_articleOpenGeneration;
    const auto current = [&] { return self && _articleOpenGeneration == generation; };
    try {
        auto reading = execute(u"Catalog.Read"_s, reference, oneField(u"Referencia"_s, reference), false);
        const VlRows reply = co_await std::move(reading);
        // Leaving the catalogue during the read drops the reply, even when no other article was
        // opened.
        if (!current() || !_loader || _loader->module() != VlModule::Catalogue)
            co_return;
        for (const VlRow &candidate : reply) {
            // The match is exact and on Referencia alone, although the list row may have supplied
            // the reference from Codigo or Artigo.
            if (candidate.value(u"Referencia"_s) != reference)
                continue;
            // saveArticle passes Data on as the article's stamp, so a record without it is treated
            // as not confirmed rather than opened for editing. The search stops here: the
            // reference was found, and later rows are not tried.
            if (candidate.value(u"Data"_s).trimmed().isEmpty())
                break;
            _panes.article = candidate;
            _panes.articleIsNew = false;
            Q_EMIT changed();
            Q_EMIT scrollToTopRequested();
            co_return;
        }
        throwNotConfirmed();
    } catch (...) {
        // An ended session shows like any other failure here.
        if (current() && _loader)
            _loader->setErrorText(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

// The new article starts in the category typed in the list's filter, or in none when there is no
// loader. Raising the counter first keeps an article read still under way from replacing it.
void VlRecordHost::_newCatalog()
{
    ++_articleOpenGeneration;
    _panes.article = VlRow{{u"Activo"_s, u"1"_s},
                           {u"Vendedor"_s, u"1"_s},
                           {u"Servico"_s, u"0"_s},
                           {u"POS"_s, u"0"_s},
                           {u"Categoria"_s, _loader ? _loader->categoryFilterText().trimmed() : QString()}};
    _panes.articleIsNew = true;
    Q_EMIT changed();
    Q_EMIT scrollToTopRequested();
}

// Opens from the row it is given without asking the server, so there is no wait and no generation
// to compare.
void VlRecordHost::_openCategory(VlRow row, bool isNew)
{
    _panes.category = std::move(row);
    _panes.categoryIsNew = isNew;
    Q_EMIT changed();
    Q_EMIT scrollToTopRequested();
}

void VlRecordHost::_newCategory()
{
    _openCategory({{u"Activo"_s, u"1"_s}, {u"POS"_s, u"0"_s}}, true);
}

// The counter must rise before changed() is sent, as a listener may ask for paneKey at once and
// needs the new identity.
void VlRecordHost::_openReadOnly(VlRow row, QString title)
{
    _panes.readOnly = std::move(row);
    _panes.readOnlyTitle = std::move(title);
    ++_readOnlyOpened;
    Q_EMIT changed();
}

void VlRecordHost::_closeDocumentForm()
{
    _panes.document.reset();
    _panes.documentIsNew = false;
    Q_EMIT changed();
    // The customer selection is put in order before the reload starts. The reload is not awaited:
    // the dropped task runs on by itself, and reloadList keeps the load's failures from escaping.
    // In another module just the pane is closed.
    if (_loader && _loader->module() == VlModule::Documents) {
        if (ensureDocumentEntitySelection)
            ensureDocumentEntitySelection();
        (void)reloadList();
    }
}

void VlRecordHost::closeEntity()
{
    _panes.entity.reset();
    _panes.entityIsNew = false;
    Q_EMIT changed();
}

void VlRecordHost::closeArticle()
{
    _panes.article.reset();
    _panes.articleIsNew = false;
    Q_EMIT changed();
}

void VlRecordHost::closeCategory()
{
    _panes.category.reset();
    _panes.categoryIsNew = false;
    Q_EMIT changed();
}

void VlRecordHost::closeReadOnly()
{
    _panes.readOnly.reset();
    _panes.readOnlyTitle.clear();
    Q_EMIT changed();
}

// Raising the three counters makes opens still under way stale; otherwise a late reply would bring
// a pane back after everything was closed.
void VlRecordHost::closeAll()
{
    ++_articleOpenGeneration;
    ++_entityOpenGeneration;
    ++_documentOpenGeneration;
    // Read before the panes are replaced, so that closing with nothing open sends no signal.
    const bool wasOpen = _panes.anyOpen();
    _panes = WorkspacePanes{};
    if (wasOpen)
        Q_EMIT changed();
}

VlRow VlRecordHost::_mergeDocumentHeader(const VlRow &listRow, const VlRow &readRow)
{
    // Taken from the list row with wider keys than the check below: when just Cliente names the
    // customer, as in Cliente = Loja, that text can still become the Nome of the merged row.
    const QString name =
        vlFirstText(listRow, {u"Nome"_s, u"Nome_Entidade"_s, u"Nome_Cliente"_s, u"Cliente"_s, u"Entidade"_s});
    VlRow merged = listRow;
    for (const auto &entry : readRow)
        merged.insert(entry.first, entry.second);
    // The check looks at the read row, not at the merged one: a read that brings no name, or an
    // empty one, gets the list's name back.
    if (vlFirstText(readRow, {u"Nome"_s, u"Nome_Entidade"_s, u"Nome_Cliente"_s}).isEmpty() && !name.isEmpty())
        merged.insert(u"Nome"_s, name);
    return merged;
}

// ---------------------------------------------------------------- saves

QCoro::Task<VlRow> VlRecordHost::saveDocument(VelmoraFields values)
{
    QPointer<VlRecordHost> self(this);
    // Taken before the first wait, because the pane may be closed or changed while the write is
    // under way.
    const bool isNew = _panes.documentIsNew;
    QString number = valuesNumber(values);
    // An update sends its empty fields too, so a field the user cleared is cleared on the server;
    // a create leaves them out. The last argument has the reply judged as a write.
    auto writing = execute(isNew ? u"Document.Create"_s : u"Document.Update"_s, number, values, !isNew, true);
    const VlRows reply = co_await std::move(writing);
    const VlRow replyRow = reply.isEmpty() ? VlRow() : reply.first();
    const QString echoed = echoedNumber(replyRow);
    // The server's number wins over the one sent. An update may go on with the sent number when
    // the reply names none, but a create may not.
    if (!echoed.isEmpty())
        number = echoed;
    else if (isNew)
        // Without the new number nothing can be read back, and a second tap would create twice.
        throwNotConfirmed();
    // Reached by an update with no number in the values or in the reply. There is nothing to read
    // back, so the pane and the list stay as they are and the form gets the reply's first row, or
    // its own values.
    if (number.trimmed().isEmpty())
        co_return reply.isEmpty() ? values : replyRow;

    // Whatever the read answers, the pane now belongs to the saved document.
    VlRow saved = _mergeDocumentHeader(values, replyRow);
    saved.insert(u"Documento"_s, number);
    VlRows read;
    std::exception_ptr readFailure;
    try {
        auto reading = query(u"Document.Read"_s, number);
        read = co_await std::move(reading);
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a handler, and the branch
        // below has to wait for the list.
        readFailure = std::current_exception();
    }
    if (readFailure) {
        // The create itself went through, so the pane turns into the saved document with isNew
        // off: the next save is then an update, not a second create. A failed read after an update
        // leaves the pane alone and just reports the failure.
        if (self && isNew) {
            _panes.document = saved;
            _panes.documentIsNew = false;
            Q_EMIT changed();
            // The form that asked is replaced by the saved document's: tell the user here.
            Q_EMIT messageRequested(VelmoraErrorText::forDisplay(readFailure));
            auto reloading = reloadList();
            co_await std::move(reloading);
        }
        std::rethrow_exception(readFailure);
    }
    // With the host gone there is no pane or list to refresh, yet the caller still gets its
    // header.
    if (!self)
        co_return read.isEmpty() ? saved : _mergeDocumentHeader(values, read.first());
    // A read-back is laid over the sent values; with an empty one, the header built from the
    // values and the write's reply is used instead.
    const VlRow answer = read.isEmpty() ? saved : _mergeDocumentHeader(values, read.first());
    _panes.document = answer;
    _panes.documentIsNew = false;
    Q_EMIT changed();
    auto reloading = reloadList();
    co_await std::move(reloading);
    // With an empty read-back the form gets the reply's first row or its own values, while the
    // pane holds the merged header with the number added.
    co_return read.isEmpty() ? (reply.isEmpty() ? values : replyRow) : answer;
}

// Searches the server for the customer that was sent and answers three ways: true when a row
// matches, false when the search worked and none of its rows did, and nothing when it cannot tell.
// The callers must keep false and nothing apart, because after false the create may be sent again.
QCoro::Task<std::optional<bool>> VlRecordHost::customerCreated(VelmoraFields sent)
{
    // Values that give no search text leave the question open; no request is made.
    const QString text = VlReadBack::customerSearchText(sent);
    if (text.isEmpty())
        co_return std::nullopt;
    try {
        const VelmoraFields fields{
            {u"Limite"_s, u"50"_s}, {u"Aberto"_s, u"%"_s}, {u"Fechado"_s, u"%"_s}, {u"Divida"_s, u"%"_s}};
        auto searching = execute(u"Entity.Query"_s, text, fields, false);
        const VlRows rows = co_await std::move(searching);
        for (const VlRow &row : rows)
            if (VlReadBack::sameCustomer(row, sent))
                co_return true;
    } catch (...) {
        // A failed search proves nothing about the create, so it must not be answered as false.
        co_return std::nullopt;
    }
    co_return false;
}

// Saves a customer without creating it twice when a reply is lost. An earlier unsettled create is
// looked up first, then the values are sent, and a create whose outcome is unknown is looked up
// straight away. The pane closes after a confirmed save; a failure goes to the form, which stays
// open.
QCoro::Task<> VlRecordHost::saveEntity(VelmoraFields values)
{
    QPointer<VlRecordHost> self(this);
    const bool isNew = _panes.entityIsNew;
    const VlParty party = vlPartyOfType(values.value(u"Tipo_Entidade"_s));
    // A create whose earlier reply told nothing is read back before it is sent again: a second
    // send would make a second customer.
    bool made = false;
    if (isNew && _unsettledCreate) {
        auto reading = customerCreated(*_unsettledCreate);
        const std::optional<bool> found = co_await std::move(reading);
        if (!self)
            co_return;
        // Still no answer, so nothing is sent. The unsettled values are kept, and the next attempt
        // begins with the same search.
        if (!found)
            throw VelmoraException::notConfirmed();
        // The earlier customer exists, but sending is skipped just when the form still describes
        // that same customer. If the user has since filled in a different one, it is sent as
        // usual.
        made = *found && VlReadBack::sameCustomer(values, *_unsettledCreate);
        _unsettledCreate.reset();
    }
    // Carries the failure out of the handler, where the search that follows could not be awaited.
    std::optional<VelmoraException> unknown;
    try {
        if (!made) {
            auto saving = service().saveEntity(_session, values, isNew);
            co_await std::move(saving);
        }
    } catch (const VelmoraException &e) {
        // An ended session ends the workspace's session too; the form still shows the text.
        if (self && e.code() == VelmoraErrorCode::SessionInvalid)
            Q_EMIT self->sessionEnded();
        // Updates, failures with a known outcome and a deleted host go straight to the caller; a
        // create with an unknown outcome goes on to be checked.
        if (!self || !isNew || !e.unknownOutcome())
            throw;
        unknown = e;
    }
    if (unknown) {
        // The reply told nothing: the server's list says whether the customer was made.
        _unsettledCreate = values;
        auto reading = customerCreated(values);
        const std::optional<bool> found = co_await std::move(reading);
        if (!self)
            co_return;
        if (!found)
            throw VelmoraException::notConfirmed();
        // The search gave a clear answer, so nothing is left to settle. If the customer was not
        // made, the form gets the first failure, and another save sends the create without
        // searching first.
        _unsettledCreate.reset();
        if (!*found)
            throw *unknown;
    }
    if (!self)
        co_return;
    closeEntity();
    // The local isNew is needed here, since closing the pane has just reset the member.
    Q_EMIT messageRequested(vlTr(vlPartySource(isNew ? VlPartyMessage::Created : VlPartyMessage::Updated, party)));
    auto reloading = reloadList();
    co_await std::move(reloading);
}

QCoro::Task<VlRow> VlRecordHost::saveArticle(VelmoraFields values)
{
    QPointer<VlRecordHost> self(this);
    VlCatalogSaveRequest request;
    // Splits the form's values: control keys steer the save, the rest become the section's fields.
    // Of Section, Create and Descricao, just Descricao ends up in fields.
    for (const auto &entry : values)
        if (!articleControlKey(entry.first))
            request.fields.insert(entry.first, entry.second);
    // The form's own Create value decides, not the pane's isNew flag.
    request.create = values.value(u"Create"_s) == u"1"_s;
    request.dataStamp = values.value(u"Data"_s);
    request.extendedCode = values.value(u"Extenso_Codigo"_s);
    request.extendedStamp = values.value(u"Data_Extenso"_s);
    request.reference = values.value(u"Referencia"_s);
    request.section = values.value(u"Section"_s);
    request.extendedAbsent = values.value(u"Extenso"_s) == u"0"_s;
    const QString reference = request.reference;
    // May be called after the workspace has gone, so each call tests the host again. A coroutine
    // lambda reads its captures from the lambda object and not from its own frame, and both
    // captures are used before the first wait.
    VlCatalogWrite write = [self, reference](VelmoraFields fields) -> QCoro::Task<VlRows> {
        if (!self)
            throw VelmoraException::connection();
        auto sending = self->execute(u"Catalog.Save"_s, reference, std::move(fields), true, true);
        co_return co_await std::move(sending);
    };
    auto saving = saveVlCatalog(std::move(request), std::move(write));
    const VlRow confirmed = co_await std::move(saving);
    // The reload depends on the host, the answer does not: a confirmed save is reported either
    // way. The article pane is left open.
    if (self) {
        auto reloading = self->reloadList();
        co_await std::move(reloading);
    }
    co_return confirmed;
}

QCoro::Task<> VlRecordHost::saveCategory(VelmoraFields values)
{
    QPointer<VlRecordHost> self(this);
    const QString category = values.value(u"Categoria"_s);
    // The category's code goes along as the query text of each write, while the action is chosen
    // by saveVlCategory.
    VlCategoryWrite write = [self, category](QString action, VelmoraFields fields) -> QCoro::Task<VlRows> {
        if (!self)
            throw VelmoraException::connection();
        auto sending = self->execute(action, category, std::move(fields), true, true);
        co_return co_await std::move(sending);
    };
    auto saving = saveVlCategory(values, _panes.categoryIsNew, std::move(write));
    // A failure leaves from here, before the pane is closed, so the form stays open with what the
    // user typed.
    co_await std::move(saving);
    if (!self)
        co_return;
    closeCategory();
    auto reloading = reloadList();
    co_await std::move(reloading);
}

// ---------------------------------------------------------------- form arguments

namespace {
// A callback that outlives the workspace fails as a lost connection instead of touching it.
template <typename Result, typename Call> QCoro::Task<Result> viaHost(QPointer<VlRecordHost> host, Call call)
{
    if (!host)
        throw VelmoraException::connection();
    // The plain pointer is handed over right after the test with no wait between, so the host is
    // alive when the call begins.
    auto calling = call(host.data());
    co_return co_await std::move(calling);
}
// The document form's callbacks: an expired session ends the session, as a failed open does;
// the form still gets the failure.
template <typename Result, typename Call>
QCoro::Task<Result> viaHostEndingSession(QPointer<VlRecordHost> host, Call call)
{
    try {
        auto calling = viaHost<Result>(host, call);
        co_return co_await std::move(calling);
    } catch (const VelmoraException &e) {
        if (host && e.code() == VelmoraErrorCode::SessionInvalid)
            QTimer::singleShot(0, host, [host] {
                if (host)
                    Q_EMIT host->sessionEnded();
            });
        throw;
    }
}
} // namespace

VlDocumentFormArgs VlRecordHost::documentArgs() const
{
    // The method is const, but the callbacks save and close through the host, hence the cast. The
    // row and flags below are copies of the pane as it is now and do not follow later changes.
    QPointer<VlRecordHost> self(const_cast<VlRecordHost *>(this));
    VlDocumentFormArgs args;
    args.row = _panes.document.value_or(VlRow());
    args.isNew = _panes.documentIsNew;
    args.sessionRow = _session.row();
    args.close = [self] {
        if (self)
            self->_closeDocumentForm();
    };
    args.query = [self](QString action, QString text) {
        // The inner lambda copies action and text, because the coroutine keeps it while the
        // request is under way and the outer parameters are gone by then.
        return viaHostEndingSession<VlRows>(self, [=](VlRecordHost *h) { return h->_lookup(action, text); });
    };
    args.execute = [self](QString action, QString text, VelmoraFields fields) {
        return viaHostEndingSession<VlRows>(self,
                                            [=](VlRecordHost *h) { return h->execute(action, text, fields, false); });
    };
    args.write = [self](QString action, QString text, VelmoraFields fields) {
        // Closing and updating send empty fields as well; the form's other writes leave them out.
        const bool withEmpty = action == u"Document.Close"_s || action == u"Document.Update"_s;
        return viaHostEndingSession<VlRows>(
            self, [=](VlRecordHost *h) { return h->execute(action, text, fields, withEmpty, true); });
    };
    args.save = [self](VelmoraFields values) {
        return viaHostEndingSession<VlRow>(self, [=](VlRecordHost *h) { return h->saveDocument(values); });
    };
    return args;
}

VlEntityFormArgs VlRecordHost::entityArgs() const
{
    QPointer<VlRecordHost> self(const_cast<VlRecordHost *>(this));
    VlEntityFormArgs args;
    args.row = _panes.entity.value_or(VlRow());
    args.isNew = _panes.entityIsNew;
    args.lookup = [self](QString action, QString text) {
        // Uses the wrapper that does not end the session, so an expired session in a lookup just
        // reaches the form. saveEntity announces it by itself.
        return viaHost<VlRows>(self, [=](VlRecordHost *h) { return h->_lookup(action, text); });
    };
    args.execute = [self](QString action, QString text, VelmoraFields fields) {
        return viaHost<VlRows>(self, [=](VlRecordHost *h) { return h->execute(action, text, fields, false); });
    };
    args.write = [self](QString action, QString text, VelmoraFields fields) {
        // Matches by prefix, so each action that begins with Entity.Address. sends its empty
        // fields too.
        const bool withEmpty = action.startsWith(u"Entity.Address."_s);
        return viaHost<VlRows>(self,
                               [=](VlRecordHost *h) { return h->execute(action, text, fields, withEmpty, true); });
    };
    args.cancel = [self] {
        if (self)
            self->closeEntity();
    };
    args.save = [self](VelmoraFields values) -> QCoro::Task<> {
        if (!self)
            throw VelmoraException::connection();
        auto saving = self->saveEntity(std::move(values));
        co_await std::move(saving);
    };
    args.notice = [self](QString text) {
        if (self)
            Q_EMIT self->messageRequested(text);
    };
    return args;
}

VlCatalogFormArgs VlRecordHost::catalogArgs() const
{
    QPointer<VlRecordHost> self(const_cast<VlRecordHost *>(this));
    VlCatalogFormArgs args;
    args.row = _panes.article.value_or(VlRow());
    args.isNew = _panes.articleIsNew;
    args.companyCountry = vlFirstText(_session.row(), {u"Pais"_s, u"Country"_s});
    args.close = [self] {
        if (self)
            self->closeArticle();
    };
    args.query = [self](QString action, QString text) {
        // Goes to query directly, not through _lookup, so no row limit is added whatever the
        // action.
        return viaHost<VlRows>(self, [=](VlRecordHost *h) { return h->query(action, text); });
    };
    args.execute = [self](QString action, QString text, VelmoraFields fields) {
        return viaHost<VlRows>(self, [=](VlRecordHost *h) { return h->execute(action, text, fields, false); });
    };
    args.write = [self](QString action, QString text, VelmoraFields fields) {
        // The form's own writes leave empty fields out, unlike saveArticle, which sends them.
        return viaHost<VlRows>(self, [=](VlRecordHost *h) { return h->execute(action, text, fields, false, true); });
    };
    args.save = [self](VelmoraFields values) {
        return viaHost<VlRow>(self, [=](VlRecordHost *h) { return h->saveArticle(values); });
    };
    return args;
}

VlCategoryFormArgs VlRecordHost::categoryArgs() const
{
    QPointer<VlRecordHost> self(const_cast<VlRecordHost *>(this));
    VlCategoryFormArgs args;
    args.row = _panes.category.value_or(VlRow());
    args.isNew = _panes.categoryIsNew;
    args.execute = [self](QString action, QString text) {
        // With no fields sent, a Category.Query from this form carries no row limit, unlike the
        // same action through _lookup.
        return viaHost<VlRows>(self, [=](VlRecordHost *h) { return h->execute(action, text, {}, false); });
    };
    args.save = [self](VelmoraFields values) -> QCoro::Task<> {
        if (!self)
            throw VelmoraException::connection();
        // The category form has no write callback among its arguments: its changes go through
        // saveCategory, which also closes the pane and reloads the list.
        auto saving = self->saveCategory(std::move(values));
        co_await std::move(saving);
    };
    args.close = [self] {
        if (self)
            self->closeCategory();
    };
    return args;
}
