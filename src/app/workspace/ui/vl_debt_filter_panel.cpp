/*
 * Shows the state of a VlDebtFilter as a row of fields and sends the user's choices back to it.
 * The fields keep no state of their own: a handler calls the filter, the filter emits changed, and
 * render() redraws the fields from it on a later turn of the event loop. Loads are coroutines of
 * the filter, handed to VlDebtFilter::start(); while one runs, a busy ring takes the place of the
 * refresh button beside its field. The handlers of the fields hold the filter through a QPointer
 * and do nothing once it is gone.
 */
#include "workspace/ui/vl_debt_filter_panel.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/vl_debt_filter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tooltip arrives as its source text and is translated inside the callback, so that it can be
// set again in another language.
QToolButton *toolButton(const QString &name, const QString &icon, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(vlLineIcon(icon, QColor(0x0F, 0x76, 0x6E)));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    vlRetranslate(button, [button, tooltip] { button->setToolTip(vlTr(tooltip)); });
    return button;
}

// Starts hidden; render() shows it while the load it belongs to is running.
VlBusyRing *busyRing(const QString &name)
{
    auto *ring = new VlBusyRing;
    ring->setObjectName(name);
    ring->hide();
    return ring;
}

// A framed field as tall as a value list: its caption over the control and its buttons.
QFrame *fieldBox(const QString &caption, int width, const QList<QWidget *> &row)
{
    // The style names the box by its object name. A plain QFrame rule would also match the
    // caption, since QLabel is a QFrame, and draw a border around it.
    auto *box = new QFrame;
    box->setObjectName(u"debt-filter-box"_s);
    box->setStyleSheet(u"QFrame#debt-filter-box { border: 1px solid #9CA3AF; border-radius: 6px; background: white; }"
                       u"QFrame#debt-filter-box:disabled { background: #F3F4F6; }"_s);
    box->setFixedWidth(width);
    box->setMinimumHeight(56);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 4, 4, 4);
    layout->setSpacing(0);
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #6B7280; font-size: 11px; border: none;"_s);
    vlRetranslate(label, [label, caption] { label->setText(vlTr(caption)); });
    layout->addWidget(label);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    // The first widget is the control and takes the spare width; the buttons after it keep their
    // own size.
    for (QWidget *widget : row)
        line->addWidget(widget, widget == row.first() ? 1 : 0, Qt::AlignVCenter);
    layout->addLayout(line);
    return box;
}

// Puts the refresh button and the ring beside a field that draws its own frame, where fieldBox()
// would add a second one. The width covers all three.
QWidget *besideButton(QWidget *field, QToolButton *button, VlBusyRing *busy, int width)
{
    auto *holder = new QWidget;
    holder->setFixedWidth(width);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(field, 1);
    line->addWidget(button, 0, Qt::AlignVCenter);
    line->addWidget(busy, 0, Qt::AlignVCenter);
    return holder;
}

QLineEdit *dateEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    // The box around the field draws the border.
    edit->setFrame(false);
    edit->setInputMethodHints(Qt::ImhDate | Qt::ImhPreferNumbers);
    edit->setStyleSheet(u"border: none;"_s);
    return edit;
}

} // namespace

VlDebtFilterPanel::VlDebtFilterPanel(VlDebtFilter *filter, QWidget *parent) : QWidget(parent), _filter(filter)
{
    setObjectName(u"debt-filter-panel"_s);
    auto *content = new QWidget;
    auto *wrap = new VlFlowLayout(content);

    // The handlers below copy this guarded pointer, which turns null when the filter is destroyed.
    QPointer<VlDebtFilter> state(filter);
    // Starts without a value, entries or a handler; render() supplies all three from the filter.
    _entity = new VlValueList(vlTrNoop(u"Entidade"_s), std::nullopt, {}, {});
    _entityRefresh = toolButton(u"debt-filter-entity-refresh"_s, u"refresh"_s, vlTrNoop(u"Atualizar entidades"_s));
    _entityBusy = busyRing(u"debt-filter-entity-busy"_s);
    connect(_entityRefresh, &QToolButton::clicked, this, [state] {
        if (state)
            VlDebtFilter::start(state->_prepareDebtDocuments());
    });
    wrap->addWidget(besideButton(_entity, _entityRefresh, _entityBusy, 300));

    _address = new QComboBox;
    _address->setObjectName(u"debt-filter-address"_s);
    _address->setFrame(false);
    _addressRefresh = toolButton(u"debt-filter-address-refresh"_s, u"refresh"_s, vlTrNoop(u"Atualizar moradas"_s));
    _addressBusy = busyRing(u"debt-filter-address-busy"_s);
    // activated comes only from the user's choice, so the selection that render() sets does not
    // return here as a new one. The item's data is the address code, and its text is only for
    // display.
    connect(_address, &QComboBox::activated, this, [this, state](int index) {
        if (state)
            state->setAddress(_address->itemData(index).toString());
    });
    // Loads the addresses of the customer chosen at the moment of the click, not of the one known
    // when the panel was built.
    connect(_addressRefresh, &QToolButton::clicked, this, [state] {
        if (state)
            VlDebtFilter::start(state->_loadDebtAddresses(state->entity().trimmed()));
    });
    wrap->addWidget(fieldBox(vlTrNoop(u"Morada"_s), 280, {_address, _addressRefresh, _addressBusy}));

    // Builds one end of the period. The field and its button are passed by reference because the
    // lambda creates them and stores them in the members; start selects which date of the filter
    // they change.
    const auto dateField = [this, state, wrap](QLineEdit *&edit, QToolButton *&pick, const QString &name,
                                               const QString &caption, bool start) {
        edit = dateEdit(name);
        pick = toolButton(name + u"-pick"_s, u"calendar"_s, vlTrNoop(u"Escolher data"_s));
        // textEdited reports typing only, so a text that render() sets is not sent back to the
        // filter.
        connect(edit, &QLineEdit::textEdited, this, [state, start](const QString &text) {
            if (!state)
                return;
            if (start)
                state->setStartDate(text);
            else
                state->setEndDate(text);
        });
        connect(pick, &QToolButton::clicked, this, [this, start] { pickDate(start); });
        wrap->addWidget(fieldBox(caption, 150, {edit, pick}));
    };
    dateField(_start, _startPick, u"debt-filter-start"_s, vlTrNoop(u"Data inicial"_s), true);
    dateField(_end, _endPick, u"debt-filter-end"_s, vlTrNoop(u"Data final"_s), false);

    _view = new VlValueList(vlTrNoop(u"Ver"_s), filter->view(), {}, [state](const QString &value) {
        if (state)
            state->setView(value);
    });
    _view->setFixedWidth(150);
    wrap->addWidget(_view);
    _currency = new VlValueList(vlTrNoop(u"Moeda"_s), u"EUR"_s, {}, [state](const QString &value) {
        if (state)
            state->setCurrency(value);
    });
    _currency->setFixedWidth(150);
    wrap->addWidget(_currency);

    _search = vlButton(vlTrNoop(u"Pesquisar"_s), true);
    _search->setObjectName(u"debt-filter-search"_s);
    connect(_search, &QPushButton::clicked, this, [state] {
        if (state)
            VlDebtFilter::start(state->reload());
    });
    auto *searchHolder = new QWidget;
    auto *searchLine = new QVBoxLayout(searchHolder);
    searchLine->setContentsMargins(0, 10, 0, 10);
    searchLine->addWidget(_search);
    wrap->addWidget(searchHolder);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VlPaper(content));

    // Changes go through renderSoon(), so several in one turn cost one redraw.
    connect(filter, &VlDebtFilter::changed, this, &VlDebtFilterPanel::renderSoon);
    vlRetranslate(this, [this] { render(); });
}

void VlDebtFilterPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs at every showing, not just the first, so the customers are read again each time the
    // panel comes back.
    VlDebtFilter::start(_filter->_loadDebtEntities());
}

void VlDebtFilterPanel::renderSoon()
{
    // One render per turn of the event loop, never inside the callback of a field it redraws.
    _render.request();
}

// Redraws the fields from the filter. It must not start a load or change the filter, since a
// change would ask for another render.
void VlDebtFilterPanel::render()
{
    // An entity of spaces alone counts as no customer chosen.
    const QString customer = _filter->entity().trimmed();
    const bool chosen = !customer.isEmpty();

    QList<VlValueListItem> customers;
    for (const VlLookupValue &pair : _filter->entities())
        customers.append({pair.code, pair.description});
    _entity->rebuild(chosen ? std::optional<QString>(customer) : std::nullopt, customers);
    const bool entitiesLoading = _filter->entitiesLoading();
    QPointer<VlDebtFilter> state(_filter);
    // While the customers load, the list has no handler, so a choice made then starts nothing. The
    // handler is put back by the render that finds the load ended.
    if (entitiesLoading)
        _entity->setOnChanged({});
    else
        _entity->setOnChanged([state](const QString &code) {
            if (state)
                VlDebtFilter::start(state->_changeDebtEntity(code));
        });
    _entityRefresh->setVisible(!entitiesLoading);
    _entityBusy->setVisible(entitiesLoading);

    {
        // Refilling the box emits currentIndexChanged several times; the blocker keeps these
        // passing states from any listener until the block ends.
        const QSignalBlocker block(_address);
        _address->clear();
        // "%" is the code that stands for all addresses, and findData() below finds it like any
        // other.
        _address->addItem(vlTr(u"Todas"_s), u"%"_s);
        for (const VlLookupValue &pair : _filter->addresses())
            _address->addItem(pair.description, pair.code);
        // The address code shows as it is, also when the list does not hold it.
        int index = _address->findData(_filter->address());
        // With "Todas" and two addresses in the box, an unknown code is added as the fourth item
        // and selected at index 4 - 1 = 3.
        if (index < 0) {
            _address->addItem(_filter->address(), _filter->address());
            index = _address->count() - 1;
        }
        _address->setCurrentIndex(index);
    }
    const bool addressesLoading = _filter->addressesLoading();
    // An address can be chosen only for a customer and only when its list is complete. The refresh
    // button below needs just the customer, as it is hidden during a load.
    _address->setEnabled(!addressesLoading && chosen);
    _addressRefresh->setVisible(!addressesLoading);
    _addressRefresh->setEnabled(chosen);
    _addressBusy->setVisible(addressesLoading);

    // Typing is not echoed back: only a value set by the code replaces the text.
    if (_start->text() != _filter->startDate())
        _start->setText(_filter->startDate());
    // Setting the text also moves the cursor to the end, which would disturb someone typing in the
    // middle of the date.
    if (_end->text() != _filter->endDate())
        _end->setText(_filter->endDate());

    // This field and the currency each offer a single entry; they are rebuilt so that its text
    // follows the language.
    _view->rebuild(_filter->view(), {{u"Documentos"_s, vlTr(u"Documentos"_s)}});
    _currency->rebuild(u"EUR"_s, {{u"EUR"_s, vlTr(u"Euro"_s)}});
}

// Opens the date dialog for one end of the period and writes the choice to the filter; the field
// shows it at the next render.
void VlDebtFilterPanel::pickDate(bool start)
{
    // The panel and the flag are parameters, not captures: a coroutine copies its parameters into
    // its frame, while the captures would die with the temporary lambda at the first suspension.
    VlDebtFilter::start([](QPointer<VlDebtFilterPanel> self, bool isStart) -> QCoro::Task<> {
        const QString text = isStart ? self->_filter->startDate() : self->_filter->endDate();
        // A text that is not a full date, such as "2024-02-30" or a half-typed one, is invalid
        // here, and the dialog opens on today.
        const QDate given = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
        const auto picked = co_await VlDateDialog::pick(self, given.isValid() ? given : VlClock::current().today(),
                                                        QDate(1900, 1, 1), QDate(2100, 1, 1));
        // The panel may have been destroyed while the dialog was open, and a dialog that was
        // cancelled gives no date.
        if (!self || !picked)
            co_return;
        const QString chosen = picked->toString(u"yyyy-MM-dd"_s);
        // The second argument sets a picked date apart from a typed one, which is passed without
        // it.
        if (isStart)
            self->_filter->setStartDate(chosen, true);
        else
            self->_filter->setEndDate(chosen, true);
    }(this, start));
}
