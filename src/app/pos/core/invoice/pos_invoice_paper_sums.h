#pragma once

#include "pos/core/invoice/pos_invoice.h"

#include <QString>
#include <optional>

// What every paper of a document prints between its lines and its total. The lines print at
// their own price (quantity x price, with VAT), so a sale discounted as a whole or line by line
// reads the same way: what the lines come to, less the discount, plus the service fee, is the
// total, to the cent.
class PosInvoicePaperSums
{
public:
    struct Discount
    {
        QString lines;    // what the printed lines come to ("4,40")
        QString discount; // what was taken off them ("0,44")
    };

    // Absent on a delivery note and when the lines come to no more than the total less the fee.
    static std::optional<Discount> discount(const PosInvoice &invoice);
};
