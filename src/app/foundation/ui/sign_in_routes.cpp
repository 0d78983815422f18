#include "sign_in_routes.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/deferred_install.h"
#include "vl_navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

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

// A page that plainly says it stands in for a screen that is not built yet.
QWidget *placeholderPage(const QString &objectName, const QString &title, const QString &note,
                         const QList<VelmoraSession> &sessions, const QString &closeLabel)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(48, 32, 48, 32);
    auto *heading = new QLabel(title);
    heading->setObjectName(u"placeholder-title"_s);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    auto *noteLabel = new QLabel(note);
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setObjectName(u"placeholder-note"_s);
    noteLabel->setWordWrap(true);
    layout->addWidget(noteLabel);
    if (!sessions.isEmpty()) {
        auto *list = new QListWidget;
        list->setObjectName(u"placeholder-sessions"_s);
        for (const auto &session : sessions) {
            auto *item = new QListWidgetItem(session.company() + u" — "_s + session.companyDescription() + u" ("_s +
                                             session.user() + u')');
            item->setData(Qt::UserRole, session.company());
            list->addItem(item);
        }
        layout->addWidget(list, 1);
    } else {
        layout->addStretch(1);
    }
    auto *close = new QPushButton(closeLabel);
    close->setObjectName(u"placeholder-close"_s);
    close->setMinimumHeight(48);
    QObject::connect(close, &QPushButton::clicked, page, [page] { VlNavigator::close(page); });
    layout->addWidget(close, 0, Qt::AlignLeft);
    return page;
}

} // namespace

void SignInRoutes::setCompanyWorkspaceFactory(CompanyWorkspaceFactory factory)
{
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
    return companyWorkspacePlaceholder(std::move(request));
}

QWidget *SignInRoutes::workspace(VelmoraService *service, VelmoraSession session)
{
    VlDeferredInstall::runPending();
    if (workspaceFactory())
        return workspaceFactory()(service, std::move(session));
    CompanySignIn request;
    request.service = service;
    request.sessions = {std::move(session)};
    return companyWorkspacePlaceholder(std::move(request));
}

QWidget *SignInRoutes::configScreen()
{
    VlDeferredInstall::runPending();
    if (configFactory())
        return configFactory()();
    return configScreenPlaceholder();
}

QWidget *SignInRoutes::companyWorkspacePlaceholder(CompanySignIn request)
{
    return placeholderPage(u"company-workspace-placeholder"_s, vlTr(u"Área da empresa (provisória)"_s),
                           vlTr(u"A área de trabalho da empresa ainda não está disponível. Sessões abertas:"_s),
                           request.sessions, vlTr(u"Sair"_s));
}

QWidget *SignInRoutes::configScreenPlaceholder()
{
    return placeholderPage(u"config-screen-placeholder"_s, vlTr(u"Configuração"_s),
                           vlTr(u"O ecrã de configuração do POS ainda não está disponível."_s), {}, vlTr(u"Voltar"_s));
}
