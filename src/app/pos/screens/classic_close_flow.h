#pragma once

#include "classic_payment_request.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice_parts.h"
#include "pos/core/linha_pos.h"
#include "pos/core/pos_fiscal_data.h"
#include "pos/core/pos_iva_summary.h"
#include "pos/core/pos_partial_close_line.h"
#include "pos/core/pos_sale_close.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class ClassicWorkspaceController;
class ClassicWorkspaceHost;
class PosText;

// What one close derives from the payment page's answer (or from the open ticket for "Quick").
struct ClassicCloseValues
{
    QString documentType;
    bool tablePreview = false;
    QString sourceDocumentType; // the type a table preview is issued as
    QString series;
    QString vatNumber;
    QString entityCode;
    QString amountText;
    QString customerName;
    QString email;
    QString originType;
    QString originSeries;
    QString originNumber;
    QString reason;
    QString paymentType;
    QList<PosInvoicePaymentPart> paymentParts;
    QList<PosPartialCloseLine> partialLines;
    bool partial() const { return !partialLines.isEmpty(); }
};

// One run of the close: the ticket as the payment page was opened on it (a discount or a join
// from the page takes a new one) and how the run ended.
struct ClassicCloseRun
{
    QString snapshot;
    // A point-of-sale text, already in the cashier's language.
    QString fallbackFailure;
    bool changed = false; // the ticket changed elsewhere: the run starts again from the payment page
    QString ticket;
};

// The sale close of the classic point of sale, from the "Fechar" and "Quick" keys to the closed
// document on screen: the line changes drained, the ticket read and compared around the payment
// page, the customer rules, the customer and VAT number confirmed on the ticket, the payments
// registered, the close sent through PosSaleClose (whose one outcome says issued, issued before,
// refused, pending or not sent: the screen shows it and decides nothing), and after an
// issued close the table confirmed (the close's record let go once it no longer lists the
// ticket), the fiscal data read, the invoice built and shown while the workspace stays busy. A
// document issued before is shown as the server holds it; the records left when the point of
// sale starts are settled here too.
class ClassicCloseFlow
{
public:
    [[nodiscard]] static QCoro::Task<> _close(QPointer<ClassicWorkspaceController> controller,
                                              ClassicWorkspaceHost *host, QString positionText, bool quick);

    // The payment page's inputs with the discount, join and partial-selection actions of this run.
    static ClassicPaymentInputs paymentInputs(QPointer<ClassicWorkspaceController> controller,
                                              ClassicWorkspaceHost *host, const QString &positionText,
                                              std::shared_ptr<ClassicCloseRun> run);

    static ClassicCloseValues _derive(const ClassicWorkspaceController &controller,
                                      const std::optional<ClassicPaymentRequest> &request);
    // Raises PosStateException with the rule's text when the document cannot be issued as asked.
    static void _applyDocumentRules(const ClassicCloseValues &values);

    // Whether a reply to a write of the close (Pos.Vat, the payments) takes it, read by its
    // structure as the close's own reply is: readable, and no fault, error row or refusing status.
    static bool _soapOk(const QString &reply);
    static QString _paymentLabel(const QString &paymentType, const PosText &text);
    // The server's own words of a refused write (its error row, fault or status); the reply as
    // received when it refuses nothing that can be read; "no reply" in the interface language
    // without one.
    static QString _serverWords(const std::optional<QString> &reply);

    // POS.Payment.Clear then one POS.Payment.Add per part; raises on the first refusal.
    [[nodiscard]] static QCoro::Task<> _prepareTicketPayments(GlobalData data, QList<PosInvoicePaymentPart> parts,
                                                              QString ticket);

    // The discount and join actions the payment page calls: the ticket's new total and lines.
    [[nodiscard]] static QCoro::Task<ClassicTicketUpdate> _discount(QPointer<ClassicWorkspaceController> controller,
                                                                    std::shared_ptr<ClassicCloseRun> run,
                                                                    mpq_class percent, mpq_class amount);
    [[nodiscard]] static QCoro::Task<ClassicTicketUpdate> _joinTables(QPointer<ClassicWorkspaceController> controller,
                                                                      std::shared_ptr<ClassicCloseRun> run,
                                                                      QStringList tickets);

    // --- after an accepted close
    // Reads the open ticket again; whether it could be read. A failed read (a gateway's page, no
    // answer) is never the close's failure: the document is issued. An ended session still ends.
    [[nodiscard]] static QCoro::Task<bool> _readTicketAfterClose(QPointer<ClassicWorkspaceController> controller);
    // Whether a read showed the table let the closed ticket go (a table preview: its copy open on
    // the table). Never a failure: the accepted reply is final, and a table that still lists the
    // ticket only keeps the close's record.
    [[nodiscard]] static QCoro::Task<bool> _confirmarFechoNaMesa(QPointer<ClassicWorkspaceController> controller,
                                                                 QString ticket, bool tablePreview);
    // Answers the fiscal data (possibly without a fiscal identity); when no read could be read at
    // all, fails with a text that says the document was issued (its label when known, else the
    // ticket) and that it prints from the sales history. No field of a read keeps the paper from
    // the accepted close: the reply is final.
    [[nodiscard]] static QCoro::Task<PosFiscalData> _buscarDadosFiscaisAposFecho(GlobalData data, QString issued,
                                                                                 QString issuedLabel, PosText text);
    [[nodiscard]] static QCoro::Task<QList<PosIvaSummary>> _buscarResumoIvaAposFecho(GlobalData data, QString issued);

    // --- what the close answered, shown: a document issued before, a pending close, a text
    // Shows an outcome of the close (anything but this press's accepted reply, which the close
    // itself shows): its document, its question, or its text. `sale`: this sale as the screen
    // showed it, for a record that keeps none.
    [[nodiscard]] static QCoro::Task<> _showOutcome(QPointer<ClassicWorkspaceController> controller,
                                                    ClassicWorkspaceHost *host, PosCloseOutcome outcome,
                                                    PosCloseSale sale = {});
    // Shows a document of a close issued before as the server holds it (or the text that says where
    // it prints from), and the workspace the ticket as the server holds it. Its record goes once
    // the ticket's own read shows it closed by that document; a document a request of this very
    // press found (sentNow): once the table lets the ticket go, as after an accepted reply.
    [[nodiscard]] static QCoro::Task<> _showIssuedBefore(QPointer<ClassicWorkspaceController> controller,
                                                         ClassicWorkspaceHost *host, PosCloseOutcome outcome);
    // The question of a pending close: what was found beside this sale (`sale` when the record
    // keeps none), and the choices the close offered; the choice is carried out by the close and
    // what it answers shown.
    [[nodiscard]] static QCoro::Task<> _askPending(QPointer<ClassicWorkspaceController> controller,
                                                   ClassicWorkspaceHost *host, PosCloseOutcome outcome,
                                                   PosCloseSale sale);
    // When the point of sale starts: every close record left for the company, settled by one read
    // and shown (a document, the pending question, a ticket let go).
    [[nodiscard]] static QCoro::Task<> _settleLeft(QPointer<ClassicWorkspaceController> controller);
};
