#pragma once

#include "foundation/connections/login_controller.h"

#include <QWidget>
#include <functional>

// The pages the sign-in screen opens, as factories that later screens install
// at start-up. Until then each answers a placeholder page that says so.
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
    // Runs once, before the first page opens: the shell wires its routes then, so that the
    // code of screens not shown yet is not read while the sign-in screen starts.
    static void setInstaller(std::function<void()> installer);

    static QWidget *companyWorkspace(CompanySignIn request);
    static QWidget *workspace(VelmoraService *service, VelmoraSession session);
    static QWidget *configScreen();

    // The placeholders themselves (also what an empty factory gives).
    static QWidget *companyWorkspacePlaceholder(CompanySignIn request);
    static QWidget *configScreenPlaceholder();
};
