#pragma once

#include "documents/debt_receipt_view_state.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// The receipt dialog's flows: the lookups and payments of the receipt session the view prepared,
// adding payments until they cover the total, and creating the receipt exactly once. The creation
// is judged only by reading the receipts before and after it: DebtReceipt.Create is sent at most
// once in the dialog's life, whatever its reply, and only new documents adding up to the total
// count as created.
class DebtReceiptDialogState : public QObject
{
    Q_OBJECT
public:
    using RowAction = DebtReceiptViewState::RowAction;

    DebtReceiptDialogState(VelmoraService *service, VelmoraSession session, DebtReceiptRequest request,
                           RowAction printRow, QObject *parent = nullptr);

    const DebtReceiptRequest &request() const { return _request; }
    QString text(const QString &key) const { return _texts.value(key); }
    void setText(const QString &key, const QString &value) { _texts.insert(key, value); }
    const VelmoraRows &lookupRows() const { return _lookupRows; }
    const VelmoraRows &paymentRows() const { return _paymentRows; }
    // The lookup rows of a kind ("Type", "Series" of the chosen type, "Payment", "Account").
    VelmoraRows lookup(const QString &kind) const;
    QString documentType() const { return _documentType; }
    QString series() const { return _series; }
    QString paymentType() const { return _paymentType; }
    QString account() const { return _account; }
    // Refused while busy; a new document type empties the series.
    void setDocumentType(const QString &code);
    void setSeries(const QString &code);
    void setPaymentType(const QString &code);
    void setAccount(const QString &code);
    bool busy() const { return _busy; }
    bool loaded() const { return _loaded; }
    bool creationStarted() const { return _creationStarted; }
    std::optional<QString> message() const { return _message; }
    // The total minus the payments entered so far.
    mpz_class remaining() const;
    bool canAdd() const { return !_busy && _loaded && !_creationStarted && remaining() > 0; }
    bool showsFinish() const { return _loaded && !_paymentRows.isEmpty() && remaining() == 0; }
    bool canFinish() const { return showsFinish() && !_busy && !_creationStarted; }
    // The dialog is gone: replies change nothing more (the prints of a created receipt still run).
    void close() { _closed = true; }

    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> add();
    [[nodiscard]] QCoro::Task<> finish();

Q_SIGNALS:
    void changed();
    // The receipt was created and confirmed: the dialog closes with true.
    void created();

private:
    [[nodiscard]] QCoro::Task<VelmoraRows> call(QString action, VelmoraFields fields = {}, bool write = false);
    // The same for an action that changes data (VelmoraExecuteOptions::asWrite).
    [[nodiscard]] QCoro::Task<VelmoraRows> write(QString action, VelmoraFields fields);
    // DebtReceipt.Created.Query: the documents, after checking the Confirmed row.
    [[nodiscard]] QCoro::Task<VelmoraRows> readCreated(VelmoraFields fields);
    [[nodiscard]] QCoro::Task<> rereadPayments();
    void setBusy(bool busy);

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    DebtReceiptRequest _request;
    RowAction _printRow;
    QMap<QString, QString> _texts;
    VelmoraRows _lookupRows;
    VelmoraRows _paymentRows;
    QString _documentType;
    QString _series;
    QString _paymentType;
    QString _account;
    bool _busy = true;
    bool _loaded = false;
    bool _creationStarted = false;
    bool _closed = false;
    std::optional<QString> _message;
};
