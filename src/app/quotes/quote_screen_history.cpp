// The quote screen's history landing and its read-only consultation: the part of
// _QuoteScreenState that opens a saved quote in the page.
#include "quotes/quote_screen_state.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"

#include <QJsonDocument>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
const auto notConfirmedText = u"O servidor não confirmou a operação."_s;
const auto editorErrorText = u"Não foi possível carregar o editor."_s;

VelmoraException quoteError(const QString &text)
{
    return VelmoraException(text, QString(VelmoraErrorCode::ServiceError));
}

// The page's answer to an open call: done, or the failure it reports.
void checkOpened(const QVariant &answer)
{
    // openCall() makes the page answer with an object, which arrives as a map. An answer of
    // another type, such as an empty one, falls through to the not confirmed error.
    if (answer.typeId() == QMetaType::QVariantMap) {
        const QVariantMap object = answer.toMap();
        const QVariant ok = object.value(u"ok"_s);
        // The value has to be a real boolean, so an ok holding the number 1 is not accepted.
        if (ok.typeId() == QMetaType::Bool && ok.toBool())
            return;
        // The text of an error thrown in the page is passed on as it is, and an empty one is
        // replaced by the general message.
        const QString error = object.value(u"error"_s).toString();
        throw quoteError(error.isEmpty() ? notConfirmedText : error);
    }
    throw quoteError(notConfirmedText);
}

// The payload's notes as text, empty when it has none.
QString notesOf(const QJsonObject &data)
{
    // Null is caught here because parameterText() would turn it into the word "null", which would
    // then appear as a note.
    const QJsonValue notes = data.value(u"observacoes"_s);
    return notes.isUndefined() || notes.isNull() ? QString() : _QuoteScreenState::parameterText(notes);
}
} // namespace

// Keeps the rows whose Entidade is a whole number above zero, in their order and with duplicates
// left in. The landing, the copy question and the page's client list all filter through here, so
// they offer the same clients.
VelmoraRows _QuoteScreenState::wholeClients(const VelmoraRows &rows)
{
    VelmoraRows clients;
    for (const VelmoraRow &row : rows) {
        bool whole = false;
        const qlonglong number = row.value(u"Entidade"_s).toLongLong(&whole);
        if (whole && number > 0)
            clients.append(row);
    }
    return clients;
}

// Wraps a page function in a script that reports its outcome instead of failing. For function f
// and {"a":1} the inner part reads try{f({"a":1});return {ok:true};}, and a thrown error comes
// back as {error: message} for checkOpened(). What f itself returns is dropped. The function name
// goes in unquoted, so it must be a plain identifier.
QString _QuoteScreenState::openCall(const QString &function, const QJsonObject &argument)
{
    return u"(()=>{try{"_s + function + u'(' +
           QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact)) +
           u");return {ok:true};}catch(e){return {error:e.message};}})()"_s;
}

// Fills the landing's client list. Failures are shown through errorText instead of being thrown,
// and the list loaded earlier is kept.
QCoro::Task<> _QuoteScreenState::loadHistoryClients()
{
    QPointer<_QuoteScreenState> self(this);
    errorText.reset();
    Q_EMIT changed();
    try {
        auto reading = api().call(u"Clients"_s);
        const VelmoraRows rows = co_await std::move(reading);
        if (!self)
            co_return;
        self->historyClients = wholeClients(rows);
    } catch (...) {
        if (!self)
            co_return;
        self->errorText = self->_t(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    Q_EMIT self->changed();
}

// Choosing the same client again does nothing. A different one raises landingGeneration, and
// _backToHistory() raises it as well.
void _QuoteScreenState::chooseClient(const QString &code)
{
    if (chosenClient == code)
        return;
    chosenClient = code;
    ++landingGeneration;
    Q_EMIT changed();
}

// Builds the callbacks for the history list. They hold a guarded pointer because they may be
// called after the screen is gone: those that must return data then throw, and the others end
// quietly.
QuoteHistoryActions _QuoteScreenState::historyActions()
{
    QPointer<_QuoteScreenState> self(this);
    // The client is fixed at this moment, so a later chooseClient() does not alter what these
    // actions load; a new set has to be requested.
    const QString client = chosenClient.value_or(QString());
    QuoteHistoryActions actions;
    // In a coroutine lambda the captures belong to the closure and not to the coroutine's frame.
    // They are all read before the first co_await here; a value needed later should be copied into
    // a local first.
    actions.loadRows = [self, client]() -> QCoro::Task<VelmoraRows> {
        if (!self)
            throw quoteError(editorErrorText);
        auto reading = self->api().call(
            u"Query"_s, VelmoraFields{{u"Entidade"_s, client}, {u"Historico"_s, u"1"_s}, {u"Tabela"_s, u"1"_s}});
        co_return co_await std::move(reading);
    };
    actions.readQuote = [self](QString documento) -> QCoro::Task<QJsonObject> {
        if (!self)
            throw quoteError(editorErrorText);
        auto reading = self->api().payload(u"Read"_s, VelmoraFields{{u"Documento"_s, documento}});
        co_return co_await std::move(reading);
    };
    actions.openQuote = [self](QuoteHistoryChoice choice) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto opening = self->_openSelectedHistory(std::move(choice));
        co_await std::move(opening);
    };
    // Adapts a member coroutine that takes a row into a callback, adding the test that the screen
    // still exists. The three row actions below differ only in the member they name.
    const auto rowAction = [self](QCoro::Task<> (_QuoteScreenState::*run)(VelmoraRow)) {
        return [self, run](VelmoraRow row) -> QCoro::Task<> {
            if (!self)
                co_return;
            auto running = ((*self).*run)(std::move(row));
            co_await std::move(running);
        };
    };
    actions.showPdf = rowAction(&_QuoteScreenState::_historyPdf);
    actions.openCutSheet = rowAction(&_QuoteScreenState::_historyCut);
    actions.createInvoice = rowAction(&_QuoteScreenState::_historyInvoice);
    return actions;
}

// Works out what to open and for which client. An empty object means the user cancelled or the
// screen is gone; a real result has five keys, so the two cannot be confused.
QCoro::Task<QJsonObject> _QuoteScreenState::_resolveHistorySelection(QuoteHistoryChoice choice, QString client)
{
    QPointer<_QuoteScreenState> self(this);
    const VelmoraRow row = choice.row;
    const QJsonObject data = choice.data;
    QString target = client;
    // Opening a quote keeps the current client, while copying asks for the client that will
    // receive it.
    if (choice.copy) {
        auto reading = api().call(u"Clients"_s);
        const VelmoraRows rows = co_await std::move(reading);
        if (!self || !self->askCopyClient)
            co_return QJsonObject();
        const VelmoraRows clients = wholeClients(rows);
        // The current client is suggested only if it is in the filtered list, so the question
        // never starts on a client it does not offer.
        std::optional<QString> preselected;
        for (const VelmoraRow &c : clients)
            if (c.value(u"Entidade"_s) == client)
                preselected = client;
        auto asking = self->askCopyClient(clients, preselected);
        const std::optional<QString> answer = co_await std::move(asking);
        if (!self || !answer)
            co_return QJsonObject();
        target = *answer;
    }
    // The payload wins whenever it has the key, even with null, which gives empty notes. The row's
    // text is used only when the key is absent.
    const QString notes = data.contains(u"observacoes"_s) ? notesOf(data) : row.value(u"Observacoes"_s);
    co_return QJsonObject{{u"documento"_s, row.value(u"Documento"_s)},
                          {u"entidade"_s, target},
                          {u"observacoes"_s, notes},
                          {u"data"_s, data},
                          {u"copy"_s, choice.copy}};
}

// Settles the choice first and waits for the page afterwards, so cancelling the copy question ends
// at once without needing the editor.
QCoro::Task<> _QuoteScreenState::_openSelectedHistory(QuoteHistoryChoice choice)
{
    QPointer<_QuoteScreenState> self(this);
    auto resolving = _resolveHistorySelection(std::move(choice), chosenClient.value_or(QString()));
    const QJsonObject argument = co_await std::move(resolving);
    if (!self || argument.isEmpty())
        co_return;
    auto waiting = self->_ensureEditor();
    co_await std::move(waiting);
    if (!self)
        co_return;
    // The ready flag can still be set after the view is gone, so the view needs a test of its own.
    if (!self->_view)
        throw quoteError(editorErrorText);
    auto evaluating = self->_view->evaluate(openCall(u"vlQuoteOpenHistory"_s, argument));
    const QVariant answer = co_await std::move(evaluating);
    // Throws before editorOpened is set, so a failed opening leaves the history in view.
    checkOpened(answer);
    if (!self)
        co_return;
    self->editorOpened = true;
    Q_EMIT self->changed();
}

// The order of the tests matters. typeof avoids an error when quoteItems was never declared, and
// the fingerprint function is called only once there are items that may be changed.
QString _QuoteScreenState::unsavedItemsScript()
{
    return u"(typeof quoteItems!=='undefined'&&!!quoteItems&&quoteItems.length>0&&!window.vlQuoteReadOnly&&"
           "window.vlQuoteSavedFingerprint!==vlQuoteFingerprint())"_s;
}

QCoro::Task<bool> _QuoteScreenState::_mayLeavePage()
{
    QPointer<_QuoteScreenState> self(this);
    QVariant unsaved;
    if (_view) {
        // True exactly when the page holds items, may change them, and they differ from the
        // state last saved or opened.
        auto evaluating = _view->evaluate(unsavedItemsScript());
        unsaved = co_await std::move(evaluating);
    }
    if (!self)
        co_return false;
    // Only a boolean true leads to the question. Without a view the value stays unset, so leaving
    // is allowed at once.
    if (unsaved.typeId() != QMetaType::Bool || !unsaved.toBool())
        co_return true;
    // With unsaved items and no way to ask, the answer is to stay.
    if (!self->askLeaveUnsaved)
        co_return false;
    auto asking = self->askLeaveUnsaved();
    const bool leave = co_await std::move(asking);
    co_return leave &&self;
}

// The await comes before the pointer test in the condition, because the screen may close while the
// question is open.
QCoro::Task<> _QuoteScreenState::_backToHistory()
{
    QPointer<_QuoteScreenState> self(this);
    auto asking = _mayLeavePage();
    if (!co_await std::move(asking) || !self)
        co_return;
    self->editorOpened = false;
    ++self->landingGeneration;
    Q_EMIT self->changed();
}

// Reads the consulted quote and opens it in the page. It is started detached by
// consultationLoadRequested, so failures end in errorText rather than reaching a caller.
// consultationLoading keeps a second request from running alongside the first.
QCoro::Task<> _QuoteScreenState::loadConsultation()
{
    if (_mode != QuoteScreenMode::Consultation || consultationLoading)
        co_return;
    QPointer<_QuoteScreenState> self(this);
    consultationLoading = true;
    errorText.reset();
    Q_EMIT changed();
    try {
        const QString documento = _documento.value_or(QString());
        auto reading = api().payload(u"Read"_s, VelmoraFields{{u"Documento"_s, documento}});
        const QJsonObject payload = co_await std::move(reading);
        if (!self)
            co_return;
        const QJsonValue client = payload.value(u"entidade"_s);
        // A missing client is sent as the word "null", the same text parameterText() gives for a
        // null one.
        const QJsonObject argument{{u"documento"_s, documento},
                                   {u"entidade"_s, client.isUndefined() ? u"null"_s : parameterText(client)},
                                   {u"observacoes"_s, notesOf(payload)},
                                   {u"data"_s, payload},
                                   {u"copy"_s, false}};
        if (!self->_view)
            throw quoteError(editorErrorText);
        auto evaluating = self->_view->evaluate(openCall(u"vlQuoteOpenConsultation"_s, argument));
        const QVariant answer = co_await std::move(evaluating);
        if (!self)
            co_return;
        // Called inside the try, so a failure reported by the page is displayed and
        // consultationLoaded stays false.
        checkOpened(answer);
        self->consultationLoaded = true;
    } catch (...) {
        if (!self)
            co_return;
        self->errorText = self->_t(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    // Reached after success and failure alike, which makes another attempt possible.
    self->consultationLoading = false;
    Q_EMIT self->changed();
}

// Ignored during a load. Otherwise it clears the loaded flag and reloads the editor; when the new
// page reports Editor_Pronto, _dispatch() finds the quote not loaded and requests it again.
void _QuoteScreenState::reloadConsultation()
{
    if (consultationLoading)
        return;
    errorText.reset();
    consultationLoaded = false;
    reloadEditor();
}
