/*
 * Holds the factories for workspace screens and body views in two maps keyed by kind, and carries
 * the one-time closing of an open route.
 */
#include "workspace/screen_factories.h"

#include "foundation/runtime/deferred_install.h"

#include <QHash>

WorkspaceRoute::WorkspaceRoute(QObject *view, QObject *parent) : QObject(parent), _view(view) {}

void WorkspaceRoute::finish(const QVariant &answer)
{
    if (_finished)
        return;
    // Set before the signal, so a slot that calls finish() again returns at the check above and
    // the first answer stands.
    _finished = true;
    _answer = answer;
    Q_EMIT finished(answer);
}

namespace {
QHash<int, WorkspaceScreenFactories::ScreenFactory> &screens()
{
    // Built on first use, so a factory can be registered even during static initialisation of
    // another source file.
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
    // Setting a kind again replaces its earlier factory.
    screens().insert(int(kind), std::move(factory));
}

WorkspaceScreenFactories::ScreenFactory WorkspaceScreenFactories::screen(WorkspaceScreenKind kind)
{
    VlDeferredInstall::runPending();
    // An unfilled slot yields an empty std::function, which the caller must test before calling.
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
