/*
 * Stores strings in the desktop keychain through QtKeychain, with one job per operation. Reading,
 * writing and removing each build a job for the service name and key, wait in run() until it
 * finishes, and then inspect its error. A missing entry is a normal result for reading and
 * removing; other errors leave as PlatformError.
 */
#include "keychain_secure_storage.h"
#include "host_component_plugin.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
QString component()
{
    return QLatin1String(PlatformComponent::SecureStorage);
}

// Jobs are owned here (not auto-deleted) so their result can be read after finishing.
template <typename JobT> std::unique_ptr<JobT> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobT>(service);
    job->setAutoDelete(false);
    // Without a usable keychain the job fails instead of storing the value as plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// The caller keeps ownership, and the job must stay alive until this task ends.
QCoro::Task<> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job &job, const QString &what)
{
    // Unavailable means this desktop offers no keychain to use; a refusal by an existing one, such
    // as denied access, is Failed.
    const auto kind = job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented
                          ? PlatformError::Kind::Unavailable
                          : PlatformError::Kind::Failed;
    throw PlatformError(kind, component(), what + u": "_s + job.errorString());
}
} // namespace

// The application name becomes the service, so it must be set before this runs; a changed name
// would no longer find the old entries.
KeychainSecureStorage::KeychainSecureStorage(QObject *parent)
    : KeychainSecureStorage(QCoreApplication::applicationName(), parent)
{}

KeychainSecureStorage::KeychainSecureStorage(QString service, QObject *parent)
    : SecureStorage(parent), _service(std::move(service))
{}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await run(job.get());
    // Lets callers tell an entry that does not exist from one that holds empty text.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job, u"read"_s);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail(*job, u"write"_s);
}

QCoro::Task<> KeychainSecureStorage::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await run(job.get());
    // Removing a key that is not there succeeds, so a repeated remove does no harm.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job, u"remove"_s);
}

// The desktop keychain's libraries (Secret Service, GIO, gcrypt) load with this plugin, after
// the first frame, instead of with the program.
class KeychainPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new KeychainSecureStorage(parent); }
};

#include "keychain_secure_storage.moc"
