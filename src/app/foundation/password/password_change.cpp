/*
 * Changes a password in two separate steps. The first checks the local rules, sends the request as
 * a write and accepts only an explicit confirmation from the server; the second updates the
 * remembered credentials and is meant to be awaited after the first has succeeded. Both passwords
 * are trimmed before they are checked, sent or stored, so the three places agree on the same text.
 */
#include "foundation/password/password_change.h"

#include "foundation/connections/login_credentials.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

using namespace Qt::StringLiterals;

namespace {

// Each failure worded here carries the same code, so a caller can tell these failures apart only
// by their text.
VelmoraException localError(const QString &text)
{
    return VelmoraException(text, u"SERVICE_ERROR"_s, false);
}

const QString invalidData = u"Os dados indicados são inválidos. Verifique e tente novamente."_s;
const QString notConfirmed = u"A alteração não foi confirmada pelo servidor."_s;

} // namespace

QStringList PasswordChange::demoUserNames()
{
    // Empty parts are dropped: "a;;b;" gives a and b.
    return QString::fromUtf8(VELMORA_DEMO_USERNAMES).split(u';', Qt::SkipEmptyParts);
}

bool PasswordChange::canChangePassword(const VelmoraSession &session)
{
    // Both sides are trimmed and lower-cased, so " Demo " matches "demo".
    const QString user = session.user().trimmed().toLower();
    for (const QString &demo : demoUserNames())
        if (demo.trimmed().toLower() == user)
            return false;
    return true;
}

namespace {

// The local rules of a change; raises before anything is sent.
void checkLocalRules(const VelmoraSession &session, const QString &currentPassword, const QString &newPassword,
                     const QString &confirmation)
{
    if (!PasswordChange::canChangePassword(session))
        throw localError(u"O servidor não aceitou o pedido. Verifique o acesso."_s);
    const QString current = currentPassword.trimmed();
    const QString next = newPassword.trimmed();
    // Lengths are those of the trimmed texts, so a new password of 4 to 50 characters passes. The
    // current one has no minimum, which lets a shorter old password still be replaced.
    if (current.isEmpty() || current.size() > PasswordChange::maxLength || next.size() > PasswordChange::maxLength ||
        next == current || next.size() < PasswordChange::minLength)
        throw localError(invalidData);
    // Compares the texts as typed: "abcd" and "abcd " differ here although both trim to "abcd".
    if (newPassword != confirmation)
        throw localError(u"As palavras-passe não coincidem."_s);
}

VelmoraExecuteOptions changeFields(const QString &currentPassword, const QString &newPassword)
{
    return VelmoraExecuteOptions().withFields(
        VelmoraFields{{u"Actual"_s, currentPassword.trimmed()}, {u"Nova"_s, newPassword.trimmed()}});
}

// Turns known codes into local texts; an error with another code is passed on with its own text
// and code.
[[noreturn]] void throwMapped(const VelmoraException &error)
{
    const QString code = error.code();
    if (code == u"Erro_Alterar_Password_Nao_Igual"_s)
        throw localError(u"Não foi possível entrar. Verifique os dados de acesso."_s);
    if (code == u"PASSWORD_TEST_BLOCKED"_s || code == u"INVALID_REQUEST"_s)
        throw localError(invalidData);
    if (code == u"PASSWORD_NOT_CONFIRMED"_s || code == u"Erro_Alterar_Password"_s ||
        code == u"Erro_Alterar_Password_Inferior_4"_s)
        throw localError(notConfirmed);
    throw error;
}

// Exactly one row whose Confirmado is exactly "1".
void checkConfirmed(const VelmoraRows &rows)
{
    // The size is tested first, so first() is never called on an empty answer. No row, two rows or
    // a value such as "true" all count as not confirmed.
    if (rows.size() != 1 || rows.first().value(u"Confirmado"_s) != u"1"_s)
        throw localError(notConfirmed);
}

QString changeAction()
{
    return u"Password.Change"_s;
}

} // namespace

// The arguments are taken by value because the coroutine outlives the caller's expressions; the
// service is a plain pointer and must stay valid until the request ends.
QCoro::Task<> PasswordChange::changePassword(VelmoraService *service, VelmoraSession session,
                                             QString currentPassword, QString newPassword, QString confirmation)
{
    checkLocalRules(session, currentPassword, newPassword, confirmation);
    VelmoraRows rows;
    std::optional<VelmoraException> failure;
    try {
        rows = co_await service->execute(session, changeAction(),
                                         changeFields(currentPassword, newPassword).asWrite());
    } catch (const VelmoraException &error) {
        // Kept for mapping after the handler; exceptions of other types leave the coroutine
        // unmapped.
        failure = error;
    }
    if (failure)
        throwMapped(*failure);
    checkConfirmed(rows);
}

QCoro::Task<> PasswordChange::rememberNewPassword(QString serviceAddress, VelmoraSession session,
                                                  QString newPassword)
{
    try {
        LoginCredentials credentials;
        const auto stored = co_await credentials.load(serviceAddress);
        // Nothing is saved when nothing was stored or another user is remembered, so a change
        // never starts remembering someone.
        if (!stored || stored->user.compare(session.user(), Qt::CaseInsensitive) != 0)
            co_return;
        co_await credentials.save(serviceAddress, session.user(), newPassword.trimmed());
    } catch (...) {
        // Best effort: the change itself is confirmed already.
    }
}
