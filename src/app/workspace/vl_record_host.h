#pragma once

#include "foundation/service/velmora_session.h"
#include "foundation/service/vl_row.h"
#include "workspace/vl_record_forms.h"
#include "workspace/workspace_panes.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class VelmoraService;
class VlListLoader;

// Opens records inside the workspace: holds the pane slots of the list area (document,
// customer, article, category, read-only), reads a record before its form opens and checks
// that the reply confirms it, and serves the hosted forms' callbacks (lookup, execute, save,
// close) through the workspace's service client. After a save the list reloads. No widgets:
// the list body shows the pane of the current module under its identity key.
//
// "Still on screen" is this object being alive: the list body owns it.
class VlRecordHost : public QObject
{
    Q_OBJECT
public:
    VlRecordHost(VelmoraService *service, VelmoraSession session, VlListLoader *loader, QObject *parent = nullptr);

    const WorkspacePanes &panes() const { return _panes; }

    // The identity key of the pane the current module shows ("document-form-123",
    // "entity-form-new", "catalog-form-REF", "category-form-7", "read-only-N"); empty when the
    // module shows no pane. A new key means a fresh form.
    QString paneKey() const;

    // ---- openers
    // Reads the document and opens it only on a read that echoes its number.
    [[nodiscard]] QCoro::Task<> _openDocument(VlRow row);
    // Opens the document pane on a row as it is: the new-document flow's entry (new flag set).
    void _documentEditor(VlRow row, bool isNew);
    // Reads the customer; stillWanted (optional) lets the caller drop an open it overtook.
    [[nodiscard]] QCoro::Task<> _openEntity(VlRow row, std::function<bool()> stillWanted = {});
    void _entityEditor(VlRow row, bool isNew);
    void _newEntity();
    [[nodiscard]] QCoro::Task<> _openCatalog(VlRow row);
    void _newCatalog();
    void _openCategory(VlRow row, bool isNew);
    void _newCategory();
    void _openReadOnly(VlRow row, QString title);
    void _closeDocumentForm();
    void closeEntity();
    void closeArticle();
    void closeCategory();
    void closeReadOnly();
    // Module choice: every slot emptied, every open on its way dropped.
    void closeAll();

    // The list row with the read row written over it; the list's customer name survives a
    // read that carries none.
    static VlRow _mergeDocumentHeader(const VlRow &listRow, const VlRow &readRow);

    // ---- the forms' arguments, callbacks included (valid while this host lives)
    VlDocumentFormArgs documentArgs() const;
    VlEntityFormArgs entityArgs() const;
    VlCatalogFormArgs catalogArgs() const;
    VlCategoryFormArgs categoryArgs() const;

    // The lookup shared by the document form's query and the entity form's lookup:
    // "Entity.Query" and "Category.Query" go as execute with Limite "100", the rest as query.
    [[nodiscard]] QCoro::Task<VlRows> _lookup(QString action, QString query);

    // Set by the Documento filter panel: checks its customer selection again after a close.
    std::function<void()> ensureDocumentEntitySelection;

Q_SIGNALS:
    void changed();
    void scrollToTopRequested();
    // A short message for the foot of the workspace ("Entidade criada.").
    void messageRequested(const QString &text);
    void sessionEnded();

private:
    // write: the call changes data (VelmoraExecuteOptions::asWrite).
    [[nodiscard]] QCoro::Task<VlRows> execute(QString action, QString query, VelmoraFields fields, bool withEmpty,
                                              bool write = false);
    [[nodiscard]] QCoro::Task<VlRows> query(QString action, QString text);
    [[nodiscard]] QCoro::Task<VlRow> saveDocument(VelmoraFields values);
    // A customer's save; a create whose reply tells nothing of it is read back (and read back
    // again before the next save sends it once more), so that it never makes a second customer.
    [[nodiscard]] QCoro::Task<> saveEntity(VelmoraFields values);
    // Whether the server lists the customer a create sent; nothing when the read failed.
    [[nodiscard]] QCoro::Task<std::optional<bool>> customerCreated(VelmoraFields sent);
    [[nodiscard]] QCoro::Task<VlRow> saveArticle(VelmoraFields values);
    [[nodiscard]] QCoro::Task<> saveCategory(VelmoraFields values);
    // Reloads the current module's list and waits for it; its failures stay in the list.
    [[nodiscard]] QCoro::Task<> reloadList();
    // A failure of an open: the session-ended flow or the list's error card.
    void showOpenFailure(std::exception_ptr failure, const QString &fallbackText, const QString &fallbackCode);
    VelmoraService &service() const;

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    QPointer<VlListLoader> _loader;
    WorkspacePanes _panes;
    int _entityOpenGeneration = 0;
    int _articleOpenGeneration = 0;
    int _documentOpenGeneration = 0;
    int _readOnlyOpened = 0;
    std::optional<VelmoraFields> _unsettledCreate; // a customer's create whose outcome is not known
};
