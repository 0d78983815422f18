#include "foundation/ui/vl_sealed_html_view.h"

#include "foundation/formats/vl_refused_resource.h"
#include "foundation/formats/vl_sealed_html.h"

#include <QScrollBar>

#include <algorithm>

VlSealedHtmlView::VlSealedHtmlView(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void VlSealedHtmlView::setOutsideHtml(const QString &html)
{
    const VlSealedHtml bounded = vlSealedHtml(html);
    if (bounded.html)
        QTextBrowser::setHtml(bounded.text);
    else
        QTextBrowser::setPlainText(bounded.text);
}

void VlSealedHtmlView::setOutsideText(const QString &text)
{
    QTextBrowser::setPlainText(vlSealedPlainText(text).text);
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
    VlSealedHtmlView::resizeEvent(event);
    // The view has laid its text out at a new width already; setting the same width again
    // would lay it all out once more.
    const qreal width = viewport()->width();
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    const QSizeF size = document()->size();
    const bool across = size.width() > width || horizontalScrollBar()->maximum() > 0;
    const qreal height = size.height() + 4 + (across ? horizontalScrollBar()->sizeHint().height() : 0);
    setFixedHeight(int(std::min<qreal>(height, QWIDGETSIZE_MAX)));
}
