/*
 * Builds minimal widgets with a close button and registers them as the factories for the sign-in
 * routes and the embedded point of sale. Each page comes from one shared builder and differs in
 * its object name, in what its button does and in the data it displays.
 */
#include "stand_in_pages.h"

#include "foundation/ui/sign_in_routes.h"
#include "foundation/ui/vl_navigator.h"
#include "workspace/ui/pos_workspace_factory.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The page has no parent, so whoever receives it must place or delete it. It is also the
// connection's context, so the handler goes away with it.
QWidget *pageClosedBy(const QString &objectName, std::function<void(QWidget *)> onClose)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    auto *close = new QPushButton(u"close"_s, page);
    close->setObjectName(u"stand-in-close"_s);
    QObject::connect(close, &QPushButton::clicked, page, [page, onClose] { onClose(page); });
    layout->addWidget(close);
    return page;
}

} // namespace

namespace StandInPages {

QWidget *page(const QString &objectName)
{
    return pageClosedBy(objectName, [](QWidget *page) { VlNavigator::close(page); });
}

QWidget *companyWorkspace(const CompanySignIn &request)
{
    QWidget *shown = page(u"stand-in-company-workspace"_s);
    auto *list = new QListWidget(shown);
    list->setObjectName(u"stand-in-sessions"_s);
    for (const auto &session : request.sessions) {
        // Passing the list as parent both appends the item and gives the list ownership of it.
        auto *item = new QListWidgetItem(session.company(), list);
        item->setData(Qt::UserRole, session.company());
    }
    shown->layout()->addWidget(list);
    return shown;
}

QWidget *posWorkspace(const GlobalData &data, PosTerminal, std::function<void()> onExit)
{
    // Closing here only calls `onExit` and leaves the page itself alone. The check matters because
    // calling an empty std::function throws.
    QWidget *shown = pageClosedBy(u"stand-in-pos-workspace"_s, [onExit](QWidget *) {
        if (onExit)
            onExit();
    });
    auto *company = new QLabel(data.companyDescription(), shown);
    // With QLabel's automatic format, a description containing tags could be rendered as markup
    // instead of shown literally.
    company->setTextFormat(Qt::PlainText);
    shown->layout()->addWidget(company);
    return shown;
}

void installSignInRoutes()
{
    SignInRoutes::setCompanyWorkspaceFactory([](CompanySignIn request) { return companyWorkspace(request); });
    SignInRoutes::setWorkspaceFactory(
        [](VelmoraService *, const VelmoraSession &) { return page(u"stand-in-workspace"_s); });
    SignInRoutes::setConfigScreenFactory([] { return page(u"stand-in-config-screen"_s); });
}

void installPosWorkspace()
{
    PosWorkspaceFactory::install([](GlobalData data, PosTerminal terminal, auto onExit, auto) {
        return posWorkspace(data, terminal, std::move(onExit));
    });
}

} // namespace StandInPages
