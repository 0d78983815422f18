#include "foundation/ui/vl_message_box.h"

#include "foundation/formats/vl_outside_text.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Room the box keeps on the screen for its title bar, margins and buttons.
constexpr int frameRoom = 220;

// Moves a label of the box into a scroll area standing where it stood, as high as `height`.
void scrolled(QMessageBox *box, QLabel *label, int width, int height)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    const int index = grid ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    delete grid->takeAt(index);
    auto *area = new QScrollArea(box);
    area->setObjectName(label->objectName() + u"_scroll"_s);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(label);
    // Wider than the box's own limit for a short text: the box then wraps its text at its width.
    area->setMinimumWidth(width);
    area->setFixedHeight(height);
    grid->addWidget(area, row, column, rows, columns);
}

} // namespace

void vlHoldOutsideText(QMessageBox *box)
{
    box->setWindowTitle(vlOutsideLine(box->windowTitle()));
    box->setTextFormat(Qt::PlainText);
    const auto block = [](const QString &text) {
        return vlOutsideBlock(text, VlOutsideText::blockLength, VlOutsideText::blockLines, VlOutsideText::boxRun);
    };
    if (!box->text().isEmpty())
        box->setText(block(box->text()));
    if (!box->informativeText().isEmpty())
        box->setInformativeText(block(box->informativeText()));
    // A label that decides its format by itself would render markup and open links of any scheme.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    const QScreen *screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1280, 800);
    // The width at which the box wraps a long text (QMessageBox's own limits).
    const int hardLimit = available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000);
    const int width = std::min(std::min(available.width() / 2, 500) + 1, hardLimit);
    const int room = std::max(120, available.height() - frameRoom);
    QList<std::pair<QLabel *, int>> texts;
    int total = 0;
    for (const QString &name : {u"qt_msgbox_label"_s, u"qt_msgbox_informativelabel"_s}) {
        auto *label = box->findChild<QLabel *>(name);
        if (!label || label->text().isEmpty())
            continue;
        const bool wrapped = label->wordWrap();
        label->setWordWrap(true);
        const int height = label->heightForWidth(width);
        label->setWordWrap(wrapped);
        texts.append({label, height});
        total += height;
    }
    if (total <= room)
        return;
    // The tall texts scroll, sharing what the others leave of the room.
    int left = room;
    int tall = 0;
    for (const auto &[label, height] : texts) {
        if (height <= room / int(texts.size()))
            left -= height;
        else
            ++tall;
    }
    const int share = std::max(60, left / std::max(1, tall));
    for (const auto &[label, height] : texts) {
        if (height <= share)
            continue;
        label->setWordWrap(true);
        const int scrollBar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
        scrolled(box, label, width, std::min(share, label->heightForWidth(width - scrollBar)));
    }
}
