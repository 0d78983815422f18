#pragma once

#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the cells of a list or table through the program's one fitting, never through Qt's own
// eliding (which cuts silently): the cell's font steps down to the readable floor, a view that
// wraps lays the text on the lines its row holds, and only then is the text cut, announced like
// every other cut. A cell drawn cut shows its whole text as its tooltip. Amounts are the view's
// to fit: it gives their columns the width of their widest value (neededWidth).
class VlCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit VlCellDelegate(QObject *parent = nullptr);

    // Puts a new delegate on view (owned by it) and answers it.
    static VlCellDelegate *install(QAbstractItemView *view);

    // What a cell shows of a text in a box of width x height.
    struct Fitted
    {
        QFont font;
        QString text; // lines joined by QChar::LineSeparator
        bool whole = true;
    };
    // announce false: a measure only (nothing is drawn), no cut is told.
    static Fitted fit(const QString &text, QFont font, int width, int height, bool wrap, bool announce);

    // The width a cell of view needs to show text whole in font, its margins included.
    static int neededWidth(const QAbstractItemView *view, const QString &text, const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Measured as painted: a cell's text held as a line (or a block where the view wraps).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // The box the text of a cell is laid in, inside its padding and text margins.
    static QRect textBox(const QStyleOptionViewItem &option);
};
