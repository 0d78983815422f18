#pragma once

#include "assistant/vl_ai_service.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <optional>

// One entry of the conversation: a question, an answer or the greeting.
struct _AiMessage
{
    enum class Rating { None, Liked, Disliked };
    bool question = false;
    QString text;
    QString asked; // an answer's question
    std::optional<VlAiResponse> answer;
    Rating rating = Rating::None;
    std::optional<QString> note; // catalogue text, shown through vlTr
};

// How a message's body shows: HTML as a whole, or plain text with its sources apart.
struct _AiMessageBody
{
    bool html = false;
    QString shown;
    QString sources;
    static _AiMessageBody of(const _AiMessage &message);
};

// A proposed file name reduced to a bare name: no folders, "..", separators or control
// characters; "resposta" when nothing is left.
QString vlAiSafeFileName(const std::optional<QString> &name);

// The chat screen's state and flows, without widgets: the conversation, the choices and the
// requests to the assistant. Results that arrive after it is gone are dropped.
class _AiScreenState : public QObject
{
    Q_OBJECT
public:
    _AiScreenState(VelmoraSession session, QString serviceAddress, QObject *parent = nullptr);
    // Tests point the assistant at a local server.
    void setEndpoints(QUrl endpoint, QUrl ratingEndpoint);

    const VelmoraSession &session() const { return _session; }
    QString input;
    QList<_AiMessage> messages;
    QStringList previousQuestions;
    std::optional<QString> previousQuestionsLabel;
    QString model = QStringLiteral("medio");
    QString program = QStringLiteral("quolta");
    QString _module = QStringLiteral("Geral");
    QString lastQuestion;
    QString status;
    bool busy = false;

    QString accessLevel() const;
    // Topics (code, label) of an access level.
    static QList<std::pair<QString, QString>> topics(const QString &level);
    static _AiMessage greeting();

    void setInput(const QString &text);
    // Puts a question that may come from outside (a previous question of the server, a question
    // card, the last question) in the field: held to what a field takes, the rest left out and
    // counted in inputLeftOut until the next question is put.
    void putInput(const QString &text);
    qsizetype inputLeftOut = 0;
    QCoro::Task<> _send();
    QCoro::Task<> _clear();
    QCoro::Task<> _loadTopQuestions();
    // correction: the dislike dialog's text; liked ratings pass none.
    QCoro::Task<> _feedback(int index, bool liked, QString correction);
    QCoro::Task<> _saveFile(int index);
    // The text an error shows (through the message lookup).
    static QString errorText(std::exception_ptr error);

    VlAiService *_ai();

Q_SIGNALS:
    void changed();
    void inputChanged(const QString &text);
    void toBottomRequested();
    // A transient note for the snack bar, already in the interface language.
    void snack(const QString &text);

private:
    void _error(std::exception_ptr error);

    VelmoraSession _session;
    QString _serviceAddress;
    QPointer<VlAiService> _service;
    std::optional<std::pair<QUrl, QUrl>> _endpoints;
};
