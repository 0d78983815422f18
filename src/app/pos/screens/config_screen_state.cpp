/*
 * Holds an editable copy of the device settings and runs the slow work around it: reading and
 * writing the store, listing voices and paired printers, speaking a sample and asking for the PIN.
 * Loading fills the fields and then builds a reference record from them; saving builds the same
 * kind of record again, and comparing the two tells whether anything was edited. Coroutines keep a
 * QPointer to the object because the page can be destroyed while they wait. The interface language
 * is the exception to edit first, store later: it reaches the whole application when chosen, so
 * every way out must either keep it or put the earlier one back.
 */
#include "pos/screens/config_screen_state.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/settings/config_service.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/speech_engine.h"
#include "pos/core/pos_tts_service.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString normVoiceCode(const QString &code)
{
    return PosLocaleCatalog::normalizeLocaleCode(code);
}

// The text before the first hyphen: "es-419" gives "es", and a code without a hyphen comes back
// whole.
QString languagePart(const QString &normalized)
{
    return normalized.section(u'-', 0, 0);
}

// The record as far as the user edits it: the printer's name follows the chosen address and
// the paired list, which may be read after the page opened.
AppConfig comparable(AppConfig config)
{
    config.bluetoothPrinterName.reset();
    return config;
}

// Puts back an interface language (none: following the device).
void restoreLanguage(const std::optional<QString> &code)
{
    // Stops here when the wanted choice is already in force, so the application is not relabelled
    // for nothing.
    if (PosLocaleController::configuredCode() == code)
        return;
    if (code)
        PosLocaleController::useConfiguredCode(*code);
    else
        PosLocaleController::followDevice();
}

// The error text a failing store gave, for the snack bar.
QString failureDetail(const std::exception &error)
{
    // A platform error without a detail is shown by its component's name, so the message does not
    // end up empty for want of a detail.
    if (const auto *platform = dynamic_cast<const PlatformError *>(&error))
        return platform->detail().isEmpty() ? platform->component() : platform->detail();
    return QString::fromUtf8(error.what());
}

} // namespace

ConfigScreenState::ConfigScreenState(QObject *parent) : QObject(parent)
{
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &ConfigScreenState::_lifecycleChanged);
}

ConfigScreenState::~ConfigScreenState()
{
    // However the page went (a caller's own back control, a sign-out, the window), a language
    // that was only previewed does not outlive it. Not from here: relabelling the application
    // reaches every page, and the page may be going with whatever holds it. Whoever applied a
    // language since (a caller reading the stored settings) keeps it.
    if (_languageBeforePreview) {
        // The locale controller is the timer's context because this object is gone when the timer
        // fires on a later pass of the event loop. For the same reason both values are copied into
        // the lambda instead of being read from members.
        QTimer::singleShot(0, &PosLocaleController::instance(),
                           [before = *_languageBeforePreview, previewed = _previewedCode] {
                               if (PosLocaleController::configuredCode() == previewed)
                                   restoreLanguage(before);
                           });
    }
    // The engine comes from the platform registry and not from this page, so a sample would go on
    // speaking after the page closed.
    if (SpeechEngine *engine = PlatformRegistry::speech())
        engine->stop();
}

// Set both dialogs before _loadConfig runs: ask() answers false for a missing dialog, so a page
// protected by a PIN would open locked and its first unlocking would fail without any question.
void ConfigScreenState::setPinDialogs(PinQuestion verify, PinQuestion create)
{
    _verifyPin = std::move(verify);
    _createPin = std::move(create);
}

PosText ConfigScreenState::_strings() const
{
    return PosText::fromCode(_languageCode);
}

void ConfigScreenState::changeState(const std::function<void()> &change)
{
    // The change is complete before the signal goes out, so a listener reading the fields sees one
    // consistent state and redraws once, however many fields the change touched.
    change();
    Q_EMIT changed();
}

// ---------------------------------------------------------------- loading

QCoro::Task<> ConfigScreenState::_loadConfig()
{
    QPointer<ConfigScreenState> self(this);
    std::optional<AppConfig> stored;
    try {
        ConfigService settings;
        auto reading = settings.load();
        stored = co_await std::move(reading);
    } catch (const std::exception &) {
        // Unreadable settings show the defaults, as missing ones do.
        stored = std::nullopt;
    }
    bool pinEnabled = true;
    try {
        auto asking = _pinService.isEnabled();
        pinEnabled = co_await std::move(asking);
    } catch (const std::exception &) {
        pinEnabled = true; // a failing question keeps the page locked
    }
    if (!self)
        co_return;

    // With no stored record the other fields keep the defaults of their declarations; only the
    // server list has to be given its one starting entry.
    if (!stored) {
        _testCountry = TestCountry::pardeno;
        _apiConfigurations = {ApiConfiguration(u"api_1"_s, u"API Pardeno"_s, AppConfig::defaultApiHost(), true)};
        _selectApi(u"api_1"_s, false, false);
    } else {
        const AppConfig &c = *stored;
        _apiConfigurations = c.normalizedApiConfigurations();
        // The edit fields are still blank here, so preserveCurrent must be off: with no active id
        // yet, the merge would take the entry "api_1" and rebuild it from those blanks, with the
        // description "POS". No signal is needed either, as changed() follows once everything is
        // read.
        _selectApi(c.activeApi().id(), false, false);
        _showUpdates = c.showUpdates;
        _allowBiometricLogin = c.allowBiometricLogin;
        _biometricLoginMode = c.biometricLoginMode;
        _testCountry = TestCountry::pardeno;
        _printerType = c.printerType;
        _printerPaperSize = c.printerPaperSize;
        _selectedPrinterMac = c.bluetoothPrinterMac;
        _storedPrinterMac = c.bluetoothPrinterMac;
        _storedPrinterName = c.bluetoothPrinterName;
        _printerIp = c.printerIp.value_or(QString());
        _terminal = c.terminal;
        _scaleComPort = c.scaleComPort;
        _scaleBaudRate = QString::number(c.scaleBaudRate);
        _scaleParity = c.scaleParity;
        _scaleProtocol = c.scaleProtocol;
        _aiMode = c.aiMode;
        _aiModelProfile = c.aiModelProfile;
        _languageCode =
            PosLocaleCatalog::normalizeVisibleConfiguredCode(PosLocaleCatalog::normalizeConfiguredCode(c.speechLocale));
        _aiResource = c.aiResource;
        _inputMode = c.inputMode;
        _responseMode = c.responseMode;
        _ttsVoiceName = c.ttsVoiceName;
        _ttsVoiceLocale = c.ttsVoiceLocale;
    }
    // Built from the fields and not taken from the stored record, so whatever _buildConfig adjusts
    // (trimmed text, a forced input mode, a replaced baud rate) does not count as an edit by the
    // user. It has to come after the last field is filled.
    _loadedConfig = comparable(_buildConfig());
    changeState([&] {
        _pinEnabled = pinEnabled;
        // Without a PIN the page starts open; with one it stays locked until _unlockConfiguration
        // gets a yes.
        _unlocked = !pinEnabled;
        _loading = false;
    });

    // The lambda receives the pointer as a parameter because parameters are copied into the
    // coroutine's frame, while a capture would live in the lambda object, which is destroyed at
    // the end of this statement.
    if (pinEnabled) {
        // The PIN prompt opens once the locked view has been drawn; the voices do not wait for it.
        [](QPointer<ConfigScreenState> state) -> QCoro::Task<> {
            auto frame = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(frame);
            if (!state)
                co_return;
            auto unlocking = state->_unlockConfiguration();
            co_await std::move(unlocking);
        }(self);
    }
    auto voices = _loadVoices(false);
    co_await std::move(voices);
    if (!self)
        co_return;
    // The type is read after the wait for the voices, so a choice made meanwhile counts. If that
    // choice already started a reading, _loadPairedPrinters returns at once.
    if (_printerType == PrinterType::bluetooth) {
        auto printers = _loadPairedPrinters();
        co_await std::move(printers);
    }
}

// ---------------------------------------------------------------- servers

QString ConfigScreenState::_apiPreview() const
{
    // An empty address previews the default host, but _validateServerKey still refuses it when
    // saving.
    QString server = ApiConfiguration::normalizeServer(_server);
    if (server.isEmpty())
        server = AppConfig::defaultApiHost();
    return u"https://"_s + server + u"/service.asmx"_s;
}

// Merges the description and server being typed into a copy of the list, keeping its order. With
// "api_1" and "api_2" listed and "api_2" active, the first is only normalised and the second is
// rebuilt from the edit fields. Callers that switch, add, delete or save start from this copy, or
// the text typed last would be lost.
QList<ApiConfiguration> ConfigScreenState::_updatedApiConfigurations() const
{
    const QString id = _activeApiId.value_or(u"api_1"_s);
    const QString description = _description.trimmed().isEmpty() ? u"POS"_s : _description.trimmed();
    const ApiConfiguration edited = ApiConfiguration(id, description, _server.trimmed(), true).normalized(id);
    QList<ApiConfiguration> list;
    bool found = false;
    for (const ApiConfiguration &entry : _apiConfigurations) {
        if (entry.id() == id) {
            list.append(edited);
            found = true;
        } else {
            list.append(entry.normalized());
        }
    }
    // An active entry missing from the list is added, so the result holds at least one entry;
    // _buildConfig relies on that when it falls back to the first.
    if (!found)
        list.append(edited);
    return list;
}

void ConfigScreenState::_selectApi(const QString &id, bool preserveCurrent, bool rebuild)
{
    QList<ApiConfiguration> list;
    // preserveCurrent keeps what was typed for the entry being left. It must happen before the
    // fields below are overwritten with the chosen entry.
    if (preserveCurrent) {
        list = _updatedApiConfigurations();
    } else {
        for (const ApiConfiguration &entry : std::as_const(_apiConfigurations))
            list.append(entry.normalized());
    }
    if (list.isEmpty())
        return;
    const auto found =
        std::find_if(list.cbegin(), list.cend(), [&](const ApiConfiguration &e) { return e.id() == id; });
    // An unknown id selects the first entry, so the active id names an entry of the list.
    const ApiConfiguration chosen = found != list.cend() ? *found : list.first();
    _apiConfigurations = list;
    _activeApiId = chosen.id();
    _description = chosen.description();
    _server = chosen.server();
    if (rebuild)
        Q_EMIT changed();
}

void ConfigScreenState::_addApi()
{
    QList<ApiConfiguration> list = _updatedApiConfigurations();
    // Counting starts after the list's size and skips numbers in use, since deletions leave gaps.
    // With "api_1" and "api_3" left, the size gives 3, which is taken, so the new entry is "api_4"
    // and is described as "API 4".
    qsizetype n = list.size() + 1;
    const auto taken = [&](qsizetype number) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&](const ApiConfiguration &e) { return e.id() == u"api_"_s + QString::number(number); });
    };
    while (taken(n))
        ++n;
    const QString id = u"api_"_s + QString::number(n);
    const ApiConfiguration added =
        ApiConfiguration(id, u"API "_s + QString::number(n), AppConfig::defaultApiHost(), true).normalized(id);
    changeState([&] {
        list.append(added);
        _apiConfigurations = list;
        _activeApiId = added.id();
        _description = added.description();
        _server = added.server();
    });
}

void ConfigScreenState::_deleteApi(const QString &id)
{
    // The last server cannot be deleted, as the page needs one to edit.
    if (_apiConfigurations.size() <= 1)
        return;
    QList<ApiConfiguration> list = _updatedApiConfigurations();
    list.removeIf([&](const ApiConfiguration &e) { return e.id() == id; });
    // Entries that share the id go together, so the list can come out empty although it held more
    // than one; then nothing is changed.
    if (list.isEmpty())
        return;
    // The first entry left becomes the active one, whichever was deleted: removing "api_2" from
    // three entries selects "api_1". The edit fields must change together with the active id, or
    // the next merge would write the old text into the new entry.
    changeState([&] {
        _apiConfigurations = list;
        _activeApiId = list.first().id();
        _description = list.first().description();
        _server = list.first().server();
    });
}

std::optional<QString> ConfigScreenState::_validateDescriptionKey(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return u"descriptionRequired"_s;
    // The length is counted after trimming, so 15 characters with spaces around them pass and 16
    // do not.
    if (trimmed.size() > maxDescription)
        return u"maxCharacters"_s;
    return std::nullopt;
}

std::optional<QString> ConfigScreenState::_validateServerKey(const QString &value)
{
    const QString server = ApiConfiguration::normalizeServer(value);
    if (server.isEmpty())
        return u"serverRequired"_s;
    // The check runs on the normalised address, so only a scheme still present after
    // normalizeServer is refused.
    if (server.contains(u"://"_s))
        return u"serverOnly"_s;
    return std::nullopt;
}

std::optional<QString> ConfigScreenState::_validateDescription(const QString &value) const
{
    const auto key = _validateDescriptionKey(value);
    return key ? std::optional<QString>(_strings().config(*key)) : std::nullopt;
}

std::optional<QString> ConfigScreenState::_validateServer(const QString &value) const
{
    const auto key = _validateServerKey(value);
    return key ? std::optional<QString>(_strings().config(*key)) : std::nullopt;
}

void ConfigScreenState::setDescription(const QString &text)
{
    // Text equal to the one held emits nothing, so an input that is refreshed on changed() and
    // reports its text back does not start a loop.
    if (text != _description)
        changeState([&] { _description = text; });
}

void ConfigScreenState::setServer(const QString &text)
{
    if (text != _server)
        changeState([&] { _server = text; });
}

// ---------------------------------------------------------------- plain settings

void ConfigScreenState::setPrinterType(PrinterType type)
{
    if (type == _printerType)
        return;
    changeState([&] { _printerType = type; });
    if (type == PrinterType::bluetooth) {
        // The task is not awaited: a QCoro task starts running when called and goes on after its
        // handle is dropped. The early return above keeps a repeated tap on the same type from
        // reading the list again.
        auto loading = _loadPairedPrinters();
        Q_UNUSED(loading);
    }
}

void ConfigScreenState::setPrinterPaperSize(PrinterPaperSize size)
{
    changeState([&] { _printerPaperSize = size; });
}

void ConfigScreenState::setSelectedPrinterMac(const QString &address)
{
    // An empty address means no printer and is held as an absent value, which _buildConfig
    // compares with the stored one.
    changeState([&] { _selectedPrinterMac = address.isEmpty() ? std::nullopt : std::optional<QString>(address); });
}

void ConfigScreenState::setPrinterIp(const QString &text)
{
    if (text != _printerIp)
        changeState([&] { _printerIp = text; });
}

void ConfigScreenState::setTerminal(PosTerminal terminal)
{
    changeState([&] { _terminal = terminal; });
}

void ConfigScreenState::setAllowBiometricLogin(bool on)
{
    changeState([&] { _allowBiometricLogin = on; });
}

void ConfigScreenState::setBiometricLoginMode(BiometricLoginMode mode)
{
    changeState([&] { _biometricLoginMode = mode; });
}

void ConfigScreenState::setShowUpdates(bool on)
{
    changeState([&] { _showUpdates = on; });
}

void ConfigScreenState::setTestCountry(TestCountry country)
{
    changeState([&] { _testCountry = country; });
}

// ---------------------------------------------------------------- printer

QCoro::Task<> ConfigScreenState::_loadPairedPrinters()
{
    // One reading at a time; the flag is cleared below on success and on failure alike, otherwise
    // no later reading could start.
    if (_loadingPrinters)
        co_return;
    QPointer<ConfigScreenState> self(this);
    changeState([&] { _loadingPrinters = true; });
    QList<BluetoothDevice> devices;
    bool failed = false;
    try {
        BluetoothPrinterLink *link = PlatformRegistry::bluetoothPrinter();
        // A missing Bluetooth component is thrown here so that it takes the same path as a listing
        // that fails: flag cleared, message shown.
        if (!link)
            throw PlatformError(PlatformError::Kind::MissingComponent,
                                QLatin1String(PlatformComponent::BluetoothPrinter));
        auto listing = link->pairedDevices();
        devices = co_await std::move(listing);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    changeState([&] {
        _loadingPrinters = false;
        // After a failure the earlier list stays, so a printer already offered can still be chosen
        // and keeps its name.
        if (!failed)
            _pairedPrinters = devices;
    });
    if (failed)
        Q_EMIT snackRequested(_strings().config(u"printerListError"_s));
}

// ---------------------------------------------------------------- voice and AI

AiResource ConfigScreenState::_effectiveAiResource() const
{
    return _responseMode == ResponseMode::textOnly ? AiResource::iar : _aiResource;
}

VoiceInputMode ConfigScreenState::_effectiveInputMode() const
{
    // Only the button is possible with text-only answers or the iar resource, whatever _inputMode
    // holds.
    if (_responseMode == ResponseMode::textOnly || _aiResource == AiResource::iar)
        return VoiceInputMode::button;
    return _inputMode;
}

bool ConfigScreenState::_voiceReadingEnabled() const
{
    // Text-only answers are never read aloud. Past this line the effective resource is simply the
    // chosen one, and openai is the one that offers no choice of voice here.
    if (_responseMode == ResponseMode::textOnly)
        return false;
    return _effectiveAiResource() != AiResource::openai;
}

void ConfigScreenState::setAiResource(AiResource resource)
{
    changeState([&] {
        _aiResource = resource;
        if (resource == AiResource::iar)
            _inputMode = VoiceInputMode::button;
    });
}

void ConfigScreenState::setInputMode(VoiceInputMode mode)
{
    changeState([&] { _inputMode = mode; });
}

void ConfigScreenState::setResponseMode(ResponseMode mode)
{
    changeState([&] {
        _responseMode = mode;
        // The fields themselves are overwritten, not just their effective values, so going back to
        // spoken answers leaves iar and the button selected and does not bring the earlier choices
        // back.
        if (mode == ResponseMode::textOnly) {
            _aiResource = AiResource::iar;
            _inputMode = VoiceInputMode::button;
        }
    });
}

void ConfigScreenState::setAiModelProfile(AiModelProfile profile)
{
    changeState([&] { _aiModelProfile = profile; });
}

void ConfigScreenState::setLanguageCode(const QString &code)
{
    if (code.isEmpty() || code == _languageCode)
        return;
    // Only the first choice is recorded. With Spanish in force, picking French and then German
    // still returns to Spanish. The code must be read before useConfiguredCode replaces it.
    if (!_languageBeforePreview)
        _languageBeforePreview = PosLocaleController::configuredCode();
    changeState([&] { _languageCode = code; });
    PosLocaleController::useConfiguredCode(code);
    // Read back from the controller instead of copied from the argument, because the destructor
    // compares it with what the controller holds, which may be written differently.
    _previewedCode = PosLocaleController::configuredCode();
    // The chosen voice belongs to the previous language, so the selection is cleared along with
    // the new reading.
    auto loading = _loadVoices(true);
    Q_UNUSED(loading);
}

QCoro::Task<> ConfigScreenState::_loadVoices(bool clearSelection)
{
    QPointer<ConfigScreenState> self(this);
    const QString speech = PosLocaleCatalog::normalizeSpeechCode(_languageCode);
    // Numbers this reading. If the language changes twice quickly, reading 1 may answer after
    // reading 2 has begun; it then finds 2 in the counter and leaves without touching the list or
    // the loading flag, which reading 2 will clear.
    const int generation = ++_voiceGeneration;
    changeState([&] {
        if (clearSelection) {
            _ttsVoiceName.reset();
            _ttsVoiceLocale.reset();
        }
        _loadingVoices = true;
    });
    QList<SpeechVoice> listed;
    bool failed = false;
    try {
        SpeechEngine *engine = PlatformRegistry::speech();
        if (!engine)
            throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::TextToSpeech));
        auto listing = engine->voices();
        listed = co_await std::move(listing);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || generation != _voiceGeneration)
        co_return;
    // The earlier voices stay listed and no message is shown.
    if (failed) {
        changeState([&] { _loadingVoices = false; });
        co_return;
    }
    const QString wanted = normVoiceCode(speech);
    QList<VoiceOption> exact;
    QList<VoiceOption> other;
    for (const SpeechVoice &voice : std::as_const(listed)) {
        const VoiceOption option{voice.name.trimmed(), voice.locale.trimmed()};
        if (option.name.isEmpty() || option.locale.isEmpty())
            continue;
        const QString locale = normVoiceCode(option.locale);
        if (languagePart(locale) != languagePart(wanted))
            continue;
        // Wanting "pt-PT", a voice for "pt-PT" or a longer code beginning "pt-PT-" is exact,
        // "pt-BR" is only the same language, and "es-ES" was skipped above. The hyphen in the test
        // keeps a code that merely starts with the same letters out.
        if (locale == wanted || locale.startsWith(wanted + u'-'))
            exact.append(option);
        else
            other.append(option);
    }
    // Voices of other regions are offered only when the wanted region has none. The stable sort
    // then leaves voices of equal name in the engine's order.
    QList<VoiceOption> result = exact.isEmpty() ? other : exact;
    std::stable_sort(result.begin(), result.end(),
                     [](const VoiceOption &a, const VoiceOption &b) { return a.name < b.name; });
    changeState([&] {
        _voices = result;
        _loadingVoices = false;
    });
}

QString ConfigScreenState::_selectedVoiceId() const
{
    const QString name = _ttsVoiceName.value_or(QString()).trimmed();
    if (name.isEmpty())
        return {};
    const QString locale =
        _ttsVoiceLocale ? _ttsVoiceLocale->trimmed() : PosLocaleCatalog::normalizeSpeechCode(_languageCode);
    const QString id = locale + u"::"_s + name;
    // A stored voice missing from the list shows as no selection, yet _ttsVoiceName keeps it and a
    // save writes it again. So a list that is still loading or failed to load does not erase the
    // user's choice.
    const bool listed =
        std::any_of(_voices.cbegin(), _voices.cend(), [&](const VoiceOption &v) { return v.id() == id; });
    return listed ? id : QString();
}

void ConfigScreenState::_selectVoice(const QString &value)
{
    if (!_voiceReadingEnabled())
        return;
    // An empty value is the entry for no particular voice. An id that matches no listed voice
    // falls through the loop and changes nothing.
    if (value.isEmpty()) {
        changeState([&] {
            _ttsVoiceName.reset();
            _ttsVoiceLocale.reset();
        });
        return;
    }
    for (const VoiceOption &voice : std::as_const(_voices)) {
        if (voice.id() == value) {
            changeState([&] {
                _ttsVoiceName = voice.name;
                _ttsVoiceLocale = voice.locale;
            });
            return;
        }
    }
}

QCoro::Task<> ConfigScreenState::_previewVoice()
{
    if (!_voiceReadingEnabled() || _previewingVoice)
        co_return;
    QPointer<ConfigScreenState> self(this);
    changeState([&] { _previewingVoice = true; });
    const QString speech = PosLocaleCatalog::normalizeSpeechCode(_languageCode);
    // Name and locale are copied before the first wait, so a change made on the page meanwhile
    // cannot mix two voices in one sample.
    const QString voiceName = _ttsVoiceName.value_or(QString());
    const QString voiceLocale = _ttsVoiceLocale.value_or(speech);
    bool failed = false;
    try {
        // The engine can disappear during any of the waits below, hence the guarded pointer and
        // the repeated tests.
        QPointer<SpeechEngine> engine = PlatformRegistry::speech();
        auto preparing = PosTtsService::prepare(engine);
        co_await std::move(preparing);
        if (!engine)
            throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::TextToSpeech));
        // The language is set first with no voice name, so the sample has the right language even
        // when no voice is chosen; a chosen voice then refines it.
        auto language = engine->setVoice(speech, QString());
        co_await std::move(language);
        if (!voiceName.isEmpty() && engine) {
            auto voice = engine->setVoice(voiceLocale, voiceName);
            co_await std::move(voice);
        }
        if (!engine)
            throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::TextToSpeech));
        auto speaking = engine->speak(_voiceSample(speech));
        co_await std::move(speaking);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        Q_EMIT snackRequested(_strings().config(u"voiceError"_s));
    changeState([&] { _previewingVoice = false; });
}

QString ConfigScreenState::_voiceSample(const QString &code)
{
    static const QList<std::pair<QStringList, QString>> samples{
        {{u"pt-PT"_s, u"pt-BR"_s}, u"Olá. Esta é a voz escolhida para o assistente."_s},
        {{u"es-ES"_s, u"es-419"_s}, u"Hola. Esta es la voz elegida para el asistente."_s},
        {{u"ca-ES"_s}, u"Hola. Aquesta és la veu escollida per a l’assistent."_s},
        {{u"gl-ES"_s}, u"Ola. Esta é a voz escollida para o asistente."_s},
        {{u"eu-ES"_s}, u"Kaixo. Hau da laguntzailearentzat aukeratutako ahotsa."_s},
        {{u"fr-FR"_s, u"fr-CH"_s, u"fr-BE"_s}, u"Bonjour. Voici la voix choisie pour l’assistant."_s},
        {{u"it-IT"_s, u"it-CH"_s}, u"Ciao. Questa è la voce scelta per l’assistente."_s},
        {{u"en-GB"_s, u"en-US"_s}, u"Hello. This is the selected assistant voice."_s},
        {{u"de-DE"_s, u"de-CH"_s, u"de-AT"_s}, u"Hallo. Dies ist die ausgewählte Stimme für den Assistenten."_s},
        {{u"ga-IE"_s}, u"Dia duit. Seo é an guth roghnaithe don chúntóir."_s},
        {{u"nl-NL"_s, u"nl-BE"_s}, u"Hallo. Dit is de gekozen stem voor de assistent."_s},
    };
    for (const auto &[codes, sentence] : samples) {
        if (codes.contains(code))
            return sentence;
    }
    // A code not listed gets the first sentence, the Portuguese one, so the order of the table
    // matters.
    return samples.first().second;
}

// ---------------------------------------------------------------- save

AppConfig ConfigScreenState::_buildConfig() const
{
    const QList<ApiConfiguration> list = _updatedApiConfigurations();
    const auto found =
        std::find_if(list.cbegin(), list.cend(), [&](const ApiConfiguration &e) { return e.id() == _activeApiId; });
    const ApiConfiguration active = found != list.cend() ? *found : list.first();

    AppConfig c;
    c.apiConfigurations = list;
    c.activeApiId = active.id();
    c.server = active.server();
    c.useHttps = active.useHttps();
    c.testCountry = _testCountry;
    c.printerType = _printerType;
    c.printerPaperSize = _printerPaperSize;
    c.bluetoothPrinterMac = _selectedPrinterMac;
    // The printer's name has three outcomes: the paired list's name when the address is listed,
    // the stored name when the address is still the stored one, and none otherwise. The middle
    // case keeps the name when Bluetooth is off or the list has not been read; without the last, a
    // new address would be saved under the old printer's name.
    const auto listed = std::find_if(_pairedPrinters.cbegin(), _pairedPrinters.cend(),
                                     [&](const BluetoothDevice &d) { return d.address == _selectedPrinterMac; });
    if (listed != _pairedPrinters.cend())
        c.bluetoothPrinterName = listed->name;
    else if (_selectedPrinterMac && _selectedPrinterMac == _storedPrinterMac)
        c.bluetoothPrinterName = _storedPrinterName;
    const QString ip = _printerIp.trimmed();
    c.printerIp = ip;
    // The effective values are written, so a stored record cannot combine text-only answers with
    // another resource or input mode.
    c.aiResource = _effectiveAiResource();
    c.inputMode = _effectiveInputMode();
    c.responseMode = _responseMode;
    c.speechLocale = _languageCode;
    c.ttsVoiceName = _ttsVoiceName;
    c.ttsVoiceLocale = _ttsVoiceLocale;
    c.aiModelProfile = _aiModelProfile;
    c.terminal = _terminal;
    c.allowBiometricLogin = _allowBiometricLogin;
    c.biometricLoginMode = _biometricLoginMode;
    c.showUpdates = _showUpdates;
    c.aiMode = _aiMode;
    c.scaleComPort = _scaleComPort.trimmed();
    bool ok = false;
    const int baud = _scaleBaudRate.trimmed().toInt(&ok, 10);
    // Text that is not a whole number falls back: " 19200 " is stored as 19200, while "abc" or an
    // empty field becomes 9600.
    c.scaleBaudRate = ok ? baud : 9600;
    c.scaleParity = _scaleParity;
    c.scaleProtocol = _scaleProtocol;
    return c;
}

QCoro::Task<> ConfigScreenState::_save()
{
    if (_saving)
        co_return;
    QPointer<ConfigScreenState> self(this);
    changeState([&] {
        // Keys are kept instead of finished texts, so the messages can be shown in whichever
        // language is being edited.
        _descriptionErrorKey = _validateDescriptionKey(_description);
        _serverErrorKey = _validateServerKey(_server);
    });
    if (_descriptionErrorKey || _serverErrorKey)
        co_return;
    const AppConfig config = _buildConfig();
    if (!config.isComplete()) {
        Q_EMIT snackRequested(_strings().config(u"requiredConfig"_s));
        co_return;
    }
    // Copied before the write, because the choice may change or the page may go while the store is
    // working.
    const QString language = _languageCode;
    // Blocks a second save and also _leave until the store has answered.
    changeState([&] { _saving = true; });
    std::optional<QString> failure;
    try {
        ConfigService settings;
        auto saving = settings.save(config);
        co_await std::move(saving);
    } catch (const std::exception &error) {
        failure = failureDetail(error);
    }
    if (failure) {
        if (!self)
            co_return;
        changeState([&] { _saving = false; });
        Q_EMIT snackRequested(_strings().config(u"saveFailed"_s, {{u"error"_s, *failure}}));
        co_return;
    }
    // Comes before the check on self and uses only the local copy: the record is stored by now, so
    // its language applies even if the page has gone.
    PosLocaleController::useConfiguredCode(language);
    if (!self)
        co_return;
    // The preview is now the stored choice; left set, the destructor would put the old language
    // back. The reference record is renewed for the same moment, so closing finds no unsaved
    // changes.
    _languageBeforePreview.reset();
    _loadedConfig = comparable(config);
    changeState([&] { _saving = false; });
    Q_EMIT closeRequested();
}

// ---------------------------------------------------------------- leaving

bool ConfigScreenState::hasUnsavedChanges() const
{
    // Until the settings are read there is nothing to compare with, so leaving early asks no
    // question.
    if (_loading || !_loadedConfig)
        return false;
    // Whole records are compared instead of noting each edit, so typing a value and then restoring
    // it counts as no change.
    return comparable(_buildConfig()) != *_loadedConfig;
}

QCoro::Task<> ConfigScreenState::_leave()
{
    // A second tap while the question is open is not a second question.
    if (_leaving || _saving)
        co_return;
    QPointer<ConfigScreenState> self(this);
    if (hasUnsavedChanges() && askLeaveUnsaved) {
        _leaving = true;
        bool leave = false;
        try {
            auto asking = askLeaveUnsaved();
            leave = co_await std::move(asking);
        } catch (const std::exception &) {
            // A question that fails counts as staying, which keeps the edits.
            leave = false;
        }
        if (!self)
            co_return;
        _leaving = false;
        if (!leave)
            co_return;
    }
    // The language goes back before the page is asked to close, so the destructor finds no preview
    // to undo.
    _dropLanguagePreview();
    Q_EMIT closeRequested();
}

void ConfigScreenState::_dropLanguagePreview()
{
    if (!_languageBeforePreview)
        return;
    // The value is copied and the field cleared before the language changes, since relabelling
    // reaches every page and anything it sets off must find the preview already ended.
    const std::optional<QString> before = *_languageBeforePreview;
    _languageBeforePreview.reset();
    restoreLanguage(before);
}

// ---------------------------------------------------------------- configuration PIN

QCoro::Task<bool> ConfigScreenState::ask(const PinQuestion &question)
{
    // A missing dialog and a failing one both count as a refusal, so neither can unlock the page
    // or remove the PIN.
    if (!question)
        co_return false;
    try {
        auto asking = question();
        co_return co_await std::move(asking);
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<> ConfigScreenState::_unlockConfiguration()
{
    if (!isLocked())
        co_return;
    QPointer<ConfigScreenState> self(this);
    auto asking = ask(_verifyPin);
    const bool accepted = co_await std::move(asking);
    if (self && accepted)
        changeState([&] { _unlocked = true; });
}

QCoro::Task<> ConfigScreenState::_setConfigurationPinEnabled(bool value)
{
    // Shared with _changeConfigurationPin, so only one PIN operation runs at a time; each way out
    // that still has the object clears the flag.
    if (_pinBusy)
        co_return;
    QPointer<ConfigScreenState> self(this);
    changeState([&] { _pinBusy = true; });
    if (value) {
        auto asking = ask(_createPin);
        const bool created = co_await std::move(asking);
        if (!self)
            co_return;
        changeState([&] {
            // The switch follows the dialog's answer: a cancelled creation leaves it off.
            _pinEnabled = created;
            _unlocked = true;
            _pinBusy = false;
        });
        co_return;
    }
    auto verifying = ask(_verifyPin);
    const bool verified = co_await std::move(verifying);
    if (!self)
        co_return;
    bool removalFailed = false;
    if (verified) {
        try {
            auto removing = _pinService.disable();
            co_await std::move(removing);
        } catch (const std::exception &) {
            removalFailed = true;
        }
        if (!self)
            co_return;
    }
    if (removalFailed) {
        // Part of the PIN may be gone: the switch shows what the store now says.
        bool stillEnabled = true;
        try {
            auto asking = _pinService.isEnabled();
            stillEnabled = co_await std::move(asking);
        } catch (const std::exception &) {
            stillEnabled = true;
        }
        if (!self)
            co_return;
        changeState([&] {
            _pinEnabled = stillEnabled;
            _unlocked = true;
            _pinBusy = false;
        });
        Q_EMIT snackRequested(_strings().serverError());
        co_return;
    }
    changeState([&] {
        // A failed removal has already returned, so a verified PIN is also a removed one here. A
        // refused PIN leaves the switch on.
        _pinEnabled = !verified;
        _unlocked = true;
        _pinBusy = false;
    });
}

QCoro::Task<> ConfigScreenState::_changeConfigurationPin()
{
    if (_pinBusy || !_pinEnabled)
        co_return;
    QPointer<ConfigScreenState> self(this);
    changeState([&] { _pinBusy = true; });
    // The current PIN is asked for first; a refusal skips the creation dialog and only clears the
    // busy flag.
    auto verifying = ask(_verifyPin);
    const bool verified = co_await std::move(verifying);
    if (!self)
        co_return;
    if (verified) {
        auto creating = ask(_createPin);
        const bool created = co_await std::move(creating);
        Q_UNUSED(created); // a cancelled dialog keeps the old PIN
        if (!self)
            co_return;
    }
    changeState([&] { _pinBusy = false; });
}

void ConfigScreenState::_lifecycleChanged(AppLifecycleState state)
{
    // Testing _unlocked keeps several background states in a row from announcing the same lock
    // again. Nothing is asked here; opening the page again goes through _unlockConfiguration.
    if (AppLifecycle::isBackground(state) && _pinEnabled && _unlocked)
        changeState([&] { _unlocked = false; });
}
