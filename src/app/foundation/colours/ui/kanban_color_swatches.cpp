/*
 * Draws colour swatches and arranges the palette as a wrapping, scrollable grid of buttons. The
 * grid makes one button per distinct palette value, and a click passes that button's hex text to
 * the callback given at construction. The layout uses the same routine to measure its height and
 * to place its items, so the two agree on where rows break. A separate function renders one small
 * swatch as a pixmap.
 */
#include "foundation/colours/ui/kanban_color_swatches.h"

#include "foundation/colours/kanban_colors.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScroller>

QPixmap kanbanSwatchPixmap(const std::optional<QColor> &color)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x37, 0x41, 0x51), 1));
    painter.setBrush(color ? QBrush(*color) : QBrush(Qt::transparent));
    // The pen is centred on the rectangle's edge, so the half-pixel inset makes the 1-pixel
    // outline run from 0 to 20 and fill the pixmap exactly, without being cut or blurred.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    return pixmap;
}

using namespace Qt::StringLiterals;

namespace {

constexpr int swatchSize = 40;
constexpr int swatchGap = 8;

class Swatch : public QAbstractButton
{
public:
    Swatch(const QString &hex, QWidget *parent) : QAbstractButton(parent), _color(hex)
    {
        setFixedSize(swatchSize, swatchSize);
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"kanban-palette-"_s + hex);
        setToolTip(kanbanColorLabels(hex));
        // The button paints no text, so assistive tools get the colour's names from here.
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, _color);
        p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1));
        p.drawPath(path);
    }

private:
    QColor _color;
};

// Lays children out left to right, wrapping to a new row when the width runs out.
class WrapLayout : public QLayout
{
public:
    explicit WrapLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~WrapLayout() override
    {
        // The layout owns its items. takeAt(0) answers null once the list is empty, which ends the
        // loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    // value() answers null for an index out of range, as QLayout requires of itemAt().
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of arrange(): it measures the rows for this width and moves nothing.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override { return QSize(swatchSize, swatchSize); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Walks the items row by row and answers the height used, moving them only when apply is true.
    // At a width of 280, six 40-pixel swatches start at 0, 48, 96, 144, 192 and 240, the last
    // ending exactly at 280. The seventh would end at 328, so it wraps to y = 48 and the height
    // becomes 88.
    int arrange(const QRect &rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (QLayoutItem *item : _items) {
            const QSize size = item->sizeHint();
            // QRect::right() is x + width - 1, hence the + 1. An item at the start of a row never
            // wraps, so one wider than the row cannot leave an empty row above it.
            if (x > rect.x() && x + size.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight + swatchGap;
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + swatchGap;
            rowHeight = qMax(rowHeight, size.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> _items;
};

} // namespace

KanbanColorSwatches::KanbanColorSwatches(std::function<void(const QString &)> onSelected, QWidget *parent)
    : QScrollArea(parent), _onSelected(std::move(onSelected))
{
    setObjectName(u"kanban-palette"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new QWidget;
    auto *layout = new WrapLayout(grid);
    for (const QString &hex : kanbanColumnColors()) {
        auto *swatch = new Swatch(hex, grid);
        layout->addWidget(swatch);
        // The lambda holds its own copy of hex, so each button reports its own value.
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] {
            if (_onSelected)
                _onSelected(hex);
        });
    }
    // The grid was created without a parent; setWidget() hands its ownership to the scroll area.
    setWidget(grid);
    setFixedHeight(preferredHeight(parent));
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
}

int KanbanColorSwatches::preferredHeight(const QWidget *context)
{
    const QScreen *screen = context && context->screen() ? context->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 600;
    // An available height of 610 gives 213; 1080 would give 378 and is capped at 260, while 300
    // would give 105 and is raised to 120. Without any screen, 600 is assumed.
    return qBound(120, int(screenHeight * 0.35), 260);
}
