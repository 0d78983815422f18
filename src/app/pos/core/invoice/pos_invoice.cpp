/*
 * Works out how much cash to hand back on an invoice, in whole cents, from its total and its
 * payment. Split payments are added up part by part, keeping the cash share apart from the overall
 * sum; a payment without parts is judged by its own type and method.
 */
#include "pos/core/invoice/pos_invoice.h"

#include "pos/core/invoice/pos_invoice_amount.h"

using namespace Qt::StringLiterals;

bool PosInvoice::_isCash(const QString &typeCode, const QString &methodLabel)
{
    static const QStringList cashCodes{u"N"_s, u"NUM"_s, u"CASH"_s, u"DINHEIRO"_s};
    static const QStringList cashMethods{u"DINHEIRO"_s, u"NUMERÁRIO"_s, u"NUMERARIO"_s, u"CASH"_s};
    return cashCodes.contains(typeCode.trimmed().toUpper()) || cashMethods.contains(methodLabel.trimmed().toUpper());
}

std::optional<QString> PosInvoice::cashChange() const
{
    if (!payment)
        return std::nullopt;
    const mpz_class totalCents = PosInvoiceAmount::cents(total);
    mpz_class paid = 0;
    mpz_class cash = 0;
    if (!payment->parts.isEmpty()) {
        for (const PosInvoicePaymentPart &part : payment->parts) {
            const mpz_class amount = PosInvoiceAmount::cents(part.amount);
            paid += amount;
            if (_isCash(part.typeCode, part.methodLabel))
                cash += amount;
        }
    } else {
        paid = PosInvoiceAmount::cents(payment->paidAmount);
        // Change only out of cash: a payment that names a card never gives any.
        const bool unnamed = payment->typeCode.trimmed().isEmpty() && payment->method.trimmed().isEmpty();
        if ((payment->excessHandedBack && unnamed && totalCents > 0) || _isCash(payment->typeCode, payment->method))
            cash = paid;
    }
    const mpz_class excess = paid - totalCents;
    if (excess <= 0 || cash <= 0)
        return std::nullopt;
    // Card money is never returned as cash, so the smaller figure wins. Total 12,30 with 15,00 by
    // card and 5,00 in cash: the excess is 7,70 but the change is 5,00.
    return PosInvoiceAmount::formatCents(excess < cash ? excess : cash);
}
