/*
 * Keeps one user name and password pair per server address in secure storage, as a small JSON text
 * under a hashed key. Reading and writing treat a missing keychain differently: a read answers
 * nothing, while a save throws, and isMissingKeychain lets the caller tell that case from other
 * failures.
 */
#include "login_credentials.h"

#include "foundation/settings/ordered_json.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/secure_storage.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

LoginCredentials::LoginCredentials(SecureStorage *storage) : _storage(storage) {}

QString LoginCredentials::keyFor(const QString &address)
{
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"velmora.login.v1."_s + QString::fromLatin1(digest);
}

QCoro::Task<std::optional<LoginCredentials::Entry>> LoginCredentials::load(QString address)
{
    SecureStorage *storage = _storage ? _storage : PlatformRegistry::secureStorage();
    if (!storage)
        co_return std::nullopt;
    std::optional<QString> value;
    try {
        // Only a PlatformError counts as "no entry"; any other exception reaches the caller.
        value = co_await storage->read(keyFor(address));
    } catch (const PlatformError &) {
        co_return std::nullopt;
    }
    if (!value)
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
    const QJsonValue user = doc.object().value(u"user"_s);
    const QJsonValue password = doc.object().value(u"password"_s);
    // Text that is not JSON gives a null document with an empty object, so both values are
    // undefined and the entry is ignored.
    if (!doc.isObject() || !user.isString() || !password.isString())
        co_return std::nullopt;
    co_return Entry{user.toString(), password.toString()};
}

QCoro::Task<std::optional<LoginCredentials::Entry>> LoginCredentials::loadFor(ApiConnection connection,
                                                                              QList<ApiConnection> saved)
{
    const QString own = connection.uriText();
    std::optional<Entry> entry = co_await load(own);
    const QString earlier = connection.uri().toString();
    // For host "Loja" the earlier form has "loja", so a second read is worthwhile; for a host
    // already in lower case both texts are usually equal and the search ends.
    if (entry || earlier == own)
        co_return entry;
    // With "Loja" and "LOJA" both saved, each folds to "loja" and neither gets the old entry.
    for (const ApiConnection &other : saved)
        if (other.id() != connection.id() && other.uri().toString() == earlier)
            co_return std::nullopt;
    co_return co_await load(earlier);
}

QCoro::Task<> LoginCredentials::save(QString address, QString user, QString password)
{
    SecureStorage *storage = _storage ? _storage : PlatformRegistry::secureStorage();
    if (!storage)
        throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::SecureStorage));
    const QString value = OrderedJson().add(u"user"_s, user).add(u"password"_s, password).toText();
    co_await storage->write(keyFor(address), value);
}

bool LoginCredentials::isMissingKeychain(const std::exception &error)
{
    const auto *platform = dynamic_cast<const PlatformError *>(&error);
    // Any other kind, or an exception that is no PlatformError, means a keychain that exists but
    // failed.
    return platform && (platform->kind() == PlatformError::Kind::MissingComponent ||
                        platform->kind() == PlatformError::Kind::Unavailable);
}
