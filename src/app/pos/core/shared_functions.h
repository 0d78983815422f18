#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// The POS transport: posts one SOAP 1.1 envelope of the Mob operation over HTTPS and
// answers the reply text, or nothing when the exchange failed. An expired session is the
// one failure it raises (PosSessionExpiredException).
class SharedFunctions
{
public:
    // Default namespace of the Mob element; the SOAPAction of a POS request is this plus "Mob".
    static QString serviceNamespace();
    static QString mobSoapAction();

    // address: the service address to use, normalised here; none takes the configured one.
    // timeout: the whole exchange; none means VlTimings::current().posRequest.
    QCoro::Task<std::optional<QString>> soapPost(QString soapAction, QString envelope,
                                                 std::optional<QString> address = std::nullopt,
                                                 std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // The same for a write of the sale (a close, a payment, an entry commit): a reply carried by
    // a status other than 200 answers only when its structure refuses the write (a fault, an error
    // row); any other such body (a gateway's page, well-formed or not) is no answer, so the write's
    // outcome is settled as unknown rather than taken as accepted.
    QCoro::Task<std::optional<QString>> soapPostWrite(QString soapAction, QString envelope,
                                                      std::optional<QString> address = std::nullopt,
                                                      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // One exchange: the HTTP status and the decoded body.
    struct Answer
    {
        int status = 0;
        QString body;
    };
    // soapPostWrite with the status the reply came under: a refusal carried by an error status
    // may follow the server's commit, which its caller weighs.
    QCoro::Task<std::optional<Answer>>
    soapPostWriteAnswer(QString soapAction, QString envelope, std::optional<QString> address = std::nullopt,
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // The https service address made from a typed, stored or session address; none when unusable.
    static std::optional<QUrl> normalizeApiUri(const QString &text);
    QCoro::Task<std::optional<QUrl>> _configuredApiUri();
    static QString _compactXml(const QString &text);

private:
    // One exchange, or nothing when it failed; write: its caller declared it a write.
    QCoro::Task<std::optional<Answer>> _exchange(QString soapAction, QString envelope, std::optional<QString> address,
                                                 std::optional<std::chrono::milliseconds> timeout, bool write);
};
