// The document form's main view: the header, the inline line creator over the lines table, and
// the departure and delivery summary beside the totals.
#include "documents/ui/document_form_dialog.h"

#include "documents/document_form_values.h"
#include "documents/ui/document_form_parts.h"
#include "documents/ui/documents_widgets.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_snack_bar.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/ui/vl_document_search_dialog.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace DocumentFormParts;
namespace V = VlDocumentValues;

// ---------------------------------------------------------------- main view

QWidget *VlDocumentFormDialog::_documentMainTab()
{
    auto *body = new QWidget;
    body->setObjectName(u"main-tab"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(_documentHeader());
    layout->addWidget(rule(false));
    // The creator stands above the lines, so that on a long document it is at hand.
    auto *creatorTitle = plainLabel(vlTr(u"Linhas do documento"_s));
    creatorTitle->setObjectName(u"line-creator-title"_s);
    creatorTitle->setStyleSheet(u"font-size: 16px; font-weight: 600; color: #0F172A;"_s);
    layout->addWidget(creatorTitle);
    layout->addWidget(_lineCreatorInline());
    layout->addWidget(_linesTable());
    // On a narrower card the totals stand under the departure and delivery.
    layout->addWidget(
        twoEnds(_deliverySummaryReadonly(), _summaryBox(), narrowCard() ? 0 : std::max(600, width() - 100)));
    return body;
}

QWidget *VlDocumentFormDialog::_linesTable()
{
    // What each column holds decides how it gives way in a narrow window: the line's number and
    // reference stand first, the description gives way, and the quantity, price, discount, VAT,
    // total and the line's keys stand pinned at the right edge while the rest scrolls sideways.
    static const QStringList headings{u"#"_s,     u"Tipo"_s,   u"Referência"_s, u"Descrição"_s, u"Qtd."_s,
                                      u"Preço"_s, u"Desc.%"_s, u"IVA%"_s,       u"Total"_s,     QString()};
    static const QList<VlColumnSpec> kinds{{VlColumnKind::Key},       {VlColumnKind::Fixed},  {VlColumnKind::Key},
                                           {VlColumnKind::Text},      {VlColumnKind::Amount}, {VlColumnKind::Amount},
                                           {VlColumnKind::Amount},    {VlColumnKind::Amount}, {VlColumnKind::Amount},
                                           {VlColumnKind::Action, 96}};
    constexpr int keys = 9;
    auto *box = new QWidget;
    box->setObjectName(u"lines-box"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const VlRows &lines = _state->lines();
    // Until the line query answers nothing is known of the lines: neither a line nor "none".
    const bool known = !lines.isEmpty() || _state->linesKnown();
    auto *table = new QTableWidget(known ? int(lines.size()) : 0, int(headings.size()));
    table->setObjectName(u"lines-table"_s);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    // A thin rule under each line.
    table->setStyleSheet(u"QTableWidget::item { border-bottom: 1px solid #E2E8F0; }"_s);
    table->verticalHeader()->hide();
    QHeaderView *header = table->horizontalHeader();
    header->setObjectName(u"lines-header"_s);
    header->setSectionsClickable(false);
    QFont bold = header->font();
    bold.setWeight(QFont::DemiBold);
    header->setFont(bold);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    vlSetHeadings(table, headings);
    // The amounts' headings stand over their figures, at the right.
    for (int c = 4; c < keys; ++c)
        table->horizontalHeaderItem(c)->setData(Qt::TextAlignmentRole,
                                                int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap));
    VlTableFit::Options options;
    options.maxLines = 2;
    // Rows tall enough for the keys of a line.
    options.rowHeight = 48;
    options.toRows = true;
    VlTableFit *fit = VlTableFit::attach(table, kinds, options);
    layout->addWidget(table);
    if (!known)
        return box;
    if (lines.isEmpty()) {
        auto *empty = plainLabel(vlTr(u"Nenhuma linha criada."_s));
        empty->setObjectName(u"lines-empty"_s);
        empty->setContentsMargins(4, 12, 4, 12);
        empty->setStyleSheet(u"color: #64748B;"_s);
        layout->addWidget(empty);
        return box;
    }
    const auto firstOf = [](const VlRow &line, const QString &key, const QString &alias) {
        return line.contains(key) ? line.value(key) : line.value(alias);
    };
    QPointer<VlDocumentFormState> state(_state);
    for (int index = 0; index < lines.size(); ++index) {
        const VlRow &line = lines.at(index);
        const QStringList texts{line.value(u"Linha"_s),
                                _state->_lineTypeDescription(line),
                                line.value(u"Referencia"_s),
                                line.value(u"Descricao"_s),
                                V::displayNumber(line.value(u"Quantidade"_s), 3),
                                V::displayNumber(line.value(u"Preco"_s), 2),
                                V::displayNumber(firstOf(line, u"Desconto"_s, u"Desconto1"_s), 2),
                                V::displayNumber(firstOf(line, u"Taxa_IVA"_s, u"IVA"_s), 2),
                                V::displayNumber(line.value(u"Total_Linha"_s), 2)};
        for (int c = 0; c < texts.size(); ++c) {
            // The server's text: a line of it in the cell, more of it in the tooltip.
            QTableWidgetItem *item = DocumentsWidgets::textItem(vlOutsideLine(texts.at(c)), c >= 4);
            item->setToolTip(vlPlainToolTip(texts.at(c)));
            table->setItem(index, c, item);
        }
        // A closed or cancelled document's lines stay as they are.
        const bool enabled = !_state->busy() && !_state->locked() && !_state->lineDeleting(line);
        auto *buttons = new QWidget;
        buttons->setObjectName(u"line-actions-"_s + QString::number(index));
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(2, 0, 2, 0);
        buttonRow->setSpacing(4);
        const auto lineButton = [enabled](const QString &name, const QString &icon, const QColor &colour,
                                          const QString &tip) {
            auto *button = new QToolButton;
            button->setObjectName(name);
            button->setIcon(vlLineIcon(icon, colour));
            button->setToolTip(tip);
            button->setFixedSize(40, 40);
            button->setEnabled(enabled);
            return button;
        };
        auto *edit = lineButton(u"line-edit"_s, u"pencil"_s, QColor(0x0F, 0x76, 0x6E), vlTr(u"Editar linha"_s));
        connect(edit, &QToolButton::clicked, this, [state, line] {
            if (state)
                DocumentsWidgets::start(state->_openLine(line));
        });
        auto *remove = lineButton(u"line-delete"_s, u"close"_s, QColor(0xB9, 0x1C, 0x1C), vlTr(u"Eliminar linha"_s));
        connect(remove, &QToolButton::clicked, this, [state, index] {
            if (state)
                DocumentsWidgets::start(state->_deleteLine(index));
        });
        buttonRow->addWidget(edit);
        buttonRow->addWidget(remove);
        buttonRow->addStretch(1);
        fit->setCellWidget(index, keys, buttons);
    }
    fit->refit();
    return box;
}

QWidget *VlDocumentFormDialog::_lineCreatorInline()
{
    // On a closed or cancelled document the creator is drawn but takes nothing: its inputs are
    // read-only (the field builders) and its buttons off.
    const bool busy = _state->busy() || _state->locked();
    QPointer<VlDocumentFormState> state(_state);
    auto *box = new QWidget;
    box->setObjectName(u"line-creator"_s);
    // The fields and the two buttons do not fit on one line of the narrowest card (1120) with room
    // left to read an article's reference, so the buttons go on a line of their own, at the end;
    // on a narrower card the article, its description and the figures take a line each.
    const bool narrow = narrowCard();
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto newRow = [column] {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        column->addLayout(row);
        return row;
    };
    QHBoxLayout *row = newRow();
    const Qt::InputMethodHints decimal = Qt::ImhFormattedNumbersOnly;
    row->addWidget(_input(u"LinhaEAN"_s, u"EAN"_s, 110, {}), 0, Qt::AlignBottom);

    // The article field with its search button; typing waits for a pause before searching.
    auto *product = new QWidget;
    product->setObjectName(u"line-product"_s);
    auto *productRow = new QHBoxLayout(product);
    productRow->setContentsMargins(0, 0, 0, 0);
    productRow->setSpacing(4);
    QWidget *productInput = _input(u"LinhaProduto"_s, u"Produto/Serviço"_s, kFullWidth, {});
    if (auto *edit = productInput->findChild<QLineEdit *>(u"input-LinhaProduto"_s)) {
        connect(edit, &QLineEdit::textEdited, this,
                [this](const QString &text) { _scheduleInlineProductSearch(text); });
        // Room for a usual article reference, with the field's padding and frame.
        productInput->setMinimumWidth(edit->fontMetrics().horizontalAdvance(u"PAO-ALENTEJANO-1"_s) + 28);
    }
    productRow->addWidget(productInput, 1);
    auto *search = new QToolButton;
    search->setObjectName(u"line-product-search"_s);
    search->setIcon(vlLineIcon(u"search"_s, QColor(0x0F, 0x76, 0x6E)));
    search->setToolTip(vlTr(u"Pesquisar produto/serviço"_s));
    search->setFixedSize(40, 40);
    search->setEnabled(!busy);
    QPointer<VlDocumentFormDialog> self(this);
    connect(search, &QToolButton::clicked, this, [self] {
        if (self)
            DocumentsWidgets::start(self->_pickInlineProduct());
    });
    productRow->addWidget(search, 0, Qt::AlignBottom);
    row->addWidget(product, 2, Qt::AlignBottom);

    QWidget *description = _input(u"LinhaDescricao"_s, u"Descrição"_s, kFullWidth, {});
    description->setMinimumWidth(int(fit(260)));
    if (narrow)
        row = newRow();
    row->addWidget(description, 3, Qt::AlignBottom);
    QWidget *quantity = _input(u"LinhaQuantidade"_s, u"Qtd."_s, kFullWidth, {.keyboard = decimal});
    quantity->setFixedWidth(70);
    if (narrow)
        row = newRow();
    row->addWidget(quantity, 0, Qt::AlignBottom);
    QWidget *price = _input(u"LinhaPreco"_s, u"Preço"_s, kFullWidth, {.keyboard = decimal});
    price->setFixedWidth(90);
    row->addWidget(price, 0, Qt::AlignBottom);
    QWidget *discount = _input(u"LinhaDesconto"_s, u"Desconto"_s, kFullWidth, {.keyboard = decimal});
    discount->setFixedWidth(90);
    row->addWidget(discount, 0, Qt::AlignBottom);
    row->addWidget(_lookup(u"LinhaIVA"_s, u"IVA"_s, _state->lookups().vatCodes, 120,
                           {.onChangedExtra = {}, .readOnly = false, .widestChoice = true}),
                   0, Qt::AlignBottom);
    if (narrow)
        row->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    column->addLayout(actions);
    auto *create = filledButton(u"line-create"_s, QString());
    create->setText(vlLabelOn(create, u"CRIAR LINHA"_s));
    create->setEnabled(!busy);
    connect(create, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_saveLine(state->_lineFromInputs(), true));
    });
    actions->addWidget(create);
    auto *clear = outlinedButton(u"line-clear"_s, vlTr(u"LIMPAR"_s));
    clear->setEnabled(!busy);
    connect(clear, &QPushButton::clicked, this, [state] {
        if (state)
            state->_clearLineInputs();
    });
    actions->addWidget(clear);
    return box;
}

void VlDocumentFormDialog::_scheduleInlineProductSearch(const QString &text)
{
    _productSearchTimer->stop();
    if (text.trimmed().size() >= 3)
        _productSearchTimer->start(VlTimings::current().pickerDebounce);
}

QCoro::Task<> VlDocumentFormDialog::_pickInlineProduct()
{
    if (_productSearchOpen || _state->locked())
        co_return;
    const QString text = _state->value(u"LinhaProduto"_s).trimmed();
    if (text.size() < 3) {
        _snack->showText(VelmoraErrorText::localize(u"Digite pelo menos 3 caracteres."_s, u"INVALID_REQUEST"_s));
        co_return;
    }
    _productSearchTimer->stop();
    _productSearchOpen = true;
    QPointer<VlDocumentFormDialog> self(this);
    const VlFormLookup query = _state->args().query;
    VlDocumentSearchOptions options;
    options.title = u"Pesquisar produto/serviço"_s;
    options.label = u"Referência ou descrição"_s;
    options.initialQuery = text;
    options.minimumCharacters = 3;
    options.search = [query](QString typed) { return query(u"Catalog.Query"_s, std::move(typed)); };
    options.columns = {
        {vlTrNoop(u"Referência"_s), {u"Referencia"_s, u"Codigo"_s}},
        {vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}},
        {vlTrNoop(u"Preço"_s), {u"Preco"_s, u"Preco_Venda"_s, u"Valor"_s}},
        {vlTrNoop(u"Existência"_s), {u"Existencia"_s, u"Existências"_s, u"Stock"_s, u"Quantidade_Stock"_s}}};
    std::optional<VlRow> picked;
    try {
        auto picking = VlDocumentSearchDialog::pick(this, std::move(options));
        picked = co_await std::move(picking);
    } catch (...) {
        // The dialog reports its own failures; nothing is picked.
    }
    if (!self)
        co_return;
    _productSearchOpen = false;
    if (picked)
        _state->_applyPickedProduct(*picked);
}
