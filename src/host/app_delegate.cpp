#include "app_delegate.h"

#include <QApplication>

using namespace Qt::StringLiterals;

AppDelegate::AppDelegate(QApplication &app)
{
    QCoreApplication::setOrganizationName(u"Velmora"_s);
    QCoreApplication::setApplicationName(u"Velmora Desk"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setApplicationDisplayName(u"Velmora Desk"_s);
    app.setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}
