#pragma once

#include "pos/core/invoice/pos_invoice_company.h"
#include "pos/core/invoice/pos_invoice_customer.h"
#include "pos/core/invoice/pos_invoice_parts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The printable document of the point of sale: everything the invoice preview, the
// receipt, the thermal ticket, the PDF and the e-mail show of one closed document.
// Built only by PosInvoiceBuilder; read, never changed, by the POS output.
struct PosInvoice
{
    PosInvoiceCompany company;
    PosInvoiceCustomer customer;
    QList<PosInvoiceItem> items;            // ticket order
    QList<PosInvoiceTaxSummary> taxRows;    // possibly empty
    QString title;                          // such as "FATURA SIMPLIFICADA"
    std::optional<QString> internalId;      // digits only, no leading zeros
    QString documentType;                   // VB, VR, TL, VM, DB, NC ...
    std::optional<QString> number;          // as the server gives it
    QString uniqueId;                       // unique id, or type, series and number, or empty
    QString creditReference;                // empty when none
    QString creditReason;                   // empty when none
    std::optional<QString> table;
    QDateTime date;                         // local time
    QString notes;
    QString grossSubtotal;                  // net subtotal plus discounts
    QString netSubtotal;                    // before taxes
    QString discounts;
    QString serviceFee;
    QString taxes;
    QString total;
    std::optional<QString> atcud;
    std::optional<QString> qrData;          // content of the fiscal QR code
    std::optional<PosInvoicePayment> payment;
    QString thanksText;
    QString certificationText;
    QString atSubmissionText;               // empty when none

    // The change to give back in cash, in whole cents and never more than what was
    // paid in cash ("7,70"); absent when there is none, and always on a payment that names a
    // card. On a split sale rebuilt from the server's record (see excessHandedBack), all that
    // was handed over beyond the total.
    std::optional<QString> cashChange() const;

    // Whether a payment's type code or method label is cash.
    static bool _isCash(const QString &typeCode, const QString &methodLabel);

    bool operator==(const PosInvoice &) const = default;
};
