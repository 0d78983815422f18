/*
 * Keeps the state of the AI chat (messages, input text, busy flag, status note, earlier questions)
 * and runs the service calls that change it. Each call is a coroutine that holds a QPointer to the
 * state and checks it after waiting, since the state may be destroyed meanwhile. Sending and
 * clearing exclude each other through busy; rating and saving a file instead pick a message by
 * index and need one that carries an answer. Failures in sending, clearing, rating and saving
 * become a text in errorText() and leave through the snack signal, while a failed load of earlier
 * questions sets a label. Two helpers split a message for display and clean a suggested file name.
 */
#include "assistant/ai_screen_state.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/vl_format_exception.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Sorts a message into markup, plain text, or plain text with a sources part. Markup is tested
// first and returned whole, without looking for sources. Otherwise the first heading splits the
// text: in "Total 5. Fontes: x" the sources part is "Fontes: x", passed on as received.
_AiMessageBody _AiMessageBody::of(const _AiMessage &message)
{
    // A letter must follow the bracket, so "a < b" or "<5" stays plain text. Only answers are
    // tested; a question with a tag in it is shown as typed.
    static const QRegularExpression tag(u"<[A-Za-z][^>]*>"_s);
    if (message.answer && tag.match(message.text).hasMatch())
        return {true, message.text, {}};
    // The colon is required, so the word "fontes" inside a sentence does not start the sources
    // part.
    static const QRegularExpression heading(u"(fontes?\\s+e\\s+relev[âa]ncia|fontes?|refer[êe]ncias?)\\s*:"_s,
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = heading.match(message.text);
    if (!m.hasMatch())
        return {false, plainText(message.text), {}};
    return {false, plainText(message.text.left(m.capturedStart())), message.text.mid(m.capturedStart())};
}

// Reduces a name from the service to a bare file name: "../x/a:b.pdf" becomes "ab.pdf" and ".env"
// becomes "env". If nothing is left, or two dots in a row remain, the name is "resposta".
QString vlAiSafeFileName(const std::optional<QString> &name)
{
    QString base = name.value_or(QString());
    // With neither kind of slash both searches give -1, and the whole name is kept.
    const qsizetype slash = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    base = base.mid(slash + 1);
    QString clean;
    for (QChar c : base)
        if (c.category() != QChar::Other_Control && c != u':' && c != u'/' && c != u'\\')
            clean += c;
    clean = clean.trimmed();
    while (clean.startsWith(u'.'))
        clean.remove(0, 1);
    if (clean.isEmpty() || clean.contains(".."_L1))
        return u"resposta"_s;
    return clean;
}

_AiScreenState::_AiScreenState(VelmoraSession session, QString serviceAddress, QObject *parent)
    : QObject(parent), _session(std::move(session)), _serviceAddress(std::move(serviceAddress))
{
    messages.append(greeting());
}

void _AiScreenState::setEndpoints(QUrl endpoint, QUrl ratingEndpoint)
{
    _endpoints = std::pair{std::move(endpoint), std::move(ratingEndpoint)};
}

// Creates the service on first use and keeps it, so setEndpoints() has an effect only before the
// first call.
VlAiService *_AiScreenState::_ai()
{
    if (!_service)
        _service = _endpoints ? new VlAiService(_serviceAddress, this, _endpoints->first, _endpoints->second)
                              : new VlAiService(_serviceAddress, this);
    return _service;
}

// The greeting has no answer attached, so _feedback() and _saveFile() refuse it.
_AiMessage _AiScreenState::greeting()
{
    _AiMessage m;
    m.text = vlTr(u"Olá, seja bem-vindo! Como posso ajudar você?"_s);
    return m;
}

QString _AiScreenState::accessLevel() const
{
    return VlAiService::accessLevel(_session);
}

// Picks the topics for an access level: "0" gets the full list, "1" its first four, "2" three of
// those in another order, and any other value only "Geral". The choice goes by position, so new
// topics must not be put among the first four.
QList<std::pair<QString, QString>> _AiScreenState::topics(const QString &level)
{
    static const QList<std::pair<QString, QString>> all = {
        {u"Administrador"_s, u"Administrador"_s},
        {u"Administrativo"_s, u"Administrativo"_s},
        {u"Geral"_s, u"Geral"_s},
        {u"Clientes"_s, u"Clientes"_s},
        {u"Fornecedores"_s, u"Fornecedores"_s},
        {u"Artigos"_s, u"Artigos"_s},
        {u"Vendas"_s, u"Vendas"_s},
        {u"Compras"_s, u"Compras"_s},
        {u"Stock"_s, u"Stock"_s},
        {u"Tesouraria"_s, u"Tesouraria"_s},
        {u"Dívidas"_s, u"Dívida / Recibo"_s},
        {u"Orçamentos"_s, u"Orçamentos"_s},
        {u"Agenda"_s, u"Agenda"_s},
        {u"Kanban"_s, u"Kanban"_s},
        {u"TPV"_s, u"TPV"_s},
        {u"EFactura"_s, u"EFactura"_s},
        {u"Relatórios"_s, u"Relatórios"_s},
        {u"Séries"_s, u"Tipos / Séries"_s},
        {u"Utilizadores"_s, u"Utilizadores"_s},
        {u"Contabilidade"_s, u"Contabilidade"_s},
        {u"Recursos Humanos"_s, u"Recursos Humanos"_s},
    };
    if (level == "0"_L1)
        return all;
    if (level == "1"_L1)
        return all.mid(0, 4);
    if (level == "2"_L1)
        return {all.at(1), all.at(3), all.at(2)};
    return {all.at(2)};
}

void _AiScreenState::setInput(const QString &text)
{
    // Reset before the comparison, so a count left by putInput() goes away even when the text is
    // the same.
    inputLeftOut = 0;
    if (input == text)
        return;
    input = text;
    Q_EMIT inputChanged(text);
}

// For text that was not typed by the user: vlOutsideField() may leave part of it out, and the
// amount is kept in inputLeftOut.
void _AiScreenState::putInput(const QString &text)
{
    const VlOutsideField field = vlOutsideField(text);
    input = field.text;
    inputLeftOut = field.leftOut;
    Q_EMIT inputChanged(input);
}

// Rethrows the exception to tell its type: the two known kinds bring their own message, the rest
// get a general one. The pointer must not be null, as rethrowing null is undefined.
QString _AiScreenState::errorText(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const VlAiException &e) {
        text = e.message();
    } catch (const VlFormatException &e) {
        text = e.message();
    } catch (...) {
        text = u"O serviço IA não respondeu. Tente novamente."_s;
    }
    // A text longer than any of the catalogue's is the server's own: it is not looked up.
    if (text.size() > VlOutsideText::blockLength)
        return text;
    return VlTranslations::translateMessage(text).value_or(text);
}

void _AiScreenState::_error(std::exception_ptr error)
{
    Q_EMIT snack(errorText(std::move(error)));
}

// Shows the question at once, waits for the answer and appends it. On failure the question is
// taken back out and returned to the input, so it can be sent again.
QCoro::Task<> _AiScreenState::_send()
{
    const QString text = input.trimmed();
    if (busy || text.isEmpty())
        co_return;
    QPointer<_AiScreenState> self(this);
    // Set before the first wait, so a second send or a clear started meanwhile ends at its own
    // check.
    busy = true;
    status.clear();
    lastQuestion = text;
    setInput(QString());
    _AiMessage question;
    question.question = true;
    question.text = text;
    messages.append(question);
    Q_EMIT changed();
    Q_EMIT toBottomRequested();
    try {
        // The service may report progress after the state is gone, so the callback checks for
        // itself.
        auto asking = _ai()->ask(_session, text, model, _module, program, [self](const QString &note) {
            if (!self)
                return;
            self->status = note;
            Q_EMIT self->changed();
        });
        VlAiResponse answer = co_await std::move(asking);
        if (!self)
            co_return;
        _AiMessage m;
        // The text is copied out before the answer is moved into the message below.
        m.text = answer.text.isEmpty() ? vlTr(u"Resposta não disponível"_s) : answer.text;
        m.asked = text;
        m.answer = std::move(answer);
        messages.append(std::move(m));
        Q_EMIT toBottomRequested();
    } catch (...) {
        if (!self)
            co_return;
        // Removed only if it is still the last message and the same text, so another message is
        // never taken away in its place.
        if (!messages.isEmpty() && messages.last().question && messages.last().text == text)
            messages.removeLast();
        setInput(text);
        _error(std::current_exception());
    }
    // Reached after success and failure alike; the returns above leave only when there is no state
    // left to reset.
    busy = false;
    status.clear();
    Q_EMIT changed();
}

// The messages are reset only once the service has cleared its history; a failure leaves the chat
// as it was.
QCoro::Task<> _AiScreenState::_clear()
{
    if (busy)
        co_return;
    QPointer<_AiScreenState> self(this);
    busy = true;
    status.clear();
    Q_EMIT changed();
    try {
        auto clearing = _ai()->clearHistory(_session, model, _module, program);
        co_await std::move(clearing);
        if (!self)
            co_return;
        messages = {greeting()};
        lastQuestion.clear();
        setInput(QString());
    } catch (...) {
        if (!self)
            co_return;
        _error(std::current_exception());
    }
    busy = false;
    Q_EMIT changed();
}

QCoro::Task<> _AiScreenState::_loadTopQuestions()
{
    QPointer<_AiScreenState> self(this);
    try {
        auto loading = _ai()->topQuestions(_session, model);
        QStringList questions = co_await std::move(loading);
        if (!self)
            co_return;
        previousQuestions = std::move(questions);
        previousQuestionsLabel.reset();
    } catch (...) {
        if (!self)
            co_return;
        // The questions loaded earlier stay; only the label tells of the failure.
        previousQuestionsLabel = u"Não foi possível carregar as perguntas anteriores."_s;
    }
    Q_EMIT changed();
}

// Sends a rating for one answer, using its SQL when it has any and its shown text otherwise. A
// correction goes along only with a dislike.
QCoro::Task<> _AiScreenState::_feedback(int index, bool liked, QString correction)
{
    if (index < 0 || index >= messages.size() || !messages.at(index).answer)
        co_return;
    QPointer<_AiScreenState> self(this);
    const _AiMessage rated = messages.at(index);
    const QString answer = rated.answer->sql.isEmpty() ? rated.text : rated.answer->sql;
    try {
        auto sending =
            _ai()->feedback(_session, answer, liked ? QString() : correction, liked, _module, program, rated.asked);
        co_await std::move(sending);
        // The list may have become shorter during the wait, so the index is checked again before
        // it is used.
        if (!self || index >= messages.size())
            co_return;
        _AiMessage &m = messages[index];
        m.rating = liked ? _AiMessage::Rating::Liked : _AiMessage::Rating::Disliked;
        m.note =
            liked ? u"Obrigado pela sua avaliação."_s : u"Obrigado pelo seu comentário. O feedback foi registado."_s;
        Q_EMIT changed();
    } catch (...) {
        if (self)
            _error(std::current_exception());
    }
}

QCoro::Task<> _AiScreenState::_saveFile(int index)
{
    if (index < 0 || index >= messages.size() || !messages.at(index).answer)
        co_return;
    QPointer<_AiScreenState> self(this);
    const VlAiResponse answer = *messages.at(index).answer;
    try {
        // By default Qt skips invalid characters when decoding, which would write a damaged file;
        // this option makes such data fail instead.
        const auto decoded = QByteArray::fromBase64Encoding(answer.fileBytes.value_or(QString()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw VlFormatException(u"O serviço IA devolveu uma resposta inválida."_s);
        FileDialogs *dialogs = PlatformRegistry::fileDialogs();
        if (!dialogs)
            throw VlFormatException(u"O seletor de ficheiros não está disponível neste dispositivo."_s);
        auto saving = dialogs->saveBytes(u"Guardar ficheiro da IA"_s, vlAiSafeFileName(answer.fileName), *decoded);
        const std::optional<QString> path = co_await std::move(saving);
        // No path means the dialog was dismissed, which is not an error and gets no message.
        if (!self || !path)
            co_return;
        Q_EMIT snack(vlTr(u"Ficheiro guardado: {p0}"_s, {.languageCode = std::nullopt, .values = {{u"p0"_s, *path}}}));
    } catch (...) {
        if (self)
            _error(std::current_exception());
    }
}
