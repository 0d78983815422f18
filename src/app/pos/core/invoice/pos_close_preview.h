#pragma once

#include "pos/core/pos_fiscal_data.h"
#include "pos/core/pos_iva_summary.h"

#include <QCoroTask>
#include <QList>
#include <functional>

// The fiscal data and VAT summary rows of a closed document, gathered for its invoice.
struct PosClosePreviewData
{
    PosFiscalData fiscal;
    QList<PosIvaSummary> ivaRows;
};

using PosCloseConfirmation = std::function<QCoro::Task<>()>;
using PosFiscalDataFetch = std::function<QCoro::Task<PosFiscalData>()>;
using PosIvaSummaryFetch = std::function<QCoro::Task<QList<PosIvaSummary>>()>;

// After a close: confirms the close while fetching the definitive fiscal data and then the
// VAT rows. Refuses to go on (PosStateException) when the server has not yet given the
// document a fiscal identity; otherwise fails with the first error of either side.
// Nothing is retried here; the given operations retry as they see fit.
[[nodiscard]] QCoro::Task<PosClosePreviewData> preparePosClosePreview(PosCloseConfirmation confirm,
                                                                      PosFiscalDataFetch fetchFiscal,
                                                                      PosIvaSummaryFetch fetchIvaRows);
