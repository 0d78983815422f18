/*
 * Shows the fiscal records as a filter bar, action buttons and a grid, all drawn from one
 * FiscalViewState. User input goes to the state, and its changed signal queues a render that
 * copies the state back into the widgets. The grid keeps its own copy of the rows to tell when
 * cells must be rebuilt and to map a tapped row back to its record. Work that takes time is
 * launched as a task, and the state's busy flag locks the inputs meanwhile.
 */
#include "documents/ui/fiscal_view.h"

#include "documents/fiscal_texts.h"
#include "documents/ui/documents_widgets.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_table_fit.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using DocumentsWidgets::textItem;

namespace {

const QString kTeal = u"#0F766E"_s;
const QString kDateFormat = u"yyyy-MM-dd"_s;

} // namespace

FiscalView::FiscalView(VelmoraService *service, VelmoraSession session, FiscalViewState::RecordAction openRecord,
                       FiscalViewState::RecordAction openSelection, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"fiscal-view"_s);
    // Created before the widgets, because the date fields, the translated captions and the first
    // render all read from it. The view is its parent and so owns it.
    _state = new FiscalViewState(service, std::move(session), std::move(openRecord), std::move(openSelection), this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#fiscal-view { background: white; border: 1px solid #0F766E; border-radius: 14px; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(12);
    // The searchable list of the other finance views: every customer with fiscal records can be
    // a long list to scroll on a tablet. Its caption sits in the field and goes through vlTr there.
    _entity = new VlValueList(vlFieldSource(VlField::DocumentCustomer), u"0"_s, {}, {}, this);
    _entity->setObjectName(u"fiscal-entity"_s);
    auto *entityColumn = new QVBoxLayout;
    entityColumn->addWidget(_entity);
    entityColumn->addStretch(1);
    filters->addLayout(entityColumn);

    // Builds one captioned date column and hands the edit, button and error label back through the
    // reference parameters. start selects which of the state's two dates the handlers write. The
    // caption is returned because its text is set later, with the translations.
    const auto dateField = [this, filters](QLineEdit *&edit, QToolButton *&pick, QLabel *&error, const QString &name,
                                           bool start) {
        auto *column = new QVBoxLayout;
        auto *label = new QLabel(this);
        label->setObjectName(name + u"-label"_s);
        column->addWidget(label);
        auto *row = new QHBoxLayout;
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setFixedWidth(190);
        edit->setMinimumHeight(44);
        row->addWidget(edit);
        pick = new QToolButton(this);
        pick->setObjectName(name + u"-pick"_s);
        pick->setIcon(vlLineIcon(u"calendar"_s, QColor(kTeal)));
        pick->setMinimumSize(44, 44);
        row->addWidget(pick);
        column->addLayout(row);
        error = new QLabel(this);
        error->setObjectName(name + u"-error"_s);
        error->setTextFormat(Qt::PlainText);
        error->setStyleSheet(u"color: #B91C1C;"_s);
        column->addWidget(error);
        filters->addLayout(column);
        // textEdited fires for typing but not for setText, so the text that render writes back
        // does not return to the state as a new edit.
        connect(edit, &QLineEdit::textEdited, this, [this, start](const QString &text) {
            if (start)
                _state->setStartDate(text);
            else
                _state->setEndDate(text);
        });
        connect(pick, &QToolButton::clicked, this, [this, start] { pickDate(start); });
        return label;
    };
    // The list column set up earlier is padded from this caption's height. For example, a caption
    // 16 high and a list 60 high give 16 + 12 - (60 - 44) = 12 units above the list.
    QLabel *startLabel = dateField(_start, _startPick, _startError, u"fiscal-start"_s, true);
    QLabel *endLabel = dateField(_end, _endPick, _endError, u"fiscal-end"_s, false);
    _start->setText(_state->startDate());
    _end->setText(_state->endDate());
    // The list carries its caption inside: it ends level with the date fields under their captions.
    entityColumn->insertSpacing(0, startLabel->sizeHint().height() + filters->spacing() -
                                       (_entity->minimumHeight() - _start->minimumHeight()));

    filters->addStretch(1);
    layout->addLayout(filters);
    // The actions go on a line of their own: a tablet's width does not hold them beside the filters.
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    _search = DocumentsWidgets::actionButton(u"fiscal-search"_s, this);
    _print = DocumentsWidgets::actionButton(u"fiscal-print"_s, this);
    _email = DocumentsWidgets::actionButton(u"fiscal-email"_s, this);
    buttonRow->addWidget(_search);
    buttonRow->addWidget(_print);
    buttonRow->addWidget(_email);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    connect(_search, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->search()); });
    // Print and e-mail share one action on the selection; the flag is false for print and true for
    // e-mail.
    connect(_print, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->_selectionAction(false)); });
    connect(_email, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->_selectionAction(true)); });

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"fiscal-progress"_s);
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    layout->addWidget(_progress);
    _message = new QLabel(this);
    _message->setObjectName(u"fiscal-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"color: #B91C1C;"_s);
    layout->addWidget(_message);

    _grid = new QTableWidget(0, 6, this);
    _grid->setObjectName(u"fiscal-grid"_s);
    _grid->setFixedHeight(gridHeight);
    _grid->verticalHeader()->hide();
    _grid->verticalHeader()->setDefaultSectionSize(42);
    _grid->setSelectionMode(QAbstractItemView::NoSelection);
    _grid->setFocusPolicy(Qt::NoFocus);
    _grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VlCellDelegate::install(_grid);
    _grid->setWordWrap(false);
    _grid->horizontalHeader()->setStyleSheet(u"QHeaderView::section { background: #DBEAFE; padding: 6px; }"_s);
    // The document's number whole and first; the name gives way first.
    VlTableFit::Options options;
    options.maxLines = 1;
    options.rowHeight = 42;
    // The order must match the header labels and the cells filled in renderGrid: PDF button,
    // document number, name, state, mail icon, Nfe.
    _fit = VlTableFit::attach(_grid,
                              {{VlColumnKind::Fixed, 56},
                               {VlColumnKind::Key},
                               {VlColumnKind::Text},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Fixed, 40},
                               {VlColumnKind::Fixed}},
                              options);
    layout->addWidget(_grid);
    // Tapping a row selects it; the grid redraws on the next turn of the event loop.
    connect(_grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        // A grid row is used directly as an index into _shownRows, which holds as long as the grid
        // is filled in that order and is not sorted. The bounds test drops a click that has no
        // record behind it.
        if (row >= 0 && row < _shownRows.size())
            _state->toggle(VelmoraRow(_shownRows.at(row)));
    });

    // Sets the texts that depend on the language and then renders. Row cells are filled in
    // renderGrid when the rows change.
    vlRetranslate(this, [this, startLabel, endLabel] {
        startLabel->setText(vlTr(_state->_t(u"Início"_s)));
        endLabel->setText(vlTr(_state->_t(u"Fim"_s)));
        _search->setText(_state->_t(u"Pesquisar"_s));
        _print->setText(_state->_t(u"Imprimir"_s));
        _email->setText(_state->_t(u"Email"_s));
        _grid->setHorizontalHeaderLabels({QString(), _state->_t(u"Documento"_s), _state->_t(u"Nome"_s),
                                          _state->_t(u"Estado"_s), QString(), QString()});
        _shownEntityRows = -1;
        render();
    });

    // Connected before _prepare starts, so changes it signals reach the view. They are queued,
    // while the render below draws the initial state at once.
    connect(_state, &FiscalViewState::changed, this, &FiscalView::scheduleRender);
    render();
    DocumentsWidgets::start(_state->_prepare());
}

void FiscalView::scheduleRender()
{
    // renderSoon keeps a reference to _renderQueued. Being a member of the same object that is
    // passed as owner, the flag lives long enough for it.
    DocumentsWidgets::renderSoon(this, _renderQueued, [this] { render(); });
}

// Copies the whole state into the widgets. It can run at any time and as often as needed, since it
// works from the state's current values and not from what changed.
void FiscalView::render()
{
    const bool busy = _state->busy();
    if (_shownEntityRows != _state->entityRows().size()) {
        _shownEntityRows = int(_state->entityRows().size());
        _entityItems = {{u"0"_s, _state->_t(u"Todos"_s)}};
        for (const VelmoraRow &row : _state->entityRows())
            _entityItems.append({row.value(u"Entidade"_s).trimmed(), row.value(u"Nome"_s)});
    }
    _entity->rebuild(_state->entity(), _entityItems);
    // The limit is inclusive: a view 650 wide gets a 340 field, one 649 wide gets 280. The width
    // is measured at each render.
    _entity->setFixedWidth(width() >= 650 ? 340 : 280);
    // Without a callback the field is disabled: nothing is chosen while the view is busy.
    if (busy)
        _entity->setOnChanged({});
    else
        _entity->setOnChanged([this](const QString &code) { _state->setEntity(code); });
    // Written only when different, because setText moves the cursor to the end and would disturb
    // someone typing in the middle of a date.
    if (_start->text() != _state->startDate())
        _start->setText(_state->startDate());
    if (_end->text() != _state->endDate())
        _end->setText(_state->endDate());
    for (QWidget *w : {static_cast<QWidget *>(_start), static_cast<QWidget *>(_end), static_cast<QWidget *>(_startPick),
                       static_cast<QWidget *>(_endPick)})
        w->setEnabled(!busy);
    _startError->setText(_state->startError());
    _startError->setVisible(!_state->startError().isEmpty());
    _endError->setText(_state->endError());
    _endError->setVisible(!_state->endError().isEmpty());
    _search->setEnabled(!busy);
    // Print and e-mail act on the selection, so they need at least one selected record as well as
    // an idle view.
    _print->setEnabled(!busy && !_state->selected().isEmpty());
    _email->setEnabled(!busy && !_state->selected().isEmpty());
    _progress->setVisible(busy);
    const auto message = _state->message();
    _message->setVisible(message.has_value());
    // A message without a translation is shown as it came. When there is none, the label is just
    // hidden and keeps its old text.
    if (message)
        _message->setText(VlTranslations::translateMessage(*message).value_or(*message));
    renderGrid();
}

// Works in two stages. Cells are rebuilt only when the rows differ from those shown, while the
// button states and row colours are refreshed on each call. Selecting a row therefore recolours
// the grid without creating its cells again.
void FiscalView::renderGrid()
{
    const bool busy = _state->busy();
    if (_shownRows != _state->rows()) {
        _shownRows = _state->rows();
        _grid->clearContents();
        _grid->setRowCount(int(_shownRows.size()));
        for (int r = 0; r < _shownRows.size(); ++r) {
            const VelmoraRow &row = _shownRows.at(r);
            // Created without a parent; setCellWidget hands it to the table, which then owns it.
            auto *pdf = new QToolButton;
            pdf->setObjectName(u"fiscal-pdf"_s);
            pdf->setIcon(vlLineIcon(u"pdf-file"_s, QColor(kTeal)));
            pdf->setToolTip(_state->_t(u"Documento"_s));
            pdf->setAutoRaise(true);
            // row is captured as a copy, so the button keeps its record even after _shownRows is
            // replaced.
            connect(pdf, &QToolButton::clicked, this, [this, row] { DocumentsWidgets::start(_state->_preview(row)); });
            _grid->setCellWidget(r, 0, pdf);
            _grid->setItem(r, 1, textItem(row.value(u"Numero_Documento"_s)));
            _grid->setItem(r, 2, textItem(row.value(u"Nome"_s)));
            _grid->setItem(r, 3, textItem(row.value(u"Descricao"_s)));
            auto *mail = new QTableWidgetItem;
            // Enabled is the only flag, as in textItem, so the icon cell can be neither edited nor
            // selected. It stays empty for a record that was not mailed.
            mail->setFlags(Qt::ItemIsEnabled);
            if (fiscalMailed(row))
                mail->setIcon(vlLineIcon(u"mail"_s, QColor(kTeal)));
            _grid->setItem(r, 4, mail);
            _grid->setItem(r, 5, textItem(row.value(u"Nfe"_s)));
        }
        // Column widths depend on the contents, so they are fitted again once all cells are in
        // place.
        _fit->refit();
    }
    // Runs even when the rows are unchanged, because the busy flag and the selection can change on
    // their own.
    for (int r = 0; r < _shownRows.size(); ++r) {
        const VelmoraRow &row = _shownRows.at(r);
        if (auto *pdf = _grid->cellWidget(r, 0))
            pdf->setEnabled(!busy && !fiscalDocument(row).isEmpty());
        // An empty brush removes the tint of a row that is no longer selected.
        const QBrush background = _state->isSelected(row) ? QBrush(QColor(0xCC, 0xFB, 0xF1)) : QBrush();
        // Starts at 1 because column 0 holds a button and no item.
        for (int c = 1; c < _grid->columnCount(); ++c)
            if (auto *item = _grid->item(r, c))
                item->setBackground(background);
    }
}

// Opens a calendar for one of the two dates and writes the choice to the state. It returns at
// once; the rest happens in the coroutine after the dialog closes.
void FiscalView::pickDate(bool start)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"fiscal-date-picker"_s);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setMinimumDate(QDate(1900, 1, 1));
    calendar->setMaximumDate(QDate(2200, 12, 31));
    // A valid date in the field becomes the calendar's selection; empty or half-typed text falls
    // back to today.
    const QString text = start ? _state->startDate() : _state->endDate();
    calendar->setSelectedDate(FiscalViewState::isDate(text) ? QDate::fromString(text, kDateFormat)
                                                            : VlClock::current().today());
    layout->addWidget(calendar);
    // Shared by the calendar handlers and the coroutine, so the choice can still be read once the
    // dialog is gone. It starts as an invalid date, which stands for nothing chosen.
    auto picked = std::make_shared<QDate>();
    const auto choose = [dialog, picked](QDate date) {
        *picked = date;
        dialog->accept();
    };
    // activated covers the Enter key and clicked a single tap, so one tap picks the date and
    // closes the dialog. If both fire, the same date is just stored again.
    connect(calendar, &QCalendarWidget::activated, dialog, choose);
    connect(calendar, &QCalendarWidget::clicked, dialog, choose);
    // The lambda captures nothing: its object is gone after this statement, while the coroutine
    // goes on, so all it needs is passed as parameters and kept in its frame. The QPointer shows
    // whether the view was destroyed while the dialog was open.
    DocumentsWidgets::start(
        [](QPointer<FiscalView> self, QDialog *d, std::shared_ptr<QDate> date, bool isStart) -> QCoro::Task<> {
            const int result = co_await vlRunDialog(d);
            // self is tested before it is used, and a cancelled dialog leaves the state's date as
            // it was.
            if (!self || result != QDialog::Accepted || !date->isValid())
                co_return;
            if (isStart)
                self->_state->setStartDate(date->toString(kDateFormat));
            else
                self->_state->setEndDate(date->toString(kDateFormat));
        }(this, dialog, picked, start));
}
