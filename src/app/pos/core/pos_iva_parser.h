#pragma once

#include "pos_iva_summary.h"

#include <QList>
#include <QString>

// Reads the VAT summary rows of a Pos.IVA reply, also from escaped XML nested up to two
// levels; each nested document is read once, whatever elements enclose it.
class PosIvaParser
{
public:
    // Throws PosFormatException when the reply itself is not well-formed XML.
    static QList<PosIvaSummary> parse(const QString &reply);
};
