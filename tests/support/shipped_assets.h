#pragma once

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringList>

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

// The languages the point of sale speaks, each as its catalogue names it.
inline QStringList vlPosLanguages()
{
    return {QStringLiteral("pt"),     QStringLiteral("pt-BR"), QStringLiteral("en"), QStringLiteral("es"),
            QStringLiteral("es-419"), QStringLiteral("fr"),    QStringLiteral("de"), QStringLiteral("it"),
            QStringLiteral("nl"),     QStringLiteral("ca"),    QStringLiteral("gl"), QStringLiteral("eu"),
            QStringLiteral("ga")};
}

// Every text as the program ships it (the catalogue and both point-of-sale assets) in force, with
// the interface in `language`, until the answer goes; then they are dropped and the interface
// follows the device again.
[[nodiscard]] inline auto vlShippedTextsIn(const QString &language)
{
    vlLoadShippedTranslations();
    PosLocaleController::useConfiguredCode(language);
    return qScopeGuard([] {
        PosLocaleController::followDevice();
        PosTranslationAssets::clear();
        VlTranslations::clear();
    });
}
