#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/velmora_session.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class VlListLoader;

// The "Conta Corrente" module's filters and their flows: the period, currency, customer and
// address of the statement, the lists they are chosen from, the search checks and the print of
// the statement shown. The list loader fetches the rows from the filters set here. No widgets.
class VlAccountFilters : public QObject
{
    Q_OBJECT
public:
    VlAccountFilters(std::shared_ptr<VlListRequests> requests, VelmoraSession session, VlListLoader *loader,
                     QObject *parent = nullptr);

    QString startDate() const { return _startDate; }
    QString endDate() const { return _endDate; }
    QString currency() const { return _currency; }
    QString entity() const { return _entity; }
    QString address() const { return _address; }
    const QList<VlLookupValue> &customers() const { return _customers; }
    const QList<VlLookupValue> &addresses() const { return _addresses; }
    const QList<VlLookupValue> &currencies() const { return _currencies; }
    bool customersLoading() const { return _customersLoading; }
    bool addressesLoading() const { return _addressesLoading; }
    bool currenciesLoading() const { return _currenciesLoading; }
    std::optional<QString> companyHeader() const { return _header; }
    bool printing() const { return _printing; }
    // The five fields of the search whose rows are shown; none when no rows are shown.
    std::optional<VlFields> printParameters() const;

    // Start 90 calendar days before today, end today.
    void _setDefaultAccountDates();
    // Module chosen: default dates when one is blank, then the preparation.
    void selected();
    [[nodiscard]] QCoro::Task<> _prepareAccountCurrent();
    [[nodiscard]] QCoro::Task<> _loadAccountCurrencies();
    [[nodiscard]] QCoro::Task<> _loadAccountEntities();
    [[nodiscard]] QCoro::Task<> _changeAccountEntity(QString code);
    [[nodiscard]] QCoro::Task<> _loadAccountAddresses(QString code);
    void _changeAccountCurrency(const QString &code);
    void _changeAccountAddress(const QString &code);
    // Typing in a date field or a date picked.
    void setStartDate(const QString &text);
    void setEndDate(const QString &text);
    void _resetAccountResults();
    [[nodiscard]] QCoro::Task<> _searchAccount();
    [[nodiscard]] QCoro::Task<> _printAccount();

    // The statement's preview, shown until it is closed (set by the panel); failures pass on.
    std::function<QCoro::Task<>(VlRow)> openPrint;

Q_SIGNALS:
    void changed();

private:
    void sync();
    void setError(const QString &text);
    bool onModule() const;

    std::shared_ptr<VlListRequests> _requests;
    VelmoraSession _session;
    QPointer<VlListLoader> _loader;
    QString _startDate;
    QString _endDate;
    QString _currency{QStringLiteral("EUR")};
    QString _entity;
    QString _address{QStringLiteral("%")};
    QList<VlLookupValue> _customers;
    QList<VlLookupValue> _addresses;
    QList<VlLookupValue> _currencies;
    bool _customersLoading = false;
    bool _addressesLoading = false;
    bool _currenciesLoading = false;
    int _addressRequest = 0;
    std::optional<QString> _header;
    bool _printing = false;
};

// The company header the back office sends, or the company's name in bold when it sends none.
QString vlCompanyHeaderHtml(const VlRows &rows, const QString &companyDescription);
