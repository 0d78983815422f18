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
    instance().setCurrent(d.locale);
    instance().setConfiguredCode(d.code);
}

void PosLocaleController::followDevice()
{
    instance().setCurrent(std::nullopt);
    instance().setConfiguredCode(std::nullopt);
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

void PosLocaleController::setCurrent(const std::optional<QLocale> &locale)
{
    if (_current == locale)
        return;
    _current = locale;
    Q_EMIT currentChanged(_current);
}

void PosLocaleController::setConfiguredCode(const std::optional<QString> &code)
{
    if (_configuredCode == code)
        return;
    _configuredCode = code;
    Q_EMIT configuredCodeChanged(_configuredCode);
}
