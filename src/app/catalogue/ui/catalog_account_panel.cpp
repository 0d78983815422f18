/*
 * Builds the widgets of an account movements panel and keeps them in step with a state object that
 * holds the search fields, sorting, paging and rows. Input goes from widget signals into the
 * state, and its changed signal comes back through queueRender(), which folds several changes into
 * one later render(). render() writes the fields and messages, refreshes the table model and only
 * then describes the columns to the fit object, since it reads them from the model. The first
 * setReference() opens the state, and the destructor closes it.
 */
#include "catalogue/ui/catalog_account_panel.h"

#include "catalogue/ui/catalog_panel_labels.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_table_fit.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Panel = CatalogCurrentAccountPanelState;

namespace {

// Used for the row header, the fit's options and the table's height sum; the three must agree or
// rows are cut or leave a gap.
constexpr int kRowHeight = 32;
// Limits the table's height, not the page: with 25 rows on the page, 10 are visible and the rest
// scroll inside the table.
constexpr int kMostRowsShown = 10;

QString text(const QString &source)
{
    return Panel::_text(source);
}

// The items hold finished text, so the list is made again when the language changes.
QList<VlValueListItem> kindItems()
{
    QList<VlValueListItem> items;
    for (const CatalogAccountKind &kind : catalogAccountKinds())
        items.append({kind.code, text(kind.choice)});
    return items;
}

} // namespace

// The page of movements shown, read from the panel's state when it changes: only the rows of
// the page make cells, so "Todos" over a long reply stays quick.
class CatalogAccountTableModel : public QAbstractTableModel
{
public:
    CatalogAccountTableModel(Panel *state, QObject *parent) : QAbstractTableModel(parent), _state(state) {}

    void refresh()
    {
        // The copies below change the row and column counts, so they must stay between the begin
        // and end calls or the view would work with stale counts.
        beginResetModel();
        _columns = _state->columns();
        _shown = _state->pageIndices();
        // Position of the page's first row in the whole sorted list, used for the striping. With 5
        // rows per page, page 1 starts at 5, so its first row is unshaded and the pattern runs on
        // from page 0. A page size of 0 means all rows on one page.
        _first = _state->pageSize() > 0 ? _state->page() * _state->pageSize() : 0;
        endResetModel();
    }

    // A flat table: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_shown.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= _shown.size() || index.column() >= _columns.size())
            return {};
        const QString &field = _columns.at(index.column());
        // A position in the state's full row list, not in the page; the cell values are read live
        // from there, while the columns and positions are copies made by refresh().
        const int at = _shown[size_t(index.row())];
        // The view may paint once between a change of the rows and the queued refresh.
        if (at >= _state->rows().size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            // A movement's text is the server's: one line of it in the cell.
            return vlOutsideLine(Panel::_display(field, _state->rows().at(at).value(field)));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | (Panel::_numeric(field) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::BackgroundRole:
            // Every other row of the sorted list, counted across pages.
            if ((_first + index.row()) % 2 == 0)
                return QColor(0xF3, 0xF6, 0xFA);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
            return {};
        const QString &field = _columns.at(section);
        if (role == Qt::DisplayRole) {
            QString heading = vlTr(text(Panel::label(field)));
            // Only the sorted column carries an arrow. The order itself comes from the state; this
            // model does no sorting.
            if (field == _state->sortColumn())
                heading += _state->sortAscending() ? u" ▲"_s : u" ▼"_s;
            return heading;
        }
        // A heading takes more lines where its column is narrower than its words.
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignVCenter | (Panel::_numeric(field) ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextWordWrap);
        // The bare label, before translation and without the arrow.
        if (role == vlLabelSourceRole)
            return Panel::label(field);
        return {};
    }

    // Gives an empty string for a section out of range, which the header click handler tests for.
    QString field(int section) const { return _columns.value(section); }

private:
    Panel *_state;
    QStringList _columns;
    std::vector<int> _shown;
    int _first = 0;
};

CatalogCurrentAccountPanel::CatalogCurrentAccountPanel(Panel::Execute execute, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"catalog-account"_s);
    // Created before the controls, because the kind list and the table model read it as they are
    // built.
    _state = new Panel(std::move(execute), this);
    _state->setValidating(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Widgets made without a parent here get one when they are added to a layout, which then also
    // settles who deletes them.
    auto *controls = new QWidget;
    auto *row = new VlFlowLayout(controls);
    row->addWidget(textField(Panel::Reference, vlTrNoop(u"Referência"_s), false));
    _kind = new VlValueList(text(u"Movimento"_s), _state->kind(), kindItems(),
                            [this](const QString &value) { _state->setKind(value); });
    _kind->setObjectName(u"catalog-account-kind"_s);
    _kind->setSearchable(false);
    _kind->setMinimumWidth(220);
    row->addWidget(_kind);
    row->addWidget(textField(Panel::Start, vlTrNoop(u"Data início (AAAA-MM-DD)"_s), true));
    row->addWidget(textField(Panel::End, vlTrNoop(u"Data fim (AAAA-MM-DD)"_s), true));
    _search = new QPushButton;
    _search->setObjectName(u"catalog-account-search"_s);
    _search->setMinimumHeight(40);
    vlRetranslate(_search, [this] { _search->setText(text(u"Pesquisar"_s)); });
    // The task can be dropped: a QCoro coroutine starts at once and runs on without its handle.
    // The outcome arrives through the state's changed signal.
    connect(_search, &QPushButton::clicked, this, [this] { (void)_state->_search(); });
    row->addWidget(_search);
    layout->addWidget(controls);

    _box = new QGroupBox;
    _box->setObjectName(u"catalog-account-box"_s);
    auto *boxLayout = new QVBoxLayout(_box);
    _progress = new QProgressBar;
    // An empty range turns the bar into a moving busy indicator, as there is no progress to
    // measure.
    _progress->setRange(0, 0);
    _progress->setFixedHeight(4);
    _progress->setTextVisible(false);
    boxLayout->addWidget(_progress);
    _error = catalogErrorLabel();
    _error->setObjectName(u"catalog-account-error"_s);
    boxLayout->addWidget(_error);
    _empty = catalogPlainLabel();
    _empty->setObjectName(u"catalog-account-empty"_s);
    boxLayout->addWidget(_empty);
    // The panel is the parent because setModel() does not take ownership of the model.
    _model = new CatalogAccountTableModel(_state, this);
    _table = new QTableView;
    _table->setObjectName(u"catalog-account-table"_s);
    _table->setModel(_model);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _table->horizontalHeader()->setSectionsClickable(true);
    // The movement's references whole, its quantities and amounts pinned where the columns do
    // not fit; the headings take a second line rather than be cut.
    VlTableFit::Options options;
    options.maxLines = 1;
    options.rowHeight = kRowHeight;
    _fit = VlTableFit::attach(_table, {}, options);
    // As tall as the header the fit made (its headings wrapped) and the page's rows.
    connect(_fit, &VlTableFit::laidOut, this, [this] {
        // For example, 25 rows under a header of 40 with a frame of 1 and no scroll bar give 40 +
        // 10 * 32 + 2 = 362.
        const int shown = std::min(_model->rowCount(), kMostRowsShown);
        const QHeaderView *header = _table->horizontalHeader();
        const int height = std::max(header->sizeHint().height(), header->minimumHeight()) + shown * kRowHeight +
                           (_fit->scrolls() ? _table->horizontalScrollBar()->sizeHint().height() : 0) +
                           2 * _table->frameWidth();
        // Setting the height can cause another layout; skipping an equal height lets that settle.
        if (_table->height() != height)
            _table->setFixedHeight(height);
    });
    // Sorting goes to the state and not to the view's own sorting, because the model holds just
    // one page.
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = _model->field(section);
        if (!field.isEmpty())
            _state->sortBy(field);
    });
    boxLayout->addWidget(_table);

    auto *bar = new QHBoxLayout;
    _sizeCaption = catalogPlainLabel();
    bar->addWidget(_sizeCaption);
    _size = new QComboBox;
    _size->setObjectName(u"catalog-account-page-size"_s);
    connect(_size, &QComboBox::activated, this,
            [this](int index) { _state->setPageSize(_size->itemData(index).toInt()); });
    bar->addWidget(_size);
    _previous = new QPushButton;
    _previous->setObjectName(u"catalog-account-previous"_s);
    connect(_previous, &QPushButton::clicked, this, [this] { _state->setPage(_state->page() - 1); });
    _pageLabel = catalogPlainLabel();
    _pageLabel->setObjectName(u"catalog-account-page"_s);
    _next = new QPushButton;
    _next->setObjectName(u"catalog-account-next"_s);
    connect(_next, &QPushButton::clicked, this, [this] { _state->setPage(_state->page() + 1); });
    bar->addStretch(1);
    bar->addWidget(_previous);
    bar->addWidget(_pageLabel);
    bar->addWidget(_next);
    boxLayout->addLayout(bar);
    layout->addWidget(_box);
    // Height left over goes below the paging bar, never between the rows of the box.
    layout->addStretch(1);

    connect(_state, &Panel::changed, this, &CatalogCurrentAccountPanel::queueRender);
    // A new search brings the table back to its left edge.
    connect(_state, &Panel::searching, this, [this] { _table->horizontalScrollBar()->setValue(0); });
    vlRetranslate(this, [this] {
        // Clearing and refilling a combo box moves its current index; the blocker keeps those
        // passing moves from being signalled.
        const QSignalBlocker quiet(_size);
        _size->clear();
        for (int size : {5, 10, 25, 50})
            _size->addItem(vlTr(u"{p0}"_s, {std::nullopt, {{u"p0"_s, size}}}), size);
        _size->addItem(text(u"Todos"_s), 0);
        _sizeCaption->setText(text(u"Regs/pág.:"_s));
        _previous->setText(text(u"Anterior"_s));
        _previous->setProperty(vlLabelSourceProperty, vlActionSource(VlAction::PreviousPage));
        _next->setText(text(u"Próximo"_s));
        _next->setProperty(vlLabelSourceProperty, vlActionSource(VlAction::NextPage));
        // Passes the current kind along with the new texts, so a language change keeps the choice.
        _kind->rebuild(_state->kind(), kindItems());
        // The refilled size box stands at its first entry until render() selects the state's size.
        // The box title, messages and page label are written there too.
        queueRender();
    });
    // Called directly, so the widgets match the state before the panel is first shown.
    render();
}

CatalogCurrentAccountPanel::~CatalogCurrentAccountPanel()
{
    // Runs while the state still exists: child objects are deleted only after this body, in the
    // base class destructor.
    _state->close();
}

QWidget *CatalogCurrentAccountPanel::textField(Panel::Field which, const QString &caption, bool calendar)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *title = catalogPlainLabel();
    // Both are captured by value, since the function outlives this call.
    vlRetranslate(title, [title, caption] { title->setText(text(caption)); });
    column->addWidget(title);
    auto *line = new QHBoxLayout;
    auto *edit = new QLineEdit;
    edit->setMinimumHeight(40);
    edit->setMinimumWidth(calendar ? 170 : 220);
    static const QStringList names{u"reference"_s, u"start"_s, u"end"_s};
    // The names are indexed by the field's number, so their order must follow the enum's.
    edit->setObjectName(u"catalog-account-"_s + names.at(which));
    if (which == Panel::Reference) {
        edit->setMaxLength(50);
        connect(edit, &QLineEdit::returnPressed, this, [this] { (void)_state->_search(); });
    } else {
        edit->setInputMethodHints(Qt::ImhDate);
        // Leaving a date field is noticed in eventFilter(); the reference field has no such filter
        // and searches on Return.
        edit->installEventFilter(this);
        // Finishing the edit leaves the field, and leaving it searches when the range changed.
        connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
    }
    // textEdited is not emitted by setText(), so what render() writes never comes back as a user's
    // edit.
    connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &typed) { _state->edit(which, typed); });
    line->addWidget(edit, 1);
    if (calendar) {
        auto *pick = new QToolButton;
        pick->setObjectName(u"catalog-account-pick-"_s + names.at(which));
        pick->setIcon(vlLineIcon(u"calendar"_s));
        pick->setAutoRaise(true);
        vlRetranslate(pick, [pick] { pick->setToolTip(text(u"Escolher data"_s)); });
        connect(pick, &QToolButton::clicked, this, [this, which] { (void)_pickDate(which); });
        line->addWidget(pick);
        _calendars.insert(which, pick);
    }
    column->addLayout(line);
    auto *error = catalogErrorLabel();
    column->addWidget(error);
    _fields.insert(which, edit);
    _fieldErrors.insert(which, error);
    return box;
}

QLineEdit *CatalogCurrentAccountPanel::field(Panel::Field which) const
{
    return _fields.value(which);
}

QLabel *CatalogCurrentAccountPanel::fieldErrorLabel(Panel::Field which) const
{
    return _fieldErrors.value(which);
}

QToolButton *CatalogCurrentAccountPanel::calendarButton(Panel::Field which) const
{
    // Null for the reference field, which has no calendar.
    return _calendars.value(which);
}

// Example: the form passes "A1" and the user types "B2". Another "A1" from the form is ignored and
// "B2" stays, while "C3" replaces it.
void CatalogCurrentAccountPanel::setReference(const QString &reference)
{
    // The first call opens the state even with an empty reference, so the comparison below applies
    // only from the second call on.
    if (!_opened) {
        _opened = true;
        _passed = reference;
        _state->open(reference);
        return;
    }
    // Only a reference the form had not passed yet replaces what the user typed in the field.
    if (reference == _passed)
        return;
    _passed = reference;
    _state->setReference(reference);
}

bool CatalogCurrentAccountPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Focus is also lost when the panel is hidden, for instance by a tab change; the visibility
    // test keeps that from counting as leaving the field. The event is never consumed, so the line
    // edit still handles it.
    if (event->type() == QEvent::FocusOut && isVisible() &&
        (watched == _fields.value(Panel::Start) || watched == _fields.value(Panel::End)))
        _state->leaveDateField();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> CatalogCurrentAccountPanel::_pickDate(Panel::Field which)
{
    // The panel can be destroyed while the dialog is open.
    QPointer<CatalogCurrentAccountPanel> self(this);
    auto picking = VlDateDialog::pick(this, _state->pickerDate(which), QDate(1900, 1, 1), QDate(2200, 1, 1));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The pointer is tested first because isVisible() needs a living panel. A cancelled dialog or
    // a panel hidden meanwhile leaves the date as it was.
    if (!self || !picked || !isVisible())
        co_return;
    _state->pickDate(which, *picked);
}

void CatalogCurrentAccountPanel::queueRender()
{
    // One pending render is enough: it reads the state when it runs and so shows every change made
    // until then.
    if (_renderQueued)
        return;
    _renderQueued = true;
    // With the panel as context, Qt drops the queued call if the panel is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

void CatalogCurrentAccountPanel::render()
{
    // Cleared before the work, so a change raised during the render queues another one.
    _renderQueued = false;
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        const QString wanted = _state->text(Panel::Field(it.key()));
        // setText() moves the cursor to the end and drops the undo history, so a field that
        // already shows the text is left alone while the user types.
        if (it.value()->text() != wanted)
            it.value()->setText(wanted);
        const auto message = _state->fieldError(Panel::Field(it.key()));
        QLabel *error = _fieldErrors.value(it.key());
        error->setText(message ? text(*message) : QString());
        error->setVisible(message.has_value());
    }
    const bool busy = _state->busy();
    _search->setEnabled(!busy);
    _box->setTitle(text(catalogAccountKind(_state->kind()).title));
    _progress->setVisible(busy);
    const auto failure = _state->error();
    // A message without a translation is shown as it came.
    _error->setText(failure ? VlTranslations::translateMessage(*failure).value_or(*failure) : QString());
    _error->setVisible(failure.has_value());
    // An empty list means "Sem movimentos" only when no search is running and none has failed.
    const bool none = !failure && !busy && _state->rows().isEmpty();
    _empty->setText(none ? text(u"Sem movimentos"_s) : QString());
    _empty->setVisible(none);

    // Must come before the column count and the kinds below, which are read from the refreshed
    // model.
    _model->refresh();
    _table->setVisible(_model->columnCount() > 0);
    // What each column holds, by the field it shows: the quantities in and out and the price
    // pinned in a narrow window; the same quantities in boxes and bar codes, and the dates, whole
    // among the columns that scroll.
    QList<VlColumnSpec> kinds;
    for (int c = 0; c < _model->columnCount(); ++c) {
        const QString field = _model->field(c);
        // These fields skip the Amount case even when numeric and become Fixed, because the first
        // test below excludes them.
        const bool counted = field.endsWith(u"_Caixa"_s) || field.endsWith(u"_Barras"_s);
        kinds.append({Panel::_numeric(field) && !counted       ? VlColumnKind::Amount
                      : counted || field.startsWith(u"Data"_s) ? VlColumnKind::Fixed
                                                               : vlColumnKindOf(field)});
    }
    // One kind per column, in the model's order.
    _fit->setColumns(kinds);

    // findData() gives -1 for a size not in the list, which leaves the box without a selection.
    _size->setCurrentIndex(_size->findData(_state->pageSize()));
    _previous->setEnabled(_state->page() > 0);
    // Pages count from 0 in the state and from 1 on screen: page 0 of 3 shows as "1 / 3", and
    // "Próximo" is disabled at page 2, since 2 < 3 - 1 is false.
    _pageLabel->setText(
        vlTr(u"{p0} / {p1}"_s, {std::nullopt, {{u"p0"_s, _state->page() + 1}, {u"p1"_s, _state->pageCount()}}}));
    _next->setEnabled(_state->page() < _state->pageCount() - 1);
}
