#include "foundation/localisation/pos_locale_controller.h"

#include "foundation/localisation/pos_locale_catalog.h"

namespace {
std::optional<QLocale> &deviceOverride()
{
    static std::optional<QLocale> value;
    return value;
}
} // namespace

PosLocaleController::PosLocaleController(QObject *parent) : QObject(parent) {}

PosLocaleController &PosLocaleController::instance()
{
    static PosLocaleController controller;
    return controller;
}

std::optional<QLocale> PosLocaleController::current()
{
    return instance()._current;
}

std::optional<QString> PosLocaleController::configuredCode()
{
    return instance()._configuredCode;
}

void PosLocaleController::useConfiguredCode(const QString &code)
{
    const PosLocaleDefinition &d = PosLocaleCatalog::resolve(code);
    instance().set(d.locale, d.code);
}

void PosLocaleController::followDevice()
{
    instance().set(std::nullopt, std::nullopt);
}

QLocale PosLocaleController::effectiveLocale()
{
    return current().value_or(deviceLocale());
}

QLocale PosLocaleController::deviceLocale()
{
    return deviceOverride().value_or(QLocale::system());
}

void PosLocaleController::overrideDeviceLocale(const std::optional<QLocale> &locale)
{
    deviceOverride() = locale;
}

void PosLocaleController::set(const std::optional<QLocale> &locale, const std::optional<QString> &code)
{
    // Both values change before anyone is told: a listener of either reads the new language
    // whole (the catalogue reads the code, the frame the locale), never one beside the other.
    const bool currentMoves = _current != locale;
    const bool codeMoves = _configuredCode != code;
    _current = locale;
    _configuredCode = code;
    // Copies: a listener may switch the language again while these are being delivered.
    const std::optional<QLocale> current = _current;
    const std::optional<QString> configured = _configuredCode;
    if (currentMoves)
        Q_EMIT currentChanged(current);
    if (codeMoves)
        Q_EMIT configuredCodeChanged(configured);
}
