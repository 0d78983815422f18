/*
 * Checks the small value rules behind a point-of-sale session: reading and writing amounts,
 * choosing a document number, admitting a user by level or flag, filling session data from a row
 * of named texts, and preparing speech output. The first four groups are tables, where a data slot
 * lists inputs with the expected result and its partner slot makes the call. The session tests
 * build one full and one sparse row by hand. The speech tests hand prepare a recording engine and
 * look at what it was asked to do. The test class has no fields, so no test depends on another
 * having run.
 */
#include "pos/core/global_data.h"
#include "pos/core/pos_access_policy.h"
#include "pos/core/pos_document_reference.h"
#include "pos/core/pos_partial_close_line.h"
#include "pos/core/pos_tts_service.h"
#include "platform/platform_error.h"
#include "platform/speech_engine.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Records the calls prepare makes, in order.
class RecordingSpeech : public SpeechEngine
{
public:
    // One entry per completed setter call, such as "await:on" or "volume:1.0", so a single list
    // comparison checks the calls, their arguments and their order.
    QStringList calls;
    bool failVolume = false;
    QCoro::Task<QList<SpeechVoice>> voices() override { co_return {}; }
    QCoro::Task<> setVoice(QString, QString) override { co_return; }
    QCoro::Task<> speak(QString) override { co_return; }
    void stop() override {}
    QCoro::Task<> setAwaitSpeakCompletion(bool on) override
    {
        calls << u"await:"_s + (on ? u"on"_s : u"off"_s);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        // Thrown before the entry is added, so a failed volume call leaves no trace in calls. As
        // this is a coroutine, the error is kept in the task and surfaces where the task is
        // awaited.
        if (failVolume)
            throw PlatformError(PlatformError::Kind::Failed, u"text_to_speech"_s, u"volume"_s);
        // Fixed to one decimal, so that a volume of 1 is recorded as "1.0" and not "1".
        calls << u"volume:"_s + QString::number(volume, 'f', 1);
        co_return;
    }
};

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data". QFETCH finds a
// column by its name and type, so a renamed or retyped column must change in both slots.
class TestPosSessionValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseMoney_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<double>("expected");
        // The point groups thousands only when a comma is there too: "1.234,56" gives 1234.56,
        // while "12.50" below keeps its point as the decimal mark and gives 12.5.
        QTest::newRow("thousands and comma") << u"1.234,56"_s << false << 1234.56;
        QTest::newRow("comma only") << u"12,5"_s << false << 12.5;
        QTest::newRow("point only") << u"12.50"_s << false << 12.5;
        QTest::newRow("spaces inside and around") << u"  1 234,5 "_s << false << 1234.5;
        QTest::newRow("word") << u"abc"_s << false << 0.0;
        QTest::newRow("empty") << u""_s << false << 0.0;
        QTest::newRow("absent") << u""_s << true << 0.0;
        QTest::newRow("negative") << u"-3,25"_s << false << -3.25;
        // Words a floating-point reader takes for numbers: here they are words, and give 0.
        QTest::newRow("inf") << u"inf"_s << false << 0.0;
        QTest::newRow("nan") << u"nan"_s << false << 0.0;
        QTest::newRow("-inf") << u"-inf"_s << false << 0.0;
        // Well-formed, but too large for a double: it must come out as 0, not as infinity.
        QTest::newRow("beyond a double") << u"1e400"_s << false << 0.0;
        QTest::newRow("nearest double") << u"0,3"_s << false << 0.3;
        // The escape takes exactly four hex digits, so the text is 1, a no-break space, then
        // 234,5.
        QTest::newRow("grouped with no-break spaces") << u"1\u00a0234,5"_s << false << 1234.5;
    }
    void parseMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, absent);
        QFETCH(double, expected);
        // A missing text and an empty one are different inputs, which a QString column alone would
        // not tell apart, hence the extra bool.
        const auto value = PosPartialCloseLine::_parseMoney(absent ? std::nullopt : std::optional<QString>(text));
        QCOMPARE(value, expected);
    }

    void formatMoneyAndQuantity_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("12.5") << 12.5 << u"12,50"_s << u"12,5"_s;
        QTest::newRow("-3") << -3.0 << u"-3,00"_s << u"-3"_s;
        QTest::newRow("2.5") << 2.5 << u"2,50"_s << u"2,5"_s;
        // Dropping trailing zeros from a quantity must stop at the decimal mark: 10 stays "10" and
        // 100 stays "100", though 12.5 loses the zero that money shows.
        QTest::newRow("10") << 10.0 << u"10,00"_s << u"10"_s;
        QTest::newRow("100") << 100.0 << u"100,00"_s << u"100"_s;
        // 0.125 is exact in binary, so this is a true tie: money rounds it away from zero to
        // "0,13", where rounding half to even would give "0,12". The quantity keeps all three
        // decimals.
        QTest::newRow("0.125") << 0.125 << u"0,13"_s << u"0,125"_s;
        QTest::newRow("0.5") << 0.5 << u"0,50"_s << u"0,5"_s;
    }
    void formatMoneyAndQuantity()
    {
        QFETCH(double, value);
        QFETCH(QString, money);
        QFETCH(QString, quantity);
        QCOMPARE(PosPartialCloseLine::_formatMoney(value), money);
        QCOMPARE(PosPartialCloseLine::_formatQuantity(value), quantity);
    }

    void internalIds_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("fiscalId");
        QTest::addColumn<QString>("expected"); // "-" for none
        QTest::newRow("leading zeros") << u"000123"_s << u""_s << u"123"_s;
        // A reference of zero counts as no number at all, so the fiscal id is used instead.
        QTest::newRow("zero falls back") << u"0"_s << u"77"_s << u"77"_s;
        QTest::newRow("letters fall back") << u"12a"_s << u"0042"_s << u"42"_s;
        QTest::newRow("empty falls back") << u""_s << u" 9 "_s << u"9"_s;
        QTest::newRow("nothing usable") << u""_s << u"x"_s << u"-"_s;
        // The id has to be handled as text: these 30 digits fit no 64-bit integer, yet only the
        // leading zeros may go.
        QTest::newRow("beyond 64 bits") << u"000123456789012345678901234567890"_s << u""_s
                                        << u"123456789012345678901234567890"_s;
        QTest::newRow("sign refused") << u"+5"_s << u""_s << u"-"_s;
    }
    void internalIds()
    {
        QFETCH(QString, reference);
        QFETCH(QString, fiscalId);
        QFETCH(QString, expected);
        // The fiscal id is the first argument although the reference takes precedence; both are
        // strings, so swapping them would still compile.
        const auto id = PosDocumentReference::resolveInternalId(fiscalId, reference);
        QCOMPARE(id.value_or(u"-"_s), expected);
    }

    void accessPolicy_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("level 1, no flag") << u"1"_s << u""_s << true;
        QTest::newRow("level 0 padded") << u" 0 "_s << u""_s << true;
        // The level is compared as a number, not as text: "+1", "01" and a padded 0 all pass
        // without a flag.
        QTest::newRow("level +1") << u"+1"_s << u""_s << true;
        QTest::newRow("level 01") << u"01"_s << u""_s << true;
        QTest::newRow("level 2 Sim") << u"2"_s << u"Sim"_s << true;
        QTest::newRow("level 2 TRUE") << u"2"_s << u"TRUE"_s << true;
        QTest::newRow("level 2 ' s '") << u"2"_s << u" s "_s << true;
        QTest::newRow("level 2 yes") << u"2"_s << u"yes"_s << true;
        QTest::newRow("level 2 0") << u"2"_s << u"0"_s << false;
        QTest::newRow("level 2 no") << u"2"_s << u"no"_s << false;
        QTest::newRow("level 2 nao") << u"2"_s << u"nao"_s << false;
        QTest::newRow("level 2 empty") << u"2"_s << u""_s << false;
        QTest::newRow("empty level flag 1") << u""_s << u"1"_s << true;
        QTest::newRow("word level flag 1") << u"abc"_s << u"1"_s << true;
        QTest::newRow("empty level no flag") << u""_s << u""_s << false;
        // Being below 2 is not enough: a negative level needs the flag as well.
        QTest::newRow("level -1 no flag") << u"-1"_s << u""_s << false;
    }
    void accessPolicy()
    {
        QFETCH(QString, level);
        QFETCH(QString, flag);
        QFETCH(bool, allowed);
        QCOMPARE(PosAccessPolicy::allows(level, flag), allowed);
    }

    void globalDataFromFullRow()
    {
        // The row's user must win over the typed name, the company loses its spaces, and the blank
        // Cabecalho gives way to Empresa_Cabecalho. The key "Vendeddor" is matched as spelled
        // here.
        const QMap<QString, QString> row = {
            {u"Empresa"_s, u" E01 "_s}, {u"Sessao"_s, u"abc"_s},        {u"Lingua"_s, u"EN"_s},
            {u"Pais"_s, u"PT"_s},       {u"Utilizador"_s, u"ana"_s},    {u"Nivel"_s, u"2"_s},
            {u"Descricao"_s, u"Loja"_s}, {u"Caminho"_s, u"/img/"_s},   {u"Cabecalho"_s, u""_s},
            {u"Empresa_Cabecalho"_s, u"Loja Lda"_s}, {u"TPV"_s, u"Sim"_s}, {u"Vendeddor"_s, u"7"_s}};
        const GlobalData data = GlobalData::fromSessionRow(row, u"typed"_s, u"https://h/"_s);
        QCOMPARE(data.company(), u"E01"_s);
        QCOMPARE(data.sessionId(), u"abc"_s);
        QCOMPARE(data.language(), u"EN"_s);
        QCOMPARE(data.country(), u"PT"_s);
        QCOMPARE(data.user(), u"ana"_s);
        QCOMPARE(data.accessLevel(), u"2"_s);
        QCOMPARE(data.companyDescription(), u"Loja"_s);
        QCOMPARE(data.imagePath(), u"/img/"_s);
        QCOMPARE(data.header(), u"Loja Lda"_s);
        QCOMPARE(data.posFlag(), u"Sim"_s);
        QCOMPARE(data.seller(), u"7"_s);
        QCOMPARE(data.extra(), u""_s);
        QCOMPARE(data.apiUrl(), u"https://h/"_s);
    }

    void globalDataFromSparseRow()
    {
        // With most keys absent, the language becomes PT, the user is the typed name trimmed, and
        // the description repeats the company code. The header is also found under the key with a
        // cedilla.
        const GlobalData data = GlobalData::fromSessionRow(
            {{u"Empresa"_s, u"E9"_s}, {u"Sessao"_s, u"s"_s}, {u"Cabeçalho"_s, u"Com cedilha"_s}}, u" rui "_s, {});
        QCOMPARE(data.language(), u"PT"_s);
        QCOMPARE(data.user(), u"rui"_s);
        QCOMPARE(data.companyDescription(), u"E9"_s);
        QCOMPARE(data.header(), u"Com cedilha"_s);
        for (const QString &value : {data.country(), data.accessLevel(), data.imagePath(), data.posFlag(),
                                     data.seller(), data.extra()}) {
            // QString compares null and empty as equal, so either passes.
            QCOMPARE(value, QString());
        }
    }

    void ttsPrepareOrder()
    {
        RecordingSpeech speech;
        vlRun(PosTtsService::prepare(&speech));
        // Awaiting completion must be switched on before the volume is set, and nothing else
        // recorded may happen.
        QCOMPARE(speech.calls, (QStringList{u"await:on"_s, u"volume:1.0"_s}));
    }

    void ttsPrepareFailures()
    {
        RecordingSpeech speech;
        speech.failVolume = true;
        // An engine's error has to pass through prepare to the caller rather than be swallowed.
        QVERIFY_THROWS_EXCEPTION(PlatformError, vlRun(PosTtsService::prepare(&speech)));
        try {
            vlRun(PosTtsService::prepare(nullptr));
            // Reached only if prepare accepts a null engine; the catch below takes PlatformError
            // alone, so it cannot hide this failure.
            QFAIL("a missing engine must fail");
        } catch (const PlatformError &error) {
            QCOMPARE(error.kind(), PlatformError::Kind::MissingComponent);
        }
    }
};

// Creates a QCoreApplication without any GUI, so the tests run with no display.
QTEST_GUILESS_MAIN(TestPosSessionValues)
#include "tst_pos_session_values.moc"
