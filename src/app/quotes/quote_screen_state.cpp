/*
 * Holds the quote screen's state and answers the calls its embedded page makes through the vlQuote
 * handler. _prepareLocalization() builds the start script, and attachView() needs that script
 * before it can set up and load the page. A page call then goes through request(), which checks it
 * and turns failures into an error object, and on to _dispatch(), which reads from the service or
 * runs a save or close under the shared busy flag. The page's Editor_Pronto call sets the ready
 * flag that _ensureEditor() waits for. Coroutines hold a guarded pointer to the screen, because it
 * can be destroyed while they wait, and visible changes are announced through changed.
 */
#include "quotes/quote_screen_state.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_await_end.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "platform/web_view.h"
#include "quotes/quote_fiscal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
const auto editorErrorText = u"Não foi possível carregar o editor."_s;
const auto busyText = u"A gravação já está em curso."_s;
const auto notConfirmedText = u"O servidor não confirmou a operação."_s;
const auto unavailableText = u"Operação de orçamento indisponível."_s;
const auto readOnlyText = u"Apenas consulta"_s;

VelmoraException quoteError(const QString &text)
{
    return VelmoraException(text, QString(VelmoraErrorCode::ServiceError));
}

// A JSON value as Qt's writer spells it (a bare string or number keeps its JSON form).
QString jsonText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
    // and the brackets are cut off. The text en becomes ["en"] and then "en", still quoted and
    // escaped for use in a script.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A parameter of the page as text: numbers in their usual form, booleans and null as words.
QString parameterText(const QJsonValue &value)
{
    return value.isNull() ? u"null"_s : quoteValueText(value);
}

QByteArray readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VlFormatException(u"Asset not found: "_s + path);
    return file.readAll();
}

// Keeps a missing column apart from an empty one: the first becomes null and the second stays an
// empty text.
QJsonValue rowValue(const VelmoraRow &row, const QString &column)
{
    const QString *value = row.find(column);
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
} // namespace

QString _QuoteScreenState::parameterText(const QJsonValue &value)
{
    // The leading :: picks the function at file level. Without it the name would resolve to this
    // member, which would call itself without end.
    return ::parameterText(value);
}

// A given documento selects consultation even when history is also true. Members are initialised
// in the order the class declares them, so _mode must stay declared before _documento, which moves
// the argument away.
_QuoteScreenState::_QuoteScreenState(VelmoraService *service, VelmoraSession session, bool history,
                                     std::optional<QString> documento, QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)),
      _mode(documento ? QuoteScreenMode::Consultation : (history ? QuoteScreenMode::History : QuoteScreenMode::Editor)),
      _documento(std::move(documento))
{
    // The page is ready and the consulted quote is not in it yet.
    connect(this, &_QuoteScreenState::consultationLoadRequested, this, [this] { vlDetach(loadConsultation()); });
}

// The service wrapper is created at first use and reused from then on.
QuoteService &_QuoteScreenState::api()
{
    if (!_api)
        _api.emplace(_service, _session);
    return *_api;
}

QString _QuoteScreenState::title() const
{
    switch (_mode) {
    case QuoteScreenMode::Consultation:
        return _t(readOnlyText);
    case QuoteScreenMode::History:
        return _t(u"Histórico de orçamentos"_s);
    case QuoteScreenMode::Editor:
        break;
    }
    return _t(u"Orçamentos"_s);
}

QString _QuoteScreenState::_t(const QString &text) const
{
    return _translator()(text);
}

// The closure takes copies and never refers to the screen, which lets pdf() hand it to a worker.
// The English table is searched first and the general catalogue supplies the rest. A closure
// already handed out keeps the table it was made with, even if _prepareLocalization() installs a
// new one.
std::function<QString(const QString &)> _QuoteScreenState::_translator() const
{
    return [english = englishTable, language = _session.uiLanguageCode()](const QString &text) {
        const auto found = english.constFind(text);
        return found != english.constEnd() ? *found : VlTranslations::translate(text, VlTrOptions{language, {}});
    };
}

QString _QuoteScreenState::_editorError() const
{
    return _t(editorErrorText);
}

// Collects everything in locals and stores it only at the end, so a failure part of the way never
// leaves a half-built table or script. Any failure, whether a missing asset or a malformed one, is
// shown as the same editor error.
QCoro::Task<> _QuoteScreenState::_prepareLocalization()
{
    QPointer<_QuoteScreenState> self(this);
    QString language;
    QHash<QString, QString> table;
    QHash<QString, QString> english;
    QJsonObject pageTable;
    try {
        auto catalogues = VlTranslations::load();
        co_await std::move(catalogues);
        if (!self)
            co_return;
        language = VlTranslations::code(self->_session.uiLanguageCode());
        const QJsonDocument sources =
            QJsonDocument::fromJson(readAsset(self->assetFolder + u"translation_sources.json"_s));
        if (!sources.isArray())
            throw VlFormatException(u"translation_sources.json is not a list"_s);
        // Each source text becomes a key with its translation as the value, and this is the table
        // the page receives.
        for (const QJsonValue &source : sources.array()) {
            if (!source.isString())
                throw VlFormatException(u"translation_sources.json holds a value that is not text"_s);
            pageTable.insert(source.toString(),
                             VlTranslations::translate(source.toString(), VlTrOptions{language, {}}));
        }
        // Must follow the loop above: inserting an existing key replaces its value, so the English
        // file overrides the catalogue's translation. The same entries go into english for the
        // texts the screen shows itself.
        if (language == "en"_L1) {
            const QJsonDocument en = QJsonDocument::fromJson(readAsset(self->assetFolder + u"translation_en.json"_s));
            if (!en.isObject())
                throw VlFormatException(u"translation_en.json is not an object"_s);
            const QJsonObject object = en.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString())
                    throw VlFormatException(u"translation_en.json holds a value that is not text"_s);
                english.insert(it.key(), it.value().toString());
                pageTable.insert(it.key(), it.value());
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        self->loading = false;
        self->errorText = self->_editorError();
        Q_EMIT self->changed();
        co_return;
    }
    if (!self)
        co_return;
    self->englishTable = std::move(english);
    self->errorText.reset();
    // Stays true until the view reports that the page has finished loading, or viewUnavailable()
    // is called.
    self->loading = true;
    self->pageLanguage = language;
    // Both values are written as JSON, so quotes and other special characters in a translation
    // cannot break the script.
    self->startScript = u"window.vlQuoteLocale="_s + jsonText(language) + u";window.vlQuoteTranslations="_s +
                        jsonText(pageTable) + u";"_s;
    Q_EMIT self->changed();
}

// Does nothing until _prepareLocalization() has supplied the start script. The folder limit,
// script, handler and connections are all in place before load(), so the page finds them from its
// first call.
void _QuoteScreenState::attachView(WebView *view)
{
    if (!view || !startScript)
        return;
    _view = view;
    view->keepInFolder(QUrl(pageFolder));
    view->addUserScript(*startScript);
    QPointer<_QuoteScreenState> self(this);
    view->addCallHandler(u"vlQuote"_s, [self](QJsonArray arguments) -> QCoro::Task<QJsonValue> {
        // The handler belongs to the view and may be called after the screen is gone. The page
        // then still gets an error object, untranslated because the table went with the screen.
        if (!self)
            co_return QJsonObject{{u"error"_s, editorErrorText}};
        auto answer = self->request(std::move(arguments));
        co_return co_await std::move(answer);
    });
    connect(view, &WebView::loadStarted, this, [this] {
        if (_mode != QuoteScreenMode::Consultation)
            return;
        // The quote must be loaded again into the new page.
        errorText.reset();
        consultationLoaded = false;
        Q_EMIT changed();
    });
    // A finished load ends the loading state whether it worked or not. It does not mean the editor
    // is ready, which the page reports itself with Editor_Pronto.
    connect(view, &WebView::loadFinished, this, [this](bool ok) {
        loading = false;
        if (!ok)
            errorText = _editorError();
        Q_EMIT changed();
    });
    view->load(QUrl(pageUrl));
    Q_EMIT changed();
}

void _QuoteScreenState::viewUnavailable()
{
    // Without its script the screen makes no further view until "Recarregar" prepares it again.
    startScript.reset();
    loading = false;
    errorText = _editorError();
    Q_EMIT changed();
}

// With a view, only the page is loaded again. Without one, the old script is dropped and the
// preparation starts over, so that a new view can be attached.
void _QuoteScreenState::reloadEditor()
{
    if (!_view) {
        startScript.reset();
        // The pointer is a parameter and not a capture because this temporary lambda is gone once
        // the call returns. Parameters are kept in the coroutine's frame and survive the await.
        [](QPointer<_QuoteScreenState> self) -> QCoro::Task<> {
            if (!self)
                co_return;
            auto preparing = self->_prepareLocalization();
            co_await std::move(preparing);
        }(this);
        return;
    }
    errorText.reset();
    loading = true;
    Q_EMIT changed();
    _view->reload();
}

// Waits until the page has reported itself ready, and throws if the time runs out or the screen is
// destroyed first. Nothing suspends between the flag test and the connections, so the signal
// cannot slip through in between.
QCoro::Task<> _QuoteScreenState::_ensureEditor()
{
    if (_editorReady)
        co_return;
    QPointer<_QuoteScreenState> self(this);
    // The relay has no parent, so it outlives the screen and can still end the wait. That is why
    // it has to be deleted by hand afterwards.
    auto *relay = new VlEndRelay;
    connect(this, &_QuoteScreenState::editorReadyChanged, relay, &VlEndRelay::end);
    // Queued so that the coroutine resumes from the event loop, once the destructor has finished,
    // and not in the middle of it.
    connect(this, &QObject::destroyed, relay, &VlEndRelay::end, Qt::QueuedConnection);
    QTimer::singleShot(VlTimings::current().quoteEditorReady, relay, &VlEndRelay::end);
    auto ending = qCoro(relay, &VlEndRelay::ended);
    co_await std::move(ending);
    relay->deleteLater();
    // Any of the three events ends the wait in the same way, so the state decides the outcome and
    // not the event.
    if (!self || !self->_editorReady)
        throw quoteError(editorErrorText);
}

// Entry point for the page's calls. It expects an action name followed by an object of parameters,
// and turns every value into text before dispatching. Exceptions are answered as an object with an
// error text, so the page always has something to read.
QCoro::Task<QJsonValue> _QuoteScreenState::request(QJsonArray arguments)
{
    QPointer<_QuoteScreenState> self(this);
    try {
        if (arguments.size() < 2 || !arguments.at(0).isString() || !arguments.at(1).isObject())
            throw quoteError(unavailableText);
        const QString action = arguments.at(0).toString();
        QHash<QString, QString> params;
        const QJsonObject object = arguments.at(1).toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            params.insert(it.key(), parameterText(it.value()));
        // Consultation permits only the listed actions, so saving, closing and mailing are refused
        // here whatever the page asks.
        if (_mode == QuoteScreenMode::Consultation) {
            static const QStringList allowed{u"Editor_Pronto"_s, u"Catalogo_Precos"_s, u"Clientes"_s,
                                             u"Linhas_Documento"_s, u"PDF"_s};
            if (!allowed.contains(action))
                throw quoteError(readOnlyText);
            // Even a permitted action may only concern the quote being consulted. Reading
            // _documento directly is valid because this mode is chosen only when it has a value.
            if ((action == "Linhas_Documento"_L1 || action == "PDF"_L1) && params.value(u"Documento"_s) != *_documento)
                throw quoteError(readOnlyText);
        }
        auto answer = _dispatch(action, std::move(params));
        co_return co_await std::move(answer);
    } catch (...) {
        // The text is worked out before the pointer test because it does not need the screen; only
        // its translation does.
        const QString text = VelmoraErrorText::forDisplay(std::current_exception());
        if (!self)
            co_return QJsonObject{{u"error"_s, text}};
        const QString shown = self->_t(text);
        // Until the consulted quote is loaded, the error is also shown by the screen. Later errors
        // go to the page alone.
        if (self->_mode == QuoteScreenMode::Consultation && !self->consultationLoaded) {
            self->errorText = shown;
            Q_EMIT self->changed();
        }
        co_return QJsonObject{{u"error"_s, shown}};
    }
}

// Runs one page action and shapes its answer. Members are used freely before an await, but
// afterwards the branches work on local values, since the screen may be gone.
QCoro::Task<QJsonValue> _QuoteScreenState::_dispatch(QString action, QHash<QString, QString> params)
{
    QPointer<_QuoteScreenState> self(this);
    if (action == "Editor_Pronto"_L1) {
        // The signal goes out only when the flag changes, so a reloaded page that reports again
        // does not emit it twice.
        if (!_editorReady) {
            _editorReady = true;
            Q_EMIT editorReadyChanged();
        }
        // After a reload consultationLoaded is false again, so the same call also brings the quote
        // back into the new page. The loading test avoids a second request while one is running.
        if (_mode == QuoteScreenMode::Consultation && !consultationLoaded && !consultationLoading)
            Q_EMIT consultationLoadRequested();
        co_return QJsonObject{{u"ok"_s, true}};
    }
    if (action == "Catalogo_Precos"_L1) {
        auto reading = api().call(u"Catalog"_s);
        const VelmoraRows rows = co_await std::move(reading);
        QJsonArray list;
        for (const VelmoraRow &row : rows) {
            QJsonObject item;
            // The catalogue's columns are passed on under their own names, unlike the lists below,
            // which pick and rename theirs.
            for (const auto &[name, value] : row.entries())
                item.insert(name, value);
            list.append(item);
        }
        co_return list;
    }
    if (action == "Clientes"_L1) {
        auto reading = api().call(u"Clients"_s);
        const VelmoraRows rows = co_await std::move(reading);
        QJsonArray list;
        // Only clients with a whole positive number reach the page, the same set the history
        // landing shows.
        for (const VelmoraRow &row : wholeClients(rows))
            list.append(QJsonObject{{u"entidade"_s, row.value(u"Entidade"_s)}, {u"nome"_s, row.value(u"Nome"_s)}});
        co_return list;
    }
    if (action == "Documentos_Abertos"_L1) {
        auto reading = api().call(u"Query"_s, VelmoraFields{{u"Entidade"_s, params.value(u"Entidade"_s)}});
        const VelmoraRows rows = co_await std::move(reading);
        QJsonArray list;
        for (const VelmoraRow &row : rows)
            list.append(QJsonObject{{u"documento"_s, rowValue(row, u"Documento"_s)},
                                    {u"tipo"_s, rowValue(row, u"Tipo_Documento"_s)},
                                    {u"serie"_s, rowValue(row, u"Serie"_s)},
                                    {u"numero"_s, rowValue(row, u"Numero_Documento"_s)},
                                    {u"data"_s, rowValue(row, u"Data_Documento"_s)},
                                    {u"valor"_s, rowValue(row, u"Valor_Total"_s)},
                                    {u"observacoes"_s, rowValue(row, u"Observacoes"_s)}});
        co_return list;
    }
    if (action == "Linhas_Documento"_L1) {
        auto reading = api().payload(u"Read"_s, VelmoraFields{{u"Documento"_s, params.value(u"Documento"_s)}});
        co_return QJsonValue(co_await std::move(reading));
    }
    if (action == "Gravar"_L1) {
        auto saving = _save(std::move(params));
        co_return co_await std::move(saving);
    }
    if (action == "Fechar_Orcamento"_L1) {
        auto closing = _close(std::move(params));
        co_return co_await std::move(closing);
    }
    if (action == "PDF"_L1) {
        auto showing = report(params.value(u"Documento"_s));
        co_await std::move(showing);
        co_return QJsonObject{{u"ok"_s, true}};
    }
    if (action == "Email"_L1) {
        auto mailing = email(params.value(u"Documento"_s));
        const bool registered = co_await std::move(mailing);
        // ok only says that the call ran. Cancelling the address question gives ok true with
        // bloqueado false.
        co_return QJsonObject{{u"ok"_s, true}, {u"bloqueado"_s, registered}};
    }
    throw quoteError(unavailableText);
}

// Runs one write at a time and reports it through busy, the flag _historyInvoice() also uses. A
// second request is refused, not queued. The work is taken by value, so its closure lives in this
// coroutine's frame for as long as the work runs.
QCoro::Task<QJsonValue> _QuoteScreenState::_whileBusy(std::function<QCoro::Task<QJsonObject>()> work)
{
    if (busy)
        throw quoteError(busyText);
    QPointer<_QuoteScreenState> self(this);
    busy = true;
    Q_EMIT changed();
    // Called on success and on failure. It tests the pointer because the screen may have closed
    // during the work, and then there is no flag to clear.
    const auto idle = [self] {
        if (self) {
            self->busy = false;
            Q_EMIT self->changed();
        }
    };
    try {
        auto running = work();
        const QJsonObject answer = co_await std::move(running);
        idle();
        co_return answer;
    } catch (...) {
        idle();
        throw;
    }
}

// Sends the quote and answers the service's payload with ok rewritten as a plain boolean. An
// unconfirmed save therefore comes back as ok false and the page has to check it, whereas _close()
// throws.
QCoro::Task<QJsonValue> _QuoteScreenState::_save(QHash<QString, QString> params)
{
    QPointer<_QuoteScreenState> self(this);
    auto saving = _whileBusy([self, params]() -> QCoro::Task<QJsonObject> {
        // A bad line fails here, before anything is sent.
        const QString lines = QuoteService::linesXml(params.value(u"Linhas"_s));
        if (!self)
            throw quoteError(editorErrorText);
        // Documento is sent as "0" when the page gave no such parameter. The default covers only a
        // missing key, so an empty text is sent as it is.
        auto sending =
            self->api().writePayload(u"Save"_s, VelmoraFields{{u"Entidade"_s, params.value(u"Entidade"_s)},
                                                         {u"Documento"_s, params.value(u"Documento"_s, u"0"_s)},
                                                         {u"Observacoes"_s, params.value(u"Observacoes"_s)},
                                                         {u"Json"_s, params.value(u"Json"_s)},
                                                         {u"LinhasXml"_s, lines},
                                                         {u"Stamp"_s, params.value(u"Stamp"_s)}});
        QJsonObject answer = co_await std::move(sending);
        const QJsonValue ok = answer.value(u"ok"_s);
        // Only the number 1 or true confirm; the text "1" does not.
        answer.insert(u"ok"_s, (ok.isDouble() && ok.toDouble() == 1) || (ok.isBool() && ok.toBool()));
        co_return answer;
    });
    co_return co_await std::move(saving);
}

// Closes a quote and insists on a full confirmation: ok and fechado must both be 1 and the answer
// must name the same document. Anything less throws, and request() hands the page an error.
QCoro::Task<QJsonValue> _QuoteScreenState::_close(QHash<QString, QString> params)
{
    QPointer<_QuoteScreenState> self(this);
    auto closing = _whileBusy([self, params]() -> QCoro::Task<QJsonObject> {
        if (!self)
            throw quoteError(editorErrorText);
        // Copied into a local because the answer is compared with it after the await. The
        // comparison is made as text, so a numeric 12 in the answer matches the "12" that was
        // asked for.
        const QString documento = params.value(u"Documento"_s);
        auto sending = self->api().writePayload(
            u"Close"_s, VelmoraFields{{u"Documento"_s, documento}, {u"Stamp"_s, params.value(u"Stamp"_s)}});
        const QJsonObject answer = co_await std::move(sending);
        const auto isOne = [](const QJsonValue &v) { return v.isDouble() && v.toDouble() == 1; };
        // Numbers only: a true in ok or fechado is not a confirmation.
        if (!isOne(answer.value(u"ok"_s)) || !isOne(answer.value(u"fechado"_s)) ||
            parameterText(answer.value(u"documento"_s)) != documento)
            throw quoteError(notConfirmedText);
        co_return answer;
    });
    co_return co_await std::move(closing);
}
