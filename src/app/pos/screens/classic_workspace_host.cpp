/*
 * Supplies the answers a screen gives when it does not override a dialog or page: each coroutine
 * completes without waiting, with false, with nothing, or with no result at all. A caller
 * therefore goes on as after a dismissal and never hangs on a page that does not exist.
 * showSnackBar has no default, so a concrete screen must provide it.
 */
#include "classic_workspace_host.h"

QCoro::Task<> ClassicWorkspaceHost::notice(QString, QString)
{
    co_return;
}

QCoro::Task<bool> ClassicWorkspaceHost::confirm(QString, QString, QString)
{
    co_return false;
}

// Nothing is distinct from a chosen key that is empty, so callers should test the optional and not
// the text.
QCoro::Task<std::optional<QString>> ClassicWorkspaceHost::chooseOption(QString, QList<QPair<QString, QString>>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClassicWorkspaceHost::pendingClose(ClassicPendingClose)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClassicWorkspaceHost::multiplication(QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ProdutoPos>> ClassicWorkspaceHost::searchArticle(GlobalData, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClassicWorkspaceHost::scanBarcode()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<CopyDocumentRequest>> ClassicWorkspaceHost::copyDocument(DocumentTypeRowsLoader)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClassicWorkspaceHost::chooseTable(GlobalData, PosTerminal, QString, QString, int)
{
    co_return std::nullopt;
}

QCoro::Task<> ClassicWorkspaceHost::openHistory(GlobalData)
{
    co_return;
}

QCoro::Task<> ClassicWorkspaceHost::openReports(GlobalData)
{
    co_return;
}

QCoro::Task<> ClassicWorkspaceHost::openDelivery(GlobalData, std::optional<PosEntitySearchResult>)
{
    co_return;
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspaceHost::searchEntity(GlobalData)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicWorkspaceHost::payment(ClassicPaymentInputs)
{
    co_return std::nullopt;
}

QCoro::Task<> ClassicWorkspaceHost::openInvoicePreview(PosInvoice, GlobalData)
{
    co_return;
}

// Nothing means that the page was left; it is not the same as an empty list of lines.
QCoro::Task<std::optional<QList<PosPartialCloseLine>>> ClassicWorkspaceHost::selectPartial(QString, QList<LinhaPos>)
{
    co_return std::nullopt;
}

QCoro::Task<> ClassicWorkspaceHost::reviewEntry(QString, QString, bool, QList<ClassicTicketLine>)
{
    co_return;
}
