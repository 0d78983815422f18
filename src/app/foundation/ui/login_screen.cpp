/*
 * Shows either the start-up splash or the sign-in form, following the state of a LoginController.
 * The constructor builds the widgets, gives the controller the callbacks that open the next page,
 * connects its signals and only then starts reading the configuration. Typed text goes from the
 * fields to the controller, and its signals lead back to render(), refillFields() and
 * showFieldMessages(), which copy its state into the widgets. The screen itself keeps only view
 * state, such as whether the password is hidden, whether field messages are on and which layout
 * applies.
 */
#include "login_screen.h"

#include "app_startup_splash.h"
#include "foundation/connections/login_controller.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "sign_in_routes.h"
#include "velmora_login_footer.h"
#include "vl_busy_ring.h"
#include "vl_line_icons.h"
#include "vl_navigator.h"
#include "vl_theme.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The comparison in applyWidth() is strict: at 756 the logo still sits above the form, at 757
// beside it.
constexpr int wideBreakpoint = 756;
// Icons are drawn, never font glyphs a machine may lack.
const QColor fieldIconColour(0x45, 0x5a, 0x64);

// The edition logo cut to a circle inside a white ring, composed pixel by pixel: a painter
// drawing the picture through a round clip hands the spans to a pool of threads, one per
// core, each with its own stack and heap arena, for a picture this small.
QPixmap circularLogo(int diameter, qreal ratio)
{
    // Everything below is in device pixels: a diameter of 242 at ratio 1.5 gives a side of 363 and
    // a ring of about 14.5.
    const int side = qRound(diameter * ratio);
    const qreal ring = side * 0.04;
    const QRect inner = QRectF(ring, ring, side - 2 * ring, side - 2 * ring).toRect();
    // Decoded straight at the drawn size: the full picture is never held in memory.
    // A PNG by name, read by Qt's own reader: guessing would load every image plugin to ask each.
    QImageReader reader(u":/assets/logo-pardeno.png"_s, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(inner.size());
    QImage picture = reader.read();
    // The loop reads pixels as QRgb with alpha not yet multiplied in, so paletted, premultiplied
    // and other formats are converted first. RGB32 can stay, as its alpha byte reads as opaque.
    if (!picture.isNull() && picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    const qreal centre = side / 2.0;
    const qreal outerRadius = centre;
    const qreal innerRadius = inner.width() / 2.0;
    const QPointF innerCentre = QRectF(inner).center();
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Coverage of the pixel by each circle, with a one-pixel soft edge.
            const qreal outer =
                std::clamp(outerRadius - std::hypot(x + 0.5 - centre, y + 0.5 - centre) + 0.5, 0.0, 1.0);
            // The distance is taken from the pixel's centre: half a pixel or more inside the edge
            // gives 1, exactly on it 0.5, and half a pixel or more outside 0.
            const qreal within = std::clamp(
                innerRadius - std::hypot(x + 0.5 - innerCentre.x(), y + 0.5 - innerCentre.y()) + 0.5, 0.0, 1.0);
            const int px = x - inner.x();
            const int py = y - inner.y();
            QRgb source = qRgb(255, 255, 255);
            // The bounds matter because rounding can let the circle reach past the picture. They
            // also cover a picture that failed to load: its width is 0, so the source stays white
            // and a plain white disc results.
            if (within > 0 && px >= 0 && py >= 0 && px < picture.width() && py < picture.height()) {
                const QRgb p = reinterpret_cast<const QRgb *>(picture.constScanLine(py))[px];
                // A transparent part of the picture shows the white ring's colour behind it.
                const qreal a = qAlpha(p) / 255.0;
                // Blends the pixel over white by its alpha: a black pixel with alpha 128 becomes a
                // grey of 127.
                source = qRgb(qRound(qRed(p) * a + 255 * (1 - a)), qRound(qGreen(p) * a + 255 * (1 - a)),
                              qRound(qBlue(p) * a + 255 * (1 - a)));
            }
            // Fades the picture into the white ring by its coverage, then scales by the outer
            // coverage because the output format is premultiplied. A red of 100 with within 0.5
            // and outer 1 gives 177.5, stored as 178.
            const auto mix = [&](int picked) { return (picked * within + 255 * (1 - within)) * outer; };
            line[x] = qRgba(qRound(mix(qRed(source))), qRound(mix(qGreen(source))), qRound(mix(qBlue(source))),
                            qRound(255 * outer));
        }
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(out));
    // Without the ratio the pixmap would be laid out at its device size: 484 pixels at ratio 2
    // have to take up 242.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The page behind the form; the footer shows its colour.
class LoginPage : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VlTheme::page); }
};

// The card holding the logo and the form: a rounded, outlined panel fading from the seed
// colour to white.
class LoginCard : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, VlTheme::seed);
        fade.setColorAt(1, Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(fade);
        // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The saved connections, drawn as a themed field by itself: a style given to a combo box
// afterwards makes it build its list's popup at once.
class ConnectionBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        VlTheme::drawField(&p, rect(), hasFocus());
        QStyleOption arrow(option);
        const int side = height() / 3;
        // The arrow's side is a third of the height and it ends 12 from the right edge. At height
        // 44 the side is 14, the arrow starts at width - 26 and y 15, and the text below gives up
        // 15 + 14 = 29 on the right so that it does not run under it.
        arrow.rect = QRect(width() - 12 - side, (height() - side) / 2, side, side);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
        const QRect text = VlTheme::fieldContents(rect(), false).adjusted(0, 0, -(15 + side), 0);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading,
                   VlTextFit::elided(fontMetrics(), currentText(), Qt::ElideRight, text.width()));
    }
};

// Colours a label through its palette, in keeping with the screen's avoidance of style sheets;
// WindowText is the role a QLabel draws its text with.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Qt shows or hides a scroll area's bars on the turn after a resize, so the first frame at a
// new size painted bars that were about to go; laying the children out again within the
// resize settles them before anything is painted.
class SettledScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // Passing back the same margins looks idle, but the setter lays out the children at once
        // even when nothing changed. It has to follow the base handler, which works with the new
        // size.
        setViewportMargins(viewportMargins());
    }
};

} // namespace

LoginScreen::LoginScreen(VelmoraService *service, QWidget *parent)
    : QWidget(parent), _controller(new LoginController(service, this))
{
    setObjectName(u"login-screen"_s);
    // The widgets must exist before anything below, since render(), retranslate() and the signal
    // handlers use them without checking.
    build();

    // A route with nothing plugged in opens nothing: the form comes back as after a sign-out.
    _controller->openCompanyWorkspace = [this](CompanySignIn request) -> QCoro::Task<> {
        QPointer<VlNavigator> navigator = VlNavigator::of(this);
        QWidget *page = SignInRoutes::companyWorkspace(std::move(request));
        // Either may be null: the page when no route provides one, the navigator when none is
        // found or it went away while the page was being made, which the QPointer notices. The
        // page has not been handed to anyone yet, so it is deleted here; deleting a null one does
        // nothing.
        if (!page || !navigator) {
            delete page;
            co_return;
        }
        co_await navigator->push(page);
    };
    // Follows the same pattern as the company workspace above. The session is moved into the page,
    // so it must not be used here afterwards.
    _controller->openWorkspace = [this](VelmoraService *svc, VelmoraSession session) -> QCoro::Task<> {
        QPointer<VlNavigator> navigator = VlNavigator::of(this);
        QWidget *page = SignInRoutes::workspace(svc, std::move(session));
        if (!page || !navigator) {
            delete page;
            co_return;
        }
        co_await navigator->push(page);
    };
    _controller->openConfiguration = [this]() -> QCoro::Task<> {
        QPointer<VlNavigator> navigator = VlNavigator::of(this);
        QWidget *page = SignInRoutes::configScreen();
        if (!page || !navigator) {
            delete page;
            co_return;
        }
        co_await navigator->push(page);
    };

    connect(_controller, &LoginController::changed, this, &LoginScreen::render);
    connect(_controller, &LoginController::fieldsRefilled, this, &LoginScreen::refillFields);
    connect(_controller, &LoginController::validationFailed, this, &LoginScreen::showFieldMessages);
    // The locale controller is shared by the program, so naming this screen as receiver matters:
    // the connection ends when the screen is destroyed.
    connect(&PosLocaleController::instance(), &PosLocaleController::currentChanged, this, &LoginScreen::retranslate);

    retranslate();
    render();
    // Reading starts once the screen exists, at once: settings read without waiting show the
    // form in the first frame. A task dropped here runs on by itself.
    auto task = _controller->loadConfiguration();
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::build()
{
    // Drawn without style sheets (see VlTheme), and each widget made inside its parent: a widget
    // moved under another gets a style change, and a combo box answers one by building its
    // list's popup, a view that would then load with the screen (about 0.9 MB) instead of when
    // the list is first opened.
    _stack = new QStackedLayout(this);
    _splash = new AppStartupSplash;
    _stack->addWidget(_splash);

    _page = new LoginPage(this);
    _page->setObjectName(u"login-page"_s);
    auto *pageLayout = new QVBoxLayout(_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new SettledScrollArea(_page);
    // Lets the holder fill the viewport, which is what allows the grid to centre the card in a
    // large window; in a small one the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *holder = new QWidget(scroll->viewport());
    auto *centre = new QGridLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);

    _card = new LoginCard(holder);
    _card->setObjectName(u"login-card"_s);
    _card->setContentsMargins(1, 1, 1, 1); // inside the outline
    _cardLayout = new QBoxLayout(QBoxLayout::LeftToRight, _card);
    _cardLayout->setContentsMargins(40, 40, 40, 40);
    _cardLayout->setSpacing(64);

    _logo = new QLabel(_card);
    _logo->setObjectName(u"login-logo"_s);
    _logo->setAccessibleName(u"Velmora Desk"_s);
    _logo->setAlignment(Qt::AlignCenter);
    _cardLayout->addWidget(_logo, 0, Qt::AlignCenter);

    auto *form = new QWidget(_card);
    form->setObjectName(u"login-form"_s);
    form->setMaximumWidth(390);
    auto *column = new QVBoxLayout(form);
    column->setSpacing(10);

    _heading = new QLabel(u"Velmora Desk"_s, form);
    _heading->setObjectName(u"login-heading"_s);
    QFont headingFont = _heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 2.0);
    headingFont.setBold(true);
    _heading->setFont(headingFont);
    setTextColour(_heading, Qt::white);
    column->addWidget(_heading);

    _connectionRow = new QWidget(form);
    auto *connectionLayout = new QHBoxLayout(_connectionRow);
    connectionLayout->setContentsMargins(0, 0, 0, 0);
    _connection = new ConnectionBox(_connectionRow);
    _connection->setObjectName(u"login-connection"_s);
    _connection->setMinimumHeight(44);
    _connectionSettings = new QToolButton(_connectionRow);
    _connectionSettings->setObjectName(u"login-connection-settings"_s);
    _connectionSettings->setIcon(vlLineIcon(u"settings"_s, fieldIconColour));
    _connectionSettings->setMinimumSize(44, 44);
    connectionLayout->addWidget(_connection, 1);
    connectionLayout->addWidget(_connectionSettings);
    column->addWidget(_connectionRow);

    _user = new QLineEdit(form);
    _user->setObjectName(u"login-user"_s);
    _user->setMinimumHeight(44);
    VlTheme::usePlainLook(_user);
    // Hints for on-screen keyboards; they suggest a layout and switch off prediction and capitals
    // but do not validate what is entered.
    _user->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _user->addAction(vlLineIcon(u"mail"_s, fieldIconColour), QLineEdit::LeadingPosition);
    column->addWidget(_user);
    _userMessage = new QLabel(form);
    _userMessage->setObjectName(u"login-user-message"_s);
    setTextColour(_userMessage, VlTheme::error);
    column->addWidget(_userMessage);

    _password = new QLineEdit(form);
    _password->setObjectName(u"login-password"_s);
    _password->setMinimumHeight(44);
    VlTheme::usePlainLook(_password);
    _password->setEchoMode(QLineEdit::Password);
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase);
    _password->addAction(vlLineIcon(u"lock"_s, fieldIconColour), QLineEdit::LeadingPosition);
    _eye = _password->addAction(vlLineIcon(u"eye"_s, fieldIconColour), QLineEdit::TrailingPosition);
    _eye->setObjectName(u"login-password-eye"_s);
    column->addWidget(_password);
    _passwordMessage = new QLabel(form);
    _passwordMessage->setObjectName(u"login-password-message"_s);
    setTextColour(_passwordMessage, VlTheme::error);
    column->addWidget(_passwordMessage);

    _error = new QLabel(form);
    _error->setObjectName(u"login-error"_s);
    // Keeps the label from detecting rich text, so an error message containing markup is shown
    // literally.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    setTextColour(_error, VlTheme::error);
    column->addWidget(_error);

    _submit = new QPushButton(form);
    _submit->setObjectName(u"login-submit"_s);
    _submit->setMinimumHeight(48);
    VlTheme::usePlainLook(_submit);
    // A layout inside the button centres the busy ring over it. The button's own text is emptied
    // while busy, so the two do not overlap.
    auto *submitLayout = new QHBoxLayout(_submit);
    submitLayout->setContentsMargins(0, 0, 0, 0);
    _ring = new VlBusyRing(_submit);
    _ring->setObjectName(u"login-busy"_s);
    _ring->hide();
    submitLayout->addWidget(_ring, 0, Qt::AlignCenter);
    column->addWidget(_submit);

    _demo = new QPushButton(form);
    _demo->setObjectName(u"login-demo"_s);
    _demo->setMinimumHeight(44);
    VlTheme::usePlainLook(_demo);
    column->addWidget(_demo);

    _configure = new QPushButton(form);
    _configure->setObjectName(u"login-configure"_s);
    _configure->setMinimumHeight(44);
    VlTheme::usePlainLook(_configure);
    _configure->setIcon(vlLineIcon(u"settings"_s, fieldIconColour));
    column->addWidget(_configure);

    _cardLayout->addWidget(form, 1);
    centre->addWidget(_card, 0, 0, Qt::AlignCenter);
    scroll->setWidget(holder);
    pageLayout->addWidget(scroll, 1);
    pageLayout->addWidget(new VelmoraLoginFooter(_page));
    _stack->addWidget(_page);

    // textEdited fires for the user's edits but not for setText(), so refillFields() can write
    // controller values into the fields without sending them back. Once messages have been shown,
    // each edit refreshes them.
    connect(_user, &QLineEdit::textEdited, this, [this](const QString &text) {
        _controller->setUser(text);
        if (_showFieldMessages)
            showFieldMessages();
    });
    connect(_password, &QLineEdit::textEdited, this, [this](const QString &text) {
        _controller->setPassword(text);
        if (_showFieldMessages)
            showFieldMessages();
    });
    connect(_user, &QLineEdit::returnPressed, _password, qOverload<>(&QWidget::setFocus));
    connect(_password, &QLineEdit::returnPressed, this, [this] { startSignIn(false); });
    // Only the view changes here: the echo mode is switched, and retranslate() then updates the
    // icon and tooltip to offer the opposite action.
    connect(_eye, &QAction::triggered, this, [this] {
        _passwordHidden = !_passwordHidden;
        _password->setEchoMode(_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
        retranslate();
    });
    connect(_submit, &QPushButton::clicked, this, [this] { startSignIn(false); });
    connect(_demo, &QPushButton::clicked, this, [this] { startSignIn(true); });
    connect(_configure, &QPushButton::clicked, this, &LoginScreen::startConfigure);
    connect(_connectionSettings, &QToolButton::clicked, this, &LoginScreen::startConfigure);
    // activated reports a choice made by the user only; the refilling of the list in render()
    // therefore cannot start a change of connection.
    connect(_connection, &QComboBox::activated, this, &LoginScreen::startChooseConnection);
    // Applies a first layout for the initial width. The logo picture waits until the screen is
    // visible.
    applyWidth();
}

// Sets the texts that depend on the language and leaves what the user typed alone. It runs at
// construction, on a change of language and when the password is shown or hidden.
void LoginScreen::retranslate()
{
    _user->setPlaceholderText(vlTr(u"E-mail"_s));
    _password->setPlaceholderText(vlTr(u"Palavra passe"_s));
    _eye->setToolTip(_passwordHidden ? vlTr(u"Mostrar palavra-passe"_s) : vlTr(u"Ocultar palavra-passe"_s));
    // Copies the tooltip just set, so it has to come after the line above.
    _eye->setText(_eye->toolTip());
    _eye->setIcon(vlLineIcon(_passwordHidden ? u"eye"_s : u"eye-off"_s, fieldIconColour));
    _connectionSettings->setToolTip(vlTr(u"Configuração"_s));
    // The text stays empty while busy, as in render(); otherwise a language change during sign-in
    // would put it under the ring.
    _submit->setText(_controller->busy() ? QString() : vlTr(u"Entrar"_s));
    _demo->setText(vlTr(u"Demonstração"_s));
    _configure->setText(vlTr(u"Configuração"_s));
    _error->setText(_controller->errorText());
    // Without this condition a change of language would bring up messages on a form nobody has
    // submitted.
    if (_showFieldMessages)
        showFieldMessages();
}

// Rewrites the widgets' state from the controller without relying on what was shown before, so it
// can be called at any time. It leaves the user and password texts alone; refillFields() handles
// those.
void LoginScreen::render()
{
    _stack->setCurrentWidget(_controller->loading() ? static_cast<QWidget *>(_splash) : _page);
    const bool busy = _controller->busy();
    const bool canSignIn = _controller->canSignIn();

    const auto &connections = _controller->connectionConfig();
    _connectionRow->setVisible(_controller->showsConnectionChoice());
    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // passing changes from being signalled and lifts at the end of this scope.
        QSignalBlocker block(_connection);
        _connection->clear();
        for (const auto &c : connections.connections())
            _connection->addItem(c.description(), c.id());
        // Matches on the id stored as item data, not on the description, which need not be unique.
        // If the active id is not in the list, findData() gives -1 and nothing is selected.
        _connection->setCurrentIndex(_connection->findData(connections.active().id()));
    }
    _connection->setEnabled(!busy);
    _user->setEnabled(!busy);
    _password->setEnabled(!busy);
    _submit->setEnabled(canSignIn);
    _submit->setText(busy ? QString() : vlTr(u"Entrar"_s));
    _ring->setVisible(busy);
    _demo->setVisible(LoginController::demoAvailable());
    _demo->setEnabled(canSignIn);
    _configure->setEnabled(!busy);
    _error->setText(_controller->errorText());
    _error->setVisible(!_controller->error().isEmpty());
}

void LoginScreen::refillFields()
{
    _user->setText(_controller->user());
    _password->setText(_controller->password());
    // Writing the fields from code does not trigger the edit handlers, so messages already on show
    // are refreshed here.
    if (_showFieldMessages)
        showFieldMessages();
}

void LoginScreen::showFieldMessages()
{
    // Set on the first validation failure and not cleared by this class: from then on edits,
    // refills and language changes call this method again. A field without a message hides its
    // label, which gives the space back to the form.
    _showFieldMessages = true;
    _userMessage->setText(_controller->userMessage());
    _userMessage->setVisible(!_userMessage->text().isEmpty());
    _passwordMessage->setText(_controller->passwordMessage());
    _passwordMessage->setVisible(!_passwordMessage->text().isEmpty());
}

void LoginScreen::startSignIn(bool demo)
{
    // Both fields are read again because text set from code does not reach the controller through
    // the edit handlers. This must precede login(), which starts working from those values.
    _controller->setUser(_user->text());
    _controller->setPassword(_password->text());
    auto task = _controller->login(demo);
}

void LoginScreen::startConfigure()
{
    auto task = _controller->configure();
}

void LoginScreen::startChooseConnection(int index)
{
    // The id is read before the task starts, because a render() during the change rebuilds the
    // list and the index could then mean another entry.
    const QString id = _connection->itemData(index).toString();
    auto task = _controller->chooseConnection(id);
    // On failure the previous choice shows again.
    render();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first drawing of the logo happens here: the calls from build() and from a resize before
    // showing find the screen not yet visible.
    applyWidth();
}

void LoginScreen::applyWidth()
{
    const bool wide = width() > wideBreakpoint;
    const int logo = wide ? 242 : 190;
    // The logo is drawn once the form is on screen, for that screen's pixel ratio.
    if (isVisible()) {
        const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
        // Composing the logo walks over all its pixels, so it is repeated only when the diameter
        // or the pixel ratio differs from the last drawing.
        if (logo != _logoDiameter || ratio != _logoRatio) {
            _logo->setPixmap(circularLogo(logo, ratio));
            _logoDiameter = logo;
            _logoRatio = ratio;
        }
    }
    // This return comes after the logo block because the logo may still need drawing when the
    // layout is unchanged, as on first show. _layoutApplied lets the very first call through even
    // if _wide already happens to match.
    if (wide == _wide && _layoutApplied)
        return;
    _wide = wide;
    _layoutApplied = true;
    _logo->setFixedSize(logo, logo);
    _cardLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A width of 757 gives a 242 logo beside the form in a card of at most 1024; a width of 756
    // gives a 190 logo above it and at most 480.
    _card->setMaximumWidth(wide ? 1024 : 480);
}
