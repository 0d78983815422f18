#pragma once

#include <QList>
#include <QString>

// One product of a product search (POS.ReadProduct): reference and description with the
// server's underscores read as spaces, and the sale price as the server writes it.
struct ProdutoPos
{
    QString reference;
    QString description;
    QString salePrice;

    friend bool operator==(const ProdutoPos &, const ProdutoPos &) = default;
};

// The products of a product search reply, in reply order; rows without reference and
// description are skipped. Raises what readPosSoapRows raises (fault, expired session, nesting,
// unreadable XML).
QList<ProdutoPos> parseProdutosFromXml(const QString &reply);
