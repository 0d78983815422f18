/*
 * Settles the customer name to print by comparing it, trimmed and lower-cased, with known
 * spellings and placeholders.
 */
#include "pos/core/invoice/pos_invoice_customer.h"

#include "pos/core/invoice/pos_invoice_text.h"

using namespace Qt::StringLiterals;

QString PosInvoiceCustomer::normalizeName(const QString &name, const QString &vatNumber)
{
    static const QString finalConsumer = u"Consumidor final"_s;
    const QString trimmed = name.trimmed();
    const QString lower = trimmed.toLower();
    if (lower == "consumidor final"_L1 || lower == "consumidor final."_L1)
        return finalConsumer;
    static const QStringList placeholders{u"none"_s, u"null"_s, u"0"_s, u"entidade 0"_s, u"cliente 0"_s};
    if (!trimmed.isEmpty() && !placeholders.contains(lower))
        return trimmed;
    // The VAT number counts only once the name is blank or a placeholder; a real name with
    // 999999990 prints as entered, trimmed.
    if (PosInvoiceText::digits(vatNumber) == "999999990"_L1)
        return finalConsumer;
    return {};
}
