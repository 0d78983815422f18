#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/velmora_session.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class VlListLoader;

// The "Pesquisa Documento" module's filters, lookups and company header, the search they start
// and the further pages its results table asks for. No widgets.
class VlDocumentSearchFilters : public QObject
{
    Q_OBJECT
public:
    VlDocumentSearchFilters(std::shared_ptr<VlListRequests> requests, VelmoraSession session, VlListLoader *loader,
                            QObject *parent = nullptr);

    QString startDate, endDate;
    QString currency{QStringLiteral("EUR")};
    QString entity{QStringLiteral("%")};
    QString documentType{QStringLiteral("%")};
    // The number field: the workspace's search text while this module is shown.
    QString number() const;
    void setNumber(const QString &text);
    // Any filter field edited by the panel: the panel's fields are drawn again.
    void edited() { Q_EMIT changed(); }

    const QList<VlLookupValue> &currencies() const { return _currencies; }
    const QList<VlLookupValue> &entities() const { return _entities; }
    const QList<VlLookupValue> &types() const { return _types; }
    std::optional<QString> companyHeader() const { return _header; }
    bool preparing() const { return _preparing; }
    bool prepared() const { return _prepared; }
    bool searchSubmitted() const { return _searchSubmitted; }
    // Raised by each search and each change of module into or out of this one.
    int resultsGeneration() const { return _generation; }

    // Module chosen: the search is forgotten and the lookups are read again.
    void selected();
    // Another module chosen.
    void left();
    [[nodiscard]] QCoro::Task<> _prepareDocumentSearch();
    [[nodiscard]] QCoro::Task<> _searchDocuments();
    // Loads further pages until `n` rows are held (0: all); false when the search changed,
    // failed, or a page brought nothing new.
    [[nodiscard]] QCoro::Task<bool> _requireDocumentSearchRows(int n);

Q_SIGNALS:
    void changed();

private:
    bool onModule() const;

    std::shared_ptr<VlListRequests> _requests;
    VelmoraSession _session;
    QPointer<VlListLoader> _loader;
    QList<VlLookupValue> _currencies;
    QList<VlLookupValue> _entities;
    QList<VlLookupValue> _types;
    std::optional<QString> _header;
    bool _preparing = false;
    bool _prepared = false;
    bool _searchSubmitted = false;
    int _generation = 0;
};
