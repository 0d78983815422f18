#pragma once

#include "foundation/connections/connection_config.h"
#include "foundation/connections/login_credentials.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class VelmoraService;
class PreferencesStore;

// What the sign-in screen hands to the company workspace it opens.
struct CompanySignIn
{
    VelmoraService *service = nullptr;
    QList<VelmoraSession> sessions;
    // Signs in again with the remembered user name and password (company switch).
    std::function<QCoro::Task<QList<VelmoraSession>>()> signInAgain;
};

// State and flows of the sign-in screen: reading the settings and connections,
// choosing a connection, remembered credentials, the sign-in and the demonstration
// sign-in. The screen renders the state and forwards taps.
class LoginController : public QObject
{
    Q_OBJECT
public:
    explicit LoginController(VelmoraService *service, QObject *parent = nullptr);
    ~LoginController() override;

    // Pages the flows open; each task ends when its page has closed.
    std::function<QCoro::Task<>(CompanySignIn)> openCompanyWorkspace;
    std::function<QCoro::Task<>(VelmoraService *, VelmoraSession)> openWorkspace;
    std::function<QCoro::Task<>()> openConfiguration;
    // Stores used instead of the registered components (tests).
    PreferencesStore *preferences = nullptr;
    SecureStorage *secureStorage = nullptr;

    const ConnectionConfig &connectionConfig() const { return _connections; }
    bool busy() const { return _busy; }
    bool loading() const { return _loading; }
    // Stored untranslated; shown through the error texts in the language in force.
    const QString &error() const { return _error; }
    QString errorText() const;
    bool canSignIn() const { return !_busy && _configurationLoaded; }
    bool showsConnectionChoice() const { return _connections.connections().size() >= 2; }
    // True when the build carries a demonstration account.
    static bool demoAvailable();

    QString user() const { return _user; }
    QString password() const { return _password; }
    void setUser(const QString &user) { _user = user; }
    void setPassword(const QString &password) { _password = password; }

    // Field messages of the form; empty when the field is valid.
    QString userMessage() const;
    QString passwordMessage() const;

    // The user name and password of the sign-in whose company workspace is open.
    bool holdsSignInCredentials() const { return _held && _held->has_value(); }

    [[nodiscard]] QCoro::Task<> loadConfiguration();
    [[nodiscard]] QCoro::Task<> chooseConnection(QString id);
    [[nodiscard]] QCoro::Task<> login(bool demo = false);
    [[nodiscard]] QCoro::Task<> configure();

Q_SIGNALS:
    // Any part of the state changed.
    void changed();
    // The two fields were refilled from the keychain.
    void fieldsRefilled();
    // The form must show its field messages (a sign-in stopped on invalid fields).
    void validationFailed();

private:
    // Fills the two fields from the keychain entry of the config's active connection; with keepTyped, not when the user
    // typed or a sign-in started while the keychain answered.
    [[nodiscard]] QCoro::Task<> restoreCredentials(ConnectionConfig config, bool keepTyped = false);
    [[nodiscard]] QCoro::Task<> signIn();
    [[nodiscard]] QCoro::Task<> demoSignIn();
    void setError(const QString &text, const QString &code = {}, bool fromServer = false);
    void clearHeldCredentials();
    void resetServiceAddress();

    QPointer<VelmoraService> _service;
    ConnectionConfig _connections = ConnectionConfig::defaults();
    bool _busy = false;
    bool _configurationLoaded = false;
    bool _loading = true;
    QString _user;
    QString _password;
    QString _error;
    QString _errorCode;
    bool _errorFromServer = false;
    // Shared with the company workspace's re-sign-in; emptied when that workspace closes.
    std::shared_ptr<std::optional<std::pair<QString, QString>>> _held;
};
