/*
 * Lays out the maker's link and the version label as one centred row, with the version text read
 * once, at construction.
 */
#include "velmora_login_footer.h"

#include "platform/application_information.h"
#include "platform/platform_registry.h"
#include "velmora_links.h"
#include "vl_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

VelmoraLoginFooter::VelmoraLoginFooter(QWidget *parent)
    : QWidget(parent), _site(new QPushButton(VelmoraLinks::makerSiteLabel())), _version(new QLabel(versionText()))
{
    setObjectName(u"login-footer"_s);
    _site->setObjectName(u"login-footer-site"_s);
    _site->setFlat(true);
    _site->setCursor(Qt::PointingHandCursor);
    VlTheme::usePlainLook(_site);
    _version->setObjectName(u"login-footer-version"_s);
    QFont small = _version->font();
    // Relative to the label's own font, so a 10 pt default becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _version->setFont(small);
    auto *layout = new QHBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(_site);
    layout->addWidget(_version);
    layout->addStretch(1);
    // The returned task is dropped, which is fine because openQuietly has no result and swallows
    // its exceptions.
    connect(_site, &QPushButton::clicked, this, [] { VelmoraLinks::openQuietly(QUrl(VelmoraLinks::makerSite())); });
}

QString VelmoraLoginFooter::versionText()
{
    auto *info = PlatformRegistry::applicationInformation();
    // Without application information the text is empty, and the label stays in the row showing
    // nothing.
    if (!info)
        return {};
    const QString version = info->version();
    const QString build = info->buildNumber();
    return build.isEmpty() ? version : version + u'+' + build;
}
