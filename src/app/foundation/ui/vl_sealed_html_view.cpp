#include "foundation/ui/vl_sealed_html_view.h"

#include "foundation/formats/vl_refused_resource.h"
#include "foundation/formats/vl_sealed_html.h"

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
        setPlainText(bounded.text);
}

QVariant VlSealedHtmlView::loadResource(int type, const QUrl &)
{
    return vlRefusedResource(type);
}
