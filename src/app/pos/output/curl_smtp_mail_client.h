#pragma once

#include "smtp_mail_client.h"

// SMTP over libcurl on a worker thread, awaited on the event loop. TLS is always on and
// verified against the CA certificates of Qt's default configuration; nothing is
// authenticated in clear.
class CurlSmtpMailClient : public SmtpMailClient
{
public:
    [[nodiscard]] QCoro::Task<> send(SmtpSettings settings, MailMessage message) override;

    // Header values from outside text: CR and LF dropped, RFC 2047 encoded when not ASCII.
    static QByteArray _encodeHeaderText(const QString &text);
    // "Name" <address>, or <address> without a name.
    static QByteArray _mailbox(const QString &name, const QString &address);
};
