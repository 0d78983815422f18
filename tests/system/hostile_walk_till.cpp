#include "hostile_walk_till.h"

#include "foundation/runtime/vl_detached_task.h"
#include "hostile_walker.h"
#include "pos/screens/classic_payment_model.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_payment_screen.h"
#include "pos/screens/ui/classic_terminal_selector_screen.h"
#include "pos/screens/ui/classic_workspace.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace HostileWalk {

using WalkProgram::visibleWidgets;
using WalkProgram::waitFor;

namespace {

// A top-level widget of the class shown now, or nullptr.
template <typename T> T *shownTop(const char *className = nullptr)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && (className ? top->inherits(className) : qobject_cast<T *>(top) != nullptr))
            return static_cast<T *>(top);
    return nullptr;
}

// Leaves a page by its own back button (a page under it has one of the same name).
bool closePage(Walker &walker, const QString &page, const QString &where)
{
    // A page busy with an output (a mail) offers its back button again once done; one that
    // closes itself when done (the invoice page once printed) needs none.
    QAbstractButton *back = nullptr;
    waitFor(
        [&] {
            QWidget *shown = walker.widget(page);
            if (shown)
                for (auto *b : shown->findChildren<QAbstractButton *>(u"back"_s))
                    if (b->isVisible() && b->isEnabled())
                        back = b;
            return !shown || back != nullptr;
        },
        30000);
    if (!walker.widget(page))
        return true;
    if (!back) {
        walker.add(where, u"%1 offers no way back"_s.arg(page));
        return false;
    }
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    if (!waitFor([&] { return walker.widget(page) == nullptr; }, 15000)) {
        walker.add(where, u"%1 did not close"_s.arg(page));
        return false;
    }
    walker.settle();
    return true;
}

// What the window shows where a step did not come: the windows over it and their words, the
// till's status line and messages, so that the walk's output says why.
void tellShown(Walker &walker, const QString &where)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isWindow() && top != QApplication::activeWindow())
            walker.say(u"%1: a window is shown: %2 %3"_s.arg(where, QString::fromLatin1(top->metaObject()->className()),
                                                             top->objectName()));
    for (QWidget *w : visibleWidgets())
        if (auto *said = qobject_cast<QLabel *>(w);
            said && !said->text().trimmed().isEmpty() &&
            (w->objectName().contains(u"status"_s) || w->objectName().contains(u"message"_s) ||
             w->inherits("VlSnackBar") || w->window()->inherits("QDialog")))
            walker.say(u"%1: %2 says: %3"_s.arg(where, w->objectName(), OutsideShown::readAs(said->text()).left(300)));
}

// Leaves a page by a button, saying what the window shows where it does not close.
void leaveBy(Walker &walker, const QString &button, const QString &page, const QString &where)
{
    if (!walker.closeBy(button, page, where))
        tellShown(walker, where);
}

qsizetype filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files).size();
}

// The invoice page's PDF, saved where the walk says through the host's own save dialog, and the
// notice of where it went.
void savePdf(Walker &walker, const QString &where, const QString &work)
{
    if (!walker.tap(u"pill-pdf"_s, where))
        return;
    QFileDialog *dialog = nullptr;
    if (!waitFor([&] { return (dialog = shownTop<QFileDialog>()) != nullptr; }, 30000)) {
        walker.add(where, u"the PDF's save dialog never showed"_s);
        return;
    }
    walker.look(where + u" save dialog"_s);
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    if (!name || !buttons) {
        walker.add(where, u"the save dialog has no file name or buttons"_s);
        dialog->reject();
        return;
    }
    // A new name for each save: a name taken asks whether to replace it.
    QDir().mkpath(work + u"/pdf"_s);
    const qsizetype saved = filesIn(work + u"/pdf"_s, u"*.pdf"_s);
    name->setText(work + u"/pdf/fatura-%1.pdf"_s.arg(saved + 1));
    for (QAbstractButton *b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            QTimer::singleShot(0, b, [b] { b->click(); });
            break;
        }
    if (!walker.waitShown(u"save-done"_s, where, 30000))
        return;
    walker.look(where + u" saved"_s);
    if (filesIn(work + u"/pdf"_s, u"*.pdf"_s) == saved)
        walker.add(where, u"no PDF was saved"_s);
    if (auto *told = qobject_cast<QMessageBox *>(walker.widget(u"save-done"_s)))
        told->accept();
    waitFor([&walker] { return !walker.widget(u"save-done"_s); }, 10000);
}

// The invoice page mailed to the demo's mail server.
void mail(Walker &walker, const QString &where, const QString &work)
{
    const QString folder = work + u"/mail"_s;
    const qsizetype before = filesIn(folder, u"message-*.json"_s);
    if (!walker.tap(u"pill-email"_s, where))
        return;
    QWidget *dialog = nullptr;
    if (!waitFor([&] { return (dialog = shownTop<QWidget>("PosEmailAddressDialog")) != nullptr; }, 30000)) {
        walker.add(where, u"the e-mail dialog never showed"_s);
        return;
    }
    walker.look(where + u" address"_s);
    auto *field = dialog->findChild<QLineEdit *>();
    field->clear();
    QTest::keyClicks(field, u"cliente@exemplo.pt"_s);
    QTest::keyClick(field, Qt::Key_Return);
    if (!waitFor([&] { return filesIn(folder, u"message-*.json"_s) > before; }, 60000))
        walker.add(where, u"no mail reached the mail server"_s);
    walker.look(where + u" mailed"_s);
}

// Printed on the demo's receipt printer.
void print(Walker &walker, const QString &button, const QString &where, const QString &work)
{
    const QString folder = work + u"/receipts"_s;
    const qsizetype before = filesIn(folder, u"*.bin"_s);
    if (!walker.tap(button, where))
        return;
    if (!waitFor([&] { return filesIn(folder, u"*.bin"_s) > before; }, 60000))
        walker.add(where, u"nothing reached the receipt printer"_s);
    walker.look(where + u" printed"_s);
}

// A table chosen on the tables page (looked at when `look`), the till on it.
bool openTable(Walker &walker, const QString &table, const QString &where, bool look)
{
    if (!walker.tap(u"choose-position"_s, where) || !walker.waitShown(u"classic-terminal-selector"_s, where))
        return false;
    if (look)
        walker.look(where + u" tables"_s);
    if (!walker.tap(u"table-"_s + table, where))
        return false;
    waitFor([&walker] { return walker.widget(u"classic-terminal-selector"_s) == nullptr; }, 15000);
    walker.settle();
    return true;
}

// The first article key that takes a tap, tapped.
void addArticle()
{
    for (QWidget *w : visibleWidgets())
        if (w->inherits("ClassicArticleButton") && static_cast<QAbstractButton *>(w)->isEnabled()) {
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            return;
        }
}

// A ticket at table 8 with an article, and its payment page, left by its back key.
void ticket(Walker &walker, const QString &where)
{
    if (!openTable(walker, u"8"_s, where, true))
        return;
    addArticle();
    if (!waitFor([&walker] { return walker.widget(u"ticket-line-0"_s) != nullptr; }, 15000))
        walker.add(where, u"the ticket shows no line"_s);
    walker.look(where + u" ticket"_s);
    if (walker.tap(u"key-Fechar"_s, where) && walker.lookWhenShown(u"classic-payment-screen"_s, where + u" payment"_s))
        leaveBy(walker, u"payment-back"_s, u"classic-payment-screen"_s, where + u" payment"_s);
}

// The ticket at table 8 paid and closed: the invoice page of the document the server issued.
bool sale(Walker &walker, const QString &where)
{
    if (!openTable(walker, u"8"_s, where, false))
        return false;
    const QString payment = where + u" payment"_s;
    if (!walker.tap(u"key-Fechar"_s, payment) || !walker.waitShown(u"classic-payment-screen"_s, payment))
        return false;
    // The page refuses to close while it reads the document's series: the cashier waits for them.
    auto *page = qobject_cast<ClassicPaymentScreen *>(walker.widget(u"classic-payment-screen"_s));
    if (!page || !waitFor([page] { return !page->model()->loadingSeries(); }, 30000)) {
        walker.add(payment, u"the document's series were never read"_s);
        return false;
    }
    if (!walker.tap(u"payment-finish"_s, payment))
        return false;
    if (!waitFor([&walker] { return walker.widget(u"pos-invoice-preview"_s) != nullptr; }, 60000)) {
        tellShown(walker, where);
        walker.add(where, u"the close showed no invoice page"_s);
        return false;
    }
    walker.look(where);
    return true;
}

// The invoice page shown: at both widths, its PDF saved, mailed and printed.
void invoiceOutputs(Walker &walker, const QString &invoice, const QString &work)
{
    for (const QString &width : {u"80mm"_s, u"58mm"_s})
        if (walker.tap(u"pill-"_s + width, invoice))
            walker.look(invoice + u" "_s + width);
    savePdf(walker, invoice + u" PDF"_s, work);
    mail(walker, invoice + u" e-mail"_s, work);
    print(walker, u"print"_s, invoice, work);
}

// A customer searched for and picked at table 9: the search's results and the sales screen show
// the server's name and tax number.
void customerPicked(Walker &walker, const QString &where)
{
    if (!openTable(walker, u"9"_s, where, false))
        return;
    addArticle();
    waitFor([&walker] { return walker.widget(u"ticket-line-0"_s) != nullptr; }, 15000);
    walker.settle();
    const QString search = where + u" customer search"_s;
    if (walker.tap(u"function-entities"_s, search) && walker.waitShown(u"pos-entity-search"_s, search)) {
        if (auto *field = qobject_cast<QLineEdit *>(walker.widget(u"entity-search-field"_s)))
            QTest::keyClicks(field, u"Ferreira"_s);
        if (walker.waitShown(u"entity-row-0"_s, search)) {
            walker.look(search);
            walker.tap(u"entity-select"_s, search);
        }
        if (!waitFor([&walker] { return walker.widget(u"pos-entity-search"_s) == nullptr; }, 15000))
            closePage(walker, u"pos-entity-search"_s, search);
        walker.look(where + u" customer picked"_s);
    }
    // The payment page with the customer's name and tax number, left by its back key.
    const QString payment = where + u" customer's payment"_s;
    if (walker.tap(u"key-Fechar"_s, payment) && walker.lookWhenShown(u"classic-payment-screen"_s, payment))
        leaveBy(walker, u"payment-back"_s, u"classic-payment-screen"_s, payment);
}

// Chooses an entry of a drop-down by its list, as a person does.
bool pick(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    if (!waitFor([list] { return list->isVisible(); }, 5000))
        return false;
    const QModelIndex item = list->model()->index(index, box->modelColumn());
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    return waitFor([box, index] { return box->currentIndex() == index && !box->view()->isVisible(); }, 5000);
}

// The till made a counter through its configuration, saved: the page closes by itself and the
// till comes back as a counter.
bool makeCounter(Walker &walker, const QString &where)
{
    const QString configure = where + u" configuration"_s;
    if (!walker.tap(u"function-others"_s, configure) || !walker.tap(u"option_Configuração"_s, configure) ||
        !walker.lookWhenShown(u"config-screen"_s, configure))
        return false;
    auto *terminal = qobject_cast<QComboBox *>(walker.widget(u"config-terminal"_s));
    const int counter = terminal ? terminal->findData(int(PosTerminal::balcao)) : -1;
    if (counter < 0 || !pick(terminal, counter)) {
        walker.add(configure, u"no counter to choose among the terminals"_s);
        return false;
    }
    if (!walker.tap(u"config-save"_s, configure))
        return false;
    if (!waitFor([&walker] { return walker.widget(u"config-screen"_s) == nullptr; }, 30000)) {
        tellShown(walker, configure);
        walker.add(configure, u"the configuration stayed open after its save"_s);
        return false;
    }
    return walker.lookWhenShown(u"classic-pos-screen"_s, where + u" counter"_s);
}

// The counter's card registration: a card's number typed, a name and phone registered, and the
// registration read back, the server's name in the fields. No key of a counter opens its card page
// (the card's number is typed in place), so the walk says so and opens the page over the till as
// the till opens its table page.
void cardRegistration(Walker &walker, const QString &where)
{
    if (!makeCounter(walker, where))
        return;
    const QString card = where + u" card registration"_s;
    auto *till = walker.widget(u"classic-pos-screen"_s)->window()->findChild<ClassicWorkspace *>();
    if (!till) {
        walker.add(card, u"no till to open the card page over"_s);
        return;
    }
    walker.say(card + u": no key of a counter opens it (the card's number is typed in place); opened by the walk"_s);
    vlDetach([](QPointer<ClassicWorkspace> host, GlobalData data) -> QCoro::Task<> {
        auto choosing =
            ClassicTerminalSelectorScreen::choose(host, std::move(data), PosTerminal::balcao, {}, u"FS"_s, 0);
        co_await std::move(choosing);
    }(till, till->controller()->data()));
    if (!walker.waitShown(u"classic-terminal-selector"_s, card))
        return;
    for (const QString &key : {u"4"_s, u"2"_s})
        walker.tap(u"selector-key-"_s + key, card);
    if (!walker.tap(u"selector-registration"_s, card))
        return;
    auto *page = qobject_cast<ClassicTerminalSelectorScreen *>(walker.widget(u"classic-terminal-selector"_s));
    waitFor([page] { return page && !page->isLoading(); }, 30000);
    auto *name = qobject_cast<QLineEdit *>(walker.widget(u"selector-name"_s));
    auto *phone = qobject_cast<QLineEdit *>(walker.widget(u"selector-phone"_s));
    if (!name || !phone) {
        walker.add(card, u"no name or phone to register"_s);
        return;
    }
    name->setFocus();
    QTest::keyClicks(name, u"rui costa"_s);
    phone->setFocus();
    QTest::keyClicks(phone, u"912 345 678"_s);
    // What the page says when the server's answer is refused.
    const auto refused = [&walker, &card](const QString &what) {
        if (auto *said = qobject_cast<QLabel *>(walker.widget(u"selector-message"_s)))
            walker.add(card, u"the %1 was refused: %2"_s.arg(what, said->text()));
    };
    if (walker.tap(u"selector-register"_s, card)) {
        if (!waitFor([&] { return walker.widget(u"selector-registered"_s) || walker.widget(u"selector-message"_s); },
                     30000))
            walker.add(card, u"the registration was never answered"_s);
        refused(u"registration"_s);
    }
    walker.look(card);
    // The card read again: the server's name and phone by the field's path.
    if (walker.tap(u"selector-read-registration"_s, card)) {
        waitFor([page] { return page && !page->isLoading(); }, 30000);
        refused(u"read"_s);
        walker.look(card + u" read"_s);
    }
    closePage(walker, u"classic-terminal-selector"_s, card);
}

} // namespace

void walkTill(Walker &walker, const QString &work)
{
    const QString where = u"point of sale"_s;
    if (!walker.tap(u"workspace-pos"_s, where) || !walker.waitShown(u"classic-pos-screen"_s, where))
        return;
    walker.look(where);
    ticket(walker, where);
    const QString invoice = where + u" sale invoice"_s;
    if (sale(walker, invoice)) {
        invoiceOutputs(walker, invoice, work);
        closePage(walker, u"pos-invoice-preview"_s, invoice);
    }

    const QString history = where + u" history"_s;
    if (walker.tap(u"function-history"_s, history) && walker.lookWhenShown(u"pos-history"_s, history)) {
        const QString reprint = history + u" reprint"_s;
        if (walker.tap(u"history-card"_s, history) && walker.lookWhenShown(u"pos-invoice-preview"_s, reprint)) {
            invoiceOutputs(walker, reprint, work);
            closePage(walker, u"pos-invoice-preview"_s, reprint);
        }
        closePage(walker, u"pos-history"_s, history);
    }

    const QString reports = where + u" reports"_s;
    if (walker.tap(u"function-reports"_s, reports) && walker.lookWhenShown(u"pos-reports"_s, reports)) {
        for (const QString &report : {u"2"_s, u"3"_s, u"4"_s})
            if (walker.tap(u"report-chip-"_s + report, reports))
                walker.look(reports + u" "_s + report);
        print(walker, u"report-print"_s, reports, work);
        closePage(walker, u"pos-reports"_s, reports);
    }

    customerPicked(walker, where);

    const QString copy = where + u" copy"_s;
    if (walker.tap(u"function-copy"_s, copy) && walker.lookWhenShown(u"copy-document-dialog"_s, copy))
        leaveBy(walker, u"copy-cancel"_s, u"copy-document-dialog"_s, copy);

    // Last: it makes the till a counter.
    cardRegistration(walker, where);
}

} // namespace HostileWalk
