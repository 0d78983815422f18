#pragma once

#include "pos_row.h"

#include <QList>
#include <QString>

// How many escaped documents deep a POS reply is read; a reply nested deeper is refused whole.
inline constexpr int kPosReplyNesting = 8;

// The rows of a POS reply, also from escaped XML nested up to kPosReplyNesting levels deep.
// Throws PosFormatException on a SOAP fault, on deeper nesting and on text that is not XML.
QList<PosRow> readPosSoapRows(const QString &text);
