#pragma once

#include "fake_backoffice.h"
#include "foundation/service/velmora_row.h"

#include <QString>

// Demo data of the workspace for the fake back-office: the Home dashboard, the
// password change of the demo users and a user with two companies.
class FakeWorkspaceData
{
public:
    // The user with two companies and the password the fake accepts for them.
    static QString user() { return QStringLiteral("ana"); }
    static QString password() { return QStringLiteral("segredo1"); }
    static QString firstCompany() { return QStringLiteral("VEL01"); }
    static QString secondCompany() { return QStringLiteral("VEL02"); }

    // The rows a Home.Read answers: 7 indicators and 6 + 6 + 0 chart points.
    static QList<QList<QPair<QString, QString>>> homeRows();
    // The same rows as the client reads them.
    static VelmoraRows homeRecords();

    // Installs the handlers for Access (both companies of user()), Home.Read and
    // Password.Change. The password change checks Actual against the current password,
    // stores Nova and answers Confirmado "1"; a wrong Actual answers the error row
    // the back-office sends (Codigo_Erro "Erro_Alterar_Password_Nao_Igual").
    static void install(FakeBackoffice &server);

    // The password the fake now accepts (after a change).
    static QString currentPassword();
    static void reset();
};
