#include "workspace/screen_factories.h"

#include "foundation/runtime/deferred_install.h"

#include <QHash>

using namespace Qt::StringLiterals;

WorkspaceRoute::WorkspaceRoute(QObject *view, QObject *parent) : QObject(parent), _view(view) {}

void WorkspaceRoute::finish(const QVariant &answer)
{
    if (_finished)
        return;
    _finished = true;
    _answer = answer;
    Q_EMIT finished(answer);
}

namespace {
QHash<int, WorkspaceScreenFactories::ScreenFactory> &screens()
{
    static QHash<int, WorkspaceScreenFactories::ScreenFactory> slots;
    return slots;
}
QHash<int, WorkspaceScreenFactories::ViewFactory> &views()
{
    static QHash<int, WorkspaceScreenFactories::ViewFactory> slots;
    return slots;
}
} // namespace

void WorkspaceScreenFactories::setScreen(WorkspaceScreenKind kind, ScreenFactory factory)
{
    screens().insert(int(kind), std::move(factory));
}

WorkspaceScreenFactories::ScreenFactory WorkspaceScreenFactories::screen(WorkspaceScreenKind kind)
{
    VlDeferredInstall::runPending();
    return screens().value(int(kind));
}

void WorkspaceScreenFactories::setView(WorkspaceViewKind kind, ViewFactory factory)
{
    views().insert(int(kind), std::move(factory));
}

WorkspaceScreenFactories::ViewFactory WorkspaceScreenFactories::view(WorkspaceViewKind kind)
{
    VlDeferredInstall::runPending();
    return views().value(int(kind));
}

void WorkspaceScreenFactories::clear()
{
    screens().clear();
    views().clear();
}

QString WorkspaceScreenFactories::screenName(WorkspaceScreenKind kind)
{
    switch (kind) {
    case WorkspaceScreenKind::Quote:
        return u"QuoteScreen"_s;
    case WorkspaceScreenKind::Agenda:
        return u"AgendaScreen"_s;
    case WorkspaceScreenKind::Kanban:
        return u"KanbanScreen"_s;
    case WorkspaceScreenKind::Ai:
        return u"AiScreen"_s;
    case WorkspaceScreenKind::EmbeddedPos:
        return u"EmbeddedPosScreen"_s;
    case WorkspaceScreenKind::TabletAdmin:
        return u"TabletAdminScreen"_s;
    case WorkspaceScreenKind::Config:
        return u"ConfigScreen"_s;
    case WorkspaceScreenKind::Help:
        return u"AppHelpScreen"_s;
    case WorkspaceScreenKind::InvoicePreview:
        return u"PosInvoicePreviewScreen"_s;
    }
    return {};
}

QString WorkspaceScreenFactories::viewName(WorkspaceViewKind kind)
{
    return kind == WorkspaceViewKind::Fiscal ? u"FiscalView"_s : u"DebtReceiptView"_s;
}
