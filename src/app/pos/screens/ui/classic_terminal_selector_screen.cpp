/*
 * Shows a page on which the cashier picks a table or types, or scans, a card number, and answers
 * once through finished(), with nothing when the page is left. Which half is built depends on
 * _isCard: a table page reads its table list from the server on first show, a card page can scan a
 * code and, on one terminal, read and save a name and phone. Server work runs in coroutines that
 * set _loading to lock the controls and check after each wait that the page still exists. Typing,
 * scanning and table buttons lead to _select(), which checks the value before finish() hides the
 * page and sends the answer.
 */
#include "classic_terminal_selector_screen.h"

#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_field.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_command_service.h"
#include "pos/core/pos_service.h"
#include "pos/screens/classic_command_code.h"
#include "pos/screens/ui/classic_command_scanner_screen.h"
#include "pos/screens/ui/classic_page_answer.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int touch = 56; // comfortable touch height of the page's keys
constexpr int keySign = 24; // the line icons of the bar's keys, as large as the program's other bar signs
// Together with the 280 of the number column and the 24 between them this decides the width at
// which updateLayoutDirection() puts the two side by side.
constexpr int registrationWidth = 320;
constexpr int registrationMaxLength = 50;

// setMessage() looks this exact text up in the translations; one that is not listed there would be
// shown as a server error.
const QString invalidCode = u"Indique entre 1 e 6 dígitos numéricos."_s;

QString padded(const QString &table)
{
    // Pads without cutting: "5" reads "05", while "12" and "123" stay as they are.
    return table.rightJustified(2, u'0');
}

QString money(const mpz_class &cents)
{
    return PosInvoiceAmount::formatCents(cents) + u" €"_s;
}

// Upper-cases a letter just typed at the start of a word, as a keyboard set to capitalise words
// would; the rest is kept as written.
void capitaliseTypedWord(QLineEdit *field)
{
    const QString text = field->text();
    const int cursor = field->cursorPosition();
    // With the cursor at the start, as after deleting the first letter, there is no typed
    // character to look at.
    if (cursor < 1 || cursor > text.size())
        return;
    const QChar typed = text.at(cursor - 1);
    // With "Maria s" and the cursor at 7, the typed "s" follows a space and becomes "S"; in "Maria
    // so" the "o" follows a letter and is left alone.
    if (!typed.isLower() || (cursor >= 2 && !text.at(cursor - 2).isSpace()))
        return;
    QString changed = text;
    changed[cursor - 1] = typed.toUpper();
    // setText() does not emit textEdited, so this does not call itself again. It does move the
    // cursor to the end, hence the next line; one character replaces one, so the old position
    // still fits.
    field->setText(changed);
    field->setCursorPosition(cursor);
}

} // namespace

// The object name uses the table as given, "table-5", which is what tableButton() searches for,
// while the face shows "05". The accessible name is composed here once, so a new status needs a
// new button, as rebuildTables() makes.
ClassicTableButton::ClassicTableButton(const QString &table, std::optional<ClassicTableStatus> status,
                                       QWidget *parent)
    : QWidget(parent)
    , _table(table)
    , _status(status)
{
    setObjectName(u"table-"_s + table);
    setMinimumSize(104, 76);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(PosText::of().ui(u"table"_s) + u' ' + numberText() + u", "_s + amountText());
}

QString ClassicTableButton::numberText() const
{
    return padded(_table);
}

QString ClassicTableButton::amountText() const
{
    // A status whose open total is zero reads as free, just like a table without a status.
    if (_status && _status->openCents > 0)
        return money(_status->openCents);
    return PosText::of().ui(u"free"_s);
}

void ClassicTableButton::click()
{
    // Qt keeps mouse events from a disabled widget, but a direct call to click() does not pass
    // that filter, so the check is made here as well.
    if (isEnabled())
        Q_EMIT clicked();
}

void ClassicTableButton::mousePressEvent(QMouseEvent *event)
{
    // A plain QWidget ignores a press, which would then go to the parent and take the release with
    // it; accepting it brings the release here.
    event->accept();
}

void ClassicTableButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the button cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void ClassicTableButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // paintEvent() fades a disabled button, so a change of the enabled state needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ClassicTableButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the 1.5 pixel outline, half of which lies outside the rectangle
    // drawn.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Open tables in warm colours, free ones in grey.
    const QColor fill = isOpen() ? QColor(0xf6, 0xa5, 0x4a) : QColor(0xdc, 0xe0, 0xe5);
    const QColor edge = isOpen() ? QColor(0xc9, 0x6a, 0x16) : QColor(0xa7, 0xae, 0xb8);
    const QColor ink = isOpen() ? QColor(0x4a, 0x22, 0x00) : QColor(0x3a, 0x42, 0x4c);
    p.setOpacity(isEnabled() ? 1.0 : 0.55);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(ink);
    // Each line in its size, smaller where a language's word or an amount needs it, cut (and
    // announced) only past the readable floor.
    const auto line = [&p](const QRectF &box, const QString &text, QFont font, int size) {
        font.setPixelSize(size);
        VlTextFit::draw(p, box, VlTextFit::fit(text, font, QSizeF(box.width(), 0)), Qt::AlignCenter);
    };
    QFont big = font();
    big.setBold(true);
    // At the minimum height of 76, r is 72 high: the number's box runs from y 6 to about 43.8 and
    // the amount's from 41.6 to 70, each text centred in its own box.
    line(r.adjusted(6, 4, -6, -r.height() * 0.42), numberText(), big, 26);
    QFont small = font();
    small.setBold(isOpen());
    line(r.adjusted(6, r.height() * 0.55, -6, -4), amountText(), small, 14);
}

// Builds the whole page for one kind of terminal. Widgets of the other kind are not created, so
// code shared by both tests pointers such as _refresh, _scanButton, _name and _cardBox before
// using them. No server read starts here; that waits for the first showEvent().
ClassicTerminalSelectorScreen::ClassicTerminalSelectorScreen(GlobalData sessionData, PosTerminal terminal,
                                                             const QString &currentTable, QString documentType,
                                                             int numberOfTables, QWidget *parent)
    : QWidget(parent)
    , _data(std::move(sessionData))
    , _terminal(terminal)
    , _documentType(std::move(documentType))
    , _numberOfTables(numberOfTables)
    , _isCard(terminal == PosTerminal::balcao || terminal == PosTerminal::varejo)
{
    const PosText text = PosText::of();
    setObjectName(u"classic-terminal-selector"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf5));
    setPalette(pal);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(12, 8, 12, 12);
    page->setSpacing(10);

    auto *bar = new QHBoxLayout;
    _back = new QToolButton(this);
    _back->setObjectName(u"back"_s);
    _back->setIcon(vlLineIcon(u"back"_s));
    _back->setIconSize(QSize(keySign, keySign));
    _back->setAccessibleName(text.ui(u"back"_s));
    _back->setMinimumSize(touch, touch);
    // This key is not among the controls setLoading() disables, so the page can be left while a
    // server call is still running. The coroutines therefore look at _finished after a wait.
    connect(_back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    bar->addWidget(_back);
    _titleLabel = new QLabel(title(), this);
    QFont titleFont = _titleLabel->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    _titleLabel->setFont(titleFont);
    bar->addWidget(_titleLabel, 1);
    if (!_isCard) {
        _refresh = new QToolButton(this);
        _refresh->setObjectName(u"refresh-tables"_s);
        _refresh->setIcon(vlLineIcon(u"refresh"_s));
        _refresh->setIconSize(QSize(keySign, keySign));
        _refresh->setToolTip(text.ui(u"refreshTables"_s));
        _refresh->setAccessibleName(text.ui(u"refreshTables"_s));
        _refresh->setMinimumSize(touch, touch);
        connect(_refresh, &QToolButton::clicked, this, [this] { _loadTables(); });
        bar->addWidget(_refresh);
    }
    page->addLayout(bar);

    // The direction is only a start: updateLayoutDirection() changes it with the width of the
    // page.
    _body = new QBoxLayout(QBoxLayout::LeftToRight);
    _body->setSpacing(16);
    page->addLayout(_body, 1);

    _column = new QWidget(this);
    _column->setFixedWidth(280);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *label = new QLabel(text.ui(_isCard ? u"cardCommand"_s : u"table"_s), _column);
    column->addWidget(label);
    _number = new QLineEdit(currentTable, _column);
    _number->setObjectName(u"selector-number"_s);
    _number->setReadOnly(true); // only the page's keypad types: no system keyboard
    _number->setAlignment(Qt::AlignCenter);
    _number->setMinimumHeight(64);
    QFont numberFont = _number->font();
    numberFont.setPixelSize(34);
    numberFont.setBold(true);
    _number->setFont(numberFont);
    // _press() applies the same two limits to its own additions; keep them equal, or the field
    // would cut what the keypad appended.
    _number->setMaxLength(_isCard ? 6 : 10);
    // QLineEdit holds typed input to a validator but not text put in by setText(), so _select()
    // makes its own check of the number.
    _number->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), _number));
    _number->setAccessibleName(label->text());
    // Connected after the starting number is in, because _numberChanged() clears the message
    // label, which is created further down.
    connect(_number, &QLineEdit::textChanged, this, [this] { _numberChanged(); });
    connect(_number, &QLineEdit::returnPressed, this, [this] { _select(); });
    column->addWidget(_number);
    if (_isCard) {
        auto *hint = new QLabel(text.ui(u"maxSixDigits"_s), _column);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
    }

    auto *keys = new QGridLayout;
    keys->setSpacing(6);
    // Each name serves as label, as part of the object name and as the key handed to _press(),
    // which compares with "C" and "⌫" literally. In rows of three, "0" at index 10 lands in row 3,
    // column 1, between those two.
    const QStringList names{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s,
                            u"7"_s, u"8"_s, u"9"_s, u"C"_s, u"0"_s, u"⌫"_s};
    for (int i = 0; i < names.size(); ++i) {
        QPushButton *key = _button(names[i]);
        key->setObjectName(u"selector-key-"_s + names[i]);
        const QString name = names[i];
        connect(key, &QPushButton::clicked, this, [this, name] { _press(name); });
        keys->addWidget(key, i / 3, i % 3);
        _keys << key;
    }
    column->addLayout(keys);
    _open = _button(text.ui(u"open"_s), true);
    _open->setObjectName(u"selector-open"_s);
    connect(_open, &QPushButton::clicked, this, [this] { _select(); });
    column->addWidget(_open);
    if (_isCard) {
        _scanButton = _button(text.ui(u"scanBarcode"_s));
        _scanButton->setObjectName(u"selector-scan"_s);
        QFont f = _scanButton->font();
        f.setPixelSize(16); // long labels in some languages: keep them inside the column
        f.setBold(false);
        _scanButton->setFont(f);
        connect(_scanButton, &QPushButton::clicked, this, [this] { _scan(); });
        column->addWidget(_scanButton);
    }
    // This toggle and the panel from _registrationFields() are made under the same condition;
    // updateRegistration() relies on one existing when the other does.
    if (_terminal == PosTerminal::balcao) {
        _registrationToggle = _button(QString());
        _registrationToggle->setObjectName(u"selector-registration"_s);
        QFont f = _registrationToggle->font();
        f.setPixelSize(16); // long labels in some languages: keep them inside the column
        f.setBold(false);
        _registrationToggle->setFont(f);
        connect(_registrationToggle, &QPushButton::clicked, this, [this] { _toggleRegistration(); });
        column->addWidget(_registrationToggle);
    }
    _messageLabel = new QLabel(_column);
    _messageLabel->setObjectName(u"selector-message"_s);
    _messageLabel->setTextFormat(Qt::PlainText);
    _messageLabel->setAlignment(Qt::AlignCenter);
    _messageLabel->setWordWrap(true);
    _messageLabel->setStyleSheet(u"color: #c62828; font-weight: bold;"_s);
    _messageLabel->hide();
    column->addWidget(_messageLabel);
    column->addStretch(1);

    if (!_isCard) {
        _body->addWidget(_column, 0, Qt::AlignTop);
        _side = new QWidget(this);
        auto *side = new QVBoxLayout(_side);
        side->setContentsMargins(0, 0, 0, 0);
        _progress = new QProgressBar(_side);
        // A range of 0 to 0 makes QProgressBar show a moving busy sign instead of a percentage.
        _progress->setRange(0, 0);
        _progress->setTextVisible(false);
        _progress->hide();
        side->addWidget(_progress);
        _noTables = new QLabel(text.ui(u"noTablesAvailable"_s), _side);
        _noTables->setAlignment(Qt::AlignCenter);
        _noTables->hide();
        side->addWidget(_noTables);
        _tableScroll = new QScrollArea(_side);
        _tableScroll->setWidgetResizable(true);
        _tableScroll->setFrameShape(QFrame::NoFrame);
        _tableScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets a finger or a pressed left button drag the list, which a plain QScrollArea does not
        // do.
        QScroller::grabGesture(_tableScroll->viewport(), QScroller::LeftMouseButtonGesture);
        side->addWidget(_tableScroll, 1);
        _body->addWidget(_side, 1);
    } else {
        // The column alone, centred; the registration panel beside it on a wide page, below it
        // on a narrow one. The whole scrolls when the page is short.
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(u"selector-card-scroll"_s);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        auto *outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // A box of its own, so that the panel can move below the column without turning the
        // centring row around it.
        _cardBox = new QBoxLayout(QBoxLayout::LeftToRight);
        _cardBox->setSpacing(24);
        _cardBox->addWidget(_column, 0, Qt::AlignTop | Qt::AlignHCenter);
        if (_terminal == PosTerminal::balcao)
            _cardBox->addWidget(_registrationFields(), 0, Qt::AlignTop | Qt::AlignHCenter);
        row->addLayout(_cardBox);
        row->addStretch(1);
        outer->addLayout(row);
        outer->addStretch(1);
        scroll->setWidget(content);
        scroll->viewport()->setAutoFillBackground(false);
        _body->addWidget(scroll, 1);
    }
    // Both calls come last, as they set the visibility of widgets created above.
    updateRegistration();
    rebuildTables();
}

ClassicTerminalSelectorScreen::~ClassicTerminalSelectorScreen()
{
    // A page that goes away unanswered answers nothing, so that a waiting caller resumes.
    if (!_finished) {
        _finished = true;
        Q_EMIT finished(std::nullopt);
    }
}

// Takes its values by copy, because a coroutine can outlive the caller's temporaries. The page is
// a child of the host's window and so is deleted with it; the destructor then answers nothing and
// the waiting caller goes on. Without a host there is no page and the answer is empty at once.
QCoro::Task<std::optional<QString>> ClassicTerminalSelectorScreen::choose(QWidget *host, GlobalData data,
                                                                         PosTerminal terminal, QString currentTable,
                                                                         QString documentType, int numberOfTables)
{
    if (!host)
        co_return std::nullopt;
    auto *page = new ClassicTerminalSelectorScreen(std::move(data), terminal, currentTable, std::move(documentType),
                                                   numberOfTables, host->window());
    auto answering = classicPageAnswer(page, host);
    co_return co_await std::move(answering);
}

QString ClassicTerminalSelectorScreen::_terminalName(PosTerminal terminal)
{
    switch (terminal) {
    case PosTerminal::mesaZero:
        return u"POS 0"_s;
    case PosTerminal::restaurante:
        return u"POS 1"_s;
    case PosTerminal::restaurante2:
        return u"POS 2"_s;
    case PosTerminal::balcao:
        return u"POS 3"_s;
    case PosTerminal::varejo:
        return u"POS 4"_s;
    }
    // Reached by a value outside the cases above; with no default label, a compiler can warn when
    // a new terminal is not handled.
    return u"POS"_s;
}

QString ClassicTerminalSelectorScreen::title() const
{
    return _terminalName(_terminal) + u" · "_s + PosText::of().ui(_isCard ? u"cardCommand"_s : u"table"_s);
}

QString ClassicTerminalSelectorScreen::number() const
{
    return _number->text();
}

QString ClassicTerminalSelectorScreen::name() const
{
    // The whole name the server gave where the field shows it cut.
    return _name ? vlOutsideFieldText(_name) : QString();
}

QString ClassicTerminalSelectorScreen::phone() const
{
    return _phone ? vlOutsideFieldText(_phone) : QString();
}

// Called for the balcao terminal alone. Elsewhere _name and _phone stay null, which is how
// _readRegistration() and _registerCommand() know there is nothing to fill or save.
QWidget *ClassicTerminalSelectorScreen::_registrationFields()
{
    const PosText text = PosText::of();
    _registration = new QWidget(this);
    _registration->setObjectName(u"selector-registration-panel"_s);
    _registration->setFixedWidth(registrationWidth);
    auto *layout = new QVBoxLayout(_registration);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto field = [this, layout](const QString &label, const QString &objectName) {
        auto *caption = new QLabel(label, _registration);
        layout->addWidget(caption);
        auto *edit = new QLineEdit(_registration);
        edit->setObjectName(objectName);
        edit->setMaxLength(registrationMaxLength);
        edit->setMinimumHeight(touch);
        edit->setAccessibleName(label);
        QFont f = edit->font();
        f.setPixelSize(20);
        edit->setFont(f);
        layout->addWidget(edit);
        return edit;
    };
    _name = field(text.ui(u"name"_s), u"selector-name"_s);
    // Words capitalised as they are typed.
    connect(_name, &QLineEdit::textEdited, this, [this] { capitaliseTypedWord(_name); });
    _phone = field(vlTr(u"Telefone"_s), u"selector-phone"_s);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    _registerButton = new QPushButton(text.ui(u"registerCommand"_s), _registration);
    _registerButton->setObjectName(u"selector-register"_s);
    _registerButton->setMinimumHeight(touch);
    // A tap on the button leaves the focus in the field being typed in.
    _registerButton->setFocusPolicy(Qt::NoFocus);
    QFont bold = _registerButton->font();
    bold.setPixelSize(18);
    bold.setBold(true);
    _registerButton->setFont(bold);
    _registerButton->setStyleSheet(
        u"QPushButton { background: #2f6fb3; color: white; border-radius: 8px; }"
        u" QPushButton:disabled { background: #9fb4cc; }"_s);
    connect(_registerButton, &QPushButton::clicked, this, [this] { _registerCommand(); });
    layout->addWidget(_registerButton);
    _readButton = new QPushButton(text.ui(u"readCommandRegistration"_s), _registration);
    _readButton->setObjectName(u"selector-read-registration"_s);
    _readButton->setMinimumHeight(touch);
    _readButton->setFocusPolicy(Qt::NoFocus);
    QFont plain = _readButton->font();
    plain.setPixelSize(18);
    _readButton->setFont(plain);
    connect(_readButton, &QPushButton::clicked, this, [this] { _readRegistration(); });
    layout->addWidget(_readButton);
    _registeredLabel = new QLabel(text.ui(u"commandRegistered"_s), _registration);
    _registeredLabel->setObjectName(u"selector-registered"_s);
    _registeredLabel->setAlignment(Qt::AlignCenter);
    _registeredLabel->setStyleSheet(u"color: #2e7d32; font-weight: bold;"_s);
    layout->addWidget(_registeredLabel);
    layout->addStretch(1);
    return _registration;
}

void ClassicTerminalSelectorScreen::updateRegistration()
{
    // No toggle means no panel and no confirmation label either, so the lines below would have
    // nothing to act on.
    if (!_registrationToggle)
        return;
    const PosText text = PosText::of();
    _registrationToggle->setText(_registrationShown ? text.ui(u"hideOptionalRegistration"_s)
                                                    : text.ui(u"name"_s) + u" / "_s + text.ui(u"phone"_s));
    _registration->setVisible(_registrationShown);
    _registeredLabel->setVisible(_registered);
}

QString ClassicTerminalSelectorScreen::messageText() const
{
    // isHidden() tells of the label's own state; isVisible() would also be false whenever the page
    // itself is not on screen.
    return _messageLabel->isHidden() ? QString() : _messageLabel->text();
}

ClassicTableButton *ClassicTerminalSelectorScreen::tableButton(const QString &table) const
{
    // Takes the table as listed, "5" and not "05", and gives null when no button has that name.
    return _tableGrid ? _tableGrid->findChild<ClassicTableButton *>(u"table-"_s + table) : nullptr;
}

// Makes a key inside _column, which must exist by then. Taking no focus keeps the number field's
// focus when a key is tapped; a confirming key is blue with a smaller font, as it carries a word
// instead of a digit.
QPushButton *ClassicTerminalSelectorScreen::_button(const QString &label, bool confirm)
{
    auto *button = new QPushButton(label, _column);
    button->setMinimumHeight(touch);
    button->setFocusPolicy(Qt::NoFocus);
    QFont f = button->font();
    f.setPixelSize(confirm ? 20 : 24);
    f.setBold(true);
    button->setFont(f);
    if (confirm)
        button->setStyleSheet(
            u"QPushButton { background: #2f6fb3; color: white; border-radius: 8px; }"
            u" QPushButton:disabled { background: #9fb4cc; }"_s);
    return button;
}

void ClassicTerminalSelectorScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page hidden and shown again neither reads the tables again nor takes a new starting
    // number.
    if (_started)
        return;
    _started = true;
    // The number the page opens with is the base for _numberChanged(), so that it does not count
    // as a change.
    _lastNumber = _number->text();
    updateLayoutDirection();
    if (!_isCard)
        _loadTables();
}

void ClassicTerminalSelectorScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutDirection();
}

// Runs on the first show and on each resize. The card page needs 280 + 24 + 320 = 624 plus 24 of
// page margins, 648 in all, so above 660 the column and the panel fit next to each other. At 600
// or less the tables go below the keypad, and between 601 and 660 only the card panel is stacked.
void ClassicTerminalSelectorScreen::updateLayoutDirection()
{
    // The tables sit beside the keypad on a wide page and below it on a narrow one.
    _body->setDirection(width() > 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Likewise the card's registration panel, which needs a little more room.
    if (_cardBox)
        _cardBox->setDirection(width() > 660 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Locks the page for the length of a server call; the methods that start work return early while
// _loading is set, so two calls do not overlap. Each path that sets it must clear it again if the
// page still exists, or the page stays locked.
void ClassicTerminalSelectorScreen::setLoading(bool loading)
{
    _loading = loading;
    _number->setEnabled(!loading);
    _open->setEnabled(!loading);
    if (_refresh)
        _refresh->setEnabled(!loading);
    for (QPushButton *key : std::as_const(_keys))
        key->setEnabled(!loading);
    for (QWidget *control : std::initializer_list<QWidget *>{_scanButton, _registrationToggle, _name, _phone,
                                                              _registerButton, _readButton})
        if (control)
            control->setEnabled(!loading);
    if (_tableGrid)
        for (auto *b : _tableGrid->findChildren<ClassicTableButton *>())
            b->setEnabled(!loading);
    // Comes after the flag is stored, since it decides from it between the busy sign and the
    // tables. The existing buttons were switched above because an unchanged grid is kept.
    rebuildTables();
}

void ClassicTerminalSelectorScreen::setMessage(std::optional<QString> message)
{
    // The member keeps the Portuguese original; messageText() gives the label's text, which may be
    // a translation.
    _message = std::move(message);
    if (!_message) {
        _messageLabel->clear();
        _messageLabel->hide();
        return;
    }
    // Portuguese messages are shown in the interface language; an unknown one as a server error.
    _messageLabel->setText(VlTranslations::contains(*_message) ? vlTr(*_message) : PosText::of().serverError());
    _messageLabel->show();
}

// Edits a copy of the number and writes it back in one step. A digit past the limit is dropped: on
// a card page "123456" followed by 7 stays "123456".
void ClassicTerminalSelectorScreen::_press(const QString &key)
{
    if (_loading)
        return;
    QString text = _number->text();
    if (key == u"C"_s)
        text.clear();
    else if (key == u"⌫"_s)
        text.chop(1);
    else if (text.size() < (_isCard ? 6 : 10))
        text += key;
    _number->setText(text);
    _number->setCursorPosition(int(text.size()));
    // _numberChanged() clears the message too, but is not called when the text stays the same, as
    // with "C" on an empty field.
    setMessage(std::nullopt);
}

// Runs for each change of the number, by keypad or by scan, and drops what belonged to the former
// one: name, phone, the confirmation note and the message. A scan therefore starts with empty
// fields before the new card is read.
void ClassicTerminalSelectorScreen::_numberChanged()
{
    const QString text = _number->text();
    if (text == _lastNumber)
        return;
    _lastNumber = text;
    // Name and phone belong to the card that was typed before.
    if (_name)
        vlSetOutsideText(_name, QString());
    if (_phone)
        vlSetOutsideText(_phone, QString());
    // Once the page has answered, its notes and messages are left alone.
    if (_finished)
        return;
    _registered = false;
    updateRegistration();
    setMessage(std::nullopt);
}

// Common way to an answer: a table button or a scan passes its value, the open key and Enter use
// the field. An invalid value sets a message and leaves the page open.
void ClassicTerminalSelectorScreen::_select(std::optional<QString> given)
{
    if (_loading)
        return;
    const QString text = given.value_or(_number->text()).trimmed();
    if (_isCard) {
        const auto code = classicCommandCode(text);
        if (!code) {
            setMessage(invalidCode);
            _number->setFocus();
            return;
        }
        // Values in the open panel must be saved before the page answers, so the answer is left to
        // selectAfterRegistration(). With the panel hidden, the card opens without saving them.
        if (_registrationShown && (!name().trimmed().isEmpty() || !phone().trimmed().isEmpty())) {
            selectAfterRegistration(*code);
            return;
        }
        finish(*code);
        return;
    }
    bool ok = false;
    // Reading it as a number drops leading zeros, so "05" is looked up as "5". Empty text fails to
    // convert and gets the message below.
    const qulonglong value = text.toULongLong(&ok);
    const QString table = ok ? QString::number(value) : QString();
    // Table buttons go through this check as well, so the answer is an entry of _tables in either
    // case.
    if (!ok || !_tables.contains(table)) {
        setMessage(u"Selecione uma mesa cadastrada."_s);
        return;
    }
    finish(table);
}

void ClassicTerminalSelectorScreen::finish(std::optional<QString> answer)
{
    if (_finished)
        return;
    // Set before the signal, so that a second tap, or the destructor if the receiver deletes the
    // page, does not answer again. The signal is the last step because the page may be gone when
    // it returns.
    _finished = true;
    hide();
    Q_EMIT finished(std::move(answer));
}

// Reads the table list and then the open tables, one after the other, collecting both in locals.
// The members change together at the end, so the page does not show new tables with old amounts.
QCoro::Task<> ClassicTerminalSelectorScreen::_loadTables()
{
    if (_loading || _isCard)
        co_return;
    // The page can be destroyed during either wait; this pointer turns null then, and no member
    // may be touched before it is checked.
    QPointer<ClassicTerminalSelectorScreen> self(this);
    // The copies live in the coroutine and stay valid for both calls, even if the page goes away.
    const GlobalData session = _data;
    const QString documentType = _documentType;
    setLoading(true);
    setMessage(std::nullopt);
    QStringList tables;
    QMap<QString, ClassicTableStatus> statuses;
    try {
        const std::optional<QString> tablesReply = co_await PosService::vavAzeTables(session);
        if (!self)
            co_return;
        const std::optional<QString> openReply = co_await PosService::getMesasAbertas(session);
        if (!self)
            co_return;
        // A missing or blank reply, or one that yields no numbers, leaves the list empty and falls
        // back to the default tables.
        if (tablesReply && !tablesReply->trimmed().isEmpty())
            tables = classicTableNumbers(*tablesReply);
        if (tables.isEmpty())
            tables = classicDefaultTables(_numberOfTables);
        // Table 0 is offered whatever the server lists: "1", "2" becomes "0", "1", "2".
        if (!tables.contains(u"0"_s))
            tables.prepend(u"0"_s);
        if (openReply)
            statuses = classicOpenTableStatuses(*openReply, documentType);
    } catch (...) {
        // A failed read is not reported: every default table is offered, all free.
        if (!self)
            co_return;
        // Either read can bring us here, so the defaults also replace a list that the first read
        // had already delivered.
        tables = classicDefaultTables(_numberOfTables);
        statuses.clear();
    }
    // Both lists are stored before setLoading(false), which calls rebuildTables() and draws from
    // them.
    _tables = tables;
    _openStatuses = statuses;
    setLoading(false);
}

void ClassicTerminalSelectorScreen::rebuildTables()
{
    if (_isCard || !_tableScroll)
        return;
    // Of the busy sign, the empty note and the list, exactly one is visible at a time.
    _progress->setVisible(_loading);
    _noTables->setVisible(!_loading && _tables.isEmpty());
    _tableScroll->setVisible(!_loading && !_tables.isEmpty());
    if (_loading)
        return;
    // Keep the buttons when nothing changed (the loading flag only toggles their state).
    if (_tableGrid && _shownTables == _tables && _shownStatuses == _openStatuses)
        return;
    // Remembers what the new grid is made from, for the comparison above on the next call.
    _shownTables = _tables;
    _shownStatuses = _openStatuses;
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    const int columns = 5;
    for (int i = 0; i < _tables.size(); ++i) {
        const QString table = _tables[i];
        // Stays empty for a table without an entry, which the button shows as free.
        std::optional<ClassicTableStatus> status;
        if (_openStatuses.contains(table))
            status = _openStatuses.value(table);
        auto *button = new ClassicTableButton(table, status, grid);
        // The table is captured by value, so the button keeps its number when _tables is replaced.
        connect(button, &ClassicTableButton::clicked, this, [this, table] { _select(table); });
        layout->addWidget(button, i / columns, i % columns);
    }
    // Gives the spare height to the row after the last one, keeping the buttons at the top: 12
    // tables fill rows 0 to 2, and (12 + 4) / 5 = 3 is the row that stretches.
    layout->setRowStretch(int(_tables.size() + columns - 1) / columns, 1);
    _tableScroll->setWidget(grid); // deletes the previous grid
    _tableGrid = grid;
}

// Saves first and answers only on a confirmed save. The code is held by value, so the answer is
// the one _select() checked, whatever the field holds after the wait.
QCoro::Task<> ClassicTerminalSelectorScreen::selectAfterRegistration(QString code)
{
    QPointer<ClassicTerminalSelectorScreen> self(this);
    auto registering = _registerCommand();
    const bool confirmed = co_await std::move(registering);
    // self is tested first, as _finished is a member. If the save was refused, the page stays open
    // with the message _registerCommand() has set.
    if (!self || !confirmed || _finished)
        co_return;
    finish(code);
}

void ClassicTerminalSelectorScreen::_toggleRegistration()
{
    if (_terminal != PosTerminal::balcao || _loading)
        return;
    _registrationShown = !_registrationShown;
    updateRegistration();
    // Opening the panel on a valid number fetches that card's name and phone at once. The call is
    // not awaited; it runs on by itself and locks the page through _loading.
    if (_registrationShown && classicCommandCode(_number->text()))
        _readRegistration();
}

// Fills name and phone from the server for the number in the field. An answer replaces what was
// typed, also with blanks, while a failed read leaves the fields as they were.
QCoro::Task<> ClassicTerminalSelectorScreen::_readRegistration()
{
    if (!_isCard || _loading || !_name)
        co_return;
    const auto code = classicCommandCode(_number->text());
    if (!code) {
        setMessage(invalidCode);
        co_return;
    }
    QPointer<ClassicTerminalSelectorScreen> self(this);
    setLoading(true);
    setMessage(std::nullopt);
    _registered = false;
    updateRegistration();
    bool failed = false;
    try {
        auto reading = PosCommandService::read(_data, *code);
        const PosCommandRegistration found = co_await std::move(reading);
        if (!self)
            co_return;
        // The page may have been left during the read; then the fields are not filled any more.
        if (!_finished) {
            // The server's values by the field's path: one longer than the field shows its
            // start and "…", never cut silently.
            vlSetOutsideText(_name, found.name);
            vlSetOutsideText(_phone, found.phone);
        }
    } catch (...) {
        // Only noted here: the message needs the page, and whether it still exists is checked
        // after the block.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        setMessage(u"Não foi possível ler o registo da comanda."_s);
    setLoading(false);
}

// Gives true only when the server has confirmed the save and the page is still unanswered;
// selectAfterRegistration() opens the card on that alone. The other ways out give false, with a
// message where the cashier can do something about it.
QCoro::Task<bool> ClassicTerminalSelectorScreen::_registerCommand()
{
    if (_terminal != PosTerminal::balcao || _loading || !_name)
        co_return false;
    const auto code = classicCommandCode(_number->text());
    if (!code) {
        setMessage(invalidCode);
        co_return false;
    }
    // Trimmed before the check, so fields holding just spaces count as empty. One of the two is
    // enough.
    const QString name = this->name().trimmed();
    const QString phone = this->phone().trimmed();
    if (name.isEmpty() && phone.isEmpty()) {
        setMessage(u"Indique o nome ou telefone da comanda."_s);
        co_return false;
    }
    QPointer<ClassicTerminalSelectorScreen> self(this);
    setLoading(true);
    setMessage(std::nullopt);
    // Takes down the note of an earlier save, which would otherwise seem to confirm this one while
    // it runs.
    _registered = false;
    updateRegistration();
    std::optional<PosCommandRegistration> confirmed;
    try {
        auto registering = PosCommandService::registerCard(_data, *code, name, phone);
        confirmed = co_await std::move(registering);
    } catch (...) {
        // An exception and an empty reply are handled alike below, as a save that was not
        // confirmed.
        confirmed.reset();
    }
    if (!self)
        co_return false;
    if (!confirmed) {
        setMessage(u"Não foi possível gravar o registo da comanda."_s);
        setLoading(false);
        co_return false;
    }
    // The page was left while the save ran: the server has the values, but false keeps the caller
    // from treating the card as chosen.
    if (_finished) {
        setLoading(false);
        co_return false;
    }
    // Shows the values the server confirmed, which take the place of the typed ones.
    vlSetOutsideText(_name, confirmed->name);
    vlSetOutsideText(_phone, confirmed->phone);
    _registered = true;
    setLoading(false);
    updateRegistration();
    co_return true;
}

QCoro::Task<> ClassicTerminalSelectorScreen::_scan()
{
    // _scanning is a flag of its own because the page is not set to loading while the scanner is
    // open; without it a second tap would open another scanner.
    if (!_isCard || _loading || _scanning || _finished)
        co_return;
    QPointer<ClassicTerminalSelectorScreen> self(this);
    _scanning = true;
    auto scanning = ClassicCommandScannerScreen::scan(this);
    const std::optional<QString> code = co_await std::move(scanning);
    if (!self)
        co_return;
    _scanning = false;
    // A scan that gives no code leaves the number, name and phone untouched.
    if (!code || _finished)
        co_return;
    _number->setText(*code);
    _number->setCursorPosition(int(code->size()));
    // With the panel open, the card's registration is read and the page stays, so that it can be
    // seen or changed; otherwise the scanned code goes straight to _select(), which checks it like
    // a typed one.
    if (_registrationShown) {
        auto reading = _readRegistration();
        co_await std::move(reading);
    } else {
        _select(*code);
    }
}
