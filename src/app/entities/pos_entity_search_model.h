#pragma once

#include "entities/pos_entity_search_result.h"
#include "entities/pos_vl_entity_service.h"
#include "foundation/service/velmora_row.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

// The server calls that the POS entity form makes, all through the customer search.
struct PosEntityFormCallbacks
{
    // Option lists and sub-record reads by legacy action name; no rows when nothing came back.
    std::function<QCoro::Task<VelmoraRows>(QString action, QString query)> lookup;
    // A sub-record write; fails with PosStateException carrying the text to show.
    std::function<QCoro::Task<VelmoraRows>(QString action, QString code, PosVlEntityService::Fields fields)> execute;
    // Stores the record; fails with PosStateException carrying the text to show.
    std::function<QCoro::Task<>(PosVlEntityService::Fields values)> save;
    // Leaves the form without saving.
    std::function<void()> cancel;
};

// State and flows of the POS customer picker: a debounced search by name, VAT number or code,
// the pick of a row, and the record opened in the POS entity form (to change it or create a
// customer). Every request goes over the POS transport; answers of stale searches are dropped.
class PosEntitySearchModel : public QObject
{
    Q_OBJECT
public:
    explicit PosEntitySearchModel(GlobalData data, QObject *parent = nullptr);
    ~PosEntitySearchModel() override;

    const GlobalData &data() const { return _data; }
    const QString &query() const { return _query; }
    bool busy() const { return _busy; }
    bool isNew() const { return _isNew; }
    bool searched() const { return _searched; }
    int generation() const { return _generation; }
    const std::optional<QString> &error() const { return _error; }
    const VelmoraRows &rows() const { return _rows; }
    const std::optional<VelmoraRow> &openRecord() const { return _openRecord; }
    // "entity-form-new", else "entity-form-" and the open record's Entidade.
    QString formKey() const;
    PosEntityFormCallbacks formCallbacks();

    // The search field changed.
    void setQuery(const QString &text);
    // The clear button: empties the field, the rows, the error and the searched flag.
    void clearQuery();
    // Submit or the search button: search at once with the present text.
    void _runSearchNow();
    void _scheduleSearch();
    QCoro::Task<> _load();
    // The answer of the page for a picked row.
    PosEntitySearchResult _use(const VelmoraRow &row) const;
    void pick(const VelmoraRow &row);
    QCoro::Task<> _edit(VelmoraRow row);
    void _new();
    void cancelForm();

    QCoro::Task<VelmoraRows> _lookup(QString action, QString query);
    QCoro::Task<VelmoraRows> _execute(QString action, QString code, PosVlEntityService::Fields fields);
    // A save; a create whose reply tells nothing of it is read back (and read back again before
    // the next save sends it once more), so that a repeated save never makes a second customer.
    QCoro::Task<> _save(PosVlEntityService::Fields values);

    // The customer a row stands for, with the company country for a row that names none.
    static PosEntitySearchResult resultOf(const VelmoraRow &row, const QString &companyCountry);

Q_SIGNALS:
    void changed();
    // A row was picked; the page closes with it.
    void picked(PosEntitySearchResult result);

private:
    // Whether the server lists the customer that the create sent; nothing when the read failed.
    [[nodiscard]] QCoro::Task<std::optional<bool>> _createdAlready(VelmoraFields sent);
    // The save counted: back to the list, searched again.
    [[nodiscard]] QCoro::Task<> _saved();

    GlobalData _data;
    QString _query;
    QTimer _debounce;
    bool _busy = false;
    bool _isNew = false;
    bool _searched = false;
    int _generation = 0;
    std::optional<QString> _error;
    VelmoraRows _rows;
    std::optional<VelmoraRow> _openRecord;
    std::optional<VelmoraFields> _unsettledCreate; // a create sent whose outcome is not known
};
