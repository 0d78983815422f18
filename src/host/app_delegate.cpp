#include "app_delegate.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

AppDelegate::AppDelegate(QApplication &app)
{
    // Organisation and application name place the settings file and the keychain entries.
    QCoreApplication::setOrganizationName(u"Velmora"_s);
    QCoreApplication::setApplicationName(u"Velmora Desk"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setApplicationDisplayName(u"Velmora Desk"_s);
    // Ties the window to the installed desktop entry and takes its icon from the icon theme.
    QGuiApplication::setDesktopFileName(u"velmora-desk"_s);
    QGuiApplication::setWindowIcon(QIcon::fromTheme(u"velmora-desk"_s));
    app.setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}
