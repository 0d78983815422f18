/*
 * Decodes the two POS JSON assets into hash tables kept for the whole process and answers lookups
 * from them by language. load() fills both tables, the two setters replace one each, and clear()
 * empties both; until a table is filled its lookups find nothing. A lookup brings the language
 * code to its catalogue form, tries it exactly and then tries its base language. A wrong shape is
 * reported as a VlAssetError that names the asset.
 */
#include "foundation/localisation/pos_translation_assets.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/vl_translations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

using Texts = QHash<QString, QString>;
using Sections = QHash<QString, Texts>;

struct State
{
    QHash<QString, Sections> translations;
    QHash<QString, Texts> languageNames;
};

// Created on first use, so no set-up order between static objects matters.
State &state()
{
    static State s;
    return s;
}

// Turns any JSON value into text, so a number or flag in an asset does not make it fail. Null
// becomes an empty text that is still stored under its key: lookup then reports it as found, and
// no fallback language is tried.
QString leafText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return {};
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)) && qAbs(d) < 1e15)
            return QString::number(qint64(d));
        // Seventeen significant digits identify any double: 2.5 gives "2.5", but 0.1 gives
        // "0.10000000000000001".
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QJsonObject parseObject(const QByteArray &json, const char *what)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw VlAssetError(std::string(what) + ": " + error.errorString().toStdString());
    if (!doc.isObject())
        throw VlAssetError(std::string(what) + ": not a JSON object");
    return doc.object();
}

QJsonObject requireObject(const QJsonValue &value, const char *what, const QString &key)
{
    if (!value.isObject())
        throw VlAssetError(std::string(what) + ": \"" + key.toStdString() + "\" is not a JSON object");
    return value.toObject();
}

QByteArray readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VlAssetError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

QHash<QString, Sections> decodeTranslations(const QByteArray &json)
{
    QHash<QString, Sections> result;
    const QJsonObject root = parseObject(json, "pos_translations.json");
    for (auto language = root.begin(); language != root.end(); ++language) {
        const QJsonObject sections = requireObject(language.value(), "pos_translations.json", language.key());
        Sections decoded;
        for (auto section = sections.begin(); section != sections.end(); ++section) {
            const QJsonObject texts = requireObject(section.value(), "pos_translations.json", section.key());
            Texts t;
            for (auto text = texts.begin(); text != texts.end(); ++text)
                t.insert(text.key(), leafText(text.value()));
            decoded.insert(section.key(), t);
        }
        result.insert(language.key(), decoded);
    }
    return result;
}

QHash<QString, Texts> decodeNames(const QByteArray &json)
{
    QHash<QString, Texts> result;
    const QJsonObject root = parseObject(json, "pos_language_names.json");
    for (auto ui = root.begin(); ui != root.end(); ++ui) {
        const QJsonObject names = requireObject(ui.value(), "pos_language_names.json", ui.key());
        Texts t;
        for (auto name = names.begin(); name != names.end(); ++name)
            t.insert(name.key(), leafText(name.value()));
        result.insert(ui.key(), t);
    }
    return result;
}

std::optional<QString> lookup(const QHash<QString, Texts> &table, const QString &code, const QString &key)
{
    const auto texts = table.constFind(code);
    if (texts == table.constEnd())
        return std::nullopt;
    const auto text = texts->constFind(key);
    if (text == texts->constEnd())
        return std::nullopt;
    // The text is returned as a value, so it outlives a later clear() or reload.
    return *text;
}

} // namespace

// The paths are taken by value because posPath and namesPath are read after the co_await, when a
// caller's temporaries may be gone.
QCoro::Task<> PosTranslationAssets::load(QString catalogPath, QString posPath, QString namesPath)
{
    co_await VlTranslations::load(catalogPath);
    // Both files are read before either table is replaced, so an unreadable names file changes
    // neither. A names file that reads but does not decode leaves the new translations beside the
    // old names.
    const QByteArray translations = readAsset(posPath);
    const QByteArray names = readAsset(namesPath);
    setTranslationsFromJson(translations);
    setLanguageNamesFromJson(names);
}

void PosTranslationAssets::setTranslationsFromJson(const QByteArray &json)
{
    // Decoding finishes before the assignment, so a throw keeps the old table. Success replaces it
    // whole; nothing is merged.
    state().translations = decodeTranslations(json);
}

void PosTranslationAssets::setLanguageNamesFromJson(const QByteArray &json)
{
    state().languageNames = decodeNames(json);
}

void PosTranslationAssets::clear()
{
    state().translations.clear();
    state().languageNames.clear();
}

std::optional<QString> PosTranslationAssets::text(const QString &languageCode, const QString &section,
                                                  const QString &key)
{
    const QString c = PosLocaleCatalog::translationCode(languageCode);
    const auto &translations = state().translations;
    if (const auto language = translations.constFind(c); language != translations.constEnd()) {
        if (auto found = lookup(*language, section, key))
            return found;
    }
    // Reached when the exact language lacks the section or key, not only when it is absent:
    // "es-419" goes on to "es".
    const QString base = c.section(u'-', 0, 0);
    if (const auto language = translations.constFind(base); language != translations.constEnd())
        return lookup(*language, section, key);
    return std::nullopt;
}

std::optional<QString> PosTranslationAssets::languageName(const QString &uiLanguageCode, const QString &languageCode)
{
    const QString c = PosLocaleCatalog::translationCode(uiLanguageCode);
    const QString t = PosLocaleCatalog::normalizeConfiguredCode(languageCode);
    const auto &names = state().languageNames;
    if (auto found = lookup(names, c, t))
        return found;
    if (auto found = lookup(names, c.section(u'-', 0, 0), t))
        return found;
    // Unlike text(), names have a last resort: for "pt-BR" the order is "pt-BR", "pt", "en".
    return lookup(names, u"en"_s, t);
}
