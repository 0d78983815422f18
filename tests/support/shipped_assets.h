#pragma once

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"

#include <QFile>
#include <QScopeGuard>

// The text of an asset as the program ships it (compiled into App), empty when absent.
inline QByteArray vlShippedAsset(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The translation catalogue and both point-of-sale assets as the program ships them.
inline void vlLoadShippedTranslations()
{
    VlTranslations::loadFromJson(vlShippedAsset(VlTranslations::assetPath));
    PosTranslationAssets::setTranslationsFromJson(vlShippedAsset(PosTranslationAssets::translationsPath));
    PosTranslationAssets::setLanguageNamesFromJson(vlShippedAsset(PosTranslationAssets::languageNamesPath));
}

// The shipped catalogue in force, with the interface in `language`, until the answer goes; then
// the catalogue is dropped and the interface follows the device again.
[[nodiscard]] inline auto vlShippedCatalogueIn(const QString &language)
{
    VlTranslations::loadFromJson(vlShippedAsset(VlTranslations::assetPath));
    PosLocaleController::useConfiguredCode(language);
    return qScopeGuard([] {
        PosLocaleController::followDevice();
        VlTranslations::clear();
    });
}
