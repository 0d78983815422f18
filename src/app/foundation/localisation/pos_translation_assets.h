#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// The two POS assets: keyed texts by language and section, and language display names.
class PosTranslationAssets
{
public:
    static inline const QString translationsPath = QStringLiteral(":/assets/pos_translations.json");
    static inline const QString languageNamesPath = QStringLiteral(":/assets/pos_language_names.json");

    // Loads the translation catalogue first, then both POS assets; stops at the first failure
    // (VlAssetError) leaving what was not yet assigned as it was.
    static QCoro::Task<> load(QString catalogPath = QStringLiteral(":/assets/vl_translations.json"),
                              QString posPath = translationsPath, QString namesPath = languageNamesPath);

    static std::optional<QString> text(const QString &languageCode, const QString &section, const QString &key);
    static std::optional<QString> languageName(const QString &uiLanguageCode, const QString &languageCode);

    static void clear();
    // Synchronous decodes (throw VlAssetError on a wrong shape).
    static void setTranslationsFromJson(const QByteArray &json);
    static void setLanguageNamesFromJson(const QByteArray &json);
};
