#pragma once

#include "global_data.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class SecureStorage;

// What the keychain holds for a ticket, measured against the close about to be made.
enum class PosCloseRecordStanding {
    free,        // no record, and the keychain takes a write: this close may go
    same,        // the record of this very close, whose answer was never known: only it may go again
    other,       // another close of the ticket is pending, or its record cannot be read
    unavailable, // no keychain, or it cannot be read
    readOnly,    // the keychain reads but refuses to write: a record could not be kept
};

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
    // Written and removed again to learn, before a close's first write, that a record can be kept.
    static constexpr auto probeKey = "pos.close.probe";

    // Answers the reply to act on. Throws PosCloseUncertainException when the outcome is
    // uncertain or another close of the ticket is pending; builder and keychain errors propagate,
    // except a failure to keep the accepted reply, which only a later replay would have used. A
    // keychain error (PlatformError) therefore comes only before the post: this call sent nothing.
    // `check` is kept in a new record beside its ComId: what a later read needs to settle the close.
    [[nodiscard]] static QCoro::Task<QString> send(GlobalData data, QString ticket, QString scope,
                                                   BodyBuilder buildBody, ComIdMaker newComId, Poster post,
                                                   Acceptance accepts, SecureStorage *storage = nullptr,
                                                   QJsonObject check = {});
    [[nodiscard]] static QCoro::Task<> confirm(GlobalData data, QString ticket, SecureStorage *storage = nullptr);
    // Asked before the first write of a close (customer, payments), so that nothing goes out for a
    // close that could not be recorded or that another pending close of the ticket would refuse.
    // Never throws for the keychain: its failures are unavailable or readOnly.
    [[nodiscard]] static QCoro::Task<PosCloseRecordStanding>
    standing(GlobalData data, QString ticket, QString scope, BodyBuilder buildBody, SecureStorage *storage = nullptr);
    // Whether a close of the ticket is pending, asked before a write to the ticket made outside a
    // close (the payment page's discount or table join): free without a record, other with one
    // (whatever close it keeps), unavailable when the keychain cannot be read. Never throws for
    // the keychain.
    [[nodiscard]] static QCoro::Task<PosCloseRecordStanding> ticketStanding(GlobalData data, QString ticket,
                                                                            SecureStorage *storage = nullptr);
    // The ticket's record as kept: none without one, an empty object for one that is no JSON
    // object. Raises PlatformError when there is no keychain or it cannot be read.
    [[nodiscard]] static QCoro::Task<std::optional<QJsonObject>> record(GlobalData data, QString ticket,
                                                                        SecureStorage *storage = nullptr);
    // Notes what became of the close in its record (member "outcome"), the rest kept as it is.
    // Raises PlatformError when the keychain refuses; does nothing without a record.
    [[nodiscard]] static QCoro::Task<> remember(GlobalData data, QString ticket, QJsonObject outcome,
                                                SecureStorage *storage = nullptr);
    [[nodiscard]] static QCoro::Task<QString> _key(GlobalData data, QString ticket);
};
