/*
 * Runs the sign-in form as coroutines over a small shared state: the connections, the two fields,
 * the error and the busy flag. loadConfiguration has to succeed once before login does anything;
 * it points the service at the active server, then refills the fields from the keychain. A sign-in
 * copies the fields, opens the company workspace and resumes when that closes, holding the
 * credentials meanwhile for signing in again. The controller can be destroyed during a wait, so
 * the flows keep a QPointer to it and check that before touching members again.
 */
#include "login_controller.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/startup_trace.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/settings/config_service.h"

using namespace Qt::StringLiterals;

namespace {

const QString readFailure = u"Não foi possível ler a configuração."_s;
const QString saveFailure = u"Não foi possível guardar a configuração."_s;

QString demoUser()
{
    return QStringLiteral(VELMORA_DEMO_USER);
}

bool isDemoUser(const QString &typed)
{
    // Ignores letter case and outer spaces; the first test keeps an empty typed name from matching
    // in a build with no demonstration user.
    return !demoUser().isEmpty() && typed.trimmed().toLower() == demoUser().toLower();
}

} // namespace

LoginController::LoginController(VelmoraService *service, QObject *parent) : QObject(parent), _service(service) {}

LoginController::~LoginController()
{
    clearHeldCredentials();
}

bool LoginController::demoAvailable()
{
    return !demoUser().isEmpty();
}

QString LoginController::errorText() const
{
    if (_error.isEmpty())
        return {};
    return VelmoraErrorText::localize(_error, _errorCode, _errorFromServer);
}

QString LoginController::userMessage() const
{
    if (!_user.trimmed().isEmpty())
        return {};
    return VelmoraErrorText::localize(u"Indique o utilizador."_s, u"INVALID_REQUEST"_s);
}

QString LoginController::passwordMessage() const
{
    if (!_password.isEmpty())
        return {};
    return VelmoraErrorText::localize(u"Indique a palavra-passe."_s, u"INVALID_REQUEST"_s);
}

void LoginController::setError(const QString &text, const QString &code, bool fromServer)
{
    _error = text;
    _errorCode = code;
    _errorFromServer = fromServer;
}

void LoginController::clearHeldCredentials()
{
    // Empties the shared value before dropping the pointer: the workspace's signInAgain owns the
    // same object, so releasing only this pointer would leave the user name and password alive
    // there.
    if (_held)
        _held->reset();
    _held.reset();
}

void LoginController::resetServiceAddress()
{
    if (_service)
        _service->setUriText(_connections.active().uriText());
}

QCoro::Task<> LoginController::restoreCredentials(ConnectionConfig config, bool keepTyped)
{
    QPointer<LoginController> self(this);
    // Snapshot to compare with after the wait. If the field held "ana" here and holds "anab" when
    // the keychain answers, keepTyped leaves it alone; text typed before this call and not changed
    // since is overwritten.
    const QString typedUser = _user;
    const QString typedPassword = _password;
    const auto entry = co_await LoginCredentials(secureStorage).loadFor(config.active(), config.connections());
    if (!self)
        co_return;
    // What the user typed or sent while the keychain answered stays as it is.
    if (keepTyped && (_busy || _user != typedUser || _password != typedPassword))
        co_return;
    _user = entry ? entry->user : QString();
    _password = entry ? entry->password : QString();
    Q_EMIT fieldsRefilled();
}

QCoro::Task<> LoginController::loadConfiguration()
{
    QPointer<LoginController> self(this);
    std::optional<ConnectionConfig> loaded;
    try {
        // Read separately and before ConnectionConfig::load, which may itself create the record;
        // on such a first run this stays empty and no configured language is applied.
        const std::optional<AppConfig> record = co_await ConfigService(preferences).load();
        if (!self)
            co_return;
        const ConnectionConfig config = co_await ConnectionConfig::load(preferences);
        if (!self)
            co_return;
        vlStartupMark("settings");
        if (record)
            PosLocaleController::useConfiguredCode(record->speechLocale);
        if (_service)
            _service->setUriText(config.active().uriText());
        _connections = config;
        _configurationLoaded = true;
        // Clears only the message of an earlier failed read, so an error left by a sign-in
        // survives a reload.
        if (_error == readFailure)
            setError({});
        loaded = config;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        setError(readFailure);
    }
    // The form shows as soon as the settings are read; a keychain can take a moment to answer,
    // so the remembered credentials follow.
    _loading = false;
    Q_EMIT changed();
    if (!loaded)
        co_return;
    co_await restoreCredentials(*loaded, true);
    if (!self)
        co_return;
    vlStartupMark("keychain");
}

QCoro::Task<> LoginController::chooseConnection(QString id)
{
    if (_busy || id == _connections.active().id())
        co_return;
    QPointer<LoginController> self(this);
    const ConnectionConfig next = _connections.withActiveId(id);
    try {
        // The choice is saved and the fields refilled before _connections changes, so a failed
        // save leaves the form and the service on the previous connection.
        co_await next.save(preferences);
        if (!self)
            co_return;
        co_await restoreCredentials(next);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        setError(saveFailure);
        Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;
    // Assigned before resetServiceAddress, which takes the address from the active entry of
    // _connections.
    _connections = next;
    resetServiceAddress();
    Q_EMIT changed();
}

QCoro::Task<> LoginController::login(bool demo)
{
    if (_busy || !_configurationLoaded)
        co_return;
    if (demo)
        co_await demoSignIn();
    else
        co_await signIn();
}

QCoro::Task<> LoginController::signIn()
{
    if (!userMessage().isEmpty() || !passwordMessage().isEmpty()) {
        Q_EMIT validationFailed();
        co_return;
    }
    QPointer<LoginController> self(this);
    QPointer<VelmoraService> service = _service;
    _busy = true;
    setError({});
    Q_EMIT changed();

    // Language, fields and connection are copied before the first wait, because the setters stay
    // usable during it; what is remembered and held later is exactly what was sent.
    const QString language = VlTranslations::definition().code;
    const QString user = _user;
    const QString password = _password;
    const ApiConnection active = _connections.active();
    try {
        if (!service)
            throw std::runtime_error("no service");
        service->setUriText(active.uriText());
        QList<VelmoraSession> sessions = co_await service->loginSessions(user, password);
        // A demonstration account typed by hand keeps the language the form was showing, as
        // demoSignIn does, instead of the one its sessions carry.
        if (isDemoUser(user)) {
            for (auto &session : sessions)
                session = session.withInterfaceLanguage(language);
        }
        // With the controller gone, the answer is dropped: nothing is remembered and no workspace
        // opens.
        if (self) {
            bool remembered = true;
            try {
                // Stored only after the server accepted the sign-in, so a mistyped password never
                // replaces a working entry. A failure other than a missing keychain is rethrown
                // below and ends the attempt before the workspace opens.
                co_await LoginCredentials(secureStorage).save(active.uriText(), user, password);
            } catch (const std::exception &error) {
                // Without any keychain the sign-in goes on; only the remembering is lost.
                if (!LoginCredentials::isMissingKeychain(error))
                    throw VelmoraException(saveFailure, u"SERVICE_ERROR"_s);
                remembered = false;
            }
            if (self) {
                if (!remembered) {
                    setError(saveFailure, u"SERVICE_ERROR"_s);
                    // Announced now because the next wait lasts as long as the workspace is open.
                    Q_EMIT changed();
                }
                PosLocaleController::useConfiguredCode(sessions.first().uiLanguageCode());
                _held = std::make_shared<std::optional<std::pair<QString, QString>>>(std::pair(user, password));
                CompanySignIn request;
                request.service = service;
                request.sessions = sessions;
                request.signInAgain = [held = _held, service]() -> QCoro::Task<QList<VelmoraSession>> {
                    // The held pair is emptied when the workspace closes, so a later call ends as
                    // an invalid sign-in instead of reusing old credentials.
                    if (!held->has_value() || !service)
                        throw VelmoraException(
                            u"Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."_s,
                            u"LOGIN_INVALID"_s);
                    const auto [heldUser, heldPassword] = held->value();
                    co_return co_await service->loginSessions(heldUser, heldPassword);
                };
                // The wait ends when the page closes, so _busy stays true all that time and blocks
                // another login, a change of connection and configure().
                if (openCompanyWorkspace)
                    co_await openCompanyWorkspace(std::move(request));
                if (self) {
                    clearHeldCredentials();
                    // The fields return to what the keychain holds; if remembering failed and
                    // there is no older entry, they go blank.
                    co_await restoreCredentials(_connections);
                }
            }
        }
    } catch (const VelmoraException &error) {
        if (self)
            setError(error.text(), error.code(), error.fromServer());
    } catch (const std::exception &) {
        // Anything else ends the attempt without a message.
    }
    if (!self)
        co_return;
    // Reached after failures too: an exception from the workspace skips the clearing above, and
    // this one makes up for it. After a normal close it finds nothing left to clear.
    clearHeldCredentials();
    resetServiceAddress();
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> LoginController::demoSignIn()
{
    QPointer<LoginController> self(this);
    QPointer<VelmoraService> service = _service;
    _busy = true;
    setError({});
    Q_EMIT changed();
    const QString language = VlTranslations::definition().code;
    try {
        if (!service)
            throw std::runtime_error("no service");
        service->setUri(VelmoraConfig::api());
        const VelmoraSession session = (co_await service->login()).withInterfaceLanguage(language);
        if (self) {
            PosLocaleController::useConfiguredCode(language);
            if (openWorkspace)
                co_await openWorkspace(service, session);
        }
    } catch (const VelmoraException &error) {
        if (self)
            setError(error.text(), error.code(), error.fromServer());
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // The demonstration sign-in pointed the service at its own address; the next ordinary use
    // needs the chosen connection's again.
    resetServiceAddress();
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> LoginController::configure()
{
    if (_busy)
        co_return;
    QPointer<LoginController> self(this);
    try {
        if (openConfiguration)
            co_await openConfiguration();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // Runs even when the page failed or was not set, picking up whatever was saved.
    co_await loadConfiguration();
}
