#pragma once

#include "foundation/service/vl_row.h"

#include <QString>

// Whether a document offers the Spanish tax authority's rectification reason: the company of
// the session is in Spain ("pais", else "country", keys in any case, the first non-blank
// value) and the document type is a credit or debit note (NC, ND).
bool customerDocumentShowsAeat(const VlRow &sessionRow, const QString &documentType);
