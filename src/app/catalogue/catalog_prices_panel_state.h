#pragma once

#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

// The price rules of one article on the article form's "Preços" tab, without widgets: the rows
// of the last accepted reply, the filter, the paging, and the writes, each counted only when
// the list read again shows it.
class CatalogPricesPanelState : public QObject
{
    Q_OBJECT
public:
    // The article form's execute callback: action, query text (the reference) and fields.
    using Execute = std::function<QCoro::Task<VlRows>(QString action, QString query, VelmoraFields fields)>;

    // execute reads the rules; write sends their changes (a declared write, VlWriteOutcome).
    CatalogPricesPanelState(Execute execute, Execute write, QObject *parent = nullptr);

    // A different reference empties the rows, returns to page 1 and loads when not blank.
    void setReference(const QString &reference);
    QString reference() const { return _reference; }

    const VlRows &rows() const { return _rows; }
    QString filter() const { return _filter; }
    void setFilter(const QString &text);
    // 10, 25, 50, or 0 for every row ("Todos").
    int pageSizeChoice() const { return _pageSize; }
    void setPageSize(int size);
    void setPage(int index);
    VlRows filteredRows() const;
    // The page shown (from 0, clamped), the last page and the rows of the page shown.
    int shownPage() const;
    int lastPage() const;
    VlRows pageRows() const;
    bool busy() const { return _busy; }
    std::optional<QString> error() const { return _error; }

    // Texts of a row's cells.
    static QString typeLabel(const VlRow &row);
    static QString daysText(const QString &days);
    static QString moneyText(const QString &value);

    // `_refresh`: true when a reply for the current reference was accepted.
    [[nodiscard]] QCoro::Task<bool> _refresh();
    // `_edit` after the dialog closed with `result`: writes and checks the list read again.
    [[nodiscard]] QCoro::Task<> _write(std::optional<VlRow> rule, VelmoraFields result);
    // `_delete` after the user confirmed.
    [[nodiscard]] QCoro::Task<> _deleteRule(VlRow rule);

Q_SIGNALS:
    void changed();

private:
    // Sends one change of the article's rules with its reference, reads the rules again and,
    // when that read is accepted, sets the error unconfirmed answers (none: confirmed). A change
    // without a readable reply is settled by that read; when it fails too, the next change reads
    // first and is not sent when the list already shows it.
    [[nodiscard]] QCoro::Task<> _change(QString action, VelmoraFields fields, QString failure,
                                        std::function<std::optional<QString>()> unconfirmed);
    void fail(std::exception_ptr failure, const QString &fallback);
    int effectiveSize() const;

    Execute _execute;
    Execute _writeRules;
    QString _reference;
    VlRows _rows;
    QString _filter;
    int _pageSize = 10;
    int _page = 0;
    bool _busy = false;
    bool _readFirst = false; // the last change's outcome is still unknown
    std::optional<QString> _error;
};
