#pragma once

#include "global_data.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class SecureStorage;

// Makes a close safe to repeat: the first send writes {fingerprint, comId} to the keychain before
// posting; a lost reply is resent with the same ComId and body, an accepted reply is stored and
// answered again without posting, and a different close of the same ticket is refused until
// confirm releases the record. The fingerprint ignores Session and ComId, so the same close is
// recognised after a new sign-in or a restart.
class PosCloseAttemptStore
{
public:
    // Builds the body for (comId, sessionId).
    using BodyBuilder = std::function<QString(const QString &comId, const QString &sessionId)>;
    using ComIdMaker = std::function<QString()>;
    using Poster = std::function<QCoro::Task<std::optional<QString>>(QString body)>;
    using Acceptance = std::function<bool(const QString &reply, const QString &comId)>;

    static constexpr auto keyPrefix = "pos.close.pending.";

    // Answers the reply to act on. Throws PosCloseUncertainException when the outcome is
    // uncertain or another close of the ticket is pending; builder and keychain errors propagate.
    [[nodiscard]] static QCoro::Task<QString> send(GlobalData data, QString ticket, QString scope,
                                                   BodyBuilder buildBody, ComIdMaker newComId, Poster post,
                                                   Acceptance accepts, SecureStorage *storage = nullptr);
    [[nodiscard]] static QCoro::Task<> confirm(GlobalData data, QString ticket, SecureStorage *storage = nullptr);
    // Whether a close of the ticket can be recorded: a keychain is registered and answers a read
    // of the ticket's record. Asked before the first write of a close, so that nothing goes out
    // for a close whose outcome could not be kept.
    [[nodiscard]] static QCoro::Task<bool> canRecord(GlobalData data, QString ticket, SecureStorage *storage = nullptr);
    [[nodiscard]] static QCoro::Task<QString> _key(GlobalData data, QString ticket);
};
