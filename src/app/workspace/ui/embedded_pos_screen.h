#pragma once

#include "foundation/service/velmora_session.h"
#include "foundation/settings/app_config.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedLayout;
class VlNavigator;

// The point of sale opened over the workspace: builds the POS session data once, applies
// the device settings' language and terminal kind, checks the POS access rule and hosts
// the classic point of sale. While open it owns the POS session-expiry hook.
class EmbeddedPosScreen : public QWidget
{
    Q_OBJECT
public:
    EmbeddedPosScreen(VelmoraSession session, QUrl serviceAddress, QWidget *parent = nullptr);
    ~EmbeddedPosScreen() override;

    const GlobalData &data() const { return _data; }
    // True once closed because the POS session expired.
    bool expired() const { return _expired; }

    // Opens the screen over the navigator; answers true when it closed for an expired POS
    // session. The interface language in force before is put back afterwards.
    [[nodiscard]] static QCoro::Task<bool> open(VlNavigator *navigator, VelmoraSession session, QUrl serviceAddress);
    // Makes the workspace open this screen for its point-of-sale entry.
    static void installWorkspaceRoute();

Q_SIGNALS:
    void finished(bool expired);

private:
    enum class ConfigState { loading, failed, ready };

    QCoro::Task<> _loadConfig();
    void _reloadConfig();
    QCoro::Task<> _configure();
    QCoro::Task<> _expiredHandler();
    void _showBody();
    void _close(bool expired);

    VelmoraSession _session;
    GlobalData _data;
    ConfigState _state = ConfigState::loading;
    std::optional<AppConfig> _config;
    QString _configError;
    int _configGeneration = 0;
    quint64 _hookToken = 0;
    bool _expired = false;
    bool _closing = false;

    QStackedLayout *_body = nullptr;
    QWidget *_progressPage = nullptr;
    QWidget *_errorPage = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_content = nullptr;
};
