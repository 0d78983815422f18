#pragma once

#include "foundation/connections/login_controller.h"

#include <QWidget>
#include <functional>

// The pages the sign-in screen opens, as factories that later screens install (at start-up,
// or through VlDeferredInstall before the first page opens). A route with no factory answers
// nullptr and its caller opens nothing.
// A page closes itself with VlNavigator::close(page).
class SignInRoutes
{
public:
    using CompanyWorkspaceFactory = std::function<QWidget *(CompanySignIn)>;
    using WorkspaceFactory = std::function<QWidget *(VelmoraService *, VelmoraSession)>;
    // The POS configuration screen; it asks for the configuration PIN itself when one is set.
    using ConfigScreenFactory = std::function<QWidget *()>;

    static void setCompanyWorkspaceFactory(CompanyWorkspaceFactory factory);
    static void setWorkspaceFactory(WorkspaceFactory factory);
    static void setConfigScreenFactory(ConfigScreenFactory factory);

    static QWidget *companyWorkspace(CompanySignIn request);
    static QWidget *workspace(VelmoraService *service, VelmoraSession session);
    static QWidget *configScreen();
};
