/*
 * Turns a product search reply into products: readPosSoapRows reads the rows, and three named
 * values of each fill one ProdutoPos.
 */
#include "product_rows.h"

#include "pos/core/pos_soap_rows.h"

using namespace Qt::StringLiterals;

namespace {
QString spaced(const QString &text)
{
    QString value = text;
    return value.replace(u'_', u' ').trimmed();
}
} // namespace

QList<ProdutoPos> parseProdutosFromXml(const QString &reply)
{
    QList<ProdutoPos> products;
    for (const PosRow &row : readPosSoapRows(reply)) {
        ProdutoPos product{spaced(row.value(u"Referencia"_s)), spaced(row.value(u"Descricao"_s)),
                           row.value(u"Preco_Venda"_s).trimmed()};
        // Tested after the cleaning, so a reference of "_" counts as empty too.
        if (product.reference.isEmpty() && product.description.isEmpty())
            continue;
        products.append(product);
    }
    return products;
}
