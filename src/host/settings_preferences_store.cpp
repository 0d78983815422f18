/*
 * Keeps string preferences in an INI file through QSettings. Reads, writes and removals each open
 * their own QSettings on the same path and turn a bad status into a PlatformError. None of these
 * coroutines awaits anything, so the file work blocks the calling thread.
 */
#include "settings_preferences_store.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QCoreApplication>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {
QString component() { return QLatin1String(PlatformComponent::Preferences); }

// The names are read at call time, so the application must have them set before a store is built
// without a path.
QString defaultIniFile()
{
    // Resolves to $XDG_CONFIG_HOME (default ~/.config)/<organisation>/<application>.ini.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                             QCoreApplication::applicationName());
    return settings.fileName();
}

// Keys are stored verbatim: QSettings treats '/' as a group separator, which
// round-trips, and escapes every other character in the INI file.
void checkStatus(const QSettings &settings, const QString &what)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw PlatformError(PlatformError::Kind::Failed, component(), what + u": cannot access "_s + settings.fileName());
    case QSettings::FormatError:
        throw PlatformError(PlatformError::Kind::Failed, component(), what + u": malformed file "_s + settings.fileName());
    }
}
}

SettingsPreferencesStore::SettingsPreferencesStore(QObject *parent) : SettingsPreferencesStore(defaultIniFile(), parent) {}

SettingsPreferencesStore::SettingsPreferencesStore(QString iniFile, QObject *parent)
    : PreferencesStore(parent), _file(std::move(iniFile))
{
}

QCoro::Task<std::optional<QString>> SettingsPreferencesStore::getString(QString key)
{
    QSettings settings(_file, QSettings::IniFormat);
    // Checked before the lookup, so that an unreadable file throws instead of passing for a
    // missing key.
    checkStatus(settings, u"read"_s);
    const QVariant value = settings.value(key);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> SettingsPreferencesStore::setString(QString key, QString value)
{
    QSettings settings(_file, QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes now; left to the destructor, a failure would come after the status check.
    settings.sync();
    checkStatus(settings, u"write"_s);
    co_return;
}

QCoro::Task<> SettingsPreferencesStore::remove(QString key)
{
    QSettings settings(_file, QSettings::IniFormat);
    // Takes subkeys along: removing "a" also drops "a/b".
    settings.remove(key);
    settings.sync();
    checkStatus(settings, u"write"_s);
    co_return;
}
