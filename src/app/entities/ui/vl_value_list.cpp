/*
 * Lets the user pick one value from a list: VlValueList is the field on the form, and
 * VlValueListDialog is the list it opens. A tap or key on the field starts choose(), which builds
 * the dialog over a copy of the items, waits for it to end and applies the answer. Inside the
 * dialog, VlValueListModel keeps the items fixed and changes only which rows are visible, so row
 * numbers are positions in the filtered list and not in the items. The field's appearance is
 * redrawn by render() from its value, items, error and callback, so code that changes one of these
 * must call it afterwards.
 */
#include "entities/ui/vl_value_list.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/formats/vl_search_fold.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_dialog_heading.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScroller>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A choice's description is the server's text: one line of it, as a line shows outside text.
QList<VlValueListItem> heldLabels(QList<VlValueListItem> items)
{
    for (VlValueListItem &item : items)
        item.label = vlOutsideLine(item.label);
    return items;
}
} // namespace

// The items of the dialog with their labels folded once, and the rows the filter lets through.
class VlValueListModel : public QAbstractListModel
{
public:
    // The model takes the items by value and never changes them afterwards, so the folded labels
    // made here stay in step with them.
    VlValueListModel(QList<VlValueListItem> items, VlValueListLeading leading, QObject *parent)
        : QAbstractListModel(parent), _items(std::move(items)), _leading(std::move(leading))
    {
        _folded.reserve(_items.size());
        for (const VlValueListItem &item : std::as_const(_items))
            _folded.append(vlSearchFold(item.label));
        // An empty filter fills the visible rows with every item; without this call the list would
        // start with no rows.
        setFilter({});
    }

    // Rebuilds the visible rows from the items whose folded label contains the folded text, in
    // item order. The text may match anywhere in the label. The model reset makes an attached view
    // drop its current item, which is why the dialog calls markChosen() after filtering.
    void setFilter(const QString &text)
    {
        const QString folded = vlSearchFold(text);
        beginResetModel();
        _visible.clear();
        for (qsizetype i = 0; i < _items.size(); ++i)
            if (folded.isEmpty() || _folded.at(i).contains(folded))
                _visible.append(int(i));
        endResetModel();
    }

    // The row counts visible rows and must lie below rowCount(), as nothing is checked here. With
    // visible rows {2, 5}, row 1 is item 5.
    const VlValueListItem &itemAt(int row) const { return _items.at(_visible.at(row)); }

    // A valid parent has no children: the list is flat.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_visible.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _visible.size())
            return {};
        const VlValueListItem &item = itemAt(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return item.label;
        // The mark callback takes a plain string, so an item without a value gets no mark.
        if (role == Qt::DecorationRole && _leading && item.value)
            return _leading(*item.value);
        return {};
    }

private:
    QList<VlValueListItem> _items;
    // Runs parallel to the items: entry i is the folded label of item i.
    QStringList _folded;
    // Indexes into the items, ascending, for the rows the current filter lets through.
    QList<int> _visible;
    VlValueListLeading _leading;
};

// Builds the heading, the optional filter, the list with its "Sem resultados" page, and the
// closing button. Without searchable the filter stays null, and the other methods test for that.
// The model is a child of the dialog and is deleted with it.
VlValueListDialog::VlValueListDialog(const QString &title, QList<VlValueListItem> items, bool searchable,
                                     VlValueListLeading leading, QWidget *parent)
    : QDialog(parent), _model(new VlValueListModel(std::move(items), std::move(leading), this))
{
    setObjectName(u"value-list-dialog"_s);
    setWindowTitle(vlTr(title));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vlDialogHeading(vlTr(title), this));

    auto *content = new QWidget(this);
    content->setFixedSize(520, 380);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(8);
    if (searchable) {
        _filter = new QLineEdit(content);
        _filter->setObjectName(u"value-list-filter"_s);
        _filter->setPlaceholderText(vlTr(u"Filtrar lista"_s));
        _filter->setAccessibleName(vlTr(u"Filtrar lista"_s));
        _filter->addAction(vlLineIcon(u"search-list"_s), QLineEdit::LeadingPosition);
        _filter->setMinimumHeight(44);
        // The slot uses the stack and the list view, which are created further down, so no filter
        // text may be set before they exist.
        connect(_filter, &QLineEdit::textChanged, this, &VlValueListDialog::setFilterText);
        // Enter takes the highlighted item, or the only one the filter leaves; the arrows move
        // the highlight without leaving the field.
        connect(_filter, &QLineEdit::returnPressed, this, &VlValueListDialog::takeHighlighted);
        // A line edit would receive the arrow keys itself; eventFilter() takes them first and
        // moves the list's highlight.
        _filter->installEventFilter(this);
        contentLayout->addWidget(_filter);
    }
    _body = new QStackedWidget(content);
    _view = new QListView;
    _view->setObjectName(u"value-list-items"_s);
    _view->setModel(_model);
    // The view can then measure one item and reuse its size for the rest, so the rows must keep
    // one common height.
    _view->setUniformItemSizes(true);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setStyleSheet(u"QListView::item { min-height: 44px; padding: 0 8px; }"_s);
    // Dragging with the left button scrolls the list, as a finger would.
    QScroller::grabGesture(_view->viewport(), QScroller::LeftMouseButtonGesture);
    // The row of the index is a visible row, which is what pick() expects.
    connect(_view, &QListView::clicked, this, [this](const QModelIndex &index) { pick(index.row()); });
    connect(_view, &QListView::activated, this, [this](const QModelIndex &index) { pick(index.row()); });
    _empty = new QLabel(vlTr(u"Sem resultados"_s));
    _empty->setObjectName(u"value-list-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    _body->addWidget(_view);
    _body->addWidget(_empty);
    contentLayout->addWidget(_body, 1);
    layout->addWidget(content);

    auto *buttons = new QDialogButtonBox(this);
    auto *close = buttons->addButton(vlTr(u"Fechar"_s), QDialogButtonBox::RejectRole);
    close->setObjectName(u"value-list-close"_s);
    // Enter never closes the list with nothing chosen.
    close->setAutoDefault(false);
    close->setDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (_filter)
        _filter->setFocus();
}

QStringList VlValueListDialog::visibleLabels() const
{
    QStringList labels;
    for (int row = 0; row < _model->rowCount(); ++row)
        labels.append(_model->itemAt(row).label);
    return labels;
}

// With a filter field, new text goes into the field first, and its textChanged signal calls this
// method again with equal text. That second call does the filtering. Comparing first matters
// because setting unchanged text emits no signal. Without a filter field the text goes straight to
// the model.
void VlValueListDialog::setFilterText(const QString &text)
{
    if (_filter && _filter->text() != text) {
        _filter->setText(text); // filters through textChanged
        return;
    }
    _model->setFilter(text);
    _body->setCurrentWidget(_model->rowCount() > 0 ? static_cast<QWidget *>(_view) : _empty);
    markChosen();
}

// After each filter change the highlight is back on the field's chosen item, or on none if it was
// filtered out. So with several rows left and no highlight, Enter does nothing.
void VlValueListDialog::takeHighlighted()
{
    const QModelIndex current = _view->currentIndex();
    if (current.isValid())
        pick(current.row());
    else if (_model->rowCount() == 1)
        pick(0);
}

bool VlValueListDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && _model->rowCount() > 0) {
            // With no highlight, either arrow goes to the first row. Otherwise the row moves by
            // one and stops at the ends: with 5 rows and row 4 current, Down gives clamp(5, 0, 4)
            // = 4.
            const int row = _view->currentIndex().isValid()
                                ? std::clamp(_view->currentIndex().row() + (key == Qt::Key_Down ? 1 : -1), 0,
                                             _model->rowCount() - 1)
                                : 0;
            const QModelIndex index = _model->index(row, 0);
            _view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            _view->scrollTo(index);
            // Consuming the key keeps it from the line edit.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VlValueListDialog::setChosen(std::optional<QString> value)
{
    _chosen = std::move(value);
    markChosen();
}

// Looks for the chosen value among the visible rows and highlights the first match. With no chosen
// value the loop does not run, so an item without a value is never marked here.
void VlValueListDialog::markChosen()
{
    QModelIndex chosen;
    for (int row = 0; _chosen && row < _model->rowCount(); ++row)
        if (_model->itemAt(row).value == _chosen) {
            chosen = _model->index(row, 0);
            break;
        }
    // The current item is what the list draws as picked: the chosen one, or none at all (a list
    // given focus would otherwise mark its first item).
    _view->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
    if (chosen.isValid())
        _view->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
}

// Ends the dialog with the item at a visible row. A row out of range is ignored, and an item
// without a value rejects, so an accepted dialog always has a result.
void VlValueListDialog::pick(int visibleRow)
{
    if (visibleRow < 0 || visibleRow >= _model->rowCount())
        return;
    const std::optional<QString> value = _model->itemAt(visibleRow).value;
    if (!value) {
        reject();
        return;
    }
    // Must be set before accept(), because choose() reads the result in its handler for the
    // accepted signal.
    _result = value;
    accept();
}

// ---------------------------------------------------------------- the field

VlValueList::VlValueList(const QString &label, std::optional<QString> initialValue, QList<VlValueListItem> items,
                         OnChanged onChanged, QWidget *parent)
    : QFrame(parent), _label(label), _initialValue(initialValue), _value(std::move(initialValue)),
      _items(heldLabels(std::move(items))), _onChanged(std::move(onChanged))
{
    // The initial value has been copied before being moved into the current value; this relies on
    // the order in which the two members are declared.
    setObjectName(u"value-list"_s);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    // By class, not by name: screens rename their fields (lookup-…) and the frame must stay.
    setStyleSheet(u"VlValueList { border: 1px solid #9CA3AF; border-radius: 6px; background: white; }"
                  u"VlValueList:disabled { background: #F3F4F6; }"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 6, 8, 6);
    outer->setSpacing(2);
    auto *row = new QHBoxLayout;
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _caption = new QLabel(this);
    _caption->setObjectName(u"value-list-caption"_s);
    _caption->setTextFormat(Qt::PlainText);
    _text = new QLabel(this);
    _text->setObjectName(u"value-list-text"_s);
    _text->setTextFormat(Qt::PlainText);
    _text->setMinimumHeight(20);
    column->addWidget(_caption);
    column->addWidget(_text);
    row->addLayout(column, 1);
    _arrow = new QLabel(QString(QChar(0x25BE)), this);
    row->addWidget(_arrow);
    outer->addLayout(row);
    _errorLabel = new QLabel(this);
    _errorLabel->setObjectName(u"value-list-error"_s);
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setStyleSheet(u"color: #B3261E;"_s);
    _errorLabel->hide();
    outer->addWidget(_errorLabel);
    vlRetranslate(this, [this] { render(); });
    // render() writes to the caption, text and error labels, so the first call has to follow their
    // creation.
    render();
}

// Measures the same one-line labels the field shows. A widest label of 100 gives 150, and at that
// width render() leaves 150 - 48 = 102 for the text, so it is not cut. The 48 here and in render()
// must change together.
int VlValueList::choicesWidth(bool withCaption) const
{
    const QFontMetrics metrics = fontMetrics();
    int widest = withCaption ? metrics.horizontalAdvance(_label) : 0;
    for (const VlValueListItem &item : _items)
        widest = std::max(widest, metrics.horizontalAdvance(item.label));
    // 48 beside the text for the frame and the arrow.
    return widest + 48 + 2;
}

void VlValueList::setOnChanged(OnChanged onChanged)
{
    _onChanged = std::move(onChanged);
    render();
}

// The new initial value is compared with the previous initial one, not with the current value. If
// the field began with A and the user chose B, a rebuild with A keeps B and a rebuild with C gives
// C.
void VlValueList::rebuild(std::optional<QString> initialValue, QList<VlValueListItem> items)
{
    if (initialValue != _initialValue) {
        _initialValue = initialValue;
        _value = std::move(initialValue);
    }
    _items = heldLabels(std::move(items));
    render();
}

// The first item with an equal value wins. With no value set, an item that has none counts as
// equal, and its label is shown.
QString VlValueList::shownText() const
{
    for (const VlValueListItem &item : _items)
        if (item.value == _value)
            return item.label;
    return {};
}

// Without a validator the field is valid. An empty message from the validator counts as valid too.
bool VlValueList::validate()
{
    _error = _validator ? _validator(_value).value_or(QString()) : QString();
    render();
    return _error.isEmpty();
}

void VlValueList::render()
{
    // Tracked apart from shownText(), which returns an empty string both for no match and for a
    // matching item with an empty label.
    bool shown = false;
    for (const VlValueListItem &item : std::as_const(_items))
        if (item.value == _value) {
            shown = true;
            break;
        }
    setEnabled(bool(_onChanged));
    // The caption says which label it shows (a source of the catalogue; a caller that hands a
    // text of its own says nothing), for the walk's check of the program's words.
    const QString caption = VlTranslations::contains(_label) ? vlLabelOn(_caption, _label) : vlTr(_label);
    setAccessibleName(caption);
    // Nothing chosen: the caption sits in the box, as a placeholder.
    _caption->setText(caption);
    _caption->setStyleSheet(shown ? u"color: #6B7280; font-size: 11px;"_s : u"color: #6B7280;"_s);
    const QString text = shownText();
    // At a width of 200 the text gets 152; at 60 the difference is 12, so the floor of 40 applies.
    // The tool tip holds the uncut label.
    _text->setText(VlTextFit::elided(fontMetrics(), text, Qt::ElideRight, std::max(40, width() - 48)));
    _text->setToolTip(vlPlainToolTip(text));
    _text->setVisible(shown);
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());
}

// The cut of the text depends on the width, so each new size needs a new render.
void VlValueList::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    render();
}

void VlValueList::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Releasing outside the field cancels the tap. The task can be dropped, since a QCoro
    // coroutine starts at once and runs on without its task object.
    if (isEnabled() && rect().contains(event->position().toPoint()))
        (void)choose();
}

void VlValueList::keyPressEvent(QKeyEvent *event)
{
    if (isEnabled() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        (void)choose();
        // Returning without the base handler leaves the key accepted, so Enter does not go on to
        // the parent, where it could press a dialog's default button.
        return;
    }
    QFrame::keyPressEvent(event);
}

QCoro::Task<> VlValueList::choose()
{
    // One dialog at a time: a second tap while one is open does nothing.
    if (!_onChanged || _dialog)
        co_return;
    // The field may be deleted while the dialog is open; after the wait this pointer tells whether
    // members may still be touched.
    QPointer<VlValueList> self(this);
    // The dialog gets its own copy of the items, so a rebuild() while it is open changes the field
    // but not the open list.
    QPointer<VlValueListDialog> dialog = new VlValueListDialog(
        _label.trimmed().isEmpty() ? u"Escolher valor"_s : _label, _items, _searchable, _leading, this);
    dialog->setChosen(_value);
    _dialog = dialog;
    std::optional<QString> chosen;
    // The result is read before the relay deletes the dialog.
    connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] { chosen = dialog->result(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    if (!self)
        co_return;
    // Cleared on every ending, chosen or not; otherwise the field would not open again.
    _dialog = nullptr;
    if (!chosen)
        co_return;
    _value = chosen;
    render();
    Q_EMIT fieldChanged();
    const OnChanged report = _onChanged; // the callback may rebuild this field
    if (report)
        report(*chosen);
}
