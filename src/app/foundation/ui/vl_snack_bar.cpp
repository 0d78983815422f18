#include "vl_snack_bar.h"

#include "foundation/formats/vl_outside_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The bar's padding on each side (its style sheet's).
constexpr int padding = 12;
} // namespace

VlSnackBar::VlSnackBar(QWidget *parent) : QLabel(parent), _timer(new QTimer(this))
{
    setObjectName(u"snack-bar"_s);
    setTextFormat(Qt::PlainText);
    setStyleSheet(u"background: #323232; color: white; padding: %1px; border-radius: 6px;"_s.arg(padding));
    setWordWrap(true);
    hide();
    _timer->setSingleShot(true);
    _timer->setInterval(4000);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    // A page that scrolls moves under the window: the bar follows the part in view.
    if (parent)
        parent->installEventFilter(this);
}

bool VlSnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && isVisible() && event->type() == QEvent::Move)
        reposition();
    return QLabel::eventFilter(watched, event);
}

QRect VlSnackBar::shownPart(const QWidget *page)
{
    // The page's rectangle, in its own coordinates, as every widget around it up to the window
    // leaves it in view.
    QRect shown = page->rect();
    QPoint offset; // the page's place in the parent of w
    for (const QWidget *w = page; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        shown = shown.translated(offset).intersected(w->parentWidget()->rect()).translated(-offset);
    }
    return shown.isEmpty() ? page->rect() : shown;
}

void VlSnackBar::reposition()
{
    if (const QWidget *page = parentWidget()) {
        const QRect part = shownPart(page);
        move(part.left() + (part.width() - width()) / 2, std::max(part.top(), part.bottom() + 1 - height() - 16));
    }
}

void VlSnackBar::showText(const QString &text)
{
    _whole = text;
    place();
    show();
    raise();
    _timer->start();
}

void VlSnackBar::place()
{
    const QWidget *page = parentWidget();
    if (!page)
        return;
    // At the foot of the part of the page in view: a tall page inside a scrolling one shows the
    // bar where the user looks, not below the fold.
    const QRect part = shownPart(page);
    const int widest = std::max(200, part.width() - 40);
    setMaximumWidth(widest);
    // The lines as they are laid out in the bar's widest text box.
    const QString shown = vlOutsideBlock(_whole, font(), widest - 2 * padding, maxLines);
    if (text() != shown)
        setText(shown);
    adjustSize();
    // Never narrower than the box its lines were counted in, where they need it: a word-wrapped
    // label guesses a narrower width of its own.
    const int needed = fontMetrics()
                           .boundingRect(QRect(0, 0, widest - 2 * padding, QWIDGETSIZE_MAX), Qt::TextWordWrap, shown)
                           .width() +
                       2 * padding;
    if (width() < std::min(needed, widest))
        resize(std::min(needed, widest), heightForWidth(std::min(needed, widest)));
    reposition();
}
