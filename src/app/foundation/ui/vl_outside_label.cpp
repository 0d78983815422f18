#include "foundation/ui/vl_outside_label.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/formats/vl_text_fit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
// The widest a label asks to be, in average characters: a layout gives a longer text the room it
// has, and a page never grows for one.
constexpr int preferredCharacters = 64;
// The narrowest a label may be squeezed to, in average characters beside its "…".
constexpr int leastCharacters = 3;
} // namespace

VlOutsideLabel::VlOutsideLabel(QWidget *parent, int lines) : QLabel(parent), _lines(std::max(1, lines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(_lines > 1);
}

void VlOutsideLabel::setOutsideText(const QString &text)
{
    // A page that redraws gives the same text again: nothing to fit.
    if (text == _whole && !text.isNull())
        return;
    _whole = text;
    _held = _lines == 1 ? vlOutsideLine(text)
                        : vlOutsideBlock(text, qsizetype(VlOutsideText::lineCharacters) * _lines, _lines);
    updateGeometry();
    refit();
}

QString VlOutsideLabel::fitted(int width, int lines) const
{
    if (_held.isEmpty())
        return {};
    if (lines == 1)
        return VlTextFit::elided(QFontMetricsF(font()), _held, Qt::ElideRight, std::max(width, 1));
    return vlOutsideBlock(_held, font(), std::max(width, 1), lines);
}

void VlOutsideLabel::refit()
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // As many of its lines as the height it was given holds: a layout that gives it less than it
    // asked for shows fewer lines, never half of one.
    const int lines = _lines == 1 ? 1 : std::clamp(room.height() / QFontMetrics(font()).lineSpacing(), 1, _lines);
    const QString shown = fitted(room.width(), lines);
    if (text() != shown)
        QLabel::setText(shown);
    // The whole text where it is shown cut, as every cut text of a list shows it.
    const bool cut = shown.endsWith(VlOutsideText::ellipsis);
    const QString tip = cut ? vlPlainToolTip(_whole) : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

QSize VlOutsideLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * margin();
    qreal widest = 0;
    for (const QString &line : _held.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width =
        int(std::ceil(std::min(widest, metrics.averageCharWidth() * preferredCharacters))) + frame;
    return {width, _lines == 1 ? int(std::ceil(metrics.height())) + margins.top() + margins.bottom() + 2 * margin()
                               : heightForWidth(width)};
}

QSize VlOutsideLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    const QSize hint = sizeHint();
    const int least = int(std::ceil(metrics.horizontalAdvance(VlOutsideText::ellipsis) +
                                    leastCharacters * metrics.averageCharWidth())) +
                      contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return {std::min(hint.width(), least), _lines == 1 ? hint.height() : heightForWidth(std::min(hint.width(), least))};
}

bool VlOutsideLabel::hasHeightForWidth() const
{
    return _lines > 1;
}

int VlOutsideLabel::heightForWidth(int width) const
{
    if (_lines == 1)
        return -1;
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right() - 2 * margin();
    const QFontMetrics metrics(font());
    const QRect box = metrics.boundingRect(QRect(0, 0, std::max(inner, 1), 1 << 20),
                                           int(Qt::TextWordWrap | alignment()), fitted(inner, _lines));
    return std::max(box.height(), metrics.height()) + margins.top() + margins.bottom() + 2 * margin();
}

void VlOutsideLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void VlOutsideLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        refit();
    }
}
