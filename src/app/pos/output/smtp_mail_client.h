#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>

// Where and how one message is delivered. The password lives only as long as the send.
struct SmtpSettings
{
    QString host;
    int port = 587;
    bool implicitTls = false; // TLS from the first byte; otherwise STARTTLS is required
    QString user;
    QString password;
};

struct MailAttachment
{
    QByteArray data;
    QString contentType;
    QString fileName;
};

// One message with a plain and an HTML body and its attachments, in order.
struct MailMessage
{
    QString fromAddress;
    QString fromName;
    QString to;
    QString subject;
    QString plainBody;
    QString htmlBody;
    QList<MailAttachment> attachments;
};

// A delivery the SMTP server or the connection refused. Its text says what happened and what to
// do, as a Portuguese source text that the screen showing it translates.
class SmtpException : public std::exception
{
public:
    explicit SmtpException(QString message) : _message(std::move(message)), _what(_message.toUtf8()) {}
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

// Sends one message over SMTP. Tests of the screens may put a fake in its place.
class SmtpMailClient
{
public:
    virtual ~SmtpMailClient() = default;
    // Throws SmtpException when the message was not accepted.
    [[nodiscard]] virtual QCoro::Task<> send(SmtpSettings settings, MailMessage message) = 0;
};
