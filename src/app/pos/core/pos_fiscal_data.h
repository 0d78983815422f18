#pragma once

#include "pos_field_map.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The fiscal identity, totals and raw fields of a closed document, read from any POS reply.
struct PosFiscalData
{
    std::optional<QString> number;
    std::optional<QString> documentId;
    std::optional<QString> documentType;
    std::optional<QString> series;
    std::optional<QDateTime> date;
    std::optional<QString> atcud;
    std::optional<QString> qrData;
    std::optional<QString> hash;
    std::optional<QString> uniqueId;
    std::optional<QString> companyName;
    std::optional<QString> companyAddress;
    std::optional<QString> companyNif;
    std::optional<QString> companyPhone;
    std::optional<QString> header;
    QString customerName;
    QString customerVat;
    std::optional<QString> notes;
    std::optional<QString> netAmount;
    std::optional<QString> taxes;
    std::optional<QString> discounts;
    std::optional<QString> total;
    std::optional<QString> certificationText;
    std::optional<QString> atSubmissionText;
    PosFieldMap fields;

    // A number, or an ATCUD or QR data that is more than a placeholder.
    bool hasFiscalIdentity() const;
};
