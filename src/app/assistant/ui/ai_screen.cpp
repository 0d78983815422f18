/*
 * Lays out the assistant's chat screen as Qt widgets over an _AiScreenState, which holds the
 * conversation and makes the requests. User actions write to the state or start one of its
 * coroutines through vlDetach; the state answers with signals, and its changed signal leads to a
 * deferred render(). render() compares a key of each message with the card at the same position
 * and rebuilds just the cards that differ. The views that hold message bodies are kept in _sealed
 * and moved from an old card to its replacement, so a rating or a new note does not lay out the
 * text again.
 */
#include "assistant/ui/ai_screen.h"

#include "assistant/ui/vl_ai_chart.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_sealed_html_view.h"
#include "foundation/ui/vl_snack_bar.h"
#include "foundation/ui/vl_theme.h"
#include "workspace/screen_factories.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Lines the status note shows at most, and how wide a line of outside text in a card may be.
constexpr int statusLines = 3;
constexpr int lineWidth = 320;

// The name becomes the object name and is not shown. The caller places the button in a layout and
// connects it.
QPushButton *actionButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// The order matters: _filters() reads the access level and current choices from _state, and the
// render() at the end touches the buttons, the previous questions box and the list, so all of them
// must exist by then. The state is a child of the screen and goes with it.
AiScreen::AiScreen(VelmoraSession session, QString serviceAddress, QWidget *parent)
    : QWidget(parent), _state(new _AiScreenState(std::move(session), std::move(serviceAddress), this))
{
    setObjectName(u"ai-screen"_s);
    const VlPageBar page = vlPageBar(this, vlTr(u"IA"_s), QMargins(16, 12, 16, 12));
    connect(page.back, &QToolButton::clicked, this, &AiScreen::closed);
    const auto barAction = [&page, this](const QString &name, const QString &icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(vlLineIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(vlTr(tip));
        b->setAutoRaise(true);
        page.bar->addWidget(b);
        return b;
    };
    // The stretch comes before the three actions, which keeps them together at the far end of the
    // bar.
    page.bar->addStretch();
    _lastQuestion = barAction(u"ai-last-question"_s, u"history-clock"_s, u"Colocar a última pergunta no campo"_s);
    auto *bottom = barAction(u"ai-to-bottom"_s, u"chevron-down"_s, u"Ir para o fim da conversa"_s);
    _clearButton = barAction(u"ai-clear"_s, u"close"_s, u"Limpar conversa"_s);
    // Goes through putInput rather than straight into the field, so a long last question is held
    // to the field's limit and the excess counted.
    connect(_lastQuestion, &QToolButton::clicked, this, [this] { _state->putInput(_state->lastQuestion); });
    connect(bottom, &QToolButton::clicked, this, &AiScreen::_toBottom);
    connect(_clearButton, &QToolButton::clicked, this, [this] { vlDetach(_state->_clear()); });

    page.column->addWidget(_filters());

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"ai-conversation"_s);
    // Lets the list follow the viewport's width, which _message() relies on when it sizes a new
    // card.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _list = new QWidget(_scroll);
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setSpacing(10);
    _scroll->setWidget(_list);
    page.column->addWidget(_scroll, 1);

    auto *bar = new QHBoxLayout;
    _field = new QPlainTextEdit(this);
    _field->setObjectName(u"ai-input"_s);
    _field->setPlaceholderText(vlTr(u"Digite uma questão para a IA..."_s));
    // The field grows from one text line to four, plus 16 pixels: with a line spacing of 17 it
    // stays between 33 and 84 pixels high.
    const int line = _field->fontMetrics().lineSpacing();
    _field->setMinimumHeight(line + 16);
    _field->setMaximumHeight(4 * line + 16);
    // The filter sees Return before the field does; otherwise the field would insert a line break
    // instead of sending.
    _field->installEventFilter(this);
    _sendButton = new QPushButton(vlTr(u"Enviar"_s), this);
    _sendButton->setObjectName(u"ai-send"_s);
    _sendButton->setMinimumHeight(44);
    bar->addWidget(_field, 1);
    bar->addWidget(_sendButton);
    page.column->addLayout(bar);
    // Says how much of a question put in the field from outside did not fit in it.
    _fieldNote = new QLabel(this);
    _fieldNote->setObjectName(u"ai-input-note"_s);
    _fieldNote->setTextFormat(Qt::PlainText);
    _fieldNote->setStyleSheet(u"color:#66788A;"_s);
    _fieldNote->hide();
    page.column->addWidget(_fieldNote);
    connect(_sendButton, &QPushButton::clicked, this, &AiScreen::_send);
    // Writes the member directly rather than through setInput, so typing does not itself send
    // inputChanged back to the field.
    connect(_field, &QPlainTextEdit::textChanged, this, [this] { _state->input = _field->toPlainText(); });

    _snackBar = new VlSnackBar(this);
    // Connected to scheduleRender, not render: the signal may come while a button inside one of
    // the cards is still handling its click.
    connect(_state, &_AiScreenState::changed, this, &AiScreen::scheduleRender);
    connect(_state, &_AiScreenState::inputChanged, this, [this](const QString &text) {
        // Setting the same text again would move the cursor to the start and clear the undo
        // history.
        if (_field->toPlainText() != text)
            _field->setPlainText(text);
        // With nothing left out the note is just hidden; its old text stays in the label, unseen,
        // until the next cut question replaces it.
        _fieldNote->setVisible(_state->inputLeftOut > 0);
        // Tells whoever reads the field that what it holds was cut, and that the note says so.
        _field->setProperty("outsideLeftOut", _state->inputLeftOut);
        if (_state->inputLeftOut > 0)
            _fieldNote->setText(vlTr(u"Só uma parte da pergunta cabe no campo: ficaram de fora {p0} caracteres."_s,
                                     {.languageCode = std::nullopt,
                                      .values = {{u"p0"_s, vlFormatNumber(double(_state->inputLeftOut), 0)}}}));
    });
    connect(_state, &_AiScreenState::snack, _snackBar, &VlSnackBar::showText);
    connect(_state, &_AiScreenState::toBottomRequested, this, &AiScreen::_toBottom);
    // The first render is made directly, so the screen has its contents before any signal arrives.
    render();
}

// Kept apart from the constructor so that the owner can connect to the screen first. The previous
// questions load in a detached task, and the list fills when the state reports a change.
void AiScreen::start()
{
    _state->_module = u"Geral"_s;
    _state->setInput(QString());
    vlDetach(_state->_loadTopQuestions());
}

// Registers a factory: each opening of the route builds a new screen with its own state, so no
// conversation passes from one opening to the next. Missing session arguments become a default
// VelmoraSession.
void AiScreen::installWorkspaceRoute()
{
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::Ai, [](const WorkspaceScreenArgs &args) {
        auto *screen = new AiScreen(args.session.value_or(VelmoraSession()), args.serviceAddress);
        auto *route = new WorkspaceRoute(screen);
        // The route is the connection's context, so the lambda cannot run once the route is
        // destroyed. It is connected before start(), so no closed signal from there would be
        // missed.
        connect(screen, &AiScreen::closed, route, [route] { route->finish(); });
        screen->start();
        return route;
    });
}

// Builds the row of choices once, from the state's values at construction; render() later updates
// just the previous questions box.
QWidget *AiScreen::_filters()
{
    auto *box = new QWidget(this);
    // Wraps as the width requires: no choice is squeezed under its text.
    auto *row = new VlFlowLayout(box, 8);
    row->setContentsMargins(0, 0, 0, 0);
    auto *persona = new QLabel(vlTr(u"Quiliro"_s), box);
    persona->setStyleSheet(u"font-weight:600;"_s);
    row->addWidget(persona);
    // Access level "0" may change the program and the topic. At other levels both boxes still show
    // their value but are disabled.
    const bool admin = _state->accessLevel() == "0"_L1;
    // A caption and its choice stay together on one line.
    const auto labelled = [box, row](const QString &label, QWidget *w) {
        auto *pair = new QWidget(box);
        auto *line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(vlTr(label), pair));
        // The choice was created as a child of box; it moves under pair so that the flow layout
        // wraps caption and choice as one item.
        w->setParent(pair);
        line->addWidget(w);
        row->addWidget(pair);
    };
    _model = new QComboBox(box);
    _model->setObjectName(u"ai-model"_s);
    // The model is open to every access level, hence the fixed true where the other two pass
    // admin.
    _choice(_model, {{u"rapido"_s, u"Rápido"_s}, {u"medio"_s, u"Médio"_s}, {u"lento"_s, u"Lento"_s}}, _state->model,
            true, &_AiScreenState::model);
    labelled(u"Modelo"_s, _model);
    _program = new QComboBox(box);
    _program->setObjectName(u"ai-program"_s);
    _choice(_program, {{u"Geral"_s, u"Geral"_s}, {u"quolta"_s, u"Quolta"_s}}, _state->program, admin,
            &_AiScreenState::program);
    labelled(u"Programa"_s, _program);
    // Level with the choices beside it.
    persona->setMinimumHeight(_model->sizeHint().height());
    _topic = new QComboBox(box);
    _topic->setObjectName(u"ai-topic"_s);
    _choice(_topic, _AiScreenState::topics(_state->accessLevel()), _state->_module, admin, &_AiScreenState::_module);
    labelled(u"Tema"_s, _topic);
    // Its label shows in the box as a placeholder, never a chosen question: the box is as wide
    // as the label, its list as wide as the questions.
    _previous = new QComboBox(box);
    _previous->setObjectName(u"ai-previous"_s);
    // With this policy the width does not follow the questions in the list; render() sets a
    // minimum width from the label instead.
    _previous->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Tells the walk's check that a question chosen here never shows in the box.
    _previous->setProperty("choicesStayInList", true);
    // The label reads like the other choices' values, not like a faded hint.
    QPalette palette = _previous->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::PlaceholderText, palette.color(group, QPalette::Text));
    _previous->setPalette(palette);
    // activated is sent for a user's choice alone. currentIndexChanged would also fire when
    // render() clears, fills or resets the box, and would put a question in the field unasked.
    connect(_previous, &QComboBox::activated, this, [this](int index) {
        // Takes the whole question from the item's data, since the item's text is a shortened
        // line. It is copied before putInput, as a later render may empty the box.
        const QString question = _previous->itemData(index).toString();
        _previous->setCurrentIndex(-1);
        _state->putInput(question);
    });
    row->addWidget(_previous);
    return box;
}

// Fills a box with (value, label) pairs and ties it to a string member of the state through a
// member pointer. The value is stored and the translated label shown: choosing "Rápido" writes
// "rapido" to model.
void AiScreen::_choice(QComboBox *box, const QList<std::pair<QString, QString>> &options, const QString &current,
                       bool enabled, QString _AiScreenState::*field)
{
    for (const auto &[value, label] : options)
        box->addItem(VlTranslations::translate(label), value);
    // findData gives -1 for a value not among the options, and max turns that into 0, the first
    // option. The connection is made afterwards, so the initial selection writes nothing to the
    // state.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    box->setEnabled(enabled);
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, box, field] { _state->*field = box->currentData().toString(); });
}

// Shared by the button and the Return key. The field is copied first so that the state's coroutine
// starts from exactly what is on screen.
void AiScreen::_send()
{
    _state->input = _field->toPlainText();
    vlDetach(_state->_send());
}

bool AiScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return and the keypad's Enter send; with Shift held the key passes on and breaks the
        // line. Other modifiers are not looked at, so Ctrl+Return sends too.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            _send();
            // Marks the key as handled, so that no line break is left in the field after sending.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AiScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snack bar is in no layout here, so it has to be placed again for each new size.
    _snackBar->place();
}

void AiScreen::scheduleRender()
{
    // Deferred: a tap's own button may be among the cards being rebuilt.
    _render.request();
}

// Brings the widgets into line with the state and may be run again at any time. It sets the
// buttons and the previous questions, empties the list layout, puts back kept or new cards in
// message order, discards the rest and ends with the progress row and a stretch.
void AiScreen::render()
{
    _lastQuestion->setEnabled(!_state->lastQuestion.isEmpty());
    _clearButton->setEnabled(!_state->busy);
    _sendButton->setEnabled(!_state->busy);
    const QString previousLabel =
        vlTrNullable(_state->previousQuestionsLabel).value_or(vlTr(u"Perguntas anteriores"_s));
    // The measuring below is done only when the label changes, not on each render.
    if (_previous->placeholderText() != previousLabel) {
        _previous->setPlaceholderText(previousLabel);
        // The box keeps the size it first measured: it is told the new label's.
        QStyleOptionComboBox option;
        option.initFrom(_previous);
        option.frame = true;
        // This is the size of the bare text; sizeFromContents adds the style's frame and arrow,
        // giving the width at which the label is not cut.
        const QSize text(_previous->fontMetrics().horizontalAdvance(previousLabel), _previous->fontMetrics().height());
        _previous->setMinimumWidth(
            _previous->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, _previous).width());
    }
    _previous->setEnabled(!_state->previousQuestions.isEmpty());
    // Compares the whole questions held as item data, not the shortened lines shown. When they
    // match, the list is left alone and not measured again.
    QStringList held;
    for (int i = 0; i < _previous->count(); ++i)
        held.append(_previous->itemData(i).toString());
    if (held != _state->previousQuestions) {
        _previous->clear();
        int widest = 0;
        for (const QString &q : std::as_const(_state->previousQuestions)) {
            // One line of the server's question, as much as the list's width holds.
            const QString shown = vlOutsideLine(q, _previous->font(), 420);
            widest = std::max(widest, _previous->fontMetrics().horizontalAdvance(shown));
            _previous->addItem(shown, q);
        }
        // The view is set as wide as the widest shown line plus 32 pixels, independent of the
        // narrower box.
        _previous->view()->setMinimumWidth(widest + 32);
    }
    // Adding to an empty box selects its first item; -1 undoes that, so the placeholder label
    // shows and no question does.
    _previous->setCurrentIndex(-1);
    // Starts a mark and sweep: views placed in a card during this render are marked used, and
    // those left unmarked are dropped at the end.
    for (_SealedBody &sealed : _sealed)
        sealed.used = false;
    // The cards of messages that did not change stay as they are, laid out; the others are
    // built again, each one's sealed view moved into its new card.
    QList<QWidget *> old;
    // takeAt hands over the layout item, not the widget, so deleting the item leaves the card
    // alive. The previous progress row lands in old too; the stretch has no widget and simply
    // goes.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        if (item->widget())
            old.append(item->widget());
        delete item;
    }
    QList<_Card> cards;
    for (int i = 0; i < _state->messages.size(); ++i) {
        const _CardKey key = _CardKey::of(_state->messages.at(i));
        _Card card;
        // A card is kept only at its own position, because its buttons captured the message's
        // index. Of three messages with the second newly rated, cards 0 and 2 stay and card 1 is
        // rebuilt. A holder already destroyed reads as null and is rebuilt as well.
        if (i < _cards.size() && _cards.at(i).holder && _cards.at(i).key == key) {
            card = _cards.at(i);
            // Taken off the list of discards; otherwise the kept card would be deleted below.
            old.removeOne(card.holder.data());
            // A kept card does not pass through _sealedBody, so its view is marked here. Without
            // the mark the sweep would drop the entry, or a later message with the same text could
            // take the view.
            for (_SealedBody &sealed : _sealed)
                sealed.used = sealed.used || sealed.view == card.view;
        } else {
            card.key = key;
            // _message leaves the view it placed in _shownView, which must be read before the next
            // message overwrites it.
            card.holder = _message(i);
            card.view = _shownView;
        }
        _listLayout->addWidget(card.holder);
        cards.append(card);
    }
    _cards = std::move(cards);
    // Deleted from the event loop rather than at once. Views being reused have already been moved
    // to their new cards, so they do not go with the old ones.
    for (QWidget *w : std::as_const(old))
        w->deleteLater();
    // Bodies of messages no longer shown go with their old cards.
    _sealed.removeIf([](const _SealedBody &sealed) { return !sealed.used || !sealed.view; });
    // The progress row is not among the cards: each render discards the previous one and builds
    // another while the state is busy.
    if (_state->busy) {
        auto *progress = new QWidget(_list);
        progress->setObjectName(u"ai-progress"_s);
        auto *row = new QHBoxLayout(progress);
        row->addWidget(new VlBusyRing(progress));
        // The assistant's own note, held as a block of a few lines at the conversation's width; a
        // note longer than any of the catalogue's is not looked up.
        const QString &status = _state->status;
        // Three cases: an empty status gives the default note, one longer than blockLength is
        // taken as it is, and any other is looked up and kept unchanged when no translation is
        // found.
        const QString note = status.isEmpty() ? vlTr(u"Quiliro está a responder..."_s)
                             : status.size() > VlOutsideText::blockLength
                                 ? status
                                 : VlTranslations::translateMessage(status).value_or(status);
        auto *label = new QLabel(progress);
        label->setObjectName(u"ai-status"_s);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // Leaves 120 pixels for the ring and margins but never goes below 120: a viewport of 900
        // gives 780, one of 200 gives 120 rather than 80.
        const int width = std::max(120, _scroll->viewport()->width() - 120);
        label->setText(vlOutsideBlock(note, label->font(), width, statusLines));
        row->addWidget(label, 1);
        _listLayout->addWidget(progress);
    }
    // Added anew because the loop above removed it; it takes up the spare height so that the cards
    // stay at the top at their own size.
    _listLayout->addStretch();
}

// Builds the whole card for one message and returns its holder for render() to place. Handlers
// capture texts by value or the index, never m, since the reference may not outlive a change to
// the list.
QWidget *AiScreen::_message(int index)
{
    const _AiMessage &m = _state->messages.at(index);
    auto *holder = new QWidget(_list);
    // As wide as the list gives its cards from the start: a card first laid out at a provisional
    // width would lay its text out there, and again at its own.
    const QMargins margins = _listLayout->contentsMargins();
    // For example, a list 800 wide with side margins of 11 gives 778. The floor of 1 covers a list
    // that is still narrower than its margins.
    holder->resize(std::max(1, _list->width() - margins.left() - margins.right()), holder->height());
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(holder);
    card->setObjectName(m.question ? u"ai-question"_s : u"ai-answer"_s);
    card->setMaximumWidth(820);
    card->setStyleSheet(m.question ? u"#ai-question{background:#DCEBFA;border-radius:10px;}"_s
                                   : u"#ai-answer{background:white;border-radius:10px;border:1px solid #E3E9EF;}"_s);
    // A stretch before the card pushes a question to the right; one after it keeps an answer or
    // the greeting to the left.
    if (m.question)
        line->addStretch();
    line->addWidget(card, 1);
    if (!m.question)
        line->addStretch();
    auto *column = new QVBoxLayout(card);
    auto *author = new QLabel(card);
    // The format is set before the text, so that markup in a user name shows as characters and is
    // not interpreted.
    author->setTextFormat(Qt::PlainText);
    author->setText(m.question ? vlOutsideLine(_state->session().user(), author->font(), lineWidth)
                               : vlTr(u"Quiliro"_s));
    author->setStyleSheet(u"font-weight:600;color:#44546A;"_s);
    column->addWidget(author);
    // Every message, the user's questions too (a previous question from the server, a long
    // paste), in the sealed view; each sealed and laid out once, its view moved into the card
    // of every later redraw.
    const _AiMessageBody body = _sealedBody(m, card, column);
    if (m.answer && m.answer->chartSpec)
        column->addWidget(new VlAiChart(*m.answer->chartSpec, card));
    // The greeting is neither question nor answer, so it ends here without keys. Past this point a
    // message that is not a question has an answer, which makes the dereference of m.answer below
    // valid.
    if (!m.question && !m.answer)
        return holder;
    // The answer's keys wrap onto more lines rather than widen the card past a narrow window.
    auto *keys = new QWidget(card);
    auto *keyRow = new VlFlowLayout(keys, 6);
    keyRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(keys);
    if (m.question) {
        auto *put = actionButton(u"ai-put-question"_s, vlTr(u"Colocar a pergunta no campo"_s), card);
        connect(put, &QPushButton::clicked, this, [this, text = m.text] { _state->putInput(text); });
        keyRow->addWidget(put);
    } else {
        const VlAiResponse &a = *m.answer;
        auto *copy = actionButton(u"ai-copy"_s, vlTr(u"Copiar resposta"_s), card);
        connect(copy, &QPushButton::clicked, this,
                [text = m.text] { QApplication::clipboard()->setText(plainText(text)); });
        keyRow->addWidget(copy);
        if (!a.sql.isEmpty()) {
            auto *sql = actionButton(u"ai-sql"_s, vlTr(u"Ver SQL usado"_s), card);
            connect(sql, &QPushButton::clicked, this, [this, s = a.sql] { _details(u"SQL usado"_s, s); });
            keyRow->addWidget(sql);
        }
        // The sources come from the prepared body, which holds them apart from the shown text;
        // when there are none the key is left out.
        if (!body.sources.isEmpty()) {
            auto *sources = actionButton(u"ai-sources"_s, vlTr(u"Ver fontes e relevância"_s), card);
            connect(sources, &QPushButton::clicked, this,
                    [this, s = body.sources] { _details(u"Fontes e relevância"_s, plainText(s)); });
            keyRow->addWidget(sources);
        }
        // A missing file and an empty one are treated alike: no save key.
        if (!a.fileBytes.value_or(QString()).isEmpty()) {
            // Created without text because the file name is shortened to fit using the button's
            // own font.
            auto *save = actionButton(u"ai-save"_s, QString(), card);
            save->setText(a.fileName ? vlOutsideLine(*a.fileName, save->font(), lineWidth)
                                     : vlTr(u"Guardar ficheiro"_s));
            connect(save, &QPushButton::clicked, this, [this, index] { vlDetach(_state->_saveFile(index)); });
            keyRow->addWidget(save);
        }
        // The rating and timing on a line of their own, so that no label is cut on a narrow card.
        auto *actions = new QHBoxLayout;
        column->addLayout(actions);
        // Thumbs and clock from the program's own icons: no symbol that a font may lack.
        const auto rateButton = [card](const QString &name, const QString &text, const QString &icon) {
            auto *b = actionButton(name, text, card);
            b->setIcon(vlLineIcon(icon, VlTheme::seed)); // as the flat buttons' text
            b->setIconSize(QSize(18, 18));
            return b;
        };
        // The filled icon shows the current rating. The rating is part of the card's key, so a
        // change rebuilds the card with the other icon.
        auto *like = rateButton(u"ai-like"_s, vlTr(u"Gostei"_s),
                                m.rating == _AiMessage::Rating::Liked ? u"thumb-up-filled"_s : u"thumb-up"_s);
        connect(like, &QPushButton::clicked, this, [this, index] { vlDetach(_state->_feedback(index, true, {})); });
        actions->addWidget(like);
        auto *dislike = rateButton(u"ai-dislike"_s, vlTr(u"Não gostei"_s),
                                   m.rating == _AiMessage::Rating::Disliked ? u"thumb-down-filled"_s : u"thumb-down"_s);
        // Unlike a like, which is sent at once, a dislike first asks for a correction.
        connect(dislike, &QPushButton::clicked, this, [this, index] { vlDetach(_dislike(index)); });
        actions->addWidget(dislike);
        // Tests for presence, not value, so an answer timed at 0 still shows "0 ms". With 840 and
        // the id "a1" the label reads "840 ms • id a1".
        if (a.tookMs) {
            const QColor grey(0x66, 0x78, 0x8A);
            auto *clock = new QLabel(card);
            clock->setObjectName(u"ai-timing-icon"_s);
            // Drawn for the card's pixel ratio: at a ratio of 2 the 16 by 16 icon gets 32 by 32
            // pixels and stays sharp.
            clock->setPixmap(vlLineIcon(u"stopwatch"_s, grey).pixmap(QSize(16, 16), card->devicePixelRatioF()));
            actions->addSpacing(8);
            actions->addWidget(clock);
            auto *t = new QLabel(card);
            t->setObjectName(u"ai-timing"_s);
            t->setTextFormat(Qt::PlainText);
            QString timing = QString::number(*a.tookMs) + u" ms"_s;
            if (!a.requestId.isEmpty())
                timing += u" • id "_s + vlOutsideLine(a.requestId, t->font(), lineWidth);
            t->setText(timing);
            t->setStyleSheet(u"color:#66788A;"_s);
            actions->addWidget(t);
        }
        actions->addStretch();
    }
    if (m.note) {
        auto *note = new QLabel(vlTr(*m.note), card);
        note->setObjectName(u"ai-note"_s);
        column->addWidget(note);
    }
    return holder;
}

// Collects what a card shows or its handlers captured; two equal keys let render() keep the old
// card. Anything new shown on a card belongs here too, or a change to it will not appear. The file
// and chart count by presence alone.
AiScreen::_CardKey AiScreen::_CardKey::of(const _AiMessage &m)
{
    _CardKey key;
    key.question = m.question;
    key.text = m.text;
    key.rating = m.rating;
    key.note = m.note;
    if (m.answer) {
        key.answered = true;
        key.sql = m.answer->sql;
        key.tookMs = m.answer->tookMs;
        key.requestId = m.answer->requestId;
        key.fileName = m.answer->fileName;
        key.file = !m.answer->fileBytes.value_or(QString()).isEmpty();
        key.chart = m.answer->chartSpec.has_value();
    }
    return key;
}

// Finds an unused view for the same kind of message with the same text, or makes one, and moves it
// into the card. Used views are passed over, so two identical questions in one conversation each
// get their own.
_AiMessageBody AiScreen::_sealedBody(const _AiMessage &m, QWidget *card, QVBoxLayout *column)
{
    const bool answer = m.answer.has_value();
    auto held = std::find_if(_sealed.begin(), _sealed.end(), [&m, answer](const _SealedBody &sealed) {
        return !sealed.used && sealed.view && sealed.answer == answer && sealed.question == m.question &&
               sealed.text == m.text;
    });
    if (held == _sealed.end()) {
        // The body is worked out once and stored with the view, so later renders reuse both
        // without preparing the text again.
        _SealedBody sealed{m.text, answer, m.question, _AiMessageBody::of(m), nullptr, false};
        auto *view = new VlSealedHtmlTallView(card);
        view->setObjectName(sealed.body.html ? u"ai-html"_s : u"ai-text"_s);
        view->setStyleSheet(u"background: transparent;"_s);
        if (sealed.body.html) {
            view->setOutsideHtml(sealed.body.shown);
        } else {
            // Placed as the plain text's label was.
            view->document()->setDocumentMargin(0);
            view->setOutsideText(sealed.body.shown);
        }
        sealed.view = view;
        held = _sealed.insert(_sealed.end(), std::move(sealed));
    }
    held->used = true;
    // Hands the view to render() alongside the returned body, so that the card can be matched with
    // it next time.
    _shownView = held->view;
    // Out of the previous card's column (that card goes), into this one.
    if (QWidget *previous = held->view->parentWidget(); previous && previous != card && previous->layout())
        previous->layout()->removeWidget(held->view);
    column->addWidget(held->view);
    // Qt hides a widget when it changes parent, so a view moved from another card has to be shown
    // again.
    held->view->show();
    // Returned by value, so the caller's copy is unaffected by later changes to _sealed.
    return held->body;
}

// Asks for a correction and then sends the rating. The screen may be destroyed while the dialog is
// open, so after the wait everything goes through the guarded pointer.
QCoro::Task<> AiScreen::_dislike(int index)
{
    QPointer<AiScreen> self(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"ai-dislike-dialog"_s);
    dialog->setWindowTitle(vlTr(u"O que está errado na resposta?"_s));
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(vlTr(u"O que está errado na resposta?"_s), dialog);
    column->addWidget(title);
    auto *field = new QPlainTextEdit(dialog);
    field->setObjectName(u"ai-correction"_s);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    buttons->addButton(vlTr(u"Enviar"_s), QDialogButtonBox::AcceptRole);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QString correction;
    // Reads the field as the dialog is accepted, so nothing depends on the dialog after the wait.
    // The reference stays valid because correction lives in the suspended coroutine's frame. A
    // text of spaces alone becomes empty.
    connect(dialog, &QDialog::accepted, dialog, [&correction, field] { correction = field->toPlainText().trimmed(); });
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    // self is tested before its members are used, as the state goes with the screen. Cancelling
    // sends no rating at all.
    if (!self || result != QDialog::Accepted)
        co_return;
    auto rating = self->_state->_feedback(index, false, correction);
    co_await std::move(rating);
}

// The title must be a catalogue text, as it is translated; the text is shown as it came, without a
// lookup.
void AiScreen::_details(const QString &title, const QString &text)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"ai-details"_s);
    dialog->setWindowTitle(vlTr(title));
    dialog->resize(640, 420);
    auto *column = new QVBoxLayout(dialog);
    // The server's SQL or sources as a block in a box that scrolls: held to the sealed view's
    // bounds, "…" where cut.
    auto *view = new VlSealedHtmlView(dialog);
    view->setObjectName(u"ai-details-text"_s);
    view->setOutsideText(text);
    column->addWidget(view);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(vlTr(u"Fechar"_s), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // The dialog is passed as an argument, not captured: arguments are copied into the coroutine's
    // frame, while captures would vanish with the temporary lambda at the first suspension.
    vlDetach([](QDialog *d) -> QCoro::Task<> {
        auto running = vlRunDialog(d);
        co_await std::move(running);
    }(dialog));
}

// Waits for a turn of the event loop, so that events already queued are handled before the scroll
// range is read. The move is skipped if the screen is gone or the conversation is not visible by
// then.
void AiScreen::_toBottom()
{
    QTimer::singleShot(0, this, [self = QPointer<AiScreen>(this)] {
        if (!self || !self->_scroll->isVisible())
            return;
        QScrollBar *bar = self->_scroll->verticalScrollBar();
        // No start value is set, so it runs from the bar's current position. The end is the
        // maximum at this moment; content added during the 230 ms is not followed.
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(230);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
