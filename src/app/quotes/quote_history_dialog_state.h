#pragma once

#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// A quote of the history chosen to be opened (copy false) or copied for a new quote (copy true),
// with the data read for it.
struct QuoteHistoryChoice
{
    VelmoraRow row;
    QJsonObject data;
    bool copy = false;
};

// What the quote screen hands to its history table: the reads and the row actions.
struct QuoteHistoryActions
{
    std::function<QCoro::Task<VelmoraRows>()> loadRows;
    std::function<QCoro::Task<QJsonObject>(QString documento)> readQuote;
    std::function<QCoro::Task<>(QuoteHistoryChoice choice)> openQuote;
    std::function<QCoro::Task<>(VelmoraRow row)> showPdf;
    std::function<QCoro::Task<>(VelmoraRow row)> openCutSheet;
    std::function<QCoro::Task<>(VelmoraRow row)> createInvoice;
};

// The history table of one client's quotes without its widgets: the rows loaded, the filter,
// the five sorts and the pages of at most 10, the texts of each cell, and the one load or row
// action that may run at a time.
class _QuoteHistoryDialogState : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageLimit = 10;

    explicit _QuoteHistoryDialogState(QuoteHistoryActions actions, QObject *parent = nullptr);

    // Every change is followed by changed().
    VelmoraRows rows;
    std::optional<QString> error;
    bool busy = true;
    int sortColumn = 2;
    bool ascending = false;
    QString filter;
    int page = 0;

    [[nodiscard]] QCoro::Task<> load();
    // Runs one action unless one runs already; its failure becomes the error text.
    [[nodiscard]] QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    // "Consultar" (copy false) and "Copiar para novo" (copy true): read, then open.
    [[nodiscard]] QCoro::Task<> choose(VelmoraRow row, bool copy);
    // The billing button: the invoice, then the rows again.
    [[nodiscard]] QCoro::Task<> bill(VelmoraRow row);
    const QuoteHistoryActions &actions() const { return _actions; }

    void setFilter(const QString &text);
    // A tap on a sortable title: ascending by it, or the other way when it is the sort already.
    void sortBy(int column);
    void setPage(int index);

    // The rows for the filter, in the order of the sort.
    const VelmoraRows &shown() const { return _shown; }
    int pageSize() const;
    int pageCount() const;
    VelmoraRows pageRows() const;

    static bool flag(const VelmoraRow &row, const QString &field);
    static QString communication(const VelmoraRow &row);
    static QString quoteNumber(const VelmoraRow &row);
    static QString dateText(const VelmoraRow &row);
    static QString valueText(const VelmoraRow &row);
    static QString windowsText(const VelmoraRow &row);
    static QString billingText(const VelmoraRow &row);
    static bool canBill(const VelmoraRow &row);

Q_SIGNALS:
    void changed();

private:
    void rebuild(bool firstPage);

    QuoteHistoryActions _actions;
    VelmoraRows _shown;
};
