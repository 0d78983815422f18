/*
 * Fetches the mail settings and the document's XML from the back office and sends them on as one
 * message with the PDF. The document id and the recipient are checked before the request, the
 * sender's address after it, since it arrives in the reply. The password is kept in the payload
 * only until the mail settings have been filled.
 */
#include "pos_email_delivery_service.h"

#include "curl_smtp_mail_client.h"
#include "pos/core/pos_document_reference.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"
#include "pos_document_email_payload.h"
#include "pos_email_suggestion_service.h"

using namespace Qt::StringLiterals;

// Carries the text both as plain and as HTML. The caller names the PDF, while the payload names
// the XML.
MailMessage PosEmailDeliveryService::_message(const PosDocumentEmailPayload &payload, const QByteArray &pdf,
                                              const QString &pdfFileName, const QString &recipient)
{
    MailMessage m;
    m.fromAddress = payload.fromEmail;
    m.fromName = payload.senderName();
    m.to = recipient;
    m.subject = payload.subject();
    m.plainBody = payload._plainBody();
    m.htmlBody = payload._htmlBody();
    m.attachments = {{pdf, u"application/pdf"_s, pdfFileName},
                     {payload.documentXml.toUtf8(), u"application/xml"_s, payload.xmlFileName()}};
    return m;
}

QCoro::Task<> PosEmailDeliveryService::sendInvoice(GlobalData session, PosInvoice invoice, QString languageCode,
                                                   QByteArray pdf, QString pdfFileName, QString recipient,
                                                   SmtpMailClient *client)
{
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(invoice.internalId);
    if (!id)
        throw PosFormatException(u"Falta o ID interno do documento."_s);
    // The addresses go into SMTP commands: anything but a plain address is refused before sending.
    const QString to = recipient.trimmed();
    if (!PosEmailSuggestionService::isValidEmailAddress(to))
        throw PosFormatException(u"Indique um email válido."_s);

    auto requesting = PosService::getDocumentEmailPayload(session, *id, languageCode);
    std::optional<QString> reply = co_await std::move(requesting);
    if (!reply || reply->trimmed().isEmpty())
        throw PosFormatException(u"O servidor não devolveu os dados para envio."_s);
    PosDocumentEmailPayload payload = PosDocumentEmailPayload::fromSoapResponse(*reply);
    // The reply held the password: it goes with the payload once the send is over.
    reply->fill(u'\0');
    reply.reset();
    // Covers the exits by exception, such as the sender check below. Declared after the payload,
    // it is destroyed first, so its reference is still valid.
    struct ClearAfterSend
    {
        PosDocumentEmailPayload &payload;
        ~ClearAfterSend() { payload.clearPassword(); }
    } clearAfterSend{payload};
    if (!PosEmailSuggestionService::isValidEmailAddress(payload.fromEmail))
        throw PosFormatException(u"O email do remetente não é válido."_s);

    // Must come before the payload's password is cleared, or the mail client would get a cleared
    // one.
    SmtpSettings settings{payload.smtpHost, payload.smtpPort, payload.implicitTls(), payload.smtpUser,
                          payload.smtpPassword};
    payload.clearPassword();
    // Lives in the coroutine's frame until the send is over. A client passed in must likewise
    // outlive the task.
    CurlSmtpMailClient curl;
    SmtpMailClient *mailer = client ? client : &curl;
    auto sending = mailer->send(std::move(settings), _message(payload, pdf, pdfFileName, to));
    co_await std::move(sending);
}
