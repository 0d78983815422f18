#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

// Addresses of the maker that a deployment replaces: web site, contact mail and the
// host of the privacy-policy pages. Kept together so a build for another maker edits one place.
namespace VelmoraLinks {
inline QString makerSite()
{
    return QStringLiteral("https://www.velmora.example");
}
inline QString makerSiteLabel()
{
    return QStringLiteral("www.velmora.example");
}
inline QString contactMail()
{
    return QStringLiteral("suporte@velmora.example");
}
inline QString privacyHost()
{
    return QStringLiteral("privacidade.velmora.example");
}
// Opens a link through the platform; a link it cannot open does nothing visible.
QCoro::Task<> openQuietly(QUrl url);
} // namespace VelmoraLinks
