#pragma once

#include "fake_backoffice.h"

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

    // Seeded with a window maker's catalogue, four clients and two open quotes.
    FakeQuoteBackoffice();

    // Answers Quote.Catalog, Quote.Clients, Quote.Query, Quote.Read, Quote.Save and Quote.Close.
    void install(FakeBackoffice &server) const;

    QList<Quote> quotes() const;
    std::optional<Quote> quote(const QString &documento) const;
    void setClients(QList<FakeRow> clients) const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
