#pragma once

#include <QString>

// The customer block of a printable POS document.
struct PosInvoiceCustomer
{
    QString name;
    QString vatNumber;

    // The name to print: "Consumidor final" for the final consumer's spellings and for
    // placeholder names with the final consumer's VAT number; empty for other placeholders.
    static QString normalizeName(const QString &name, const QString &vatNumber);
    QString displayName() const { return normalizeName(name, vatNumber); }

    bool operator==(const PosInvoiceCustomer &) const = default;
};
