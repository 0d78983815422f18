#pragma once

#include <QString>

// The mail settings and the document of one e-mail send, as the back office hands them over
// for that send. Holds the SMTP password: never logged, shown or kept beyond the send.
struct PosDocumentEmailPayload
{
    QString smtpHost;
    int smtpPort = 587;
    QString smtpUser;
    QString smtpPassword;
    QString fromEmail;
    bool smtpSecure = false;
    QString smtpSecurity;
    QString documentXml;
    QString documentType;
    QString documentSeries;
    QString documentNumber;
    QString documentLabel;
    QString companyName;

    // Reads and validates a ReadDocumentEmailPayload reply. Throws PosFormatException with the
    // server's error text, the XML reader's error or the first missing setting.
    static PosDocumentEmailPayload fromSoapResponse(const QString &reply);

    QString subject() const;
    QString xmlFileName() const;
    // TLS from the first byte; otherwise STARTTLS is required.
    bool implicitTls() const;
    QString _plainBody() const;
    QString _htmlBody() const;

    static QString _escapeHtml(const QString &text);
    static QString _safeName(const QString &text);
    // Overwrites the password's characters before letting it go.
    void clearPassword();
};
