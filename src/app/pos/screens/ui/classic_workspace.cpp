#include "classic_workspace.h"

#include "foundation/localisation/pos_text.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"

#include <QCoroSignal>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScroller>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int touchSize = 48; // logical pixels; comfortably above the smallest touch target

QString money(std::optional<double> value)
{
    return value ? QString::number(*value, 'f', 2).replace(u'.', u',') : QString();
}

QPushButton *touchButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setMinimumSize(touchSize, touchSize);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ClassicWorkspace::ClassicWorkspace(GlobalData sessionData, PosTerminal terminal, QWidget *parent)
    : QWidget(parent), _controller(new ClassicWorkspaceController(std::move(sessionData), terminal, this, this)),
      _keypad(new ClassicKeypad(this))
{
    const PosText text = _controller->_text();

    _ticketLines = new QTableWidget(0, 3, this);
    _ticketLines->setObjectName(u"ticketLines"_s);
    _ticketLines->setHorizontalHeaderLabels(
        {text.ui(u"description"_s), text.ui(u"quantityShort"_s), text.amountLabel(u"total"_s)});
    _ticketLines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _ticketLines->verticalHeader()->hide();
    _ticketLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _ticketLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    _ticketLines->setWordWrap(true);
    QScroller::grabGesture(_ticketLines->viewport(), QScroller::LeftMouseButtonGesture);

    _amounts = new QLabel(this);
    _amounts->setObjectName(u"ticketAmounts"_s);
    _amounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *ticket = new QVBoxLayout;
    ticket->addWidget(_ticketLines, 1);
    ticket->addWidget(_amounts);

    auto *keys = new QGridLayout;
    const QList<QPair<ClassicField, QString>> fields{{ClassicField::quantity, text.ui(u"quantityShort"_s)},
                                                     {ClassicField::value, text.ui(u"valueShort"_s)},
                                                     {ClassicField::discount, text.ui(u"discountShort"_s)},
                                                     {ClassicField::reference, text.ui(u"referenceShort"_s)}};
    for (int i = 0; i < fields.size(); ++i) {
        const ClassicField field = fields.at(i).first;
        auto *button = touchButton(QString(), this);
        button->setObjectName(u"keypadField_"_s + ClassicKeypad::fieldName(field));
        button->setCheckable(true);
        button->setProperty("label", fields.at(i).second);
        connect(button, &QPushButton::clicked, this, [this, field] { _keypad->select(field); });
        keys->addWidget(button, 0, i);
        _fieldButtons.append({int(field), button});
    }
    const QStringList keyRows{u"7 8 9 C"_s, u"4 5 6 backspace"_s, u"1 2 3 ,"_s, u"0"_s};
    for (int row = 0; row < keyRows.size(); ++row) {
        const QStringList rowKeys = keyRows.at(row).split(u' ');
        for (int column = 0; column < rowKeys.size(); ++column) {
            const QString key = rowKeys.at(column);
            auto *button = touchButton(key == u"backspace"_s ? u"⌫"_s : key, this);
            button->setObjectName(u"keypadKey_"_s + key);
            connect(button, &QPushButton::clicked, this, [this, key] { _keypad->press(key); });
            keys->addWidget(button, row + 1, column, 1, key == u"0"_s ? 3 : 1);
            _keys.append(button);
        }
    }

    auto *body = new QHBoxLayout;
    body->addLayout(ticket, 3);
    body->addLayout(keys, 2);

    _status = new QLabel(this);
    _status->setObjectName(u"statusLine"_s);
    _status->setWordWrap(true);

    _snackBar = new QLabel(this);
    _snackBar->setObjectName(u"snackBar"_s);
    _snackBar->setWordWrap(true);
    _snackBar->setStyleSheet(u"background: #323232; color: white; padding: 12px;"_s);
    _snackBar->hide();
    _snackTimer = new QTimer(this);
    _snackTimer->setSingleShot(true);
    connect(_snackTimer, &QTimer::timeout, _snackBar, &QWidget::hide);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(_status);
    layout->addWidget(_snackBar);

    connect(_controller, &ClassicWorkspaceController::ticketPanelChanged, this, &ClassicWorkspace::_renderTicket);
    connect(_controller, &ClassicWorkspaceController::changed, this, &ClassicWorkspace::_renderState);
    connect(_keypad, &ClassicKeypad::changed, this, &ClassicWorkspace::_renderKeypad);
    _renderTicket();
    _renderState();
    _renderKeypad();
}

ClassicWorkspace::~ClassicWorkspace()
{
    // Queued line changes are still sent after the screen has gone, but nothing is shown for them.
    _controller->dispose();
}

void ClassicWorkspace::setPositionText(const QString &text)
{
    if (text == _positionText)
        return;
    _positionText = text;
    _keypad->clear();
}

void ClassicWorkspace::action(const QString &name)
{
    _controller->_action(name, QPointer<ClassicKeypad>(_keypad), _positionText);
}

void ClassicWorkspace::_renderTicket()
{
    const ClassicTicketPanelData &panel = _controller->ticketPanel();
    _ticketLines->setRowCount(int(panel.lines.size()));
    for (int row = 0; row < panel.lines.size(); ++row) {
        const ClassicTicketLine &line = panel.lines.at(row);
        QString description = line.description;
        if (!line.details.isEmpty())
            description += u'\n' + line.details;
        const QStringList cells{description, line.quantity, money(line.total)};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _ticketLines->setItem(row, column, item);
        }
    }
    _ticketLines->resizeRowsToContents();
    const PosText text = _controller->_text();
    _amounts->setText(text.amountLabel(u"subtotal"_s) + u": "_s + money(panel.subtotal) + u"   "_s +
                      text.amountLabel(u"tax"_s) + u": "_s + money(panel.tax) + u"   "_s +
                      text.amountLabel(u"total"_s) + u": "_s + money(panel.total));
}

void ClassicWorkspace::_renderState()
{
    _status->setText(_controller->status().value_or(QString()));
    // While an operation runs, the buttons that would start another one are refused.
    for (auto &[field, button] : _fieldButtons)
        button->setEnabled(!_controller->busy());
}

void ClassicWorkspace::_renderKeypad()
{
    for (auto &[field, button] : _fieldButtons) {
        const auto which = ClassicField(field);
        button->setText(button->property("label").toString() + u'\n' + _keypad->value(which));
        button->setChecked(_keypad->current() == which);
    }
}

void ClassicWorkspace::showSnackBar(const QString &text)
{
    _snackBar->setText(text);
    _snackBar->show();
    _snackTimer->start(4000);
}

QCoro::Task<> ClassicWorkspace::notice(QString title, QString text)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    co_await qCoro(box.data(), &QDialog::finished);
}

QCoro::Task<bool> ClassicWorkspace::confirm(QString title, QString cancelLabel, QString acceptLabel)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, title, QString(), QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(cancelLabel, QMessageBox::RejectRole);
    QPushButton *accept = box->addButton(acceptLabel, QMessageBox::AcceptRole);
    bool accepted = false;
    connect(accept, &QPushButton::clicked, this, [&accepted] { accepted = true; });
    box->open();
    co_await qCoro(box.data(), &QDialog::finished);
    co_return accepted;
}

QCoro::Task<std::optional<QString>> ClassicWorkspace::chooseOption(QString title,
                                                                   QList<QPair<QString, QString>> options)
{
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const auto &[key, label] : options) {
        auto *button = touchButton(label, dialog);
        button->setObjectName(u"option_"_s + key);
        connect(button, &QPushButton::clicked, dialog, [dialog, chosen, key] {
            *chosen = key;
            dialog->accept();
        });
        layout->addWidget(button);
    }
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return *chosen;
}
