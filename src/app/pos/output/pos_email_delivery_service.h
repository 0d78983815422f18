#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"
#include "smtp_mail_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

struct PosDocumentEmailPayload;

// Mails one POS document with its PDF and XML through the company's mail server, whose
// settings the back office hands over for this one send.
class PosEmailDeliveryService
{
public:
    // Throws PosFormatException with a Portuguese text (missing id, no payload, a missing
    // setting, the server's error), SmtpException with the mail client's text, and lets the
    // transport's session-expired error through. A null client sends with libcurl.
    [[nodiscard]] static QCoro::Task<> sendInvoice(GlobalData session, PosInvoice invoice, QString languageCode,
                                                   QByteArray pdf, QString pdfFileName, QString recipient,
                                                   SmtpMailClient *client = nullptr);

    // The message as handed to the mail client.
    static MailMessage _message(const PosDocumentEmailPayload &payload, const QByteArray &pdf,
                                const QString &pdfFileName, const QString &recipient);
};
