#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// The one paged list loader of the workspace: builds the current module's request for one
// page, keeps the rows, page, total, loading flag and error text, and drops every reply that
// a newer request or keystroke has overtaken (request generation). No widgets.
class VlListLoader : public QObject
{
    Q_OBJECT
public:
    explicit VlListLoader(std::shared_ptr<VlListRequests> requests, QObject *parent = nullptr);
    ~VlListLoader() override;

    // ---- what the loader reads (edited by the search block and the filter panels)
    void setModule(int moduleIndex) { _module = moduleIndex; }
    int module() const { return _module; }
    void setSearchText(const QString &text) { _searchText = text; }
    QString searchText() const { return _searchText; }
    void setCategoryFilterText(const QString &text) { _categoryText = text; }
    QString categoryFilterText() const { return _categoryText; }
    struct AccountFilter
    {
        QString entity;
        QString address{QStringLiteral("%")};
        QString startDate;
        QString endDate;
        QString currency{QStringLiteral("EUR")};
        bool addressesLoading = false;
    };
    void setAccountFilter(const AccountFilter &filter) { _account = filter; }
    struct DocumentFilter
    {
        QString entity;
        QString ver{QStringLiteral("<Todos>")};
        QString typeText{QStringLiteral("<Todos>")};
    };
    void setDocumentFilter(const DocumentFilter &filter) { _document = filter; }
    const DocumentFilter &documentFilter() const { return _document; }
    void setDocumentTypes(const QList<VlLookupValue> &types) { _documentTypes = types; }
    void setStoredDocumentSearch(std::optional<VlFields> request) { _storedSearch = std::move(request); }
    // Neighbours that other parts of the workspace supply.
    void setDocumentSearchFields(std::function<VlFields()> f) { _documentSearchFields = std::move(f); }
    // The current account's running subtotal; may throw std::invalid_argument for a bad amount.
    void setCurrentAccountRows(std::function<VlRows(const VlRows &)> f) { _currentAccountRows = std::move(f); }
    // The sub-totals every loader made from now on applies (the shell plugs them in).
    static void setDefaultCurrentAccountRows(std::function<VlRows(const VlRows &)> f);
    void setFiscalSearch(std::function<QCoro::Task<>()> f) { _fiscalSearch = std::move(f); }
    void setDebtRefresh(std::function<QCoro::Task<>()> f) { _debtRefresh = std::move(f); }

    // ---- the list state
    int generation() const { return _generation; }
    int page() const { return _page; }
    int total() const { return _total; }
    bool loading() const { return _loading; }
    std::optional<QString> errorText() const { return _errorText; }
    const VlRows &rows() const { return _rows; }
    bool customerServerSearch() const { return _customerServerSearch; }
    std::optional<VlFields> accountFiltersOfLastResult() const { return _accountFilters; }
    bool debouncePending() const { return _debounce && _debounce->isActive(); }
    // A failure of something the list opened (a record read) shows in the list's error card
    // until the next load.
    void setErrorText(std::optional<QString> text);

    // ---- operations
    // Loads the first page (or with `more` the next page) of the current module.
    [[nodiscard]] QCoro::Task<> _load(bool more = false, bool refreshEntities = false);
    // The extra request fields of the current module.
    VlFields _moduleFields() const;

    static QString _documentTypeCode(const QString &text);
    static bool _documentRowMatchesType(const VlRow &row, const QString &typeFilter);
    QString _documentTypeDescription(const VlRow &row) const;

public Q_SLOTS:
    // Starts _load from a button, a timer or a filter panel; nothing escapes to the event loop.
    void load(bool more = false, bool refreshEntities = false);
    // Every change of a search field: drops replies on their way and loads after the debounce.
    void _delayedLoad();
    // A filter change that reads more than the list: drops replies on their way and runs action
    // after the same debounce (a module change or sign-out cancels it like a search).
    void debounce(std::function<void()> action);
    void cancelDebounce();
    // Sign-out: replies still on their way are dropped.
    void raiseGeneration() { ++_generation; }
    // A filter changed under the rows shown: replies on their way and the debounce are dropped,
    // the rows, total, page, loading flag and account print filters cleared; an error stays.
    void resetResults()
    {
        raiseGeneration();
        cancelDebounce();
        _accountFilters.reset();
        clearList();
    }
    // A module that sends nothing: replies on their way are dropped and the list is empty and idle.
    void clear()
    {
        raiseGeneration();
        _errorText.reset();
        clearList();
    }

Q_SIGNALS:
    // Any field of the list state changed.
    void changed();
    // The rows were replaced as a whole, or `count` rows were added after `first`.
    void rowsReset();
    void rowsAppended(int first, int count);
    // A list request failed because the session ended.
    void sessionEnded();

private:
    QCoro::Task<> customerPath(int generation, bool refreshEntities);
    void startDebounce();
    void clearList(bool withError = false);
    void setRows(VlRows rows, bool appended = false);
    // Whether a reply of that generation may still land: read through the pointer alone, never
    // through `this`, which may be gone when a continuation asks.
    static bool current(const QPointer<VlListLoader> &self, int generation);

    std::shared_ptr<VlListRequests> _requests;
    int _module = 0;
    QString _searchText;
    QString _categoryText;
    AccountFilter _account;
    DocumentFilter _document;
    QList<VlLookupValue> _documentTypes;
    std::optional<VlFields> _storedSearch;
    std::function<VlFields()> _documentSearchFields;
    std::function<VlRows(const VlRows &)> _currentAccountRows;
    std::function<QCoro::Task<>()> _fiscalSearch;
    std::function<QCoro::Task<>()> _debtRefresh;

    int _generation = 0;
    int _page = 0;
    int _total = 0;
    bool _loading = true;
    std::optional<QString> _errorText;
    VlRows _rows;
    bool _customerServerSearch = false;
    std::optional<VlFields> _accountFilters;
    QTimer *_debounce = nullptr;
    std::function<void()> _debounced;
};
