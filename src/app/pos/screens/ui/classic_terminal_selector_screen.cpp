#include "classic_terminal_selector_screen.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_service.h"
#include "pos/screens/classic_command_code.h"

#include <QBoxLayout>
#include <QCoroSignal>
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

QString padded(const QString &table)
{
    return table.rightJustified(2, u'0');
}

QString money(double amount)
{
    return QString::number(amount, 'f', 2).replace(u'.', u',') + u" €"_s;
}

} // namespace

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
    if (_status && _status->openAmount > 0)
        return money(_status->openAmount);
    return PosText::of().ui(u"free"_s);
}

void ClassicTableButton::click()
{
    if (isEnabled())
        Q_EMIT clicked();
}

void ClassicTableButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ClassicTableButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void ClassicTableButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ClassicTableButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Open tables in warm colours, free ones in grey.
    const QColor fill = isOpen() ? QColor(0xf6, 0xa5, 0x4a) : QColor(0xdc, 0xe0, 0xe5);
    const QColor edge = isOpen() ? QColor(0xc9, 0x6a, 0x16) : QColor(0xa7, 0xae, 0xb8);
    const QColor ink = isOpen() ? QColor(0x4a, 0x22, 0x00) : QColor(0x3a, 0x42, 0x4c);
    p.setOpacity(isEnabled() ? 1.0 : 0.55);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    QFont big = font();
    big.setPixelSize(26);
    big.setBold(true);
    p.setFont(big);
    p.setPen(ink);
    p.drawText(r.adjusted(0, 4, 0, -r.height() * 0.42), Qt::AlignCenter, numberText());
    QFont small = font();
    small.setPixelSize(14);
    small.setBold(isOpen());
    p.setFont(small);
    p.drawText(r.adjusted(0, r.height() * 0.55, 0, -4), Qt::AlignCenter, amountText());
}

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
    _back->setText(u"‹"_s);
    _back->setAccessibleName(text.ui(u"back"_s));
    _back->setMinimumSize(touch, touch);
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
        _refresh->setText(u"⟳"_s);
        _refresh->setToolTip(text.ui(u"refreshTables"_s));
        _refresh->setAccessibleName(text.ui(u"refreshTables"_s));
        _refresh->setMinimumSize(touch, touch);
        connect(_refresh, &QToolButton::clicked, this, [this] { _loadTables(); });
        bar->addWidget(_refresh);
    }
    page->addLayout(bar);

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
    _number->setMaxLength(_isCard ? 6 : 10);
    _number->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), _number));
    _number->setAccessibleName(label->text());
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
    _messageLabel = new QLabel(_column);
    _messageLabel->setObjectName(u"selector-message"_s);
    _messageLabel->setAlignment(Qt::AlignCenter);
    _messageLabel->setWordWrap(true);
    _messageLabel->setStyleSheet(u"color: #c62828; font-weight: bold;"_s);
    _messageLabel->hide();
    column->addWidget(_messageLabel);
    column->addStretch(1);
    _body->addWidget(_column, 0, Qt::AlignTop);

    if (!_isCard) {
        _side = new QWidget(this);
        auto *side = new QVBoxLayout(_side);
        side->setContentsMargins(0, 0, 0, 0);
        _progress = new QProgressBar(_side);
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
        QScroller::grabGesture(_tableScroll->viewport(), QScroller::LeftMouseButtonGesture);
        side->addWidget(_tableScroll, 1);
        _body->addWidget(_side, 1);
    } else {
        _body->insertStretch(0, 1);
        _body->addStretch(1);
    }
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

QCoro::Task<std::optional<QString>> ClassicTerminalSelectorScreen::choose(QWidget *host, GlobalData data,
                                                                         PosTerminal terminal, QString currentTable,
                                                                         QString documentType, int numberOfTables)
{
    if (!host)
        co_return std::nullopt;
    QWidget *window = host->window();
    auto relay = std::make_unique<ClassicSelectorAnswer>();
    QPointer<ClassicTerminalSelectorScreen> page =
        new ClassicTerminalSelectorScreen(std::move(data), terminal, currentTable, std::move(documentType),
                                          numberOfTables, window);
    ClassicSelectorAnswer *answer = relay.get();
    connect(page.data(), &ClassicTerminalSelectorScreen::finished, answer,
            [answer](std::optional<QString> chosen) {
                answer->answer = std::move(chosen);
                Q_EMIT answer->answered();
            });
    page->setGeometry(window->rect());
    page->show();
    page->raise();
    page->setFocus();
    co_await qCoro(answer, &ClassicSelectorAnswer::answered);
    if (page)
        page->deleteLater();
    co_return relay->answer;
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

QString ClassicTerminalSelectorScreen::messageText() const
{
    return _messageLabel->isHidden() ? QString() : _messageLabel->text();
}

ClassicTableButton *ClassicTerminalSelectorScreen::tableButton(const QString &table) const
{
    return _tableGrid ? _tableGrid->findChild<ClassicTableButton *>(u"table-"_s + table) : nullptr;
}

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
    if (_started)
        return;
    _started = true;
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

void ClassicTerminalSelectorScreen::updateLayoutDirection()
{
    // The tables sit beside the keypad on a wide page and below it on a narrow one.
    _body->setDirection(width() > 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ClassicTerminalSelectorScreen::setLoading(bool loading)
{
    _loading = loading;
    _number->setEnabled(!loading);
    _open->setEnabled(!loading);
    if (_refresh)
        _refresh->setEnabled(!loading);
    for (QPushButton *key : std::as_const(_keys))
        key->setEnabled(!loading);
    if (_tableGrid)
        for (auto *b : _tableGrid->findChildren<ClassicTableButton *>())
            b->setEnabled(!loading);
    rebuildTables();
}

void ClassicTerminalSelectorScreen::setMessage(std::optional<QString> message)
{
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
    setMessage(std::nullopt);
}

void ClassicTerminalSelectorScreen::_numberChanged()
{
    const QString text = _number->text();
    if (text == _lastNumber)
        return;
    _lastNumber = text;
    setMessage(std::nullopt);
}

void ClassicTerminalSelectorScreen::_select(std::optional<QString> given)
{
    if (_loading)
        return;
    const QString text = given.value_or(_number->text()).trimmed();
    if (_isCard) {
        const auto code = classicCommandCode(text);
        if (!code) {
            setMessage(u"Indique entre 1 e 6 dígitos numéricos."_s);
            _number->setFocus();
            return;
        }
        finish(*code);
        return;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    const QString table = ok ? QString::number(value) : QString();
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
    _finished = true;
    hide();
    Q_EMIT finished(std::move(answer));
}

QCoro::Task<> ClassicTerminalSelectorScreen::_loadTables()
{
    if (_loading || _isCard)
        co_return;
    QPointer<ClassicTerminalSelectorScreen> self(this);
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
        if (tablesReply && !tablesReply->trimmed().isEmpty())
            tables = classicTableNumbers(*tablesReply);
        if (tables.isEmpty())
            tables = classicDefaultTables(_numberOfTables);
        if (!tables.contains(u"0"_s))
            tables.prepend(u"0"_s);
        if (openReply)
            statuses = classicOpenTableStatuses(*openReply, documentType);
    } catch (...) {
        // A failed read is not reported: every default table is offered, all free.
        if (!self)
            co_return;
        tables = classicDefaultTables(_numberOfTables);
        statuses.clear();
    }
    _tables = tables;
    _openStatuses = statuses;
    setLoading(false);
}

void ClassicTerminalSelectorScreen::rebuildTables()
{
    if (_isCard || !_tableScroll)
        return;
    _progress->setVisible(_loading);
    _noTables->setVisible(!_loading && _tables.isEmpty());
    _tableScroll->setVisible(!_loading && !_tables.isEmpty());
    if (_loading)
        return;
    // Keep the buttons when nothing changed (the loading flag only toggles their state).
    if (_tableGrid && _shownTables == _tables && _shownStatuses == _openStatuses)
        return;
    _shownTables = _tables;
    _shownStatuses = _openStatuses;
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    const int columns = 5;
    for (int i = 0; i < _tables.size(); ++i) {
        const QString table = _tables[i];
        std::optional<ClassicTableStatus> status;
        if (_openStatuses.contains(table))
            status = _openStatuses.value(table);
        auto *button = new ClassicTableButton(table, status, grid);
        connect(button, &ClassicTableButton::clicked, this, [this, table] { _select(table); });
        layout->addWidget(button, i / columns, i % columns);
    }
    layout->setRowStretch(int(_tables.size() + columns - 1) / columns, 1);
    _tableScroll->setWidget(grid); // deletes the previous grid
    _tableGrid = grid;
}
