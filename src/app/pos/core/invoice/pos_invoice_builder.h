#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"
#include "pos/core/linha_pos.h"
#include "pos/core/pos_fiscal_data.h"
#include "pos/core/pos_iva_summary.h"

#include <QList>
#include <QString>
#include <optional>

// The named inputs of PosInvoiceBuilder::fromPedido.
struct PosInvoiceNamedInputs
{
    QString clienteNome = QStringLiteral("CONSUMIDOR FINAL");
    std::optional<QString> creditReference;
    std::optional<QString> creditReason;
    QList<PosInvoicePaymentPart> paymentParts;
    // The paid amount and type are the server's record of a past document, not what was
    // entered at the till: more handed over than the total under a type that is not cash names
    // no method and prints what was handed over and the change (PosInvoicePayment::excessHandedBack).
    bool recordedPayment = false;
};

// Turns what is known of a closed document (ticket lines, fiscal reply, VAT summary,
// payment parts, session data and the caller's own figures) into a PosInvoice. No source
// is complete or always right, so every amount is reconciled by a fixed order of
// preference; amounts are compared and summed exactly, never in binary floating point.
class PosInvoiceBuilder
{
public:
    // The caller's values are fallbacks for what the fiscal data lacks.
    static PosInvoice fromPedido(const QString &customerVat, const GlobalData &session, const QString &discounts,
                                 const QString &documentType, const PosFiscalData &fiscal, const QString &taxes,
                                 const QList<PosIvaSummary> &ivaRows, const QList<LinhaPos> &lines,
                                 const std::optional<QString> &table, const QString &paidAmount,
                                 const QString &paymentType, const QString &net,
                                 const std::optional<QString> &documentReference, const QString &serviceFee,
                                 const QString &total, const PosInvoiceNamedInputs &named = PosInvoiceNamedInputs());

    // Display label of a payment type code or name ("N" -> "Dinheiro").
    static QString _paymentMethod(const QString &text);
    // Title of a document type ("TL" -> "TALAO DE ENTREGA").
    static QString _documentTitle(const QString &documentType);
};
