#include "app_delegate.h"

#include <QApplication>

using namespace Qt::StringLiterals;

AppDelegate::AppDelegate(QApplication &app)
{
    // Organisation and application name place the settings file and the keychain entries.
    QCoreApplication::setOrganizationName(u"Velmora"_s);
    QCoreApplication::setApplicationName(u"Velmora Desk"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setApplicationDisplayName(u"Velmora Desk"_s);
    app.setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}
