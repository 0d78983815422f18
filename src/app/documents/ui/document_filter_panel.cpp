/*
 * Builds a row of document filters and keeps it in step with a VlDocumentFilters object, which
 * holds the chosen customer, the chosen type and both lists. Clicks and list choices go to that
 * object, the longer actions as coroutines run through vlRunPanelFlow. When it or the loader
 * reports a change, render() reads everything back and refills the widgets. When the filters need
 * a customer or entity picked, they call back into the panel, which opens the search dialog.
 */
#include "documents/ui/document_filter_panel.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "workspace/ui/vl_document_search_dialog.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/vl_document_filters.h"
#include "workspace/vl_list_loader.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Serves as a code as well as a label, compared with list codes and with the current type text, so
// it must stay untranslated. Only the description shown to the user goes through vlTr.
const QString kAll = u"<Todos>"_s;

QList<VlValueListItem> itemsOf(const QList<VlLookupValue> &values)
{
    QList<VlValueListItem> items;
    for (const VlLookupValue &value : values)
        items.append({value.code, value.code == kAll ? vlTr(kAll) : value.description});
    return items;
}

// A field with its trailing refresh button, which a busy ring replaces while its list loads.
QWidget *withRefresh(QWidget *field, QToolButton *button, VlBusyRing *ring, int width)
{
    auto *box = new QWidget;
    // The width covers field and button together: at 270, with the button at its 44 minimum and 4
    // of spacing, the field gets 222.
    box->setFixedWidth(width);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field, 1);
    button->setIcon(vlLineIcon(u"refresh"_s));
    button->setIconSize(QSize(22, 22));
    button->setMinimumSize(44, 44);
    button->setAutoRaise(true);
    layout->addWidget(button, 0, Qt::AlignBottom);
    // Button and ring both sit in the layout, but a hidden widget takes no room there, so render()
    // swaps them by showing just one.
    layout->addWidget(ring, 0, Qt::AlignBottom);
    return box;
}

} // namespace

// The filters object is a child of the panel and goes with it. The body creates the widgets, then
// installs the pick callback and the signal connections, and draws once at the end. It starts no
// flow of its own; the first one comes from selected() or a click.
VlDocumentFilterPanel::VlDocumentFilterPanel(const VlModulePanelContext &context, QWidget *parent)
    : VlModulePanel(parent), _context(context),
      _filters(new VlDocumentFilters(context.requests, context.session, context.loader, context.records, this))
{
    setObjectName(u"document-filter-panel"_s);
    auto *content = new QWidget;
    auto *flow = new VlFlowLayout(content);
    flow->setContentsMargins(0, 0, 0, 0);

    _search = new VlSearchBlock(context.loader, vlTrNoop(u"Pesquisar"_s));
    _search->setFixedWidth(200);
    flow->addWidget(_search);

    const QPointer<VlDocumentFilters> filters(_filters);
    // Created without a value; render() supplies the value, the items and the change handler, here
    // and for the type list.
    _customer = new VlValueList(vlFieldSource(VlField::DocumentCustomer), std::nullopt, {}, {});
    _customer->setObjectName(u"document-customer"_s);
    _customerRefresh = new QToolButton;
    _customerRefresh->setObjectName(u"document-customer-refresh"_s);
    _customerBusy = new VlBusyRing;
    connect(_customerRefresh, &QToolButton::clicked, this,
            [this] { vlRunPanelFlow(_context.loader, _filters->_loadDocumentEntities()); });
    flow->addWidget(withRefresh(_customer, _customerRefresh, _customerBusy, 270));

    _pick = vlButton(vlTrNoop(u"Pesquisar outro cliente"_s), true, true);
    _pick->setObjectName(u"document-customer-pick"_s);
    _pick->setIcon(vlLineIcon(u"search"_s));
    connect(_pick, &QPushButton::clicked, this, [this] {
        // The filters pointer is passed as a parameter, not captured: parameters are copied into
        // the coroutine frame, while captures would die with this temporary lambda at the first
        // suspension. The QPointer turns null if the filters are deleted before the body runs.
        vlRunPanelFlow(_context.loader, [](QPointer<VlDocumentFilters> f) -> QCoro::Task<> {
            if (f)
                co_await f->_pickDocumentEntity(false, false);
        }(_filters));
    });
    flow->addWidget(_pick);

    _clear = vlButton(vlTrNoop(u"Limpar cliente"_s), true, true);
    _clear->setObjectName(u"document-customer-clear"_s);
    _clear->setIcon(vlLineIcon(u"close"_s));
    connect(_clear, &QPushButton::clicked, this, [this] { _filters->_clearDocumentEntity(); });
    flow->addWidget(_clear);

    _type = new VlValueList(vlTrNoop(u"Tipo de documento"_s), std::nullopt, {}, {});
    _type->setObjectName(u"document-type"_s);
    _typeRefresh = new QToolButton;
    _typeRefresh->setObjectName(u"document-type-refresh"_s);
    _typeBusy = new VlBusyRing;
    connect(_typeRefresh, &QToolButton::clicked, this,
            [this] { vlRunPanelFlow(_context.loader, _filters->_loadDocumentTypes()); });
    flow->addWidget(withRefresh(_type, _typeRefresh, _typeBusy, 230));

    _new = vlButton(vlTrNoop(u"NOVO"_s), true);
    _new->setObjectName(u"document-new"_s);
    connect(_new, &QPushButton::clicked, this, [this] { vlRunPanelFlow(_context.loader, _filters->_newDocument()); });
    flow->addWidget(_new);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VlPaper(content));

    // Lets the filters ask for a row without knowing about the dialog. If the panel is already
    // gone there is no parent to open it on, so the answer is no row.
    _filters->pick = [self = QPointer<VlDocumentFilterPanel>(this)](
                         VlDocumentFilters::PickRequest request) -> QCoro::Task<std::optional<VlRow>> {
        if (!self)
            co_return std::nullopt;
        VlDocumentSearchOptions options;
        options.title = request.forNewDocument ? u"Escolher entidade do novo documento"_s
                                               : u"Escolher cliente com documentos abertos"_s;
        options.label = u"Nome, código ou contribuinte"_s;
        // Looking up an entity for a new document requires 3 characters, so typing two is not
        // enough; the search among customers with open documents sets no minimum.
        options.minimumCharacters = request.forNewDocument ? 3 : 0;
        options.forNewDocument = request.forNewDocument;
        options.requireConfirmation = request.requireConfirmation;
        options.preferredCode = request.preferredCode;
        options.initialRows = request.initialRows;
        options.search = request.search;
        // Each column has a heading and the row field names that may carry its value, since the
        // same code can arrive as Codigo or as Entidade.
        options.columns = {{u"Código"_s, {u"Codigo"_s, u"Entidade"_s}},
                           {u"Nome"_s, {u"Nome"_s, u"Descricao"_s}},
                           {u"NIF"_s, {u"Contribuinte"_s, u"NIF"_s, u"VatNumber"_s}}};
        co_return co_await VlDocumentSearchDialog::pick(self, std::move(options));
    };
    // Either source may change what is shown, so both lead to the same full redraw. A language
    // change does too, because translated text is fixed at the moment vlTr is called.
    connect(_filters, &VlDocumentFilters::changed, this, &VlDocumentFilterPanel::render);
    connect(context.loader, &VlListLoader::changed, this, &VlDocumentFilterPanel::render);
    vlRetranslate(this, [this] { render(); });
    render();
}

// Brings the search field back in line with the loader's text, then starts preparing the
// documents.
void VlDocumentFilterPanel::selected()
{
    {
        // Setting the text would otherwise emit the field's change signals as if the user had
        // typed it. The inner scope lifts the block before the flow starts.
        const QSignalBlocker block(_search->field());
        _search->field()->setText(_context.loader->searchText());
    }
    vlRunPanelFlow(_context.loader, _filters->_prepareDocuments());
}

// Takes every value afresh from the filters and keeps nothing between calls, so it can run at any
// time and as often as signals arrive.
void VlDocumentFilterPanel::render()
{
    const QPointer<VlDocumentFilters> filters(_filters);
    const bool entitiesLoading = _filters->entitiesLoading();
    const QString code = _filters->entityCode().trimmed();
    // A blank code means no customer: "  " trims to empty and the list shows no selection, while "
    // C1 " selects C1.
    _customer->rebuild(code.isEmpty() ? std::nullopt : std::optional<QString>(code), itemsOf(_filters->entities()));
    // While the list loads the handler is empty, so a choice made then does not reach the filters.
    // Otherwise an empty value is ignored here; removing the customer goes through the clear
    // button.
    _customer->setOnChanged(entitiesLoading ? VlValueList::OnChanged() : [filters](const QString &value) {
        if (filters && !value.isEmpty())
            filters->chooseEntity(value);
    });
    _customerRefresh->setVisible(!entitiesLoading);
    _customerBusy->setVisible(entitiesLoading);
    _customerRefresh->setToolTip(vlTr(u"Atualizar clientes"_s));
    _clear->setVisible(!code.isEmpty());

    const bool typesLoading = _filters->typesLoading();
    const QString typeText = _filters->typeText();
    // The filters hold the type as text, while list entries are matched by code, so the code is
    // derived before the lookup.
    const QString typeCode = VlListLoader::_documentTypeCode(typeText);
    std::optional<QString> shownType;
    if (typeText == kAll)
        shownType = kAll;
    else if (std::any_of(_filters->types().begin(), _filters->types().end(),
                         [&typeCode](const VlLookupValue &v) { return v.code == typeCode; }))
        shownType = typeCode;
    _type->rebuild(shownType, itemsOf(_filters->types()));
    // Unlike the customer handler, this one passes an empty value on to the filters.
    _type->setOnChanged(typesLoading ? VlValueList::OnChanged() : [filters](const QString &value) {
        if (filters)
            filters->chooseType(value);
    });
    _typeRefresh->setVisible(!typesLoading);
    _typeBusy->setVisible(typesLoading);
    _typeRefresh->setToolTip(vlTr(u"Atualizar tipos de documento"_s));
    // Set again on each pass so that the tooltips follow a language change.
    _pick->setToolTip(vlTr(u"Pesquisar outro cliente"_s));
    _clear->setToolTip(vlTr(u"Limpar cliente"_s));
    _search->refresh();
}
