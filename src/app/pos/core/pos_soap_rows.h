#pragma once

#include "pos_row.h"

#include <QList>
#include <QString>

// The rows of a POS reply, also from escaped XML nested up to eight levels deep.
// Throws PosFormatException on a SOAP fault, on deeper nesting and on text that is not XML.
QList<PosRow> readPosSoapRows(const QString &text);
