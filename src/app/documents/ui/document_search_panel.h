#pragma once

#include "foundation/service/velmora_row.h"
#include "workspace/document_search.h"
#include "workspace/ui/vl_module_panel.h"

#include <QCoroTask>
#include <QLabel>
#include <functional>
#include <optional>

class DocumentSearchCompanyHeader;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class VlDocumentSearchFilters;
class VlTableFit;
class VlValueList;

// The search filters arranged by the width: two columns (header and dates | selection) from
// 800 on, else one; the two dates side by side from 336 on; type and number side by side from
// 460 on.
class DocumentSearchFiltersLayout : public QWidget
{
    Q_OBJECT
public:
    DocumentSearchFiltersLayout(QWidget *header, QWidget *startDate, QWidget *endDate, QWidget *currency,
                                QWidget *customer, QWidget *documentType, QWidget *number, QWidget *searchButton,
                                QWidget *parent = nullptr);

    struct Mode
    {
        bool twoColumns = false;
        bool datesInRow = false;
        bool typeBesideNumber = false;
        bool operator==(const Mode &) const = default;
    };
    static Mode modeFor(int width);
    // The left column's width in two columns: (w - 24) x 0.42, between 336 and 460.
    static int leftWidth(int width);
    Mode mode() const { return _mode; }
    // Arranges the controls for a width (done on every resize).
    void arrangeFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_header, *_start, *_end, *_currency, *_customer, *_type, *_number, *_search;
    QLabel *_to;
    std::optional<Mode> _arranged;
    Mode _mode;
    QWidget *_left = nullptr;
    // The containers of the current arrangement, the outermost first.
    QList<QWidget *> _wrappers;
};

// The state mark of a found document: red annulled, blue internal, green otherwise; nothing for
// a row that is no document ("Documento" 0).
class DocumentSearchStateMarker : public QLabel
{
    Q_OBJECT
public:
    DocumentSearchStateMarker(const VelmoraRow &row, const QString &tooltip, QWidget *parent = nullptr);
    // The picture's resource path, empty for no mark.
    static QString picture(const VelmoraRow &row);
};

// The results of a document search: a filter over the shown columns, a sort by any column,
// pages of 10, 25, 50 or all rows, a state mark and a PDF button per row. Further pages are
// asked of the workspace when the page, page size, filter or sort needs them.
class DocumentSearchResults : public QWidget
{
    Q_OBJECT
public:
    using RequireRows = std::function<QCoro::Task<bool>(int n)>;
    using Print = std::function<void(const VelmoraRow &row)>;
    using ValueOf = std::function<QString(const QString &label, const VelmoraRow &row)>;

    DocumentSearchResults(RequireRows onRequireRows, Print onPrint, ValueOf valueOf, QWidget *parent = nullptr);

    // A new search (or module change): filter, sort, page and page size start afresh.
    void setSearch(int generation);
    // The workspace's rows, total, loading flag and the print in progress, on every redraw.
    void setData(const VelmoraRows &rows, int total, bool loading, std::optional<QString> printingKey);

    // ---- state (tests)
    QString filterText() const { return _filter; }
    int pageSize() const { return _pageSize; }
    int shownPage() const;
    int pages() const;
    bool busy() const { return _loading || _loadingMore; }
    QList<int> filtered() const { return _shown; }
    // The rows on the page shown, in order.
    VelmoraRows shownRows() const;
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _nextButton; }
    QString cellText(int column, const VelmoraRow &row) const;

    [[nodiscard]] QCoro::Task<> _sortBy(int column);
    [[nodiscard]] QCoro::Task<> _next();
    [[nodiscard]] QCoro::Task<> choosePageSize(int size);
    void setFilter(const QString &text);
    void previous();

private:
    [[nodiscard]] QCoro::Task<bool> _require(int n);
    void recompute();
    void render();

    RequireRows _onRequireRows;
    Print _onPrint;
    ValueOf _valueOf;
    int _generation = -1;
    VelmoraRows _rows;
    int _total = 0;
    bool _loading = false;
    std::optional<QString> _printingKey;
    DocumentSearch::RowIndex _index;
    QList<int> _shown;

    QString _filter;
    int _sortColumn = -1;
    bool _ascending = true;
    int _pageSize = 10;
    int _page = 0;
    bool _loadingMore = false;

    QLineEdit *_filterField = nullptr;
    QProgressBar *_progress = nullptr;
    QTableWidget *_table = nullptr;
    VlTableFit *_fit = nullptr;
    QComboBox *_pageSizeField = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_pageNumber = nullptr;
    QPushButton *_nextButton = nullptr;
};

// The "Pesquisa Documento" filter panel and its results.
class VlDocumentSearchPanel : public VlModulePanel
{
    Q_OBJECT
public:
    explicit VlDocumentSearchPanel(const VlModulePanelContext &context, QWidget *parent = nullptr);

    VlDocumentSearchFilters *filters() const { return _filters; }
    DocumentSearchResults *resultsTable() const { return _results; }
    void selected() override;
    void left() override;
    QWidget *results() const override;
    std::optional<QString> message() const override;

    QLineEdit *startField() const { return _start; }
    QLineEdit *endField() const { return _end; }
    VlValueList *currencyField() const { return _currency; }
    VlValueList *customerField() const { return _customer; }
    VlValueList *typeField() const { return _type; }
    QPushButton *searchButton() const { return _search; }
    DocumentSearchFiltersLayout *filtersLayout() const { return _layout; }
    DocumentSearchCompanyHeader *header() const { return _header; }

private:
    void render();
    void search();
    QWidget *dateField(QLineEdit *&field, const QString &label, QString VlDocumentSearchFilters::*member);

    VlModulePanelContext _context;
    VlDocumentSearchFilters *_filters;
    DocumentSearchCompanyHeader *_header = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    VlValueList *_currency = nullptr;
    VlValueList *_customer = nullptr;
    VlValueList *_type = nullptr;
    QLineEdit *_number = nullptr;
    QPushButton *_search = nullptr;
    DocumentSearchFiltersLayout *_layout = nullptr;
    DocumentSearchResults *_results = nullptr;
    bool _printerConnected = false;
};
