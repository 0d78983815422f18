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
class VlRecordHost;

// The "Documento" module's customer and document-type selection, which the list loader sends,
// and "NOVO": the new-document flow that seeds the document pane. No widgets: the picker is
// supplied by the panel.
class VlDocumentFilters : public QObject
{
    Q_OBJECT
public:
    VlDocumentFilters(std::shared_ptr<VlListRequests> requests, VelmoraSession session, VlListLoader *loader,
                      VlRecordHost *records, QObject *parent = nullptr);

    QString entityCode() const { return _entityCode; }
    QString view() const { return _view; }
    std::optional<VlRow> entityRow() const { return _entityRow; }
    const QList<VlLookupValue> &entities() const { return _entities; }
    bool entitiesLoading() const { return _entitiesLoading; }
    QString typeText() const { return _typeText; }
    const QList<VlLookupValue> &types() const { return _types; }
    bool typesLoading() const { return _typesLoading; }

    [[nodiscard]] QCoro::Task<> _prepareDocuments();
    [[nodiscard]] QCoro::Task<> _loadDocumentEntities();
    [[nodiscard]] QCoro::Task<VlRows> _searchDocumentEntities(QString text);
    [[nodiscard]] QCoro::Task<> _loadDocumentTypes();
    void _setDocumentEntity(const QString &code, const QString &name, std::optional<VlRow> row = std::nullopt);
    void _clearDocumentEntity();
    void _ensureDocumentEntitySelection();
    [[nodiscard]] QCoro::Task<bool> _pickDocumentEntity(bool forNewDocument = false, bool requireConfirmation = false);
    // A type chosen in the drop-down: the type field and a reload.
    void chooseType(const QString &code);
    // A customer chosen in the drop-down: the first entry with that code, and a reload.
    void chooseEntity(const QString &code);

    // ---- new document
    // "NOVO": ignored while a flow runs.
    [[nodiscard]] QCoro::Task<> _newDocument();
    [[nodiscard]] QCoro::Task<VlRows> _searchNewDocumentEntities(QString text);
    [[nodiscard]] QCoro::Task<VlRow> _documentEntityDetails(QString code);
    [[nodiscard]] QCoro::Task<VlRows> _documentEntityAddresses(QString code);
    static int _entityPaymentDays(const VlRow &details);
    // Calendar days in UTC; a text that does not read counts from today.
    static QString _addDays(const QString &date, int days);
    [[nodiscard]] QCoro::Task<QString> _defaultDocumentSeries(QString typeCode);

    // The search-and-pick dialog, supplied by the panel: answers the picked row or nothing.
    struct PickRequest
    {
        bool forNewDocument = false;
        bool requireConfirmation = false;
        QString preferredCode;
        VlRows initialRows;
        std::function<QCoro::Task<VlRows>(QString)> search;
    };
    std::function<QCoro::Task<std::optional<VlRow>>(PickRequest)> pick;

Q_SIGNALS:
    void changed();

private:
    void sync();
    void reload();

    std::shared_ptr<VlListRequests> _requests;
    VelmoraSession _session;
    QPointer<VlListLoader> _loader;
    QPointer<VlRecordHost> _records;
    QString _entityCode;
    QString _entityName{QStringLiteral("<Todos>")};
    QString _view{QStringLiteral("<Todos>")};
    std::optional<VlRow> _entityRow;
    QList<VlLookupValue> _entities;
    bool _entitiesLoading = false;
    QString _typeText{QStringLiteral("<Todos>")};
    QList<VlLookupValue> _types;
    bool _typesLoading = false;
    bool _newDocumentRunning = false;
    // The user chose every customer ("Limpar cliente"): no customer is chosen for them again.
    bool _entityCleared = false;
};
