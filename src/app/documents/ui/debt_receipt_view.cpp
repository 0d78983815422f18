/*
 * Shows a customer's open documents, lets the user tick them or adjust the amounts to settle, and
 * starts the receipt for the selection. Controls only pass input to the state object; its change
 * signal leads through `scheduleRender()` to `render()`, which updates the filters, the tiles and
 * the grid. The grid is rebuilt only when its rows, the view or the search changed, and otherwise
 * its existing widgets are updated in place. The state asks the view to open dialogs through the
 * callbacks set in the constructor. Waiting code holds the view by a guarded pointer, since the
 * view can be destroyed meanwhile.
 */
#include "documents/ui/debt_receipt_view.h"

#include "documents/ui/debt_receipt_dialog.h"
#include "documents/ui/document_preview_dialog.h"
#include "documents/ui/document_search_company_header.h"
#include "documents/ui/documents_widgets.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_choices.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_table_fit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using DocumentsWidgets::actionButton;
using DocumentsWidgets::textItem;

namespace {

// Colours the icons. The frame style below and the first tile spell the same colour out, so a
// change has to be made there too.
const QString kTeal = u"#0F766E"_s;

QFrame *panel(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The id selector limits the border to this frame. QLabel is a QFrame as well, so a rule by
    // class would draw the border around the labels inside.
    frame->setStyleSheet(u"#"_s + name + u" { background: white; border: 1px solid #0F766E; border-radius: 14px; }"_s);
    return frame;
}

// The label is made without text, which is set in the retranslation block of the constructor.
QLabel *caption(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(u"color: #334155; font-weight: 600;"_s);
    return label;
}

// Draws a 14 pixel dot centred in a transparent 20 pixel square. A is green, B blue and C red; D,
// an empty class and any other value come out black.
QIcon classDot(const QString &classe)
{
    const QColor colour = classe == u"A"_s   ? QColor(0x16, 0xA3, 0x4A)
                          : classe == u"B"_s ? QColor(0x25, 0x63, 0xEB)
                          : classe == u"C"_s ? QColor(0xDC, 0x26, 0x26)
                                             : QColor(Qt::black);
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3, 3, 14, 14));
    return QIcon(pixmap);
}

// A money text of a row, shown with the interface's number format; an unreadable one as sent.
QString moneyCell(const QString &text)
{
    try {
        return vlFormatCents(debtCents(text));
    } catch (const std::exception &) {
        return text;
    }
}

// Turns rows into list items with one item per code. A repeated code keeps its first place but
// takes the later label: 1 Ana, 2 Rui, 1 Eva gives 1 Eva, 2 Rui.
QList<VlValueListItem> customerItems(const VelmoraRows &rows)
{
    QList<VlValueListItem> items;
    QStringList values;
    for (const VelmoraRow &row : rows) {
        // The keys are given in order of preference, as the rows may carry the code and the name
        // under either column.
        const QString value = DebtReceiptViewState::first(row, {u"Entidade"_s, u"Codigo"_s});
        const QString label = DebtReceiptViewState::first(row, {u"Nome"_s, u"Descricao"_s});
        const qsizetype at = values.indexOf(value);
        if (at >= 0) {
            items[at].label = label;
            continue;
        }
        values.append(value);
        items.append({value, label});
    }
    return items;
}

// Fills a drop-down with value/label pairs, equal values collapsed at the first's place with
// the last label; the current value is chosen only when it is there.
void fillCombo(QComboBox *combo, QList<QPair<QString, QString>> fixed, const VelmoraRows &rows,
               const QStringList &valueKeys, const QStringList &labelKeys, const QString &current)
{
    // The fixed entries go in first, so they lead the list, and a row with the same value only
    // changes their label.
    QList<QPair<QString, QString>> items = std::move(fixed);
    for (const VelmoraRow &row : rows) {
        const QString value = DebtReceiptViewState::first(row, valueKeys);
        const QString label = DebtReceiptViewState::first(row, labelKeys);
        auto found = std::find_if(items.begin(), items.end(), [&value](const auto &p) { return p.first == value; });
        if (found != items.end())
            found->second = label;
        else
            items.append({value, label});
    }
    // Rebuilding must not look like a choice by the user; the signals return when the function
    // ends.
    const QSignalBlocker block(combo);
    combo->clear();
    // The server's descriptions, one line each as wide as a choice is shown.
    for (const auto &[value, label] : std::as_const(items))
        VlOutsideChoices::add(combo, label, value);
    // A value that is not in the list gives -1, which leaves the box without a selection instead
    // of falling back to the first entry.
    combo->setCurrentIndex(combo->findData(current));
}

} // namespace

DebtReceiptView::DebtReceiptView(VelmoraService *service, VelmoraSession session,
                                 DebtReceiptViewState::RowAction printRow, QWidget *parent)
    : QWidget(parent), _service(service), _session(session), _printRow(printRow)
{
    setObjectName(u"debt-receipt-view"_s);
    // The member initialisers copied the session and the print action before they are moved here.
    // `openReceipt()` needs those copies for each dialog it opens.
    _state = new DebtReceiptViewState(service, std::move(session), std::move(printRow), this);
    // The state waits for the answer of this callback: true when the receipt dialog ended
    // Accepted.
    _state->setReceiptOpener([this](DebtReceiptRequest request) { return openReceipt(std::move(request)); });
    // Does nothing when the view no longer exists at the time the state asks for the print.
    _state->setStatementOpener([self = QPointer<DebtReceiptView>(this)](VelmoraRow row) -> QCoro::Task<> {
        if (self)
            co_await openDebtPrint(self, std::move(row));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Filters and actions.
    QFrame *filters = panel(u"debt-filters"_s, this);
    auto *filtersLayout = new QVBoxLayout(filters);
    filtersLayout->setContentsMargins(16, 16, 16, 16);
    // Kept as a QBoxLayout so that `resizeEvent()` can switch the two filter blocks between side
    // by side and stacked.
    _blocks = new QBoxLayout(QBoxLayout::TopToBottom);
    _blocks->setSpacing(16);
    filtersLayout->addLayout(_blocks);

    auto *first = new QVBoxLayout;
    _header = new DocumentSearchCompanyHeader(filters);
    first->addWidget(_header);
    auto *dates = new QGridLayout;
    dates->setHorizontalSpacing(8);
    // Serves both ends of the period: it stores the new widgets in the members passed by
    // reference, and `start` decides which date of the state the typing and the calendar button
    // change.
    const auto dateField = [this, filters](QLineEdit *&edit, QToolButton *&pick, const QString &name, bool start) {
        edit = new QLineEdit(filters);
        edit->setObjectName(name);
        edit->setFixedWidth(112);
        edit->setMinimumHeight(40);
        pick = new QToolButton(filters);
        pick->setObjectName(name + u"-pick"_s);
        pick->setIcon(vlLineIcon(u"calendar"_s, QColor(kTeal)));
        pick->setFixedSize(36, 40);
        connect(edit, &QLineEdit::textEdited, this, [this, start](const QString &text) {
            if (start)
                _state->setStartDate(text);
            else
                _state->setEndDate(text);
        });
        connect(pick, &QToolButton::clicked, this, [this, start] { pickDate(start); });
    };
    dateField(_start, _startPick, u"debt-start"_s, true);
    dateField(_end, _endPick, u"debt-end"_s, false);
    QLabel *startLabel = caption(u"debt-start-label"_s, filters);
    QLabel *endLabel = caption(u"debt-end-label"_s, filters);
    QLabel *viewLabel = caption(u"debt-view-label"_s, filters);
    QLabel *currencyLabel = caption(u"debt-currency-label"_s, filters);
    auto *to = new QLabel(filters);
    _viewMode = new QComboBox(filters);
    _viewMode->setObjectName(u"debt-view-mode"_s);
    _viewMode->setMinimumHeight(40);
    _currency = new QComboBox(filters);
    _currency->setObjectName(u"debt-currency"_s);
    _currency->setMinimumHeight(40);
    // As wide as its longest currency: Qt cuts a chosen one at the box's edge without a sign.
    _currency->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each label spans two columns, the input and its calendar button. Column 2 holds the word
    // between the two dates.
    dates->addWidget(startLabel, 0, 0, 1, 2);
    dates->addWidget(endLabel, 0, 3, 1, 2);
    dates->addWidget(_start, 1, 0);
    dates->addWidget(_startPick, 1, 1);
    dates->addWidget(to, 1, 2);
    dates->addWidget(_end, 1, 3);
    dates->addWidget(_endPick, 1, 4);
    // The view and the currency under the dates: beside them the column squeezed the currency
    // box below its longest name.
    dates->addWidget(viewLabel, 2, 0, 1, 2);
    dates->addWidget(currencyLabel, 2, 3, 1, 2);
    dates->addWidget(_viewMode, 3, 0, 1, 2);
    dates->addWidget(_currency, 3, 3, 1, 2);
    // Column 5 holds no widget and takes the spare width, which keeps the fields together at the
    // left.
    dates->setColumnStretch(5, 1);
    first->addLayout(dates);
    first->addStretch(1);
    _blocks->addLayout(first, 1);
    // The data attached to the entry is passed on, not its label, so the state receives the same
    // word in every language.
    connect(_viewMode, &QComboBox::activated, this,
            [this](int index) { DocumentsWidgets::start(_state->changeView(_viewMode->itemData(index).toString())); });
    connect(_currency, &QComboBox::activated, this,
            [this](int index) { _state->setCurrency(_currency->itemData(index).toString()); });

    auto *second = new QVBoxLayout;
    // This callback is replaced on every `render()`, so a change to it has to be made there as
    // well.
    _customer = new VlValueList(
        vlFieldSource(VlField::DocumentCustomer), std::nullopt, {},
        [this](const QString &code) { DocumentsWidgets::start(_state->chooseEntity(code)); }, filters);
    _customer->setObjectName(u"debt-customer"_s);
    second->addWidget(_customer);
    auto *searchRow = new QHBoxLayout;
    _search = actionButton(u"debt-search"_s, filters);
    _print = actionButton(u"debt-print"_s, filters);
    searchRow->addWidget(_search);
    searchRow->addWidget(_print);
    QLabel *addressLabel = caption(u"debt-address-label"_s, filters);
    searchRow->addWidget(addressLabel);
    _address = new QComboBox(filters);
    _address->setObjectName(u"debt-address"_s);
    _address->setMinimumHeight(40);
    _address->setMinimumWidth(120);
    searchRow->addWidget(_address, 1);
    second->addLayout(searchRow);
    auto *divider = new QFrame(filters);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: #CBD5E1;"_s);
    second->addWidget(divider);
    auto *amounts = new QGridLayout;
    QLabel *distributeLabel = caption(u"debt-distribute-label"_s, filters);
    QLabel *totalLabel = caption(u"debt-total-label"_s, filters);
    _distribute = new QLineEdit(filters);
    _distribute->setObjectName(u"debt-distribute"_s);
    _distribute->setAlignment(Qt::AlignRight);
    _distribute->setMinimumHeight(40);
    _distribute->setMinimumWidth(90);
    _distribute->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _allocate = actionButton(u"debt-allocate"_s, filters);
    _total = new QLabel(filters);
    _total->setObjectName(u"debt-total"_s);
    _total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _total->setMinimumHeight(40);
    _total->setMinimumWidth(90);
    _total->setStyleSheet(u"border: 1px solid #CBD5E1; border-radius: 4px; padding: 0 8px; font-weight: 700;"_s);
    _process = actionButton(u"debt-process"_s, filters);
    // Two lines, so that both blocks fit side by side on a landscape tablet.
    amounts->addWidget(distributeLabel, 0, 0);
    amounts->addWidget(_distribute, 1, 0);
    amounts->addWidget(_allocate, 1, 1);
    amounts->addWidget(totalLabel, 2, 0);
    amounts->addWidget(_total, 3, 0);
    amounts->addWidget(_process, 3, 1);
    amounts->setColumnStretch(0, 1);
    second->addLayout(amounts);
    _blocks->addLayout(second, 1);
    connect(_search, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->search()); });
    connect(_print, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->printStatement()); });
    connect(_address, &QComboBox::activated, this,
            [this](int index) { _state->setAddress(_address->itemData(index).toString()); });
    connect(_distribute, &QLineEdit::textEdited, this,
            [this](const QString &text) { _state->setDistributeText(text); });
    connect(_allocate, &QPushButton::clicked, this, [this] { _state->allocate(); });
    connect(_process, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->process()); });

    _progress = new QProgressBar(filters);
    _progress->setObjectName(u"debt-progress"_s);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    filtersLayout->addWidget(_progress);
    _error = new QLabel(filters);
    _error->setObjectName(u"debt-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color: #B91C1C;"_s);
    filtersLayout->addWidget(_error);
    layout->addWidget(filters);

    // Tiles, the grid and its hint.
    QFrame *results = panel(u"debt-results"_s, this);
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(16, 16, 16, 16);
    _tileGrid = new QGridLayout;
    _tileGrid->setSpacing(12);
    // Colours, titles and values of the tiles are matched by position: documents, debt, overdue,
    // selected. The titles are listed in the retranslation block and the values in
    // `renderTiles()`.
    const QStringList colours{u"#0F766E"_s, u"#DC2626"_s, u"#EA580C"_s, u"#2563EB"_s};
    QList<QLabel *> tileTitles;
    for (int i = 0; i < 4; ++i) {
        auto *tile = new QFrame(results);
        tile->setObjectName(u"debt-tile-%1"_s.arg(i));
        // Each tile has its own numbered name, so that its style reaches neither the other tiles
        // nor the labels inside it.
        tile->setStyleSheet(
            u"#debt-tile-%1 { border-left: 5px solid %2; background: #F8FAFC; border-radius: 6px; }"_s.arg(
                QString::number(i), colours.at(i)));
        auto *tileLayout = new QVBoxLayout(tile);
        auto *title = new QLabel(tile);
        title->setStyleSheet(u"color: %1; font-weight: 700; font-size: 11px;"_s.arg(colours.at(i)));
        auto *value = new QLabel(tile);
        value->setObjectName(u"debt-tile-value-%1"_s.arg(i));
        value->setStyleSheet(u"font-size: 20px; font-weight: 700; color: #0F172A;"_s);
        tileLayout->addWidget(title);
        tileLayout->addWidget(value);
        tileTitles.append(title);
        _tileValues.append(value);
        _tiles.append(tile);
    }
    resultsLayout->addLayout(_tileGrid);
    _grid = new QTableWidget(0, 8, results);
    _grid->setObjectName(u"debt-grid"_s);
    _grid->setMinimumHeight(320);
    _grid->verticalHeader()->hide();
    _grid->setSelectionMode(QAbstractItemView::NoSelection);
    _grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _grid->horizontalHeader()->setStyleSheet(u"QHeaderView::section { background: #DBEAFE; padding: 6px; }"_s);
    // The tick and the dates whole, the description giving way first; where even that is not
    // enough, the document's amount, the amount to settle, the running total and the row's keys
    // stand pinned at the right and the rest scrolls sideways.
    VlTableFit::Options options;
    options.rowHeight = 52;
    // Eight kinds for eight columns, in the order of the headings set below and of the cell
    // numbers used in `renderGrid()`.
    _fit = VlTableFit::attach(_grid,
                              {{VlColumnKind::Fixed},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Text},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Action}},
                              options);
    resultsLayout->addWidget(_grid, 1);
    auto *hint = new QLabel(results);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #64748B;"_s);
    resultsLayout->addWidget(hint);
    layout->addWidget(results, 1);

    // Holds the texts that depend on the language, so a change of language needs no new widgets.
    // The local labels are captured as pointer copies because the constructor's variables are gone
    // by the time of a later call.
    vlRetranslate(this, [=, this] {
        startLabel->setText(vlLabelOn(startLabel, u"Data inicial"_s));
        endLabel->setText(vlLabelOn(endLabel, u"Data final"_s));
        to->setText(vlTr(u"· a"_s));
        viewLabel->setText(vlLabelOn(viewLabel, u"Ver"_s));
        currencyLabel->setText(vlLabelOn(currencyLabel, u"Moeda"_s));
        addressLabel->setText(vlLabelOn(addressLabel, VlField::Street));
        distributeLabel->setText(vlTr(u"VALOR A DISTRIBUIR"_s));
        totalLabel->setText(vlTr(u"PAGAR/RECEBER"_s));
        _search->setText(vlTr(u"Pesquisar"_s));
        _print->setText(vlTr(u"Imprimir"_s));
        _allocate->setText(vlTr(u"Selecionar mais antigos"_s));
        _process->setText(vlTr(u"Processar"_s));
        const auto pickTip = [](const QString &label) {
            return vlTr(u"Escolher {p0}"_s, {.languageCode = std::nullopt, .values = {{u"p0"_s, vlTr(label)}}});
        };
        _startPick->setToolTip(pickTip(u"Data inicial"_s));
        _endPick->setToolTip(pickTip(u"Data final"_s));
        const QStringList titles{u"VALOR DOS DOCUMENTOS"_s, u"TOTAL EM DÍVIDA"_s, u"VALOR VENCIDO"_s, u"SELECIONADO"_s};
        for (int i = 0; i < 4; ++i)
            tileTitles.at(i)->setText(vlTr(titles.at(i)));
        hint->setText(vlTr(u"O valor em dívida pode ser reduzido quando é positivo ou aumentado quando é negativo."_s));
        vlSetHeadings(_grid,
                      {QString(), vlTrNoop(u"Data Ven."_s), vlTrNoop(u"Data Mov./Prot."_s), vlTrNoop(u"Descrição"_s),
                       vlTrNoop(u"Valor Doc."_s), vlTrNoop(u"Em dívida"_s), vlTrNoop(u"Sub total"_s), QString()});
        // The entries carry translated labels and are therefore refilled here. Clearing loses the
        // selection, which `render()` below restores from the state.
        const QSignalBlocker block(_viewMode);
        _viewMode->clear();
        _viewMode->addItem(vlTr(u"Documentos"_s), u"documentos"_s);
        _viewMode->addItem(vlTr(u"Duplicatas"_s), u"duplicatas"_s);
        _viewMode->addItem(vlTr(u"Vendas"_s), u"vendas"_s);
        // Makes the comparison in `renderGrid()` fail, so that the grid is rebuilt; its tooltips
        // and the "Valor inválido" text are translated only while the cells are being made.
        _shownSearch = -1;
        render();
    });

    connect(_state, &DebtReceiptViewState::changed, this, &DebtReceiptView::scheduleRender);
    // Started last, when the widgets and the change connection exist, so that whatever it reports
    // can be drawn.
    DocumentsWidgets::start(_state->prepare());
}

DebtReceiptView::~DebtReceiptView()
{
    // The state is a child of the view and still alive here; it is told to stop before the widgets
    // go.
    _state->close();
}

void DebtReceiptView::scheduleRender()
{
    DocumentsWidgets::renderSoon(this, _renderQueued, [this] { render(); });
}

void DebtReceiptView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At 1000 pixels the blocks are still stacked; from 1001 they stand side by side.
    _blocks->setDirection(width() > 1000 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    renderTiles();
}

// Arranges the tiles for the current width and writes their amounts. It is called both on resizing
// and on every `render()`.
void DebtReceiptView::renderTiles()
{
    // 900 pixels or more give four columns, 480 to 899 two, and less than that one.
    const int columns = width() >= 900 ? 4 : width() >= 480 ? 2 : 1;
    // The tiles are moved only when the number of columns changes, not at each step of a resize.
    if (columns != _tileColumns) {
        _tileColumns = columns;
        for (QWidget *tile : std::as_const(_tiles))
            _tileGrid->removeWidget(tile);
        // With two columns, tile 2 goes to row 1, column 0 and tile 3 to row 1, column 1.
        for (int i = 0; i < _tiles.size(); ++i)
            _tileGrid->addWidget(_tiles.at(i), i / columns, i % columns);
    }
    // The amounts are whole cents in arbitrary-precision integers, so sums neither round nor
    // overflow.
    const QList<mpz_class> values{_state->documentsValue(), _state->debtTotal(), _state->overdueTotal(),
                                  _state->selection().total()};
    for (int i = 0; i < values.size(); ++i)
        _tileValues.at(i)->setText(vlFormatCents(values.at(i)));
}

// Copies the whole state into the widgets. Texts are written only when they differ, because
// `setText()` would move the cursor of a field in which the user is typing.
void DebtReceiptView::render()
{
    const bool loading = _state->loading();
    _header->setHeader(_state->companyHeader());
    if (_start->text() != _state->startDate())
        _start->setText(_state->startDate());
    if (_end->text() != _state->endDate())
        _end->setText(_state->endDate());
    // These inputs follow `loading` alone; the action buttons further down each have their own
    // condition in the state.
    for (QWidget *w : QList<QWidget *>{_start, _end, _startPick, _endPick, _viewMode, _currency, _address, _distribute})
        w->setEnabled(!loading);
    {
        const QSignalBlocker block(_viewMode);
        _viewMode->setCurrentIndex(_viewMode->findData(_state->view()));
    }
    fillCombo(_currency, {}, _state->currencyRows(), {u"Moeda"_s, u"Codigo"_s, u"Code"_s},
              {u"Descricao"_s, u"Description"_s, u"Nome"_s}, _state->currency());
    // The fixed entry "%" stands first, so "Todas" can be chosen even when the customer has no
    // address rows.
    fillCombo(_address, {{u"%"_s, vlTr(u"Todas"_s)}}, _state->addressRows(), {u"Codigo_Morada"_s, u"Codigo"_s},
              {u"Morada1"_s, u"Morada"_s, u"Descricao"_s}, _state->address());
    // An empty code is passed as no value at all, so that it is not searched for as a customer.
    _customer->rebuild(_state->entity().isEmpty() ? std::nullopt : std::optional<QString>(_state->entity()),
                       customerItems(_state->entityRows()));
    // The customer list is not among the widgets disabled above. Removing its callback keeps a
    // choice made during loading from starting another request.
    if (loading)
        _customer->setOnChanged({});
    else
        _customer->setOnChanged([this](const QString &code) { DocumentsWidgets::start(_state->chooseEntity(code)); });
    if (_distribute->text() != _state->distributeText())
        _distribute->setText(_state->distributeText());
    _search->setEnabled(_state->canSearch());
    _print->setEnabled(_state->canPrint());
    _allocate->setEnabled(_state->canDistribute());
    _process->setEnabled(_state->canProcess());
    _total->setText(vlFormatCents(_state->selection().total()));
    // Loading the addresses shows the bar too, but does not lock the fields as `loading` does.
    _progress->setVisible(loading || _state->addressesLoading());
    const auto error = _state->errorText();
    _error->setVisible(error.has_value());
    // A message without a translation is shown as it came.
    if (error)
        _error->setText(VlTranslations::translateMessage(*error).value_or(*error));
    renderTiles();
    renderGrid();
}

// Works in two stages: cells are created only when the content is new, and the loop at the end
// then brings ticks, amounts and locks up to date in any case.
void DebtReceiptView::renderGrid()
{
    const DebtSelection &selection = _state->selection();
    const bool loading = _state->loading();
    const QString view = _state->view();
    // While the search count, the rows and the view are all unchanged, the cell widgets are kept,
    // so an amount being typed does not lose its field or its focus.
    if (_shownSearch != _state->searchCounter() || _shownRows != selection.rows() || _shownView != view) {
        _shownSearch = _state->searchCounter();
        _shownRows = selection.rows();
        _shownView = view;
        _grid->clearContents();
        _grid->setRowCount(int(_shownRows.size()));
        // If one amount cannot be summed, the list stays empty and the running total is left blank
        // in all rows, rather than showing a partly wrong one.
        const QList<mpz_class> subtotals = [&] {
            try {
                return debtSubtotals(_shownRows);
            } catch (const std::exception &) {
                return QList<mpz_class>();
            }
        }();
        // The amount to settle is typed in a field as wide as the widest amount it may hold.
        int amountWidth = 0;
        const QFontMetrics metrics(_grid->font());
        // Both the debt and the text now in the state are measured, since an edited text can be
        // wider than the formatted debt.
        for (int r = 0; r < _shownRows.size(); ++r)
            for (const QString &amount : {moneyCell(_shownRows.at(r).value(u"Valor_Divida")), _state->amountText(r)})
                amountWidth = std::max(amountWidth, metrics.horizontalAdvance(amount));
        // Room beyond the text itself: a widest amount of 80 pixels gives a field of 104.
        amountWidth += 24;
        for (int r = 0; r < _shownRows.size(); ++r) {
            const VelmoraRow &row = _shownRows.at(r);
            auto *tick = new QCheckBox;
            tick->setObjectName(u"debt-tick"_s);
            auto *tickCell = new QWidget;
            auto *tickLayout = new QHBoxLayout(tickCell);
            tickLayout->setContentsMargins(12, 0, 0, 0);
            tickLayout->addWidget(tick);
            // `clicked` is not emitted by `setChecked()`, so the update loop below does not select
            // rows again. The captured index is valid because changed rows lead to new widgets.
            connect(tick, &QCheckBox::clicked, this,
                    [this, r](bool on) { DocumentsWidgets::start(_state->selectRow(r, on)); });
            _fit->setCellWidget(r, 0, tickCell);
            auto *due = textItem(row.value(u"Data_Vencimento"));
            if (DebtReceiptViewState::overdue(row))
                due->setForeground(QColor(0xB9, 0x1C, 0x1C));
            _grid->setItem(r, 1, due);
            // The column has one heading for both dates: the duplicatas view shows the protest
            // date, the others the document date.
            _grid->setItem(r, 2, textItem(row.value(view == u"duplicatas"_s ? u"Data_Protesto" : u"Data_Documento")));
            _grid->setItem(r, 3, textItem(row.value(u"Descricao")));
            // Falls back to the debt for a row that has no total of its own.
            _grid->setItem(
                r, 4,
                textItem(moneyCell(DebtReceiptViewState::first(row, {u"Valor_Total"_s, u"Valor_Divida"_s})), true));
            // A row whose amount may be changed gets an input with a warning line under it; the
            // others get a plain cell. The update loop tells them apart by whether column 5 has a
            // widget.
            if (_state->editableAmount(r)) {
                auto *cell = new QWidget;
                auto *cellLayout = new QVBoxLayout(cell);
                cellLayout->setContentsMargins(4, 2, 4, 2);
                cellLayout->setSpacing(0);
                auto *edit = new QLineEdit(cell);
                edit->setObjectName(u"debt-amount"_s);
                edit->setFixedWidth(amountWidth);
                edit->setAlignment(Qt::AlignRight);
                edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
                edit->setText(_state->amountText(r));
                auto *invalid = new QLabel(cell);
                invalid->setObjectName(u"debt-amount-invalid"_s);
                invalid->setStyleSheet(u"color: #B91C1C; font-size: 10px;"_s);
                invalid->setText(vlTr(u"Valor inválido"_s));
                cellLayout->addWidget(edit);
                cellLayout->addWidget(invalid);
                connect(edit, &QLineEdit::textEdited, this,
                        [this, r](const QString &text) { _state->editAmount(r, text); });
                // Typing is passed on letter by letter above; this comes on Enter or when the
                // field loses focus, once the amount is complete.
                connect(edit, &QLineEdit::editingFinished, this, [this, r] { _state->finishAmount(r); });
                _fit->setCellWidget(r, 5, cell);
            } else {
                _grid->setItem(r, 5, textItem(moneyCell(row.value(u"Valor_Divida")), true));
            }
            // The index test covers the empty list left by a failed calculation.
            _grid->setItem(r, 6, textItem(r < subtotals.size() ? vlFormatCents(subtotals.at(r)) : QString(), true));
            // Rows that cannot be selected get no keys, so column 7 has no widget there.
            if (selection.selectable(r)) {
                auto *buttons = new QWidget;
                auto *buttonsLayout = new QHBoxLayout(buttons);
                buttonsLayout->setContentsMargins(0, 0, 0, 0);
                auto *pdf = new QToolButton(buttons);
                pdf->setObjectName(u"debt-pdf"_s);
                pdf->setIcon(vlLineIcon(u"pdf-file"_s, QColor(kTeal)));
                pdf->setToolTip(vlTr(u"Ver Documento"_s));
                pdf->setAutoRaise(true);
                // Captures a copy of the row and not its index, so the key prints the document it
                // was drawn for.
                connect(pdf, &QToolButton::clicked, this,
                        [this, row] { DocumentsWidgets::start(_state->printRow(row)); });
                buttonsLayout->addWidget(pdf);
                auto *second = new QToolButton(buttons);
                second->setAutoRaise(true);
                if (view == u"vendas"_s) {
                    second->setObjectName(u"debt-payment"_s);
                    second->setIcon(vlLineIcon(u"card"_s, QColor(0x9C, 0xA3, 0xAF)));
                    second->setToolTip(vlTr(u"Pagamento"_s) + u"\n"_s +
                                       vlTr(u"Pagamento de vendas: integração por validar."_s));
                    second->setEnabled(false);
                } else {
                    second->setObjectName(u"debt-class"_s);
                    second->setIcon(classDot(row.value(u"Classe")));
                    second->setToolTip(
                        vlPlainToolTip(vlTr(u"Classe {p0}"_s, {.languageCode = std::nullopt,
                                                               .values = {{u"p0"_s, row.value(u"Classe")}}})));
                    connect(second, &QToolButton::clicked, this, [this, r] { openClass(r); });
                }
                buttonsLayout->addWidget(second);
                _fit->setCellWidget(r, 7, buttons);
            }
        }
        // Run after all cells are in place, since the fit depends on their contents.
        _fit->refit();
    }
    // Runs on every call and also gives freshly built cells their first tick, warning and lock.
    for (int r = 0; r < _shownRows.size(); ++r) {
        if (auto *cell = _fit->cellWidget(r, 0)) {
            auto *tick = cell->findChild<QCheckBox *>();
            // Set from the state on every pass, so a tick that the state did not accept is taken
            // back.
            tick->setChecked(selection.isSelected(r));
            tick->setEnabled(_state->canTick(r));
        }
        if (auto *cell = _fit->cellWidget(r, 5)) {
            auto *edit = cell->findChild<QLineEdit *>();
            if (edit->text() != _state->amountText(r))
                edit->setText(_state->amountText(r));
            // Read-only instead of disabled, because a disabled field would lose the focus.
            edit->setReadOnly(loading);
            cell->findChild<QLabel *>()->setVisible(_state->invalid(r));
        }
        // The button named "debt-payment" is left out, so that it does not become enabled when
        // loading ends.
        if (auto *cell = _fit->cellWidget(r, 7))
            for (auto *button : cell->findChildren<QToolButton *>())
                if (button->objectName() != u"debt-payment"_s)
                    button->setEnabled(!loading);
    }
}

// Opens the calendar on the date now in the state and stores the picked one as year, month and day
// with leading zeros. Nothing changes when the picker is cancelled.
void DebtReceiptView::pickDate(bool start)
{
    // View and side are passed as parameters, which live in the coroutine's own frame; a capture
    // would not outlast the call that starts it.
    DocumentsWidgets::start([](QPointer<DebtReceiptView> self, bool isStart) -> QCoro::Task<> {
        const auto picked = co_await vlPickDate(self, isStart ? self->_state->startDate() : self->_state->endDate());
        if (!self || !picked)
            co_return;
        const QString text = picked->toString(u"yyyy-MM-dd"_s);
        if (isStart)
            self->_state->setStartDate(text);
        else
            self->_state->setEndDate(text);
    }(this, start));
}

void DebtReceiptView::openClass(int index)
{
    // The index comes from a button made earlier, so it is checked against the rows as they are
    // now.
    if (_state->loading() || index < 0 || index >= _state->selection().rows().size())
        return;
    // A copy, because a new search can replace the rows while the dialog is open.
    const VelmoraRow row = _state->selection().rows().at(index);
    // No value means that the class of this row is not to be changed, and no dialog opens.
    const auto start = _state->classDialogStart(row);
    if (!start)
        return;
    auto *dialog = new DebtClassDialog(_state, row, *start, this);
    DocumentsWidgets::start([](QPointer<DebtReceiptView> self, DebtClassDialog *d) -> QCoro::Task<> {
        const int result = co_await vlRunDialog(d);
        // After a saved class the search is run again, so that the grid shows the data from the
        // server; a cancelled dialog leaves it as it is.
        if (self && result == QDialog::Accepted)
            co_await self->_state->search();
    }(this, dialog));
}

// Runs one receipt dialog and reports whether it ended Accepted. After the wait it uses only the
// local result and no member, so it does not depend on the view still being there.
QCoro::Task<bool> DebtReceiptView::openReceipt(DebtReceiptRequest request)
{
    // Session and print action are passed from the view's own copies, so they are still there for
    // the next receipt; the request is used once and moved.
    auto *dialog = new DebtReceiptDialog(_service, _session, std::move(request), _printRow, this);
    const int result = co_await vlRunDialog(dialog);
    co_return result == QDialog::Accepted;
}
