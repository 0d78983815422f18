/*
 * Shows the privacy and mail links and keeps the policy's language in step with the interface.
 * _languageCode is the shared state: it starts as the caller's code, a language change overwrites
 * it, and both the button's text and the opened address are derived from it. The address is formed
 * by resolving that code through the catalogue and mapping the result to a path segment.
 */
#include "velmora_privacy_footer.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "velmora_links.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QString pageCode(const QString &language)
{
    // The two full tags must be tested before the lookup by primary language, which would turn
    // "pt-BR" into "pt-pt" and "en-US" into "en-uk".
    if (language == "pt-BR"_L1)
        return u"pt-br"_s;
    if (language == "en-US"_L1)
        return u"en-us"_s;
    static const QHash<QString, QString> byPrimary{{u"pt"_s, u"pt-pt"_s}, {u"es"_s, u"es-es"_s}, {u"gl"_s, u"es-ga"_s},
                                                   {u"ca"_s, u"es-ca"_s}, {u"eu"_s, u"eu-es"_s}, {u"fr"_s, u"fr-fr"_s},
                                                   {u"it"_s, u"it-it"_s}, {u"de"_s, u"de-de"_s}, {u"nl"_s, u"nl-nl"_s}};
    // Keeps the part before the first hyphen, so "fr-CA" looks up "fr" and gives "fr-fr"; a
    // language not listed gets "en-uk".
    return byPrimary.value(language.section(u'-', 0, 0), u"en-uk"_s);
}

} // namespace

VelmoraPrivacyFooter::VelmoraPrivacyFooter(QString languageCode, QWidget *parent)
    : QWidget(parent), _languageCode(std::move(languageCode))
{
    setObjectName(u"privacy-footer"_s);
    // Lets the widget fill itself with its Window colour, without which the white set below might
    // not be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Reads the member because the parameter has already been moved from.
    auto *privacy = new QPushButton(PosText::fromCode(_languageCode).privacyTitle());
    privacy->setObjectName(u"privacy-footer-policy"_s);
    auto *mail = new QPushButton(VelmoraLinks::contactMail());
    mail->setObjectName(u"privacy-footer-mail"_s);
    for (auto *button : {privacy, mail}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto *layout = new QHBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(privacy);
    layout->addWidget(mail);
    layout->addStretch(1);
    // Reads _languageCode at the click, so a later language change also changes the page opened.
    connect(privacy, &QPushButton::clicked, this, [this] { VelmoraLinks::openQuietly(uri(_languageCode)); });
    // The interface language chosen while the workspace is open is the footer's from then on.
    connect(&PosLocaleController::instance(), &PosLocaleController::currentChanged, privacy, [this, privacy] {
        // With no configured code the footer keeps the language it has.
        const std::optional<QString> chosen = PosLocaleController::configuredCode();
        if (!chosen)
            return;
        _languageCode = *chosen;
        privacy->setText(PosText::fromCode(_languageCode).privacyTitle());
    });
    connect(mail, &QPushButton::clicked, this,
            [] { VelmoraLinks::openQuietly(QUrl(u"mailto:"_s + VelmoraLinks::contactMail())); });
}

QUrl VelmoraPrivacyFooter::uri(const QString &languageCode)
{
    const QString language = PosLocaleCatalog::resolve(PosLocaleCatalog::uiCodeForAccessLanguage(languageCode)).code;
    return QUrl(u"https://"_s + VelmoraLinks::privacyHost() + u'/' + pageCode(language) + u'/');
}
