/*
 * Draws the classic keys and the article tiles from stretched sprites, with captions fitted by
 * VlTextFit. Keys joined by shareRow hold one common list, and each works out the shared caption
 * size from it whenever it paints, so a change to one key has to repaint them all. The tile
 * borrows the static face and caption painters of ClassicButton. A click on a tile counts up,
 * restarts the badge animation and the pause timer, and then emits tapped; the timer running out
 * clears the count. The badge is a separate child widget that calls back into the tile to paint
 * itself.
 */
#include "classic_buttons.h"

#include "classic_art.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/runtime/vl_timings.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

QFont captionFont(double size)
{
    return ClassicArt::font(size, true);
}

constexpr double captionLineFactor = 1.12; // line spacing of captions, in font heights

// The caption keeps 3 pixels free at each side and 2 above and below: a face of 100 x 40 leaves 94
// x 36 for text.
QRectF captionArea(const QRectF &rect)
{
    return rect.adjusted(3, 2, -3, -2);
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height() * captionLineFactor;
}

// A negative maxLines (never wrapped) becomes a limit of one line; 0 is passed on as it is and
// means as many lines as the face holds.
VlTextFit::Options captionOptions(int maxLines, bool announce)
{
    VlTextFit::Options options;
    options.maxLines = maxLines < 0 ? 1 : maxLines;
    options.lineSpacing = captionLineFactor;
    options.announce = announce;
    return options;
}

} // namespace

// Sits above the tile's picture so that the badge is never covered by it.
class ClassicTapBadge : public QWidget
{
public:
    explicit ClassicTapBadge(ClassicArticleButton *tile)
        : QWidget(tile)
        , _tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _tile->paintBadge(painter);
    }

private:
    ClassicArticleButton *_tile;
};

ClassicButton::ClassicButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

ClassicButton::ClassicButton(const QString &label, const QString &sprite, double fontSize, QWidget *parent)
    : ClassicButton(parent)
{
    setLabel(label);
    _sprite = sprite;
    _fontSize = fontSize;
}

// The whole row is repainted, not just this key, because a longer or shorter label can move the
// size all its captions share.
void ClassicButton::setLabel(const QString &label)
{
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    updateRow();
}

void ClassicButton::setSprite(const QString &sprite)
{
    if (sprite == _sprite)
        return;
    _sprite = sprite;
    update();
}

void ClassicButton::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    update();
}

void ClassicButton::setFontSize(double size)
{
    _fontSize = size;
    updateRow();
}

void ClassicButton::shareRow(const QList<ClassicButton *> &row)
{
    // The keys own the list together, so it lives as long as one of them refers to it. It holds
    // QPointers, which turn null when a key is deleted, so readers must check each entry.
    auto shared = std::make_shared<Row>();
    for (ClassicButton *key : row) {
        shared->append(key);
        key->_row = shared;
    }
    for (ClassicButton *key : row)
        key->update();
}

// Nothing is cached: the size is computed afresh from the row's present labels, faces and own font
// sizes. With an own size of 12, a shared size of 10 gives 10, while a shared size of 14 still
// gives 12.
double ClassicButton::captionSize() const
{
    if (!_row)
        return _fontSize;
    QList<VlTextFit::RowEntry> entries;
    for (const QPointer<ClassicButton> &key : std::as_const(*_row)) {
        // isHidden, unlike isVisible, does not turn true just because a parent is hidden, so a row
        // on a page not yet shown still gets its proper size.
        if (!key || key->isHidden())
            continue;
        entries.append({key->text(), captionFont(key->_fontSize), captionArea(key->faceRect()).size(),
                        key->captionLines() < 0 ? 1 : key->captionLines()});
    }
    VlTextFit::Options options;
    options.lineSpacing = captionLineFactor;
    return std::min<double>(_fontSize, VlTextFit::sharedPixelSize(entries, options));
}

void ClassicButton::updateRow()
{
    if (!_row) {
        update();
        return;
    }
    for (const QPointer<ClassicButton> &key : std::as_const(*_row))
        if (key)
            key->update();
}

bool ClassicButton::event(QEvent *event)
{
    // A key shown, hidden or placed anew changes the size its row shares.
    const QEvent::Type type = event->type();
    // updateRow only schedules repaints, so the new size is worked out at paint time, after this
    // event has been handled.
    if (_row && (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Resize))
        updateRow();
    return QAbstractButton::event(event);
}

void ClassicButton::setTappable(bool tappable)
{
    _tappable = tappable;
    setEnabled(tappable);
}

void ClassicButton::setHitMargins(const QMargins &margins)
{
    // The face is recovered with the old margins before they are replaced, so it stays where it is
    // and only the tap area grows or shrinks. A face of 80 x 40 at 10, 10 given margins of 5
    // becomes a widget of 90 x 50 at 5, 5.
    const QRect face = geometry().marginsRemoved(_hitMargins);
    _hitMargins = margins;
    // The margins take taps but show nothing: the face is the contents.
    setContentsMargins(margins);
    setGeometry(face.marginsAdded(margins));
    update();
}

void ClassicButton::setFaceGeometry(const QRect &rect)
{
    setGeometry(rect.marginsAdded(_hitMargins));
}

// The picture is stretched to three face heights and shifted so that one frame covers the face.
// For a face of 80 x 40 it is 80 x 120, placed at y 0 for the top frame or at y -40 for the middle
// one.
QRectF ClassicButton::spriteTarget(const QSizeF &size, bool selected)
{
    const double h = size.height();
    return QRectF(0, selected ? -h : 0, size.width(), 3 * h);
}

void ClassicButton::paintFace(QPainter &painter, const QRectF &rect, const QString &sprite, bool selected)
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, 4, 4);
    // The clip hides the frames that lie outside the face and rounds its corners. Intersecting
    // keeps a clip the caller has already set.
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(spriteTarget(rect.size(), selected).translated(rect.topLeft()), ClassicArt::sprite(sprite));
    painter.restore();
}

ClassicButton::Caption ClassicButton::layoutCaption(const QRectF &rect, const QString &label, double fontSize,
                                                    int maxLines, bool announce)
{
    const VlTextFit::Fit fit =
        VlTextFit::fit(label, captionFont(fontSize), captionArea(rect).size(), captionOptions(maxLines, announce));
    return {fit.font, fit.lines, fit.whole};
}

QStringList ClassicButton::captionShown(const QRectF &rect, const QString &label, double fontSize, int maxLines)
{
    return layoutCaption(rect, label, fontSize, maxLines, false).lines;
}

double ClassicButton::captionHeight(double fontSize, int lines)
{
    // The 100 x 100 rectangle is only a probe: captionArea takes a fixed 4 pixels off any height,
    // so the result is the line heights plus 4.
    const QRectF margins = captionArea(QRectF(0, 0, 100, 100));
    return lines * lineHeight(captionFont(fontSize)) + (100 - margins.height());
}

void ClassicButton::paintCaption(QPainter &painter, const QRectF &rect, const QString &label, double fontSize,
                                 int maxLines, bool selected)
{
    // Fitted once and drawn twice, so the shadow, one pixel down and right, has the same line
    // breaks as the caption over it. The shadow is light under a normal caption and dark under a
    // selected one.
    const VlTextFit::Fit fit =
        VlTextFit::fit(label, captionFont(fontSize), captionArea(rect).size(), captionOptions(maxLines, true));
    const QRectF area = captionArea(rect);
    painter.save();
    painter.setPen(selected ? QColor(0, 0, 0, 140) : QColor(0xf4, 0xf4, 0xf4, 200));
    VlTextFit::draw(painter, area.translated(1, 1), fit, Qt::AlignCenter);
    painter.setPen(selected ? ClassicArt::chosenCaptionColor() : ClassicArt::captionColor());
    VlTextFit::draw(painter, area, fit, Qt::AlignCenter);
    painter.restore();
}

void ClassicButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFace(painter, faceRect(), _sprite, _selected);
    paintCaption(painter, faceRect(), text(), captionSize(), captionLines(), _selected);
}

int ClassicButton::captionLines() const
{
    // The close key keeps its caption on at most two lines; its Portuguese name never wraps.
    if (text() == u"Fechar"_s)
        return -1;
    if (text() == PosText::of().ui(u"close"_s))
        return 2;
    return 0;
}

bool ClassicButton::captionWhole() const
{
    // Uses the same size and line limit as paintEvent, so the answer matches what is drawn, but
    // without announcing a cut.
    return layoutCaption(faceRect(), text(), captionSize(), captionLines(), false).whole;
}

bool ClassicButton::hitButton(const QPoint &pos) const
{
    // rect() includes the hit margins, so a tap beside the visible face counts as well.
    return rect().contains(pos);
}

ClassicArticleButton::ClassicArticleButton(const QString &label, const QString &sprite, QWidget *parent)
    : QAbstractButton(parent)
    , _sprite(sprite)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setText(label);
    setAccessibleName(label);
    _feedbackTimer = new QTimer(this);
    _feedbackTimer->setSingleShot(true);
    // Runs once the taps have paused for the full interval; with the count back at 0, paintBadge
    // draws nothing.
    connect(_feedbackTimer, &QTimer::timeout, this, [this] {
        _tapCount = 0;
        update();
        _badge->update();
    });
    _controller = new QVariantAnimation(this);
    _controller->setDuration(210);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    // OutBack overshoots its end value, so the badge grows slightly past full size before it
    // settles at 1.
    _controller->setEasingCurve(QEasingCurve::OutBack);
    connect(_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = value.toDouble();
        _badge->update();
    });
    connect(this, &QAbstractButton::clicked, this, &ClassicArticleButton::_tap);
    _badge = new ClassicTapBadge(this);
}

ClassicArticleButton::~ClassicArticleButton()
{
    // Both objects are children, deleted only by the base class after this class's own members are
    // gone, so they are stopped while their callbacks still have something to work on.
    _feedbackTimer->stop();
    _controller->stop();
}

void ClassicArticleButton::setLabel(const QString &label)
{
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    // A count begun for the previous article must not show on the new one. Setting the same label
    // again returns above and leaves a running count alone.
    resetFeedback();
    update();
}

void ClassicArticleButton::setSprite(const QString &sprite)
{
    if (sprite == _sprite)
        return;
    _sprite = sprite;
    update();
}

void ClassicArticleButton::setTappable(bool tappable)
{
    _tappable = tappable;
    setEnabled(tappable);
}

void ClassicArticleButton::setImage(QWidget *image)
{
    // Without this check, setting the present picture again would delete the very widget being
    // set.
    if (_image == image)
        return;
    delete _image.data();
    _image = image;
    if (image) {
        image->setParent(this);
        // Taps on the picture have to reach the tile below it.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        image->setGeometry(rect().adjusted(3, 3, -3, -3));
        // A child given to a parent that is already visible stays hidden until it is shown.
        image->show();
    }
    // The new picture is stacked on top of its siblings, so the badge is lifted above it again.
    _badge->raise();
    update();
}

QString ClassicArticleButton::badgeText() const
{
    return _tapCount > 0 ? u"+"_s + QString::number(_tapCount) : QString();
}

void ClassicArticleButton::resetFeedback()
{
    _feedbackTimer->stop();
    _controller->stop();
    _scale = 1.0;
    _tapCount = 0;
    _badge->update();
}

// Each tap stops and restarts the timer, so quick taps keep adding to one count. The signal comes
// last: a handler that changes the label resets the feedback, and nothing here starts it again
// afterwards.
void ClassicArticleButton::_tap()
{
    if (!_tappable)
        return;
    _feedbackTimer->stop();
    ++_tapCount;
    update();
    _badge->update();
    // No haptic actuator on this platform: the badge is the only feedback.
    _controller->stop();
    _scale = 0.0;
    _controller->start();
    _feedbackTimer->start(VlTimings::current().articleFeedback);
    Q_EMIT tapped();
}

void ClassicArticleButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (_image)
        _image->setGeometry(rect().adjusted(3, 3, -3, -3));
    // The badge layer covers the whole tile, so paintBadge can use the tile's own coordinates.
    _badge->setGeometry(rect());
}

void ClassicArticleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ClassicButton::paintFace(painter, rect(), _sprite, false);
    if (!_image)
        ClassicButton::paintCaption(painter, rect(), text(), 12);
}

void ClassicArticleButton::paintBadge(QPainter &painter) const
{
    if (_tapCount <= 0)
        return;
    // The badge: "+N" on an orange pill at the top right, popping in with the animation.
    QFont font = ClassicArt::font(14, true);
    font.setWeight(QFont::Black);
    const QString badge = badgeText();
    const QFontMetricsF metrics(font);
    const double h = metrics.height() + 4;
    // The pill is never narrower than it is high. With h at 22 and text 16 wide, w is 30, and on a
    // tile 100 wide the pill starts at x 65.
    const double w = qMax(h, metrics.horizontalAdvance(badge) + 14);
    const QRectF pill(width() - 5 - w, 5, w, h);
    painter.save();
    // Moving the origin to the pill's centre and back makes it grow from its middle rather than
    // from the tile's corner.
    painter.translate(pill.center());
    painter.scale(_scale, _scale);
    painter.translate(-pill.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(pill.translated(0, 1.5), h / 2, h / 2);
    painter.setBrush(QColor(0xf2, 0x85, 0x1c, 235));
    painter.drawRoundedRect(pill, h / 2, h / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, badge);
    painter.restore();
}
