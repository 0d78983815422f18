#pragma once

#include "api_configuration.h"
#include "pos_terminal.h"
#include "settings_enums.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The one record of device settings: server connections, printer, terminal kind,
// AI and voice options, interface language, scale and biometric sign-in.
// A value type: writers build a new record and save it whole.
struct AppConfig
{
    QString server = defaultApiHost();
    bool useHttps = true;
    bool showUpdates = true;
    bool allowBiometricLogin = true;
    BiometricLoginMode biometricLoginMode = BiometricLoginMode::button;
    TestCountry testCountry = TestCountry::pardeno;
    QList<ApiConfiguration> apiConfigurations;
    std::optional<QString> activeApiId;
    PrinterType printerType = PrinterType::bluetooth;
    PrinterPaperSize printerPaperSize = PrinterPaperSize::mm58;
    std::optional<QString> bluetoothPrinterName;
    std::optional<QString> bluetoothPrinterMac;
    std::optional<QString> printerIp;
    PosTerminal terminal = PosTerminal::restaurante;
    AiMode aiMode = AiMode::app7;
    AiModelProfile aiModelProfile = AiModelProfile::rapido;
    QString speechLocale = QStringLiteral("pt-PT");
    AiResource aiResource = AiResource::googleSpeech;
    VoiceInputMode inputMode = VoiceInputMode::button;
    ResponseMode responseMode = ResponseMode::voiceAndText;
    std::optional<QString> ttsVoiceName;
    std::optional<QString> ttsVoiceLocale;
    QString scaleComPort;
    int scaleBaudRate = 9600;
    ScaleParity scaleParity = ScaleParity::none;
    ScaleProtocol scaleProtocol = ScaleProtocol::genericAsciiStable;

    // The record used when nothing is stored.
    static AppConfig defaults() { return AppConfig(); }
    // Host of the build's default back-office server (host and path, no scheme).
    static QString defaultApiHost();

    // Tolerant of every missing or ill-typed key; never throws on content.
    static AppConfig fromJson(const QJsonObject &map);
    // The 27 stored keys (QJsonObject orders them by name; toJsonText keeps the stored order).
    QJsonObject toJson() const;
    QString toJsonText() const;

    AppConfig copyWith(const std::optional<QString> &newActiveApiId,
                       const QList<ApiConfiguration> &newApiConfigurations, const QString &newServer) const;

    QList<ApiConfiguration> normalizedApiConfigurations() const;
    ApiConfiguration activeApi() const;
    QString apiUrl() const { return activeApi().apiUrl(); }
    QString normalizedConfiguredLocale() const;
    bool isComplete() const;
    bool isPrinterConfigured() const;

    bool operator==(const AppConfig &other) const = default;
};
