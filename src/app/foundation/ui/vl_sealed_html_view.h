#pragma once

#include <QTextBrowser>

// The one view of HTML that comes from outside (the company header, the assistant's answers):
// nothing it names is fetched (no picture, style sheet or file), its links open nothing, and
// what it lays out is bounded first (vlSealedHtml, vlSealedPlainText), so that no such text can
// hold the interface. Text reaches it only through setOutsideHtml and setOutsideText.
class VlSealedHtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit VlSealedHtmlView(QWidget *parent = nullptr);

    // Shows the text as HTML within the bounds, else as its plain text.
    void setOutsideHtml(const QString &html);
    // Shows outside text that holds no markup, within the same bounds.
    void setOutsideText(const QString &text);

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    // What is copied is the text without the invisible breaks the bounds put in it.
    QMimeData *createMimeDataFromSelection() const override;
    // Whether the view shows plain text (its lines counted as laid out).
    bool showsPlainText() const { return _plain; }

private:
    bool _plain = false;

    // Never laid out unbounded.
    using QTextBrowser::append;
    using QTextBrowser::insertHtml;
    using QTextBrowser::insertPlainText;
    using QTextBrowser::setHtml;
    using QTextBrowser::setMarkdown;
    using QTextBrowser::setPlainText;
    using QTextBrowser::setSource;
    using QTextBrowser::setText;
};

// A sealed view as tall as its text at the width it is given, in a column that scrolls (the
// assistant's messages): no scroll bar of its own but one sideways for what is wider than it,
// and its text laid out once for each width it takes, never again for the same one. A plain
// text holds no more lines as laid out than the plain text's bound (a line of tabs wraps into
// many), the rest cut with "…" at the first width it is shown at.
class VlSealedHtmlTallView : public VlSealedHtmlView
{
    Q_OBJECT
public:
    explicit VlSealedHtmlTallView(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
