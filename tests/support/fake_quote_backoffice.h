#pragma once

#include "fake_backoffice.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The back-office's quote actions as a stateful fake: a price catalogue of windows, the
// clients, and quotes that Quote.Save keeps (Json and the Linhas document as received) and
// Quote.Close closes. Saves of a known quote must name its current Stamp. Some replies come
// as Empresa1, Empresa2 ... rows, as the server sends them. Copies share one state.
class FakeQuoteBackoffice
{
public:
    struct Quote
    {
        QString documento;
        QString entidade;
        QString observacoes;
        QString json;
        QString linhasXml;
        QString stamp;
        QString date; // yyyy-MM-dd
        qint64 totalCents = 0;
        bool closed = false;
    };

    // Seeded with a window maker's catalogue, four clients, two open quotes and one closed
    // quote of a registered series (1036).
    FakeQuoteBackoffice();

    // Answers Quote.Catalog, Quote.Clients, Quote.Query, Quote.Read, Quote.Save and Quote.Close;
    // Quote.Report (a draft without fiscal marks, a closed quote with ATCUD, signature, program
    // number and a QR text that agrees with it), Quote.Email, the invoice types of Quote.Query
    // with Opcoes "Facturar" and the invoice of Quote.Save with Accao "Facturar"; and
    // Entity.File.Query with the clients' files, whose HL links are served by the same server.
    void install(FakeBackoffice &server) const;

    // The Quote.Report payload of a quote (the server's address only names the file links).
    static QJsonObject reportOf(const Quote &quote);

    struct Mail
    {
        QString documento;
        QString email;
        QByteArray pdf; // decoded from Base64
        QString reportStamp;
    };
    QList<Mail> mails() const;
    // Documents created by Quote.Save "Facturar": (quote, invoice type, created number).
    QList<QStringList> invoices() const;

    QList<Quote> quotes() const;
    std::optional<Quote> quote(const QString &documento) const;
    void setClients(QList<FakeRow> clients) const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
