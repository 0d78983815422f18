/*
 * Checks the process-wide registry of platform components: a lookup gives null when nothing was
 * registered under that name, and a registered object comes back through its typed accessor. The
 * last case installs a set of fakes and follows values through them.
 */
#include "fake_platform.h"
#include "platform/platform_registry.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestPlatformRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each case, failed ones included. A component left registered would
    // break the null checks of a later case.
    void cleanup() { PlatformRegistry::instance().clear(); }

    void missingComponentIsNull()
    {
        QVERIFY(PlatformRegistry::secureStorage() == nullptr);
        QVERIFY(PlatformRegistry::permissions() == nullptr);
    }

    void registrarStoresTypedComponent()
    {
        auto *prefs = new FakePreferences;
        PlatformRegistry::instance().registrarFor(QLatin1String(PlatformComponent::Preferences))->registerComponent(prefs);
        QCOMPARE(PlatformRegistry::preferences(), prefs);
        // A component under the wrong name is not handed out as another type.
        QVERIFY(PlatformRegistry::secureStorage() == nullptr);
    }

    void fakesRoundTrip()
    {
        auto platform = FakePlatform::install();
        vlRun(PlatformRegistry::preferences()->setString(u"k"_s, u"v"_s));
        QCOMPARE(vlRun(PlatformRegistry::preferences()->getString(u"k"_s)), std::optional<QString>(u"v"_s));
        vlRun(PlatformRegistry::secureStorage()->write(u"s"_s, u"secret"_s));
        // Looks into the fake's own map, which proves that the write reached the installed fake.
        QCOMPARE(platform.secureStorage->values.value(u"s"_s), u"secret"_s);
        vlRun(PlatformRegistry::secureStorage()->remove(u"s"_s));
        QCOMPARE(vlRun(PlatformRegistry::secureStorage()->read(u"s"_s)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPlatformRegistry)
#include "tst_platform_registry.moc"
