/*
 * Sets, checks and removes a four-digit PIN, stored as a random salt and a SHA-256 digest of salt
 * and PIN. setPin writes the pair, verify recomputes the digest from the typed PIN and compares
 * it, and disable deletes the pair. Wrong PINs are counted in the preferences, and the fifth in a
 * row starts a timed lock that verify tests before it reads the secrets. A right PIN, a new PIN
 * and disable wipe both the count and the lock time.
 */
#include "configuration_pin_service.h"

#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "platform/secure_storage.h"
#include "pos_errors.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Equal lengths, then every character compared, so the time taken says nothing about the digest.
bool constantTimeEquals(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    return difference == 0;
}

// Missing or unreadable text counts as 0, which verify takes as no failures or no lock: " 3 "
// gives 3, "abc" gives 0.
qint64 readInteger(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

ConfigurationPinService::ConfigurationPinService(SecureStorage *secureStorage, PreferencesStore *preferences)
    : _secureStorage(secureStorage), _preferences(preferences)
{
}

// Resolved on each call, so a registered store may arrive after this service is built; a given
// store wins. The result is never null.
SecureStorage *ConfigurationPinService::secure() const
{
    SecureStorage *store = _secureStorage ? _secureStorage : PlatformRegistry::secureStorage();
    if (!store)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"secure_storage"_s);
    return store;
}

PreferencesStore *ConfigurationPinService::preferences() const
{
    PreferencesStore *store = _preferences ? _preferences : PlatformRegistry::preferences();
    if (!store)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"preferences"_s);
    return store;
}

// Compares with the ASCII digits, so digits of other scripts are refused. The PIN stays text,
// which keeps leading zeros: "0042" is valid and differs from "42".
bool ConfigurationPinService::isValidPin(const QString &pin)
{
    if (pin.size() != 4)
        return false;
    for (QChar c : pin) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Digests "salt:pin" as UTF-8 into 64 lowercase hex digits. Changing the order, the separator or
// the encoding would make stored digests unmatchable.
QString ConfigurationPinService::_hash(const QString &pin, const QString &salt)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + u':' + pin).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::pair<QString, QString>> ConfigurationPinService::readDigestAndSalt()
{
    SecureStorage *store = secure();
    // Both reads start before either is awaited.
    auto digestRead = store->read(QString::fromLatin1(hashKey));
    auto saltRead = store->read(QString::fromLatin1(saltKey));
    const auto digest = co_await std::move(digestRead);
    const auto salt = co_await std::move(saltRead);
    // A missing entry becomes an empty string, which the callers test for.
    co_return std::pair{digest.value_or(QString()), salt.value_or(QString())};
}

QCoro::Task<bool> ConfigurationPinService::isEnabled()
{
    auto secrets = readDigestAndSalt();
    const auto [digest, salt] = co_await std::move(secrets);
    // One half of the pair is enough to count as enabled, whereas verify needs both.
    co_return !digest.isEmpty() || !salt.isEmpty();
}

QCoro::Task<> ConfigurationPinService::setPin(QString pin)
{
    if (!isValidPin(pin))
        throw PosFormatException(u"O PIN deve ter exatamente 4 dígitos."_s);
    SecureStorage *store = secure();
    QByteArray random(24, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 24 bytes are 6 words. The size must stay a multiple of 4,
    // or the last bytes would be left uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const QString salt =
        QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding));
    const QString digest = _hash(pin, salt);

    // Named tasks where a throwing result initialises a variable (a g++ 12 fault destroys
    // awaited temporaries twice then).
    auto previousRead = store->read(QString::fromLatin1(saltKey));
    const std::optional<QString> previousSalt = co_await std::move(previousRead);
    co_await store->write(QString::fromLatin1(saltKey), salt);
    // The exception is carried out of the handler because C++ forbids co_await inside a catch
    // block, and the rollback below has to await.
    std::exception_ptr failure;
    try {
        co_await store->write(QString::fromLatin1(hashKey), digest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A new salt beside the old digest would be a PIN nobody can enter: put the old salt
        // back (the previous PIN stays in force), or remove it when there was none.
        try {
            if (previousSalt)
                co_await store->write(QString::fromLatin1(saltKey), *previousSalt);
            else
                co_await store->remove(QString::fromLatin1(saltKey));
        } catch (...) {
        }
        // The caller gets the digest write's error; an error of the rollback itself is swallowed
        // above so that it cannot replace it.
        std::rethrow_exception(failure);
    }
    co_await _clearFailures();
}

// A lock refuses even the right PIN. The time is read once, so the lock test, the time left and a
// new lock's end share one instant: with now at 1000000 and a lock until 1030000, 30000 ms remain.
QCoro::Task<ConfigurationPinResult> ConfigurationPinService::verify(QString pin)
{
    const QDateTime now = VlClock::current().now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    PreferencesStore *prefs = preferences();
    auto lockRead = prefs->getString(QString::fromLatin1(lockUntilKey));
    const qint64 lockUntil = readInteger(co_await std::move(lockRead));
    if (lockUntil > nowMs)
        co_return ConfigurationPinResult{ConfigurationPinStatus::locked, std::chrono::milliseconds(lockUntil - nowMs)};
    // A lock time that has passed is removed, so counting starts afresh.
    if (lockUntil > 0)
        co_await _clearFailures(prefs);

    auto secrets = readDigestAndSalt();
    const auto [digest, salt] = co_await std::move(secrets);
    if (digest.isEmpty() || salt.isEmpty())
        co_return ConfigurationPinResult{ConfigurationPinStatus::notConfigured, {}};

    if (constantTimeEquals(_hash(pin, salt), digest)) {
        co_await _clearFailures(prefs);
        co_return ConfigurationPinResult{ConfigurationPinStatus::valid, {}};
    }

    auto countRead = prefs->getString(QString::fromLatin1(failedKey));
    const qint64 count = readInteger(co_await std::move(countRead)) + 1;
    // With maxFailures at 5, a stored count of 3 becomes 4 and the answer is invalid; a stored 4
    // becomes 5 and falls through to the lock.
    if (count < maxFailures) {
        co_await prefs->setString(QString::fromLatin1(failedKey), QString::number(count));
        co_return ConfigurationPinResult{ConfigurationPinStatus::invalid, {}};
    }
    const auto lock = VlTimings::current().pinLock;
    // The count restarts at 0 because the lock time now does the refusing.
    co_await prefs->setString(QString::fromLatin1(failedKey), u"0"_s);
    co_await prefs->setString(QString::fromLatin1(lockUntilKey), QString::number(nowMs + lock.count()));
    co_return ConfigurationPinResult{ConfigurationPinStatus::locked, lock};
}

QCoro::Task<> ConfigurationPinService::disable()
{
    SecureStorage *store = secure();
    // Once the digest is gone verify answers notConfigured, even if removing the salt then fails.
    co_await store->remove(QString::fromLatin1(hashKey));
    co_await store->remove(QString::fromLatin1(saltKey));
    co_await _clearFailures();
}

QCoro::Task<> ConfigurationPinService::_clearFailures(PreferencesStore *prefs)
{
    PreferencesStore *store = prefs ? prefs : preferences();
    co_await store->remove(QString::fromLatin1(failedKey));
    co_await store->remove(QString::fromLatin1(lockUntilKey));
}
