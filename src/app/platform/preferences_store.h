#pragma once

#include <QObject>
#include <QCoroTask>
#include <optional>

// Key-value preferences of the device (string values). Throws PlatformError when
// the store cannot be read or written.
class PreferencesStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
