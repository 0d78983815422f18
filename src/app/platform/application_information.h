#pragma once

#include <QObject>
#include <QString>

// Name, version and build number of the application, and its per-user data folder.
class ApplicationInformation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString appName() const = 0;
    virtual QString version() const = 0;
    virtual QString buildNumber() const = 0;
    virtual QString applicationSupportDirectory() const = 0;
};
