#include "foundation/ui/vl_column_fit.h"

#include "foundation/ui/vl_cell_delegate.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace VlColumnFit {

QList<int> widths(const QList<int> &least, const QList<int> &wanted, int room, const QList<int> &fixed, Room left)
{
    const int count = int(std::min(least.size(), wanted.size()));
    QList<int> out(count);
    int total = 0;
    int last = -1;
    int changing = 0;
    for (int c = 0; c < count; ++c) {
        out[c] = std::max(least.at(c), wanted.at(c));
        total += out.at(c);
        if (!fixed.contains(c)) {
            last = c;
            ++changing;
        }
    }
    if (total <= room) {
        // Everything fits: the columns that may change take the room left.
        if (last < 0)
            return out;
        if (left == Room::ToLast) {
            out[last] += room - total;
            return out;
        }
        const int each = (room - total) / changing;
        for (int c = 0; c < count; ++c)
            if (!fixed.contains(c))
                out[c] += each;
        out[last] += (room - total) - each * changing;
        return out;
    }
    // Too wide: the columns that may change give way first, each by its share of what they can
    // give; then, when that is not enough, the fixed ones (amounts, identifiers), down to their
    // least (their values whole, their headings on more lines).
    int excess = total - room;
    for (const bool fixedPass : {false, true}) {
        int give = 0;
        for (int c = 0; c < count; ++c)
            if (fixed.contains(c) == fixedPass)
                give += out.at(c) - least.at(c);
        const int taken = std::min(excess, give);
        int given = 0;
        for (int c = 0; c < count && given < taken; ++c) {
            if (fixed.contains(c) != fixedPass)
                continue;
            const int can = out.at(c) - least.at(c);
            const int share = std::min({can, taken - given, int((qint64(taken) * can + give - 1) / give)});
            out[c] -= share;
            given += share;
        }
        excess -= given;
        if (excess <= 0)
            break;
    }
    return out;
}

namespace {

// The header's own room around a heading's text: what the style keeps of a section besides
// the box it draws the heading in, and a pixel for the last glyph's ink.
int headingMargins(const QHeaderView *header, int column, const QString &text)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect = QRect(0, 0, 1000, header->height());
    option.section = column;
    option.text = text;
    option.orientation = Qt::Horizontal;
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    return std::max(0, option.rect.width() - label.width()) + 1;
}

QString headingText(const QHeaderView *header, int column)
{
    return header->model() ? header->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

// The heading's own font where the model gives one (a bold heading), else the header's.
QFontMetrics headingMetrics(const QHeaderView *header, int column)
{
    const QVariant font =
        header->model() ? header->model()->headerData(column, Qt::Horizontal, Qt::FontRole) : QVariant();
    return QFontMetrics(font.isValid() ? font.value<QFont>() : header->font());
}

} // namespace

int headingLineWidth(const QTableView *view, int column)
{
    const QHeaderView *header = view->horizontalHeader();
    const QString text = headingText(header, column);
    return std::max(header->sectionSizeHint(column),
                    headingMargins(header, column, text) + headingMetrics(header, column).horizontalAdvance(text));
}

int headingWidth(const QTableView *view, int column)
{
    const QHeaderView *header = view->horizontalHeader();
    const QString text = headingText(header, column);
    const QFontMetrics metrics = headingMetrics(header, column);
    int word = 0;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts))
        word = std::max(word, metrics.horizontalAdvance(part));
    return headingMargins(header, column, text) + word;
}

void wrapHeadings(QTableView *view)
{
    QHeaderView *header = view->horizontalHeader();
    header->setTextElideMode(Qt::ElideNone);
    header->setDefaultAlignment(Qt::Alignment(header->defaultAlignment() | Qt::TextWordWrap));
    const int lineHeight = header->fontMetrics().height();
    int lines = lineHeight;
    for (int c = 0; c < header->count(); ++c) {
        const QString text = headingText(header, c);
        const int room = std::max(1, header->sectionSize(c) - headingMargins(header, c, text));
        lines = std::max(
            lines, headingMetrics(header, c).boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text).height());
    }
    // The header's own room above and below one line, kept around every line it needs.
    const int oneLine = header->sizeHint().height();
    header->setMinimumHeight(std::max(oneLine, oneLine - lineHeight + lines));
}

int rowsHeight(const QTableView *view, bool sideways)
{
    const QHeaderView *header = view->horizontalHeader();
    return 2 * view->frameWidth() + std::max(header->sizeHint().height(), header->minimumHeight()) +
           view->verticalHeader()->length() + (sideways ? view->horizontalScrollBar()->sizeHint().height() : 0);
}

int textLeastWidth(const QAbstractItemView *view, const QString &text, const QFont &font, int lines)
{
    const int whole = VlCellDelegate::neededWidth(view, text, font);
    if (text.isEmpty())
        return whole;
    const int margins = whole - QFontMetrics(font).horizontalAdvance(text);
    const int height = QFontMetrics(font).lineSpacing() * lines;
    // The narrowest box the fitting shows the text whole in.
    int low = 1;
    int high = whole - margins;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (VlCellDelegate::fit(text, font, mid, height, lines > 1, false).whole)
            high = mid;
        else
            low = mid + 1;
    }
    return std::min(whole, high + margins);
}

} // namespace VlColumnFit
