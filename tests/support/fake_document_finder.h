#pragma once

#include "fake_backoffice.h"

#include <QDate>
#include <functional>
#include <memory>

// The back office's answers for finding documents: the customers with open documents, the
// document search (Document.Search in pages with Total, its lookups and customer list) and the
// current account (customers, movements with a running balance, the statement's print query).
// Documents of four customers, open, closed and annulled, invoices, invoice-receipts and credit
// notes, dated backwards from today.
class FakeDocumentFinder
{
public:
    explicit FakeDocumentFinder(QDate today = QDate::currentDate());

    // Installs Document.OpenEntity.Query, Document.Search, Document.Search.Lookup.Currency,
    // Document.Search.Lookup.DocumentType, Document.Search.Entity.Query,
    // CurrentAccount.Entity.Query, CurrentAccount.Query and CurrentAccount.Print.Query. Call
    // after start() (the statement's report address carries the port).
    void install(FakeBackoffice &server) const;

    // The Document.Search.Lookup.* actions answer ACTION_UNKNOWN (an older server).
    void setSearchLookupsUnknown(bool unknown) const;
    // Rows per Document.Search page (10 by default).
    void setSearchPageSize(int size) const;
    // Every document of the search, in the order the server lists them: its own, then those
    // of the document source.
    QList<FakeRow> documents() const;
    void setDocuments(const QList<FakeRow> &rows) const;
    // Documents kept elsewhere (the documents the workspace creates), as search rows; the
    // search, the customers with open documents and the current accounts list them too.
    void setDocumentSource(std::function<QList<FakeRow>()> source) const;
    // The customers the pickers offer (Entidade, Nome, Contribuinte), read anew for every request,
    // replacing the four of its own documents; a document of a customer listed takes its name.
    void setCustomerSource(std::function<QList<FakeRow>()> source) const;
    // The current-account movements of a customer, in date order.
    QList<FakeRow> movements(const QString &entity) const;
    // Movements kept elsewhere (the company's books), in date order, in place of those made up
    // from the documents.
    void setMovementSource(std::function<QList<FakeRow>(const QString &entity)> source) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
