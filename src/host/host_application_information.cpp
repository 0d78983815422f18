/*
 * Answers the program's identity from build macros and Qt's global application name, which must be
 * set before the name or the data folder is asked for.
 */
#include "host_application_information.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString HostApplicationInformation::appName() const { return QCoreApplication::applicationName(); }

QString HostApplicationInformation::version() const { return QStringLiteral(VELMORA_VERSION); }

QString HostApplicationInformation::buildNumber() const { return QStringLiteral(VELMORA_BUILD_NUMBER); }

QString HostApplicationInformation::applicationSupportDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
