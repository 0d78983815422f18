#include "entities/ui/vl_value_list.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScroller>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VlValueListDialog::VlValueListDialog(const QString &title, QList<VlValueListItem> items, bool searchable,
                                     VlValueListLeading leading, QWidget *parent)
    : QDialog(parent), _items(std::move(items)), _leading(std::move(leading))
{
    setObjectName(u"vl-value-list-dialog"_s);
    setWindowTitle(title);
    setModal(true);
    resize(520, 380);
    auto *layout = new QVBoxLayout(this);
    if (searchable) {
        _filter = new QLineEdit(this);
        _filter->setObjectName(u"vl-value-list-filter"_s);
        _filter->setPlaceholderText(vlTr(u"Filtrar lista"_s));
        _filter->addAction(vlLineIcon(u"search"_s), QLineEdit::LeadingPosition);
        connect(_filter, &QLineEdit::textChanged, this, [this] { refill(); });
        layout->addWidget(_filter);
        layout->addSpacing(8);
    }
    _body = new QStackedWidget(this);
    _list = new QListWidget(_body);
    _list->setObjectName(u"vl-value-list-items"_s);
    _list->setIconSize(QSize(20, 20));
    _list->setUniformItemSizes(true);
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    // A tap closes the dialog; deferred so the list is not torn down inside its own click.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = _list->row(item);
        QMetaObject::invokeMethod(
            this, [this, row] { pick(row); }, Qt::QueuedConnection);
    });
    _empty = new QLabel(vlTr(u"Sem resultados"_s), _body);
    _empty->setAlignment(Qt::AlignCenter);
    _body->addWidget(_list);
    _body->addWidget(_empty);
    layout->addWidget(_body, 1);
    auto *buttons = new QDialogButtonBox(this);
    auto *close = buttons->addButton(vlTr(u"Fechar"_s), QDialogButtonBox::RejectRole);
    close->setMinimumHeight(44);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    refill();
    if (_filter)
        _filter->setFocus();
}

namespace {

// Lower case with the Portuguese accented letters as plain ones.
QString searchText(const QString &text)
{
    static const QString accented = u"áàâãäéèêëíìîïóòôõöúùûüç"_s;
    static const QString plain = u"aaaaaeeeeiiiiooooouuuuc"_s;
    QString out = text.toLower();
    for (QChar &c : out) {
        const qsizetype i = accented.indexOf(c);
        if (i >= 0)
            c = plain.at(i);
    }
    return out;
}

} // namespace

void VlValueListDialog::refill()
{
    const QString filter = _filter ? searchText(_filter->text()) : QString();
    _list->clear();
    _shown.clear();
    for (int i = 0; i < _items.size(); ++i) {
        const VlValueListItem &item = _items.at(i);
        if (!filter.isEmpty() && !searchText(item.label).contains(filter))
            continue;
        auto *line = new QListWidgetItem(item.label, _list);
        line->setSizeHint(QSize(0, 44));
        if (_leading && item.value)
            line->setIcon(_leading(*item.value));
        _shown.append(i);
    }
    _body->setCurrentWidget(_shown.isEmpty() ? static_cast<QWidget *>(_empty) : _list);
}

QStringList VlValueListDialog::visibleLabels() const
{
    QStringList labels;
    for (int i : _shown)
        labels.append(_items.at(i).label);
    return labels;
}

void VlValueListDialog::setFilterText(const QString &text)
{
    if (_filter)
        _filter->setText(text);
}

void VlValueListDialog::pick(int visibleRow)
{
    if (visibleRow < 0 || visibleRow >= _shown.size())
        return;
    const VlValueListItem &item = _items.at(_shown.at(visibleRow));
    if (!item.value) {
        reject();
        return;
    }
    _result = item.value;
    accept();
}

VlValueList::VlValueList(const QString &label, std::optional<QString> initialValue, QList<VlValueListItem> items,
                         OnChanged onChanged, QWidget *parent)
    : QFrame(parent), _label(label), _initialValue(initialValue), _value(std::move(initialValue)),
      _items(std::move(items)), _onChanged(std::move(onChanged))
{
    setObjectName(u"vl-value-list"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setFrameShape(QFrame::StyledPanel);
    setMinimumHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 8, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    _caption = new QLabel(label, this);
    _caption->setTextFormat(Qt::PlainText);
    _caption->setStyleSheet(u"color: #4B5563; font-size: 11px;"_s);
    _text = new QLabel(this);
    _text->setObjectName(u"vl-value-list-text"_s);
    _text->setTextFormat(Qt::PlainText);
    _text->setMinimumHeight(20);
    texts->addWidget(_caption);
    texts->addWidget(_text);
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(this);
    arrow->setPixmap(vlLineIcon(u"chevron-down"_s).pixmap(20, 20));
    row->addWidget(arrow);
    render();
}

void VlValueList::setOnChanged(OnChanged onChanged)
{
    _onChanged = std::move(onChanged);
    render();
}

void VlValueList::rebuild(std::optional<QString> initialValue, QList<VlValueListItem> items)
{
    _items = std::move(items);
    if (initialValue != _initialValue) {
        _initialValue = initialValue;
        _value = std::move(initialValue);
    }
    render();
}

QString VlValueList::shownText() const
{
    if (!_value)
        return {};
    for (const VlValueListItem &item : _items)
        if (item.value == _value)
            return item.label;
    return {};
}

void VlValueList::render()
{
    setEnabled(bool(_onChanged));
    const QString shown = shownText();
    _text->setText(_text->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(60, _text->width())));
    _text->setToolTip(shown);
}

QCoro::Task<> VlValueList::choose()
{
    if (!_onChanged || _dialog)
        co_return;
    QPointer<VlValueList> self(this);
    const QString title = _label.isEmpty() ? vlTr(u"Escolher valor"_s) : vlTr(_label);
    _dialog = new VlValueListDialog(title, _items, _searchable, _leading, window());
    QPointer<VlValueListDialog> dialog = _dialog;
    auto asking = vlRunDialog(dialog);
    const int answer = co_await std::move(asking);
    if (!self)
        co_return;
    _dialog = nullptr;
    if (!dialog || answer != QDialog::Accepted || !dialog->result() || !_onChanged)
        co_return;
    _value = dialog->result();
    render();
    Q_EMIT fieldChanged();
    // Copied first: the callback may rebuild the form that holds this field.
    const OnChanged report = _onChanged;
    report(*_value);
}

void VlValueList::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        choose();
}

void VlValueList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose();
        return;
    }
    QFrame::keyPressEvent(event);
}
