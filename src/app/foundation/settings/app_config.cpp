/*
 * Converts the settings record to and from JSON and works out which server connection is in force.
 * Reading builds the connection list first, then copies the active entry into server, useHttps and
 * activeApiId, and fills the other fields through helpers that replace a missing or ill-typed
 * value. Writing goes through normalizedApiConfigurations and activeApi, so the stored text holds
 * cleaned entries even if the fields were set by hand. toJson parses the result of toJsonText,
 * which keeps the two forms from drifting apart.
 */
#include "app_config.h"

#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Only a JSON boolean can switch a flag off; the text "false" or the number 0 still reads as true.
bool flagOrTrue(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isBool() ? v.toBool() : true;
}

template <typename E> E enumFrom(const QJsonObject &map, const QString &key)
{
    // A missing key is looked up as an empty name, so it is handled like an unknown one.
    return settingsEnumFromName<E>(OrderedJson::text(map, key).value_or(QString()));
}

// Blank text counts as no value here, whereas OrderedJson::text returns it as it stands.
std::optional<QString> nullableString(const QJsonObject &map, const QString &key)
{
    const auto text = OrderedJson::text(map, key);
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Accepts the number 9600 as well as the text " 9600 ". A fraction such as 9600.5 fails the
// whole-number test, then fails again as text, and gives the fallback.
int intFromJson(const QJsonObject &map, const QString &key, int fallback)
{
    const QJsonValue v = map.value(key);
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<int>(d)))
            return static_cast<int>(d);
    }
    const auto text = OrderedJson::text(map, key);
    if (!text)
        return fallback;
    bool ok = false;
    const int parsed = text->trimmed().toInt(&ok, 10);
    return ok ? parsed : fallback;
}

QList<ApiConfiguration> apiConfigurationsFromJson(const QJsonObject &map)
{
    QList<ApiConfiguration> list;
    const QJsonValue raw = map.value(u"apiConfigurations"_s);
    if (raw.isArray()) {
        const QJsonArray array = raw.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isObject())
                continue;
            // The number follows the position in the stored array, not the count of entries kept:
            // the third element falls back to "api_3" even when the first two were skipped.
            const QString fallback = u"api_"_s + QString::number(i + 1);
            const ApiConfiguration entry = ApiConfiguration::fromJson(array.at(i).toObject(), fallback);
            // fromJson has already replaced an empty address with the default host. This drops an
            // address that only becomes empty by normalising, such as "/".
            if (!entry.normalizedServer().isEmpty())
                list.append(entry.normalized(fallback));
        }
    }
    if (!list.isEmpty())
        return list;
    // A record from before the connection list: one server in the top-level keys.
    const QString url = OrderedJson::text(map, u"server"_s).value_or(OrderedJson::text(map, u"apiUrl"_s).value_or(QString()));
    // Added without a check, so the result has at least one entry, which the call to first() in
    // fromJson depends on. With no stored address it carries the default host.
    list.append(ApiConfiguration::fromUrl(url, u"POS"_s, flagOrTrue(map, u"useHttps"_s), u"api_1"_s));
    return list;
}

// An absent value is written as null, so its key stays in the record; OrderedJson::text reads null
// back as absent.
QJsonValue optionalText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Ignores letter case and surrounding blanks, unlike the exact match of settingsEnumFromName.
AiResource aiResourceFromName(const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    for (const auto &[v, n] : SettingsEnumTraits<AiResource>::names) {
        if (wanted == QLatin1String(n).toString().toLower())
            return v;
    }
    return SettingsEnumTraits<AiResource>::fallback;
}

PosTerminal posTerminalFromName(const QString &name)
{
    // These names are not in the table, so without this test they would end up as the fallback,
    // restaurante.
    if (name == "stock"_L1 || name == "vendedor"_L1)
        return PosTerminal::mesaZero;
    return settingsEnumFromName<PosTerminal>(name);
}

AppConfig AppConfig::fromJson(const QJsonObject &map)
{
    AppConfig c;
    c.apiConfigurations = apiConfigurationsFromJson(map);
    const auto wantedId = OrderedJson::text(map, u"activeApiId"_s);
    // Stands when activeApiId is missing or matches no entry. If two entries share an id, the loop
    // takes the earlier one.
    ApiConfiguration active = c.apiConfigurations.first();
    if (wantedId) {
        for (const auto &entry : std::as_const(c.apiConfigurations)) {
            if (entry.id() == *wantedId) {
                active = entry;
                break;
            }
        }
    }
    // These fields mirror the chosen entry, so an id that matched nothing is replaced by the id of
    // the entry really in use.
    c.server = active.server();
    c.useHttps = active.useHttps();
    c.activeApiId = active.id();

    c.showUpdates = flagOrTrue(map, u"showUpdates"_s);
    c.allowBiometricLogin = flagOrTrue(map, u"allowBiometricLogin"_s);
    c.biometricLoginMode = enumFrom<BiometricLoginMode>(map, u"biometricLoginMode"_s);
    // Set to this value whatever the JSON holds under testCountry.
    c.testCountry = TestCountry::pardeno;
    c.printerType = enumFrom<PrinterType>(map, u"printerType"_s);
    c.printerPaperSize = enumFrom<PrinterPaperSize>(map, u"printerPaperSize"_s);
    c.bluetoothPrinterName = OrderedJson::text(map, u"bluetoothPrinterName"_s);
    c.bluetoothPrinterMac = OrderedJson::text(map, u"bluetoothPrinterMac"_s);
    c.printerIp = OrderedJson::text(map, u"printerIp"_s);
    c.terminal = posTerminalFromName(OrderedJson::text(map, u"terminal"_s).value_or(QString()));
    c.aiMode = enumFrom<AiMode>(map, u"aiMode"_s);
    c.aiModelProfile = enumFrom<AiModelProfile>(map, u"aiModelProfile"_s);
    c.speechLocale = OrderedJson::text(map, u"speechLocale"_s).value_or(QString());
    // The raw text has to be in the field first, because normalizedConfiguredLocale reads
    // speechLocale itself.
    c.speechLocale = c.normalizedConfiguredLocale();
    c.aiResource = aiResourceFromName(OrderedJson::text(map, u"aiResource"_s).value_or(QString()));
    c.inputMode = enumFrom<VoiceInputMode>(map, u"inputMode"_s);
    c.responseMode = enumFrom<ResponseMode>(map, u"responseMode"_s);
    c.ttsVoiceName = nullableString(map, u"ttsVoiceName"_s);
    c.ttsVoiceLocale = nullableString(map, u"ttsVoiceLocale"_s);
    c.scaleComPort = OrderedJson::text(map, u"scaleComPort"_s).value_or(QString());
    c.scaleBaudRate = intFromJson(map, u"scaleBaudRate"_s, 9600);
    c.scaleParity = enumFrom<ScaleParity>(map, u"scaleParity"_s);
    c.scaleProtocol = enumFrom<ScaleProtocol>(map, u"scaleProtocol"_s);
    return c;
}

QJsonObject AppConfig::toJson() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(toJsonText().toUtf8());
    return doc.object();
}

QString AppConfig::toJsonText() const
{
    const ApiConfiguration active = activeApi();
    // The array is joined as text because a QJsonArray of objects would lose the key order of the
    // entries. addRaw then inserts it without quoting it as a string.
    QString entries = QStringLiteral("[");
    const QList<ApiConfiguration> normalized = normalizedApiConfigurations();
    for (qsizetype i = 0; i < normalized.size(); ++i) {
        if (i > 0)
            entries += QLatin1Char(',');
        entries += normalized[i].toJsonText();
    }
    entries += QLatin1Char(']');
    // The first three keys repeat the active entry. fromJson reads them only when
    // apiConfigurations yields no usable entry. The order of these calls is the stored order.
    return OrderedJson()
        .add(u"apiUrl"_s, active.apiUrl())
        .add(u"server"_s, active.normalizedServer())
        .add(u"useHttps"_s, active.useHttps())
        .add(u"showUpdates"_s, showUpdates)
        .add(u"allowBiometricLogin"_s, allowBiometricLogin)
        .add(u"biometricLoginMode"_s, settingsEnumName(biometricLoginMode))
        .add(u"testCountry"_s, settingsEnumName(testCountry))
        .addRaw(u"apiConfigurations"_s, entries)
        .add(u"activeApiId"_s, active.id())
        .add(u"printerType"_s, settingsEnumName(printerType))
        .add(u"printerPaperSize"_s, settingsEnumName(printerPaperSize))
        .add(u"bluetoothPrinterName"_s, optionalText(bluetoothPrinterName))
        .add(u"bluetoothPrinterMac"_s, optionalText(bluetoothPrinterMac))
        .add(u"printerIp"_s, optionalText(printerIp))
        .add(u"terminal"_s, settingsEnumName(terminal))
        .add(u"aiMode"_s, settingsEnumName(aiMode))
        .add(u"aiModelProfile"_s, settingsEnumName(aiModelProfile))
        .add(u"speechLocale"_s, normalizedConfiguredLocale())
        .add(u"aiResource"_s, settingsEnumName(aiResource))
        .add(u"inputMode"_s, settingsEnumName(inputMode))
        .add(u"responseMode"_s, settingsEnumName(responseMode))
        .add(u"ttsVoiceName"_s, optionalText(ttsVoiceName))
        .add(u"ttsVoiceLocale"_s, optionalText(ttsVoiceLocale))
        .add(u"scaleComPort"_s, scaleComPort)
        .add(u"scaleBaudRate"_s, scaleBaudRate)
        .add(u"scaleParity"_s, settingsEnumName(scaleParity))
        .add(u"scaleProtocol"_s, settingsEnumName(scaleProtocol))
        .toText();
}

AppConfig AppConfig::copyWith(const std::optional<QString> &newActiveApiId,
                              const QList<ApiConfiguration> &newApiConfigurations, const QString &newServer) const
{
    // The id is not checked against the new list; activeApi falls back to the first entry when it
    // matches none. useHttps becomes true whatever this record held, and activeApi uses it only if
    // the list has no usable entry.
    AppConfig c = *this;
    c.activeApiId = newActiveApiId;
    c.apiConfigurations = newApiConfigurations;
    c.server = newServer;
    c.useHttps = true;
    c.testCountry = TestCountry::pardeno;
    c.speechLocale = normalizedConfiguredLocale();
    return c;
}

QList<ApiConfiguration> AppConfig::normalizedApiConfigurations() const
{
    QList<ApiConfiguration> list;
    for (const auto &entry : apiConfigurations) {
        if (!entry.normalizedServer().isEmpty())
            list.append(entry.normalized());
    }
    // A record without usable connections, such as the default one, gets a single entry from its
    // own server and useHttps. The list is therefore never empty, and activeApi can call first()
    // without a test.
    if (list.isEmpty())
        list.append(ApiConfiguration(u"api_1"_s, u"POS"_s, server, useHttps).normalized());
    return list;
}

ApiConfiguration AppConfig::activeApi() const
{
    const QList<ApiConfiguration> list = normalizedApiConfigurations();
    const QString wanted = activeApiId.value_or(QString()).trimmed();
    if (!wanted.isEmpty()) {
        for (const auto &entry : list) {
            if (entry.id() == wanted)
                return entry;
        }
    }
    return list.first();
}

bool AppConfig::isComplete() const
{
    // The entry that normalizedApiConfigurations builds from server can still have an empty
    // address, which makes the record incomplete.
    return !activeApi().normalizedServer().trimmed().isEmpty();
}

bool AppConfig::isPrinterConfigured() const
{
    // The printer type decides which address counts: a stored IP does not make a Bluetooth printer
    // configured, nor does a Bluetooth name without its MAC.
    const auto &address = printerType == PrinterType::bluetooth ? bluetoothPrinterMac : printerIp;
    return address && !address->trimmed().isEmpty();
}
