#include "foundation/ui/velmora_app.h"
#include "velmora_application_view.h"

#include "agenda/ui/agenda_screen.h"
#include "assistant/ui/ai_screen.h"
#include "catalogue/ui/catalog_form_dialog.h"
#include "catalogue/ui/category_form.h"
#include "documents/document_print.h"
#include "documents/ui/document_finder_panels.h"
#include "documents/ui/document_screens.h"
#include "foundation/localisation/vl_toolkit_labels.h"
#include "foundation/password/password_change.h"
#include "foundation/password/ui/password_change_dialog.h"
#include "foundation/runtime/deferred_install.h"
#include "foundation/ui/app_help_screen.h"
#include "foundation/ui/sign_in_routes.h"
#include "foundation/ui/velmora_privacy_footer.h"
#include "foundation/ui/vl_navigator.h"
#include "foundation/ui/vl_theme.h"
#include "foundation/ui/vl_wheel_guard.h"
#include "kanban/ui/kanban_screen.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/ui/classic_workspace.h"
#include "pos/screens/ui/config_screen.h"
#include "quotes/ui/quote_screen.h"
#include "shell/ui/company_workspace.h"
#include "workspace/screen_factories.h"
#include "workspace/ui/embedded_pos_screen.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/pos_workspace_factory.h"
#include "workspace/ui/tablet_admin_screen.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_record_forms.h"

namespace {

// The pages the sign-in screen opens and the parts the workspace is built from. Each part
// plugs in here, so no screen has to know the screens that open over it.
void installRoutes()
{
    SignInRoutes::setCompanyWorkspaceFactory([](CompanySignIn request) -> QWidget * {
        auto *page = new CompanyWorkspace(request.service, request.sessions, request.signInAgain);
        QObject::connect(page, &CompanyWorkspace::closed, page, [page] { VlNavigator::close(page); });
        return page;
    });
    SignInRoutes::setWorkspaceFactory([](VelmoraService *service, VelmoraSession session) -> QWidget * {
        auto *page = new WorkspaceScreen(service, std::move(session), nullptr);
        QObject::connect(page, &WorkspaceScreen::closed, page, [page] { VlNavigator::close(page); });
        return page;
    });
    WorkspaceScreen::setListBodyFactory(
        [](VelmoraService *service, const VelmoraSession &session, QObject *parent) -> WorkspaceListBody * {
            return new VlWorkspaceListState(service, session, parent);
        });
    WorkspaceScreen::setFooterFactory([](const QString &languageCode, QWidget *parent) -> QWidget * {
        return new VelmoraPrivacyFooter(languageCode, parent);
    });
    WorkspaceScreen::setPasswordChange(&showPasswordChangeDialog);
    WorkspaceScreen::setPasswordChangeAllowed(&PasswordChange::canChangePassword);
    EmbeddedPosScreen::installWorkspaceRoute();
    PosWorkspaceFactory::install(createClassicWorkspace);
    // The POS configuration: a page of the stack from sign-in and the point of sale, a route
    // of the workspace from its drawer.
    SignInRoutes::setConfigScreenFactory([]() -> QWidget * {
        auto *page = new ConfigScreen;
        QObject::connect(page, &ConfigScreen::closeRequested, page, [page] { VlNavigator::close(page); });
        return page;
    });
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::Config, [](const WorkspaceScreenArgs &) {
        auto *page = new ConfigScreen;
        auto *route = new WorkspaceRoute(page);
        QObject::connect(page, &ConfigScreen::closeRequested, route, [route] { route->finish(); });
        return route;
    });
    // "Tipos / Séries" and "Utilizador".
    TabletAdminScreen::installWorkspaceRoute();
    installDocumentScreens();
    // The Documento, Conta Corrente and Pesquisa Documento filter panels of the list body.
    installDocumentFinderPanels();
    // A ticket's document opened from the workspace's prints: the point of sale's invoice page.
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::InvoicePreview, [](const WorkspaceScreenArgs &args) {
        auto *page =
            new PosInvoicePreviewScreen(args.invoice.value_or(PosInvoice{}), args.posData.value_or(GlobalData{}));
        auto *route = new WorkspaceRoute(page);
        QObject::connect(page, &PosInvoicePreviewScreen::finished, route, [route](std::optional<bool> printed) {
            route->finish(printed ? QVariant(*printed) : QVariant());
        });
        return route;
    });
    // "Ajuda" at the bottom of the workspace's menu.
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::Help, [](const WorkspaceScreenArgs &args) {
        auto *page = new AppHelpScreen(args.languageCode);
        auto *route = new WorkspaceRoute(page);
        QObject::connect(page, &AppHelpScreen::backRequested, route, [route] { route->finish(); });
        return route;
    });
    // "IA" of the workspace's top bar.
    AiScreen::installWorkspaceRoute();
    // "Kanban" of the workspace's shortcuts.
    KanbanScreen::installWorkspaceRoute();
    // The article form of "Catálogo".
    VlRecordFormFactories::setCatalogForm([](const VlCatalogFormArgs &args) -> QWidget * {
        return new CatalogFormDialog(
            {args.row, args.isNew, args.companyCountry, args.close, args.query, args.execute, args.write, args.save});
    });
    // The category form of "Categorias".
    VlRecordFormFactories::setCategoryForm([](const VlCategoryFormArgs &args) -> QWidget * {
        return new VlCategoryForm({args.row, args.isNew, args.execute, args.save, args.close});
    });
    // "Orçamentos" and "Histórico de orçamentos".
    QuoteScreen::installWorkspaceRoute();
    // "Agenda" of the workspace's shortcuts; its quotes open read-only in the quote screen.
    AgendaScreen::installWorkspaceRoute(&QuoteScreen::consultationPage);
    // The customer pane of "Clientes": the record form.
    VlRecordFormFactories::setEntityForm([](const VlEntityFormArgs &args) {
        VlEntityFormArgs withLinks = args;
        // A stored file's link opens like a report address, in the system browser.
        withLinks.openLink = [](QUrl link) { return openPrintUri(std::move(link)); };
        return new _EntityFormDialog(withLinks);
    });
}

} // namespace

// The application's entry: the frame inside the host's view. The host opens its
// window in landscape; a desktop has no orientation lock to ask for.
void vlAppMain(VelmoraApplicationView *view)
{
    // Standard dialog buttons, context menus and text direction follow the interface language.
    VlToolkitLabels::install();
    // Drop-downs, spin boxes and sliders take the wheel only once the user has chosen them.
    VlWheelGuard::install();
    VlTheme::useThemeHighlight();
    VlDeferredInstall::set(installRoutes);
    view->setContent(new VelmoraApp);
}
