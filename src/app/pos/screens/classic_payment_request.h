#pragma once

#include "entities/pos_entity_search_result.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice_parts.h"
#include "pos/core/linha_pos.h"
#include "pos/core/pos_partial_close_line.h"
#include "pos/core/pos_soap_rows.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gmpxx.h>
#include <optional>

// The payment page's answer: how the open ticket is paid and which document the server issues.
// Amounts are texts with two decimals and a decimal point, as they are sent.
struct ClassicPaymentRequest
{
    QString paymentType;
    QString documentType;
    QString series;
    QString customerName;
    QString customerEmail;
    QString amount;
    QString taxId;
    QString customerCode;
    QString originType;
    QString originSeries;
    QString originNumber;
    QString reason;
    QList<PosInvoicePaymentPart> paymentParts;
    QList<PosPartialCloseLine> partialLines; // empty for a full close
};

// The ticket after a discount or a join made from the payment page: its new total in whole
// cents and its lines as read back.
struct ClassicTicketUpdate
{
    mpz_class totalCents;
    QList<LinhaPos> lines;
};

// What the close flow hands the payment page. Actions left empty are not offered: the join
// button is then missing, the discount and partial buttons say the function is pending.
struct ClassicPaymentInputs
{
    using DiscountAction = std::function<QCoro::Task<ClassicTicketUpdate>(mpq_class percent, mpq_class amount)>;
    using FindEntity = std::function<QCoro::Task<std::optional<PosEntitySearchResult>>(QString taxId)>;
    using JoinAction = std::function<QCoro::Task<ClassicTicketUpdate>(QStringList tickets)>;
    using PartialSelection =
        std::function<QCoro::Task<std::optional<QList<PosPartialCloseLine>>>(QString position, QList<LinhaPos> lines)>;

    GlobalData data;
    DiscountAction onDiscount;
    FindEntity onFindEntityByVat;
    JoinAction onJoinTables; // absent on mesaZero and command-card terminals
    PartialSelection onSelectPartial;
    QString ticket;
    mpz_class totalCents;
    QList<LinhaPos> lines;
    QString position;
    QString positionLabel; // "Comanda" or "Posição"
    QString defaultSeller;
    QString defaultDocumentType;
    QString taxId;
    QString customerName;
    QString customerEmail;
    QString customerCode;
    bool hasCustomer = false;
    bool hidePosition = false;
    QString user;
    QString companyCountry;
};
