#pragma once

#include "assistant/vl_ai_response.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>

class VlNetworkClient;

// Deployment addresses of the assistant. The build sets them; an https address in the
// environment variable of the same name (VELMORA_AI_ENDPOINT, VELMORA_AI_RATING_ENDPOINT)
// replaces each for one run, which is how the demonstration reaches its local assistant.
namespace VlAiConfig {
QUrl endpoint();
QUrl ratingEndpoint();
} // namespace VlAiConfig

// Answers above this size, whole or streamed, are refused and released.
inline constexpr qint64 VlAiMaxReplyBytes = 32LL * 1024 * 1024;

// The client of the company's assistant: questions as JSON over verified HTTPS with answers
// whole or streamed line by line, and ratings as one SOAP request. It keeps no conversation;
// the assistant keys its history by the session sent with each request. Redirects are never
// followed, so the session never travels to an address other than the two configured ones.
class VlAiService : public QObject
{
    Q_OBJECT
public:
    using StatusListener = std::function<void(const QString &)>;

    explicit VlAiService(QString serviceAddress, QObject *parent = nullptr, QUrl endpoint = VlAiConfig::endpoint(),
                         QUrl ratingEndpoint = VlAiConfig::ratingEndpoint());
    ~VlAiService() override;

    QCoro::Task<VlAiResponse> ask(VelmoraSession session, QString prompt, QString model, QString module,
                                  QString program, StatusListener onStatus = {});
    QCoro::Task<> clearHistory(VelmoraSession session, QString model, QString module, QString program);
    QCoro::Task<QStringList> topQuestions(VelmoraSession session, QString model);
    QCoro::Task<> feedback(VelmoraSession session, QString answer, QString correction, bool liked, QString module,
                           QString program, QString question);

    // The request body, members in the assistant's order. Throws VlFormatException for a
    // session without identifier, company or user.
    QByteArray payload(const VelmoraSession &session, const QString &prompt, const QString &model, bool command = false,
                       const QString &module = QStringLiteral("Geral"),
                       const QString &program = QStringLiteral("quolta")) const;
    // The rating's SOAP envelope (ComId given so that it can be compared byte for byte).
    static QByteArray feedbackEnvelope(const VelmoraSession &session, const QString &answer, const QString &correction,
                                       bool liked, const QString &module, const QString &program,
                                       const QString &question, const QString &comId);
    static QString language(const VelmoraSession &session);
    static QString accessLevel(const VelmoraSession &session);

    QCoro::Task<VlAiResponse> _send(QByteArray body, bool stream = false, StatusListener onStatus = {});

private:
    VlNetworkClient *_client;
    QString _serviceAddress;
    QUrl _endpoint;
    QUrl _ratingEndpoint;
};
