#pragma once

#include <QTextBrowser>

// The one view of HTML that comes from outside (the company header, the assistant's answers):
// nothing it names is fetched (no picture, style sheet or file), its links open nothing, and
// what it lays out is bounded first (vlSealedHtml), so that no such text can hold the
// interface. Text reaches it only through setOutsideHtml.
class VlSealedHtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit VlSealedHtmlView(QWidget *parent = nullptr);

    // Shows the text as HTML within the bounds, else as its plain text.
    void setOutsideHtml(const QString &html);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    // Never laid out unbounded.
    using QTextBrowser::append;
    using QTextBrowser::insertHtml;
    using QTextBrowser::setHtml;
    using QTextBrowser::setSource;
    using QTextBrowser::setText;
};
