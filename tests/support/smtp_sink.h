#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A real SMTP server on 127.0.0.1 (tests/support/smtp_sink.py, python3-aiosmtpd) for the
// mail tests and the demo. It serves the certificate of a given TLS configuration (the fake
// back-office's, signed by the test CA) or a self-signed one nobody trusts, and writes every
// message it accepts as JSON into its folder.
class SmtpSink
{
public:
    enum class Tls { StartTls, Implicit, None };

    SmtpSink();
    ~SmtpSink();

    // Starts the server; false with errorString() on failure. With untrusted set, the server
    // shows a self-signed certificate instead of the given one. An empty folder keeps the
    // messages in a temporary one.
    bool start(Tls tls, const QSslConfiguration &serverTls, const QString &user, const QString &password,
               bool untrusted = false, const QString &messageFolder = {});
    // Addresses refused at RCPT TO as unknown mailboxes, from the next start on.
    void setRefusedRecipients(QStringList addresses) { _refused = std::move(addresses); }
    void stop();
    QString errorString() const { return _error; }
    quint16 port() const { return _port; }
    QString messageFolder() const { return _messages; }
    // The messages accepted so far, oldest first.
    QList<QJsonObject> messages() const;

    static QString scriptPath();

private:
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    QString _messages;
    QString _error;
    QStringList _refused;
    quint16 _port = 0;
};
