#pragma once

#include "foundation/localisation/pos_locale_definition.h"
#include "foundation/localisation/vl_values.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

// A translation asset could not be read or has the wrong shape.
class VlAssetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Options of a lookup. languageCode absent = the current interface language;
// an empty languageCode is a given code and resolves to English (United Kingdom).
struct VlTrOptions
{
    std::optional<QString> languageCode;
    VlValues values;
};

// The translation catalogue: Portuguese source text -> text in each catalogue language.
// Loaded from ":/assets/vl_translations.json"; until then every text answers as written.
class VlTranslations
{
public:
    static inline const QString assetPath = QStringLiteral(":/assets/vl_translations.json");

    static QString translate(const QString &text, const VlTrOptions &options = {});
    // Translates a message composed from a Portuguese template and values; nothing when no
    // catalogue text or template matches.
    static std::optional<QString> translateMessage(const QString &message,
                                                   const std::optional<QString> &languageCode = std::nullopt,
                                                   bool allowShortTemplates = false);
    // The "pt" catalogue holds the text.
    static bool contains(const QString &text);
    static bool hasTranslation(const QString &text, const QString &languageCode);
    static const PosLocaleDefinition &definition(const std::optional<QString> &code = std::nullopt);
    // Catalogue code: "pt", "en", "de", "pt-BR", "es-419", "zh-Hans"...
    static QString code(const std::optional<QString> &languageCode = std::nullopt);

    // Reads the asset and replaces every catalogue at once; on failure throws VlAssetError
    // and keeps the catalogues it had.
    static QCoro::Task<> load(QString path = assetPath);
    // Synchronous decode of the asset's text; the same replacement rule.
    static void loadFromJson(const QByteArray &json);
    // Drops every catalogue (start-up state).
    static void clear();

    // Read access for the toolkit labels and tests.
    static const QHash<QString, QHash<QString, QString>> &catalogs();
    // The "pt" keys in the order of the asset file.
    static const QStringList &sourceOrder();
};

// Marks a source text that a table keeps and hands to vlTr later, so the catalogue test finds it.
template <typename T> constexpr T vlTrNoop(T text)
{
    return text;
}

// Translates a Portuguese source text into the interface language (or options.languageCode).
QString vlTr(const QString &text, const VlTrOptions &options = {});
// A Portuguese source text with its placeholders filled and nothing translated: what a failure
// carries into the error-text rules, which find its template and translate it once, where it is
// shown (a text translated before would miss the catalogue there).
QString vlSourceText(const QString &text, const VlValues &values);
std::optional<QString> vlTrNullable(const std::optional<QString> &text);
