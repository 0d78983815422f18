/*
 * Shows one kanban card in a modal dialog: a header, a tab bar and a scroll page built for the
 * selected tab. The values being edited live in the state object; widgets write into it and start
 * its coroutines, and its changed signal leads back to render. The page is rebuilt only when its
 * key changes, while the refreshers, closures registered as the widgets are built, run at each
 * render to carry over busy flags, errors and texts. Waits may outlive the dialog or a page, so
 * code that continues after one tests a QPointer first.
 */
#include "kanban/ui/kanban_card_dialog.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_outside_field.h"

#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/colours/kanban_colors.h"
#include "foundation/colours/ui/kanban_color_swatches.h"
#include "foundation/colours/ui/vl_user_image.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_kept_focus.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_table_fit.h"
#include "kanban/ui/kanban_permissions_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QPushButton *actionButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(vlTr(text), parent);
    // The disabled rule is needed because the first rule's background applies in every state, so a
    // disabled button would otherwise look active.
    b->setStyleSheet(u"QPushButton { background:#263238; color:white; border-radius:4px; padding:4px 12px; }"
                     "QPushButton:disabled { background:#9AA3A8; }"_s);
    return b;
}

QLabel *plain(const QString &text, QWidget *parent)
{
    // The card's texts are the server's: a short block of outside text.
    auto *l = new QLabel(vlOutsideBlock(text, 1024, 8, VlOutsideText::boxRun), parent);
    // A QLabel guesses the format by default and would render markup found in the text; plain
    // format shows it literally.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// A field row: the label left of the editor from 480 units of width, above it when narrower.
class FieldRow : public QWidget
{
public:
    FieldRow(QLabel *label, QWidget *editor, QWidget *parent) : QWidget(parent), _label(label), _text(label->text())
    {
        _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _layout->setContentsMargins(12, 4, 12, 4);
        _layout->addWidget(label, 0, Qt::AlignTop);
        _layout->addWidget(editor, 1, Qt::AlignTop);
        label->setParent(this);
        editor->setParent(this);
        // Before the first layout the width is only the widget's default, so this arrangement is
        // provisional; resizeEvent repeats it with the real width.
        arrange(width());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width());
    }

private:
    void arrange(int w)
    {
        // At 480 the label stands on the left with 116 units. At 479 it moves above the editor and
        // gets 479 - 12 - 12 = 455 units to wrap in.
        const bool wide = w >= 480;
        _layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // A fixed width sets both the minimum and the maximum, so the narrow form has to lift
        // both; otherwise the label would stay 116 wide above its editor.
        if (wide)
            _label->setFixedWidth(kLabelWidth);
        else
            _label->setMaximumWidth(QWIDGETSIZE_MAX), _label->setMinimumWidth(0);
        // The label as it wraps at its width: a word of the server's wider than that breaks
        // inside it, and what its lines cannot hold ends in "…".
        const QMargins margins = _layout->contentsMargins();
        const int room = wide ? kLabelWidth : w - margins.left() - margins.right();
        // A row no wider than its own margins leaves no room to wrap in, and the label then keeps
        // the text it has.
        if (room > 0)
            _label->setText(vlOutsideBlock(_text, _label->font(), room, kLabelLines));
    }
    static constexpr int kLabelWidth = 116;
    static constexpr int kLabelLines = 8;
    QLabel *_label;
    // The text as it was before any wrapping at a width. Each arrangement starts from it, because
    // the label's own text may already be cut for a narrower row and could not grow back.
    QString _text;
    QBoxLayout *_layout;
};

} // namespace

KanbanCardDialog::KanbanCardDialog(KanbanService api, KanbanCard card, VelmoraRows lookup, QWidget *parent)
    : QDialog(parent), _state(new _KanbanCardDialogState(std::move(api), std::move(card), std::move(lookup), this))
{
    setObjectName(u"kanban-card-dialog"_s);
    setModal(true);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Leaves 28 units of the available height free but does not go below 400: 1080 gives 1052, 420
    // gives 400, and without a screen the assumed 800 gives 772.
    resize(760, std::max(400, (screen ? screen->availableGeometry().height() : 800) - 28));
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addStretch();
    // The signed-in user's name as the server gave it, on one line of the header.
    _user = plain(QString(), this);
    _user->setWordWrap(false);
    _user->setText(vlOutsideLine(_state->api().session().user(), _user->font(), 240));
    header->addWidget(_user);
    _cancel = actionButton(u"CANCELAR"_s, this);
    connect(_cancel, &QPushButton::clicked, this, [this] { vlDetach(leave()); });
    header->addWidget(_cancel);
    _save = actionButton(u"GRAVAR"_s, this);
    _save->setObjectName(u"kanban-card-save"_s);
    connect(_save, &QPushButton::clicked, this, [this] { vlDetach(_state->save()); });
    header->addWidget(_save);
    header->addStretch();
    _close = new QToolButton(this);
    _close->setObjectName(u"kanban-card-close"_s);
    _close->setIcon(vlLineIcon(u"close"_s));
    _close->setToolTip(vlTr(u"Fechar"_s));
    connect(_close, &QToolButton::clicked, this, [this] { vlDetach(leave()); });
    header->addWidget(_close);
    column->addLayout(header);
    _bar = new QProgressBar(this);
    // An empty range makes the bar run as a busy indicator with no percentage; render shows it
    // only while the state is busy.
    _bar->setRange(0, 0);
    _bar->setFixedHeight(4);
    _bar->setTextVisible(false);
    column->addWidget(_bar);
    _banner = plain(QString(), this);
    _banner->setObjectName(u"kanban-card-error"_s);
    _banner->setStyleSheet(u"color:#B3261E;"_s);
    column->addWidget(_banner);
    _tabs = new QTabBar(this);
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    // The tab's index goes to selectTab unchanged and is compared with the state's tab constants,
    // so the order of these titles must match their numbers.
    for (const char *title : {"Data", "Users", "Notas", "Ficheiros", "Histórico", "Maps", "Link"})
        _tabs->addTab(QString::fromUtf8(title));
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged and would select it in the state during construction.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int tab) { _state->selectTab(tab); });
    column->addWidget(_tabs);
    _page = new QScrollArea(this);
    _page->setWidgetResizable(true);
    _page->setFrameShape(QFrame::NoFrame);
    column->addWidget(_page, 1);
    // Connected before the first load starts, so that a change reported early in the load is not
    // missed. The direct render below gives the dialog its first page without waiting for a
    // signal.
    connect(_state, &_KanbanCardDialogState::changed, this, &KanbanCardDialog::scheduleRender);
    vlDetach(_state->load(_KanbanCardDialogState::Data));
    render();
}

KanbanCardDialog::~KanbanCardDialog()
{
    // Covers a dialog destroyed without passing through leave. After a normal close this is the
    // second call, so close() has to accept being repeated.
    _state->close();
}

void KanbanCardDialog::finishWithChanged()
{
    if (_state->busy)
        return;
    // The flag is read before the state closes. It becomes the dialog's result: Accepted tells the
    // opener that something was changed, Rejected that nothing was.
    const bool changed = _state->changedFlag;
    _state->close();
    // done() ends the dialog directly; going through this class's reject() would start leave
    // again.
    done(changed ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog sends both Escape and the window's close button here. While the question about unsaved
// changes is open the dialog is still visible, and QDialog then ignores the close event, so the
// window stays until leave ends it.
void KanbanCardDialog::reject()
{
    // The system's back action: refused while a write runs, else a close without an answer.
    if (_state->busy)
        return;
    vlDetach(leave(false));
}

bool KanbanCardDialog::hasUnsavedChanges() const
{
    return _state->hasUnsavedChanges();
}

bool KanbanCardDialog::saving() const
{
    return _state->busy;
}

// Only asks: unlike leave, it neither marks a question as open nor closes anything, so the caller
// acts on the answer.
QCoro::Task<bool> KanbanCardDialog::askLeave()
{
    return vlAskLeaveUnsaved(this, u"kanban-card"_s);
}

// The common way out for both cancel buttons, the close button and the system's back action. It
// does nothing while a write runs or while its question is already open. With withChanged the
// result reports whether the card was changed; without it the result is Rejected in either case.
QCoro::Task<> KanbanCardDialog::leave(bool withChanged)
{
    if (_state->busy || _asking)
        co_return;
    QPointer<KanbanCardDialog> self(this);
    if (_state->hasUnsavedChanges()) {
        _asking = true;
        auto asking = vlAskLeaveUnsaved(this, u"kanban-card"_s);
        const bool leaving = co_await std::move(asking);
        // The dialog may have been destroyed during the question. No member may be read before
        // this test, not even to clear _asking.
        if (!self)
            co_return;
        _asking = false;
        // Busy is tested again because a write may have started while the question was open, and
        // the dialog must not close under it.
        if (!leaving || _state->busy)
            co_return;
    }
    if (withChanged) {
        finishWithChanged();
        co_return;
    }
    _state->close();
    // The base class's version is called by name; this class's own reject() would lead back into
    // leave.
    QDialog::reject();
}

void KanbanCardDialog::scheduleRender()
{
    _render.request();
}

void KanbanCardDialog::render()
{
    const _KanbanCardDialogState &s = *_state;
    _cancel->setEnabled(!s.busy);
    _close->setEnabled(!s.busy);
    _save->setEnabled(s.headerSaveEnabled());
    _bar->setVisible(s.busy);
    _banner->setVisible(s.error.has_value() || !s.sectionErrors.isEmpty());
    // The general error takes the banner. The sections' errors, one to a line, show only when
    // there is none.
    if (s.error)
        _banner->setText(VelmoraErrorText::localize(*s.error));
    else if (!s.sectionErrors.isEmpty())
        _banner->setText(s.sectionErrors.join(u'\n'));
    // The page is rebuilt when what it shows changes, not at each keystroke.
    QString key = QString::number(s.currentTab) + u'|' + QString::number(s.reading.contains(s.currentTab)) + u'|' +
                  s.tabErrors.value(s.currentTab, u"-"_s) + u'|' + QString::number(s.waiting);
    // On the data tab the fields' ids and stamps enter the key but not the typed values, so typing
    // keeps the page while a re-read with new stamps rebuilds it. On the other tabs the address of
    // the row data stands for the rows, so a newly read list gives a new key without comparing its
    // contents.
    if (s.currentTab == _KanbanCardDialogState::Data)
        for (const KanbanField &f : s.fields)
            key += f.id() + f.stamp + u';';
    else
        key += QString::number(quintptr(s.tabRows.value(s.currentTab).constData()));
    if (key != _pageKey) {
        _pageKey = key;
        // The field being typed in keeps its focus, cursor and selection in the new page; while
        // the tab is read again (a busy ring in place of its page) the place waits for its page.
        VlKeptFocus kept = VlKeptFocus::take(_page);
        // Example: the user types in a field and its tab is read again. The first pass takes the
        // focus, finds no such field on the busy page and keeps the place with its tab number. The
        // next pass finds no focus to take, uses the kept place and, once it is restored, clears
        // it. A place kept for another tab is not used.
        if (!kept.holds() && _keptTab == s.currentTab)
            kept = _keptFocus;
        // Has to come between taking and restoring the focus, since it deletes the old page
        // together with the editor that held it.
        renderPage();
        const bool placed = kept.restore(_page);
        _keptFocus = placed ? VlKeptFocus() : kept;
        _keptTab = placed ? -1 : s.currentTab;
    }
    // Runs even when the page was kept: this is how a changed busy flag, field error or chosen
    // file reaches widgets that already exist.
    refreshControls();
}

void KanbanCardDialog::refreshControls()
{
    // The list is walked in place, so a refresher must not add to it or clear it, and must not
    // cause a page to be built.
    for (const auto &refresh : std::as_const(_refreshers))
        refresh();
}

void KanbanCardDialog::renderPage()
{
    const _KanbanCardDialogState &s = *_state;
    // Emptied before the new widgets are made, because they register their own refreshers while
    // being built. Clearing later would lose those.
    _refreshers.clear();
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    const int tab = s.currentTab;
    // Reading goes before a stored error, and an error before the content, so a retry shows the
    // ring and a failed tab does not show an empty table.
    if (s.reading.contains(tab)) {
        layout->addStretch();
        layout->addWidget(new VlBusyRing(page), 0, Qt::AlignCenter);
        layout->addStretch();
    } else if (s.tabErrors.contains(tab)) {
        layout->addStretch();
        auto *message = plain(VelmoraErrorText::localize(s.tabErrors.value(tab)), page);
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        auto *retry = new QPushButton(vlTr(u"Tentar novamente"_s), page);
        // The tab number is copied into the handler, so the retry loads the tab that failed even
        // if the selection has moved.
        connect(retry, &QPushButton::clicked, this, [this, tab] { vlDetach(_state->load(tab, true)); });
        layout->addWidget(retry, 0, Qt::AlignCenter);
        layout->addStretch();
    } else if (tab == _KanbanCardDialogState::Data) {
        layout->addWidget(dataTab());
    } else if (tab == _KanbanCardDialogState::Users) {
        layout->addWidget(usersTab());
    } else if (tab == _KanbanCardDialogState::Notes) {
        layout->addWidget(notesTab());
    } else if (tab == _KanbanCardDialogState::Links) {
        layout->addWidget(linksTab());
    } else if (tab == _KanbanCardDialogState::History) {
        layout->addWidget(
            table(tab, {{u"Utilizador"_s, u"Utilizador"_s}, {u"Descricao"_s, u"O que fez"_s}, {u"Data"_s, u"Data"_s}}));
        layout->addStretch();
    } else if (tab == _KanbanCardDialogState::Files) {
        layout->addWidget(filesTab());
    } else {
        // The map tab is what remains after the tests above; a new tab needs its own branch before
        // this one or it would show the map.
        layout->addWidget(mapsTab());
    }
    // The scroll area takes ownership of the new page and deletes the old one at once, with all
    // its widgets. This must therefore not run inside a signal handler of a widget on that page.
    _page->setWidget(page);
}

QWidget *KanbanCardDialog::userSelect(const QString &label, const QString &value, std::function<void(QString)> change,
                                      QWidget *parent)
{
    // The list stays open to changes except while the state is busy. A code that is not among the
    // users shows as no choice.
    return select(label, value, _state->users(), std::move(change), 280, true, parent);
}

QPushButton *KanbanCardDialog::writeButton(const QString &label, const QString &objectName, std::function<void()> run,
                                           std::function<bool()> ready, QWidget *parent)
{
    auto *button = new QPushButton(vlTr(label), parent);
    button->setObjectName(objectName);
    connect(button, &QPushButton::clicked, this, std::move(run));
    QPointer<QPushButton> guard(button);
    // The enabled state is decided here alone, at each refresh. An empty ready function means that
    // only a running write blocks the button; otherwise both conditions must hold. The guard
    // covers a refresher that outlives its button.
    _refreshers.append([this, guard, ready = std::move(ready)] {
        if (guard)
            guard->setEnabled(!_state->busy && (!ready || ready()));
    });
    return button;
}

QToolButton *KanbanCardDialog::rowButton(const QString &objectName, const QIcon &icon, const QString &tooltip,
                                         bool writes, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setToolTip(vlTr(tooltip));
    button->setAutoRaise(true);
    // Only buttons that change something register a refresher; the others, such as those that open
    // a link, stay usable during a write.
    if (writes) {
        QPointer<QToolButton> guard(button);
        _refreshers.append([this, guard] {
            if (guard)
                guard->setEnabled(!_state->busy);
        });
    }
    return button;
}

// Builds the table for one tab from the rows the state holds at this moment. It does not follow
// later changes: a new row list alters the page key, and render then builds another table. Without
// rows a plain message takes its place. When rowActions is given, a last column without a heading
// holds the buttons it returns for each row.
QWidget *KanbanCardDialog::table(int tab, const QList<QPair<QString, QString>> &columns, RowTap onTap,
                                 RowActions rowActions, bool compact, QWidget *parent)
{
    const VelmoraRows rows = _state->tabRows.value(tab);
    if (rows.isEmpty()) {
        auto *none = plain(vlTr(u"Sem registos para apresentar."_s), parent);
        none->setObjectName(u"kanban-table-empty"_s);
        return none;
    }
    // The extra column for the buttons must be matched by one more heading and one more column
    // kind below, or the lists would no longer line up with the table.
    auto *view = new QTableWidget(int(rows.size()), int(columns.size()) + (rowActions ? 1 : 0), parent);
    view->setObjectName(u"kanban-table"_s);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStringList headers;
    // Users and dates whole, a count pinned with the row's keys, the free texts giving way.
    static const QSet<QString> shortValues{u"UserID"_s, u"Utilizador"_s, u"From"_s, u"To"_s, u"Data_Criacao"_s};
    QList<VlColumnSpec> kinds;
    // The first match decides: UserID is in the set and becomes Fixed, Views becomes Amount, and a
    // column such as Message is left to vlColumnKindOf.
    for (const auto &column : columns) {
        headers.append(column.second);
        kinds.append({shortValues.contains(column.first) ? VlColumnKind::Fixed
                      : column.first == u"Views"_s       ? VlColumnKind::Amount
                                                         : vlColumnKindOf(column.first)});
    }
    if (rowActions) {
        headers.append(QString());
        kinds.append({VlColumnKind::Action});
    }
    vlSetHeadings(view, headers);
    VlTableFit::Options options;
    options.maxLines = compact ? 2 : 3;
    options.rowHeight = 48;
    VlTableFit *fit = VlTableFit::attach(view, kinds, options);
    for (int r = 0; r < rows.size(); ++r) {
        const VelmoraRow &row = rows[r];
        for (int c = 0; c < columns.size(); ++c) {
            // A line of the server's text in the cell, more of it in the tooltip.
            const QString whole = kanbanText(row.value(columns[c].first));
            auto *item = new QTableWidgetItem(vlOutsideLine(whole));
            item->setToolTip(vlPlainToolTip(whole));
            view->setItem(r, c, item);
        }
        if (rowActions) {
            auto *cell = new QWidget(view);
            auto *buttons = new QHBoxLayout(cell);
            buttons->setContentsMargins(4, 0, 4, 0);
            // The function may return no buttons, which leaves the cell blank. The cell is passed
            // as their parent, so they are deleted with it.
            for (QWidget *button : rowActions(row, cell))
                buttons->addWidget(button);
            buttons->addStretch();
            fit->setCellWidget(r, int(columns.size()), cell);
        }
    }
    if (onTap)
        connect(view, &QTableWidget::cellClicked, this, [this, onTap, tab](int r, int) {
            // The row is looked up when the click comes, in the rows the state has by then. That
            // list may be shorter than the one the table was built from, hence the bounds test.
            const VelmoraRows now = _state->tabRows.value(tab);
            if (r >= 0 && r < now.size())
                onTap(now[r]);
        });
    // As tall as its rows, up to a screenful: more rows scroll inside it.
    const auto holdRows = [view, fit] { view->setMinimumHeight(std::min(fit->rowsHeight(), 420)); };
    // Connected before refit, so the first layout already sets the height. A height of 240 is
    // taken as it is, while 900 is held to 420.
    connect(fit, &VlTableFit::laidOut, view, holdRows);
    fit->refit();
    return view;
}

void KanbanCardDialog::openPermissions(const QString &userId)
{
    // The lambda below has no captures and takes the dialog as a parameter: a coroutine's frame
    // copies its parameters, whereas captures would vanish with the temporary lambda at the first
    // wait.
    auto *matrix = new KanbanPermissionsDialog(_state->api(), _state->card().id(), userId, this);
    // Not awaited: the card dialog neither waits for the matrix nor re-reads when it closes.
    vlDetach([](QDialog *dialog) -> QCoro::Task<> { co_await vlRunDialog(dialog); }(matrix));
}

QWidget *KanbanCardDialog::usersTab()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    auto *top = new QHBoxLayout;
    // Choosing a user only assigns a value, which emits no signal. The refresh is requested by
    // hand because the add button's readiness depends on that value.
    top->addWidget(userSelect(
        u"Utilizador"_s, _state->userToAdd,
        [this](const QString &code) {
            _state->userToAdd = code;
            refreshControls();
        },
        box));
    auto *coOwner = new QCheckBox(vlTr(u"Coproprietário?"_s), box);
    coOwner->setObjectName(u"kanban-user-coowner"_s);
    coOwner->setChecked(_state->coOwner);
    // No refresh is needed here, since no other control depends on this flag.
    connect(coOwner, &QCheckBox::toggled, this, [this](bool on) { _state->coOwner = on; });
    top->addWidget(coOwner);
    top->addWidget(writeButton(
        u"Adicionar"_s, u"kanban-user-add"_s, [this] { vlDetach(_state->addUser()); },
        [this] { return !_state->userToAdd.isEmpty(); }, box));
    top->addStretch();
    QPointer<QCheckBox> coOwnerGuard(coOwner);
    _refreshers.append([this, coOwnerGuard] {
        if (coOwnerGuard)
            coOwnerGuard->setEnabled(!_state->busy);
    });
    layout->addLayout(top);
    layout->addWidget(table(
        _KanbanCardDialogState::Users,
        {{u"UserID"_s, u"Utilizador"_s}, {u"Data_Criacao"_s, u"Data de criação"_s}, {u"Views"_s, u"Visualizações"_s}},
        [this](const VelmoraRow &row) {
            // Opening the permissions is refused during a write, and for rows that do not stand
            // for a single user. The latter get no remove button either.
            if (!_state->busy && _KanbanCardDialogState::singleUser(row))
                openPermissions(row.value(u"UserID"));
        },
        [this](const VelmoraRow &row, QWidget *parent) -> QList<QWidget *> {
            if (!_KanbanCardDialogState::singleUser(row))
                return {};
            QToolButton *remove = rowButton(u"kanban-user-delete"_s, style()->standardIcon(QStyle::SP_TrashIcon),
                                            u"Remover utilizador"_s, true, parent);
            // The row is copied into the handler: the table and the state's rows may be replaced
            // while the confirmation is open, and the removal must still concern the row that was
            // pressed.
            connect(remove, &QToolButton::clicked, this, [this, row] {
                vlDetach(removeRow(row, u"UserID"_s, u"Remover este utilizador do cartão?"_s,
                                   &_KanbanCardDialogState::deleteUser));
            });
            return {remove};
        },
        true, box));
    layout->addStretch();
    return box;
}

namespace {

// A free coroutine that reads nothing of the card but the guard: built as a member coroutine
// with the member pointer among its parameters, GCC 12 read a wrong `this` after the wait in
// the sanitizer build, and the confirmed removal went nowhere.
QCoro::Task<> confirmedRemoval(QPointer<KanbanCardDialog> card, QCoro::Task<bool> asking,
                               std::function<QCoro::Task<>()> removal)
{
    // The question is already running when it is passed in. The card is tested before anything
    // else, because the dialog may have gone while the user was deciding.
    const bool yes = co_await std::move(asking);
    if (!card || !yes)
        co_return;
    // Started before it is awaited: the card may be gone when the removal ends, and nothing of
    // it is read after the wait.
    QCoro::Task<> running = removal();
    co_await std::move(running);
}

// An already finished task: removeRow is an ordinary function, not a coroutine, and still has to
// return something that can be awaited.
QCoro::Task<> nothingToRemove()
{
    co_return;
}

} // namespace

// Asks first and then runs the given removal on the state. It only assembles the parts; the
// waiting happens in confirmedRemoval, whose parameters are copies or tasks that do not depend on
// this call's locals.
QCoro::Task<> KanbanCardDialog::removeRow(VelmoraRow row, QString key, QString question, RemoveRow remove)
{
    // A row without the column that identifies it cannot be removed, so the user is not asked at
    // all.
    if (!row.contains(key))
        return nothingToRemove();
    // The pointer is copied so that the closure does not hold the dialog. It is used only after
    // confirmedRemoval has found the card still alive.
    _KanbanCardDialogState *state = _state;
    return confirmedRemoval(QPointer<KanbanCardDialog>(this), confirm(std::move(question)),
                            [state, remove, row = std::move(row)] { return (state->*remove)(row); });
}

KanbanCardDialog::RowActions KanbanCardDialog::openAndDelete(const QString &name, const QString &addressColumn,
                                                             const QString &openTip, const QString &deleteTip,
                                                             const QString &key, const QString &question,
                                                             RemoveRow remove)
{
    // The arguments come as references but are captured by value, because the returned function is
    // used after this call has ended. The name forms the buttons' object names: "link" gives
    // "kanban-link-open" and "kanban-link-delete".
    return [=, this](const VelmoraRow &row, QWidget *parent) -> QList<QWidget *> {
        // Opening stays available while a write runs; removing does not.
        QToolButton *open =
            rowButton(u"kanban-"_s + name + u"-open"_s, vlLineIcon(u"open-external"_s), openTip, false, parent);
        // The address is read from the row while the button is built, so the press opens what that
        // row showed.
        connect(open, &QToolButton::clicked, this,
                [this, address = row.value(addressColumn)] { vlDetach(_state->openUrl(address)); });
        QToolButton *drop = rowButton(u"kanban-"_s + name + u"-delete"_s, style()->standardIcon(QStyle::SP_TrashIcon),
                                      deleteTip, true, parent);
        connect(drop, &QToolButton::clicked, this,
                [this, row, key, question, remove] { vlDetach(removeRow(row, key, question, remove)); });
        return {open, drop};
    };
}

QWidget *KanbanCardDialog::linksTab()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // The editors work directly on the state's strings, so a text typed here survives a change of
    // tab and a rebuild of the page.
    QWidget *address = input(u"URL"_s, &_state->linkAddress, 1, -1, box);
    address->setObjectName(u"kanban-link-url"_s);
    layout->addWidget(address);
    QWidget *remark = input(u"Observação"_s, &_state->linkRemark, 1, -1, box);
    remark->setObjectName(u"kanban-link-remark"_s);
    layout->addWidget(remark);
    layout->addWidget(writeButton(
                          u"Adicionar"_s, u"kanban-link-add"_s, [this] { vlDetach(_state->addLink()); }, {}, box),
                      0, Qt::AlignRight);
    // Three columns play different parts: URL supplies the address to open, Link must be present
    // for the removal to go ahead, and the rest is only shown.
    layout->addWidget(table(_KanbanCardDialogState::Links,
                            {{u"URL"_s, u"Link"_s}, {u"Observacao"_s, u"Observação"_s}, {u"Data"_s, u"Data"_s}}, {},
                            openAndDelete(u"link"_s, u"URL"_s, u"Abrir link"_s, u"Eliminar link"_s, u"Link"_s,
                                          u"Eliminar este link do cartão?"_s, &_KanbanCardDialogState::deleteLink),
                            false, box));
    layout->addStretch();
    return box;
}

QWidget *KanbanCardDialog::filesTab()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    auto *top = new QHBoxLayout;
    auto *choose = new QPushButton(vlLineIcon(u"paperclip"_s, Qt::white), QString(), box);
    choose->setObjectName(u"kanban-file-choose"_s);
    connect(choose, &QPushButton::clicked, this, [this] { vlDetach(_state->chooseFile()); });
    QPointer<QPushButton> chooseGuard(choose);
    // The button's text is set here and not at creation, because choosing a file does not alter
    // the page key: the page stays, and only a refresh can show the new name.
    _refreshers.append([this, chooseGuard] {
        if (!chooseGuard)
            return;
        chooseGuard->setEnabled(!_state->busy);
        // A file's name is shown as it is; only the prompt is translated.
        chooseGuard->setText(_state->chosenFile ? _state->chosenFile->name : vlTr(u"Escolher ficheiro"_s));
    });
    top->addWidget(choose);
    QWidget *description = input(u"Descrição"_s, &_state->fileDescription, 1, 300, box);
    description->setObjectName(u"kanban-file-description"_s);
    top->addWidget(description);
    // Stays disabled until a file has been chosen; the description plays no part in that.
    top->addWidget(writeButton(
        u"Adicionar"_s, u"kanban-file-add"_s, [this] { vlDetach(_state->addFile()); },
        [this] { return _state->chosenFile.has_value(); }, box));
    top->addStretch();
    layout->addLayout(top);
    // HL supplies the address to open and Ficheiro must be present for the removal; neither of
    // them is a column on display.
    layout->addWidget(
        table(_KanbanCardDialogState::Files,
              {{u"Nome_Ficheiro"_s, u"Ficheiro"_s}, {u"Nome"_s, u"Descrição"_s}, {u"Data"_s, u"Data"_s}}, {},
              openAndDelete(u"file"_s, u"HL"_s, u"Abrir ficheiro"_s, u"Eliminar ficheiro"_s, u"Ficheiro"_s,
                            u"Eliminar o ficheiro do cartão?"_s, &_KanbanCardDialogState::deleteFile),
              false, box));
    layout->addStretch();
    return box;
}

QWidget *KanbanCardDialog::mapsTab()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    QWidget *address = input(u"Morada"_s, &_state->mapAddress, 1, -1, box);
    address->setObjectName(u"kanban-map-address"_s);
    layout->addWidget(address);
    auto *row = new QHBoxLayout;
    QWidget *latitude = input(u"Latitude"_s, &_state->latitude, 1, 180, box);
    latitude->setObjectName(u"kanban-map-latitude"_s);
    row->addWidget(latitude);
    QWidget *longitude = input(u"Longitude"_s, &_state->longitude, 1, 180, box);
    longitude->setObjectName(u"kanban-map-longitude"_s);
    row->addWidget(longitude);
    row->addWidget(writeButton(
        u"Guardar"_s, u"kanban-map-save"_s, [this] { vlDetach(_state->saveMap()); }, {}, box));
    auto *show = new QPushButton(vlTr(u"Ver no mapa"_s), box);
    show->setObjectName(u"kanban-map-show"_s);
    // Connected directly and not through writeButton, so showing the map stays possible while a
    // write runs.
    connect(show, &QPushButton::clicked, this, [this] { _state->showMap(); });
    row->addWidget(show);
    row->addStretch();
    layout->addLayout(row);
    // The map's web view is made only here, and only for an address to show.
    auto *map = new EntityGoogleMap(_state->mapAddressShown, box);
    map->setFixedHeight(320);
    layout->addWidget(map);
    QPointer<EntityGoogleMap> mapGuard(map);
    // The map follows the address last chosen for showing, not the one being typed, so it does not
    // change with each keystroke.
    _refreshers.append([this, mapGuard] {
        if (mapGuard)
            mapGuard->setAddress(_state->mapAddressShown);
    });
    layout->addStretch();
    return box;
}

QWidget *KanbanCardDialog::notesTab()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // The recipient is stored without a refresh, as the button below waits for nothing but the end
    // of a running write.
    layout->addWidget(userSelect(
        u"Destinatário"_s, _state->noteRecipient, [this](const QString &code) { _state->noteRecipient = code; }, box));
    QWidget *note = input(u"Nota"_s, &_state->noteText, 3, -1, box);
    note->setObjectName(u"kanban-note-text"_s);
    layout->addWidget(note);
    layout->addWidget(writeButton(
                          u"Adicionar nota"_s, u"kanban-note-add"_s, [this] { vlDetach(_state->addNote()); }, {}, box),
                      0, Qt::AlignRight);
    layout->addWidget(table(
        _KanbanCardDialogState::Notes,
        {{u"From"_s, u"De (remetente)"_s}, {u"To"_s, u"Para"_s}, {u"Message"_s, u"Assunto"_s}, {u"Data"_s, u"Data"_s}},
        {},
        [this](const VelmoraRow &row, QWidget *parent) -> QList<QWidget *> {
            // Lower case is applied first, so "True" counts as set; an empty or other value does
            // not.
            const auto set = [&row](QStringView column) {
                const QString v = row.value(column).toLower();
                return v == "1"_L1 || v == "true"_L1;
            };
            QToolButton *like =
                rowButton(u"kanban-note-like"_s, style()->standardIcon(QStyle::SP_ArrowUp), u"Gosto"_s, true, parent);
            QToolButton *dislike = rowButton(u"kanban-note-dislike"_s, style()->standardIcon(QStyle::SP_ArrowDown),
                                             u"Não gosto"_s, true, parent);
            like->setCheckable(true);
            like->setChecked(set(u"Like"));
            dislike->setCheckable(true);
            dislike->setChecked(set(u"Dislike"));
            // The highlight follows the row, not the press: a press only sends.
            connect(like, &QToolButton::clicked, this, [this, row, like](bool) {
                // Qt has already switched a checkable button when clicked arrives, so this
                // switches it back: an unset button goes to set and returns to unset. setChecked
                // does not emit clicked, so the handler is not entered again. The row read after
                // the reaction decides the final look.
                like->setChecked(!like->isChecked());
                vlDetach(_state->reactNote(row, true));
            });
            connect(dislike, &QToolButton::clicked, this, [this, row, dislike](bool) {
                // The same return to the row's state as for the other button; only the flag passed
                // to reactNote differs.
                dislike->setChecked(!dislike->isChecked());
                vlDetach(_state->reactNote(row, false));
            });
            return {like, dislike};
        },
        true, box));
    layout->addStretch();
    return box;
}

// Returns the holder that keeps the list at its left, not the list itself; a caller that needs the
// list has to look it up among the children.
QWidget *KanbanCardDialog::select(const QString &label, const std::optional<QString> &value,
                                  const QList<KanbanOption> &options, std::function<void(QString)> change, int width,
                                  bool enabled, QWidget *parent)
{
    QList<VlValueListItem> items;
    bool known = false;
    for (const KanbanOption &option : _KanbanCardDialogState::groupOptions(options)) {
        // Two labels are fixed texts of the program and get translated; the others are shown as
        // the option gives them.
        items.append({option.code, option.label == u"Sem descrição"_s || option.label == u"Cor atual"_s
                                       ? vlTr(option.label)
                                       : option.label});
        known = known || (value && option.code == *value);
    }
    // A drop-down keeps its width at the left of its row.
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // A value that matches no option is passed as no choice. With options A and B, a value of C
    // shows nothing selected, and the state keeps C until the user picks.
    auto *list = new VlValueList(
        label, known ? value : std::nullopt, items, [change](const QString &code) { change(code); }, holder);
    list->setFixedWidth(width);
    row->addWidget(list);
    row->addStretch();
    QPointer<VlValueList> guard(list);
    // The enabled argument is fixed when the list is built; a running write only adds to it and
    // cannot unlock a locked list.
    _refreshers.append([this, guard, enabled] {
        if (guard)
            guard->setEnabled(enabled && !_state->busy);
    });
    return holder;
}

QWidget *KanbanCardDialog::dataTab()
{
    _KanbanCardDialogState &s = *_state;
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QFrame(form);
    bar->setObjectName(u"kanban-card-icon-bar"_s);
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->addWidget(new VlUserImage(s.card().image(), 40, s.card().label(), bar));
    auto *contact = new QLabel(bar);
    contact->setPixmap(vlLineIcon(u"person"_s).pixmap(28, 28));
    contact->setStyleSheet(u"background:white; border-radius:18px; padding:4px;"_s);
    barRow->addWidget(contact);
    barRow->addStretch();
    QPointer<QFrame> barGuard(bar);
    // The colour is applied at each refresh, so it follows the state without a rebuild. The
    // selector by object name keeps the background from spreading to the widgets inside the bar.
    _refreshers.append([this, barGuard] {
        if (barGuard)
            barGuard->setStyleSheet(u"#kanban-card-icon-bar { background:%1; }"_s.arg(_state->headerColor().name()));
    });
    layout->addWidget(bar);
    const QList<KanbanField> shown = s.shownFields();
    if (shown.isEmpty())
        layout->addWidget(plain(vlTr(u"Não há campos disponíveis para este cartão/estado."_s), form));
    for (const KanbanField &field : shown)
        layout->addWidget(fieldWidget(field, form));
    if (s.showsWaitRow()) {
        // The hold reads in the user's words ("Wait" is the server's name of the field).
        auto *wait = new QCheckBox(vlTr(u"Em espera"_s), form);
        wait->setObjectName(u"kanban-wait"_s);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(12, 4, 12, 4);
        row->addWidget(wait, 1);
        layout->addLayout(row);
        QPointer<QCheckBox> guard(wait);
        _refreshers.append([this, guard] {
            if (!guard)
                return;
            // Setting the box from the state would emit toggled and send the hold again. With
            // signals blocked, the box also returns quietly to the old value when the state did
            // not take the change.
            const QSignalBlocker block(guard);
            guard->setChecked(_state->waiting);
            guard->setEnabled(!_state->busy);
        });
        connect(wait, &QCheckBox::toggled, this, [this](bool on) { vlDetach(_state->setWait(on)); });
    }
    // Depends on the fields the card has, not on those shown, so the buttons can appear below the
    // message that there is nothing to show.
    if (!s.fields.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *cancel = actionButton(u"CANCELAR"_s, form);
        connect(cancel, &QPushButton::clicked, this, [this] { vlDetach(leave()); });
        row->addWidget(cancel);
        auto *save = actionButton(u"GRAVAR"_s, form);
        save->setObjectName(u"kanban-data-save"_s);
        connect(save, &QPushButton::clicked, this, [this] { vlDetach(_state->save()); });
        QPointer<QPushButton> guard(save);
        // Follows saveEnabled, a separate condition from headerSaveEnabled, which governs the
        // button in the header.
        _refreshers.append([this, guard] {
            if (guard)
                guard->setEnabled(_state->saveEnabled());
        });
        row->addWidget(save);
        layout->addLayout(row);
    }
    layout->addStretch();
    return form;
}

// Chooses the editor by the field's type: a list for lov and color, a slider for progress, a text
// area for textarea and a line for the rest. Each one starts from the state's editor text and
// writes the user's changes back under the field's id.
QWidget *KanbanCardDialog::fieldWidget(const KanbanField &field, QWidget *parent)
{
    _KanbanCardDialogState &s = *_state;
    const QString id = field.id();
    const QString type = field.type();
    // Evaluated once and copied into the refreshers, so a lock that changes becomes visible when
    // the page is next built. Busy, in contrast, is read afresh at each refresh.
    const bool locked = s.locked(field);
    auto *label = plain(field.label() + u':', parent);
    label->setStyleSheet(u"font-weight:600;"_s);
    QWidget *editor = nullptr;
    if (type == "lov"_L1) {
        const QString text = s.editors.value(id);
        editor = select(
            QString(), text, _KanbanCardDialogState::lovOptions(field, text),
            [this, id](QString code) { _state->setEditor(id, code); }, 200, !locked, parent);
    } else if (type == "color"_L1) {
        // The stored text and the list's codes are two different forms: colorShownValue turns the
        // text into the code to select, and colorChoiceText turns the chosen code back into text
        // for the state.
        const QString text = s.editors.value(id);
        editor = select(
            QString(), _KanbanCardDialogState::colorShownValue(text), _KanbanCardDialogState::colorOptions(text),
            [this, id](QString code) { _state->setEditor(id, _KanbanCardDialogState::colorChoiceText(code)); }, 200,
            !locked, parent);
        // select returned the holder, so the list has to be found inside it before it can be given
        // its colour swatches.
        if (auto *list = editor->findChild<VlValueList *>())
            list->setItemLeading([](const QString &code) { return QIcon(kanbanSwatchPixmap(kanbanColorValue(code))); });
    } else if (type == "progress"_L1) {
        auto *box = new QWidget(parent);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto *slider = new QSlider(Qt::Horizontal, box);
        slider->setObjectName(u"kanban-field-"_s + id);
        slider->setRange(0, 100);
        bool ok = false;
        const double start = s.editors.value(id).trimmed().toDouble(&ok);
        slider->setValue(ok && !std::isnan(start) ? int(std::lround(std::clamp(start, 0.0, 100.0))) : 0);
        auto *value = plain(QString::number(slider->value()) + u'%', box);
        // Connected after the starting value is set, so rounding alone does not count as an edit:
        // "47.6" stays in the state until the slider is moved.
        connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
            value->setText(QString::number(v) + u'%');
            _state->editors.insert(id, QString::number(v));
        });
        auto *wait = new QCheckBox(vlTr(u"Em espera"_s), box);
        connect(wait, &QCheckBox::toggled, this, [this](bool on) { vlDetach(_state->setWait(on)); });
        row->addWidget(slider, 1);
        row->addWidget(value);
        row->addWidget(wait);
        QPointer<QSlider> guard(slider);
        QPointer<QCheckBox> waitGuard(wait);
        // Only the enabled state and the hold are refreshed; the slider's position is taken from
        // the state when the page is built. The blocker keeps the box from sending the hold again.
        _refreshers.append([this, guard, waitGuard, locked] {
            if (guard)
                guard->setEnabled(!locked && !_state->busy);
            if (waitGuard) {
                const QSignalBlocker block(waitGuard);
                waitGuard->setChecked(_state->waiting);
                waitGuard->setEnabled(!_state->busy);
            }
        });
        editor = box;
    } else {
        auto *box = new QWidget(parent);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        QWidget *input = nullptr;
        const QString grey = u"background:#EEEEEE;"_s;
        if (type == "textarea"_L1) {
            auto *area = new QPlainTextEdit(s.editors.value(id), box);
            const int line = area->fontMetrics().lineSpacing();
            // Between three and six lines tall: with a line spacing of 16 that is from 60 to 108,
            // and longer text scrolls.
            area->setMinimumHeight(line * 3 + 12);
            area->setMaximumHeight(line * 6 + 12);
            connect(area, &QPlainTextEdit::textChanged, this,
                    [this, id, area] { _state->editors.insert(id, area->toPlainText()); });
            QPointer<QPlainTextEdit> guard(area);
            // Read-only instead of disabled, so the text can still be selected and scrolled. The
            // grey marks a lasting lock and not a passing write.
            _refreshers.append([this, guard, locked, grey] {
                if (guard) {
                    guard->setReadOnly(locked || _state->busy);
                    guard->setStyleSheet(locked ? grey : QString());
                }
            });
            input = area;
        } else {
            auto *line = new QLineEdit(s.editors.value(id), box);
            if (type == "password"_L1)
                line->setEchoMode(QLineEdit::Password);
            // These hints only guide an on-screen keyboard. They reject nothing, so other text can
            // still be entered.
            if (field.numeric())
                line->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
            if (type == "date"_L1)
                line->setFixedWidth(180);
            // textEdited reports the user's typing but not texts set by the program, so the
            // refresh below does not write back into the state.
            connect(line, &QLineEdit::textEdited, this,
                    [this, id](const QString &t) { _state->editors.insert(id, t); });
            QPointer<QLineEdit> guard(line);
            _refreshers.append([this, guard, locked, grey, id] {
                if (!guard)
                    return;
                guard->setReadOnly(locked || _state->busy);
                guard->setStyleSheet(locked ? grey : QString());
                // Needed because the date picker changes only the state; the line shows the chosen
                // date through this refresh.
                vlSetOutsideText(guard, _state->editors.value(id));
            });
            input = line;
        }
        input->setObjectName(u"kanban-field-"_s + id);
        row->addWidget(input, type == "date"_L1 ? 0 : 1);
        if (type == "date"_L1) {
            auto *pick = new QToolButton(box);
            pick->setIcon(vlLineIcon(u"calendar"_s));
            pick->setToolTip(locked ? vlTr(u"Data só de leitura"_s) : vlTr(u"Escolher data"_s));
            // The cast holds because a date field is not a textarea and so went through the branch
            // that creates a line edit.
            auto *line = static_cast<QLineEdit *>(input);
            connect(pick, &QToolButton::clicked, this, [this, id, line] {
                QPointer<KanbanCardDialog> self(this);
                // The dialog, field id and start date are parameters and not captures, because the
                // coroutine's frame keeps copies of its parameters while the temporary lambda is
                // gone after the first wait.
                vlDetach([](QPointer<KanbanCardDialog> dialog, QString fieldId, QDate start) -> QCoro::Task<> {
                    auto picking = VlDateDialog::pick(dialog, start, QDate(1900, 1, 1), QDate(2200, 1, 1));
                    const std::optional<QDate> date = co_await std::move(picking);
                    // After the wait the dialog may be destroyed, the choice cancelled or the
                    // state closed. The dialog is tested first, since the last test reads through
                    // it.
                    if (!dialog || !date || dialog->_state->isClosed())
                        co_return;
                    dialog->_state->setEditor(fieldId, date->toString(u"yyyy-MM-dd"_s));
                }(self, id, _KanbanCardDialogState::pickerStart(line->text())));
            });
            QPointer<QToolButton> guard(pick);
            _refreshers.append([this, guard, locked] {
                if (guard)
                    guard->setEnabled(!locked && !_state->busy);
            });
            row->addWidget(pick);
            row->addStretch();
        }
        column->addLayout(row);
        auto *message = plain(QString(), box);
        message->setStyleSheet(u"color:#B3261E; font-size:11px;"_s);
        QPointer<QLabel> messageGuard(message);
        // Errors are not part of the data tab's fields in the page key, so the message appears and
        // disappears through this refresh while the user's cursor stays in the field.
        _refreshers.append([this, messageGuard, id] {
            if (!messageGuard)
                return;
            const QString text = _state->fieldErrors.value(id);
            messageGuard->setText(text.isEmpty() ? QString() : vlTr(text));
            messageGuard->setVisible(!text.isEmpty());
        });
        column->addWidget(message);
        editor = box;
    }
    return new FieldRow(label, editor, parent);
}

// True only for the confirming button; the other button and Escape both end the question as
// rejected.
QCoro::Task<bool> KanbanCardDialog::confirm(QString message)
{
    auto *question = new QDialog(this);
    question->setWindowTitle(vlTr(u"Confirmar"_s));
    auto *layout = new QVBoxLayout(question);
    layout->addWidget(plain(vlTr(message), question));
    auto *buttons = new QDialogButtonBox(question);
    QPushButton *no = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    QPushButton *yes = buttons->addButton(vlTr(u"Confirmar"_s), QDialogButtonBox::AcceptRole);
    connect(no, &QPushButton::clicked, question, &QDialog::reject);
    connect(yes, &QPushButton::clicked, question, &QDialog::accept);
    layout->addWidget(buttons);
    auto running = vlRunDialog(question);
    // Nothing of this dialog is read after the wait, only the result, so the coroutine can finish
    // even if the card has gone.
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}

// Binds a widget to a string that the caller owns. The handlers and refreshers keep the bare
// pointer, so the string must outlive the widget and stay at its address; the callers pass members
// of the state. One line gives a line edit, more give a text area of that many lines.
QWidget *KanbanCardDialog::input(const QString &label, QString *editor, int lines, int width, QWidget *parent)
{
    QWidget *field = nullptr;
    if (lines == 1) {
        // The server's text as a field holds it: given whole, a text of megabytes would hold the
        // window while the line lays it out.
        auto *line = new QLineEdit(parent);
        vlSetOutsideText(line, *editor);
        line->setPlaceholderText(vlTr(label));
        connect(line, &QLineEdit::textEdited, this, [editor](const QString &t) { *editor = t; });
        QPointer<QLineEdit> guard(line);
        _refreshers.append([this, guard, editor] {
            if (!guard)
                return;
            guard->setReadOnly(_state->busy);
            // Carries changes made by the state into the field, for example an editor emptied
            // after a write. It does not echo back, since textEdited ignores texts set by the
            // program.
            vlSetOutsideText(guard, *editor);
        });
        field = line;
    } else {
        auto *area = new QPlainTextEdit(*editor, parent);
        area->setPlaceholderText(vlTr(label));
        area->setFixedHeight(area->fontMetrics().lineSpacing() * lines + 12);
        connect(area, &QPlainTextEdit::textChanged, this, [editor, area] { *editor = area->toPlainText(); });
        QPointer<QPlainTextEdit> guard(area);
        // The text is compared before it is set, because setPlainText resets the cursor and the
        // undo history, and a refresh can come while the user is typing.
        _refreshers.append([this, guard, editor] {
            if (!guard)
                return;
            guard->setReadOnly(_state->busy);
            // A confirmed write empties its editor (the note).
            if (guard->toPlainText() != *editor)
                guard->setPlainText(*editor);
        });
        field = area;
    }
    field->setToolTip(vlTr(label));
    // A width of -1 leaves the size to the layout; 180 or 300 fixes it.
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}
