#include "vl_page_bar.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The widest a page's title is drawn: more than any title of the program takes.
constexpr int titleWidth = 720;
} // namespace

VlPageBar vlPageBar(QWidget *page, const QString &title, const QMargins &margins)
{
    constexpr int touch = 44;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf5));
    page->setPalette(pal);

    VlPageBar frame{};
    frame.column = new QVBoxLayout(page);
    frame.column->setContentsMargins(margins);
    frame.column->setSpacing(8);
    frame.bar = new QHBoxLayout;
    frame.back = new QToolButton(page);
    frame.back->setObjectName(u"back"_s);
    // A line icon as large as the other signs of a bar, not a glyph of the text's size.
    frame.back->setIcon(vlLineIcon(u"back"_s));
    frame.back->setIconSize(QSize(24, 24));
    frame.back->setAccessibleName(PosText::of().ui(u"back"_s));
    frame.back->setMinimumSize(touch, touch);
    frame.bar->addWidget(frame.back);
    frame.title = new QLabel(page);
    frame.title->setTextFormat(Qt::PlainText); // titles name the company
    QFont titleFont = frame.title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    frame.title->setFont(titleFont);
    // A title that names the company as the server wrote it: one line, as wide as a title gets.
    frame.title->setText(vlOutsideLine(title, titleFont, titleWidth));
    frame.bar->addWidget(frame.title, 1);
    frame.column->addLayout(frame.bar);
    return frame;
}
