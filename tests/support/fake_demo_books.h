#pragma once

#include "fake_customer_book.h"
#include "fake_document_store.h"

#include <QDate>
#include <memory>

// The demo company's books: one set of documents and movements behind every screen of the demo.
// The commercial documents are those of the document store (the Documento list, the document
// form and its reads), with the months of history the books lay into it; the receipts are those
// "Dívida / Recibo" issues, each settling amounts of named documents. What a document still owes
// is its total less what receipts settled of it, and only a finalised document of a kind that is
// owed (an invoice, a debit or credit note) owes anything: a quote, a delivery note or a draft
// never does, and an invoice-receipt is paid when it is issued. From that one ledger the books
// answer the document search's rows, each customer's open items and current-account movements,
// the customers the finance pickers offer, a customer's overdue amount and the dashboard's debt,
// so that a customer's current account ends at what its debts say, and so does the dashboard.
class FakeDemoBooks
{
public:
    // Lays the history (dated backwards from today) into the store; the customer book names the
    // customers.
    FakeDemoBooks(FakeDocumentStore store, FakeListData::CustomerBook customers, QDate today = QDate::currentDate());

    // Every document and receipt as the document search lists it, with what it still owes.
    QList<FakeRow> documents() const;
    // A customer's open items, as DebtReceipt.Query lists them (Ver "documentos"), oldest first.
    QList<FakeRow> openItems(const QString &entity) const;
    // A customer's current-account movements, oldest first: documents as debits or credits,
    // receipts as credits.
    QList<FakeRow> movements(const QString &entity) const;
    // The customers with documents in the books (Entidade, Nome, Contribuinte).
    QList<FakeRow> customers() const;
    // What a customer owes (all its open items), what of it is overdue (due today or before), and
    // what every customer owes, in cents.
    qint64 owed(const QString &entity) const;
    qint64 overdue(const QString &entity) const;
    qint64 owedByAll() const;
    // The date of a customer's last closed document ("yyyy-MM-dd"), empty when it has none.
    QString lastClosedOn(const QString &entity) const;
    // The documents and receipts dated that day.
    int documentsOn(QDate day) const;
    // Files a receipt that settles the selections' Valor on their Documento (a prepared
    // selection of "Dívida / Recibo") and answers its row (Documento, Entidade, Descricao,
    // Valor_Total); a selection of a document the books do not owe is left out.
    FakeRow settle(const QString &entity, const QList<FakeRow> &selections, const QString &type, const QString &series);
    // The class of an open item ("A" to "D").
    void setClass(const QString &document, const QString &classe);

    // Whole cents of an amount as the server writes it ("-16.24"), and back.
    static qint64 centsOf(const QString &text);
    static QString amountOf(qint64 cents);

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
