#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <optional>

// The application-wide interface language. Nothing set means the interface follows the device.
// `current` is what the application root listens to (currentChanged) and rebuilds on;
// `configuredCode` is read at the moment of use by the catalogues and error texts.
class PosLocaleController : public QObject
{
    Q_OBJECT
public:
    static PosLocaleController &instance();

    static std::optional<QLocale> current();
    static std::optional<QString> configuredCode();

    // Resolves the code (pt-PT when nothing resolves) and sets current and configuredCode, both
    // before either notifier speaks: currentChanged, then configuredCodeChanged.
    static void useConfiguredCode(const QString &code);
    // Clears current and configuredCode, the same way.
    static void followDevice();

    // The locale in effect: current, else the device's.
    static QLocale effectiveLocale();
    // The device locale: QLocale::system(), or the override a test installs.
    static QLocale deviceLocale();
    static void overrideDeviceLocale(const std::optional<QLocale> &locale);

Q_SIGNALS:
    // Emitted only when the value actually changes; nullopt = follow the device.
    void currentChanged(const std::optional<QLocale> &locale);
    void configuredCodeChanged(const std::optional<QString> &code);

private:
    explicit PosLocaleController(QObject *parent = nullptr);
    void set(const std::optional<QLocale> &locale, const std::optional<QString> &code);

    std::optional<QLocale> _current;
    std::optional<QString> _configuredCode;
};
