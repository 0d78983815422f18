#include "foundation/ui/vl_sealed_html_view.h"

#include "foundation/formats/vl_refused_resource.h"
#include "foundation/formats/vl_sealed_html.h"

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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    const qreal height = document()->size().height() + 4;
    setFixedHeight(int(std::min<qreal>(height, QWIDGETSIZE_MAX)));
}
