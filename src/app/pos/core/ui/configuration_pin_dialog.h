#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class ConfigurationPinService;
class QWidget;

// Texts of the PIN dialogs, in the interface language. The defaults are the Portuguese sources;
// the caller hands in its translated catalogue texts.
struct ConfigurationPinTexts
{
    std::function<QString(const QString &key)> config = portugueseConfig;
    QString serverError = QStringLiteral("Erro ao processar resposta do servidor");

    QString pinLocked(int seconds) const;
    static QString portugueseConfig(const QString &key);
};

// The two modal PIN dialogs of the POS configuration.
class ConfigurationPinDialog
{
public:
    // True only when the PIN was entered right.
    [[nodiscard]] static QCoro::Task<bool> verify(QWidget *context, ConfigurationPinService *service,
                                                  ConfigurationPinTexts texts = {});
    // True only when a new PIN was stored.
    [[nodiscard]] static QCoro::Task<bool> create(QWidget *context, ConfigurationPinService *service,
                                                  ConfigurationPinTexts texts = {});
};
