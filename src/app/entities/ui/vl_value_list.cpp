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

VlValueListDialog::VlValueListDialog(const QString &title, QList<VlValueItem> items, bool searchable,
                                     std::function<QIcon(const QString &)> leading, QWidget *parent)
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
            this, [this, row] { tapRow(row); }, Qt::QueuedConnection);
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

QString VlValueListDialog::searchText(const QString &text)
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

void VlValueListDialog::refill()
{
    const QString filter = _filter ? searchText(_filter->text()) : QString();
    _list->clear();
    _shown.clear();
    for (int i = 0; i < _items.size(); ++i) {
        const VlValueItem &item = _items.at(i);
        if (!filter.isEmpty() && !searchText(item.text).contains(filter))
            continue;
        auto *line = new QListWidgetItem(item.text, _list);
        line->setSizeHint(QSize(0, 44));
        if (_leading && item.value)
            line->setIcon(_leading(*item.value));
        _shown.append(i);
    }
    _body->setCurrentWidget(_shown.isEmpty() ? static_cast<QWidget *>(_empty) : _list);
}

QStringList VlValueListDialog::visibleTexts() const
{
    QStringList texts;
    for (int i : _shown)
        texts.append(_items.at(i).text);
    return texts;
}

void VlValueListDialog::setFilter(const QString &text)
{
    if (_filter)
        _filter->setText(text);
}

void VlValueListDialog::tapRow(int row)
{
    if (row < 0 || row >= _shown.size())
        return;
    const VlValueItem &item = _items.at(_shown.at(row));
    if (!item.value) {
        reject();
        return;
    }
    _chosen = item.value;
    accept();
}

VlValueList::VlValueList(const QString &label, std::optional<QString> initialValue, QList<VlValueItem> items,
                         OnChanged onChanged, QWidget *parent)
    : QWidget(parent), _labelText(label), _initial(initialValue), _value(std::move(initialValue)),
      _items(std::move(items)), _onChanged(std::move(onChanged))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto *box = new QFrame(this);
    box->setObjectName(u"vl-value-list-box"_s);
    box->setFrameShape(QFrame::StyledPanel);
    box->setMinimumHeight(52);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 4, 8, 4);
    _leadingHost = new QWidget(box);
    auto *leadingLayout = new QHBoxLayout(_leadingHost);
    leadingLayout->setContentsMargins(0, 0, 6, 0);
    _leadingHost->hide();
    row->addWidget(_leadingHost);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    _label = new QLabel(label, box);
    _label->setTextFormat(Qt::PlainText);
    _label->setStyleSheet(u"color: #4B5563; font-size: 11px;"_s);
    _text = new QLabel(box);
    _text->setObjectName(u"vl-value-list-text"_s);
    _text->setTextFormat(Qt::PlainText);
    _text->setMinimumHeight(20);
    texts->addWidget(_label);
    texts->addWidget(_text);
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(box);
    arrow->setPixmap(vlLineIcon(u"chevron-down"_s).pixmap(20, 20));
    row->addWidget(arrow);
    outer->addWidget(box);
    _help = new QLabel(this);
    _help->setTextFormat(Qt::PlainText);
    _help->setWordWrap(true);
    _help->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    _help->hide();
    outer->addWidget(_help);
    _error = new QLabel(this);
    _error->setObjectName(u"vl-value-list-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setStyleSheet(u"color: #B91C1C; font-size: 11px;"_s);
    _error->hide();
    outer->addWidget(_error);
    render();
}

void VlValueList::setLeadingWidget(QWidget *widget)
{
    widget->setParent(_leadingHost);
    _leadingHost->layout()->addWidget(widget);
    _leadingHost->show();
}

void VlValueList::setHelpText(const QString &text)
{
    _help->setText(text);
    _help->setVisible(!text.isEmpty());
}

void VlValueList::setErrorText(const QString &text)
{
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

void VlValueList::setInitialValue(std::optional<QString> value)
{
    if (value == _initial)
        return;
    _initial = value;
    _value = std::move(value);
    render();
}

void VlValueList::setItems(QList<VlValueItem> items)
{
    _items = std::move(items);
    render();
}

void VlValueList::setOnChanged(OnChanged onChanged)
{
    _onChanged = std::move(onChanged);
    render();
}

QString VlValueList::shownText() const
{
    if (!_value)
        return {};
    for (const VlValueItem &item : _items)
        if (item.value == _value)
            return item.text;
    return {};
}

void VlValueList::render()
{
    const bool on = bool(_onChanged);
    QWidget::setEnabled(on);
    const QString shown = shownText();
    _text->setText(_text->fontMetrics().elidedText(shown, Qt::ElideRight, qMax(60, _text->width())));
    _text->setToolTip(shown);
}

void VlValueList::choose(const QString &value)
{
    if (!_onChanged)
        return;
    _value = value;
    render();
    // Copied first: the callback may rebuild the form that holds this field.
    const OnChanged report = _onChanged;
    report(value);
}

QCoro::Task<> VlValueList::openDialog()
{
    if (!_onChanged || _dialogOpen)
        co_return;
    QPointer<VlValueList> self(this);
    _dialogOpen = true;
    const QString title = _labelText.isEmpty() ? vlTr(u"Escolher valor"_s) : vlTr(_labelText);
    QPointer<VlValueListDialog> dialog = new VlValueListDialog(title, _items, _searchable, _leading, window());
    auto asking = vlRunDialog(dialog);
    const int result = co_await std::move(asking);
    if (!self)
        co_return;
    _dialogOpen = false;
    if (result == QDialog::Accepted && dialog && dialog->chosen())
        choose(*dialog->chosen());
}

void VlValueList::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        openDialog();
}

void VlValueList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}
