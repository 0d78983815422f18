#include "foundation/ui/vl_cell_delegate.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/formats/vl_text_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <cmath>

using namespace Qt::StringLiterals;

VlCellDelegate::VlCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

VlCellDelegate *VlCellDelegate::install(QAbstractItemView *view)
{
    auto *delegate = new VlCellDelegate(view);
    view->setItemDelegate(delegate);
    // Nothing is left for Qt to cut: a text the delegate lets through fits its box.
    view->setTextElideMode(Qt::ElideNone);
    return delegate;
}

VlCellDelegate::Fitted VlCellDelegate::fit(const QString &text, QFont font, int width, int height, bool wrap,
                                           bool announce)
{
    // One line first, stepped down to the floor; then, where the view wraps, the lines the row
    // holds at the same sizes; only then a cut.
    VlTextFit::Options options;
    options.maxLines = wrap ? 0 : 1;
    options.announce = announce;
    const VlTextFit::Fit fitted = VlTextFit::fit(text, font, QSizeF(width, height), options);
    return {fitted.font, fitted.lines.join(QChar::LineSeparator), fitted.whole};
}

QRect VlCellDelegate::textBox(const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The style keeps this margin on each side of a cell's text (and pads it as a style sheet says).
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).adjusted(margin, 0, -margin, 0);
}

int VlCellDelegate::neededWidth(const QAbstractItemView *view, const QString &text, const QFont &font)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.widget = view;
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.rect = QRect(0, 0, 1000, 40);
    // A style sheet's item padding lays the text box around the text itself, aligned in the cell:
    // the margins are read at each side, with the text put against that side.
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const int left = textBox(option).left() - option.rect.left();
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    const int right = option.rect.right() - textBox(option).right();
    const int margins = std::max(0, left) + std::max(0, right);
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + margins + 1;
}

namespace {
// A cell's text as a list cell shows outside text: one line, or a block where the view wraps.
void holdText(QStyleOptionViewItem &cell)
{
    cell.text = cell.features.testFlag(QStyleOptionViewItem::WrapText)
                    ? vlOutsideBlock(cell.text)
                    : vlOutsideLine(cell.text, VlOutsideText::cellCharacters);
}
} // namespace

void VlCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    holdText(cell);
    if (cell.text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect box = textBox(cell);
    const Fitted fitted = fit(cell.text, cell.font, box.width(), box.height(),
                              cell.features.testFlag(QStyleOptionViewItem::WrapText), true);
    cell.font = fitted.font;
    cell.fontMetrics = QFontMetrics(fitted.font);
    cell.text = fitted.text;
    cell.textElideMode = Qt::ElideNone;
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

QSize VlCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const QVariant size = index.data(Qt::SizeHintRole); size.isValid())
        return size.toSize();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    holdText(cell);
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget);
}

bool VlCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event && view && index.isValid() && event->type() == QEvent::ToolTip &&
        index.data(Qt::ToolTipRole).toString().isEmpty()) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString whole = cell.text;
        holdText(cell);
        const QRect box = textBox(cell);
        if (!cell.text.isEmpty() && !fit(cell.text, cell.font, box.width(), box.height(),
                                         cell.features.testFlag(QStyleOptionViewItem::WrapText), false)
                                         .whole) {
            QToolTip::showText(event->globalPos(), vlPlainToolTip(whole), view, view->visualRect(index));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
