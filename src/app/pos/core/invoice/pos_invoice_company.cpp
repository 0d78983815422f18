/*
 * Chooses the issuer lines to print, taking the configured header whole when it yields any line
 * and otherwise building them from the trimmed, non-blank name and address.
 */
#include "pos/core/invoice/pos_invoice_company.h"

#include "pos/core/invoice/pos_invoice_text.h"

QStringList PosInvoiceCompany::displayHeaderLines() const
{
    const QStringList headerLines = PosInvoiceText::htmlToLines(header);
    if (!headerLines.isEmpty())
        return headerLines;

    QStringList lines;
    for (const QString &line : {name, address}) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    // Without this return, a company with no name, address or number would print a bare "NIF: ".
    const QString taxNumber = nif.trimmed();
    if (taxNumber.isEmpty())
        return lines;
    for (const QString &line : std::as_const(lines)) {
        if (line.contains(taxNumber, Qt::CaseInsensitive))
            return lines;
    }
    lines.append(QLatin1String("NIF: ") + taxNumber);
    return lines;
}
