/*
 * A modal product search: the user types or scans a text, picks a row, and choose() hands the
 * product back to its caller. The dialog holds the widgets and leaves the query, results, message
 * and busy state to ClassicArticleSearch, whose changed signal makes render() redraw everything
 * from that state. Typing and scanning end in the same runSearch(). A click on a row stores the
 * answer before the dialog is accepted, and cancelling leaves it unset.
 */
#include "classic_article_search_dialog.h"

#include "classic_list_rows.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"
#include "pos/screens/classic_article_search.h"
#include "pos_barcode_scanner_screen.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QToolButton *iconButton(const QString &subject, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // Drawn icons: the scanner and magnifier glyphs are missing from most desktop fonts.
    button->setIcon(vlLineIcon(subject));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setMinimumSize(44, 44);
    // A click on the button leaves the keyboard focus in the query field, so typing can go on at
    // once.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

ClassicArticleSearchDialog::ClassicArticleSearchDialog(GlobalData session, QString entityCode, QWidget *parent)
    : QDialog(parent), _search(new ClassicArticleSearch(std::move(session), std::move(entityCode), this))
{
    const PosText text = PosText::of();
    setObjectName(u"article-search-dialog"_s);
    setWindowTitle(text.ui(u"searchProduct"_s));
    auto *layout = new QVBoxLayout(this);

    auto *row = new QHBoxLayout;
    _query = new QLineEdit(this);
    _query->setObjectName(u"article-query"_s);
    _query->setPlaceholderText(text.ui(u"productSearchHint"_s));
    _query->setAccessibleName(text.ui(u"productSearchHint"_s));
    _query->setMinimumHeight(44);
    _query->setClearButtonEnabled(true);
    row->addWidget(_query, 1);
    _scanButton = iconButton(u"barcode"_s, text.ui(u"scanBarcode"_s), this);
    _scanButton->setObjectName(u"article-scan"_s);
    _searchButton = iconButton(u"search"_s, text.ui(u"search"_s), this);
    _searchButton->setObjectName(u"article-search"_s);
    row->addWidget(_scanButton);
    row->addWidget(_searchButton);
    layout->addLayout(row);
    // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
    // its handle.
    connect(_query, &QLineEdit::returnPressed, this, [this] { (void)runSearch(); });
    connect(_searchButton, &QToolButton::clicked, this, [this] { (void)runSearch(); });
    connect(_scanButton, &QToolButton::clicked, this, [this] { (void)scan(); });

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"article-progress"_s);
    // An empty range makes the bar a moving busy indicator, as the search reports no share of work
    // done.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(4);
    layout->addWidget(_progress);
    _message = new QLabel(this);
    _message->setObjectName(u"article-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(_message);

    _list = new QListWidget(this);
    _list->setObjectName(u"article-results"_s);
    _list->setUniformItemSizes(false);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(u"QListWidget::item { border-bottom: 1px solid #d9dde3; }"_s);
    // Lets the list be dragged with the left button, which also serves touch screens that send
    // mouse events.
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    layout->addWidget(_list, 1);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row number is the index into the results, because render() adds one item per result
        // in the same order. The answer is stored before accept(), since accepted is emitted
        // inside that call and choose() reads the answer there.
        const int index = _list->row(item);
        if (index < 0 || index >= _search->results().size())
            return;
        _answer = _search->results().at(index);
        accept();
    });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(text.ui(u"cancel"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"article-cancel"_s);
    cancel->setMinimumHeight(44);
    // As an auto-default button, Cancel would be pressed by Enter in the query field and close the
    // dialog instead of just searching.
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The margins are added to the content size: with margins of 9 the window opens at 638 x 508.
    resize(620 + layout->contentsMargins().left() * 2, 430 + layout->contentsMargins().top() * 2 + 60);

    connect(_search, &ClassicArticleSearch::changed, this, &ClassicArticleSearchDialog::render);
    // The first drawing has to wait until here, as render() touches the buttons, the progress bar,
    // the message and the list.
    render();
}

void ClassicArticleSearchDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; only the first showing moves the focus to the query
    // field.
    if (_focused)
        return;
    _focused = true;
    // After the first frame, so that typing or a scanner acting as a keyboard goes into the field.
    QTimer::singleShot(0, _query, [query = _query] { query->setFocus(); });
}

QCoro::Task<> ClassicArticleSearchDialog::runSearch()
{
    auto searching = _search->runSearch(_query->text());
    co_await std::move(searching);
}

QCoro::Task<> ClassicArticleSearchDialog::scan()
{
    // The dialog may be destroyed while the scanner is open. The guarded pointer turns null then,
    // and it is tested first after the wait, before any member is used.
    QPointer<ClassicArticleSearchDialog> self(this);
    auto scanning = PosBarcodeScannerScreen::scan(this);
    const std::optional<QString> code = co_await std::move(scanning);
    // Without a code, or with a blank one, the typed query and the shown results stay as they are.
    if (!self || !code || code->trimmed().isEmpty())
        co_return;
    // The code is put in the field first, because runSearch() reads its text from there.
    _query->setText(code->trimmed());
    auto searching = runSearch();
    co_await std::move(searching);
}

void ClassicArticleSearchDialog::render()
{
    const bool busy = _search->searching();
    _scanButton->setEnabled(!busy);
    _searchButton->setEnabled(!busy);
    _progress->setVisible(busy);
    _message->setText(_search->message().value_or(QString()));
    _message->setVisible(_search->message().has_value());
    // The rows are rebuilt from nothing on each change, so item positions match result positions
    // again after every call.
    _list->clear();
    for (const ProdutoPos &product : _search->results()) {
        // Giving the list as parent appends the item at once, which setItemWidget below depends
        // on.
        auto *item = new QListWidgetItem(_list);
        // Plain text only: the server's descriptions never render as markup here.
        auto *cell = new QWidget;
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(8, 4, 8, 4);
        auto *texts = new QVBoxLayout;
        auto *title = new QLabel(QString(product.description).replace(u'_', u' '), cell);
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setWordWrap(true);
        auto *reference = new QLabel(product.reference, cell);
        reference->setTextFormat(Qt::PlainText);
        reference->setStyleSheet(u"color: #5b6675;"_s);
        texts->addWidget(title);
        texts->addWidget(reference);
        cellLayout->addLayout(texts, 1);
        // Only the shown copy gets the comma, "1.50" becoming "1,50"; the product handed back
        // keeps the price as it came.
        auto *price = new QLabel(QString(product.salePrice).replace(u'.', u','), cell);
        price->setTextFormat(Qt::PlainText);
        price->setObjectName(u"article-price"_s);
        cellLayout->addWidget(price);
        // The labels let mouse presses through, so that a tap on the text still reaches the list
        // and counts as a click on the row.
        for (QLabel *label : {title, reference, price})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        item->setSizeHint(QSize(0, 54));
        _list->setItemWidget(item, cell);
    }
    // Runs after the loop, when all rows have their cells, with the same 54 that the size hints
    // start from.
    ClassicListRows::fitToWidth(_list, 54);
}

QCoro::Task<std::optional<ProdutoPos>> ClassicArticleSearchDialog::choose(QWidget *parent, GlobalData session,
                                                                          QString entityCode)
{
    QPointer<ClassicArticleSearchDialog> dialog =
        new ClassicArticleSearchDialog(std::move(session), std::move(entityCode), parent);
    // The answer lives in shared storage and is copied when accepted fires, so the last line needs
    // nothing from the dialog, which may be gone once vlRunDialog ends. After a cancel it is still
    // empty, and the caller gets nullopt.
    auto answer = std::make_shared<std::optional<ProdutoPos>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, answer] { *answer = dialog->answer(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *answer;
}
