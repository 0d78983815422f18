/*
 * Pins down how the settings record is read from JSON, corrected, written back and kept in the
 * preferences. Most cases pass a small JSON text through parse() into ApiConfiguration::fromJson
 * or AppConfig::fromJson and compare the resulting fields, so the expected columns spell out the
 * fallback for missing, blank or mistyped input. The service cases go through ConfigService
 * instead, with a fake platform held in the shared PlatformRegistry. That registry is the state
 * the cases have in common, which is why it is emptied after each one.
 */
#include "fake_platform.h"
#include "foundation/settings/app_config.h"
#include "foundation/settings/config_service.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "test_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// JSON cases are written with single quotes to stay readable (moc trips over raw strings).
QString js(const char *utf8)
{
    // Every single quote is swapped, so a case cannot hold an apostrophe inside a value.
    return QString::fromUtf8(utf8).replace(QLatin1Char('\''), QLatin1Char('"'));
}

QJsonObject parse(const QString &json)
{
    // Text that does not parse, or whose top level is not an object, gives an empty object here. A
    // typing slip in a case therefore shows up as default values, not as a parse error.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}
} // namespace

// Qt Test runs the private slots as cases; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestAppConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the standard paths away from the user's real settings folders.
        QStandardPaths::setTestModeEnabled(true);
        // The default locale is fixed for the whole run, so that results do not vary with the
        // machine's own language.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
    }
    // Runs after each data row as well as after each plain case, also when a check has failed, so
    // an installed fake never reaches the next one.
    void cleanup() { PlatformRegistry::instance().clear(); }

    void normalizeServer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << u"host.example"_s << u"host.example"_s;
        QTest::newRow("scheme in capitals, path, final slash")
            << u"  HTTPS://host.example/Service.ASMX  "_s << u"host.example"_s;
        // Only the service file name is dropped; a folder before it belongs to the server and
        // stays, here /erp.
        QTest::newRow("http and path") << u"http://host.example/erp/service.asmx"_s << u"host.example/erp"_s;
        QTest::newRow("two trailing slashes") << u"host.example//"_s << u"host.example"_s;
        // The suffix is only removed when it ends the text; the slash goes afterwards.
        QTest::newRow("service path then slash") << u"host.example/service.asmx/"_s << u"host.example/service.asmx"_s;
        // QCOMPARE takes a null and an empty QString as equal, so this row asks only for no text.
        QTest::newRow("blank") << u"   "_s << QString();
    }
    void normalizeServer()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ApiConfiguration::normalizeServer(input), expected);
    }

    void entryFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("useHttps");
        QTest::newRow("http address overrides flag")
            << js("{'id':'a','description':'Loja','server':'http://h.example/x/service.asmx','useHttps':true}")
            << u"a"_s << u"Loja"_s << u"h.example/x"_s << false;
        // The same rule the other way round. The expected server carries neither the port nor the
        // final slash, and the absent description reads as POS.
        QTest::newRow("https address overrides flag")
            << js("{'id':'a','server':'https://h.example:8443/','useHttps':false}") << u"a"_s << u"POS"_s
            << u"h.example"_s << true;
        // The id is trimmed, a blank description counts as none and becomes POS, and a missing
        // flag means https.
        QTest::newRow("empty server takes default host") << js("{'id':' b ','description':'  ','server':''}") << u"b"_s
                                                         << u"POS"_s << AppConfig::defaultApiHost() << true;
        // The description has 20 letters, a to t; the first 15 end at o.
        QTest::newRow("long description cut to 15")
            << js("{'id':'c','description':'Abcdefghijklmnopqrst','server':'h'}") << u"c"_s << u"Abcdefghijklmno"_s
            << u"h"_s << true;
        // Trimming also has to follow the cut: the first 15 characters are 14 letters and a blank,
        // which leaves 14.
        QTest::newRow("cut ending in a blank loses it")
            << js("{'id':'c','description':'Abcdefghijklmn pqrst','server':'h'}") << u"c"_s << u"Abcdefghijklmn"_s
            << u"h"_s << true;
        // The record has no id, so it takes the fallback api_7 handed in by the test. The text
        // 'no' is not a JSON boolean, so the flag keeps its default of true instead of turning
        // false.
        QTest::newRow("apiUrl when no server, flag not boolean")
            << js("{'apiUrl':'h2.example','useHttps':'no'}") << u"api_7"_s << u"POS"_s << u"h2.example"_s << true;
    }
    void entryFromJson()
    {
        QFETCH(QString, json);
        // The second argument is the id for a record without one of its own; the rows that have an
        // id must ignore it.
        const ApiConfiguration e = ApiConfiguration::fromJson(parse(json), u"api_7"_s);
        QTEST(e.id(), "id");
        QTEST(e.description(), "description");
        QTEST(e.server(), "server");
        QTEST(e.useHttps(), "useHttps");
    }

    void labelAndUrl()
    {
        // A blank description built directly is labelled Configuração, whereas fromJson above
        // replaces it with POS.
        QCOMPARE(ApiConfiguration(u"x"_s, u"  "_s, u"h"_s, true).label(), u"Configuração"_s);
        QCOMPARE(ApiConfiguration(u"x"_s, u" Loja "_s, u"h"_s, true).label(), u"Loja"_s);
        // The final slash is removed before the service name is added, otherwise the address would
        // hold a double slash. The scheme comes from the flag.
        QCOMPARE(ApiConfiguration(u"x"_s, u""_s, u"h/p/"_s, false).apiUrl(), u"http://h/p/service.asmx"_s);
    }

    void emptyRecordWithBlankServer()
    {
        AppConfig c;
        c.server = u"  "_s;
        // With no entries stored, one is made up from the record's own fields. Its blank server
        // becomes empty and is not replaced by the default host, which happens only when reading
        // JSON.
        const auto list = c.normalizedApiConfigurations();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id(), u"api_1"_s);
        QCOMPARE(list.first().description(), u"POS"_s);
        QCOMPARE(list.first().server(), QString());
        QVERIFY(!c.isComplete());
        // The address is still put together around the empty host, hence three slashes in a row;
        // isComplete() is what tells such a record apart.
        QCOMPARE(c.apiUrl(), u"https:///service.asmx"_s);
        // Written with an empty server, read back with the default host.
        const QJsonObject written = parse(c.toJsonText());
        QCOMPARE(written.value(u"server"_s).toString(), QString());
        QCOMPARE(AppConfig::fromJson(written).server, AppConfig::defaultApiHost());
    }

    void legacyApiUrlOnly()
    {
        // A record with a lone apiUrl and no list must still yield one usable entry. The http
        // scheme has to reach both the entry and the record's own flag, or apiUrl() would come
        // back as https.
        const AppConfig c = AppConfig::fromJson(parse(js("{'apiUrl':'http://erp.example/loja/service.asmx'}")));
        QCOMPARE(c.apiConfigurations.size(), 1);
        const ApiConfiguration e = c.apiConfigurations.first();
        QCOMPARE(e.id(), u"api_1"_s);
        QCOMPARE(e.description(), u"POS"_s);
        QCOMPARE(e.server(), u"erp.example/loja"_s);
        QVERIFY(!e.useHttps());
        QVERIFY(!c.useHttps);
        QCOMPARE(c.apiUrl(), u"http://erp.example/loja/service.asmx"_s);
    }

    void listPositionsAndActiveEntry()
    {
        const AppConfig c = AppConfig::fromJson(
            parse(js("{'apiConfigurations':[ 7, {'server':'one.example'}, {'id':'','server':''}, "
                     "{'id':'z','server':'two.example','description':'Dois'} ],'activeApiId':'nothing'}")));
        // Non-objects are skipped but counted; an empty server still reads as the default host.
        QCOMPARE(c.apiConfigurations.size(), 3);
        // Fallback ids come from the place in the stored list, counted from 1: the number 7 holds
        // place 1, so the first object is api_2.
        QCOMPARE(c.apiConfigurations[0].id(), u"api_2"_s);
        // An empty id counts as missing, so the entry in place 3 becomes api_3.
        QCOMPARE(c.apiConfigurations[1].id(), u"api_3"_s);
        QCOMPARE(c.apiConfigurations[1].server(), AppConfig::defaultApiHost());
        QCOMPARE(c.apiConfigurations[2].id(), u"z"_s);
        // An active id naming nothing makes the first entry active and is written back as its id.
        QCOMPARE(c.activeApiId, std::optional<QString>(u"api_2"_s));
        // The record's own server follows the active entry.
        QCOMPARE(c.server, u"one.example"_s);
        QCOMPARE(parse(c.toJsonText()).value(u"activeApiId"_s).toString(), u"api_2"_s);

        AppConfig picked = c;
        // The active id is trimmed before it is compared, so " z " still finds z and does not fall
        // back to the first entry.
        picked.activeApiId = u" z "_s;
        QCOMPARE(picked.activeApi().id(), u"z"_s);
    }

    void enumerations_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("printable");
        // Two different stored words, stock and vendedor, lead to the same terminal.
        QTest::newRow("terminal stock") << js("{'terminal':'stock'}") << u"PosTerminal.mesaZero"_s;
        QTest::newRow("terminal vendedor") << js("{'terminal':'vendedor'}") << u"PosTerminal.mesaZero"_s;
        // Terminal words are matched by exact case: BALCAO is not recognised and falls back to
        // restaurante, as does the number 3 below.
        QTest::newRow("terminal in capitals") << js("{'terminal':'BALCAO'}") << u"PosTerminal.restaurante"_s;
        QTest::newRow("terminal varejo") << js("{'terminal':'varejo'}") << u"PosTerminal.varejo"_s;
        QTest::newRow("terminal number") << js("{'terminal':3}") << u"PosTerminal.restaurante"_s;
        // Unlike the terminal, this setting ignores letter case and surrounding blanks.
        QTest::newRow("ai resource capitals") << js("{'aiResource':'GOOGLESPEECH'}") << u"AiResource.googleSpeech"_s;
        QTest::newRow("ai resource blanks") << js("{'aiResource':'  iar '}") << u"AiResource.iar"_s;
        // A capital letter is enough to miss the match and fall back to button; the next row shows
        // the exact word being taken.
        QTest::newRow("input mode exact only") << js("{'inputMode':'Conversation'}") << u"VoiceInputMode.button"_s;
        QTest::newRow("input mode exact") << js("{'inputMode':'conversation'}") << u"VoiceInputMode.conversation"_s;
        QTest::newRow("country always pardeno") << js("{'testCountry':'portugal'}") << u"TestCountry.pardeno"_s;
        QTest::newRow("scale protocol") << js("{'scaleProtocol':'dibal'}") << u"ScaleProtocol.dibal"_s;
        // An unknown word gives the default printer type, not an error.
        QTest::newRow("printer unknown") << js("{'printerType':'usb'}") << u"PrinterType.bluetooth"_s;
    }
    void enumerations()
    {
        QFETCH(QString, json);
        QFETCH(QString, printable);
        const AppConfig c = AppConfig::fromJson(parse(json));
        // The part before the dot names the field to read, so "PrinterType.bluetooth" selects
        // c.printerType.
        const QString key = printable.section(u'.', 0, 0);
        QString got;
        if (key == "PosTerminal"_L1)
            got = settingsEnumPrintable(c.terminal);
        else if (key == "AiResource"_L1)
            got = settingsEnumPrintable(c.aiResource);
        else if (key == "VoiceInputMode"_L1)
            got = settingsEnumPrintable(c.inputMode);
        else if (key == "TestCountry"_L1)
            got = settingsEnumPrintable(c.testCountry);
        else if (key == "ScaleProtocol"_L1)
            got = settingsEnumPrintable(c.scaleProtocol);
        else if (key == "PrinterType"_L1)
            got = settingsEnumPrintable(c.printerType);
        // A row whose prefix has no branch above leaves got empty and fails here, so a new
        // enumeration needs a branch as well as a row.
        QCOMPARE(got, printable);
    }

    void scalarsAndTexts_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("showUpdates");
        QTest::addColumn<bool>("voiceNameSet");
        QTest::newRow("text baud") << js("{'scaleBaudRate':'19200'}") << 19200 << true << false;
        // A word that is no number falls back to 9600, while a real JSON false is honoured.
        QTest::newRow("word baud") << js("{'scaleBaudRate':'fast','showUpdates':false}") << 9600 << false << false;
        // The text 'false' is not a boolean, so showUpdates stays true.
        QTest::newRow("real baud") << js("{'scaleBaudRate':9600.0,'showUpdates':'false'}") << 9600 << true << false;
        // A voice name of blanks only is read as unset, not as an empty text.
        QTest::newRow("blank voice") << js("{'ttsVoiceName':'   '}") << 9600 << true << false;
        QTest::newRow("voice trimmed") << js("{'ttsVoiceName':' Ana '}") << 9600 << true << true;
    }
    void scalarsAndTexts()
    {
        QFETCH(QString, json);
        const AppConfig c = AppConfig::fromJson(parse(json));
        QTEST(c.scaleBaudRate, "baud");
        QTEST(c.showUpdates, "showUpdates");
        QFETCH(bool, voiceNameSet);
        QCOMPARE(c.ttsVoiceName.has_value(), voiceNameSet);
        if (voiceNameSet)
            QCOMPARE(*c.ttsVoiceName, u"Ana"_s);
        // An unset optional text is written as null.
        QVERIFY(parse(c.toJsonText()).value(u"printerIp"_s).isNull());
    }

    void jsonHasTheStoredKeysInOrder()
    {
        AppConfig c;
        c.apiConfigurations = {ApiConfiguration(u"api_1"_s, u"Loja"_s, u"h.example"_s, true)};
        const QString text = c.toJsonText();
        const QStringList expected{u"apiUrl"_s,
                                   u"server"_s,
                                   u"useHttps"_s,
                                   u"showUpdates"_s,
                                   u"allowBiometricLogin"_s,
                                   u"biometricLoginMode"_s,
                                   u"testCountry"_s,
                                   u"apiConfigurations"_s,
                                   u"activeApiId"_s,
                                   u"printerType"_s,
                                   u"printerPaperSize"_s,
                                   u"bluetoothPrinterName"_s,
                                   u"bluetoothPrinterMac"_s,
                                   u"printerIp"_s,
                                   u"terminal"_s,
                                   u"aiMode"_s,
                                   u"aiModelProfile"_s,
                                   u"speechLocale"_s,
                                   u"aiResource"_s,
                                   u"inputMode"_s,
                                   u"responseMode"_s,
                                   u"ttsVoiceName"_s,
                                   u"ttsVoiceLocale"_s,
                                   u"scaleComPort"_s,
                                   u"scaleBaudRate"_s,
                                   u"scaleParity"_s,
                                   u"scaleProtocol"_s};
        // QJsonObject returns its keys sorted, so it can prove the count but not the order. The
        // order is checked on the written text below.
        QCOMPARE(parse(text).keys().size(), 27);
        qsizetype at = 0;
        for (const QString &key : expected) {
            // Each search starts at the previous key's position. A key that stands earlier than it
            // should is not found from there, gives -1 and fails the check. The pattern expects
            // the colon right after the closing quote, as in compact JSON.
            const qsizetype found = text.indexOf(u'"' + key + u"\":"_s, at);
            QVERIFY2(found >= at, qPrintable(key));
            at = found;
        }
        QVERIFY(text.contains(js("{'id':'api_1','description':'Loja','server':'h.example','useHttps':true}")));
        // Reading back gives the same record.
        QCOMPARE(AppConfig::fromJson(parse(text)).toJsonText(), text);
    }

    void copyWithKeepsOtherSettings()
    {
        AppConfig c;
        // Set to the opposite of the entry passed to copyWith, so that a flag merely carried over
        // would be noticed.
        c.useHttps = false;
        c.terminal = PosTerminal::balcao;
        c.printerIp = u"10.0.0.9"_s;
        c.printerType = PrinterType::ip;
        const AppConfig copy =
            c.copyWith(u"b"_s, {ApiConfiguration(u"b"_s, u"B"_s, u"b.example"_s, true)}, u"b.example"_s);
        // The flag comes from the entry named by the new active id, not from the source record.
        QVERIFY(copy.useHttps);
        QCOMPARE(copy.terminal, PosTerminal::balcao);
        // Needs both the printer type and its address to have survived the copy.
        QVERIFY(copy.isPrinterConfigured());
        QCOMPARE(copy.apiUrl(), u"https://b.example/service.asmx"_s);
        QCOMPARE(copy.speechLocale, u"pt-PT"_s);
    }

    void serviceLoad_data()
    {
        // An optional column keeps a key that was never stored apart from one stored as blank
        // text.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("hasRecord");
        QTest::newRow("missing") << std::optional<QString>() << false;
        QTest::newRow("blank") << std::optional<QString>(u"  "_s) << false;
        QTest::newRow("not json") << std::optional<QString>(u"{oops"_s) << false;
        QTest::newRow("array") << std::optional<QString>(u"[1]"_s) << false;
        // An empty object is valid and counts as a record, filled with defaults; the rows above
        // give no record and raise no error.
        QTest::newRow("empty object") << std::optional<QString>(u"{}"_s) << true;
    }
    void serviceLoad()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, hasRecord);
        // The fake has to be in place before the service is used, and the returned handle gives
        // access to the values it stores.
        auto platform = FakePlatform::install();
        if (stored)
            platform.preferences->values.insert(u"app_config"_s, *stored);
        const auto record = vlRun(ConfigService().load());
        QCOMPARE(record.has_value(), hasRecord);
        if (record) {
            QCOMPARE(record->server, AppConfig::defaultApiHost());
            QCOMPARE(record->speechLocale, u"pt-PT"_s);
        }
    }

    void serviceSaveRoundTripAndFailures()
    {
        auto platform = FakePlatform::install();
        const AppConfig stored = AppConfig::defaults().copyWith(
            u"x"_s, {ApiConfiguration(u"x"_s, u"X"_s, u"x.example"_s, true)}, u"x.example"_s);
        // Saving and loading use separate service objects, so the record has to travel through the
        // preferences.
        vlRun(ConfigService().save(stored));
        const auto back = vlRun(ConfigService().load());
        QVERIFY(back);
        QCOMPARE(back->apiConfigurations, stored.apiConfigurations);
        QCOMPARE(
            parse(platform.preferences->values.value(u"app_config"_s)).value(u"apiConfigurations"_s).toArray().size(),
            1);

        // Unreadable preferences must raise an error, unlike unreadable content, which serviceLoad
        // shows as simply no record.
        platform.preferences->failReads = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConfigService().load()));
        platform.preferences->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConfigService().save(stored)));
        // With the registry emptied, the service must fail with the same error type as a failed
        // read.
        PlatformRegistry::instance().clear();
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConfigService().load()));
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
