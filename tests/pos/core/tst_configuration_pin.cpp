/*
 * Checks how ConfigurationPinService stores, verifies, locks and removes a PIN, using fake stores
 * and a clock that stands still until a test moves it. Salt and digest are looked up in
 * secureStorage, the count of wrong entries and the end of a lock in preferences, so the tests
 * read and change those two maps directly. init must install the fakes and the clock before a test
 * body makes its first service call. Calls run through vlRun, which hands back the coroutine's
 * result or lets its exception reach the test.
 */
#include "fake_platform.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "pos/core/configuration_pin_service.h"
#include "pos/core/pos_errors.h"
#include "test_helpers.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace Qt::StringLiterals;
using Status = ConfigurationPinStatus;

class TestConfigurationPin : public QObject
{
    Q_OBJECT
    FakePlatform _platform{};
    // init does not set this clock back, so time moved by one test carries over to the next. The
    // tests therefore compare durations and never a fixed time of day.
    VlFixedClock _clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC)};

    ConfigurationPinResult verify(const QString &pin)
    {
        ConfigurationPinService service; // a fresh instance each time: the service holds no state
        return vlRun(service.verify(pin));
    }
    // Moves the time without waiting: advance(29600) after a 30000 ms lock leaves 400 ms of it.
    void advance(int ms) { _clock.set(_clock.now().addMSecs(ms)); }

private Q_SLOTS:
    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        VlClock::install(&_clock);
        // Undoes the 50 ms lock that shortenedLockComesFromTimings sets, since the timings outlive
        // a single test.
        VlTimings::reset();
    }
    void cleanup()
    {
        // The installed pointer refers to a member of this object, so it is withdrawn before the
        // object can go away.
        VlClock::install(nullptr);
        PlatformRegistry::instance().clear();
    }

    void pinFormat_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << u"0042"_s << true;
        QTest::newRow("three") << u"123"_s << false;
        QTest::newRow("five") << u"12345"_s << false;
        QTest::newRow("letter") << u"12a4"_s << false;
        // These characters are digits to Unicode, and QChar::isDigit accepts them, so the check
        // has to be limited to 0 to 9.
        QTest::newRow("arabic-indic digits") << u"١٢٣٤"_s << false;
        // In a regular expression a closing $ also matches just before a final line feed, so such
        // a pattern alone would let this text through.
        QTest::newRow("trailing newline") << u"1234\n"_s << false;
    }
    void pinFormat()
    {
        QFETCH(QString, pin);
        QFETCH(bool, valid);
        QCOMPARE(ConfigurationPinService::isValidPin(pin), valid);
        if (!valid) {
            // A valid PIN is stored first, so that the comparison below can show that a refused
            // setPin changes neither salt nor digest.
            vlRun(ConfigurationPinService().setPin(u"1111"_s));
            const auto before = _platform.secureStorage->values;
            try {
                vlRun(ConfigurationPinService().setPin(pin));
                QFAIL("an invalid PIN must be refused");
            } catch (const PosFormatException &error) {
                QCOMPARE(error.message(), u"O PIN deve ter exatamente 4 dígitos."_s);
            }
            QCOMPARE(_platform.secureStorage->values, before);
        }
    }

    void storedDigestFormat()
    {
        vlRun(ConfigurationPinService().setPin(u"2468"_s));
        const QString salt = _platform.secureStorage->values.value(u"pos.config.pin.salt.v1"_s);
        const QString digest = _platform.secureStorage->values.value(u"pos.config.pin.hash.v1"_s);
        QCOMPARE(salt.size(), 32);
        // The permitted characters exclude the colon, so the separator between salt and PIN in the
        // hashed text stays unambiguous.
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9_-]{32}$"_s).match(salt).hasMatch());
        // The digest is worked out again here, apart from the service: SHA-256 over the UTF-8 text
        // of salt, colon and PIN, written as lower-case hex. The salt goes in as text, not as
        // decoded bytes. A change to this format would stop digests already stored from matching.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash((salt + u":2468"_s).toUtf8(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(digest, expected);
        QVERIFY(vlRun(ConfigurationPinService().isEnabled()));
        // A second PIN store makes a new salt and a new digest; the PIN stays valid.
        vlRun(ConfigurationPinService().setPin(u"2468"_s));
        QVERIFY(_platform.secureStorage->values.value(u"pos.config.pin.salt.v1"_s) != salt);
        QVERIFY(_platform.secureStorage->values.value(u"pos.config.pin.hash.v1"_s) != digest);
        QCOMPARE(verify(u"2468"_s).status, Status::valid);
    }

    void fiveWrongLockAcrossInstances()
    {
        vlRun(ConfigurationPinService().setPin(u"1234"_s));
        // Each call to verify uses a new service, so a count that rises from 1 to 4 must come from
        // the store.
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(verify(u"9999"_s).status, Status::invalid);
            QCOMPARE(_platform.preferences->values.value(u"pos.config.pin.failed.v1"_s), QString::number(i));
        }
        // The fifth wrong entry already answers locked, with the full 30000 ms left, and sets the
        // count back to 0 so that counting starts afresh after the lock.
        const auto locked = verify(u"9999"_s);
        QCOMPARE(locked.status, Status::locked);
        QCOMPARE(locked.remaining, std::chrono::milliseconds(30000));
        QCOMPARE(_platform.preferences->values.value(u"pos.config.pin.failed.v1"_s), u"0"_s);

        // The right PIN during the lock, from a new instance on the same stores: still locked.
        advance(29600);
        const auto during = verify(u"1234"_s);
        QCOMPARE(during.status, Status::locked);
        QCOMPARE(during.remaining, std::chrono::milliseconds(400));

        // 29600 + 400 is exactly 30000 ms, so a lock counts as expired at its end and not one
        // millisecond later.
        advance(400);
        QCOMPARE(verify(u"9999"_s).status, Status::invalid); // the expired lock is cleared, no new lock
        QCOMPARE(_platform.preferences->values.value(u"pos.config.pin.failed.v1"_s), u"1"_s);
        QCOMPARE(verify(u"1234"_s).status, Status::valid);
        // The right PIN removes both keys instead of writing zeros.
        QVERIFY(!_platform.preferences->values.contains(u"pos.config.pin.failed.v1"_s));
        QVERIFY(!_platform.preferences->values.contains(u"pos.config.pin.lock_until.v1"_s));
    }

    void shortenedLockComesFromTimings()
    {
        // Must be set before the fifth wrong entry, whose answer carries the new duration.
        VlTimings::current().pinLock = std::chrono::milliseconds(50);
        vlRun(ConfigurationPinService().setPin(u"1234"_s));
        for (int i = 0; i < 4; ++i)
            verify(u"0000"_s);
        QCOMPARE(verify(u"0000"_s).remaining, std::chrono::milliseconds(50));
        advance(50);
        QCOMPARE(verify(u"1234"_s).status, Status::valid);
    }

    void notConfiguredAndEnabled()
    {
        QVERIFY(!vlRun(ConfigurationPinService().isEnabled()));
        QCOMPARE(verify(u"1234"_s).status, Status::notConfigured);
        // A salt without a digest makes isEnabled answer true while verify still says
        // notConfigured, so one answer cannot stand in for the other.
        _platform.secureStorage->values.insert(u"pos.config.pin.salt.v1"_s, u"abc"_s);
        QVERIFY(vlRun(ConfigurationPinService().isEnabled()));
        QCOMPARE(verify(u"1234"_s).status, Status::notConfigured);
    }

    void disableRemovesEverything()
    {
        vlRun(ConfigurationPinService().setPin(u"1234"_s));
        // One wrong entry leaves a count in preferences; without it the check that preferences are
        // empty would prove nothing about disable.
        verify(u"0000"_s);
        vlRun(ConfigurationPinService().disable());
        QVERIFY(_platform.secureStorage->values.isEmpty());
        QVERIFY(_platform.preferences->values.isEmpty());
        QVERIFY(!vlRun(ConfigurationPinService().isEnabled()));
    }

    void failedDigestWriteLeavesNoHalfPin()
    {
        // The salt key does not begin with this prefix, so just the digest write fails. Secure
        // storage must still end up empty, with no salt left alone.
        _platform.secureStorage->failWriteKeyPrefix = u"pos.config.pin.hash"_s;
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConfigurationPinService().setPin(u"1234"_s)));
        QVERIFY(_platform.secureStorage->values.isEmpty());
        QVERIFY(!vlRun(ConfigurationPinService().isEnabled()));

        // With a PIN in force, a failed change keeps the previous PIN working.
        _platform.secureStorage->failWriteKeyPrefix.clear();
        vlRun(ConfigurationPinService().setPin(u"1111"_s));
        _platform.secureStorage->failWriteKeyPrefix = u"pos.config.pin.hash"_s;
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(ConfigurationPinService().setPin(u"2222"_s)));
        // The old PIN verifies only while the old salt and old digest are still a pair; a new salt
        // beside the old digest would make it fail.
        QCOMPARE(verify(u"1111"_s).status, Status::valid);
        QCOMPARE(verify(u"2222"_s).status, Status::invalid);
    }

    void storeFailuresReachTheCaller()
    {
        vlRun(ConfigurationPinService().setPin(u"1234"_s));
        _platform.preferences->failReads = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, verify(u"1234"_s));
        // Reads work again here, so the next exception can come only from secure storage.
        _platform.preferences->failReads = false;
        _platform.secureStorage->failReads = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, verify(u"1234"_s));
        // With the registry emptied the service finds no stores, and the caller gets the same
        // exception type as for a failed read.
        PlatformRegistry::instance().clear();
        QVERIFY_THROWS_EXCEPTION(PlatformError, verify(u"1234"_s));
    }
};

QTEST_GUILESS_MAIN(TestConfigurationPin)
#include "tst_configuration_pin.moc"
