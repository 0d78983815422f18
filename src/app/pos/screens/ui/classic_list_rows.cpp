/*
 * Gives widget rows the height their wrapped texts need at the list's present width. fitToWidth()
 * fits them at once and leaves one watcher on the list, which fits them again when the viewport is
 * resized; a later call only changes the watcher's minimum.
 */
#include "classic_list_rows.h"

#include <QEvent>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QVariant>

namespace {

void fitNow(QListWidget *list, int minimumHeight)
{
    const int width = list->viewport()->width();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        QWidget *cell = list->itemWidget(item);
        if (!cell)
            continue;
        // Every layout of the row forgets the widths its labels had on one line.
        for (QLayout *layout : cell->findChildren<QLayout *>())
            layout->invalidate();
        const int height = cell->hasHeightForWidth() ? cell->heightForWidth(width) : cell->sizeHint().height();
        // The height the row was given first stays its least.
        static const char *const given = "classicRowHeight";
        if (!cell->property(given).isValid())
            cell->setProperty(given, item->sizeHint().height());
        // A row first given 54 with a minimum of 40 stays at 54 when its text needs 48, and grows
        // to 90 when it needs 90.
        const QSize hint(0, qMax(qMax(minimumHeight, cell->property(given).toInt()), height));
        // Setting an equal hint would still cause a new layout of the list.
        if (item->sizeHint() != hint)
            item->setSizeHint(hint);
    }
}

// Fits the rows again each time the list's width changes.
class WidthWatcher : public QObject
{
public:
    WidthWatcher(QListWidget *list, int minimumHeight) : QObject(list), _list(list), _minimumHeight(minimumHeight)
    {
        setObjectName(QStringLiteral("classic-list-rows"));
        list->viewport()->installEventFilter(this);
    }
    void setMinimumHeight(int height) { _minimumHeight = height; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && _list && watched == _list->viewport())
            fitNow(_list, _minimumHeight);
        return false;
    }

private:
    QPointer<QListWidget> _list;
    int _minimumHeight;
};

} // namespace

namespace ClassicListRows {

void fitToWidth(QListWidget *list, int minimumHeight)
{
    // WidthWatcher has no Q_OBJECT, so it is found by name and cast; no other direct child of the
    // list may carry this name.
    auto *watcher = static_cast<WidthWatcher *>(
        list->findChild<QObject *>(QStringLiteral("classic-list-rows"), Qt::FindDirectChildrenOnly));
    if (!watcher)
        new WidthWatcher(list, minimumHeight);
    else
        watcher->setMinimumHeight(minimumHeight);
    fitNow(list, minimumHeight);
}

} // namespace ClassicListRows
