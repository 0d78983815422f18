#pragma once

#include "fake_list_data.h"

#include <QList>
#include <QString>
#include <memory>

class FakeBackoffice;

namespace FakeListData {

// The records that the workspace opens and saves inline, kept by the fake back-office as the
// server would: documents (Document.Query, Document.Read, Document.Create numbering from 1001,
// Document.Update), articles in two sections, Base and Extended, each with a stamp renewed by
// every save (Catalog.Query, Catalog.Read answering the Extended row beside the Base one,
// Catalog.Save refusing a stale stamp or a field of the other section with Saved "0") and
// categories (Category.Query, Category.Create and Category.Update answering Saved "1" with the
// Categoria) and each article's stock movements (Catalog.CurrentAccount.Query, made up from
// its reference). Shared by copies.
class RecordBook
{
public:
    RecordBook();

    QList<Row> documents() const;
    void setDocuments(const QList<Row> &rows);
    QList<Row> articles() const;
    void setArticles(const QList<Row> &rows);
    QList<Row> categories() const;
    void setCategories(const QList<Row> &rows);
    // The price rules of an article (Catalog.Price.Query, .Create, .Update and .Delete): the
    // re-read list writes prices and discounts with two decimals ("10.00").
    QList<Row> prices(const QString &reference) const;
    void setPrices(const QString &reference, const QList<Row> &rows);
    // Price writes answered but not kept, so the re-read list does not show them.
    void setDropPriceWrites(bool drop);
    // Category writes answered without the row that confirms them.
    void setCategoryUnconfirmed(bool unconfirmed);

    // A handful of believable documents of the demo customers.
    static QList<Row> demoDocuments();

    struct Data;

private:
    friend void installRecords(FakeBackoffice &server, RecordBook book, SessionCheck sessionValid);
    std::shared_ptr<Data> _d;
};

// Installs the handlers of the record actions above.
void installRecords(FakeBackoffice &server, RecordBook book, SessionCheck sessionValid = {});

// The lookups of the article form: units (and their area, weight and volume lists), origins,
// product types, brands and models, additional information, financial categories, tax data
// and Brazilian tax groups.
void installCatalogLookups(FakeBackoffice &server, SessionCheck sessionValid = {});

} // namespace FakeListData
