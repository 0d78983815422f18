#pragma once

#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What the workspace hands the record forms it hosts inline (document, customer, article,
// category). A form never holds the service client or the session: every server call goes
// through these callbacks, which let the client's VelmoraException pass unchanged so the form
// shows it and stays open. Fields are sent in the caller's order.
//
// Each form sets its factory in VlRecordFormFactories from the composition root
// (src/app/shell/ui/); the widget it answers is shown in place of the list and deleted when the
// pane closes or its identity key changes. Without a factory the pane shows the record's fields
// read-only, with a way back.

// lookup / query: action and query text -> rows.
using VlFormLookup = std::function<QCoro::Task<VlRows>(QString action, QString query)>;
// execute: action, query text and fields -> rows. A form reads through `execute` and changes the
// server's data only through `write`, which judges the reply as a write (VlWriteOutcome).
using VlFormExecute = std::function<QCoro::Task<VlRows>(QString action, QString query, VelmoraFields fields)>;

// `_DocumentFormDialog`: save answers the header to apply (the saved header merged with the
// document read back, else the reply's first row, else the values).
struct VlDocumentFormArgs
{
    VlRow row;
    bool isNew = false;
    VlRow sessionRow; // the session's raw sign-in row, read only
    std::function<void()> close;
    VlFormLookup query;
    VlFormExecute execute;
    VlFormExecute write;
    std::function<QCoro::Task<VlRow>(VelmoraFields values)> save;
};

// `_EntityFormDialog` (the workspace's copy): a confirmed save closes the pane and shows
// "Entidade criada." or "Entidade alterada."
struct VlEntityFormArgs
{
    VlRow row;
    bool isNew = false;
    VlFormLookup lookup;
    VlFormExecute execute;
    VlFormExecute write;
    std::function<void()> cancel;
    std::function<QCoro::Task<>(VelmoraFields values)> save;
    // A short notice at the foot of the workspace ("Privado" ticked).
    std::function<void(QString text)> notice;
    // Opens a stored file's https link in the system browser; fails when the browser refuses.
    // Set by the composition root (the report addresses' opener).
    std::function<QCoro::Task<>(QUrl link)> openLink;
};

// `_CatalogFormDialog`: save answers the confirmed reply row; the pane stays open and the
// form closes it itself when its rules say so.
struct VlCatalogFormArgs
{
    VlRow row;
    bool isNew = false;
    QString companyCountry; // the session row's Pais, else Country
    std::function<void()> close;
    VlFormLookup query;
    VlFormExecute execute;
    VlFormExecute write;
    std::function<QCoro::Task<VlRow>(VelmoraFields values)> save;
};

// `VlCategoryForm`: execute sends the action with the query and no fields.
struct VlCategoryFormArgs
{
    VlRow row;
    bool isNew = false;
    VlFormLookup execute;
    std::function<QCoro::Task<>(VelmoraFields values)> save;
    std::function<void()> close;
};

// The factory slots of the hosted forms (the pane's widget for its arguments).
class VlRecordFormFactories
{
public:
    using DocumentForm = std::function<QWidget *(const VlDocumentFormArgs &)>;
    using EntityForm = std::function<QWidget *(const VlEntityFormArgs &)>;
    using CatalogForm = std::function<QWidget *(const VlCatalogFormArgs &)>;
    using CategoryForm = std::function<QWidget *(const VlCategoryFormArgs &)>;

    static void setDocumentForm(DocumentForm factory);
    static void setEntityForm(EntityForm factory);
    static void setCatalogForm(CatalogForm factory);
    static void setCategoryForm(CategoryForm factory);
    static DocumentForm documentForm();
    static EntityForm entityForm();
    static CatalogForm catalogForm();
    static CategoryForm categoryForm();
    // Empties every slot (tests).
    static void clear();
};
