/*
 * Stands in for platform services with in-memory storage and a camera that sees what a test tells
 * it to. An install call registers a fake in the shared registry and returns the same object, so
 * flags set on it change what later callers get. The storage methods are coroutines, so a
 * simulated failure reaches the caller when the task is awaited. Starting the scanner yields a
 * session, through which a test passes codes.
 */
#include "fake_platform.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QCoroTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> FakePreferences::getString(QString key)
{
    if (failReads)
        throw PlatformError(PlatformError::Kind::Failed, u"preferences"_s, u"read failed"_s);
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> FakePreferences::setString(QString key, QString value)
{
    if (failWrites)
        throw PlatformError(PlatformError::Kind::Failed, u"preferences"_s, u"write failed"_s);
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakePreferences::remove(QString key)
{
    if (failWrites)
        throw PlatformError(PlatformError::Kind::Failed, u"preferences"_s, u"write failed"_s);
    values.remove(key);
    co_return;
}

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(QString key)
{
    // Counted before the delay and the failure check, so failed reads count too.
    ++readsTaken;
    if (readDelay.count() > 0) {
        // The object may be deleted while the read sleeps, so the guard is checked before any
        // member is touched again. The failure flag and values are read after the wait, so changes
        // made meanwhile apply.
        QPointer<FakeSecureStorage> self(this);
        co_await QCoro::sleepFor(readDelay);
        if (!self)
            co_return std::nullopt;
    }
    if (failReads)
        throw PlatformError(PlatformError::Kind::Failed, u"secure_storage"_s, u"read failed"_s);
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> FakeSecureStorage::write(QString key, QString value)
{
    // Only successful writes count towards the lock: with a limit of 2, two writes pass and the
    // third throws.
    const bool locked = lockAfterWrites && writesTaken >= *lockAfterWrites;
    if (failWrites || locked || (!failWriteKeyPrefix.isEmpty() && key.startsWith(failWriteKeyPrefix)))
        throw PlatformError(PlatformError::Kind::Failed, u"secure_storage"_s, u"write failed"_s);
    ++writesTaken;
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeSecureStorage::remove(QString key)
{
    // Removal obeys the same lock but does not count towards it. The empty prefix is excluded
    // because every key starts with it.
    const bool refused = !failRemoveKeyPrefix.isEmpty() && key.startsWith(failRemoveKeyPrefix);
    if (failWrites || refused || (lockAfterWrites && writesTaken >= *lockAfterWrites))
        throw PlatformError(PlatformError::Kind::Failed, u"secure_storage"_s, u"write failed"_s);
    values.remove(key);
    co_return;
}

FakePlatform FakePlatform::install()
{
    auto *prefs = new FakePreferences;
    auto *secure = new FakeSecureStorage;
    auto &registry = PlatformRegistry::instance();
    registry.set(QLatin1String(PlatformComponent::Preferences), prefs);
    registry.set(QLatin1String(PlatformComponent::SecureStorage), secure);
    return {prefs, secure};
}

FakeScanSession::FakeScanSession(QWidget *parent, bool torch, bool switchable)
    : _preview(new QWidget(parent)), _torch(torch), _switchable(switchable)
{
    _preview->setObjectName(u"fake-camera-preview"_s);
}

FakeScanSession::~FakeScanSession()
{
    // The preview goes with its camera, like a real one.
    delete _preview.data();
}

void FakeScanSession::detect(const QStringList &codes)
{
    // Codes shown after the stop are dropped, so listeners hear nothing.
    if (!stopped)
        Q_EMIT detected(codes);
}

QCoro::Task<std::optional<QString>> FakeCameraScanner::scan(QWidget *)
{
    co_return std::nullopt;
}

BarcodeScanSession *FakeCameraScanner::start(QWidget *parent, Formats wanted)
{
    // Failed starts count too; formats and session then keep their previous values.
    ++starts;
    if (unavailable)
        throw PlatformError(PlatformError::Kind::Unavailable, QLatin1String(PlatformComponent::BarcodeScanner),
                            u"no camera"_s);
    formats = wanted;
    session = new FakeScanSession(parent, torch, switchable);
    return session;
}

FakeCameraScanner *FakePlatformScanner::install()
{
    auto *scanner = new FakeCameraScanner;
    PlatformRegistry::instance().set(QLatin1String(PlatformComponent::BarcodeScanner), scanner);
    return scanner;
}
