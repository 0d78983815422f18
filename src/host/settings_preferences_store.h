#pragma once

#include "platform/preferences_store.h"

#include <QString>

// Preferences in an INI file of the XDG config folder (QSettings).
class SettingsPreferencesStore : public PreferencesStore
{
    Q_OBJECT
public:
    // The user's INI file: <XDG config>/<organisation>/<application>.ini.
    explicit SettingsPreferencesStore(QObject *parent = nullptr);
    // A chosen INI file (tests).
    explicit SettingsPreferencesStore(QString iniFile, QObject *parent = nullptr);

    QString fileName() const { return _file; }

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _file;
};
