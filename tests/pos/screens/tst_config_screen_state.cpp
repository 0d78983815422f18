/*
 * Drives ConfigScreenState without a window: tests set its fields or call its setters, run its
 * coroutines to the end with vlRun, and read its members back. Settings travel as JSON text under
 * one key of a fake preferences map, so a test seeds that map, lets the state load it, edits,
 * saves and inspects the JSON. PIN dialogs are replaced by callbacks that give a preset answer.
 * The platform registry, the configured language and the app lifecycle are process-wide, so they
 * are put back before each test. What loading should find, such as stored settings, a PIN, voices
 * or a failing store, has to be set up before the state is loaded.
 */
#include "fake_components.h"
#include "fake_platform.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/runtime/app_lifecycle.h"
#include "foundation/settings/config_service.h"
#include "platform/platform_registry.h"
#include "pos/core/configuration_pin_service.h"
#include "pos/screens/config_screen_state.h"
#include "test_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// An empty description falls back to the id, so entry(u"api_2"_s) is described as "api_2". This
// helper therefore can't build an entry with an empty description.
ApiConfiguration entry(const QString &id, const QString &description = {}, const QString &server = u"loja.pt"_s)
{
    return ApiConfiguration(id, description.isEmpty() ? id : description, server, true);
}

// Keeps the list's order, so comparing the result checks the order of the entries as well as which
// ones are left.
QStringList ids(const QList<ApiConfiguration> &list)
{
    QStringList out;
    for (const ApiConfiguration &e : list)
        out << e.id();
    return out;
}

// The ids read "locale::name" with the locale spelled as the engine gave it, so "pt_BR::Ana" and
// "pt-BR::Zeca" can stand in one list. Order is kept, which lets the tests check the sorting too.
QStringList voiceIds(const QList<ConfigScreenState::VoiceOption> &voices)
{
    QStringList out;
    for (const auto &v : voices)
        out << v.id();
    return out;
}

// A PIN dialog answered by the test; counts how often it was asked.
struct Question
{
    // Read after whileOpen has run. The default of false stands for a cancelled dialog, so a test
    // that wants the PIN accepted has to set it.
    bool answer = false;
    // Raised before whileOpen and before the answer, so a cancelled prompt counts as well.
    int asked = 0;
    // Runs while the state is still waiting for its answer, which is the moment to look at flags
    // that exist only during a dialog.
    std::function<void()> whileOpen;
    // The callback holds a pointer to this Question and the state keeps the callback, so the
    // Question must outlive the state. The tests declare their Question objects first, and locals
    // are destroyed in reverse order.
    ConfigScreenState::PinQuestion make()
    {
        return [this]() -> QCoro::Task<bool> {
            ++asked;
            if (whileOpen)
                whileOpen();
            co_return answer;
        };
    }
};

} // namespace

// Each slot starts from fresh fakes and builds its own state. Short checks use a bare
// ConfigScreenState and fill its members directly; tests about stored settings, printers or the
// PIN go through loaded().
class TestConfigScreenState : public QObject
{
    Q_OBJECT
    FakePlatform _platform{};
    // Assigned anew in init(). The fakes are reached through pointers, so a test can still change
    // what they do, for example by setting fail, after a state has been built.
    FakeComponents _components{};

    // Writes straight into the fake's map and so bypasses the settings service. Call it before
    // loaded(), because a state that has already loaded isn't told of the change.
    void store(const AppConfig &config) { _platform.preferences->values.insert(u"app_config"_s, config.toJsonText()); }
    // Gives an empty object when nothing is stored or the text doesn't parse. A missing record
    // then shows up as empty strings in the comparisons, not as a crash.
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(_platform.preferences->values.value(u"app_config"_s).toUtf8()).object();
    }
    // A state whose stored settings have been read, after the PIN prompt that opening with a
    // PIN asks for by itself.
    std::unique_ptr<ConfigScreenState> loaded(Question *verify = nullptr, Question *create = nullptr)
    {
        // The state is held by pointer so that its address stays the same for signal spies and for
        // work still running after this function returns.
        auto state = std::make_unique<ConfigScreenState>();
        // The callbacks go in before loading because loading with a PIN set leads to a prompt
        // without further calls. A null argument passes an empty function, meaning that no dialog
        // is available.
        state->setPinDialogs(verify ? verify->make() : ConfigScreenState::PinQuestion(),
                             create ? create->make() : ConfigScreenState::PinQuestion());
        vlRun(state->_loadConfig());
        // Runs the event loop briefly so that what loading left queued can happen, above all the
        // prompt that opens by itself. Tests count on this: they expect verify.asked to be 1 as
        // soon as loaded() returns.
        QTest::qWait(20);
        return state;
    }
    // Uses a service object of its own, so the state can learn of the PIN only through the secure
    // storage that both share. Call it before loaded().
    void setPin(const QString &pin) { vlRun(ConfigurationPinService().setPin(pin)); }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends Qt's standard locations to test directories, so a run leaves the settings of the
        // user's own account alone.
        QStandardPaths::setTestModeEnabled(true);
        // Pins the device language, otherwise the expected default of pt-PT would depend on the
        // machine that runs the tests.
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
    }
    void init()
    {
        // Clearing comes before installing, so nothing registered earlier can remain beside the
        // new fakes.
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        _components = installFakeComponents();
        // The configured language is static, and tests such as the save test leave it at en-GB.
        // Without this reset the expected Portuguese messages would depend on the order of the
        // tests.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The lifecycle object is a singleton too, and the background test leaves it in states
        // such as hidden or paused.
        AppLifecycle::instance().report(AppLifecycleState::resumed);
    }
    // Drops the registered fakes even when a check has failed, since Qt Test calls cleanup() after
    // a failing test function as well.
    void cleanup() { PlatformRegistry::instance().clear(); }

    // ------------------------------------------------------------ servers

    void addingPicksTheNextFreeNumber_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("description");
        QTest::newRow("1 and 2") << QStringList{u"api_1"_s, u"api_2"_s} << u"api_3"_s << u"API 3"_s;
        // The gap at 2 is not filled. Counting the entries and adding one would give 3, which is
        // taken here, so the new entry must be api_4.
        QTest::newRow("1 and 3") << QStringList{u"api_1"_s, u"api_3"_s} << u"api_4"_s << u"API 4"_s;
        QTest::newRow("only 1") << QStringList{u"api_1"_s} << u"api_2"_s << u"API 2"_s;
    }
    void addingPicksTheNextFreeNumber()
    {
        QFETCH(QStringList, existing);
        ConfigScreenState state;
        for (const QString &id : existing)
            state._apiConfigurations.append(entry(id));
        // Initial selections in these tests pass false for both flags. Later switches use the
        // defaults, and that is the form that carries typed text back into the entry being left.
        state._selectApi(existing.first(), false, false);
        state._addApi();
        // The new entry is active at once and its fields are filled from it: a numbered
        // description and the default host, not the values of the entry that was selected before.
        QTEST(state._activeApiId.value_or(QString()), "id");
        QTEST(state._description, "description");
        QCOMPARE(state._server, AppConfig::defaultApiHost());
        QCOMPARE(state._apiConfigurations.size(), existing.size() + 1);
        QCOMPARE(state._apiConfigurations.last().id(), state._activeApiId.value());
    }

    void deletingMakesTheFirstLeftActive()
    {
        ConfigScreenState state;
        state._apiConfigurations = {entry(u"api_1"_s, u"Loja A"_s, u"a.pt"_s), entry(u"api_2"_s), entry(u"api_3"_s)};
        state._selectApi(u"api_2"_s, false, false);
        // The active entry sits in the middle, so this tells the first entry left (api_1) from the
        // next neighbour (api_3). The text fields must follow the new active entry, or a later
        // save would write the deleted one's text into it.
        state._deleteApi(u"api_2"_s);
        QCOMPARE(ids(state._apiConfigurations), (QStringList{u"api_1"_s, u"api_3"_s}));
        QCOMPARE(state._activeApiId, std::optional<QString>(u"api_1"_s));
        QCOMPARE(state._description, u"Loja A"_s);
        QCOMPARE(state._server, u"a.pt"_s);

        // The last entry cannot go.
        state._apiConfigurations = {entry(u"api_1"_s)};
        // With a single entry the call changes nothing, so the list keeps at least one server to
        // select.
        state._deleteApi(u"api_1"_s);
        QCOMPARE(ids(state._apiConfigurations), QStringList{u"api_1"_s});
    }

    void typedTextSurvivesChoosingAnotherEntry()
    {
        ConfigScreenState state;
        state._apiConfigurations = {entry(u"api_1"_s), entry(u"api_2"_s, u"Loja B"_s, u"b.pt"_s)};
        state._selectApi(u"api_1"_s, false, false);
        // The padding is there on purpose: the text is trimmed when it goes back into the list, so
        // choosing api_1 again shows "Loja A".
        state.setDescription(u"  Loja A  "_s);
        state.setServer(u"https://a.pt/service.asmx"_s);
        // Leaving api_1 is what stores its two edited fields. Had the text stayed only in the
        // fields, loading api_2 into them would have lost it.
        state._selectApi(u"api_2"_s);
        QCOMPARE(state._description, u"Loja B"_s);
        state._selectApi(u"api_1"_s);
        QCOMPARE(state._description, u"Loja A"_s);
        QCOMPARE(state._server, u"a.pt"_s);

        // An emptied description stays "POS" in the list; the save itself refuses it.
        state.setDescription(QString());
        state._selectApi(u"api_2"_s);
        QCOMPARE(state._apiConfigurations.first().description(), u"POS"_s);
    }

    // An empty key means that the value is accepted. The flag chooses which of the two validators
    // the row goes to.
    void validation_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("description empty") << false << QString() << u"descriptionRequired"_s;
        QTest::newRow("description blank") << false << u"   "_s << u"descriptionRequired"_s;
        // Fifteen characters is the longest description accepted and the next row, with sixteen,
        // is the first refused, so the pair holds the limit from both sides.
        QTest::newRow("description 15") << false << u"123456789012345"_s << QString();
        QTest::newRow("description 16") << false << u"1234567890123456"_s << u"maxCharacters"_s;
        QTest::newRow("description padded") << false << u"  Loja  "_s << QString();
        // Scheme and path are recognised in capitals too, so this counts as a plain host and not
        // as an address with something extra.
        QTest::newRow("scheme and path in capitals") << true << u"HTTPS://Host/SERVICE.ASMX"_s << QString();
        QTest::newRow("other scheme") << true << u"ftp://x"_s << u"serverOnly"_s;
        // Once the scheme is taken off nothing is left, so the complaint is a missing server and
        // not a wrong form.
        QTest::newRow("scheme only") << true << u"https://"_s << u"serverRequired"_s;
        QTest::newRow("empty server") << true << QString() << u"serverRequired"_s;
    }
    void validation()
    {
        QFETCH(bool, server);
        QFETCH(QString, value);
        QFETCH(QString, key);
        // The static functions return a key that doesn't depend on the language; the members
        // called below turn the same key into text. Testing both shows that the two forms agree.
        const auto found =
            server ? ConfigScreenState::_validateServerKey(value) : ConfigScreenState::_validateDescriptionKey(value);
        // An absent result becomes an empty string, which lets one column stand for both outcomes.
        QCOMPARE(found.value_or(QString()), key);
        ConfigScreenState state;
        const auto message = server ? state._validateServer(value) : state._validateDescription(value);
        // A bare state uses the pt-PT set in init(), so the expected text is looked up in that
        // language.
        QCOMPARE(message.value_or(QString()), key.isEmpty() ? QString() : PosText::fromCode(u"pt-PT"_s).config(key));
    }

    void preview_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("preview");
        // Only the scheme and the file name are brought to lower case; the host keeps its
        // capitals.
        QTest::newRow("capitals") << u"HTTPS://Host/SERVICE.ASMX"_s << u"https://Host/service.asmx"_s;
        // The folder "ws" stays and its closing slash is not doubled when service.asmx is added.
        // Plain http is shown as https.
        QTest::newRow("http becomes https") << u"http://loja.pt/ws/"_s << u"https://loja.pt/ws/service.asmx"_s;
        QTest::newRow("empty shows the default")
            << QString() << u"https://"_s + AppConfig::defaultApiHost() + u"/service.asmx"_s;
    }
    void preview()
    {
        QFETCH(QString, server);
        ConfigScreenState state;
        state.setServer(server);
        QTEST(state._apiPreview(), "preview");
    }

    // ------------------------------------------------------------ loading

    void loadingWithoutStoredSettings()
    {
        // The fake preferences are empty here, so these are the values of a first start: one
        // server, the default host, Portuguese, and no PIN, which also means no lock.
        const auto state = loaded();
        QVERIFY(!state->_loading);
        QCOMPARE(ids(state->_apiConfigurations), QStringList{u"api_1"_s});
        QCOMPARE(state->_description, u"API Pardeno"_s);
        QCOMPARE(state->_server, AppConfig::defaultApiHost());
        QCOMPARE(state->_testCountry, TestCountry::pardeno);
        QCOMPARE(state->_languageCode, u"pt-PT"_s);
        QVERIFY(!state->_pinEnabled);
        QVERIFY(!state->isLocked());
    }

    // Loading repairs values that the page can't show: a bare language code gains a region, an
    // unknown one becomes pt-PT, and an unknown active id moves to the first entry.
    void loadingStoredSettings_data()
    {
        QTest::addColumn<QString>("speechLocale");
        QTest::addColumn<QString>("activeId");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("selected");
        QTest::newRow("bare code shows its twin") << u"en"_s << u"b"_s << u"en-GB"_s << u"b"_s;
        QTest::newRow("unknown code shows pt-PT") << u"xx-YY"_s << u"a"_s << u"pt-PT"_s << u"a"_s;
        QTest::newRow("unknown active id picks the first") << u"fr-FR"_s << u"zz"_s << u"fr-FR"_s << u"a"_s;
    }
    void loadingStoredSettings()
    {
        QFETCH(QString, speechLocale);
        QFETCH(QString, activeId);
        AppConfig config = AppConfig::defaults().copyWith(
            activeId, {entry(u"a"_s, u"Loja A"_s, u"a.pt"_s), entry(u"b"_s, u"Loja B"_s, u"b.pt"_s)}, u"a.pt"_s);
        // This and the next three assignments set values to be found again after loading; the
        // language goes through the mapping of the data row, the others must come back unchanged.
        config.speechLocale = speechLocale;
        config.terminal = PosTerminal::balcao;
        config.printerType = PrinterType::ip;
        config.printerIp = u"10.0.0.9"_s;
        store(config);
        const auto state = loaded();
        QTEST(state->_languageCode, "language");
        QTEST(state->_activeApiId.value_or(QString()), "selected");
        QCOMPARE(state->_terminal, PosTerminal::balcao);
        QCOMPARE(state->_printerIp, u"10.0.0.9"_s);
    }

    void failingPinQuestionLocks()
    {
        // Set before loading, because loading is when the state asks whether a PIN exists. No PIN
        // was stored, yet the failed read is taken as "there is one": the page locks instead of
        // opening to someone who may not be allowed in.
        _platform.secureStorage->failReads = true;
        const auto state = loaded();
        QVERIFY(state->_pinEnabled);
        QVERIFY(state->isLocked());
    }

    // ------------------------------------------------------------ save

    void saveWritesTheEditedRecord()
    {
        AppConfig config =
            AppConfig::defaults().copyWith(u"api_1"_s, {entry(u"api_1"_s, u"Loja"_s, u"a.pt"_s)}, u"a.pt"_s);
        // The scale settings and aiMode are not touched below. They must come out of the save as
        // they went in, which shows that saving edits the loaded record and doesn't build a new
        // one from the fields.
        config.scaleComPort = u"COM3"_s;
        config.scaleBaudRate = 19200;
        config.scaleParity = ScaleParity::odd;
        config.scaleProtocol = ScaleProtocol::cas;
        config.aiMode = AiMode::disabled;
        config.aiResource = AiResource::openai;
        config.inputMode = VoiceInputMode::conversation;
        store(config);
        const auto state = loaded();
        // Created after loading, so it counts only what the save emits.
        QSignalSpy closes(state.get(), &ConfigScreenState::closeRequested);

        state->setDescription(u" Loja Nova "_s);
        state->setServer(u"HTTPS://Nova.pt/SERVICE.ASMX"_s);
        // The detour through textOnly has a lasting effect: it replaces OpenAI with iar and
        // conversation with button, and going back to voice doesn't restore them. That is why
        // "iar" and "button" are expected in the JSON.
        state->setResponseMode(ResponseMode::textOnly);
        state->setResponseMode(ResponseMode::voiceAndText);
        state->setTerminal(PosTerminal::varejo);
        state->setLanguageCode(u"en-GB"_s);
        vlRun(state->_save());

        // A successful save asks for the page to be closed exactly once.
        QCOMPARE(closes.size(), 1);
        const QJsonObject json = stored();
        const QJsonArray entries = json.value(u"apiConfigurations"_s).toArray();
        QCOMPARE(entries.size(), 1);
        const QJsonObject edited = entries.first().toObject();
        QCOMPARE(edited.value(u"description"_s).toString(), u"Loja Nova"_s);
        // The scheme and path are gone while the host keeps its capitals.
        QCOMPARE(edited.value(u"server"_s).toString(), u"Nova.pt"_s);
        QCOMPARE(edited.value(u"useHttps"_s), QJsonValue(true));
        QCOMPARE(json.value(u"activeApiId"_s).toString(), u"api_1"_s);
        // The active entry's server is also written at the top level of the record, so both places
        // must change together.
        QCOMPARE(json.value(u"server"_s).toString(), u"Nova.pt"_s);
        QCOMPARE(json.value(u"scaleComPort"_s).toString(), u"COM3"_s);
        QCOMPARE(json.value(u"scaleBaudRate"_s).toInt(), 19200);
        QCOMPARE(json.value(u"scaleParity"_s).toString(), u"odd"_s);
        QCOMPARE(json.value(u"scaleProtocol"_s).toString(), u"cas"_s);
        QCOMPARE(json.value(u"aiMode"_s).toString(), u"disabled"_s);
        QCOMPARE(json.value(u"aiResource"_s).toString(), u"iar"_s);
        QCOMPARE(json.value(u"inputMode"_s).toString(), u"button"_s);
        QCOMPARE(json.value(u"terminal"_s).toString(), u"varejo"_s);
        QCOMPARE(json.value(u"speechLocale"_s).toString(), u"en-GB"_s);
        // The language in use follows the choice as well, so texts switch without a restart.
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"en-GB"_s));
        QVERIFY(!state->_saving);
    }

    void saveRefusesInvalidFieldsAndSurvivesAFailingStore()
    {
        const auto state = loaded();
        QSignalSpy closes(state.get(), &ConfigScreenState::closeRequested);
        QSignalSpy snacks(state.get(), &ConfigScreenState::snackRequested);

        // Both fields are wrong at once. The save must report both and not stop at the first, so
        // the user sees everything there is to correct.
        state->setDescription(u"  "_s);
        state->setServer(u"ftp://x"_s);
        vlRun(state->_save());
        QCOMPARE(state->_descriptionErrorKey, std::optional<QString>(u"descriptionRequired"_s));
        QCOMPARE(state->_serverErrorKey, std::optional<QString>(u"serverOnly"_s));
        // A refused save must leave the store untouched. As nothing was stored before, the key
        // being absent also shows that loading the defaults doesn't write them.
        QVERIFY(!_platform.preferences->values.contains(u"app_config"_s));

        state->setDescription(u"Loja"_s);
        state->setServer(u"loja.pt"_s);
        _platform.preferences->failWrites = true;
        vlRun(state->_save());
        QCOMPARE(closes.size(), 0);
        QVERIFY(!state->_saving);
        // The spy has been listening since before the refused save, so one message in total means
        // that invalid fields show at the fields and raise no message of their own.
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(),
                 PosText::fromCode(u"pt-PT"_s).config(u"saveFailed"_s, {{u"error"_s, u"write failed"_s}}));
        // The comparison above would hold even if the text ignored its placeholder, since both
        // sides come from the same function. This makes sure the reason really appears.
        QVERIFY(snacks.first().first().toString().contains(u"write failed"_s));

        // The page stays usable: the next save goes through.
        _platform.preferences->failWrites = false;
        vlRun(state->_save());
        QCOMPARE(closes.size(), 1);
        QCOMPARE(stored().value(u"server"_s).toString(), u"loja.pt"_s);
    }

    // ------------------------------------------------------------ voice and AI

    void effectiveChoices()
    {
        // The effective getters give what applies to the chosen response mode, while _aiResource
        // holds the selected value. The steps build on one another, so their order matters.
        ConfigScreenState state;
        state.setAiResource(AiResource::openai);
        state.setInputMode(VoiceInputMode::conversation);
        QCOMPARE(state._effectiveInputMode(), VoiceInputMode::conversation);
        QVERIFY(!state._voiceReadingEnabled()); // OpenAI reads with its own voice

        state.setResponseMode(ResponseMode::textOnly);
        QCOMPARE(state._effectiveAiResource(), AiResource::iar);
        QCOMPARE(state._effectiveInputMode(), VoiceInputMode::button);
        QVERIFY(!state._voiceReadingEnabled());

        state.setResponseMode(ResponseMode::voiceAndText);
        // This looks at the field itself: textOnly overwrote the earlier OpenAI choice and didn't
        // just hide it. Conversation is gone too, and both have to be chosen again.
        QCOMPARE(state._aiResource, AiResource::iar);
        QCOMPARE(state._effectiveInputMode(), VoiceInputMode::button);
        state.setAiResource(AiResource::googleSpeech);
        state.setInputMode(VoiceInputMode::conversation);
        QCOMPARE(state._effectiveInputMode(), VoiceInputMode::conversation);
        // With this resource the spoken answer uses the device's voice, so the voice choice
        // applies, unlike with OpenAI above.
        QVERIFY(state._voiceReadingEnabled());
    }

    void voicesOffered_data()
    {
        QTest::addColumn<QList<SpeechVoice>>("engine");
        QTest::addColumn<QStringList>("offered");
        // Without a voice from Portugal the Brazilian ones are offered. The order is by name:
        // sorted by id, "pt-BR::Zeca" would come before "pt_BR::Ana", because the hyphen sorts
        // below the underscore.
        QTest::newRow("only Brazilian voices")
            << QList<SpeechVoice>{{u"Zeca"_s, u"pt-BR"_s}, {u"Ana"_s, u"pt_BR"_s}, {u"Emma"_s, u"en-GB"_s}}
            << QStringList{u"pt_BR::Ana"_s, u"pt-BR::Zeca"_s};
        // As soon as one voice from Portugal exists the Brazilian ones are dropped. Both spellings
        // of the locale, pt_PT and pt-PT, count as Portugal.
        QTest::newRow("a Portuguese voice alone")
            << QList<SpeechVoice>{{u"Zeca"_s, u"pt-BR"_s}, {u"Rita"_s, u"pt_PT"_s}, {u"Joana"_s, u"pt-PT"_s}}
            << QStringList{u"pt-PT::Joana"_s, u"pt_PT::Rita"_s};
        // Names and locales are trimmed before they are judged, so " Rita " becomes a usable entry
        // while a name or locale of blanks removes its voice.
        QTest::newRow("blank names and locales never")
            << QList<SpeechVoice>{{u"  "_s, u"pt-PT"_s}, {u"Rui"_s, u" "_s}, {u" Rita "_s, u" pt-PT "_s}}
            << QStringList{u"pt-PT::Rita"_s};
        QTest::newRow("other languages never") << QList<SpeechVoice>{{u"Hans"_s, u"de-DE"_s}} << QStringList{};
    }
    void voicesOffered()
    {
        QFETCH(QList<SpeechVoice>, engine);
        _components.speech->availableVoices = engine;
        ConfigScreenState state;
        // Called directly on a state without stored settings, so the language that filters the
        // voices is pt-PT.
        vlRun(state._loadVoices());
        QTEST(voiceIds(state._voices), "offered");
        QVERIFY(!state._loadingVoices);
    }

    void storedVoiceAndLanguageChange()
    {
        _components.speech->availableVoices = {{u"Joana"_s, u"pt-PT"_s}, {u"Emma"_s, u"en-GB"_s}};
        AppConfig config;
        config.ttsVoiceName = u"Joana"_s;
        config.ttsVoiceLocale = u"pt-PT"_s;
        store(config);
        const auto state = loaded();
        // The id is put together from the stored locale and name, and it counts as selected
        // because the engine lists that voice.
        QCOMPARE(state->_selectedVoiceId(), u"pt-PT::Joana"_s);

        // A stored voice that is not listed shows as automatic but is kept.
        state->_ttsVoiceName = u"Gone"_s;
        QCOMPARE(state->_selectedVoiceId(), QString());
        // Keeping the name matters when a voice is missing only for now: saving other settings
        // must not erase the choice.
        QCOMPARE(state->_buildConfig().ttsVoiceName, std::optional<QString>(u"Gone"_s));

        state->_selectVoice(u"pt-PT::Joana"_s);
        state->setLanguageCode(u"en-GB"_s);
        QVERIFY(!state->_ttsVoiceName); // cleared at once
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"en-GB"_s));
        // The language setter starts a reload that ends later. QTRY_VERIFY runs the event loop
        // until the flag drops or its timeout passes; comparing at once could still see the
        // Portuguese list.
        QTRY_VERIFY(!state->_loadingVoices);
        QCOMPARE(voiceIds(state->_voices), QStringList{u"en-GB::Emma"_s});
        state->_selectVoice(u"en-GB::Emma"_s);
        QCOMPARE(state->_ttsVoiceName, std::optional<QString>(u"Emma"_s));
        // An empty id is the automatic choice, and it clears the stored name instead of storing an
        // empty one.
        state->_selectVoice(QString());
        QVERIFY(!state->_ttsVoiceName);
    }

    // The sentences belong to languages and not to regions: fr-BE gets the French one and de-AT
    // the German one.
    void voiceSample_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("pt-BR") << u"pt-BR"_s << u"Olá. Esta é a voz escolhida para o assistente."_s;
        QTest::newRow("es-419") << u"es-419"_s << u"Hola. Esta es la voz elegida para el asistente."_s;
        QTest::newRow("ca-ES") << u"ca-ES"_s << u"Hola. Aquesta és la veu escollida per a l’assistent."_s;
        QTest::newRow("fr-BE") << u"fr-BE"_s << u"Bonjour. Voici la voix choisie pour l’assistant."_s;
        QTest::newRow("en-US") << u"en-US"_s << u"Hello. This is the selected assistant voice."_s;
        QTest::newRow("de-AT") << u"de-AT"_s << u"Hallo. Dies ist die ausgewählte Stimme für den Assistenten."_s;
        QTest::newRow("ga-IE") << u"ga-IE"_s << u"Dia duit. Seo é an guth roghnaithe don chúntóir."_s;
        QTest::newRow("nl-BE") << u"nl-BE"_s << u"Hallo. Dit is de gekozen stem voor de assistent."_s;
        QTest::newRow("no sentence of its own") << u"ja-JP"_s << u"Olá. Esta é a voz escolhida para o assistente."_s;
        // Case counts: "en-gb" isn't recognised as English and gets the Portuguese sentence, just
        // like a language without one.
        QTest::newRow("compared exactly") << u"en-gb"_s << u"Olá. Esta é a voz escolhida para o assistente."_s;
    }
    void voiceSample()
    {
        QFETCH(QString, code);
        QTEST(ConfigScreenState::_voiceSample(code), "sentence");
    }

    void previewSpeaksTheSampleOrSaysItFailed()
    {
        ConfigScreenState state;
        QSignalSpy snacks(&state, &ConfigScreenState::snackRequested);
        state._ttsVoiceName = u"Joana"_s;
        vlRun(state._previewVoice());
        // Exactly one sentence was spoken, in the language of the page, and the chosen voice was
        // handed to the speech engine.
        QCOMPARE(_components.speech->spoken, QStringList{ConfigScreenState::_voiceSample(u"pt-PT"_s)});
        QCOMPARE(_components.speech->voice, u"Joana"_s);
        QCOMPARE(snacks.size(), 0);

        _components.speech->fail = true;
        vlRun(state._previewVoice());
        // The flag has to drop after a failure too, or it would keep saying that a sample is
        // playing.
        QVERIFY(!state._previewingVoice);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), PosText::fromCode(u"pt-PT"_s).config(u"voiceError"_s));
    }

    // ------------------------------------------------------------ printers

    void pairedPrintersAndTheStoredName()
    {
        // The list holds only the address ending in 01 while the settings name the one ending in
        // 09, as when a printer has been unpaired since the last save.
        _components.bluetoothPrinter->devices = {{u"Cozinha"_s, u"AA:00:00:00:00:01"_s}};
        AppConfig config;
        config.bluetoothPrinterMac = u"AA:00:00:00:00:09"_s;
        config.bluetoothPrinterName = u"Balcão"_s;
        store(config);
        const auto state = loaded();
        // loaded() is enough to fill this list; the tests don't ask for it separately.
        QCOMPARE(state->_pairedPrinters.size(), 1);
        QVERIFY(!state->_loadingPrinters);

        // The stored, unlisted printer keeps its name.
        AppConfig built = state->_buildConfig();
        QCOMPARE(built.bluetoothPrinterMac, std::optional<QString>(u"AA:00:00:00:00:09"_s));
        QCOMPARE(built.bluetoothPrinterName, std::optional<QString>(u"Balcão"_s));
        // A listed one writes its listed name.
        state->setSelectedPrinterMac(u"AA:00:00:00:00:01"_s);
        // The name follows the address: looked up in the list when it is there, otherwise taken
        // from the stored settings.
        QCOMPARE(state->_buildConfig().bluetoothPrinterName, std::optional<QString>(u"Cozinha"_s));

        // A failing list keeps what was listed and says so.
        QSignalSpy snacks(state.get(), &ConfigScreenState::snackRequested);
        _components.bluetoothPrinter->failList = true;
        vlRun(state->_loadPairedPrinters());
        QVERIFY(!state->_loadingPrinters);
        // The old entry is still there after the failure, so the user can go on choosing from it.
        QCOMPARE(state->_pairedPrinters.size(), 1);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), PosText::fromCode(u"pt-PT"_s).config(u"printerListError"_s));
    }

    // ------------------------------------------------------------ PIN

    void switchingThePinOnAndCancelling()
    {
        // Both questions keep their default answer of false, so the dialog for creating a PIN is
        // cancelled.
        Question verify;
        Question create;
        const auto state = loaded(&verify, &create);
        vlRun(state->_setConfigurationPinEnabled(true));
        QCOMPARE(create.asked, 1);
        QVERIFY(!state->_pinEnabled);
        QVERIFY(!state->_pinBusy);
        // A new service object reads the storage again, so this checks what was stored and not
        // just the state's own flag.
        QVERIFY(!vlRun(ConfigurationPinService().isEnabled()));
    }

    void switchingThePinOffAndCancellingKeepsIt()
    {
        // Stored before loading, which is what makes the page open locked and ask at once.
        setPin(u"1234"_s);
        Question verify;
        const auto locked = loaded(&verify);
        QCOMPARE(verify.asked, 1); // asked by itself once the page is drawn
        QVERIFY(locked->isLocked());
        // Asking by hand opens a second prompt. It is cancelled as well, so the page stays locked
        // and can be tried again.
        vlRun(locked->_unlockConfiguration());
        QCOMPARE(verify.asked, 2);
        QVERIFY(locked->isLocked());

        verify.answer = true;
        Question create;
        // A second page sharing the same question: this time the opening prompt is answered, and
        // the page starts unlocked.
        const auto state = loaded(&verify, &create);
        QVERIFY(!state->isLocked());

        verify.answer = false;
        // Switching the PIN off needs the PIN itself, even on a page that is already unlocked.
        // Cancelling leaves both the switch and the stored PIN as they were.
        vlRun(state->_setConfigurationPinEnabled(false));
        QVERIFY(state->_pinEnabled);
        QVERIFY(vlRun(ConfigurationPinService().isEnabled()));

        verify.answer = true;
        vlRun(state->_setConfigurationPinEnabled(false));
        QVERIFY(!state->_pinEnabled);
        QVERIFY(!vlRun(ConfigurationPinService().isEnabled()));
    }

    void busyFlagKeepsPinFlowsApart()
    {
        setPin(u"1234"_s);
        Question verify;
        verify.answer = true;
        Question create;
        bool busyWhileAsked = false;
        const auto state = loaded(&verify, &create);
        // Set only after loading because the lambda needs the finished state. The flag is sampled
        // inside the dialog, since it has dropped again once the call returns.
        create.whileOpen = [&] { busyWhileAsked = state->_pinBusy; };
        vlRun(state->_changeConfigurationPin());
        QVERIFY(busyWhileAsked);
        // One prompt came from opening the page and one from the change, which asks for the old
        // PIN before the new one.
        QCOMPARE(verify.asked, 2);
        QCOMPARE(create.asked, 1);
        QVERIFY(!state->_pinBusy);
        // The new PIN was cancelled, as create still answers false, and the old one remains in
        // force.
        QVERIFY(state->_pinEnabled);
    }

    void storeFailureWhileRemovingFreesTheSwitch()
    {
        setPin(u"1234"_s);
        Question verify;
        verify.answer = true;
        const auto state = loaded(&verify);
        QSignalSpy snacks(state.get(), &ConfigScreenState::snackRequested);
        // Set after loading, so the PIN is read and accepted normally and only its removal fails.
        _platform.secureStorage->failWrites = true;
        vlRun(state->_setConfigurationPinEnabled(false));
        QVERIFY(!state->_pinBusy);
        QVERIFY(state->_pinEnabled); // the digest is still there
        // The failure doesn't lock the page again: the user has already given the PIN.
        QVERIFY(!state->isLocked());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), PosText::fromCode(u"pt-PT"_s).serverError());
    }

    void goingToTheBackgroundLocks_data()
    {
        QTest::addColumn<int>("lifecycle");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("locked");
        QTest::newRow("hidden") << int(AppLifecycleState::hidden) << true << true;
        QTest::newRow("paused") << int(AppLifecycleState::paused) << true << true;
        QTest::newRow("detached") << int(AppLifecycleState::detached) << true << true;
        // An inactive app isn't yet in the background, so a passing loss of focus must not ask for
        // the PIN again.
        QTest::newRow("inactive") << int(AppLifecycleState::inactive) << true << false;
        // Without a PIN there is nothing to unlock with, so the page must stay open.
        QTest::newRow("hidden without a PIN") << int(AppLifecycleState::hidden) << false << false;
    }
    void goingToTheBackgroundLocks()
    {
        QFETCH(int, lifecycle);
        QFETCH(bool, pin);
        if (pin)
            setPin(u"1234"_s);
        Question verify;
        verify.answer = true;
        const auto state = loaded(&verify);
        QVERIFY(!state->isLocked());
        // One with a PIN, from the prompt on opening, and zero without. Comparing with this number
        // works for both kinds of row.
        const int asked = verify.asked;
        AppLifecycle::instance().report(AppLifecycleState(lifecycle));
        // Checked right after the report with no event loop in between, so the lock has to take
        // effect while the state change is being delivered.
        QTEST(state->isLocked(), "locked");
        QCOMPARE(verify.asked, asked); // no prompt opens by itself
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its generated moc code included in that same
// file, after the class.
QTEST_MAIN(TestConfigScreenState)
#include "tst_config_screen_state.moc"
