#include "pos/core/invoice/pos_history_document.h"

#include "pos/core/invoice/pos_invoice_customer.h"
#include "pos/core/pos_fiscal_parser.h"

#include <QSet>

using namespace Qt::StringLiterals;

QString PosHistoryDocument::_first(const PosRow &row, const QStringList &names)
{
    for (const QString &name : names) {
        const auto it = row.constFind(name);
        if (it != row.constEnd() && !it->trimmed().isEmpty())
            return it->trimmed();
    }
    QSet<QString> normalized;
    for (const QString &name : names)
        normalized.insert(PosFiscalParser::_normalize(name));
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (normalized.contains(PosFiscalParser::_normalize(it.key())) && !it->trimmed().isEmpty())
            return it->trimmed();
    }
    return {};
}

QString PosHistoryDocument::displayNumber() const
{
    const QString type = documentType.trimmed();
    const QString serie = series.trimmed();
    const QString number = documentNumber.trimmed();
    const QString id = documentId.trimmed();
    const QString rawId = _first(raw, {u"uNike"_s, u"UNike"_s, u"UniqueId"_s, u"Documento"_s});

    if ((serie.isEmpty() || number.isEmpty()) && !rawId.isEmpty())
        return rawId;
    if (!type.isEmpty() && serie.isEmpty() && number.isEmpty())
        return id.isEmpty() ? type : type + " Talao "_L1 + id;
    if (!type.isEmpty() || !serie.isEmpty() || !number.isEmpty()) {
        const QString seriesAndNumber =
            (!serie.isEmpty() && !number.isEmpty()) ? serie + u'/' + number : (serie.isEmpty() ? number : serie);
        const QString label = type.isEmpty() ? seriesAndNumber : type + u' ' + seriesAndNumber;
        if (!label.trimmed().isEmpty())
            return label;
    }
    return id.isEmpty() ? u"Documento"_s : "Talao "_L1 + id;
}

QString PosHistoryDocument::displayCustomer() const
{
    const QString name = PosInvoiceCustomer::normalizeName(customerName, customerVat);
    if (!name.isEmpty())
        return name;
    const QString vat = customerVat.trimmed();
    const QString lower = vat.toLower();
    if (vat.isEmpty() || lower == "none"_L1 || lower == "null"_L1 || vat == "0"_L1)
        return u"Consumidor final"_s;
    return vat;
}
