#pragma once

#include "workspace/screen_factories.h"

#include <QWidget>

// Stands in for a screen or view that another part of the application has not
// plugged in yet: it names the screen and, as a route, offers only a way back.
class WorkspacePlaceholder : public QWidget
{
    Q_OBJECT
public:
    // route: when given, a back button finishes it with no answer.
    WorkspacePlaceholder(const QString &screenName, WorkspaceRoute *route, QWidget *parent = nullptr);

    static WorkspaceRoute *makeRoute(WorkspaceScreenKind kind);
    static WorkspaceBodyView makeView(WorkspaceViewKind kind);
};
