/*
 * Takes an invoice through one coroutine: it checks the internal ID, asks for the recipient,
 * builds the PDF, delivers it and then remembers the address. Busy holds from before the dialog
 * until the end, sending only once a recipient is chosen, and both change together behind one
 * signal. The flow can be destroyed during a wait, so its members are touched again only after a
 * QPointer taken at the start shows that it still exists.
 */
#include "pos_invoice_email_flow.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"
#include "pos/core/pos_document_reference.h"
#include "pos/output/pos_email_delivery_service.h"
#include "pos_email_address_dialog.h"

#include <QWidget>

using namespace Qt::StringLiterals;

PosInvoiceEmailFlow::PosInvoiceEmailFlow(QWidget *screen) : QObject(screen), _screen(screen) {}

void PosInvoiceEmailFlow::_setState(bool busy, bool sending)
{
    _busy = busy;
    _sending = sending;
    Q_EMIT stateChanged();
}

QCoro::Task<std::optional<_EmailSelection>> PosInvoiceEmailFlow::_askEmailAddress(GlobalData session,
                                                                                  PosInvoice invoice)
{
    QPointer<PosInvoiceEmailFlow> self(this);
    PosEmailSuggestionResult suggestions;
    try {
        auto resolving = PosEmailSuggestionService::resolve(std::move(session), std::move(invoice));
        suggestions = co_await std::move(resolving);
    } catch (...) {
        // The dialog opens without suggestions.
    }
    // Resolving may take long enough for the page to close; without a screen there is no parent
    // for the dialog, and the caller reads the empty answer as a cancel.
    if (!self || !self->_screen)
        co_return std::nullopt;
    auto *dialog = new PosEmailAddressDialog(suggestions, self->_screen);
    QPointer<PosEmailAddressDialog> guard(dialog);
    auto running = vlRunDialog(dialog);
    // The dialog is deleted later, after this turn: its answer is still readable now.
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return _EmailSelection{guard->email(), guard->suggestions()};
}

QCoro::Task<> PosInvoiceEmailFlow::_sendPdfByEmail(Document document)
{
    QPointer<PosInvoiceEmailFlow> self(this);
    // Nothing suspends between this test and _setState(true, false), so a second call made during
    // a run finds the flag set and returns.
    if (_busy)
        co_return;
    try {
        if (!PosDocumentReference::normalizeInternalId(document.invoice.internalId)) {
            Q_EMIT showMessage(vlTr(u"Não foi possível enviar: falta o ID interno do talão."_s));
            co_return;
        }
        _setState(true, false);
        auto asking = _askEmailAddress(document.session, document.invoice);
        const std::optional<_EmailSelection> selection = co_await std::move(asking);
        if (!self)
            co_return;
        if (!selection) {
            _setState(false, false);
            co_return;
        }
        _setState(true, true);
        // Copied while the flow is known to exist, because the waits below may outlast it and the
        // send must not read the member afterwards.
        SmtpMailClient *client = _client;
        std::optional<QString> failure;
        try {
            QByteArray pdf;
            // Without a builder the delivery receives an empty byte array.
            if (document.buildPdf) {
                auto building = document.buildPdf();
                pdf = co_await std::move(building);
            }
            const QString language =
                PosDocumentLanguages::resolveEmailLanguageCode(document.secondLanguage, document.session.language());
            auto sendingMail = PosEmailDeliveryService::sendInvoice(document.session, document.invoice, language, pdf,
                                                                    document.pdfFileName, selection->email, client);
            co_await std::move(sendingMail);
            auto remembering = PosEmailSuggestionService::rememberManualEmail(selection->email, selection->result);
            co_await std::move(remembering);
        } catch (const std::exception &error) {
            failure = VelmoraErrorText::forDisplay(error);
        } catch (...) {
            failure = PosText::of().serverError();
        }
        if (!self)
            co_return; // the preview has gone: the send ran to its end, nothing is shown
        Q_EMIT showMessage(failure ? PosText::of().ui(u"emailFailed"_s, {{u"error"_s, *failure}})
                                   : PosText::of().ui(u"documentSent"_s, {{u"email"_s, selection->email}}));
        _setState(false, false);
    } catch (...) {
        // Reached by what the inner handlers don't cover, such as an exception from the recipient
        // step. Without the reset the flow would stay busy and refuse later sends.
        if (self)
            _setState(false, false);
    }
}
