/*
 * Builds the window that switches one user's permissions on a card, plus the small chooser used to
 * save or copy a permission state. A tap on a check box or a button goes to the state object, and
 * its changed signal leads to refresh(), which sets the controls again from that state. The
 * chooser is reached through a callback given to the state, and its answer returns as a set of
 * fields, or as nothing when it was not accepted. The callback and the signal are connected before
 * the first load starts. The check boxes sit in a grid that fits its column count to the width.
 */
#include "kanban/ui/kanban_permissions_dialog.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

constexpr int Gap = 12;
// Counted in QString units (UTF-16), the same measure as text.size() and left() below.
constexpr int ObservationLimit = 200;

// The plain format keeps a "<" in a message from being read as rich text, which a QLabel otherwise
// detects by itself.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The limits are inclusive: 519 gives one column, 520 two, 850 three.
int _KanbanPermissionGrid::boxesPerRow(int width)
{
    return width >= 850 ? 3 : width >= 520 ? 2 : 1;
}

// Measuring and moving share this one pass, so the height reported to the layout matches where the
// boxes land. Returns the total height; with move false nothing is touched. At width 900 there are
// three columns of (900 - 24) / 3 = 292, starting at x 0, 304 and 608.
int _KanbanPermissionGrid::place(int width, bool move) const
{
    const int perRow = boxesPerRow(width);
    const int boxWidth = std::max(1, (width - (perRow - 1) * Gap) / perRow);
    int y = 0;
    for (qsizetype start = 0; start < _boxes.size(); start += perRow) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(_boxes.size(), start + perRow); ++i) {
            QWidget *box = _boxes[i];
            // Wrapped text makes a box taller as it narrows, so its height is asked for at the
            // column width where the box supports that.
            const int h = box->hasHeightForWidth() ? box->heightForWidth(boxWidth) : box->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
            // Each box keeps its own height; only the next row's start depends on the tallest one.
            if (move)
                box->setGeometry(int(i - start) * (boxWidth + Gap), y, boxWidth, h);
        }
        y += rowHeight + Gap;
    }
    // Takes off the gap added after the last row; without boxes, -12 becomes 0.
    return std::max(0, y - Gap);
}

int _KanbanPermissionGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize _KanbanPermissionGrid::sizeHint() const
{
    return {900, place(900, false)};
}

void _KanbanPermissionGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scroll area resizes this widget to its viewport but respects the minimum height, so that
    // minimum is what makes long content scroll. Setting it can cause another resize; at an
    // unchanged width the height comes out equal and the loop ends.
    const int height = place(width(), true);
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

_PermissionStateDialog::_PermissionStateDialog(const VelmoraRows &rows, bool copy,
                                               const std::optional<VelmoraFields> &last, QWidget *parent)
    : QDialog(parent), _copy(copy)
{
    setWindowTitle(vlTr(copy ? u"Copiar"_s : u"Guardar"_s));
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    const QList<KanbanOption> options = _KanbanPermissionsDialogState::stateOptions(rows);
    _empty = plainLabel(vlTr(u"Sem dados."_s), this);
    _empty->setVisible(options.isEmpty());
    layout->addWidget(_empty);
    QList<VlValueListItem> items;
    for (const KanbanOption &option : options)
        items.append({option.code, option.label});
    // Without options the list takes no taps (a list without a change action is disabled).
    VlValueList::OnChanged change;
    if (!options.isEmpty())
        change = [this](const QString &code) { choose(code); };
    const QString *lastState = last ? last->find(u"State"_s) : nullptr;
    // The last state is preselected only while it is still among the options; otherwise the list
    // starts empty and the accept button stays disabled.
    const bool listed = lastState && std::any_of(options.begin(), options.end(),
                                                 [lastState](const KanbanOption &o) { return o.code == *lastState; });
    _list = new VlValueList(vlFieldSource(VlField::Status), listed ? std::optional<QString>(*lastState) : std::nullopt,
                            items, change, this);
    _list->setObjectName(u"kanban-permission-state"_s);
    _list->setSearchable(false);
    layout->addWidget(_list);
    // The observation field exists only when saving, so other code must check _copy before using
    // it.
    if (!copy) {
        _observation = new QPlainTextEdit(this);
        _observation->setObjectName(u"kanban-permission-observation"_s);
        _observation->setPlaceholderText(vlTr(u"Observações"_s));
        _observation->setToolTip(vlTr(u"Observações"_s));
        _observation->setFixedHeight(_observation->fontMetrics().lineSpacing() * 3 + 12);
        connect(_observation, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = _observation->toPlainText();
            if (text.size() > ObservationLimit) {
                // setPlainText would emit textChanged again and re-enter this handler. A paste
                // that makes 205 characters keeps the first 200, with the cursor put at the end.
                QSignalBlocker block(_observation);
                _observation->setPlainText(text.left(ObservationLimit));
                _observation->moveCursor(QTextCursor::End);
            }
        });
        // Filled after the handler is connected, so a longer stored text is cut to the limit too.
        if (const QString *observation = last ? last->find(u"Observation"_s) : nullptr)
            _observation->setPlainText(*observation);
        layout->addWidget(_observation);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    _do = buttons->addButton(vlTr(copy ? u"Fazer"_s : u"Salvar"_s), QDialogButtonBox::AcceptRole);
    _do->setDefault(true);
    _do->setEnabled(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must follow the creation of _do, which choose() enables.
    if (listed)
        choose(*lastState);
    connect(_do, &QPushButton::clicked, this, [this] {
        if (!_chosen)
            return;
        VelmoraFields fields;
        fields.insert(u"State"_s, *_chosen);
        if (!_copy)
            fields.insert(u"Observation"_s, _observation->toPlainText());
        // Stored before accept() ends the dialog, because the caller reads answer() only after an
        // accepted result.
        _answer = fields;
        accept();
    });
    layout->addWidget(buttons);
}

void _PermissionStateDialog::choose(const QString &code)
{
    _chosen = code;
    _do->setEnabled(true);
}

// userId is copied into the state, not moved, because the title still needs it. The state is a
// child of the dialog.
KanbanPermissionsDialog::KanbanPermissionsDialog(KanbanService api, QString cardId, QString userId, QWidget *parent)
    : QDialog(parent), _state(new _KanbanPermissionsDialogState(std::move(api), std::move(cardId), userId, this))
{
    setWindowTitle(vlTr(u"Permissões Kanban"_s) + u" · "_s + userId);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 800;
    // 65% of the usable screen height, held between 180 and 580: 800 gives 520, 1080 gives 702 and
    // so 580.
    const int contentHeight = std::clamp(int(screenHeight * 0.65), 180, 580);

    auto *layout = new QVBoxLayout(this);
    auto *content = new QWidget(this);
    content->setFixedSize(1000, contentHeight);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(vlTr(u"Selecione as permissões desejadas"_s), content));
    _bar = new QProgressBar(content);
    // An empty range makes the bar a moving busy indicator without a percentage.
    _bar->setRange(0, 0);
    _bar->setFixedHeight(3);
    _bar->setTextVisible(false);
    column->addWidget(_bar);
    _error = plainLabel(QString(), content);
    _error->setStyleSheet(u"color:#B3261E;"_s);
    column->addWidget(_error);
    _retry = new QPushButton(vlTr(u"Tentar novamente"_s), content);
    connect(_retry, &QPushButton::clicked, this, [this] { vlDetach(_state->_load()); });
    column->addWidget(_retry, 0, Qt::AlignLeft);

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *grid = new _KanbanPermissionGrid;
    for (const KanbanPermissionGroup &group : _KanbanPermissionsDialogState::groups()) {
        auto *box = new QFrame(grid);
        box->setObjectName(u"kanbanPermissionGroup"_s);
        box->setStyleSheet(u"#kanbanPermissionGroup{border:1px solid #C9CED8; border-radius:8px;}"_s);
        auto *lines = new QVBoxLayout(box);
        auto *title = plainLabel(vlTr(group.title), box);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        lines->addWidget(title);
        for (const KanbanPermission &p : group.permissions) {
            auto *toggle = new QCheckBox(vlTr(p.label), box);
            // The code at the end of the name is what refresh() reads back to find the permission,
            // so the prefix must be the same in both places.
            toggle->setObjectName(u"kanban-permission-"_s + p.code);
            // Only a tap sends: the refresh sets the confirmed value without a write.
            connect(toggle, &QCheckBox::clicked, this,
                    [this, code = p.code](bool on) { vlDetach(_state->toggle(code, on)); });
            lines->addWidget(toggle);
            _switches.append(toggle);
        }
        grid->addBox(box);
    }
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    layout->addWidget(content);

    auto *buttons = new QHBoxLayout;
    const auto addButton = [this, buttons](const QString &source, std::function<void()> run) {
        auto *b = new QPushButton(vlTr(source), this);
        // Keeps the untranslated caption, so button() and refresh() recognise the button in any
        // language.
        b->setProperty("source", source);
        connect(b, &QPushButton::clicked, this, std::move(run));
        buttons->addWidget(b);
        _buttons.append(b);
    };
    addButton(u"Fechar"_s, [this] { reject(); });
    buttons->addStretch();
    addButton(u"Todos"_s, [this] { vlDetach(_state->preset(u"todos"_s, u"1"_s)); });
    addButton(u"Nenhum"_s, [this] { vlDetach(_state->preset(u"todos"_s, u"0"_s)); });
    addButton(u"Só Ver"_s, [this] { vlDetach(_state->preset(u"ver"_s, u"1"_s)); });
    addButton(u"Guardar"_s, [this] { vlDetach(_state->_stateAction(false)); });
    addButton(u"Copiar"_s, [this] { vlDetach(_state->_stateAction(true)); });
    layout->addLayout(buttons);

    // The chooser callback holds a guarded pointer, since it may be called after the dialog is
    // gone.
    QPointer<KanbanPermissionsDialog> self(this);
    _state->setStateChooser([self](VelmoraRows rows, bool copy, std::optional<VelmoraFields> last) {
        return chooseState(self, std::move(rows), copy, std::move(last));
    });
    connect(_state, &_KanbanPermissionsDialogState::changed, this, &KanbanPermissionsDialog::refresh);
    // Shows the starting state before the load reports any change.
    refresh();
    vlDetach(_state->_load());
}

KanbanPermissionsDialog::~KanbanPermissionsDialog()
{
    // Covers a dialog destroyed without reject(). The state is still alive here, as child objects
    // are deleted after this body. After a normal close this is a second call, so close() has to
    // tolerate repetition.
    _state->close();
}

// Takes everything by value, so the arguments live in the coroutine while it waits. Either dialog
// may be destroyed during that wait, hence both guarded pointers are checked again afterwards; a
// lost dialog counts as a cancelled choice.
QCoro::Task<std::optional<VelmoraFields>> KanbanPermissionsDialog::chooseState(QPointer<KanbanPermissionsDialog> self,
                                                                               VelmoraRows rows, bool copy,
                                                                               std::optional<VelmoraFields> last)
{
    if (!self)
        co_return std::nullopt;
    auto *chooser = new _PermissionStateDialog(rows, copy, last, self);
    QPointer<_PermissionStateDialog> guard(chooser);
    self->_chooser = chooser;
    const int result = co_await vlRunDialog(chooser);
    if (self)
        self->_chooser = nullptr;
    if (!self || !guard || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return guard->answer();
}

// Looks up by the untranslated caption, such as "Copiar"; null when none matches.
QPushButton *KanbanPermissionsDialog::button(const QString &source) const
{
    for (QPushButton *b : _buttons)
        if (b->property("source").toString() == source)
            return b;
    return nullptr;
}

void KanbanPermissionsDialog::reject()
{
    // Back navigation, a tap outside and "Fechar" all end here; none closes while busy.
    if (_state->busy)
        return;
    _state->close();
    QDialog::reject();
}

void KanbanPermissionsDialog::refresh()
{
    _bar->setVisible(_state->busy);
    _error->setText(_state->error.value_or(QString()));
    _error->setVisible(_state->error.has_value());
    // Offered only when nothing is running and there is still no snapshot to show.
    _retry->setVisible(!_state->snapshot && !_state->busy);
    for (QCheckBox *toggle : std::as_const(_switches)) {
        const QString code = toggle->objectName().mid(QStringLiteral("kanban-permission-").size());
        // A tap has already flipped the box, so this also puts it back when the state did not take
        // the new value.
        toggle->setChecked(_state->isOn(code));
        toggle->setEnabled(_state->enabled());
    }
    // "Fechar" depends on busy alone, so the dialog can still be closed when enabled() is false
    // for another reason.
    for (QPushButton *b : std::as_const(_buttons))
        b->setEnabled(b->property("source").toString() == "Fechar"_L1 ? !_state->busy : _state->enabled());
}
