#include "pos/core/invoice/pos_close_preview.h"

#include "pos/core/pos_errors.h"

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct PreviewRun
{
    std::exception_ptr firstError;
    PosClosePreviewData data;

    void fail(std::exception_ptr error)
    {
        if (!firstError)
            firstError = std::move(error);
    }
};

QCoro::Task<> runConfirmation(std::shared_ptr<PreviewRun> run, PosCloseConfirmation confirm)
{
    try {
        auto confirming = confirm();
        co_await std::move(confirming);
    } catch (...) {
        run->fail(std::current_exception());
    }
}

QCoro::Task<> runFiscalChain(std::shared_ptr<PreviewRun> run, PosFiscalDataFetch fetchFiscal,
                             PosIvaSummaryFetch fetchIvaRows)
{
    try {
        // Named tasks: g++ 12 destroys a temporary awaited task twice when its result initialises
        // a variable and the task throws.
        auto fetching = fetchFiscal();
        PosFiscalData fiscal = co_await std::move(fetching);
        if (!fiscal.hasFiscalIdentity()) {
            throw PosStateException(u"Documento fechado, mas os dados fiscais definitivos ainda não estão "
                                    u"disponíveis. Consulte o histórico antes de imprimir."_s);
        }
        auto summing = fetchIvaRows();
        QList<PosIvaSummary> rows = co_await std::move(summing);
        run->data.fiscal = std::move(fiscal);
        run->data.ivaRows = std::move(rows);
    } catch (...) {
        run->fail(std::current_exception());
    }
}

} // namespace

QCoro::Task<PosClosePreviewData> preparePosClosePreview(PosCloseConfirmation confirm, PosFiscalDataFetch fetchFiscal,
                                                        PosIvaSummaryFetch fetchIvaRows)
{
    auto run = std::make_shared<PreviewRun>();
    // Both start at once (tasks run eagerly up to their first wait); the errors they
    // record keep the order in which they happened.
    auto confirmation = runConfirmation(run, std::move(confirm));
    auto fiscalChain = runFiscalChain(run, std::move(fetchFiscal), std::move(fetchIvaRows));
    co_await std::move(confirmation);
    co_await std::move(fiscalChain);
    if (run->firstError)
        std::rethrow_exception(run->firstError);
    co_return std::move(run->data);
}
