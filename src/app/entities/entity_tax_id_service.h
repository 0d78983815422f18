#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QUrl>
#include <chrono>
#include <optional>

enum class EntityTaxIdStatus { empty, invalid, checked, notRegistered, unavailable, unchecked };

struct EntityTaxIdResult
{
    EntityTaxIdStatus status = EntityTaxIdStatus::unavailable;
    QString name;
    QString address;
};

// Canonical VAT numbers, local checks of form and check digits, and the EU
// VAT-number check service. Checks of one number in flight share one request.
class EntityTaxIdService : public QObject
{
    Q_OBJECT
public:
    // The EU service's published endpoint and types namespace; settings, so tests can point elsewhere.
    static QUrl defaultEndpoint();
    static QString checkVatNamespace();
    static void setDefaultEndpoint(QUrl endpoint);

    explicit EntityTaxIdService(QObject *parent = nullptr);
    EntityTaxIdService(QUrl endpoint, std::chrono::milliseconds timeout, QObject *parent = nullptr);

    static QString countryCode(const QString &country);
    static QString normalize(const QString &country, const QString &number);
    // std::nullopt when no rule exists for the country.
    static std::optional<bool> locallyValid(const QString &country, const QString &number);
    static bool isEuCountry(const QString &countryCode);

    // Never fails: every failure becomes a status.
    QCoro::Task<EntityTaxIdResult> validate(QString country, QString number);

    // Reads a checkVat reply body (exposed for the parser's own tests).
    static EntityTaxIdResult readReply(const QByteArray &body, const QString &sentCountry, const QString &sentNumber);

private:
    struct Pending;
    QCoro::Task<EntityTaxIdResult> request(QString code, QString number);

    QUrl _endpoint;
    std::chrono::milliseconds _timeout;
    QHash<QString, QSharedPointer<Pending>> _inFlight;
};
