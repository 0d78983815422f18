#pragma once

#include "fake_backoffice.h"

#include <QDate>
#include <functional>
#include <memory>

// The back office's debts and receipts for the fake: open items of three demo customers
// (invoices, credits, bills and sales, some dated before any recent period so that they form an
// opening balance), the receipt session that DebtReceipt.Prepare opens, its payments, and
// DebtReceipt.Create issuing receipts that settle the prepared items.
class FakeDebtReceipt
{
public:
    // Dates are laid out backwards from today, so the demo always shows recent and older items.
    explicit FakeDebtReceipt(QDate today = QDate::currentDate());

    // Installs DebtReceipt.Entity.Query, .Query, .Prepare, .Lookup, .Payment.Query, .Payment.Add,
    // .Created.Query, .Create, .Class.Save, .Print.Query, Lookup.Currency and Company.Header.
    // Call after start() (the statement's report address carries the port).
    void install(FakeBackoffice &server) const;

    // DebtReceipt.Create issues the receipt and then answers a fault.
    void setFailAfterCreate(bool fail) const;
    // DebtReceipt.Create issues the receipt and closes the connection without a reply.
    void setLoseAfterCreate(bool lose) const;
    // DebtReceipt.Created.Query answers without its Confirmed row.
    void setCreatedUnconfirmed(bool unconfirmed) const;
    // DebtReceipt.Create records nothing (a creation that never happened).
    void setCreateIssuesNothing(bool nothing) const;
    // The open items of a customer (any view), in the order the server lists them.
    QList<FakeRow> items(const QString &entity) const;
    // Adds an open item to a customer (tests).
    void addItem(const QString &entity, const FakeRow &row) const;
    // Receipts issued so far (Documento, Entidade, Valor_Total).
    QList<FakeRow> receipts() const;

    // The open items as the company's books keep them, in place of this object's own (the demo):
    // the customers the picker offers, each customer's items (their Ver naming the view), the
    // receipt that settles the prepared selections (answering its Documento, Entidade, Descricao
    // and Valor_Total) and an item's class.
    struct Books
    {
        std::function<QList<FakeRow>()> customers;
        std::function<QList<FakeRow>(const QString &entity)> items;
        std::function<FakeRow(const QString &entity, const QList<FakeRow> &selections, const QString &type,
                              const QString &series)>
            settle;
        std::function<void(const QString &document, const QString &classe)> classify;
    };
    void setBooks(Books books) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
