#pragma once

#include "fake_backoffice.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

// One closed document of the point of sale as the back-office keeps it.
struct FakePosDocument
{
    QString id;                 // the document id (ticket number) queried by POS.Get and Pos.IVA
    FakeRow fiscal;             // document fields: number, series, ATCUD, QR data, totals, issuer, customer
    QList<FakeRow> lines;       // ticket lines
    QList<FakeRow> vatRows;     // VAT summary rows
    bool vatRowsInTicket = false; // POS.Get also carries the VAT rows
    bool blankVatReply = false;   // Pos.IVA answers an empty body
};

// Closed documents answered by POS.Get (version 2.0: lines with the fiscal fields) and
// Pos.IVA (VAT summary). Holds realistic Portuguese fiscal data: ATCUD, QR code text,
// hash and certification line.
class FakePosDocuments
{
public:
    FakePosDocuments();

    // A simplified invoice of two lines, total 12,30 (10,00 + 2,30 VAT at 23 %), paid 20,00 in cash.
    static FakePosDocument simplifiedInvoice(const QString &id);
    // The same sale before the server gave it a number, ATCUD or QR data.
    static FakePosDocument withoutFiscalIdentity(const QString &id);

    void add(const FakePosDocument &document);
    // Registers the POS.Get and Pos.IVA handlers on the server.
    void install(FakeBackoffice &server) const;

private:
    std::shared_ptr<QHash<QString, FakePosDocument>> _documents;
};
