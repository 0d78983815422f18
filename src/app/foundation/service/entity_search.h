#pragma once

#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// A search text is ready for the server when its trimmed form holds at least
// 3 Unicode letters or digits.
bool entitySearchReady(const QString &text);

// Natural, accent-folding sort of rows by key(row); rows with an empty folded key
// go last in both directions; equal keys keep their input order.
VelmoraRows sortEntityResults(const VelmoraRows &rows, bool ascending,
                              const std::function<QString(const VelmoraRow &)> &key);
// Entidade when present (even blank), else Codigo, else "".
QString entityNumber(const VelmoraRow &row);
VelmoraRows entityNumberDescending(const VelmoraRows &rows);

enum class EntityDocumentFilter { all, open, debt, overdue };
VelmoraRows entityRowsForDocumentFilter(const VelmoraRows &rows, EntityDocumentFilter filter);

// The initial entity list of one session: at most 50 rows, highest entity number first.
struct EntityInitialList
{
    VelmoraRows rows;
    int serverCount = 0;
    // Every entity of the company is in rows.
    bool searchLocally() const { return serverCount != 51; }
    // Throws VlFormatException "Invalid entity initial list".
    static EntityInitialList fromServer(const VelmoraRows &rows);
};

struct EntitySearchResult
{
    VelmoraRows rows;
    // The session has more entities than the initial list: narrowing goes to the server.
    bool needsServerSearch = false;
};

// Per-session cache of initial entity lists; overlapping searches of one session share one read.
class EntitySessionSearch
{
public:
    using Loader = std::function<QCoro::Task<VelmoraRows>()>;
    using ServerSearch = std::function<QCoro::Task<VelmoraRows>(QString)>;

    EntitySessionSearch();
    ~EntitySessionSearch();
    EntitySessionSearch(const EntitySessionSearch &) = delete;
    EntitySessionSearch &operator=(const EntitySessionSearch &) = delete;

    QCoro::Task<EntitySearchResult> search(QString sessionKey, bool refresh, Loader loader, ServerSearch serverSearch,
                                           QString text);
    QCoro::Task<EntityInitialList> initialize(QString sessionKey, Loader loader, bool refresh);
    void clear();
    // Keys with an entry (pending or loaded), in insertion order.
    QStringList keys() const;

private:
    struct Entry;
    static QCoro::Task<> runRead(std::shared_ptr<bool> alive, EntitySessionSearch *owner, QString key,
                                 std::shared_ptr<Entry> entry, Loader loader);

    QList<QPair<QString, std::shared_ptr<Entry>>> _lists;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
