#include "desktop_url_opener.h"

#include <QDesktopServices>

QCoro::Task<bool> DesktopUrlOpener::open(QUrl url)
{
    // Local files and scripts are not links: only hand web, mail, phone and map addresses to the desktop.
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                        QStringLiteral("tel"), QStringLiteral("geo")};
    if (!url.isValid() || !allowed.contains(url.scheme().toLower()))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}
