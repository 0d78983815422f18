#pragma once

#include "fake_backoffice.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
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

    // The company's books in place of the fake's own four clients and invoice numbers: Quote.Clients
    // lists `customers` (Entidade, Nome), a report names its client from that customer's record
    // (Nome, Contribuinte, Morada1 and Numero, Codigo_Postal and Localidade), the fake's own
    // clients "1" to "4" become the customers of `codes` (in that order), an invoice of a quote is
    // the document `invoice` files (answering its number), and a quote's billing is closed once
    // `closed` says its document is.
    struct Books
    {
        std::function<QList<FakeRow>()> customers;
        std::function<std::optional<FakeRow>(const QString &code)> customer;
        QStringList codes;
        std::function<QString(const Quote &quote, const QString &type)> invoice;
        std::function<bool(const QString &document)> closed;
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

    // Each Linha of a Linhas document as a row of its elements, in order.
    static QList<FakeRow> lineRows(const QString &linhas);

    // The Quote.Report payload of a quote (the server's address only names the file links).
    static QJsonObject reportOf(const Quote &quote);
    // The same with the client's name, tax number and address lines given.
    static QJsonObject reportOf(const Quote &quote, const QStringList &card);
    QStringList reportCard(const QString &entidade) const;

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
    void useBooks(Books books) const;
    // The quotes still open whose date is within the last `days` days.
    int openWithin(int days) const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
