#pragma once

#include "global_data.h"
#include "invoice/pos_invoice_parts.h"
#include "pos_field_map.h"
#include "pos_partial_close_contract.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <gmpxx.h>
#include <optional>

// What a full close sends; optional texts are empty when the caller has none.
struct PosCloseRequest
{
    QString amount;
    QString contribuinte;
    QString documentType;
    QString email;
    QString name;
    QString originNumber;
    QString originDocumentType;
    QString paymentType;
    QString reason;
    QString originSeries;
    QString series;
    QString ticket;
};

// The optional values of a copy or a discount (editTicket). A copy gives the document
// type, series and number; a discount gives the percent and the amount.
struct PosTicketEdit
{
    QString documentType;
    QString series;
    QString number;
    mpq_class percent = 0;        // exact, as typed
    mpq_class discountAmount = 0; // exact, as typed
};

// The point of sale's server actions. Each builds a Mob envelope with every value escaped and
// posts it through the POS transport. Reply-answering actions answer the reply text, or nothing
// when the exchange failed; copy, discount and join tables check the reply themselves. Every
// action raises PosSessionExpiredException when the server reports the session ended.
class PosService
{
public:
    // The ComId of every POS request: session letters and digits (last 12), local date and time,
    // microseconds and a run-wide counter.
    static QString newComId(const GlobalData &data);
    // Table or command card number 0..999999 without leading zeros; PosFormatException otherwise.
    static QString _formatMesa(const QString &text);
    static std::optional<QString> _apiOverride(const GlobalData &data);

    // POS.Get 0.1 "%": every open ticket.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getMesasAbertas(GlobalData data);
    // POS.Get 0.2 "%": the last 50 documents of the sales history.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getHistoricoUltimos50(GlobalData data);
    // POS.Get "-<table>", version 0.3 on command-card terminals else 0.1. Bad table: PosFormatException.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getMesaTalao(GlobalData data, QString table,
                                                                          bool commandCard);
    // POS.Get for a ticket; version "2.0" adds the fiscal fields of an issued document.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getTalaoCompleto(GlobalData data, QString ticket,
                                                                              QString version = QStringLiteral("1.0"));
    // POS.Lines 1.0 for a table. Bad table: PosFormatException.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getMesaLinhas(GlobalData data, QString table);
    // POS.Tables 1.0 "%".
    [[nodiscard]] static QCoro::Task<std::optional<QString>> vavAzeTables(GlobalData data);
    // POS.Config 1.0.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> vavAzeConfig(GlobalData data);
    // POS.ReadProduct 2.0: products matching a text, priced for a customer ("0" when none).
    [[nodiscard]] static QCoro::Task<std::optional<QString>> searchProdutos(GlobalData data, QString entity,
                                                                            QString text);
    // POS.Insert with the given version ("2.0" on command-card terminals, else "1.0"). Price and
    // discount go as "0" when not given. Bad table: PosFormatException before sending.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> insertPOS(GlobalData data, QString command, QString table,
                                                                       QString position, int quantity,
                                                                       QString reference, QString version,
                                                                       std::optional<QString> price = std::nullopt,
                                                                       std::optional<QString> discount = std::nullopt);
    // Pos.Vat 2.0: writes the customer and VAT number on the ticket. Bad table: PosFormatException.
    // A timeout shorter than the transport's answers nothing once it has passed.
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    posVat(GlobalData data, QString entity, QString table, QString position, QString ticket, QString vatNumber,
           std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // POS.Payment.Add 1.0: one payment part of a ticket.
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    addTalaoPaymentPOS(GlobalData data, PosInvoicePaymentPart part, QString ticket);
    // POS.Payment.Clear 1.0: removes every payment part of a ticket.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> clearTalaoPaymentsPOS(GlobalData data, QString ticket);
    // Pos.IVA 1.0: the VAT summary of a ticket or document.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> getIvaResumo(GlobalData data, QString number);
    // Pos.Report 1.0.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> vavAzeReport(GlobalData data, QString report);
    // ReadEntity 1.0: one entity by code.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> readEntityDetail(GlobalData data, QString code);
    // ReadEntity 2.0: entities matching a text.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> _searchParties(GlobalData data, QString text);
    // ReadAddress 2.0: the addresses of an entity.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> readEntityAddresses(GlobalData data, QString entity);
    // POS.Email.Candidates 1.0: e-mail addresses used before for a VAT number.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> searchDocumentEmailsByVat(GlobalData data,
                                                                                       QString vatNumber);
    // ReadDocumentEmailPayload 1.0. The document id must be a numeric internal id above zero
    // (PosArgumentException "documentId" otherwise, nothing sent); an empty language takes the session's.
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    getDocumentEmailPayload(GlobalData data, QString documentId, QString language = QString());

    // POS.Close (120 s). Raises "TAX_ID_REQUIRED" and "CREDIT_NOTE_REFERENCE_REQUIRED"
    // (PosFormatException) before anything is sent.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> closePOS(GlobalData data, PosCloseRequest request);
    // The close envelope for a ComId and session; the same checks as closePOS.
    static QString closeEnvelope(const PosCloseRequest &request, const QString &comId, const QString &sessionId);
    // Whether a close reply refuses the close by its structure (a fault, an error row, a status).
    static bool closeReplyHasError(const QString &reply);
    // Builds a close's body for (comId, sessionId).
    using CloseBody = std::function<QString(const QString &comId, const QString &sessionId)>;
    // The body of a close for a ComId and session, as its record's fingerprint is taken: the one
    // builder of the fingerprint and of the send.
    static CloseBody closeBody(const PosCloseRequest &request);
    static CloseBody partialCloseBody(const PosPartialCloseRequest &request);
    // A partial close as it is sent (its table formatted); raises when its rules refuse it.
    static PosPartialCloseRequest partialCloseChecked(PosPartialCloseRequest request);

    // POS.Copy or POS.Discount with the caller's ComId. Answers the reply's fields when the server
    // confirms exactly this request; PosFormatException otherwise (also when no reply came).
    // A wrong action is a PosArgumentException ("action"); a bad table a PosFormatException.
    [[nodiscard]] static QCoro::Task<PosFieldMap> editTicket(GlobalData data, QString action, QString comId,
                                                             QString table, QString ticket, PosTicketEdit edit = {});
    // POS.JoinTables with the caller's ComId: moves the source tickets into the destination.
    // Bad tickets: PosArgumentException "Invalid tickets", nothing sent. Unconfirmed: PosFormatException.
    [[nodiscard]] static QCoro::Task<void> joinTables(GlobalData data, QString comId, QString destinationTicket,
                                                      QStringList sourceTickets);
};
