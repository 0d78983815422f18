#pragma once

#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class VelmoraService;

// Changing the back-office password of the signed-in user: local rules, the
// Password.Change request and its confirmation, and the update of the remembered
// credentials. Failures are VelmoraException.
class PasswordChange
{
public:
    static constexpr int maxLength = 50;
    static constexpr int minLength = 4;

    // False for the demonstration user names.
    static bool canChangePassword(const VelmoraSession &session);
    // The demonstration user names (the build setting).
    static QStringList demoUserNames();

    // Answers when the server confirmed the change; raises VelmoraException otherwise.
    [[nodiscard]] static QCoro::Task<> changePassword(VelmoraService *service, VelmoraSession session,
                                                      QString currentPassword, QString newPassword,
                                                      QString confirmation);

    // After a confirmed change: the remembered credentials of the service's address
    // follow the new password when they belong to the same user. Never fails.
    [[nodiscard]] static QCoro::Task<> rememberNewPassword(QString serviceAddress, VelmoraSession session,
                                                           QString newPassword);
};
