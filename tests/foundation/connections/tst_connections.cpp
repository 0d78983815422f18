/*
 * Checks how the list of API connections is loaded, taken over from an older stored value, saved
 * and turned into service addresses, and how login credentials pass through the secure storage.
 * Most connection tests keep their preferences in an INI file in a temporary folder, so that a
 * second settings object can read what the first one wrote. The failure and credential tests use a
 * fake platform whose stores can be told to fail. The platform registry is shared by the whole
 * process, so a test that needs a platform installs its own and cleanup() clears it afterwards.
 */
#include "fake_platform.h"
#include "foundation/connections/connection_config.h"
#include "foundation/connections/login_credentials.h"
#include "foundation/settings/config_service.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "test_helpers.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Preferences kept in an INI file, as the desktop host keeps them.
class IniPreferences : public PreferencesStore
{
public:
    explicit IniPreferences(const QString &path) : settings(path, QSettings::IniFormat) {}
    // Public so that the tests can look at the stored keys directly, without going through the
    // code under test.
    QSettings settings;

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        // Tells a key that is absent from one stored with an empty text, which value() alone would
        // not.
        if (!settings.contains(key))
            co_return std::nullopt;
        co_return settings.value(key).toString();
    }
    QCoro::Task<> setString(QString key, QString value) override
    {
        settings.setValue(key, value);
        // Writes to the file at once instead of leaving it to the event loop, so the file is up to
        // date when migration() opens it a second time.
        settings.sync();
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        settings.remove(key);
        co_return;
    }
};

// Lets the JSON in the rows be written with single quotes: {'id':'a'} becomes {"id":"a"}. Every
// single quote is replaced, so the texts themselves cannot hold an apostrophe.
QString js(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

} // namespace

class TestConnections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the default locale, so that the results do not vary with the machine's own.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
    }
    // savingWithoutKeychain() depends on this: it starts by expecting no keychain at all, which a
    // platform left over from an earlier test would break.
    void cleanup() { PlatformRegistry::instance().clear(); }

    void migration_data()
    {
        // No value means the legacy key is absent, which differs from a key holding unusable text:
        // the first leads to a written default record, the second to the default host with no
        // record.
        QTest::addColumn<std::optional<QString>>("legacy");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QString>("activeServer");
        QTest::addColumn<bool>("recordWritten");
        const QString host = AppConfig::defaultApiHost();
        QTest::newRow("nothing stored") << std::optional<QString>() << QStringList{host} << host << true;
        // The servers are compared in normalized form, so the scheme, service path and trailing
        // slashes of the legacy entries do not show in the expected list.
        QTest::newRow("legacy list")
            << std::optional<QString>(
                   js("{'connections':[{'id':'a','description':'Loja A','server':'HTTPS://a.example/Service.asmx/'},"
                      "{'id':'b','description':'Loja B','server':'b.example//'}],'activeId':'b'}"))
            << QStringList{u"a.example"_s, u"b.example"_s} << u"b.example"_s << true;
        // An active id that matches no connection does not spoil the list: both entries are kept
        // and the first becomes active.
        QTest::newRow("legacy active id naming nothing")
            << std::optional<QString>(js("{'connections':[{'id':'a','description':'A','server':'a.example'},"
                                         "{'id':'b','description':'B','server':'b.example'}],'activeId':'zz'}"))
            << QStringList{u"a.example"_s, u"b.example"_s} << u"a.example"_s << true;
        QTest::newRow("legacy value not json")
            << std::optional<QString>(u"connections=a.example"_s) << QStringList{host} << host << false;
        QTest::newRow("legacy empty list")
            << std::optional<QString>(js("{'connections':[],'activeId':'a'}")) << QStringList{host} << host << false;
        // One field of the wrong type makes the whole legacy value unusable; the entry is not
        // repaired or skipped.
        QTest::newRow("legacy number where text is required")
            << std::optional<QString>(js("{'connections':[{'id':1,'description':'A','server':'a'}],'activeId':'1'}"))
            << QStringList{host} << host << false;
        // A missing active id is treated more strictly than an unknown one: the list is dropped
        // although its only entry is well formed.
        QTest::newRow("legacy without active id")
            << std::optional<QString>(js("{'connections':[{'id':'a','description':'A','server':'a'}]}"))
            << QStringList{host} << host << false;
    }
    void migration()
    {
        QFETCH(std::optional<QString>, legacy);
        QFETCH(QStringList, servers);
        QFETCH(QString, activeServer);
        QFETCH(bool, recordWritten);
        QTemporaryDir dir;
        IniPreferences prefs(dir.filePath(u"prefs.ini"_s));
        if (legacy)
            vlRun(prefs.setString(u"velmora_connections"_s, *legacy));

        const ConnectionConfig config = vlRun(ConnectionConfig::load(&prefs));
        QStringList got;
        for (const auto &c : config.connections())
            got << ApiConnection::normalizeServer(c.server());
        QCOMPARE(got, servers);
        QCOMPARE(ApiConnection::normalizeServer(config.active().server()), activeServer);
        // Looks at the raw key, because load() returns a usable configuration whether or not it
        // wrote the record.
        QCOMPARE(prefs.settings.contains(u"app_config"_s), recordWritten);
        // The legacy key is never removed.
        QCOMPARE(prefs.settings.contains(u"velmora_connections"_s), legacy.has_value());

        if (recordWritten) {
            // A fresh settings object on the same file sees the same configuration, now from the record.
            IniPreferences reread(dir.filePath(u"prefs.ini"_s));
            // Spoils the legacy value first. If the second load still read it, the migrated
            // servers would be lost and the default host would come back, so equal results show
            // that the record was used.
            vlRun(reread.setString(u"velmora_connections"_s, u"garbage"_s));
            const ConnectionConfig again = vlRun(ConnectionConfig::load(&reread));
            QCOMPARE(again.active().uriText(), config.active().uriText());
            QCOMPARE(again.connections().size(), config.connections().size());
            const auto record = vlRun(ConfigService(&reread).load());
            QVERIFY(record);
            QCOMPARE(record->apiUrl(), u"https://"_s + activeServer + u"/service.asmx"_s);
        }
    }

    // With nothing stored, a single connection is made up. Its id matters beyond this test, since
    // a saved record names the active connection by id.
    void migratedDescriptionsAndDefault()
    {
        QTemporaryDir dir;
        IniPreferences prefs(dir.filePath(u"prefs.ini"_s));
        const ConnectionConfig fresh = vlRun(ConnectionConfig::load(&prefs));
        QCOMPARE(fresh.connections().size(), 1);
        QCOMPARE(fresh.active().id(), u"api_1"_s);
        QCOMPARE(fresh.active().description(), u"API Pardeno"_s);
    }

    void saveKeepsOtherSettings()
    {
        QTemporaryDir dir;
        IniPreferences prefs(dir.filePath(u"prefs.ini"_s));
        // Saved before the connections, with settings that have nothing to do with them;
        // ConnectionConfig::save() must then change the existing record and not replace it with a
        // new one.
        AppConfig record;
        record.terminal = PosTerminal::varejo;
        record.speechLocale = u"pt-PT"_s;
        record.printerIp = u"10.1.1.1"_s;
        vlRun(ConfigService(&prefs).save(record));

        const ConnectionConfig config(
            {ApiConnection(u"a"_s, u"A"_s, u"a.example"_s), ApiConnection(u"b"_s, u"  "_s, u"b.example/erp"_s)},
            u"b"_s);
        vlRun(config.save(&prefs));
        const auto stored = vlRun(ConfigService(&prefs).load());
        QVERIFY(stored);
        QCOMPARE(stored->terminal, PosTerminal::varejo);
        QCOMPARE(stored->printerIp, std::optional<QString>(u"10.1.1.1"_s));
        // The record's own server follows the active connection, here the second of the two.
        QCOMPARE(stored->server, u"b.example/erp"_s);
        QCOMPARE(stored->activeApiId, std::optional<QString>(u"b"_s));

        const ConnectionConfig back = vlRun(ConnectionConfig::load(&prefs));
        QCOMPARE(back.activeId(), u"b"_s);
        // The path in the server stays between the host and the service path.
        QCOMPARE(back.active().uriText(), u"https://b.example/erp/service.asmx"_s);
        // A blank description reads back as "POS" from the record.
        QCOMPARE(back.connections().at(1).description(), u"POS"_s);
    }

    void storeFailureReachesCaller()
    {
        auto platform = FakePlatform::install();
        platform.preferences->failReads = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConnectionConfig::load()));
        // Reads have to work again before writes are made to fail, otherwise the second exception
        // could still come from the read.
        platform.preferences->failReads = false;
        platform.preferences->failWrites = true;
        // Creating the default record on first use needs a write.
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConnectionConfig::load()));
    }

    // A saved connection's server: one scheme and one service path off, a slash after the path
    // tolerated, letter case ignored.
    void normalizeServer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Blanks go, then the scheme and the service path in any letter case, while the rest of
        // the path stays: "loja.example/erp".
        QTest::newRow("scheme and path") << u" HTTP://loja.example/erp/Service.asmx "_s << u"loja.example/erp"_s;
        QTest::newRow("slash after the path") << u"https://loja.example/service.asmx/"_s << u"loja.example"_s;
        // Only one slash is tolerated after the service path. With two, both slashes go but the
        // path is not recognised and stays part of the server.
        QTest::newRow("two slashes after the path")
            << u"loja.example/service.asmx//"_s << u"loja.example/service.asmx"_s;
        QTest::newRow("only one scheme") << u"https://http://loja.example"_s << u"http://loja.example"_s;
        // Nothing is left once the path is taken off, so the result is empty.
        QTest::newRow("path alone") << u"/service.asmx/"_s << QString();
    }
    void normalizeServer()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ApiConnection::normalizeServer(input), expected);
    }

    void uriForms_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("uri");
        QTest::newRow("bare") << u"h.example"_s << u"https://h.example/service.asmx"_s;
        // The address is rebuilt from the normalized server, so an http scheme turns into https
        // and the service path into lower case.
        QTest::newRow("capitals and final slash")
            << u"HTTP://h.example/SERVICE.asmx/"_s << u"https://h.example/service.asmx"_s;
        QTest::newRow("two slashes") << u"h.example//"_s << u"https://h.example/service.asmx"_s;
        // The port and the path are kept, and the final slash is not doubled before the service
        // path.
        QTest::newRow("path and port") << u" h.example:8443/erp/ "_s << u"https://h.example:8443/erp/service.asmx"_s;
    }
    void uriForms()
    {
        QFETCH(QString, server);
        QFETCH(QString, uri);
        QCOMPARE(ApiConnection(u"x"_s, u"X"_s, server).uriText(), uri);
        QVERIFY(ApiConnection(u"x"_s, u"X"_s, server).uri().isValid());
    }

    void credentialKeysAndValues()
    {
        auto platform = FakePlatform::install();
        const QString address = u"https://Host.example/service.asmx"_s;
        const QString key = LoginCredentials::keyFor(address);
        // Spelled out in full because entries already in a keychain are found only by this exact
        // key: a fixed prefix and the SHA-256 of the address's UTF-8 bytes in hex.
        QCOMPARE(key, u"velmora.login.v1."_s +
                          QString::fromLatin1(
                              QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex()));
        // 17 characters of prefix and 64 hex digits for the 32 bytes of the hash, whatever the
        // length of the address.
        QCOMPARE(key.size(), 17 + 64);
        // Hosts differing only in letter case keep separate entries.
        QVERIFY(key != LoginCredentials::keyFor(u"https://host.example/service.asmx"_s));

        LoginCredentials store;
        QCOMPARE(vlRun(store.load(address)), std::nullopt);
        vlRun(store.save(address, u" ana "_s, u"p\"w"_s));
        // Pins the stored text exactly: the blanks around the user name are kept, the quote in the
        // password is escaped, and user comes before password, although QJsonObject would sort the
        // keys the other way.
        QCOMPARE(platform.secureStorage->values.value(key), u"{\"user\":\" ana \",\"password\":\"p\\\"w\"}"_s);
        QCOMPARE(vlRun(store.load(address)), std::optional(LoginCredentials::Entry{u" ana "_s, u"p\"w"_s}));
        // A second save for the same address replaces the first entry.
        vlRun(store.save(address, u"rui"_s, u"x"_s));
        QCOMPARE(vlRun(store.load(address))->user, u"rui"_s);
    }

    void unreadableCredentialsCountAsNone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << u"user=ana"_s;
        QTest::newRow("array") << u"[\"ana\"]"_s;
        // The password must be text; a number is not converted, and the user name is not returned
        // on its own.
        QTest::newRow("number password") << js("{'user':'ana','password':1}");
    }
    void unreadableCredentialsCountAsNone()
    {
        QFETCH(QString, stored);
        auto platform = FakePlatform::install();
        platform.secureStorage->values.insert(LoginCredentials::keyFor(u"a"_s), stored);
        QCOMPARE(vlRun(LoginCredentials().load(u"a"_s)), std::nullopt);
        // A keychain that fails to read also counts as no credentials, unlike
        // ConnectionConfig::load(), which passes a store's failure on to its caller.
        platform.secureStorage->failReads = true;
        QCOMPARE(vlRun(LoginCredentials().load(u"a"_s)), std::nullopt);
    }

    void savingWithoutKeychain()
    {
        // No keychain registered: reading finds nothing, writing fails as a missing keychain.
        QCOMPARE(vlRun(LoginCredentials().load(u"a"_s)), std::nullopt);
        // Caught by hand, because the exception itself has to be examined and not only its type.
        try {
            vlRun(LoginCredentials().save(u"a"_s, u"u"_s, u"p"_s));
            QFAIL("save without keychain succeeded");
        } catch (const PlatformError &e) {
            QVERIFY(LoginCredentials::isMissingKeychain(e));
        }
        auto platform = FakePlatform::install();
        // A keychain that is there but refuses the write must not be reported as a missing one, so
        // isMissingKeychain() has to tell the two errors apart.
        platform.secureStorage->failWrites = true;
        try {
            vlRun(LoginCredentials().save(u"a"_s, u"u"_s, u"p"_s));
            QFAIL("failing keychain write succeeded");
        } catch (const PlatformError &e) {
            QVERIFY(!LoginCredentials::isMissingKeychain(e));
        }
        QVERIFY(platform.secureStorage->values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
