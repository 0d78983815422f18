#pragma once

#include "foundation/localisation/pos_text.h"
#include "foundation/runtime/app_lifecycle.h"
#include "foundation/settings/app_config.h"
#include "platform/bluetooth_printer_link.h"
#include "pos/core/configuration_pin_service.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

// State and flows of the POS configuration screen: the device settings being edited, the
// server list, printer, voice and AI choices, the save and the configuration PIN. Holds no
// widget; the screen renders it and forwards taps. Changes announce themselves by changed().
class ConfigScreenState : public QObject
{
    Q_OBJECT
public:
    // One voice offered for reading, as the speech engine reports it.
    struct VoiceOption
    {
        QString name;
        QString locale;
        QString id() const { return locale + QLatin1String("::") + name; }
        bool operator==(const VoiceOption &other) const = default;
    };
    // A PIN dialog: true only when the PIN was entered right (verify) or a new one stored (create).
    using PinQuestion = std::function<QCoro::Task<bool>()>;

    static constexpr int maxDescription = 15;

    explicit ConfigScreenState(QObject *parent = nullptr);
    // Stops the speech engine (a sample being spoken stops).
    ~ConfigScreenState() override;

    void setPinDialogs(PinQuestion verify, PinQuestion create);

    // Texts of the "config" section in the language being edited.
    PosText _strings() const;

    // What the screen shows.
    bool isLocked() const { return _pinEnabled && !_unlocked; }

    // Loading: the stored settings and the PIN state, then the voices and paired printers.
    [[nodiscard]] QCoro::Task<> _loadConfig();

    // Servers.
    QString _apiPreview() const;
    QList<ApiConfiguration> _updatedApiConfigurations() const;
    void _selectApi(const QString &id, bool preserveCurrent = true, bool rebuild = true);
    void _addApi();
    void _deleteApi(const QString &id);
    // Catalogue keys of the validation messages; nothing when the value is valid.
    static std::optional<QString> _validateDescriptionKey(const QString &value);
    static std::optional<QString> _validateServerKey(const QString &value);
    std::optional<QString> _validateDescription(const QString &value) const;
    std::optional<QString> _validateServer(const QString &value) const;
    void setDescription(const QString &text);
    void setServer(const QString &text);

    // Plain settings.
    void setPrinterType(PrinterType type);
    void setPrinterPaperSize(PrinterPaperSize size);
    void setSelectedPrinterMac(const QString &address);
    void setPrinterIp(const QString &text);
    void setTerminal(PosTerminal terminal);
    void setAllowBiometricLogin(bool on);
    void setBiometricLoginMode(BiometricLoginMode mode);
    void setShowUpdates(bool on);
    void setTestCountry(TestCountry country);

    // Printer, voice and AI.
    [[nodiscard]] QCoro::Task<> _loadPairedPrinters();
    AiResource _effectiveAiResource() const;
    VoiceInputMode _effectiveInputMode() const;
    bool _voiceReadingEnabled() const;
    void setAiResource(AiResource resource);
    void setInputMode(VoiceInputMode mode);
    void setResponseMode(ResponseMode mode);
    void setAiModelProfile(AiModelProfile profile);
    // A different language applies to the whole application at once and reads its voices.
    void setLanguageCode(const QString &code);
    [[nodiscard]] QCoro::Task<> _loadVoices(bool clearSelection = false);
    QString _selectedVoiceId() const;
    void _selectVoice(const QString &value);
    [[nodiscard]] QCoro::Task<> _previewVoice();
    static QString _voiceSample(const QString &code);

    // The record a save writes.
    AppConfig _buildConfig() const;
    // Validates, writes, applies the language and asks to close; a failing store keeps the page.
    [[nodiscard]] QCoro::Task<> _save();

    // Leaving without a save.
    // Whether the record a save would write differs from the one read when the page opened.
    bool hasUnsavedChanges() const;
    bool saving() const { return _saving; }
    // The page's back controls: with unsaved changes asks first (askLeaveUnsaved: true to leave
    // them); leaving puts back the interface language and asks to close.
    [[nodiscard]] QCoro::Task<> _leave();
    std::function<QCoro::Task<bool>()> askLeaveUnsaved;
    // A language chosen here relabels the application before any save; without one the
    // language in force before that choice returns (also when the page simply goes away).
    void _dropLanguagePreview();

    // Configuration PIN.
    [[nodiscard]] QCoro::Task<> _unlockConfiguration();
    [[nodiscard]] QCoro::Task<> _setConfigurationPinEnabled(bool value);
    [[nodiscard]] QCoro::Task<> _changeConfigurationPin();
    // Going to the background locks the page again while a PIN is set.
    void _lifecycleChanged(AppLifecycleState state);

    // The edited record (names as in the device settings).
    QString _description;
    QString _server;
    QString _printerIp;
    QString _scaleComPort;
    QString _scaleBaudRate = QStringLiteral("9600");
    ScaleParity _scaleParity = ScaleParity::none;
    ScaleProtocol _scaleProtocol = ScaleProtocol::genericAsciiStable;
    QList<ApiConfiguration> _apiConfigurations;
    std::optional<QString> _activeApiId;
    bool _showUpdates = true;
    bool _allowBiometricLogin = true;
    BiometricLoginMode _biometricLoginMode = BiometricLoginMode::button;
    bool _pinEnabled = false;
    bool _unlocked = false;
    bool _pinBusy = false;
    TestCountry _testCountry = TestCountry::pardeno;
    PrinterType _printerType = PrinterType::bluetooth;
    PrinterPaperSize _printerPaperSize = PrinterPaperSize::mm58;
    PosTerminal _terminal = PosTerminal::restaurante;
    AiMode _aiMode = AiMode::app7;
    AiModelProfile _aiModelProfile = AiModelProfile::rapido;
    QString _languageCode = QStringLiteral("pt-PT");
    AiResource _aiResource = AiResource::googleSpeech;
    VoiceInputMode _inputMode = VoiceInputMode::button;
    ResponseMode _responseMode = ResponseMode::voiceAndText;
    std::optional<QString> _ttsVoiceName;
    std::optional<QString> _ttsVoiceLocale;
    QList<VoiceOption> _voices;
    bool _loadingVoices = false;
    bool _previewingVoice = false;
    QList<BluetoothDevice> _pairedPrinters;
    std::optional<QString> _selectedPrinterMac;
    bool _loading = true;
    bool _loadingPrinters = false;
    bool _saving = false;
    // Validation messages of the last save, as catalogue keys.
    std::optional<QString> _descriptionErrorKey;
    std::optional<QString> _serverErrorKey;

Q_SIGNALS:
    void changed();
    void snackRequested(const QString &text);
    // The page should close: after a save, or from the locked view's back control.
    void closeRequested();

private:
    QCoro::Task<bool> ask(const PinQuestion &question);
    void changeState(const std::function<void()> &change);

    ConfigurationPinService _pinService;
    PinQuestion _verifyPin;
    PinQuestion _createPin;
    // The printer as stored: its name is kept while that address is chosen but not listed.
    std::optional<QString> _storedPrinterMac;
    std::optional<QString> _storedPrinterName;
    // Only the newest voice reading may fill the list.
    int _voiceGeneration = 0;
    // What a save would have written when the page was read, to tell unsaved changes.
    std::optional<AppConfig> _loadedConfig;
    // The interface language in force before this page first applied a choice (none = following
    // the device); absent while no choice is previewed.
    std::optional<std::optional<QString>> _languageBeforePreview;
    // The language this page applied last, as the application holds it.
    std::optional<QString> _previewedCode;
    bool _leaving = false;
};
