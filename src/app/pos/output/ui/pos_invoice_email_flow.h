#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"
#include "pos/output/pos_email_suggestion_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;
class SmtpMailClient;

// The recipient the dialog answered, with the suggestions it showed.
struct _EmailSelection
{
    QString email;
    PosEmailSuggestionResult result;
};

// Mailing the document shown by the invoice preview: id check, recipient dialog with
// suggestions, PDF, delivery and remembering the address. The preview owns one, disables its
// e-mail control while busy() and shows sendingText() on it while sending(); the messages
// come through showMessage. A send goes on to its end when the preview closes, silently.
class PosInvoiceEmailFlow : public QObject
{
    Q_OBJECT
public:
    struct Document
    {
        GlobalData session;
        PosInvoice invoice;
        PosDocumentLanguage secondLanguage = PosDocumentLanguage::none; // picks the e-mail's language
        // The preview's PDF at its current paper width and second language, as its PDF control builds it.
        std::function<QCoro::Task<QByteArray>()> buildPdf;
        QString pdfFileName;
    };

    // screen: the preview, parent of the dialog; the flow lives as long as it.
    explicit PosInvoiceEmailFlow(QWidget *screen);

    // From the preview's e-mail control.
    [[nodiscard]] QCoro::Task<> _sendPdfByEmail(Document document);
    [[nodiscard]] QCoro::Task<std::optional<_EmailSelection>> _askEmailAddress(GlobalData session, PosInvoice invoice);

    bool busy() const { return _busy; }
    bool sending() const { return _sending; }
    // A fake mail client for tests; null sends with libcurl.
    void setMailClient(SmtpMailClient *client) { _client = client; }

Q_SIGNALS:
    void stateChanged();
    void showMessage(const QString &text);

private:
    void _setState(bool busy, bool sending);

    QPointer<QWidget> _screen;
    SmtpMailClient *_client = nullptr;
    bool _busy = false;
    bool _sending = false;
};
