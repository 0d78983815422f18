#pragma once

#include "foundation/service/velmora_session.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class VlListLoader;
class VlRecordHost;
class WorkspacePrinter;

// What a module's own filter panel gets from the list body: the list loader it feeds, the
// record panes it opens, the session's requests and the workspace's print routines.
struct VlModulePanelContext
{
    VlListLoader *loader = nullptr;
    VlRecordHost *records = nullptr;
    std::shared_ptr<VlListRequests> requests;
    VelmoraSession session;
    // The print routines, or nullptr while none are plugged in.
    std::function<WorkspacePrinter *()> printer;
};

// The filter panel of a module that brings its own (in place of the plain search): built once
// per list body and kept while the body lives, so its filters survive module changes.
class VlModulePanel : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The module was chosen: the panel prepares its filters and loads what it shows.
    virtual void selected() = 0;
    // Another module was chosen.
    virtual void left() {}
    // The body drew itself again (a module choice may have emptied the filters): show the
    // filters as they now are. Never emits changed().
    virtual void refresh() {}
    // The list shown in place of the result table, or nullptr for the result table.
    virtual QWidget *results() const { return nullptr; }
    // A text shown in place of the list (before a first search), or none.
    virtual std::optional<QString> message() const { return std::nullopt; }

Q_SIGNALS:
    // The body draws itself again (a message or the results changed).
    void changed();
};

using VlModulePanelFactory = std::function<VlModulePanel *(const VlModulePanelContext &context)>;

// Runs a panel's flow from a tap; a failure it does not show itself lands in the list's error
// card, never in the event loop.
void vlRunPanelFlow(QPointer<VlListLoader> loader, QCoro::Task<> task);
