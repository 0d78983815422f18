/*
 * Works in whole cents, so the printed line sum and discount agree exactly with the total.
 */
#include "pos/core/invoice/pos_invoice_paper_sums.h"

#include "pos/core/invoice/pos_invoice_amount.h"

using namespace Qt::StringLiterals;

std::optional<PosInvoicePaperSums::Discount> PosInvoicePaperSums::discount(const PosInvoice &invoice)
{
    if (invoice.documentType.trimmed().toUpper() == "TL"_L1)
        return std::nullopt;
    mpz_class lines = 0;
    for (const PosInvoiceItem &item : invoice.items)
        lines += PosInvoiceAmount::cents(item.total);
    // Lines of 4,40 with no fee and a total of 3,96 give 440 + 0 - 396 = 44, returned as "4,40"
    // and "0,44".
    const mpz_class discount =
        lines + PosInvoiceAmount::cents(invoice.serviceFee) - PosInvoiceAmount::cents(invoice.total);
    if (discount <= 0)
        return std::nullopt;
    return Discount{PosInvoiceAmount::formatCents(lines), PosInvoiceAmount::formatCents(discount)};
}
