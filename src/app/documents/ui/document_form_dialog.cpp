/*
 * Draws the form from its state object: a drawing discards the whole widget tree, builds another
 * from the state's values and gives the new controls callbacks that write back through setValue. A
 * change in the state, a picked date or time and a clear change of width go through scheduleRender
 * to renderNow, which swaps the trees, places the error line and restores scroll position and
 * focus. Widgets therefore live for one drawing, and what must last longer is kept in the form or
 * the state. Callbacks and coroutines hold QPointers, because the form or the state may be gone
 * when they resume.
 */
#include "documents/ui/document_form_dialog.h"

#include "documents/document_form_values.h"
#include "documents/ui/document_form_parts.h"
#include "documents/ui/document_line_dialog.h"
#include "documents/ui/document_preview_dialog.h"
#include "documents/ui/documents_widgets.h"
#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_kept_focus.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_field.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_snack_bar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace DocumentFormParts;
namespace V = VlDocumentValues;

// The order matters: the callbacks and signal connections are in place and a first drawing exists
// before open() starts the state's work, so nothing the state asks for or announces while opening
// is lost.
VlDocumentFormDialog::VlDocumentFormDialog(VlDocumentFormArgs args, QWidget *parent)
    : QWidget(parent), _state(new VlDocumentFormState(std::move(args), this))
{
    setObjectName(u"document-form"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The workspace's page scrolls the form up and down; the form itself only sideways.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_scroll);
    _snack = new VlSnackBar(this);
    _productSearchTimer = new QTimer(this);
    _productSearchTimer->setSingleShot(true);
    // A timeout that finds the state busy or a search already open is dropped, not put off: the
    // next edit of the product field has to start the wait again.
    connect(_productSearchTimer, &QTimer::timeout, this, [this] {
        if (!_state->busy() && !_productSearchOpen)
            DocumentsWidgets::start(_pickInlineProduct());
    });
    // The state keeps the three callbacks below. Through this pointer they notice that the form
    // has gone and answer without it, instead of using a deleted parent for their dialogs.
    QPointer<VlDocumentFormDialog> self(this);
    _state->setPrintPreview(
        [self](VelmoraRow row, DocumentQuery query, VlDocumentFormState::PreviewSender send) -> QCoro::Task<> {
            // This task carries no result, so an exception is how the caller learns that no
            // preview was opened. The two callbacks after it can answer with an empty line or with
            // false.
            if (!self)
                throw std::runtime_error("closed");
            auto showing = openDocumentPrint(self.data(), std::move(row), std::move(query), std::move(send));
            co_await std::move(showing);
        });
    _state->setLineEditor([self](VlRow line, bool stockArticle) -> QCoro::Task<std::optional<VlRow>> {
        if (!self)
            co_return std::nullopt;
        const VlDocumentFormState::Lookups &lookups = self->_state->lookups();
        auto editing = VlDocumentLineDialog::edit(self.data(), std::move(line), stockArticle, lookups.vatCodes,
                                                  lookups.warehouses);
        co_return co_await std::move(editing);
    });
    // The title is translated when the question is put, so it follows the language in use at that
    // moment.
    _state->setConfirmer([self](QString title) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking =
            DocumentFormParts::confirm(self.data(), vlTr(title), vlTr(u"Confirma a operação neste documento?"_s));
        co_return co_await std::move(asking);
    });
    connect(_state, &VlDocumentFormState::changed, this, &VlDocumentFormDialog::scheduleRender);
    connect(_state, &VlDocumentFormState::notice, this, [this](const QString &text) { _snack->showText(text); });
    // Drawn now, and again at once whenever the language changes: the drawing keeps the field
    // being typed in, its cursor and every keystroke, as it does when a reply arrives.
    vlRetranslate(this, [this] { renderNow(); });
    // Presses are delivered to the child controls and not to the form, so the filter sits on the
    // application. Qt drops it by itself when the form is destroyed.
    qApp->installEventFilter(this);
    _state->open();
}

// Watches and never consumes: the event goes on to its target in all cases. Names are stored and
// not pointers, because the next drawing deletes the pressed widget, while placeError can look the
// same name up in the new tree. A press outside the drawing leaves the earlier list as it was.
bool VlDocumentFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::KeyPress) &&
        watched->isWidgetType() && _content) {
        // The filter sees the events of all objects in the application, windows included, so this
        // cast relies on the isWidgetType() test above.
        auto *widget = static_cast<QWidget *>(watched);
        if (_content->isAncestorOf(widget)) {
            _pressed.clear();
            // Walks outward and skips unnamed widgets. A press on a button "x" inside an unnamed
            // row of the block "panel-y" gives the list "x", "panel-y". The content widget itself
            // is left out.
            for (QWidget *at = widget; at && at != _content; at = at->parentWidget())
                if (!at->objectName().isEmpty())
                    _pressed.append(at->objectName());
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works on the tree that renderNow has just built, before the scroll area receives it.
// _documentForm has already put the label near the top of the card; this moves it beside the last
// press when a fitting place is found, and otherwise leaves it there.
void VlDocumentFormDialog::placeError()
{
    const std::optional<QString> &error = _state->errorText();
    // Compared with the text of the previous drawing. The same error drawn twice is new only the
    // first time, but error, no error, then the same error counts as new again, because the empty
    // value is stored in between.
    const bool fresh = error && error != _shownError;
    _shownError = error;
    // The label exists only when the state has an error, so a drawing without one ends here, after
    // _shownError has been brought up to date.
    auto *label = _content ? _content->findChild<QLabel *>(u"document-error"_s) : nullptr;
    if (!label)
        return;
    // The innermost block of the press that the drawing holds once: a line's keys (the error then
    // stands under the lines), the creator, a panel, the header or the creation body.
    static const QStringList blocks{u"line-actions-"_s, u"line-creator"_s, u"panel-"_s, u"document-header"_s,
                                    u"create-body"_s};
    QWidget *anchor = nullptr;
    for (const QString &name : std::as_const(_pressed)) {
        if (std::none_of(blocks.cbegin(), blocks.cend(), [&name](const QString &b) { return name.startsWith(b); }))
            continue;
        const QList<QWidget *> found = _content->findChildren<QWidget *>(name);
        // A name found several times cannot tell which copy was pressed, and one found nowhere
        // belongs to a block that is no longer drawn. In both cases the search moves on to the
        // next name outward.
        if (found.size() == 1) {
            anchor = found.first();
            break;
        }
    }
    // Under the anchor, in the first column of blocks that holds it directly.
    QVBoxLayout *column = nullptr;
    // Climbs until a vertical layout directly holds the anchor. A button in a horizontal row fails
    // the test, so the row becomes the anchor and the error goes below the row, not between its
    // buttons. Reaching the content widget leaves no column, and the label stays where it was.
    while (anchor && anchor != _content) {
        QWidget *parent = anchor->parentWidget();
        column = parent ? qobject_cast<QVBoxLayout *>(parent->layout()) : nullptr;
        if (column && column->indexOf(anchor) >= 0)
            break;
        column = nullptr;
        anchor = parent;
    }
    if (column && anchor != label) {
        QWidget *parent = anchor->parentWidget();
        // The label must belong to the widget that owns the column before it goes into that
        // layout, since a layout manages the children of its own widget.
        label->setParent(parent);
        column->insertWidget(column->indexOf(anchor) + 1, label);
    }
    // An error that is merely drawn again must not pull the page back to it after the user has
    // scrolled away.
    if (!fresh)
        return;
    // Every scrolling page it sits in shows it, once the drawing has its geometry.
    QPointer<QLabel> shown(label);
    // Waits for the event loop, because the content enters the scroll area only after this method
    // returns. Another drawing may delete the label before then, hence the guarded pointer.
    QTimer::singleShot(0, this, [shown] {
        if (!shown)
            return;
        // Delivers the layout requests still waiting, so that the positions read below are final
        // and not those of a half-built page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Goes up through all parents, since the form's own area scrolls sideways while an area
        // outside it may scroll up and down. The margins keep 20 pixels beside the label and 40
        // above and below it.
        for (QWidget *at = shown->parentWidget(); at; at = at->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(at)) {
                if (QWidget *inner = scroll->widget(); inner && inner->layout())
                    inner->layout()->activate();
                scroll->ensureWidgetVisible(shown, 20, 40);
            }
    });
}

void VlDocumentFormDialog::scheduleRender()
{
    DocumentsWidgets::renderSoon(this, _renderQueued, [this] { renderNow(); });
}

void VlDocumentFormDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snack bar is in no layout, so it has to be moved by hand when the form changes size.
    _snack->place();
    // Measured against the width of the last drawing, not of the last event, so small steps add
    // up: drawn at 900, a step to 905 does nothing and a further one to 909 redraws. A change of
    // height alone needs no drawing.
    if (std::abs(event->size().width() - _lastWidth) > 8)
        scheduleRender();
}

double VlDocumentFormDialog::fit(double width) const
{
    // Fields are measured against the whole window and not against the form, which may be only a
    // pane of it.
    const double screen = window() ? window()->width() : 1280;
    return VlFormHelpers::_vlFitWidth(screen, width, 190);
}

// The steps depend on their order: focus and scroll position are read while the old tree is still
// in place, the error is placed before the new tree is shown, and both are restored once the
// scroll area holds it.
void VlDocumentFormDialog::renderNow()
{
    _lastWidth = width();
    // Replies redraw the form while the user types: the field being typed in is drawn anew and
    // gets its focus, cursor and selection back, so every keystroke lands where it was aimed.
    const VlKeptFocus kept = VlKeptFocus::take(this);
    const int scrollY = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    QWidget *old = _scroll->takeWidget();
    // The map outlives the drawing it sat in.
    if (_map) {
        // The map has to leave the old tree before that is deleted, or it would be deleted with
        // its parent. Hidden, it does not lie over the form while no tab holds it.
        _map->hide();
        _map->setParent(this);
    }
    // takeWidget() hands the old tree over to the form, which must delete it. Deleting later lets
    // a control whose own signal led to this drawing finish its handler first.
    if (old)
        old->deleteLater();
    _content = _documentForm();
    placeError();
    _scroll->setWidget(_content);
    _scroll->verticalScrollBar()->setValue(scrollY);
    kept.restore(this);
    // sizeHint() depends on the content, so the layout around the form has to ask for it again
    // after each drawing.
    updateGeometry();
}

// The 16 is the left and right margin of 8 that _documentForm sets around the card. At exactly the
// least width plus 16 the card still fits; one pixel less and it scrolls.
bool VlDocumentFormDialog::cardScrollsSideways() const
{
    // The card's least width and the margins around it.
    return width() < kCardLeastWidth + 16 && _state->isNew();
}

// Same limit as cardScrollsSideways() but for an existing document, so the two are never true
// together: a new document scrolls, an existing one gives up its least width.
bool VlDocumentFormDialog::narrowCard() const
{
    return width() < kCardLeastWidth + 16 && !_state->isNew();
}

QSize VlDocumentFormDialog::sizeHint() const
{
    const QSize own = QWidget::sizeHint();
    if (!_content)
        return own;
    // The sideways bar takes its height from the viewport. Without adding it, the last rows of the
    // card would lie out of reach, as the form has no vertical bar.
    const int sideways = cardScrollsSideways() ? _scroll->horizontalScrollBar()->sizeHint().height() : 0;
    return {own.width(), std::max(own.height(), _content->sizeHint().height() + sideways + 2)};
}

QSize VlDocumentFormDialog::minimumSizeHint() const
{
    // Never squeezed below its drawing: it has no vertical bar of its own.
    return {QWidget::minimumSizeHint().width(), sizeHint().height()};
}

// ---------------------------------------------------------------- frame

QWidget *VlDocumentFormDialog::_documentForm()
{
    // Built without a parent: renderNow passes the finished tree to the scroll area, which then
    // owns it.
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(8, 8, 8, 8);
    auto *card = new QFrame;
    card->setObjectName(u"document-card"_s);
    card->setStyleSheet(u"#document-card { background: white; border: 1.4px solid #0F766E; border-radius: 14px; }"_s);
    if (!narrowCard())
        card->setMinimumWidth(kCardLeastWidth);
    card->setMaximumWidth(1240);
    centre->addStretch(1);
    // With a stretch of 100 against 1 on either side the card takes nearly all the width until it
    // reaches its maximum, and the side stretches share what is left. In a form 1500 wide, 1484
    // remain inside the margins, the card takes 1240 and about 122 stay free on each side.
    centre->addWidget(card, 100);
    centre->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    if (!_state->isNew())
        layout->addWidget(_documentActions());
    // This is the label's starting place, and placeError finds it by its object name. Changing the
    // name here without changing it there would leave errors at the top and never scrolled to.
    if (const auto &error = _state->errorText()) {
        auto *label = plainLabel(VelmoraErrorText::localize(*error));
        label->setObjectName(u"document-error"_s);
        label->setStyleSheet(u"color: #B91C1C;"_s);
        layout->addWidget(label);
    }
    for (auto it = _state->sectionErrors().cbegin(); it != _state->sectionErrors().cend(); ++it) {
        auto *label = plainLabel(it.key() + u": "_s + it.value());
        label->setObjectName(u"section-error"_s);
        label->setStyleSheet(u"color: #B91C1C;"_s);
        layout->addWidget(label);
    }
    // A new document ignores the tab key. For an existing one, key 0 is the main view and any
    // other key goes to the complementary view.
    if (_state->isNew())
        layout->addWidget(_createDocumentBody());
    else if (_state->tabKey() == 0)
        layout->addWidget(_documentMainTab());
    else
        layout->addWidget(_complementBody());
    layout->addStretch(1);
    return outer;
}

// ---------------------------------------------------------------- builders

QWidget *VlDocumentFormDialog::fieldError(const QString &key)
{
    // Gives null for a field without an error; the builders hand the result to captionedField as
    // it is, null included.
    const auto found = _state->fieldErrors().constFind(key);
    if (found == _state->fieldErrors().cend())
        return nullptr;
    auto *label = smallLabel(found.value());
    label->setObjectName(u"field-error-"_s + key);
    label->setStyleSheet(u"color: #B91C1C; font-size: 12px;"_s);
    return label;
}

// Gives one of two controls: a read-only field becomes a plain label with the description found
// for the code, and any other field a value list that writes the chosen code to the state. Either
// way the width can grow beyond the fitted one to suit the text, unless full width was asked for.
QWidget *VlDocumentFormDialog::_lookup(const QString &key, const QString &label, const QList<VlLookupValue> &choices,
                                       double width, LookupOptions options)
{
    const QString current = _state->value(key).trimmed();
    // An editable departure address offers only the company's addresses.
    const bool asGiven = key == u"Codigo_Morada_Carga"_s && !options.readOnly;
    const QList<VlLookupValue> offered = asGiven ? choices : V::withCurrent(choices, current);
    const double fitted = fit(width);
    const QString caption = vlTr(label);
    if (options.readOnly) {
        // Stays when no choice matches the current code, so the box is never blank for want of a
        // match.
        QString shown = vlTr(u"Sem descrição"_s);
        QString whole;
        for (const VlLookupValue &choice : offered)
            if (choice.code.toLower() == current.toLower()) {
                // The server's description: a short block in the box, more of it in the tooltip.
                whole = choice.description;
                shown = vlOutsideBlock(whole, 512, 4, VlOutsideText::boxRun);
                break;
            }
        auto *box = new QLabel;
        box->setObjectName(u"lookup-"_s + key);
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        // The padding alone keeps the text off the border (no indent beside it).
        box->setIndent(0);
        box->setMinimumHeight(36);
        box->setStyleSheet(u"QLabel { border: 1px solid #CBD5E1; border-radius: 4px; padding: 0 8px;"
                           u" background: #F8FAFC; color: #1F2937; }"_s);
        box->setToolTip(vlPlainToolTip(whole.isEmpty() ? shown : whole));
        // Border and padding around the text, and a little room for rounding.
        constexpr int frame = 2 * (1 + 8) + 6;
        // The width is settled with the text as first shortened, then the whole description is
        // wrapped again to fit it: the frame comes to 24, so a box of 300 leaves 276 for the text.
        // A full-width field skips both steps.
        const double boxWidth = width >= kFullWidth ? width : textWidth(fitted, caption, shown, frame);
        // The description as a box narrower than a line wraps it at its own width: a word wider
        // than the box breaks inside, and what four lines cannot hold ends in "…".
        if (!whole.isEmpty() && width < kFullWidth)
            shown = vlOutsideBlock(whole, font(), boxWidth - frame, 4, 512);
        box->setText(shown);
        return captionedField(label, box, fieldError(key), boxWidth);
    }
    QList<VlValueListItem> items;
    QString chosen;
    for (const VlLookupValue &choice : offered) {
        items.append({choice.code, choice.description});
        // The description found here serves only to measure the width below; the list itself is
        // given the code.
        if (choice.code == current)
            chosen = choice.description;
    }
    QPointer<VlDocumentFormState> state(_state);
    VlValueList::OnChanged onChanged;
    // Without a callback the list is disabled: while busy, and on a closed or cancelled document
    // (but for the destination of Copiar, which makes another document from this one).
    const bool frozen = _state->locked() && key != u"ComandoEntidadeDestino"_s;
    if (!_state->busy() && !frozen)
        onChanged = [state, key, extra = options.onChangedExtra](const QString &value) {
            if (!state)
                return;
            state->setValue(key, value);
            // Runs after the value is stored, so the extra action already finds the new one in the
            // state.
            if (extra)
                extra();
            // Another series calls for another document context. QCoro tasks start at once, so the
            // load runs on although its task is dropped; nothing here waits for it or learns of
            // its failure.
            if (key == u"Serie"_s)
                (void)state->_loadDocumentContext();
        };
    auto *list =
        new VlValueList(label, current.isEmpty() ? std::nullopt : std::optional(current), items, std::move(onChanged));
    list->setObjectName(u"lookup-"_s + key);
    list->setSearchable(false);
    // The value list keeps 48 beside its text for its frame and arrow.
    if (options.widestChoice) {
        // The fitted width is the lower limit: short choices do not make the list narrower than
        // asked.
        list->setFixedWidth(std::max(int(fitted), list->choicesWidth(true)));
    } else if (width < kFullWidth) {
        list->setFixedWidth(int(textWidth(fitted, caption, chosen, 48 + 2)));
    }
    return list;
}

// With 200 fitted and a large window, a text needing 350 gets 350, one needing 600 stops at 400,
// and one needing 150 keeps 200. The fitted width wins even when the window's limit is lower, so a
// field never shrinks below it.
double VlDocumentFormDialog::textWidth(double fitted, const QString &caption, const QString &text, int frame) const
{
    // In the form's type: a field not placed yet has the application's, not the window's.
    const QFontMetrics metrics = fontMetrics();
    const int needed = std::max(metrics.horizontalAdvance(caption), metrics.horizontalAdvance(text)) + frame;
    // At most twice the width asked, and never past what the window offers a field, so that the
    // fields beside it keep their room: a longer text wraps (in a list, it is cut).
    return std::max(fitted, std::min<double>(needed, std::min(2 * fitted, fit(kFullWidth))));
}

QWidget *VlDocumentFormDialog::_addressLookup(const QString &key, const QString &label, double width, bool readOnly,
                                              std::optional<QList<VlLookupValue>> values)
{
    // The customer's addresses stand in only when no list was passed. A list that is passed but
    // empty stays empty.
    return _lookup(key, label, values.value_or(_state->customerAddresses()), width,
                   {.onChangedExtra = {}, .readOnly = readOnly});
}

// Chooses the editor by its options: more than one line gives a text area whatever the keyboard, a
// number keyboard gives a line edit that converts both ways, and the rest is a plain line edit.
// All of them become read-only on a locked document.
QWidget *VlDocumentFormDialog::_input(const QString &key, const QString &label, double width, InputOptions options)
{
    QPointer<VlDocumentFormState> state(_state);
    QWidget *control = nullptr;
    if (options.maxLines > 1) {
        auto *edit = new QPlainTextEdit;
        // Room for the lines plus a fixed border: three lines give 22 * 3 + 14 = 80.
        edit->setFixedHeight(22 * options.maxLines + 14);
        edit->setReadOnly(options.readOnly || _state->locked());
        vlSetOutsideText(edit, _state->value(key));
        // This signal also fires when code sets the text, so it is connected after the field has
        // been filled; otherwise each drawing would write the value straight back to the state.
        // The line edits use textEdited, which reports the user's edits alone.
        connect(edit, &QPlainTextEdit::textChanged, this, [state, key, edit] {
            if (state)
                state->setValue(key, edit->toPlainText(), false);
        });
        control = edit;
    } else if (options.keyboard & Qt::ImhFormattedNumbersOnly) {
        // Amounts, quantities and percentages in the interface language's form, both ways.
        const QString stored = _state->value(key);
        const auto typed = _typedNumbers.constFind(key);
        // The user's own spelling is shown again only while it still reads as the stored value. If
        // the state has changed the value since, the stored one is formatted and shown instead.
        const bool asTyped = typed != _typedNumbers.cend() && V::typedNumber(typed.value()) == stored;
        auto *edit = new QLineEdit(asTyped ? typed.value() : V::editNumber(stored, numberDecimals(key)));
        // An outdated spelling is forgotten, or it would reappear if the value later happened to
        // match it again.
        if (!asTyped)
            _typedNumbers.remove(key);
        edit->setMinimumHeight(36);
        edit->setInputMethodHints(options.keyboard);
        edit->setReadOnly(options.readOnly || _state->locked());
        QPointer<VlDocumentFormDialog> self(this);
        connect(edit, &QLineEdit::textEdited, this, [self, state, key](const QString &text) {
            if (!self || !state)
                return;
            // Noted before the state is told, so that a drawing caused by the new value already
            // finds the spelling to show.
            self->_typedNumbers.insert(key, text);
            state->setValue(key, V::typedNumber(text), false);
        });
        control = edit;
    } else {
        auto *edit = new QLineEdit;
        edit->setMinimumHeight(36);
        edit->setInputMethodHints(options.keyboard);
        edit->setReadOnly(options.readOnly || _state->locked());
        vlSetOutsideText(edit, _state->value(key));
        connect(edit, &QLineEdit::textEdited, this, [state, key](const QString &text) {
            if (state)
                state->setValue(key, text, false);
        });
        control = edit;
    }
    control->setObjectName(u"input-"_s + key);
    control->setStyleSheet(kReadOnlyEdit);
    return captionedField(label, control, fieldError(key), width >= kFullWidth ? width : fit(width));
}

// A key missing from the set counts as 0, so a new money or percentage field has to be added here
// to show its cents.
int VlDocumentFormDialog::numberDecimals(const QString &key)
{
    // Money and percentages show their cents; quantities, weights and volumes what they carry.
    static const QSet<QString> twoDecimals{u"DescontoGeral1"_s,  u"DescontoGeral2"_s,  u"LinhaPreco"_s,
                                           u"LinhaDesconto"_s,   u"ComandoDesconto"_s, u"ComandoValorDesconto"_s,
                                           u"Duplicata_Valor"_s, u"Pagamento_Valor"_s};
    return twoDecimals.contains(key) ? 2 : 0;
}

// The text can be typed or picked. Typed text goes to the state as it stands, without a check
// here, so the pickers must cope with text that is no date or time.
QWidget *VlDocumentFormDialog::pickerField(const QString &key, const QString &label, double width, bool date,
                                           bool readOnly)
{
    readOnly = readOnly || _state->locked();
    QPointer<VlDocumentFormState> state(_state);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *edit = new QLineEdit(_state->value(key));
    edit->setObjectName((date ? u"date-"_s : u"time-"_s) + key);
    edit->setMinimumHeight(36);
    edit->setInputMethodHints(date ? Qt::ImhDate | Qt::ImhTime : Qt::ImhTime);
    edit->setReadOnly(readOnly);
    edit->setStyleSheet(kReadOnlyEdit);
    connect(edit, &QLineEdit::textEdited, this, [state, key](const QString &text) {
        if (state)
            state->setValue(key, text, false);
    });
    auto *pick = new QToolButton;
    pick->setObjectName((date ? u"pick-date-"_s : u"pick-time-"_s) + key);
    pick->setIcon(vlLineIcon(date ? u"calendar"_s : u"history-clock"_s));
    pick->setToolTip(vlTr(date ? u"Escolher data"_s : u"Escolher hora"_s));
    // While the form is busy only the button is disabled; the text stays editable unless the field
    // is read-only or the document locked.
    pick->setEnabled(!_state->busy() && !readOnly);
    QPointer<VlDocumentFormDialog> self(this);
    connect(pick, &QToolButton::clicked, this, [self, key, date] {
        if (self)
            DocumentsWidgets::start(date ? self->_pickDate(key) : self->_pickTime(key));
    });
    layout->addWidget(edit, 1);
    layout->addWidget(pick);
    return captionedField(label, row, fieldError(key), fit(width));
}

QWidget *VlDocumentFormDialog::_dateInput(const QString &key, const QString &label, double width, bool required,
                                          bool readOnly)
{
    Q_UNUSED(required); // checked by the state's validation, shown under the field
    return pickerField(key, label, width, true, readOnly);
}

QWidget *VlDocumentFormDialog::_timeInput(const QString &key, const QString &label)
{
    return pickerField(key, label, 120, false, false);
}

// The key is taken by value because the coroutine outlives the call: a reference to the caller's
// string could dangle once the dialog is awaited.
QCoro::Task<> VlDocumentFormDialog::_pickDate(QString key)
{
    QPointer<VlDocumentFormDialog> self(this);
    // Starts from the date in the field, or from today when the text gives none.
    const QDate initial = V::pickerDate(_state->value(key)).value_or(VlClock::current().today());
    auto picking = VlDateDialog::pick(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The form may have been closed while the dialog was open, and a cancelled dialog gives no
    // date; both leave the field untouched.
    if (!self || !picked)
        co_return;
    // Stored with the year first and zeros filled in: 7 March 2025 becomes 2025-03-07.
    _state->setValue(key, picked->toString(u"yyyy-MM-dd"_s));
    scheduleRender();
}

QCoro::Task<> VlDocumentFormDialog::_pickTime(QString key)
{
    QPointer<VlDocumentFormDialog> self(this);
    // The present time is passed along for a field whose text gives no time of its own.
    const auto [hour, minute] = V::pickerTime(_state->value(key), VlClock::current().now().time());
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(vlTr(u"Escolher hora"_s));
    auto *layout = new QVBoxLayout(dialog);
    // QTime is invalid outside its ranges, so the parts are limited first: 24 and 75 open the
    // dialog at 23:59.
    auto *edit = new QTimeEdit(QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)), dialog);
    edit->setDisplayFormat(u"HH:mm"_s);
    edit->setMinimumHeight(48);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QPointer<QTimeEdit> time(edit);
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    // Read before the dialog is deleted, since the time field goes with it. If the field is
    // already gone the text is empty, and the check below treats that like a cancel.
    const QString chosen = time ? time->time().toString(u"HH:mm"_s) : QString();
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    _state->setValue(key, chosen);
    scheduleRender();
}
