/*
 * Checks that SettingsPreferencesStore keeps text in a file: every data row is written and read
 * through one store, then read and removed through a second one on the same file. Further cases
 * cover where the default file lies and a write that cannot succeed, whose PlatformError has to
 * come out of vlRun as an exception.
 */
#include "platform/platform_error.h"
#include "settings_preferences_store.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestHostPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Has to come before the first store on the default file, whose expected path is asked of
    // QStandardPaths.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("device settings") << u"app_config"_s << u"{\"speechLocale\":\"pt-PT\",\"scale\":1.0}"_s;
        // An empty value must come back as present, not as nullopt. QString compares null and
        // empty as equal, so either form passes.
        QTest::newRow("empty value") << u"pin_failures"_s << QString();
        // Equals sign, line breaks, section header and semicolon all mean something in an INI
        // file, so they survive only if escaped.
        QTest::newRow("lines and equals") << u"multi"_s << u"a=b\n[c]\r\n;d"_s;
        QTest::newRow("unicode") << u"email.PT509999999"_s << u"joão@exemplo.pt ✓"_s;
        QTest::newRow("odd key") << u"legacy connections;#=x"_s << u"https://a.example"_s;
        QTest::newRow("slash in key") << u"servers/main"_s << u"1"_s;
    }

    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"prefs.ini"_s);
        {
            // The inner scope destroys this store before the second one opens, so the later read
            // cannot be served from its memory.
            SettingsPreferencesStore store(file);
            QCOMPARE(vlRun(store.getString(key)), std::nullopt);
            vlRun(store.setString(key, value));
            QCOMPARE(vlRun(store.getString(key)), std::optional<QString>(value));
        }
        // Persisted: a new store on the same file reads it back, then removes it.
        SettingsPreferencesStore again(file);
        QCOMPARE(vlRun(again.getString(key)), std::optional<QString>(value));
        vlRun(again.remove(key));
        QCOMPARE(vlRun(again.getString(key)), std::nullopt);
        vlRun(again.remove(key));   // removing a missing key is fine
    }

    void defaultFileIsInTheXdgConfigFolder()
    {
        // Set before the store is made: the expected path uses the organisation as folder and the
        // application as file name.
        QCoreApplication::setOrganizationName(u"Velmora"_s);
        QCoreApplication::setApplicationName(u"Velmora Desk"_s);
        SettingsPreferencesStore store;
        // $XDG_CONFIG_HOME (in test mode Qt's private test folder instead).
        QCOMPARE(store.fileName(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Velmora/Velmora Desk.ini"_s);
    }

    void unwritableFileIsAnError()
    {
        QTemporaryDir dir;
        // A regular file where the folder should be: nothing can be written below it.
        QFile blocker(dir.filePath(u"blocker"_s));
        // Opening for writing creates the file, which is what blocks the folder of the same name.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SettingsPreferencesStore store(dir.filePath(u"blocker/prefs.ini"_s));
        try {
            vlRun(store.setString(u"k"_s, u"v"_s));
            QFAIL("write reported success");
        } catch (const PlatformError &e) {
            QCOMPARE(e.kind(), PlatformError::Kind::Failed);
            QCOMPARE(e.component(), u"preferences"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestHostPreferences)
#include "tst_host_preferences.moc"
