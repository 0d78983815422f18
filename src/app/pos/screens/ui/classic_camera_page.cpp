/*
 * Runs a full-window camera capture from the first show to a single answer. The first show event
 * starts the scanner, which gives either a session whose preview is laid in the stage, or no
 * session, in which case the scanner's own window is asked for codes in a loop. Both routes hand
 * captures to _onDetect(), where a subclass may call take(). A code taken, the back button and a
 * closed scanner window all end in finish(), which releases the camera before the answer goes out.
 */
#include "classic_camera_page.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "platform/barcode_scanner.h"
#include "platform/platform_registry.h"
#include "pos/screens/ui/classic_page_answer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int touch = 56;

const QString cameraUnavailable = u"A câmara não está disponível neste dispositivo."_s;

// The area under the title bar; it tells the page when its size changes so that the preview
// and the aiming frame follow it.
class ScannerStage : public QWidget
{
public:
    using QWidget::QWidget;
    // Called after the base class has handled a resize; it may be left unset.
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
};

// The aiming guide over the preview: a white rounded border. It takes no touches, so codes
// anywhere in the picture are read and taps go to the page.
class AimingFrame : public QWidget
{
public:
    AimingFrame(const QSize &size, QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        // A pen 3 pixels wide is centred on its path, so the rectangle is drawn in by half of
        // that, 1.5, on each side. On the widget's very edge the outer half of the line would be
        // clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14, 14);
    }
};

QToolButton *barButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setMinimumSize(touch, touch);
    // A tap on the bar leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    QFont f = button->font();
    f.setPixelSize(24);
    button->setFont(f);
    button->setStyleSheet(u"QToolButton { color: white; background: transparent; border: none; }"
                          u" QToolButton:checked { color: #ffd54f; }"
                          u" QToolButton:disabled { color: #6b6b6b; }"_s);
    return button;
}

} // namespace

// Only builds the page: the camera is not touched until the first show event, which uses the
// formats kept here.
ClassicCameraPage::ClassicCameraPage(const QString &titleText, const QString &hint, BarcodeScanner::Formats formats,
                                     QSize frame, QWidget *parent)
    : QWidget(parent), _formats(formats)
{
    const PosText text = PosText::of();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"scanner-bar"_s);
    bar->setAutoFillBackground(true);
    bar->setPalette(pal);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    _back = barButton(QString(), text.ui(u"back"_s), bar);
    // A drawn sign as large as the bar's other signs: the "‹" glyph was a few pixels wide.
    _back->setIcon(vlLineIcon(u"back"_s, Qt::white));
    _back->setIconSize(QSize(24, 24));
    _back->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _back->setObjectName(u"back"_s);
    connect(_back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    barLayout->addWidget(_back);
    auto *title = new QLabel(titleText, bar);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(u"scanner-title"_s);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(u"color: white;"_s);
    barLayout->addWidget(title, 1);
    _torch = barButton(u"ϟ"_s, text.ui(u"flash"_s), bar);
    _torch->setObjectName(u"scanner-torch"_s);
    _torch->setCheckable(true);
    // Stays off until startCamera() learns from the session whether there is a torch.
    _torch->setEnabled(false);
    // Listens to toggled, not clicked, so that the setChecked(false) made after a camera switch
    // reaches the session as well as a tap does.
    connect(_torch, &QToolButton::toggled, this, [this](bool on) {
        if (_session)
            _session->setTorch(on);
    });
    barLayout->addWidget(_torch);
    _switchCamera = barButton(u"⟲"_s, text.ui(u"switchCamera"_s), bar);
    _switchCamera->setObjectName(u"scanner-switch-camera"_s);
    _switchCamera->setEnabled(false);
    connect(_switchCamera, &QToolButton::clicked, this, [this] {
        if (!_session)
            return;
        _session->switchCamera();
        // The other camera may have no torch.
        _torch->setEnabled(_session->hasTorch());
        if (!_session->hasTorch())
            _torch->setChecked(false);
    });
    barLayout->addWidget(_switchCamera);
    page->addWidget(bar);

    auto *stage = new ScannerStage(this);
    stage->setObjectName(u"scanner-stage"_s);
    // placeOverlay() uses _unavailable and _frame, so both must exist before the stage is first
    // resized.
    stage->resized = [this] { placeOverlay(); };
    _stage = stage;
    page->addWidget(_stage, 1);
    _unavailable = new QLabel(_stage);
    _unavailable->setObjectName(u"scanner-unavailable"_s);
    _unavailable->setAlignment(Qt::AlignCenter);
    _unavailable->setWordWrap(true);
    QFont big = _unavailable->font();
    big.setPixelSize(20);
    _unavailable->setFont(big);
    _unavailable->setStyleSheet(u"color: white;"_s);
    _unavailable->hide();
    _frame = new AimingFrame(frame, _stage);
    _frame->setObjectName(u"scanner-frame"_s);

    auto *foot = new QWidget(this);
    foot->setAutoFillBackground(true);
    QPalette footPalette = pal;
    footPalette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    foot->setPalette(footPalette);
    auto *footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(16, 12, 16, 16);
    _hint = new QLabel(hint, foot);
    _hint->setTextFormat(Qt::PlainText);
    _hint->setObjectName(u"scanner-hint"_s);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    _hint->setStyleSheet(u"color: white;"_s);
    footLayout->addWidget(_hint);
    page->addWidget(foot);
}

// The derived part is already destroyed here, so no capture may reach the pure virtual _onDetect()
// any more. Releasing the camera first cuts the session's connections to the page.
ClassicCameraPage::~ClassicCameraPage()
{
    releaseCamera();
    // A page that goes away unanswered answers nothing, so that a waiting caller resumes.
    if (!_finished) {
        _finished = true;
        Q_EMIT finished(std::nullopt);
    }
}

QCoro::Task<std::optional<QString>> ClassicCameraPage::answer(ClassicCameraPage *page, QWidget *host)
{
    auto answering = classicPageAnswer(page, host);
    co_return co_await std::move(answering);
}

// A widget gets a show event each time it is shown again; _started keeps a later one from opening
// the camera twice.
void ClassicCameraPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    startCamera();
    // The preview did not exist during earlier resizes, so it gets its place now.
    placeOverlay();
}

void ClassicCameraPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

// Has three outcomes: no scanner, or one that throws, shows the unavailable text; a null session
// means that the scanner works through a window of its own; a session supplies the preview and the
// detected signal.
void ClassicCameraPage::startCamera()
{
    BarcodeScanner *scanner = PlatformRegistry::barcodeScanner();
    if (!scanner) {
        showUnavailable();
        return;
    }
    BarcodeScanSession *session = nullptr;
    try {
        session = scanner->start(_stage, _formats);
    } catch (...) {
        showUnavailable();
        return;
    }
    if (!session) {
        // Its window opens over this page once the page is up.
        _windowScanner = true;
        // The zero timer lets the show event end first. With the page as its context it does not
        // fire once the page is deleted, and the QPointer turns null if the scanner is destroyed
        // in between.
        QTimer::singleShot(0, this,
                           [this, scanner = QPointer<BarcodeScanner>(scanner)] { scanThroughWindow(scanner); });
        return;
    }
    _session = session;
    // A session without a parent is tied to the page's lifetime, while one that has a parent keeps
    // it. In both cases releaseCamera() stops and deletes it.
    if (!session->parent())
        session->setParent(this);
    connect(session, &BarcodeScanSession::detected, this, [this](const QStringList &codes) { _onDetect(codes); });
    if (QWidget *preview = session->preview()) {
        // setParent() hides a widget, hence the show() after it; lower() then puts the preview
        // beneath the text and the aiming frame.
        if (preview->parentWidget() != _stage)
            preview->setParent(_stage);
        preview->show();
        preview->lower();
    }
    _torch->setEnabled(session->hasTorch());
    _switchCamera->setEnabled(session->canSwitchCamera());
}

// Asks for one code per round until one is taken, the user closes the window or the scan throws.
// If the first code is refused and the second taken, it runs two rounds: _taken is still false
// after the first, so the window is asked again.
QCoro::Task<> ClassicCameraPage::scanThroughWindow(QPointer<BarcodeScanner> scanner)
{
    // The page may be deleted while a scan is awaited, so self is tested before a member is used
    // afterwards.
    QPointer<ClassicCameraPage> self(this);
    while (self && !_finished && !_taken && scanner) {
        std::optional<QString> code;
        try {
            auto reading = scanner->scan(this);
            code = co_await std::move(reading);
        } catch (...) {
            if (self && !_finished) {
                // Cleared so that hasCamera() no longer counts the scanner that failed.
                _windowScanner = false;
                showUnavailable();
            }
            co_return;
        }
        if (!self || _finished)
            co_return;
        if (!code) {
            // The user closed the scanner's window.
            finish(std::nullopt);
            co_return;
        }
        // Taking the code emits finished, and a slot may delete the page; the loop condition
        // therefore tests self before the flags.
        _onDetect({*code});
    }
}

void ClassicCameraPage::showUnavailable()
{
    releaseCamera();
    _torch->setEnabled(false);
    _switchCamera->setEnabled(false);
    _frame->hide();
    _unavailable->setText(vlTr(cameraUnavailable));
    _unavailable->show();
    placeOverlay();
}

QString ClassicCameraPage::unavailableText() const
{
    // isHidden() looks at the label's own state, not at its parents', so the text is also given
    // while the page itself is off screen.
    return _unavailable->isHidden() ? QString() : _unavailable->text();
}

bool ClassicCameraPage::hasCamera() const
{
    // A scanner with its own window never sets _session, so its flag is asked too.
    return _session || _windowScanner;
}

QString ClassicCameraPage::hintText() const
{
    return _hint->text();
}

// Fits the preview to the stage and centres the frame over it. It runs on resizes of page and
// stage, after the start and when the camera turns out unavailable.
void ClassicCameraPage::placeOverlay()
{
    const QRect area = _stage->rect();
    if (_session) {
        if (QWidget *preview = _session->preview())
            preview->setGeometry(area);
    }
    _unavailable->setGeometry(area.adjusted(24, 24, -24, -24));
    // QRect::center() rounds down, which the + 1 makes up for. In a stage 400 wide the centre is
    // 199, so a frame 280 wide starts at 199 - 140 + 1 = 60 and leaves 60 on both sides.
    _frame->move(area.center().x() - _frame->width() / 2 + 1, area.center().y() - _frame->height() / 2 + 1);
    _frame->raise();
}

void ClassicCameraPage::take(const QString &code)
{
    if (done())
        return;
    _taken = true;
    finish(code);
}

void ClassicCameraPage::setHint(const QString &text)
{
    _hint->setText(text);
}

// Can be called again without harm: _session is cleared before anything else, so a nested or later
// call returns at once. The signals are cut before stop(), so that a capture reported while
// stopping does not reach _onDetect().
void ClassicCameraPage::releaseCamera()
{
    if (!_session)
        return;
    BarcodeScanSession *session = _session;
    _session = nullptr;
    disconnect(session, nullptr, this, nullptr);
    session->stop();
    // Deleted later: this may run inside the session's own detection signal.
    session->deleteLater();
}

void ClassicCameraPage::finish(std::optional<QString> code)
{
    if (_finished)
        return;
    // Set before the camera is released and the page hidden, so that a call coming back here
    // cannot emit a second answer.
    _finished = true;
    releaseCamera();
    hide();
    // Emitted last, since a slot may delete the page and no member is used after it.
    Q_EMIT finished(std::move(code));
}
