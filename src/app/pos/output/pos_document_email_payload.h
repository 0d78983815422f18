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
    // server's error text, that the reply does not read, or the first missing setting.
    static PosDocumentEmailPayload fromSoapResponse(const QString &reply);

    // What of the server's names a message carries: the label and the company's name each at
    // most this many characters, "…" where cut (a name of megabytes makes no header).
    static constexpr int nameCharacters = 64;
    // The company's name as the sender's display name.
    QString senderName() const;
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
