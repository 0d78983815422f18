/*
 * Lets the user search for a customer and shows either the list of results or the form of an
 * opened record. Input goes to the PosEntitySearchModel, whose changed signal runs render(); that
 * copies the model's state into the widgets, refreshes the rows and creates or drops the form. The
 * page answers through finish(), or from the destructor if nothing was answered before, and
 * _finished keeps it to one answer. All widgets must exist before the first render(), which uses
 * them without null checks.
 */
#include "pos_entity_search_screen.h"

#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_replies.h"
#include "entities/pos_entity_search_model.h"
#include "entities/ui/pos_entity_form.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/entity_search.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_outside_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Minimum height of the keys and the search field, and also the minimum width of the clear key,
// which has no text to widen it.
constexpr int kTouch = 44;

QProgressBar *thinProgress(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // With minimum and maximum equal, the bar runs as a busy sign without a percentage, since
    // there is no measure of progress to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->hide();
    return bar;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Qt would otherwise guess the format: a text such as "<b>x</b>" would lose its tags and turn
    // bold instead of being shown as received.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// One result line: a tap anywhere but on its buttons picks the row.
class ResultLine : public QFrame
{
public:
    ResultLine(std::function<void()> onTap, QWidget *parent) : QFrame(parent), _onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
            // The tap may close the page: run it after this event has been handled.
            const auto tap = _onTap;
            // The copy keeps the callback alive even if it leads to the line's deletion. With the
            // line as context, the call is dropped if the line is deleted before the timer fires.
            QTimer::singleShot(0, this, tap);
        }
    }

private:
    std::function<void()> _onTap;
};

} // namespace

PosEntitySearchScreen::PosEntitySearchScreen(GlobalData sessionData, QWidget *parent)
    : QWidget(parent), _model(new PosEntitySearchModel(std::move(sessionData), this))
{
    const PosText text = PosText::of();
    setObjectName(u"pos-entity-search"_s);
    const VlPageBar frame = vlPageBar(this, text.ui(u"entity"_s), QMargins(12, 8, 12, 12));
    connect(frame.back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    QVBoxLayout *page = frame.column;
    _title = frame.title;

    _topProgress = thinProgress(this);
    page->addWidget(_topProgress);
    _topError = plainLabel(QString(), this);
    _topError->setObjectName(u"entity-search-top-error"_s);
    _topError->setStyleSheet(u"color: #c62828;"_s);
    _topError->hide();
    page->addWidget(_topError);

    // One parent for the whole search part lets render() hide it in a single call, while the typed
    // text and the result lines stay in place for the return from the form.
    _searchSection = new QWidget(this);
    auto *section = new QVBoxLayout(_searchSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *heading = new QLabel(text.ui(u"search"_s), _searchSection);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(18);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    head->addWidget(heading, 1);
    _newButton = new QPushButton(u"+ "_s + text.ui(u"new"_s).toUpper(), _searchSection);
    _newButton->setObjectName(u"entity-new"_s);
    _newButton->setMinimumHeight(kTouch);
    connect(_newButton, &QPushButton::clicked, this, [this] { _model->_new(); });
    head->addWidget(_newButton);
    section->addLayout(head);

    auto *fieldLabel = new QLabel(text.ui(u"searchEntity"_s), _searchSection);
    section->addWidget(fieldLabel);
    auto *searchRow = new QHBoxLayout;
    _field = new QLineEdit(_searchSection);
    _field->setObjectName(u"entity-search-field"_s);
    _field->setPlaceholderText(text.ui(u"entitySearchHint"_s));
    _field->setMinimumHeight(kTouch);
    _field->setAccessibleName(text.ui(u"searchEntity"_s));
    fieldLabel->setBuddy(_field);
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &value) { _model->setQuery(value); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { _model->_runSearchNow(); });
    searchRow->addWidget(_field, 1);
    _clear = new QToolButton(_searchSection);
    _clear->setObjectName(u"entity-search-clear"_s);
    // A drawn sign as large as the other keys' signs: the "✕" glyph was 7 x 7 pixels on the key.
    _clear->setIcon(vlLineIcon(u"close"_s));
    _clear->setIconSize(QSize(24, 24));
    _clear->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _clear->setToolTip(text.ui(u"clear"_s));
    _clear->setAccessibleName(text.ui(u"clear"_s));
    _clear->setMinimumSize(kTouch, kTouch);
    connect(_clear, &QToolButton::clicked, this, [this] {
        // Without the blocker, clear() would emit textChanged and call setQuery() before
        // clearQuery(), so the model would be told twice of one clearing.
        const QSignalBlocker block(_field);
        _field->clear();
        _model->clearQuery();
    });
    searchRow->addWidget(_clear);
    // A drawn icon: the magnifier glyph is missing from most desktop fonts.
    _searchButton = new QPushButton(vlLineIcon(u"search-list"_s), text.ui(u"search"_s), _searchSection);
    _searchButton->setObjectName(u"entity-search-button"_s);
    _searchButton->setMinimumHeight(kTouch);
    connect(_searchButton, &QPushButton::clicked, this, [this] { _model->_runSearchNow(); });
    searchRow->addWidget(_searchButton);
    section->addLayout(searchRow);

    _progress = thinProgress(_searchSection);
    section->addWidget(_progress);
    _error = plainLabel(QString(), _searchSection);
    _error->setObjectName(u"entity-search-error"_s);
    _error->setStyleSheet(u"color: #c62828; font-weight: bold;"_s);
    section->addWidget(_error);
    _hint = plainLabel(VelmoraErrorText::entitySearchHint(), _searchSection);
    _hint->setObjectName(u"entity-search-hint"_s);
    section->addWidget(_hint);
    _noResults = plainLabel(text.ui(u"noResults"_s), _searchSection);
    _noResults->setObjectName(u"entity-search-no-results"_s);
    QFont bold = _noResults->font();
    bold.setBold(true);
    _noResults->setFont(bold);
    section->addWidget(_noResults);

    auto *scroll = new QScrollArea(_searchSection);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    _rowsHost = new QWidget;
    _rowsLayout = new QVBoxLayout(_rowsHost);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(6);
    // This stretch must stay the last item. It pushes the lines to the top, and renderRows() both
    // inserts before it and stops clearing when it alone is left.
    _rowsLayout->addStretch(1);
    scroll->setWidget(_rowsHost);
    // These two calls must follow setWidget(), which turns the widget's background filling on; set
    // earlier, the setting for _rowsHost would be undone.
    scroll->viewport()->setAutoFillBackground(false);
    _rowsHost->setAutoFillBackground(false);
    section->addWidget(scroll, 1);
    page->addWidget(_searchSection, 1);

    // Empty until syncForm() puts a form in it. Its stretch equals that of the search section, so
    // whichever of the two is shown takes the free height.
    _formHost = new QVBoxLayout;
    _formHost->setContentsMargins(0, 0, 0, 0);
    page->addLayout(_formHost, 1);

    _messageBar = plainLabel(QString(), this);
    _messageBar->setObjectName(u"entity-message-bar"_s);
    _messageBar->setStyleSheet(u"background: #323232; color: white; padding: 10px; border-radius: 6px;"_s);
    _messageBar->hide();
    page->addWidget(_messageBar);
    _messageTimer = new QTimer(this);
    _messageTimer->setSingleShot(true);
    _messageTimer->setInterval(4000);
    connect(_messageTimer, &QTimer::timeout, _messageBar, [this] {
        _messageBar->hide();
        _messageBar->clear();
    });

    connect(_model, &PosEntitySearchModel::changed, this, &PosEntitySearchScreen::render);
    connect(_model, &PosEntitySearchModel::picked, this,
            [this](const PosEntitySearchResult &result) { finish(result); });
    // The error, hint and no-results labels are not hidden when built, so this first call is what
    // settles which of them show before the model reports a change.
    render();
    _field->setFocus();
}

// A page destroyed before it has answered still sends an empty answer, so a receiver waiting for
// finished is not left without one.
PosEntitySearchScreen::~PosEntitySearchScreen()
{
    if (!_finished) {
        _finished = true;
        Q_EMIT finished(std::nullopt);
    }
}

void PosEntitySearchScreen::finish(std::optional<PosEntitySearchResult> result)
{
    // The first answer wins. The flag is set before the signal goes out, so a slot that leads back
    // here, or to the destructor, cannot cause a second one.
    if (_finished)
        return;
    _finished = true;
    Q_EMIT finished(std::move(result));
}

// Null while no record is open. A form already handed to deleteLater() is no longer returned,
// since syncForm() clears the pointer at once.
PosEntityForm *PosEntitySearchScreen::form() const
{
    return _form;
}

QString PosEntitySearchScreen::messageText() const
{
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false while
    // the page around it is not on screen, and the text would be lost.
    return _messageBar->isHidden() ? QString() : _messageBar->text();
}

void PosEntitySearchScreen::showMessage(const QString &text)
{
    _messageBar->setText(text);
    _messageBar->show();
    // Starting a running timer begins its 4 seconds again: a second message 3 seconds after the
    // first stays until second 7, not second 4.
    _messageTimer->start();
}

void PosEntitySearchScreen::render()
{
    const PosEntitySearchModel &m = *_model;
    const bool busy = m.busy();
    const QString error = m.error().value_or(QString());
    // The top bar and the top error repeat the state shown in the search section because they lie
    // outside it and remain visible when the form takes its place.
    _topProgress->setVisible(busy);
    _topError->setText(error);
    _topError->setVisible(!error.isEmpty());

    const bool formMode = m.openRecord().has_value();
    _searchSection->setVisible(!formMode);
    // Blanks alone count as no text, so a field holding only spaces shows no clear key.
    _clear->setVisible(!_field->text().trimmed().isEmpty());
    _searchButton->setEnabled(!busy);
    _progress->setVisible(busy);
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    _hint->setVisible(!busy && !entitySearchReady(_field->text()));
    // An empty list means "nothing found" only after a search that ended without an error; before
    // the first search, during one or after a failure this label stays hidden.
    _noResults->setVisible(!busy && error.isEmpty() && m.searched() && m.rows().isEmpty());
    renderRows();
    syncForm();
}

void PosEntitySearchScreen::renderRows()
{
    // render() runs on each change of the model, so equal rows are left alone: their widgets and
    // any tap waiting on them survive. _rowsShown tells a list never drawn from one drawn empty.
    if (_rowsShown && _shownRows == _model->rows())
        return;
    _rowsShown = true;
    _shownRows = _model->rows();
    // Stops at one item, the closing stretch: with three lines the count is 4 and three are taken.
    // takeAt() gives up the layout item, which must be deleted here, while the widget goes later
    // because one of its buttons may be sending the click that led here.
    while (_rowsLayout->count() > 1) {
        QLayoutItem *item = _rowsLayout->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const PosText text = PosText::of();
    for (qsizetype i = 0; i < _shownRows.size(); ++i) {
        // The handlers below capture this copy by value, so they keep their own row when
        // _shownRows is replaced.
        const VelmoraRow row = _shownRows.at(i);
        auto *line = new ResultLine([this, row] { _model->pick(row); }, _rowsHost);
        line->setObjectName(u"entity-row-%1"_s.arg(i));
        line->setFrameShape(QFrame::StyledPanel);
        line->setAutoFillBackground(true);
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::Window, Qt::white);
        line->setPalette(linePalette);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(12, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        // The server's name and tax number: each a line of the result's width, "…" where cut.
        auto *title = new VlOutsideLabel(line);
        title->setObjectName(u"entity-row-name"_s);
        QFont titleFont = title->font();
        titleFont.setBold(true);
        title->setFont(titleFont);
        title->setOutsideText(PosEntityReplies::firstPresent(row, {u"Nome", u"Descricao"}));
        texts->addWidget(title);
        auto *taxNumber = new VlOutsideLabel(line);
        taxNumber->setObjectName(u"entity-row-tax-number"_s);
        taxNumber->setOutsideText(PosEntityReplies::firstPresent(row, {u"Contribuinte", u"VatNumber"}));
        texts->addWidget(taxNumber);
        layout->addLayout(texts, 1);
        auto *edit = new QPushButton(u"✎ "_s + vlTr(u"Alterar"_s), line);
        edit->setObjectName(u"entity-edit"_s);
        edit->setMinimumHeight(kTouch);
        connect(edit, &QPushButton::clicked, this, [this, row] { (void)_model->_edit(row); });
        layout->addWidget(edit);
        auto *select = new QPushButton(text.ui(u"select"_s), line);
        select->setObjectName(u"entity-select"_s);
        select->setMinimumHeight(kTouch);
        select->setStyleSheet(u"QPushButton { background: #1565c0; color: white; padding: 6px 14px; }"_s);
        connect(select, &QPushButton::clicked, this, [this, row] { _model->pick(row); });
        layout->addWidget(select);
        // Inserting just before the stretch keeps the model's order: the first line goes to index
        // 0 when the count is 1, the second to index 1 when it is 2.
        _rowsLayout->insertWidget(_rowsLayout->count() - 1, line);
    }
}

// Matches the form to the model's open record. The same key keeps the present form with what was
// typed in it; a change from key A to key B drops A's form and builds B's in this one call; no
// record leaves no form.
void PosEntitySearchScreen::syncForm()
{
    const auto &record = _model->openRecord();
    const QString key = record ? _model->formKey() : QString();
    if (_form && (!record || key != _formKey)) {
        // The form may be the sender of the change that closes it: let it finish first.
        _form->hide();
        _form->deleteLater();
        // deleteLater() leaves the object alive until the event loop runs, so the pointer is
        // cleared by hand; otherwise the check below would see the old form and build no new one.
        _form = nullptr;
    }
    if (!record || _form)
        return;
    _formKey = key;
    _form = new PosEntityForm(*record, _model->isNew(), _model->formCallbacks(), this);
    _form->setObjectName(key);
    // The form's messages go to the page's own bar, so a message stays readable after the form
    // that sent it has closed.
    connect(_form->model(), &PosEntityFormModel::message, this, &PosEntitySearchScreen::showMessage);
    _formHost->addWidget(_form);
    _form->show();
}
