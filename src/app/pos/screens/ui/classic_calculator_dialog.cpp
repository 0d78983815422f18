/*
 * Puts a key pad and two text lines around a ClassicCalculator, which holds all the calculation
 * state. Keys are passed to it by name, and its changed signal makes render copy both lines back
 * to the labels. Accepting stores the calculator's answer before the dialog closes, and
 * showMultiplicationDialog carries that answer past the dialog's deletion.
 */
#include "classic_calculator_dialog.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"
#include "pos/screens/classic_calculator.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ClassicCalculatorDialog::ClassicCalculatorDialog(const QString &initialText, QWidget *parent)
    : QDialog(parent), _calculator(new ClassicCalculator(initialText, this))
{
    const PosText text = PosText::of();
    setObjectName(u"calculator-dialog"_s);
    setWindowTitle(text.ui(u"calculator"_s));
    auto *layout = new QVBoxLayout(this);
    _factor = new QLabel(this);
    _factor->setObjectName(u"calculator-factor"_s);
    _factor->setTextFormat(Qt::PlainText);
    _factor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Height is reserved so that the display below does not move when the factor line is empty.
    _factor->setMinimumHeight(20);
    _display = new QLabel(this);
    _display->setObjectName(u"calculator-display"_s);
    _display->setTextFormat(Qt::PlainText);
    _display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = _display->font();
    big.setPixelSize(34);
    big.setBold(true);
    _display->setFont(big);
    layout->addWidget(_factor);
    layout->addWidget(_display);

    auto *keys = new QGridLayout;
    const QStringList &names = ClassicCalculator::keys();
    for (int i = 0; i < names.size(); ++i) {
        const QString key = names.at(i);
        auto *button = new QPushButton(key, this);
        button->setObjectName(u"calculator-key-"_s + QString::number(i));
        button->setMinimumSize(76, 52);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        // The key is captured by value because the loop variable is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, key] { _calculator->press(key); });
        // Keys fill rows of three in list order: index 7 lands in row 2, column 1, both counted
        // from 0.
        keys->addWidget(button, i / 3, i % 3);
    }
    layout->addLayout(keys);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(text.ui(u"cancel"_s), QDialogButtonBox::RejectRole);
    QPushButton *use = buttons->addButton(vlTr(u"Usar valor"_s), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(u"calculator-cancel"_s);
    use->setObjectName(u"calculator-use"_s);
    for (QPushButton *b : {cancel, use}) {
        b->setMinimumHeight(44);
        b->setAutoDefault(false);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected to the button itself rather than to the box's accepted signal, because the answer
    // must be stored before accept() emits QDialog::accepted, whose handler reads it.
    connect(use, &QPushButton::clicked, this, [this] {
        _answer = _calculator->answer();
        accept();
    });
    layout->addWidget(buttons);
    setFixedWidth(260 + layout->contentsMargins().left() + layout->contentsMargins().right());
    connect(_calculator, &ClassicCalculator::changed, this, &ClassicCalculatorDialog::render);
    // The connection reports only later changes, so the initial text is drawn by this call.
    render();
}

void ClassicCalculatorDialog::render()
{
    _factor->setText(_calculator->factorLine());
    _display->setText(_calculator->display());
}

QCoro::Task<std::optional<QString>> showMultiplicationDialog(QWidget *parent, QString initialText)
{
    QPointer<ClassicCalculatorDialog> dialog = new ClassicCalculatorDialog(initialText, parent);
    // The answer is read before vlRunDialog deletes the dialog.
    auto answer = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, answer] { *answer = dialog->answer(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *answer;
}
