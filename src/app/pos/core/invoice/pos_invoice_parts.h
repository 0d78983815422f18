#pragma once

#include <QList>
#include <QString>

// The value parts of a printable POS document (see PosInvoice). Display-ready texts:
// money with two decimals and a decimal comma, quantities as the server sent them.

// One document line. Price, VAT rate, total and law are empty on a delivery note.
struct PosInvoiceItem
{
    QString reference;
    QString description;
    QString quantity;
    QString price;
    QString vatRate;
    QString total;
    QString details;
    QString law;

    bool operator==(const PosInvoiceItem &) const = default;
};

// One row of the VAT summary.
struct PosInvoiceTaxSummary
{
    QString rate;
    QString law;
    QString taxableBase;
    QString vatAmount;

    bool operator==(const PosInvoiceTaxSummary &) const = default;
};

// One part of a split payment, as entered at the till. The amount keeps the text as
// entered (either decimal mark); the partial close sends parts in this form.
struct PosInvoicePaymentPart
{
    QString typeCode;
    QString methodLabel;
    QString amount;

    bool operator==(const PosInvoicePaymentPart &) const = default;
};

// The payment block of a document; parts is empty when the payment was not split.
struct PosInvoicePayment
{
    QString typeCode;
    QString method;
    QString paidAmount;
    QString status; // "Totalmente pago" or "Pagamento parcial"
    QList<PosInvoicePaymentPart> parts;
    // The server's record of a past document holds one type and what was handed over, no parts.
    // When it shows more handed over than the total under a type that is not cash, the sale was
    // split (a card is charged no more than the total; the rest was cash), so the record cannot
    // say how the whole was paid: the payment then names no method (type and method empty) and
    // what was handed over beyond the total was given back in cash.
    bool excessHandedBack = false;

    bool operator==(const PosInvoicePayment &) const = default;
};
