/*
 * Draws the sale page on a canvas of fixed design size and turns taps and typing into the
 * callbacks held in its inputs. The constructor builds the controls once; after that setInputs
 * replaces the whole state and render copies it into them. Field values live in the keypad, whose
 * changed signal redraws the fields, while the position being typed is kept by the page itself.
 * Named commands pass through one function that drops them while the page is busy. Two timers run
 * beside this, one for the clock and one that takes the field hint away.
 */
#include "classic_pos_screen.h"

#include "classic_art.h"
#include "classic_buttons.h"
#include "classic_canvas_view.h"
#include "classic_status_fit.h"
#include "classic_ticket_panel.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QFont arial(double size, bool bold = false)
{
    return ClassicArt::font(size, bold);
}

// The label type is a parameter so that callers can ask for VlOutsideLabel and still get the same
// font, colour and placing. The rectangle is in canvas units, before the view scales the page.
template <typename Label = QLabel>
Label *canvasLabel(QWidget *parent, const QRect &rect, double size, bool bold, Qt::Alignment align)
{
    auto *label = new Label(parent);
    // User, customer and server texts: shown as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(rect);
    label->setFont(arial(size, bold));
    label->setAlignment(align);
    label->setStyleSheet(u"color: #2f3e52; background: transparent;"_s);
    // These labels only show text, so a tap on one goes to what lies beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The status line: its text as it came (plain text), drawn by the rule of _statusShown.
class StatusLine : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Only the drawing is shortened: text() still returns the full status, and the fit is worked
    // out again at each paint from the current font and width.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QRect area = contentsRect();
        painter.drawText(area, int(alignment()), ClassicPosScreen::_statusShown(fontMetrics(), text(), area.width()));
    }
};

// A tap target drawn by a function: field labels and values, the position box, the customer box.
class TapArea : public QAbstractButton
{
public:
    using Painter = std::function<void(QPainter &, const TapArea &)>;

    // rect is the drawn face; margins widen the part that takes taps where the page has room.
    TapArea(QWidget *parent, const QRect &rect, Painter painter, const QMargins &margins = {})
        : QAbstractButton(parent), _painter(std::move(painter))
    {
        // The widget is larger than what it draws. A face at (410, 14) of 50 by 25 with margins 0,
        // 14, 2, 3 gives a widget at (410, 0) of 52 by 42, and contentsRect() leads back to the 50
        // by 25 face.
        setGeometry(rect.marginsAdded(margins));
        // The margins take taps but show nothing: the face is the contents.
        setContentsMargins(margins);
        // A tap must not take the keyboard focus away from the page or from the line edit in use.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_AcceptTouchEvents);
    }

    // A plain flag that does not repaint by itself; whoever sets it must call update(), as
    // renderFields does.
    bool current = false;
    QRect face() const { return contentsRect(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The area is handed over at each paint, so the drawing function reads the text and state
        // of that moment and need not capture them.
        _painter(p, *this);
    }

private:
    Painter _painter;
};

// Taps around the two rows of the top strip reach the nearest control: each row takes
// the strip's half (about 42 units) while its face stays 25 high.
QMargins topRowMargins(int row)
{
    // Row 0 has its face at y 14 and takes taps from 0 to 42 (14 + 25 + 3); row 1 has its face at
    // 44 and takes them from 42 to 84 (2 + 25 + 15). The two meet without overlapping, so changing
    // one margin means changing its neighbour.
    return row == 0 ? QMargins(2, 14, 2, 3) : QMargins(2, 2, 2, 15);
}

void paintWhiteBox(QPainter &p, const QRectF &r, bool border)
{
    p.setPen(border ? QPen(QColor(0x5b, 0x7d, 0xa6, 150), 1.2) : Qt::NoPen);
    p.setBrush(Qt::white);
    // The inset of 0.6 is half the pen width of 1.2, which keeps the whole stroke inside the
    // rectangle.
    p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
}

// Runs in step with functionNames: the same index gives the key for the shown text and object name
// here, and the name sent to action there. Entries 0 to 4 form the upper row and 5 to 9 the lower.
const QStringList functionKeys{u"insert"_s, u"delete"_s, u"deleteAllShort"_s, u"entities"_s, u"products"_s,
                               u"keypad"_s, u"copy"_s,   u"reports"_s,        u"history"_s,  u"others"_s};
// Command names, not labels: action compares and forwards them as written, so they must not be
// translated. The text on the buttons comes from functionKeys.
const QStringList functionNames{u"Inserir"_s, u"Eliminar"_s, u"Elim. tudo"_s, u"Entidades"_s, u"Artigos"_s,
                                u"KeyPad"_s,  u"Copiar"_s,   u"Relatórios"_s, u"Histórico"_s, u"Outros"_s};
// Keys from functionKeys that render hides when the inputs ask for entry only.
const QStringList entryOnlyHidden{u"entities"_s, u"copy"_s, u"reports"_s, u"history"_s};

// Same order as _fieldValues, which renderFields reads by index. The reference is missing because
// a line edit shows it instead of a painted cell.
constexpr ClassicField valueFields[] = {ClassicField::quantity, ClassicField::value, ClassicField::discount};

} // namespace

// The position of a key has meaning. Indexes 0 to 11 are typed into the keypad or the position, 12
// to 14 are sent as actions, and buildCanvas picks out 13 and 14 by number, so a key cannot be
// inserted or moved here alone.
QStringList ClassicPosScreen::keypadKeys()
{
    return {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s,      u"7"_s,    u"8"_s,
            u"9"_s, u"C"_s, u"0"_s, u","_s, u"*"_s, u"Fechar"_s, u"Quick"_s};
}

// The keypad, the current time and the timers exist before buildCanvas, because that ends in a
// render which reads the keypad and the time.
ClassicPosScreen::ClassicPosScreen(QWidget *parent)
    : QWidget(parent), _keypad(new ClassicKeypad(this)), _now(VlClock::current().now()), _clockTimer(new QTimer(this)),
      _hintTimer(new QTimer(this))
{
    setObjectName(u"classic-pos-screen"_s);
    setFocusPolicy(Qt::StrongFocus);
    _hintTimer->setSingleShot(true);
    // Clearing the hint is not enough; renderFields is what hides its label.
    connect(_hintTimer, &QTimer::timeout, this, [this] {
        _hint.reset();
        renderFields();
    });
    // Only configured here; showEvent starts it, so a page that is never shown does not tick.
    _clockTimer->setInterval(1000);
    connect(_clockTimer, &QTimer::timeout, this, [this] {
        _now = VlClock::current().now();
        renderClock();
    });
    connect(_keypad, &ClassicKeypad::changed, this, &ClassicPosScreen::_refresh);
    buildCanvas();
}

// The keypad is a child, so QWidget's destructor deletes it after this class's own members are
// gone. Cutting the connection now means no late signal can reach _refresh in that state.
ClassicPosScreen::~ClassicPosScreen()
{
    _clockTimer->stop();
    _hintTimer->stop();
    disconnect(_keypad, nullptr, this, nullptr);
}

// Creates every control once, in canvas units, and sets up the connections. Texts, visibility and
// busy state are left to render, which runs near the end and touches nearly all of these widgets,
// so a new control must be created before that call.
void ClassicPosScreen::buildCanvas()
{
    // The page is drawn at its design size and scaled as a whole by a graphics view.
    _view = new ClassicCanvasView(this);
    _canvas = _view->canvas();
    _canvas->setObjectName(u"classic-pos-canvas"_s);

    new ClassicBrandHeader(_canvas);
    _canvas->findChild<ClassicBrandHeader *>()->setGeometry(10, 4, 270, 70);
    _user = canvasLabel<VlOutsideLabel>(_canvas, QRect(14, 62, 250, 15), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    _user->setStyleSheet(u"color: #dfe6ef; background: transparent;"_s);
    _user->setObjectName(u"user"_s);

    // Entry fields: a 35-unit label cell and a value cell each.
    const QPoint origins[] = {{285, 14}, {375, 14}, {285, 44}, {375, 44}};
    const ClassicField order[] = {ClassicField::quantity, ClassicField::value, ClassicField::discount,
                                  ClassicField::reference};
    // i / 2 is the row: quantity and value are in the upper one, discount and reference in the
    // lower. The loop leaves four entries in _fieldLabels but three in _fieldValues, in the order
    // that renderFields expects.
    for (int i = 0; i < 4; ++i) {
        const ClassicField field = order[i];
        const QPoint o = origins[i];
        const QMargins margins = topRowMargins(i / 2);
        // Label and value cell have no margin on the side where they touch, so their tap areas
        // meet at the edge: for quantity the label ends at x 320 and the value starts there.
        auto *label = new TapArea(
            _canvas, QRect(o.x(), o.y(), 35, 25),
            [](QPainter &p, const TapArea &area) {
                p.setPen(QColor(0xe6, 0xec, 0xf3));
                // A gap before the field it names, which the text never reaches.
                ClassicArt::drawFitted(p, QRectF(area.face()).adjusted(0, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                       area.text(), 12, true);
            },
            QMargins(margins.left(), margins.top(), 0, margins.bottom()));
        label->setObjectName(u"label-"_s + ClassicKeypad::fieldName(field));
        // This label does not select its field; it sends a command instead, and the field itself
        // is typed in the line edit below.
        if (field == ClassicField::reference) {
            connect(label, &QAbstractButton::clicked, this, [this] { action(u"Ler código de barras"_s); });
        } else {
            connect(label, &QAbstractButton::clicked, this, [this, field] { _selectField(field); });
            auto *value = new TapArea(
                _canvas, QRect(o.x() + 35, o.y(), 50, 25),
                [](QPainter &p, const TapArea &area) {
                    paintWhiteBox(p, QRectF(area.face()), area.current);
                    p.setPen(ClassicArt::textColor());
                    // A long number keeps its last digits, the ones being typed.
                    ClassicArt::drawFitted(p, QRectF(area.face()).adjusted(4, 0, -5, 0),
                                           Qt::AlignRight | Qt::AlignVCenter, area.text(), 12, true, Qt::ElideLeft);
                },
                QMargins(0, margins.top(), margins.right(), margins.bottom()));
            value->setObjectName(u"field-"_s + ClassicKeypad::fieldName(field));
            connect(value, &QAbstractButton::clicked, this, [this, field] { _selectField(field); });
            _fieldValues << value;
        }
        _fieldLabels << label;
    }
    _reference = new QLineEdit(_canvas);
    _reference->setObjectName(u"reference-input"_s);
    // The place of the fourth value cell, which the loop left free: origin 375 plus a label of 35,
    // at y 44.
    _reference->setGeometry(375 + 35, 44, 50, 25);
    _reference->setFont(arial(12, true));
    _reference->setFrame(false);
    _reference->setStyleSheet(u"QLineEdit { background: white; border-radius: 4px; color: #2f3e52; }"_s);
    // The comparison ends the loop between the two: _refresh writes the keypad's reference into
    // this edit, which signals again, and the equal value stops there.
    connect(_reference, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != _keypad->value(ClassicField::reference))
            _keypad->setReference(text);
    });
    // The command needs no text of its own, since each change has already been stored in the
    // keypad that action passes along.
    connect(_reference, &QLineEdit::returnPressed, this, [this] { action(u"Inserir referência"_s); });

    _hintLabel = new QLabel(_canvas);
    _hintLabel->setObjectName(u"field-hint"_s);
    _hintLabel->setTextFormat(Qt::PlainText);
    _hintLabel->setGeometry(300, 74, 160, 20);
    _hintLabel->setAlignment(Qt::AlignCenter);
    _hintLabel->setFont(arial(11, true));
    _hintLabel->setStyleSheet(u"color: white; background: rgba(30, 38, 48, 225); border-radius: 6px;"_s);
    _hintLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    _hintLabel->hide();

    for (int i = 0; i < functionKeys.size(); ++i) {
        // Made without a label, which render sets in the current language; the sprite and the size
        // do not change.
        auto *button = new ClassicButton(QString(), u"pos_botoes_cinza_peq.png"_s, 12, _canvas);
        button->setObjectName(u"function-"_s + functionKeys[i]);
        button->setHitMargins(topRowMargins(i / 5));
        // Five keys to a row, 80 apart and 75 wide: index 7 is column 2 of row 1, at x 640 and y
        // 44.
        button->setFaceGeometry(QRect(480 + 80 * (i % 5), 14 + 30 * (i / 5), 75, 25));
        const QString name = functionNames[i];
        connect(button, &QAbstractButton::clicked, this, [this, name] { action(name); });
        _functions << button;
    }
    // Each row of function keys reads in one size.
    ClassicButton::shareRow(_functions.mid(0, 5));
    ClassicButton::shareRow(_functions.mid(5, 5));

    _clock = canvasLabel(_canvas, QRect(885, 19, 76, 18), 14, true, Qt::AlignCenter);
    _clock->setObjectName(u"clock"_s);
    _clock->setStyleSheet(u"color: #f1f4f8; background: transparent;"_s);
    _access = canvasLabel(_canvas, QRect(885, 46, 76, 30), 12, true, Qt::AlignCenter);
    _access->setObjectName(u"access-date"_s);
    _access->setStyleSheet(u"color: #f1f4f8; background: transparent;"_s);

    _positionLabel = canvasLabel(_canvas, QRect(14, 91, 65, 25), 14, true, Qt::AlignLeft | Qt::AlignVCenter);
    // Shares its corner with the command edit below; render shows at most one of the two.
    _choosePosition = new TapArea(_canvas, QRect(81, 90, 52, 25), [](QPainter &p, const TapArea &area) {
        paintWhiteBox(p, QRectF(area.face()), false);
        p.setPen(ClassicArt::textColor());
        ClassicArt::drawFitted(p, QRectF(area.face()).adjusted(2, 0, -2, 0), Qt::AlignCenter, area.text(), 23, true);
    });
    _choosePosition->setObjectName(u"choose-position"_s);
    connect(_choosePosition, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onChoosePosition && !_inputs.busy)
            _inputs.onChoosePosition();
    });
    _command = new QLineEdit(_canvas);
    _command->setObjectName(u"command-position-input"_s);
    _command->setGeometry(81, 90, 80, 25);
    QFont mono(u"monospace"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setItalic(true);
    mono.setPixelSize(20);
    _command->setFont(mono);
    _command->setAlignment(Qt::AlignCenter);
    _command->setFrame(false);
    // The same limit of six stands in the validator and in _setPositionText. All three must change
    // together.
    _command->setMaxLength(6);
    _command->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,6}"_s), _command));
    _command->setInputMethodHints(Qt::ImhDigitsOnly);
    _command->setStyleSheet(u"QLineEdit { background: white; border-radius: 4px; color: #2f3e52; }"_s);
    // textEdited is sent for the user's edits only, so the setText calls in _setPositionText and
    // setInputs do not come back through here.
    connect(_command, &QLineEdit::textEdited, this, [this](const QString &text) { _setPositionText(text); });
    // Return is what reports the position to the caller; plain typing only updates the page.
    connect(_command, &QLineEdit::returnPressed, this, [this] { _setPositionText(_command->text(), true); });

    _customer = new TapArea(_canvas, QRect(14, 124, 176, 25), [](QPainter &p, const TapArea &area) {
        paintWhiteBox(p, QRectF(area.face()), false);
        p.setPen(ClassicArt::textColor());
        ClassicArt::drawFitted(p, QRectF(area.face()).adjusted(4, 0, -4, 0), Qt::AlignCenter, area.text(), 13, false);
    });
    _customer->setObjectName(u"customer-box"_s);
    connect(_customer, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onEditVat)
            _inputs.onEditVat();
    });
    _customerName = canvasLabel<VlOutsideLabel>(_canvas, QRect(14, 151, 250, 14), 11, false, Qt::AlignCenter);
    _customerName->setObjectName(u"customer-name"_s);
    _waitTime = canvasLabel(_canvas, QRect(14, 166, 250, 18), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    _waitTime->setObjectName(u"wait-time"_s);
    auto *rule = new QWidget(_canvas);
    rule->setGeometry(14, 194, 250, 1);
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setStyleSheet(u"background: #b5bdc7;"_s);

    _ticketPanel = new ClassicTicketPanel(_canvas);
    connect(_ticketPanel, &ClassicTicketPanel::lineTapped, this, &ClassicPosScreen::tapLine);

    const QStringList keys = keypadKeys();
    // Three keys to a row: index 13 is column 1 of row 4, at x 344 and y 290. The object name uses
    // the key itself, so it stays the same in each language.
    for (int i = 0; i < keys.size(); ++i) {
        QString sprite = u"pos_botoes_azul_peq.png"_s;
        if (keys[i] == u"Fechar"_s)
            sprite = u"pos_botoes_linha_c_peq.png"_s;
        else if (keys[i] == u"Quick"_s)
            sprite = u"pos_botoes_linha_e_peq.png"_s;
        auto *key = new ClassicButton(keys[i], sprite, keys[i] == u"Fechar"_s ? 15 : 14, _canvas);
        key->setObjectName(u"key-"_s + keys[i]);
        key->setGeometry(284 + 60 * (i % 3), 90 + 50 * (i / 3), 55, 45);
        // The index is passed rather than the text, because pressKey tells typed keys from command
        // keys by index.
        connect(key, &QAbstractButton::clicked, this, [this, i] { pressKey(i); });
        _keys << key;
    }
    // The close and quick keys read in one size; "*" beside them is a sign, kept at the size of the digits.
    ClassicButton::shareRow({_keys.at(13), _keys.at(14)});

    _categories = new ClassicCategoryGrid(_canvas);
    _categories->move(284, 340);
    // Back to the first page before the caller hears of it, as the page reached in the old
    // category may not exist in the new one.
    connect(_categories, &ClassicCategoryGrid::categoryChosen, this, [this](const QString &code) {
        _articles->setPage(0);
        if (_inputs.onCategory)
            _inputs.onCategory(code);
    });
    _articles = new ClassicArticleGrid(_canvas);
    _articles->move(480, 90);
    // The tap passes on the article's index with the keypad and the position as they are now,
    // including digits not yet confirmed with Return.
    connect(_articles, &ClassicArticleGrid::articleTapped, this, [this](int index) {
        if (_inputs.onInsert)
            _inputs.onInsert(index, _keypad, _position);
    });

    _status = new StatusLine(_canvas);
    _status->setTextFormat(Qt::PlainText);
    _status->setGeometry(QRect(480, 586, 475, 12));
    _status->setFont(arial(10, false));
    _status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _status->setStyleSheet(u"color: #2f3e52; background: transparent;"_s);
    _status->setAttribute(Qt::WA_TransparentForMouseEvents);
    _status->setObjectName(u"status-line"_s);
    // First render, still with default inputs, so that texts and visibility are settled before the
    // canvas is embedded.
    render();
    // Embedded last, so that every control above is shown with the page.
    _view->embed();
}

double ClassicPosScreen::scale() const
{
    return _view->scale();
}

QString ClassicPosScreen::selectedCategory() const
{
    return _categories->selectedCategory();
}

void ClassicPosScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _view->place(rect());
}

// The time is taken at once, so a page that appears does not show an old clock until the first
// tick. With the timer already running this is left out, and only the focus is set.
void ClassicPosScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_clockTimer->isActive()) {
        _now = VlClock::current().now();
        _clockTimer->start();
        renderClock();
    }
    setFocus();
}

// Takes a complete new state, not a change to the old one. What the cashier has typed survives as
// long as the incoming position text is the same as in the previous inputs.
void ClassicPosScreen::setInputs(ClassicPosScreenInputs inputs)
{
    // Compared with the previous inputs, not with _position, and before the move overwrites them.
    // If the inputs said "12" and "125" has been typed, another "12" leaves "125" alone, while
    // "30" replaces it.
    const bool positionChanged = !_hasInputs || inputs.positionText != _inputs.positionText;
    const bool first = !_hasInputs;
    _inputs = std::move(inputs);
    _hasInputs = true;
    if (positionChanged) {
        _position = _inputs.positionText;
        if (_command->text() != _position)
            _command->setText(_position);
        // On the first call there is no previous position, so a field already filled in the keypad
        // is kept.
        if (!first) {
            // Another table or command: what was typed and chosen belonged to the previous one.
            _selectedLine.reset();
            _ticketPanel->setSelectedLine(std::nullopt);
            _keypad->clear();
        }
    }
    render();
}

void ClassicPosScreen::setTicketPanel(const ClassicTicketPanelData &panel)
{
    _ticketPanel->setData(panel);
}

// Runs on each keypad change. The reference edit is written only when it differs, since setText
// would move the cursor to the end while someone types in the middle.
void ClassicPosScreen::_refresh()
{
    const QString reference = _keypad->value(ClassicField::reference);
    if (_reference->text() != reference)
        _reference->setText(reference);
    renderFields();
}

// Keys of the long names, used for the hint and for accessibility; the labels on the page take the
// short keys in renderFields. The value field is named by "price" here.
QString ClassicPosScreen::_fieldLabelKey(ClassicField field)
{
    switch (field) {
    case ClassicField::quantity:
        return u"quantity"_s;
    case ClassicField::value:
        return u"price"_s;
    case ClassicField::discount:
        return u"discountPercent"_s;
    case ClassicField::reference:
        return u"reference"_s;
    }
    // Reached only by a value outside the enumeration, which then gets an empty key.
    return {};
}

// Shows which field is meant, as "keypad: field", for the time set in VlTimings. With select false
// the keypad's current field is left alone and only the hint appears. The hint is set before
// renderFields, which shows it.
void ClassicPosScreen::_selectField(ClassicField field, bool select)
{
    if (select)
        _keypad->select(field);
    _hintTimer->stop();
    const PosText text = PosText::of();
    _hint = text.ui(u"keypad"_s) + u": "_s + text.ui(_fieldLabelKey(field));
    renderFields();
    _hintTimer->start(VlTimings::current().fieldHint);
}

// The common path for function keys, command keys, tapped lines and the reference edit. "KeyPad"
// and "*" are settled here with the keypad; other names go to the caller together with the keypad
// and the position. While busy the name is dropped, not queued.
void ClassicPosScreen::action(const QString &name)
{
    if (_inputs.busy)
        return;
    if (name == u"KeyPad"_s) {
        // The keypad decides which field comes next; _selectField then selects it and shows the
        // hint.
        _selectField(_keypad->selectNextForMesaZero());
        return;
    }
    if (name == u"*"_s) {
        _selectField(_keypad->multiplyTarget(), false);
        return;
    }
    if (_inputs.onAction)
        _inputs.onAction(name, _keypad, _position);
}

// True while the number keys should fill in the command number: the position is of the kind
// "Comanda" and no table is active, blanks counting as none.
bool ClassicPosScreen::_typingCommand() const
{
    return _inputs.positionKind == u"Comanda"_s && _inputs.activeMesa.trimmed().isEmpty();
}

// Sends a key one of three ways: into the position while a command is being typed, to action for
// "*", close and quick, or else into the keypad. An index outside the list is ignored, as is any
// key while busy.
void ClassicPosScreen::pressKey(int index)
{
    const QStringList keys = keypadKeys();
    if (index < 0 || index >= keys.size() || _inputs.busy)
        return;
    const QString key = keys[index];
    // Only "C" and the digits are taken here. The comma falls through to the keypad even while a
    // command is typed.
    if (index < 12 && _typingCommand()) {
        if (key == u"C"_s) {
            _setPositionText(QString());
            return;
        }
        if (key.size() == 1 && key[0].isDigit()) {
            // With "12" in place the key "5" gives "125"; a seventh digit is cut off again by
            // _setPositionText.
            _setPositionText(_position + key);
            return;
        }
    }
    if (index >= 12) {
        action(key);
        return;
    }
    _keypad->press(key);
}

// The way typed positions enter the page, from the edit and from the number keys alike. It keeps
// the ASCII digits, six at most: "1a2" becomes "12" and "1234567" becomes "123456". The caller is
// told only when notify is set and at least one digit is left.
void ClassicPosScreen::_setPositionText(const QString &text, bool notify)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    digits.truncate(6);
    _position = digits;
    // The edit is rewritten only if filtering changed its text or the digits came from the keys,
    // so ordinary typing keeps its cursor.
    if (_command->text() != digits) {
        _command->setText(digits);
        _command->setCursorPosition(int(digits.size()));
    }
    renderPosition();
    if (notify && !digits.isEmpty() && _inputs.onPositionChanged)
        _inputs.onPositionChanged(digits);
}

// The line is marked before the command is sent, so the mark appears even when action drops the
// command as busy. The reference travels inside the name, after "Selecionar:".
void ClassicPosScreen::tapLine(const QString &reference)
{
    _selectedLine = reference;
    _ticketPanel->setSelectedLine(reference);
    action(u"Selecionar:"_s + reference);
}

QString ClassicPosScreen::_formatWaitTime(const QString &label, const std::optional<QDateTime> &since,
                                          const QDateTime &now)
{
    if (!since)
        return label + u" :"_s;
    // A start later than the present clock counts as zero, so no negative time is shown. 125
    // seconds read "02:05" and 3725 read "01:02:05"; the hours appear only from the first full
    // hour.
    const qint64 seconds = qMax<qint64>(0, since->secsTo(now));
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    if (hours == 0)
        return label + u" : "_s + two(minutes) + u':' + two(secs);
    return label + u" : "_s + two(hours) + u':' + two(minutes) + u':' + two(secs);
}

QString ClassicPosScreen::_formatClock(const QDateTime &now)
{
    return now.time().toString(u"HH:mm:ss"_s);
}

// Date and time go on two lines, which is why the label is taller than the clock's. A missing or
// invalid date shows a dash.
QString ClassicPosScreen::_formatAccessDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return u"—"_s;
    return date->date().toString(u"yyyy-MM-dd"_s) + u'\n' + date->time().toString(u"HH:mm:ss"_s);
}

void ClassicPosScreen::renderFields()
{
    const PosText text = PosText::of();
    const QString shortKeys[] = {u"quantityShort"_s, u"valueShort"_s, u"discountShort"_s, u"referenceShort"_s};
    const ClassicField order[] = {ClassicField::quantity, ClassicField::value, ClassicField::discount,
                                  ClassicField::reference};
    for (int i = 0; i < 4; ++i) {
        // The cast holds because buildCanvas puts nothing but TapArea objects into these lists.
        auto *label = static_cast<TapArea *>(_fieldLabels[i]);
        label->setText(text.ui(shortKeys[i]));
        const bool current = _keypad->current() == order[i];
        label->setAccessibleName(text.ui(u"select"_s) + u' ' + text.ui(_fieldLabelKey(order[i])));
        // Must come before setChecked, which a button that is not checkable ignores. The label's
        // painter does not draw this state.
        label->setCheckable(true);
        label->setChecked(current);
        label->update();
    }
    for (int i = 0; i < 3; ++i) {
        auto *value = static_cast<TapArea *>(_fieldValues[i]);
        value->setText(_keypad->value(valueFields[i]));
        value->current = _keypad->current() == valueFields[i];
        value->setAccessibleName(text.ui(shortKeys[i]) + u' ' + value->text());
        value->update();
    }
    _hintLabel->setVisible(_hint.has_value());
    _hintLabel->setText(_hint.value_or(QString()));
    // Fitted to the label's width less 8, so 152 of 160 units, starting each time from the full
    // size so that a short hint after a long one grows back.
    _hintLabel->setFont(VlTextFit::fittedFont(_hintLabel->text(), arial(11, true), _hintLabel->width() - 8));
    // The hint floats over the fields and keys it names, never under them.
    if (_hint)
        _hintLabel->raise();
    _hintLabel->setAccessibleDescription(_hint.value_or(QString()));
}

// The accessible name takes in the position label's text, so render sets that label first. The
// command edit is not touched here, as its text is written where the position changes.
void ClassicPosScreen::renderPosition()
{
    _choosePosition->setText(_position);
    _choosePosition->setAccessibleName(_positionLabel->text() + u' ' + _position);
    _choosePosition->update();
}

// Runs at each tick and at each render; both use the stored _now, so clock and waiting time are
// counted from the same instant.
void ClassicPosScreen::renderClock()
{
    _clock->setText(_formatClock(_now));
    _access->setText(_formatAccessDate(_inputs.accessDate));
    _waitTime->setText(_formatWaitTime(PosText::of().ui(u"waitingTime"_s), _inputs.waitingSince, _now));
}

// Copies the whole of _inputs into the controls and may be called at any time after buildCanvas.
// It reads the state without changing it, so whatever alters the inputs must call it afterwards.
void ClassicPosScreen::render()
{
    const PosText text = PosText::of();
    const bool busy = _inputs.busy;
    const QString user = _inputs.user.trimmed();
    _user->setOutsideText(user.isEmpty() ? u"POS"_s : user);
    renderFields();

    for (int i = 0; i < _functions.size(); ++i) {
        ClassicButton *button = _functions[i];
        const QString key = functionKeys[i];
        button->setLabel(text.ui(key));
        // Hidden keys leave their place empty; the others do not move up.
        button->setVisible(!(_inputs.entryOnly && entryOnlyHidden.contains(key)));
        button->setSelected((key == u"insert"_s && _inputs.mode == u"I"_s) ||
                            (key == u"delete"_s && _inputs.mode == u"E"_s));
        button->setTappable(!busy);
    }
    renderClock();

    const bool tables = !_inputs.mesaZero;
    QString kindKey = u"position"_s;
    if (_inputs.positionKind == u"Comanda"_s)
        kindKey = u"command"_s;
    else if (_inputs.positionKind == u"Mesa"_s)
        kindKey = u"table"_s;
    _positionLabel->setText(text.ui(kindKey));
    _positionLabel->setFont(VlTextFit::fittedFont(_positionLabel->text(), arial(14, true), 65));
    _positionLabel->setVisible(tables);
    // With tables in use, a caller that supplies onChoosePosition gets the button and one that
    // does not gets the edit. Without tables both are hidden, along with their label.
    const bool choose = tables && bool(_inputs.onChoosePosition);
    _choosePosition->setVisible(choose);
    _choosePosition->setEnabled(!busy);
    _command->setVisible(tables && !choose);
    _command->setEnabled(!busy);
    renderPosition();

    _customer->setVisible(!_inputs.entryOnly);
    // The box draws its text fitted at every paint: what it is given is held to a line first.
    const QString entity = vlOutsideLine(_inputs.entityLabel);
    _customer->setText(entity);
    _customer->setAccessibleName(text.ui(u"taxpayer"_s) + u' ' + entity);
    // Without a callback for it the box still shows the customer but takes no taps.
    _customer->setEnabled(bool(_inputs.onEditVat));
    _customer->update();
    const QString name = _inputs.entityNameLabel.trimmed();
    _customerName->setOutsideText(name);
    _customerName->setVisible(!_inputs.entryOnly && !name.isEmpty());

    const QStringList keys = keypadKeys();
    for (int i = 0; i < _keys.size(); ++i) {
        ClassicButton *key = _keys[i];
        // Only close and quick are translated. The tests use the fixed key, not the label, which
        // differs by language.
        if (keys[i] == u"Fechar"_s)
            key->setLabel(text.ui(u"close"_s));
        else if (keys[i] == u"Quick"_s)
            key->setLabel(text.ui(u"quick"_s));
        key->setVisible(!(keys[i] == u"Quick"_s && _inputs.entryOnly));
        key->setTappable(!busy);
    }

    _categories->setCategories(_inputs.categories);
    _categories->setBusy(busy);
    _articles->setImageFactory(_inputs.imageFactory);
    _articles->setImageScope(_inputs.imageScope);
    // The selected category is read back from the grid, so the categories have to be set before
    // this line.
    _articles->setArticles(_inputs.articles, _categories->selectedCategory());
    _articles->setBusy(busy);

    // An absent status hides the line, while an empty one leaves it visible with nothing in it.
    _status->setVisible(_inputs.status.has_value());
    _status->setText(_inputs.status.value_or(QString()));
    _ticketPanel->retranslate();
}

// Static and fed only by its arguments, so StatusLine can call it from its paint event without
// knowing the page.
QString ClassicPosScreen::_statusShown(const QFontMetrics &metrics, const QString &text, int width)
{
    return ClassicStatusFit::shown(metrics, text, width);
}
