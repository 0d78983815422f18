#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"
#include "workspace/screen_factories.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;
class VelmoraService;

// What the workspace lends its print routines: itself as the context of their dialogs, its
// client and session, its routes (the ticket preview is one) and its transient message.
struct WorkspacePrinterContext
{
    QPointer<QWidget> screen;
    QPointer<VelmoraService> service;
    VelmoraSession session;
    std::function<QCoro::Task<QVariant>(WorkspaceScreenKind, WorkspaceScreenArgs)> pushRoute;
    std::function<void(QString)> showMessage;
};

// The workspace's print routines: finance rows (one print at a time, its key readable by the
// grids) and the fiscal view's two hooks. The report previews live above the workspace, so the
// shell plugs the routines in with setFactory; without them nothing prints.
class WorkspacePrinter : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<WorkspacePrinter *(WorkspacePrinterContext, QObject *parent)>;
    static void setFactory(Factory factory);
    static Factory factory();

    using QObject::QObject;

    // The print key of the row whose print runs ("Talao:15", "123"), none while idle.
    virtual std::optional<QString> printKeyInProgress() const = 0;
    // Never fails to the caller; a failure shows as the workspace's message.
    [[nodiscard]] virtual QCoro::Task<> _printFinanceDocument(VelmoraRow row) = 0;
    // The fiscal view's hooks; failures pass on to the view.
    [[nodiscard]] virtual QCoro::Task<> _openFiscalRecord(VelmoraRow row) = 0;
    [[nodiscard]] virtual QCoro::Task<> _openFiscalSelection(VelmoraRow row) = 0;

Q_SIGNALS:
    // The print key in progress changed.
    void changed();
};
