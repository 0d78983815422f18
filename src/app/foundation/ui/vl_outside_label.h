#pragma once

#include <QLabel>

// A label that shows outside text (a name, a method, a cell of a sheet) in the room a page gives
// it: held to its width in the font it is drawn in, on one line or on up to `lines` word-wrapped
// lines, "…" where cut (a cut VlTextFit announces), and fitted again whenever its width or font
// changes, so that the widget never clips what it shows. A text it shows cut is its tooltip.
// Its size hints come from the text it was given, not from what it shows now: the page lays it
// out once, and a narrower room shows less of the text instead of growing the page.
class VlOutsideLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VlOutsideLabel(QWidget *parent = nullptr, int lines = 1);

    // The outside text to show (plain text, whatever it holds).
    void setOutsideText(const QString &text);
    // What the label was given, as a line (or a block) of outside text, before fitting.
    const QString &outsideText() const { return _held; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();
    QString fitted(int width, int lines) const;

    QString _held;
    QString _whole; // the text given, for the tooltip of a cut
    int _lines;
};
