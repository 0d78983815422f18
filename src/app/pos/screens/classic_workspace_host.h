#pragma once

#include "classic_payment_request.h"
#include "classic_ticket_panel_data.h"
#include "copy_document_request.h"
#include "entities/pos_entity_search_result.h"
#include "foundation/settings/pos_terminal.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"
#include "pos/core/pos_close_record.h"
#include "pos/core/pos_soap_rows.h"
#include "product_rows.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

// The question a close whose outcome the server never said puts to the cashier: the title says
// what a read found; the found document's own paper (as the server holds it) stands beside this
// sale's lines and total, with where the two differ; each option (key, label) says what it does.
struct ClassicPendingClose
{
    QString title;
    std::optional<PosInvoice> found;
    QString foundLabel; // "FS 2026A/1"
    PosCloseSale sale;
    QStringList differences;
    QList<QPair<QString, QString>> options;
    QString comId; // the close the question is about
};

// What the ticket controller asks of the screen that shows it: snack bars, dialogs and the pages
// it pushes. The controller holds no widget; every dialog answers through here. Each default
// answers as a dismissed dialog would, so a screen overrides only what it offers.
class ClassicWorkspaceHost
{
public:
    // Reads the document types offered by the copy dialog: rows of the lookup reply, checked.
    using DocumentTypeRowsLoader = std::function<QCoro::Task<QList<PosRow>>()>;

    virtual ~ClassicWorkspaceHost() = default;

    // A short message at the bottom of the screen.
    virtual void showSnackBar(const QString &text) = 0;
    // A dialog with a title, a text and the toolkit's OK button; completes when closed.
    virtual QCoro::Task<> notice(QString title, QString text);
    // A question with a cancel and an accept button; true only for accept.
    virtual QCoro::Task<bool> confirm(QString title, QString cancelLabel, QString acceptLabel);
    // The question of a pending close; the key chosen, nothing when it is left (nothing is sent).
    virtual QCoro::Task<std::optional<QString>> pendingClose(ClassicPendingClose question);
    // A simple list of options (key, label) under a title; the chosen key, nothing when dismissed.
    virtual QCoro::Task<std::optional<QString>> chooseOption(QString title, QList<QPair<QString, QString>> options);
    // The calculator, starting from the keypad's text; the text to type, or nothing.
    virtual QCoro::Task<std::optional<QString>> multiplication(QString text);
    virtual QCoro::Task<std::optional<ProdutoPos>> searchArticle(GlobalData data, QString customerCode);
    virtual QCoro::Task<std::optional<QString>> scanBarcode();
    virtual QCoro::Task<std::optional<CopyDocumentRequest>> copyDocument(DocumentTypeRowsLoader loader);
    // The table selector; the chosen table number, or nothing.
    virtual QCoro::Task<std::optional<QString>> chooseTable(GlobalData data, PosTerminal terminal, QString current,
                                                            QString documentType, int tableCount);
    virtual QCoro::Task<> openHistory(GlobalData data);
    virtual QCoro::Task<> openReports(GlobalData data);
    virtual QCoro::Task<> openDelivery(GlobalData data, std::optional<PosEntitySearchResult> customer);
    // The customer search; the chosen customer, or nothing when left.
    virtual QCoro::Task<std::optional<PosEntitySearchResult>> searchEntity(GlobalData data);
    // The payment page; how the cashier pays, or nothing when the page is left.
    virtual QCoro::Task<std::optional<ClassicPaymentRequest>> payment(ClassicPaymentInputs inputs);
    // The closed document on screen after an accepted close; completes when the page is left.
    virtual QCoro::Task<> openInvoicePreview(PosInvoice invoice, GlobalData data);
    // The partial-close page over the ticket's lines; the chosen lines, or nothing when left.
    virtual QCoro::Task<std::optional<QList<PosPartialCloseLine>>> selectPartial(QString position,
                                                                                 QList<LinhaPos> lines);
    // The review of a committed entry (table or card number, user, lines); completes when left.
    virtual QCoro::Task<> reviewEntry(QString number, QString user, bool commandCard, QList<ClassicTicketLine> lines);
};
