/*
 * Builds a plain page with a centred name and a fixed note, used either as a route or as a body
 * view. Both factories go through the one constructor, and the route pointer they pass decides
 * whether the page gets a back button.
 */
#include "workspace/ui/workspace_screen_placeholder.h"

#include "foundation/localisation/vl_translations.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

WorkspacePlaceholder::WorkspacePlaceholder(const QString &screenName, WorkspaceRoute *route, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"placeholder-"_s + screenName);
    // A child widget leaves its background unpainted by default, so without this the widgets
    // underneath would show through the page.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *name = new QLabel(screenName, this);
    name->setObjectName(u"placeholder-name"_s);
    name->setAlignment(Qt::AlignCenter);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    auto *note = new QLabel(vlTr(u"Ainda não disponível."_s), this);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(u"color: #6B7280;"_s);
    layout->addWidget(note);
    if (route) {
        auto *back = new QPushButton(vlTr(u"Voltar"_s), this);
        back->setObjectName(u"placeholder-back"_s);
        back->setMinimumHeight(44);
        // The route is also the context object of the connection, so Qt drops the lambda if the
        // route is destroyed before the button.
        connect(back, &QPushButton::clicked, route, [route] { route->finish(); });
        layout->addWidget(back, 0, Qt::AlignCenter);
    }
    layout->addStretch(1);
}

WorkspaceRoute *WorkspacePlaceholder::makeRoute(WorkspaceScreenKind kind)
{
    // The route has no parent, so the caller takes ownership; the page is created as its child.
    auto *route = new WorkspaceRoute(nullptr);
    route->setView(new WorkspacePlaceholder(WorkspaceScreenFactories::screenName(kind), route));
    return route;
}

WorkspaceBodyView WorkspacePlaceholder::makeView(WorkspaceViewKind kind)
{
    WorkspaceBodyView view;
    view.widget = new WorkspacePlaceholder(WorkspaceScreenFactories::viewName(kind), nullptr);
    // Completes at once, so a caller can await it like any other search; an empty std::function
    // would throw when called.
    view.search = []() -> QCoro::Task<> { co_return; };
    return view;
}
