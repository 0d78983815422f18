#pragma once

#include "foundation/settings/pos_terminal.h"
#include "foundation/ui/vl_leave_question.h"
#include "pos/core/global_data.h"
#include "pos/screens/classic_workspace_host.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class ClassicPosScreen;
class ClassicWorkspaceController;
class PosLoadingGif;
class QLabel;
class VlSnackBar;

// The classic point of sale: the sales screen over the ticket controller, under a busy
// overlay. It starts the POS (language, configuration, layout, ticket) when first shown and
// answers the controller's dialogs and pages. While a close of a sale is on its way it holds the
// window as a form that is saving does: the window waits for the close's answer, and says so.
class ClassicWorkspace : public QWidget, public ClassicWorkspaceHost, public VlLeaveGuard
{
    Q_OBJECT
public:
    using ExitCallback = std::function<void()>;
    using ConfigureCallback = std::function<QCoro::Task<>()>;

    ClassicWorkspace(GlobalData sessionData, PosTerminal terminal, ExitCallback onExit = {},
                     ConfigureCallback onConfigure = {}, QWidget *parent = nullptr);
    ~ClassicWorkspace() override;

    ClassicWorkspaceController *controller() const { return _controller; }
    ClassicPosScreen *screen() const { return _screen; }
    // The last snack bar shown (tests), empty when none.
    QString lastSnackBar() const;

    // The start-up task (also run when first shown).
    QCoro::Task<> _start();
    // Applies the device settings' interface language to the application and to this page.
    QCoro::Task<> _syncConfiguredLocale();
    // The VAT number dialog and its application to the ticket.
    QCoro::Task<> _editVat();
    // The "Entidades" key: the customer search, then the chosen customer on the ticket.
    QCoro::Task<> _selectEntity();

    // ClassicWorkspaceHost
    void showSnackBar(const QString &text) override;
    QCoro::Task<> notice(QString title, QString text) override;
    QCoro::Task<bool> confirm(QString title, QString cancelLabel, QString acceptLabel) override;
    QCoro::Task<std::optional<QString>> chooseOption(QString title, QList<QPair<QString, QString>> options) override;
    QCoro::Task<std::optional<QString>> pendingClose(ClassicPendingClose question) override;
    QCoro::Task<std::optional<QString>> chooseTable(GlobalData session, PosTerminal terminal, QString current,
                                                   QString documentType, int tableCount) override;
    QCoro::Task<std::optional<PosEntitySearchResult>> searchEntity(GlobalData sessionData) override;
    QCoro::Task<std::optional<ClassicPaymentRequest>> payment(ClassicPaymentInputs inputs) override;
    QCoro::Task<std::optional<QList<PosPartialCloseLine>>> selectPartial(QString position,
                                                                         QList<LinhaPos> lines) override;
    QCoro::Task<> openInvoicePreview(PosInvoice invoice, GlobalData sessionData) override;
    // The smaller pages and dialogs of the sales screen (classic_workspace_pages.cpp).
    QCoro::Task<std::optional<QString>> multiplication(QString text) override;
    QCoro::Task<std::optional<ProdutoPos>> searchArticle(GlobalData sessionData, QString customerCode) override;
    QCoro::Task<std::optional<QString>> scanBarcode() override;
    QCoro::Task<std::optional<CopyDocumentRequest>> copyDocument(DocumentTypeRowsLoader loader) override;
    QCoro::Task<> openDelivery(GlobalData sessionData, std::optional<PosEntitySearchResult> customer) override;
    QCoro::Task<> reviewEntry(QString number, QString user, bool commandCard, QList<ClassicTicketLine> lines) override;
    QCoro::Task<> openHistory(GlobalData sessionData) override;
    QCoro::Task<> openReports(GlobalData sessionData) override;

    // VlLeaveGuard: nothing typed is kept here; a close on its way is waited for.
    bool hasUnsavedChanges() const override { return false; }
    bool saving() const override;
    QCoro::Task<bool> askLeave() override;
    void waitingToLeave() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // Centred at the foot of the page, at most its width less a margin.
    void placeSnackBar();

    ClassicWorkspaceController *_controller;
    ClassicPosScreen *_screen;
    PosLoadingGif *_overlay;
    VlSnackBar *_snackBar;
    bool _started = false;
};

// Makes the whole classic POS workspace for the embedded POS screen.
QWidget *createClassicWorkspace(GlobalData data, PosTerminal terminal, std::function<void()> onExit,
                                std::function<QCoro::Task<>()> onConfigure);
