// The payment page's dialogs: the pending function, a failed join and the choice of tables to join.
#include "classic_payment_screen.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_message_box.h"
#include "foundation/ui/vl_run_dialog.h"
#include "pos/core/invoice/pos_invoice_amount.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The box is a child of this page, and the coroutine suspends at co_await until the box is
// answered, so a caller that awaits this continues only after that.
QCoro::Task<> ClassicPaymentScreen::pending(QString label)
{
    auto *box =
        new QMessageBox(QMessageBox::Information, label, PosText::of().ui(u"pendingFunction"_s), QMessageBox::Ok, this);
    box->setObjectName(u"pending-dialog"_s);
    // QMessageBox guesses the format by default, so text that happens to hold tags would otherwise
    // be laid out as markup.
    box->setTextFormat(Qt::PlainText);
    auto running = vlRunDialog(box);
    co_await std::move(running);
}

QCoro::Task<> ClassicPaymentScreen::joinDialog(QString title, QString body)
{
    // Title and body are the caller's and are shown word for word; the plain format set next keeps
    // tags in them visible as characters.
    auto *box = new QMessageBox(QMessageBox::Warning, title, body, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    vlHoldOutsideText(box);
    auto running = vlRunDialog(box);
    co_await std::move(running);
}

// Returns the Talao values of the ticked rows, or nullopt when the dialog is not accepted or
// nothing is ticked, so a caller never receives an empty list. Ticking A, then B, then unticking
// and reticking A gives B, A. The candidates are taken by value, so the coroutine frame owns them.
QCoro::Task<std::optional<QStringList>> ClassicPaymentScreen::chooseJoinTickets(QList<PosRow> candidates)
{
    const PosText texts = PosText::of();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"join-dialog"_s);
    dialog->setWindowTitle(texts.ui(u"joinTables"_s));
    dialog->resize(400, 300);
    auto *layout = new QVBoxLayout(dialog);
    // The selection keeps the order in which the tables were ticked.
    auto selection = std::make_shared<QStringList>();
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(texts.ui(u"cancel"_s), QDialogButtonBox::RejectRole);
    QPushButton *join = buttons->addButton(texts.ui(u"joinTables"_s), QDialogButtonBox::AcceptRole);
    cancel->setMinimumHeight(44);
    join->setMinimumHeight(44);
    // Nothing is ticked yet. With no candidates there is no check box to enable it, so the dialog
    // can then only be cancelled or closed.
    join->setEnabled(false);
    if (candidates.isEmpty()) {
        auto *none = new QLabel(texts.ui(u"noTablesToJoin"_s), dialog);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 1);
    } else {
        auto *scroll = new QScrollArea(dialog);
        scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        for (const PosRow &candidate : std::as_const(candidates)) {
            const QString ticket = candidate.value(u"Talao"_s);
            // The fallback goes by whether a column is present, not by whether it is filled: a row
            // without Total but with Valor_Total "12.50" shows that, a row with neither shows
            // Valor, or "0" if that is absent too. A Total that is present but empty stays as it
            // is.
            QString total = candidate.value(u"Total"_s);
            if (!candidate.contains(u"Total"_s))
                total = candidate.contains(u"Valor_Total"_s) ? candidate.value(u"Valor_Total"_s)
                                                             : candidate.value(u"Valor"_s, u"0"_s);
            auto *tick = new QCheckBox(texts.ui(u"table"_s) + u' ' + candidate.value(u"Mesa"_s) + u"\n"_s +
                                           PosInvoiceAmount::format(PosInvoiceAmount::read(total)),
                                       list);
            tick->setMinimumHeight(44);
            // Each connection holds its own share of the list, and the dialog as context ends the
            // connection with it.
            connect(tick, &QCheckBox::toggled, dialog, [selection, ticket, join](bool on) {
                if (on)
                    selection->append(ticket);
                else
                    selection->removeAll(ticket);
                join->setEnabled(!selection->isEmpty());
            });
            rows->addWidget(tick);
        }
        rows->addStretch(1);
        // The list was made without a parent; the scroll area takes ownership here. Its layout
        // must already be set, or the rows would not show.
        scroll->setWidget(list);
        layout->addWidget(scroll, 1);
    }
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted || selection->isEmpty())
        co_return std::nullopt;
    // The coroutine frame still holds a share of the list, so this read does not depend on the
    // dialog's widgets.
    co_return *selection;
}
