/*
 * Holds one factory per route and builds a page from it on request. The setters and the page
 * methods meet only in the three function-local statics. Pending deferred installs run before each
 * lookup, because they may be what sets the factory.
 */
#include "sign_in_routes.h"

#include "foundation/runtime/deferred_install.h"

namespace {

// Built on first use, so a setter that runs during another file's static initialisation still
// finds a constructed object.
SignInRoutes::CompanyWorkspaceFactory &companyFactory()
{
    static SignInRoutes::CompanyWorkspaceFactory factory;
    return factory;
}

SignInRoutes::WorkspaceFactory &workspaceFactory()
{
    static SignInRoutes::WorkspaceFactory factory;
    return factory;
}

SignInRoutes::ConfigScreenFactory &configFactory()
{
    static SignInRoutes::ConfigScreenFactory factory;
    return factory;
}

} // namespace

void SignInRoutes::setCompanyWorkspaceFactory(CompanyWorkspaceFactory factory)
{
    // Replaces any earlier factory; an empty one makes the route answer nullptr again.
    companyFactory() = std::move(factory);
}

void SignInRoutes::setWorkspaceFactory(WorkspaceFactory factory)
{
    workspaceFactory() = std::move(factory);
}

void SignInRoutes::setConfigScreenFactory(ConfigScreenFactory factory)
{
    configFactory() = std::move(factory);
}

QWidget *SignInRoutes::companyWorkspace(CompanySignIn request)
{
    VlDeferredInstall::runPending();
    if (companyFactory())
        return companyFactory()(std::move(request));
    return nullptr;
}

QWidget *SignInRoutes::workspace(VelmoraService *service, VelmoraSession session)
{
    VlDeferredInstall::runPending();
    if (workspaceFactory())
        return workspaceFactory()(service, std::move(session));
    return nullptr;
}

QWidget *SignInRoutes::configScreen()
{
    VlDeferredInstall::runPending();
    if (configFactory())
        return configFactory()();
    return nullptr;
}
