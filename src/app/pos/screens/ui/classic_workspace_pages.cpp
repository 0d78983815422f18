// The pages and dialogs the classic workspace opens for the smaller keys of the sales screen:
// calculator, article search, barcode scanner, copy of a document, delivery and entry review.
#include "classic_article_search_dialog.h"
#include "classic_calculator_dialog.h"
#include "classic_copy_document_dialog.h"
#include "classic_delivery_screen.h"
#include "classic_entry_review_screen.h"
#include "classic_workspace.h"
#include "pos_barcode_scanner_screen.h"

// Like the methods below, this is an ordinary function that returns the dialog's own task.
// Arguments are moved into that call, since the parameters here are gone once the task has been
// handed back.
QCoro::Task<std::optional<QString>> ClassicWorkspace::multiplication(QString text)
{
    return showMultiplicationDialog(this, std::move(text));
}

QCoro::Task<std::optional<ProdutoPos>> ClassicWorkspace::searchArticle(GlobalData sessionData, QString customerCode)
{
    return ClassicArticleSearchDialog::choose(this, std::move(sessionData), std::move(customerCode));
}

QCoro::Task<std::optional<QString>> ClassicWorkspace::scanBarcode()
{
    return PosBarcodeScannerScreen::scan(this);
}

// Joins two different loaders: the caller supplies one that reads raw rows, the dialog wants one
// that yields document types.
QCoro::Task<std::optional<CopyDocumentRequest>> ClassicWorkspace::copyDocument(DocumentTypeRowsLoader loader)
{
    // The loader is captured by value because the dialog can call it after this function has
    // returned.
    const _CopyDocumentDialog::Loader types = [loader]() -> QCoro::Task<CopyDocumentTypes> {
        auto reading = loader();
        const QList<PosRow> rows = co_await std::move(reading);
        // Converts the rows once reading has ended. An exception from the read skips this step and
        // reaches whoever awaits the types.
        co_return copyDocumentTypesFromRows(rows);
    };
    return showCopyDocumentDialog(this, types);
}

QCoro::Task<> ClassicWorkspace::openDelivery(GlobalData sessionData, std::optional<PosEntitySearchResult> customer)
{
    return ClassicDeliveryScreen::open(this, std::move(sessionData), std::move(customer));
}

QCoro::Task<> ClassicWorkspace::reviewEntry(QString number, QString user, bool commandCard,
                                            QList<ClassicTicketLine> lines)
{
    return ClassicEntryReviewScreen::review(this, std::move(number), std::move(user), commandCard, std::move(lines));
}
