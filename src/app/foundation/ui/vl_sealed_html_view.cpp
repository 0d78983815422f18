#include "foundation/ui/vl_sealed_html_view.h"

#include "foundation/formats/vl_refused_resource.h"
#include "foundation/formats/vl_sealed_html.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

VlSealedHtmlView::VlSealedHtmlView(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void VlSealedHtmlView::setOutsideHtml(const QString &html)
{
    const VlSealedHtml bounded = vlSealedHtml(html);
    _plain = !bounded.html;
    if (bounded.html)
        QTextBrowser::setHtml(bounded.text);
    else
        QTextBrowser::setPlainText(bounded.text);
}

void VlSealedHtmlView::setOutsideText(const QString &text)
{
    _plain = true;
    QTextBrowser::setPlainText(vlSealedPlainText(text).text);
}

QMimeData *VlSealedHtmlView::createMimeDataFromSelection() const
{
    QString text = textCursor().selectedText();
    text.remove(QChar(0x200B));
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    auto *copied = new QMimeData;
    copied->setText(text);
    return copied;
}

QVariant VlSealedHtmlView::loadResource(int type, const QUrl &)
{
    return vlRefusedResource(type);
}

VlSealedHtmlTallView::VlSealedHtmlTallView(QWidget *parent) : VlSealedHtmlView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // What cannot wrap (a line of a pre, a wide table) scrolls sideways within the view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VlSealedHtmlTallView::resizeEvent(QResizeEvent *event)
{
    // A view moved into another card is told its size again when the card shows, as if it had
    // none before: at the width its text is laid out at already, that is no change of width.
    if (!event->oldSize().isValid() && document()->textWidth() == viewport()->width()) {
        QResizeEvent same(event->size(), QSize(event->size().width(), event->oldSize().height()));
        VlSealedHtmlView::resizeEvent(&same);
    } else {
        VlSealedHtmlView::resizeEvent(event);
    }
    // The view has laid its text out at a new width already; setting the same width again
    // would lay it all out once more.
    const qreal width = viewport()->width();
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    // A card is laid out at a provisional width before its column gives it its own: the lines
    // are counted at a width a card is shown at.
    constexpr qreal narrowest = 200;
    const qreal most =
        qreal(VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost) * QFontMetricsF(font()).lineSpacing() +
        2 * document()->documentMargin();
    if (showsPlainText() && width >= narrowest && document()->size().height() > most) {
        const int cut = document()->documentLayout()->hitTest(QPointF(width / 2, most), Qt::FuzzyHit);
        QTextCursor cursor(document());
        cursor.setPosition(std::max(0, cut));
        cursor.movePosition(QTextCursor::StartOfLine);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertText(QString(VlOutsideText::ellipsis));
    }
    const QSizeF size = document()->size();
    const bool across = size.width() > width || horizontalScrollBar()->maximum() > 0;
    const qreal height = size.height() + 4 + (across ? horizontalScrollBar()->sizeHint().height() : 0);
    setFixedHeight(int(std::min<qreal>(height, QWIDGETSIZE_MAX)));
}
