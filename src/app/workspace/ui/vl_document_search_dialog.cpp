/*
 * Lets the user search by text and pick one row, either with a single tap or, with confirmation
 * required, by marking a row and pressing OK. Typing starts a debounce timer, and the timer, the
 * return key and the search button all lead to _search(), which awaits the search function from
 * the options. Rows, selection, busy flag and error are the shared state, and render() rebuilds
 * the view from them after each change. An answer counts only while the dialog is open and the
 * field still holds the text that was searched. pick() wraps the dialog as a coroutine that gives
 * the chosen row or nothing.
 */
#include "workspace/ui/vl_document_search_dialog.h"

#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_search_fold.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/entity_search.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/ui/vl_dialog_heading.h"
#include "foundation/ui/vl_run_dialog.h"
#include "workspace/vl_list_requests.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Caps what is listed, since render() builds a widget for each row.
VlRows firstRows(const VlRows &rows)
{
    return rows.size() > VlDocumentSearchDialog::maxRows ? rows.first(VlDocumentSearchDialog::maxRows) : rows;
}

// A column's text: an article's price and stock in the number format of the interface language
// (a price may carry more than cents, a stock a fraction of a unit), anything else as sent.
QString columnText(const PosVlColumn &column, const VlRow &row)
{
    const QString value = column.value(row);
    // The comparison uses the column's label as written in the source, before any translation. A
    // column with another label is shown unformatted.
    if (column.label == u"Preço"_s)
        return vlFormatServerNumber(value, 2, 10);
    if (column.label == u"Existência"_s)
        return vlFormatServerNumber(value, 0, 3);
    return value;
}

// One entry of the list: the title line, the second line and, with confirmation, a radio mark.
QWidget *rowEntry(const VlRow &row, const QList<PosVlColumn> &columns, bool confirmation, bool selected)
{
    auto *entry = new QWidget;
    entry->setObjectName(u"search-row"_s);
    // The rule names the entry's object name, so the background does not spread to the labels
    // inside it.
    if (selected)
        entry->setStyleSheet(u"QWidget#search-row { background: #E8F0FE; border-radius: 6px; }"_s);
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(8, 4, 8, 4);
    if (confirmation) {
        auto *mark = new QRadioButton(entry);
        mark->setChecked(selected);
        // The mark only displays the state: clicks pass through it to the row, and it takes no
        // focus.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(mark);
    }
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    // The first column is the title; with no columns at all the entry stays blank.
    auto *title = new QLabel(columns.isEmpty() ? QString() : columnText(columns.first(), row), entry);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QStringList second;
    // Empty values are left out together with their separator: "A1", "" and "12" give the title
    // "A1" and the second line "12".
    for (qsizetype i = 1; i < columns.size(); ++i)
        if (const QString value = columnText(columns.at(i), row); !value.isEmpty())
            second.append(value);
    auto *detail = new QLabel(second.join(u" · "_s), entry);
    detail->setTextFormat(Qt::PlainText);
    detail->setStyleSheet(u"color: #4B5563;"_s);
    lines->addWidget(title);
    lines->addWidget(detail);
    layout->addLayout(lines, 1);
    return entry;
}

} // namespace

VlDocumentSearchDialog::VlDocumentSearchDialog(VlDocumentSearchOptions options, QWidget *parent)
    : QDialog(parent), _options(std::move(options)), _debounce(new QTimer(this))
{
    setObjectName(u"document-search-dialog"_s);
    setModal(true);
    setWindowTitle(vlTr(_options.title));
    // Single shot: one pause in the typing gives one search.
    _debounce->setSingleShot(true);
    connect(_debounce, &QTimer::timeout, this, &VlDocumentSearchDialog::startSearch);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vlDialogHeading(vlTr(_options.title), this));

    auto *content = new QWidget(this);
    content->setFixedWidth(820);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *queryRow = new QHBoxLayout;
    _field = new QLineEdit(content);
    _field->setObjectName(u"search-query"_s);
    if (!_options.label.isEmpty()) {
        _field->setPlaceholderText(vlTr(_options.label));
        _field->setAccessibleName(vlTr(_options.label));
    }
    _field->setMinimumHeight(40);
    _searchButton = new QPushButton(vlTr(u"Pesquisar"_s), content);
    _searchButton->setObjectName(u"search-run"_s);
    _searchButton->setMinimumHeight(40);
    queryRow->addWidget(_field, 1);
    queryRow->addWidget(_searchButton);
    contentLayout->addLayout(queryRow);
    _progress = new QProgressBar(content);
    // An empty range makes the bar show activity without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    contentLayout->addWidget(_progress);
    _list = new QListWidget(content);
    _list->setObjectName(u"search-rows"_s);
    _list->setMaximumHeight(320);
    // The list's own selection is off; the chosen row is _selected, which rowEntry() draws.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    // The tap rebuilds the list's entries: let the list finish its click first.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row number is taken now, because the item may no longer exist when the queued call
        // runs.
        const int row = _list->row(item);
        QMetaObject::invokeMethod(
            this, [this, row] { tapRow(row); }, Qt::QueuedConnection);
    });
    contentLayout->addWidget(_list);
    _message = new QLabel(content);
    _message->setObjectName(u"search-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    contentLayout->addWidget(_message);
    layout->addWidget(content);

    auto *buttons = new QDialogButtonBox(this);
    _back = buttons->addButton(vlTr(u"VOLTAR"_s), QDialogButtonBox::RejectRole);
    _back->setObjectName(u"search-back"_s);
    connect(_back, &QPushButton::clicked, this, &QDialog::reject);
    // _ok exists only with confirmation and otherwise stays null, which render() checks.
    if (_options.requireConfirmation) {
        _ok = buttons->addButton(vlTr(u"OK"_s), QDialogButtonBox::AcceptRole);
        _ok->setObjectName(u"search-ok"_s);
        connect(_ok, &QPushButton::clicked, this, [this] {
            // Without a valid selection the button does nothing, and the dialog stays open.
            if (_selected < 0 || _selected >= _rows.size())
                return;
            _answer = _rows.at(_selected);
            accept();
        });
    }
    layout->addWidget(buttons);

    // Opening: the initial query and rows, the preferred row, and a search at once when the
    // text may be searched.
    _field->setText(_options.initialQuery);
    _rows = firstRows(_options.initialRows);
    // Without confirmation no row is marked, as a tap answers at once.
    if (_options.requireConfirmation && !_rows.isEmpty())
        _selected = _preferredSelectedRow(_rows);
    // Connected after the initial text is set, so that text does not start the debounce timer in
    // addition to the search below.
    connect(_field, &QLineEdit::textChanged, this, &VlDocumentSearchDialog::_scheduleSearch);
    connect(_field, &QLineEdit::returnPressed, this, &VlDocumentSearchDialog::startSearch);
    connect(_searchButton, &QPushButton::clicked, this, &VlDocumentSearchDialog::startSearch);
    render();
    // The initial rows stay visible while this first search runs.
    if (_canSearch(_field->text()))
        startSearch();
}

VlDocumentSearchDialog::~VlDocumentSearchDialog() = default;

// Shows the dialog and waits for its end. The answer is set only by a tap or by OK, so leaving
// with "VOLTAR" gives an empty one.
QCoro::Task<std::optional<VlRow>> VlDocumentSearchDialog::pick(QWidget *parent, VlDocumentSearchOptions options)
{
    auto *dialog = new VlDocumentSearchDialog(std::move(options), parent);
    // Lives in the coroutine's frame, so the reference held by the lambda stays valid while the
    // dialog runs.
    std::optional<VlRow> answer;
    // Read before the relay deletes the dialog.
    connect(dialog, &QDialog::finished, dialog, [dialog, &answer] { answer = dialog->answer(); });
    // Called after the connection above: slots run in the order they were connected, so the answer
    // is copied before whatever this call connects to the same signal.
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return answer;
}

// Accepting and rejecting both pass through here. Clearing _open makes a search still under way
// drop its outcome, and stopping the timer keeps a new one from starting.
void VlDocumentSearchDialog::done(int result)
{
    _open = false;
    _debounce->stop();
    QDialog::done(result);
}

// New documents follow the rule of the entity search. Otherwise the trimmed text needs the minimum
// length, so with a minimum of 3 " ab " is refused, and a lone "%" is refused whatever the
// minimum.
bool VlDocumentSearchDialog::_canSearch(const QString &text) const
{
    if (_options.forNewDocument)
        return entitySearchReady(text);
    const QString trimmed = text.trimmed();
    return trimmed.size() >= _options.minimumCharacters && trimmed != u"%"_s;
}

void VlDocumentSearchDialog::_scheduleSearch(const QString &text)
{
    // Each change restarts the wait, so only the last text of a burst is searched.
    _debounce->stop();
    if (_canSearch(text)) {
        _debounce->start(VlTimings::current().pickerDebounce);
        return;
    }
    // A text too short to search clears the results at once. The busy flag is lowered here because
    // a search still running for the earlier text will no longer do it.
    _rows.clear();
    _selected = -1;
    _busy = false;
    _error.reset();
    render();
}

// Starts the search without waiting for it: a QCoro task begins at once and runs on after its
// handle is dropped.
void VlDocumentSearchDialog::startSearch()
{
    (void)_search();
}

// Searches for the field's text and shows the rows or the error. After the co_await, members may
// be touched only once current() has held, as the dialog may be gone by then.
QCoro::Task<> VlDocumentSearchDialog::_search()
{
    const QString query = _field->text().trimmed();
    // The timer and the button arrive here without a check of their own, and the options may carry
    // no search function.
    if (!_canSearch(query) || !_options.search)
        co_return;
    QPointer<VlDocumentSearchDialog> self(this);
    _busy = true;
    _error.reset();
    render();
    // Only the field's present text may show its outcome.
    const auto current = [&] { return self && self->_open && self->_field->text().trimmed() == query; };
    // Each handler only stores its message; the display below applies it in one place, under the
    // same test as a good answer.
    std::optional<QString> failure;
    try {
        auto searching = _options.search(query);
        const VlRows answer = co_await std::move(searching);
        // When "par" was searched and the field now holds "para", this answer is dropped and the
        // search for "para" decides what is shown.
        if (current()) {
            // Filtering comes before the cut, so a match beyond the first maxRows rows can still
            // be listed.
            const VlRows shown = firstRows(_filterRows(answer, query));
            // The preferred row looks at the selection among the rows shown until now.
            _selected = _options.requireConfirmation ? _preferredSelectedRow(shown) : -1;
            _rows = shown;
        }
    } catch (const VelmoraException &e) {
        failure = VelmoraErrorText::localize(e.text(), e.code(), e.fromServer());
    } catch (const VlListError &e) {
        // The workspace's list requests carry the service's failure in their own type.
        failure = VelmoraErrorText::localize(e.text, e.code, e.fromServer);
    } catch (...) {
        // Anything else that is thrown is presented as a failed connection.
        failure = VelmoraErrorText::localize(u"O serviço não respondeu ao pedido. Tente novamente."_s,
                                             QString(VelmoraErrorCode::Connection));
    }
    if (failure && current()) {
        // messageText() shows an error only when there are no rows, so the old ones must go.
        _rows.clear();
        _selected = -1;
        _error = *failure;
    }
    // An outdated search leaves the busy flag alone, since it may belong to a newer one.
    if (current()) {
        _busy = false;
        render();
    }
}

// Keeps the rows in which some field contains the query, both folded by vlSearchFold() before they
// are compared.
VlRows VlDocumentSearchDialog::_filterRows(const VlRows &rows, const QString &query)
{
    const QString folded = vlSearchFold(query.trimmed());
    if (folded.isEmpty())
        return rows;
    VlRows kept;
    for (const VlRow &row : rows)
        for (const auto &entry : row)
            if (vlSearchFold(entry.second).contains(folded)) {
                kept.append(row);
                // A row that matches in several fields is kept once.
                break;
            }
    // When no field contains the query the whole answer is kept, so rows the search found by other
    // means are not hidden.
    return kept.isEmpty() ? rows : kept;
}

QString VlDocumentSearchDialog::_rowCode(const VlRow &row)
{
    // Rows of different kinds carry their code under different keys; the order of the list is the
    // order of preference.
    return vlFirstText(row, {u"Codigo"_s, u"Entidade"_s, u"Referencia"_s});
}

// Chooses the row to mark in a new list: the one with the code of the present selection, else the
// one with the preferred code, else the first. With "C2" marked, the new rows "C1" and "C2" give
// 1; if "C2" is gone and "C1" is preferred, the result is 0.
int VlDocumentSearchDialog::_preferredSelectedRow(const VlRows &rows) const
{
    if (rows.isEmpty())
        return -1;
    // Reads the rows still shown, so it must run before _rows is replaced. At opening nothing is
    // selected yet and the code is empty.
    const QString selectedCode = _selected >= 0 && _selected < _rows.size() ? _rowCode(_rows.at(_selected)) : QString();
    for (const QString &candidate : {selectedCode, _options.preferredCode.trimmed()}) {
        // An empty code would otherwise match the first row that has no code.
        if (candidate.isEmpty())
            continue;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (_rowCode(rows.at(i)) == candidate)
                return int(i);
    }
    return 0;
}

void VlDocumentSearchDialog::tapRow(int index)
{
    // The tap arrives queued, and the rows may have been replaced or cleared in between.
    if (index < 0 || index >= _rows.size())
        return;
    // With confirmation a tap only moves the mark; the answer waits for OK.
    if (_options.requireConfirmation) {
        _selected = index;
        render();
        return;
    }
    _answer = _rows.at(index);
    accept();
}

// Gives the text for an empty list, in order of precedence: the error, then no results for a text
// that can be searched, then the hint on what to type. With rows or during a search it is empty.
QString VlDocumentSearchDialog::messageText() const
{
    if (!_rows.isEmpty() || _busy)
        return {};
    // An error without a translation is shown as it came.
    if (_error)
        return VlTranslations::translateMessage(*_error).value_or(*_error);
    if (_canSearch(_field->text()))
        return vlTr(u"Sem resultados."_s);
    if (_options.forNewDocument)
        return VelmoraErrorText::entitySearchHint();
    return vlTr(u"Digite pelo menos {p0} caracteres."_s,
                {.languageCode = std::nullopt, .values = {{u"p0"_s, _options.minimumCharacters}}});
}

// Rebuilds everything from the state, so each change of rows, selection, busy flag or error must
// be followed by a call.
void VlDocumentSearchDialog::render()
{
    _searchButton->setEnabled(!_busy);
    _progress->setVisible(_busy);
    // The list keeps its place during a search even when empty, so the message does not appear
    // before the outcome is known.
    const bool listShown = !_rows.isEmpty() || _busy;
    _list->setVisible(listShown);
    _message->setVisible(!listShown);
    _message->setText(messageText());
    // Deletes the items together with their entry widgets, which is why a tap is not handled
    // inside the list's own click signal.
    _list->clear();
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        auto *item = new QListWidgetItem(_list);
        QWidget *entry = rowEntry(_rows.at(i), _options.columns, _options.requireConfirmation, i == _selected);
        // The list does not take an item's size from its widget, so it is set here, at least 48
        // pixels high.
        item->setSizeHint(entry->sizeHint().expandedTo(QSize(0, 48)));
        _list->setItemWidget(item, entry);
    }
    if (_ok)
        _ok->setEnabled(_selected >= 0 && _selected < _rows.size());
}
