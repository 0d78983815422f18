#pragma once

#include "fake_list_data.h"

#include <QList>
#include <QString>
#include <memory>

class FakeBackoffice;

namespace FakeListData {

// The records that the workspace opens and saves inline, kept by the fake back-office as the
// server would: documents (Document.Query, Document.Read, Document.Create numbering from 1001,
// Document.Update), articles (Catalog.Read with a Data stamp, Catalog.Save answering Saved "1"
// with the reference, section and a new stamp) and categories (Category.Create and
// Category.Update answering Saved "1" with the Categoria). Shared by copies.
class RecordBook
{
public:
    RecordBook();

    QList<Row> documents() const;
    void setDocuments(const QList<Row> &rows);
    QList<Row> articles() const;
    void setArticles(const QList<Row> &rows);
    QList<Row> categories() const;

    // A handful of believable documents of the demo customers.
    static QList<Row> demoDocuments();

    struct Data;

private:
    friend void installRecords(FakeBackoffice &server, RecordBook book, SessionCheck sessionValid);
    std::shared_ptr<Data> _d;
};

// Installs the handlers of the record actions above (Catalog.Read over the list's articles).
void installRecords(FakeBackoffice &server, RecordBook book, SessionCheck sessionValid = {});

} // namespace FakeListData
