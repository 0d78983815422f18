/*
 * Puts the delivery page on a scaled canvas and ties its widgets to ClassicDeliveryController.
 * Typing, Enter, the buttons and a tapped row go to the controller; its signals come back to
 * refill the address field, feed the map panel, show a snack bar and redraw the list and message.
 * The map lies over the canvas instead of in it, so each resize places it again. The first show
 * starts the load. Leaving by the button, by Escape or by destruction emits finished once, which
 * ends the wait in open().
 */
#include "classic_delivery_screen.h"

#include "classic_art.h"
#include "classic_brand_header.h"
#include "classic_buttons.h"
#include "classic_canvas_view.h"
#include "classic_list_rows.h"
#include "classic_page_answer.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_snack_bar.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"
#include "pos/core/ui/pos_loading_gif.h"
#include "pos/screens/classic_delivery.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScroller>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString greySprite = u"pos_botoes_cinza_peq.png"_s;

QString ui(const QString &key)
{
    return PosText::of().ui(key);
}

QLabel *text(QWidget *parent, const QRect &rect, double size, bool bold, const QString &value = {})
{
    auto *label = new QLabel(value, parent);
    label->setGeometry(rect);
    label->setFont(ClassicArt::font(size, bold));
    label->setTextFormat(Qt::PlainText);
    // Callers that need another colour replace this whole sheet, so they have to repeat the
    // transparent background.
    label->setStyleSheet(u"color: #2f3e52; background: transparent;"_s);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

ClassicButton *button(QWidget *parent, const QString &label, const QRect &rect, double size = 12)
{
    auto *b = new ClassicButton(label, greySprite, size, parent);
    b->setGeometry(rect);
    return b;
}

} // namespace

ClassicDeliveryMap::ClassicDeliveryMap(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"delivery-map"_s);
    // A plain QWidget subclass paints no style sheet background without this attribute; the id
    // selector keeps the white off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#delivery-map { background: white; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _hint = new QLabel(ui(u"addressMapHint"_s), this);
    _hint->setObjectName(u"delivery-map-hint"_s);
    _hint->setTextFormat(Qt::PlainText);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    _hint->setFont(ClassicArt::font(14));
    _hint->setStyleSheet(u"color: #2f3e52;"_s);
    layout->addWidget(_hint);
}

void ClassicDeliveryMap::setAddress(const QString &address)
{
    // The same address is skipped only when a view already shows it or it is empty. When no view
    // could be made, _view stays null, so setting that address again makes another attempt.
    if (address == _address && (_view || address.isEmpty()))
        return;
    _address = address;
    if (_view) {
        QWidget *old = _view->widget();
        // The pointer is cleared before the widget is let go, so webView() stops returning the old
        // view at once. The widget itself is deleted from the event loop, not in the middle of an
        // event it may be handling.
        _view = nullptr;
        if (old)
            old->deleteLater();
    }
    if (_address.isEmpty()) {
        _hint->setText(ui(u"addressMapHint"_s));
        _hint->show();
        return;
    }
    WebViewFactory *factory = PlatformRegistry::webViewFactory();
    WebView *view = nullptr;
    // A missing factory, a factory that throws and a view without a widget all end in the same
    // place: the address shown as text in the hint label.
    try {
        view = factory ? factory->create(this) : nullptr;
    } catch (...) {
        view = nullptr;
    }
    if (!view || !view->widget()) {
        // Without a web engine the located address is at least shown as text.
        _hint->setText(_address);
        _hint->show();
        return;
    }
    const ClassicMapsSettings &maps = ClassicMapsSettings::current();
    // Set before setHtml(), so the host is already known to the view when its page starts to load.
    view->keepOnHost(maps.host);
    view->setHtml(maps.mapHtml(_address), QUrl());
    _view = view;
    // A hidden widget takes no room in the layout, so the web view gets the whole panel. The hint
    // is kept for the next empty address.
    _hint->hide();
    layout()->addWidget(view->widget());
    view->widget()->show();
}

// The session and customer are moved into the controller, so the body must read them through the
// controller, as it does for the entity text. The widgets that render() and resizeEvent() use have
// to exist before either runs.
ClassicDeliveryScreen::ClassicDeliveryScreen(GlobalData session, std::optional<PosEntitySearchResult> customer,
                                             QWidget *parent)
    : QWidget(parent), _controller(new ClassicDeliveryController(std::move(session), std::move(customer), this))
{
    setObjectName(u"classic-delivery-screen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#classic-delivery-screen { background: #3a3d42; }"_s);
    // Lets the page itself hold the keyboard focus, which is how Escape reaches keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);

    _view = new ClassicCanvasView(this);
    QWidget *c = _view->canvas();
    c->setObjectName(u"classic-delivery-canvas"_s);
    (new ClassicBrandHeader(c))->setGeometry(10, 4, 270, 70);
    auto *title = text(c, QRect(14, 62, 250, 15), 12, false, ui(u"delivery"_s));
    title->setObjectName(u"delivery-title"_s);
    title->setStyleSheet(u"color: #dfe6ef; background: transparent;"_s);
    ClassicButton *back = button(c, ui(u"back"_s), QRect(284, 20, 175, 45), 14);
    back->setObjectName(u"delivery-back"_s);
    connect(back, &QAbstractButton::clicked, this, &ClassicDeliveryScreen::leave);
    QLabel *heading = text(c, QRect(515, 35, 260, 28), 22, true, ui(u"deliveryAddress"_s));
    heading->setObjectName(u"delivery-heading"_s);
    // On the page's dark top band, as the user line on the brand strip.
    heading->setStyleSheet(u"color: #dfe6ef; background: transparent;"_s);
    text(c, QRect(20, 105, 90, 20), 12, true, ui(u"entity"_s));
    _entity = text(c, QRect(120, 101, 720, 28), 18, true, _controller->_entityText());
    _entity->setObjectName(u"delivery-entity"_s);
    text(c, QRect(20, 145, 90, 20), 12, true, ui(u"address"_s));

    _address = new QLineEdit(c);
    _address->setObjectName(u"delivery-address"_s);
    _address->setGeometry(120, 138, 470, 30);
    _address->setFont(ClassicArt::font(14));
    _address->setFrame(false);
    _address->setStyleSheet(u"QLineEdit { background: white; border-radius: 5px; padding: 0 4px; color: #1d2733; }"_s);
    // textEdited fires for the user's typing only. The setText() driven by addressTextSet
    // therefore does not come back to the controller as a new edit.
    connect(_address, &QLineEdit::textEdited, _controller, &ClassicDeliveryController::_addressChanged);
    connect(_address, &QLineEdit::returnPressed, _controller, &ClassicDeliveryController::_locate);
    connect(_controller, &ClassicDeliveryController::addressTextSet, _address, &QLineEdit::setText);

    ClassicButton *locate = button(c, ui(u"locate"_s), QRect(610, 138, 110, 30));
    locate->setObjectName(u"delivery-locate"_s);
    connect(locate, &QAbstractButton::clicked, _controller, &ClassicDeliveryController::_locate);
    ClassicButton *clear = button(c, ui(u"clear"_s), QRect(735, 138, 110, 30));
    clear->setObjectName(u"delivery-clear"_s);
    connect(clear, &QAbstractButton::clicked, _controller, &ClassicDeliveryController::clear);
    auto *separator = new QWidget(c);
    separator->setGeometry(20, 190, 870, 1);
    separator->setStyleSheet(u"background: rgba(47, 62, 82, 90);"_s);

    _addresses = new QListWidget(c);
    _addresses->setObjectName(u"delivery-addresses"_s);
    _addresses->setGeometry(20, 205, 285, 330);
    _addresses->setFrameShape(QFrame::NoFrame);
    _addresses->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _addresses->setStyleSheet(u"QListWidget { background: transparent; }"
                              u" QListWidget::item { border-bottom: 1px solid rgba(47, 62, 82, 60); }"_s);
    QScroller::grabGesture(_addresses->viewport(), QScroller::LeftMouseButtonGesture);
    // The row number serves as the address index: render() adds the rows in the order of the
    // controller's addresses, without skipping one.
    connect(_addresses, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { _controller->pick(_addresses->row(item)); });

    // Over the canvas, not in it: a web view cannot draw inside the scaled scene.
    _map = new ClassicDeliveryMap(this);
    connect(_controller, &ClassicDeliveryController::mapAddressChanged, _map, &ClassicDeliveryMap::setAddress);

    ClassicButton *maps = button(c, ui(u"openGoogleMaps"_s), QRect(735, 545, 200, 30));
    maps->setObjectName(u"delivery-open-maps"_s);
    // Sends what the field holds at the moment of the tap, which may differ from the address last
    // shown on the map.
    connect(maps, &QAbstractButton::clicked, this, [this] { (void)_controller->_openMaps(_address->text()); });

    auto *spinner = new PosLoadingGif(40, c);
    spinner->setGeometry(120, 255, 40, 40);
    spinner->setObjectName(u"delivery-progress"_s);
    _progress = spinner;
    _message = text(c, QRect(20, 545, 690, 25), 14, true);
    _message->setObjectName(u"delivery-message"_s);
    _view->embed();
    // Needs both _view and _map, so it cannot run earlier in the constructor.
    placeMap();

    _snackBar = new VlSnackBar(this);
    connect(_controller, &ClassicDeliveryController::snackBar, _snackBar, &VlSnackBar::showText);
    connect(_controller, &ClassicDeliveryController::changed, this, &ClassicDeliveryScreen::render);
    // Shows the controller's starting state; later redraws come from its changed signal.
    render();
}

// A page destroyed with its window still has to release the caller waiting in open(). After a
// normal leave the _finished flag makes this call do nothing.
ClassicDeliveryScreen::~ClassicDeliveryScreen()
{
    leave();
}

QWidget *ClassicDeliveryScreen::canvas() const
{
    return _view->canvas();
}

// A widget can be shown more than once, for instance after being hidden; _started keeps the load
// to the first time. The task is dropped and runs on by itself.
void ClassicDeliveryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    (void)_controller->_load();
}

void ClassicDeliveryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The view takes its new size first, because placeMap() maps through the scale that results.
    _view->place(rect());
    placeMap();
    _snackBar->place();
}

// Turns the design rectangle into page coordinates in two steps: scene to view, then view to page
// by adding the view's position, since the map is a child of the page. At double scale with no
// scroll offset, left 325 becomes 650; a view lying 100 to the right puts the map at 750.
void ClassicDeliveryScreen::placeMap()
{
    const QRect onView = _view->mapFromScene(QRectF(325, 205, 610, 330)).boundingRect();
    _map->setGeometry(onView.translated(_view->pos()));
    // The map shares its parent with the canvas view and must stay above it to be seen.
    _map->raise();
}

void ClassicDeliveryScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClassicDeliveryScreen::leave()
{
    if (_finished)
        return;
    // Set before the signal goes out, so a handler that calls leave() again, or the destructor
    // later, emits nothing more.
    _finished = true;
    hide();
    Q_EMIT finished(std::nullopt);
}

// Rebuilds the list from nothing on each change; clear() drops the old items together with their
// cell widgets. The spinner and the message exclude each other: while loading, a message is kept
// hidden.
void ClassicDeliveryScreen::render()
{
    const bool loading = _controller->loading();
    _progress->setVisible(loading);
    _message->setText(_controller->message());
    _message->setVisible(!loading && !_controller->message().isEmpty());
    _addresses->clear();
    for (const ClassicDeliveryAddress &entry : _controller->addresses()) {
        auto *item = new QListWidgetItem(_addresses);
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(6, 4, 6, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(entry.address, cell);
        title->setTextFormat(Qt::PlainText);
        title->setFont(ClassicArt::font(16, true));
        title->setStyleSheet(u"color: #2f3e52;"_s);
        title->setWordWrap(true);
        texts->addWidget(title);
        // An address without a code gets no second line, and the lower starting height set further
        // down matches that.
        if (!entry.code.isEmpty()) {
            auto *code = new QLabel(vlTr(u"Morada"_s) + u' ' + entry.code, cell);
            code->setTextFormat(Qt::PlainText);
            code->setFont(ClassicArt::font(12));
            code->setStyleSheet(u"color: #5b6675;"_s);
            texts->addWidget(code);
        }
        row->addLayout(texts, 1);
        auto *pin = new QLabel(cell);
        pin->setPixmap(vlLineIcon(u"map-pin"_s, QColor(0x2f, 0x3e, 0x52)).pixmap(22, 22));
        row->addWidget(pin);
        // Taps on the labels fall through towards the list, whose itemClicked picks the address.
        for (QLabel *label : cell->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Width 0 asks for no room sideways. The height is also the row's least from then on:
        // fitToWidth() below passes 40, yet a row with a code stays at 54 or more.
        item->setSizeHint(QSize(0, entry.code.isEmpty() ? 40 : 54));
        _addresses->setItemWidget(item, cell);
    }
    // Runs after every cell is in place, because items without a widget are skipped when heights
    // are worked out.
    ClassicListRows::fitToWidth(_addresses, 40);
}

// The page covers the window of host, not host alone. Without a host there is nothing to cover and
// the task ends at once. As host is also passed as the opener, its destruction hides the page and
// ends the wait.
QCoro::Task<> ClassicDeliveryScreen::open(QWidget *host, GlobalData session,
                                          std::optional<PosEntitySearchResult> customer)
{
    if (!host)
        co_return;
    auto *page = new ClassicDeliveryScreen(std::move(session), std::move(customer), host->window());
    auto answering = classicPageAnswer(page, host);
    co_await std::move(answering);
}
