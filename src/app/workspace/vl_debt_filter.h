#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class VlListLoader;

// The workspace's filters of "Dívida / Recibo": customer (the module's search text), address,
// period, view and currency, with the customer and address lists they choose from. A reload
// of the list refreshes the debts view that the module shows. No widgets.
class VlDebtFilter : public QObject
{
    Q_OBJECT
public:
    VlDebtFilter(std::shared_ptr<VlListRequests> requests, VlListLoader *loader, QObject *parent = nullptr);

    QString entity() const;
    QString address() const { return _address; }
    QString startDate() const { return _startDate; }
    QString endDate() const { return _endDate; }
    QString view() const { return _view; }
    QString currency() const { return _currency; }
    const QList<VlLookupValue> &entities() const { return _entities; }
    const QList<VlLookupValue> &addresses() const { return _addresses; }
    bool entitiesLoading() const { return _entitiesLoading; }
    bool addressesLoading() const { return _addressesLoading; }

    // Customers, then the chosen customer's addresses, then the list.
    [[nodiscard]] QCoro::Task<> _prepareDebtDocuments();
    // Nothing while a customer read runs; a list without the chosen customer drops it.
    [[nodiscard]] QCoro::Task<> _loadDebtEntities();
    // Nothing while an address read runs or for a blank code.
    [[nodiscard]] QCoro::Task<> _loadDebtAddresses(QString code);
    [[nodiscard]] QCoro::Task<> _changeDebtEntity(QString code);
    // Typing in a date: customers, addresses and list read again once the typing pauses.
    void _delayedDebtLoad();

    // A date typed (reads again after the pause) or picked from the calendar (reads at once).
    void setStartDate(const QString &text, bool picked = false);
    void setEndDate(const QString &text, bool picked = false);
    // Choices that reload the list; an empty choice puts the default back.
    void setAddress(const QString &code);
    void setView(const QString &code);
    void setCurrency(const QString &code);
    // Reloads the list at once ("Pesquisar").
    [[nodiscard]] QCoro::Task<> reload();

    // Starts one of the operations above from a widget; no failure escapes.
    static void start(QCoro::Task<> task);

Q_SIGNALS:
    void changed();

private:
    void dateChanged(bool picked);
    void ended(const std::exception_ptr &error);

    std::shared_ptr<VlListRequests> _requests;
    QPointer<VlListLoader> _loader;
    QString _address = QStringLiteral("%");
    QString _startDate = QStringLiteral("1900-01-01");
    QString _endDate;
    QString _view = QStringLiteral("Documentos");
    QString _currency = QStringLiteral("EUR");
    QList<VlLookupValue> _entities;
    QList<VlLookupValue> _addresses;
    bool _entitiesLoading = false;
    bool _addressesLoading = false;
};
