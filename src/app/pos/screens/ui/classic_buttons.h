#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class ClassicTapBadge;
class QTimer;
class QVariantAnimation;

// A classic POS button: its face is one frame of a three-frame sprite picture, its caption
// is drawn over it. A button without a tap action is inactive (disabled) but keeps its face.
class ClassicButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ClassicButton(QWidget *parent = nullptr);
    ClassicButton(const QString &label, const QString &sprite, double fontSize, QWidget *parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString &label);
    QString sprite() const { return _sprite; }
    void setSprite(const QString &sprite);
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    double fontSize() const { return _fontSize; }
    void setFontSize(double size);
    // Whether a tap does anything; false makes the button inactive.
    void setTappable(bool tappable);
    bool isTappable() const { return _tappable; }
    // Extra room around the face that still takes taps, where the layout leaves space for it.
    void setHitMargins(const QMargins &margins);
    QRect faceRect() const { return rect().marginsRemoved(_hitMargins); }
    // Places the face at rect (in the parent), with the hit margins around it.
    void setFaceGeometry(const QRect &rect);

    // Whether the caption shows whole on the face (its font stepped down, or on two lines, as needed).
    bool captionWhole() const;

    // Makes the keys one row whose captions share one size: the smallest at which every shown key
    // of the row fits, never below the readable floor (VlTextFit::sharedPixelSize), so that one long
    // label does not leave its neighbours a size larger. A key belongs to one row at a time.
    static void shareRow(const QList<ClassicButton *> &row);
    // The size the caption is drawn in: its own, or its row's where that is smaller.
    double captionSize() const;

    // How a caption sits on a face: its font, its lines, and whether they hold the whole label.
    struct Caption
    {
        QFont font;
        QStringList lines;
        bool whole = true;
    };
    // The caption's own size on one line, then a smaller one down to the readable floor, then two
    // lines (at most maxLines; 0: as many as the face holds; -1: never wrapped) broken between
    // words; only a label that fits none of these is cut, with an ellipsis (VlTextFit::fit; the cut
    // is announced unless announce is false, for a probe that draws nothing).
    static Caption layoutCaption(const QRectF &rect, const QString &label, double fontSize, int maxLines = 0,
                                 bool announce = true);

    // The band of the stretched sprite that shows: top at 0, or at -height when selected.
    static QRectF spriteTarget(const QSizeF &size, bool selected);
    // Paints a sprite face and a caption; shared with the article tile. A caption cut short is
    // announced (VlTextFit).
    static void paintFace(QPainter &painter, const QRectF &rect, const QString &sprite, bool selected);
    // On a selected face the caption is light (the face is deep).
    static void paintCaption(QPainter &painter, const QRectF &rect, const QString &label, double fontSize,
                             int maxLines = 0, bool selected = false);
    // The lines paintCaption draws in rect (layoutCaption).
    static QStringList captionShown(const QRectF &rect, const QString &label, double fontSize, int maxLines = 0);
    // The height a caption of that many lines needs, its margins included.
    static double captionHeight(double fontSize, int lines);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    using Row = QList<QPointer<ClassicButton>>;

    int captionLines() const;
    // Redraws the keys of the row (one key's label, size or place changes their shared size).
    void updateRow();

    std::shared_ptr<Row> _row;
    QString _sprite;
    QMargins _hitMargins;
    bool _selected = false;
    bool _tappable = true;
    double _fontSize = 12;
};

// The article tile of the sales screen: a sprite face with the article's picture or name,
// and a badge that counts quick repeated taps ("+1", "+2", ...) until the taps pause.
class ClassicArticleButton : public QAbstractButton
{
    Q_OBJECT
public:
    ClassicArticleButton(const QString &label, const QString &sprite, QWidget *parent = nullptr);
    ~ClassicArticleButton() override;

    QString label() const { return text(); }
    // Another article in the slot: the badge state starts afresh.
    void setLabel(const QString &label);
    QString sprite() const { return _sprite; }
    void setSprite(const QString &sprite);
    void setTappable(bool tappable);
    bool isTappable() const { return _tappable; }
    // The picture drawn in place of the name; the tile takes ownership (nullptr removes it).
    void setImage(QWidget *image);
    QWidget *image() const { return _image; }

    int tapCount() const { return _tapCount; }
    // "+N" while taps are being counted, else empty.
    QString badgeText() const;
    void paintBadge(QPainter &painter) const;

Q_SIGNALS:
    // A tap that reaches the article (emitted at once; the badge only reports it).
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _tap();
    void resetFeedback();

    QString _sprite;
    bool _tappable = true;
    QPointer<QWidget> _image;
    ClassicTapBadge *_badge = nullptr;
    QTimer *_feedbackTimer = nullptr;
    QVariantAnimation *_controller = nullptr;
    double _scale = 1.0;
    int _tapCount = 0;
};
