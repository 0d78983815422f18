#pragma once

#include "pos/core/pos_soap_rows.h"

#include <QString>
#include <optional>

// One entry of the sales history, with the label and customer text the history list shows.
struct PosHistoryDocument
{
    QString documentId;
    QString documentType;
    QString series;
    QString documentNumber;
    QString documentDate;
    QString total;
    QString customerName;
    QString customerVat;
    std::optional<QString> table;
    PosRow raw; // the history row it was read from

    // The entry a history row (or a document's own row of its read) makes; none for a row that
    // names no document (series and date alone do not make one).
    static std::optional<PosHistoryDocument> fromRow(const PosRow &row);

    // "FS A/12", the unique id, "FS Talao 345", "Talao 345" or "Documento".
    QString displayNumber() const;
    // The normalised customer name, else the VAT number, else "Consumidor final".
    QString displayCustomer() const;

    // The first non-blank value of the raw row under one of the names, matched exactly
    // first and then ignoring case and every character other than letters and digits.
    static QString _first(const PosRow &row, const QStringList &names);
};
