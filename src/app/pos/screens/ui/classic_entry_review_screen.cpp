/*
 * Shows lines that are already registered on a read-only page: a dark header with the title and
 * the user, a list with a row for each line, and one button. The constructor builds everything
 * from its arguments and nothing is refreshed afterwards. The button, Escape and destruction all
 * go through leave(), which emits finished a single time without a value; review() opens the page
 * and waits for that signal.
 */
#include "classic_entry_review_screen.h"

#include "classic_art.h"
#include "classic_brand_header.h"
#include "classic_buttons.h"
#include "classic_list_rows.h"
#include "classic_page_answer.h"
#include "foundation/localisation/pos_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScroller>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLabel *plain(const QString &text, double size, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Descriptions and details come from the ticket, so a "<" in them must appear as typed and not
    // start rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(ClassicArt::font(size, bold));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

ClassicEntryReviewScreen::ClassicEntryReviewScreen(QString number, QString user, bool commandCard,
                                                   QList<ClassicTicketLine> lines, QWidget *parent)
    : QWidget(parent)
{
    const PosText text = PosText::of();
    setObjectName(u"classic-entry-review"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#classic-entry-review { background: #eef1f5; }"_s);
    setFocusPolicy(Qt::StrongFocus);
    // For number 12 with commandCard set, the title reads: the word for a command card, a space,
    // 12, a middle dot between spaces, then the entry-registered text.
    _title =
        text.ui(commandCard ? u"command"_s : u"table"_s) + u' ' + number + u" · "_s + text.ui(u"entryRegistered"_s);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 16);
    page->setSpacing(12);
    auto *header = new QWidget(this);
    header->setObjectName(u"entry-review-header"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#entry-review-header { background: #2f3e52; }"_s);
    header->setFixedHeight(74);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(10, 2, 20, 2);
    auto *brand = new ClassicBrandHeader(header);
    brand->setFixedSize(270, 70);
    headerLayout->addWidget(brand);
    auto *title = plain(_title, 22, true, header);
    title->setObjectName(u"entry-review-title"_s);
    title->setStyleSheet(u"color: white;"_s);
    // The stretch of 1 gives the title the spare width, which pushes the user's name to the right
    // edge.
    headerLayout->addWidget(title, 1);
    auto *userLabel = plain(user, 16, false, header);
    userLabel->setObjectName(u"entry-review-user"_s);
    userLabel->setStyleSheet(u"color: #dfe6ef;"_s);
    headerLayout->addWidget(userLabel);
    page->addWidget(header);

    _list = new QListWidget(this);
    _list->setObjectName(u"entry-review-lines"_s);
    // The rows are for reading only. With no focus on the list either, keys stay with the page and
    // Escape reaches keyPressEvent().
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(u"QListWidget { border: none; background: white; margin: 0 20px; }"
                         u" QListWidget::item { border-bottom: 1px solid #d9dde3; }"_s);
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    // as_const keeps the loop from detaching, and so copying, a list whose data is shared.
    for (const ClassicTicketLine &line : std::as_const(lines)) {
        auto *item = new QListWidgetItem(_list);
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(12, 4, 12, 4);
        auto *quantity = plain(line.quantity, 16, true, cell);
        quantity->setObjectName(u"entry-line-quantity"_s);
        quantity->setMinimumWidth(60);
        row->addWidget(quantity);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *description = plain(line.description, 16, false, cell);
        description->setObjectName(u"entry-line-description"_s);
        description->setWordWrap(true);
        texts->addWidget(description);
        // Details of blanks alone add no label, so such a row has no empty second line. The trim
        // serves the test only; the text is shown as it came.
        if (!line.details.trimmed().isEmpty()) {
            auto *details = plain(line.details, 13, false, cell);
            details->setObjectName(u"entry-line-details"_s);
            details->setStyleSheet(u"color: #5b6675;"_s);
            details->setWordWrap(true);
            texts->addWidget(details);
        }
        row->addLayout(texts, 1);
        // A starting height; the call after the loop raises it for rows whose wrapped texts need
        // more than 44.
        item->setSizeHint(QSize(0, 44));
        _list->setItemWidget(item, cell);
    }
    ClassicListRows::fitToWidth(_list, 44);
    page->addWidget(_list, 1);

    auto *button = new ClassicButton(text.ui(u"newEntry"_s), u"pos_botoes_cinza_peq.png"_s, 12, this);
    button->setObjectName(u"entry-review-new"_s);
    button->setFixedSize(240, 50);
    connect(button, &QAbstractButton::clicked, this, &ClassicEntryReviewScreen::leave);
    page->addWidget(button, 0, Qt::AlignHCenter);
}

// Releases a caller still waiting in review() when the window takes the page down.
ClassicEntryReviewScreen::~ClassicEntryReviewScreen()
{
    leave();
}

void ClassicEntryReviewScreen::leave()
{
    if (_finished)
        return;
    // The flag goes up before the signal, so a second call made from a handler or from the
    // destructor stops at the check above.
    _finished = true;
    hide();
    Q_EMIT finished(std::nullopt);
}

void ClassicEntryReviewScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The arguments are taken by value and moved into the page, so nothing refers to the caller's
// copies while the page is open. A null host returns without showing anything.
QCoro::Task<> ClassicEntryReviewScreen::review(QWidget *host, QString number, QString user, bool commandCard,
                                               QList<ClassicTicketLine> lines)
{
    if (!host)
        co_return;
    auto *page =
        new ClassicEntryReviewScreen(std::move(number), std::move(user), commandCard, std::move(lines), host->window());
    auto answering = classicPageAnswer(page, host);
    co_await std::move(answering);
}
