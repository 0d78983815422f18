#pragma once

#include <QString>
#include <QStringList>

// The issuer block of a printable POS document.
struct PosInvoiceCompany
{
    QString name;
    QString address;
    QString nif;
    QString header; // the company's header text as configured on the server (HTML)

    // The issuer lines to print: the header's lines when it has any, else the name and
    // the address, with "NIF: " and the tax number added when no line carries it.
    QStringList displayHeaderLines() const;

    bool operator==(const PosInvoiceCompany &) const = default;
};
