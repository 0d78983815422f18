// The demo as a first-time user meets it, through the program's real window (App and the host's
// components) against the demo back-office in its own process: a closed quote turned into an
// invoice from the quote history, then finalised, is in the document search, owed in the debts'
// "Recibos" tab and counted on the dashboard, each by exactly the total the quote history listed;
// and every figure the demo shows on two screens reads the same on both, as the screens show it
// (the dashboard against the lists it counts, the Documento list's due dates and totals against the document
// search's, each customer's debts against the end of its current account).
//
// Each case runs in a child process of this program with settings, a keychain and a demo
// back-office of its own, in Portuguese or in the language VELMORA_DEMO_LANGUAGE names ("de");
// pictures of the screens it passes go to the folder given with --pictures DIR.
#include "app_delegate.h"
#include "foundation/formats/vl_dashboard_labels.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_table_fit.h"
#include "main_window.h"
#include "pictures_argument.h"
#include "walk_driver.h"
#include "walk_program.h"
#include "walk_texts.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using WalkProgram::visibleWidgets;
using WalkProgram::waitFor;

namespace {

constexpr auto caseVariable = "VELMORA_DEMO_CASE";
constexpr auto picturesVariable = "VELMORA_DEMO_PICTURES";
constexpr auto languageVariable = "VELMORA_DEMO_LANGUAGE";

// A number as a screen shows it with exactly `decimals` decimals (grouped or not, signed with a
// minus of any form, a currency beside it): its value in units of the last decimal; nothing when
// the text is not such a number.
std::optional<qint64> shownUnits(const QString &text, int decimals)
{
    QString digits;
    bool negative = false;
    int sinceSeparator = -1;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += QChar(u'0' + c.digitValue());
            if (sinceSeparator >= 0)
                ++sinceSeparator;
        } else if (c == u'-' || c == QChar(0x2212)) {
            negative = true;
        } else if (!digits.isEmpty() && (c == u',' || c == u'.' || c == QChar(0x066B))) {
            sinceSeparator = 0;
        }
    }
    if (digits.isEmpty() || (decimals > 0 ? sinceSeparator != decimals : sinceSeparator >= 0))
        return std::nullopt;
    const qint64 value = digits.toLongLong();
    return negative ? -value : value;
}

// A user of the demo: taps, chooses and reads the program's screens; keeps what went wrong.
class DemoUser : public WalkProgram::WalkDriver
{
public:
    DemoUser(MainWindow *window, QString pictures)
        : WalkDriver(demoUser), _window(window), _pictures(std::move(pictures))
    {}

    QStringList faults;

    void add(const QString &where, const QString &what) override { faults.append(where + u": "_s + what); }

    // Keeps a picture of the screen now shown, once it has settled.
    void look(const QString &where) override
    {
        settle();
        if (_pictures.isEmpty())
            return;
        QDir().mkpath(_pictures);
        const QString name = u"%1-%2.png"_s.arg(++_step, 2, 10, QChar(u'0')).arg(where);
        WalkProgram::screenShot(_window).save(_pictures + u'/' + QString(name).replace(u' ', u'-'));
    }

    QAbstractButton *button(const QString &objectName) override
    {
        return qobject_cast<QAbstractButton *>(widget(objectName));
    }

    // Signs in by the demonstration button and waits for the workspace.
    WorkspaceScreen *signIn()
    {
        if (!waitFor([this] { return button(u"login-demo"_s) != nullptr; }, 30000) ||
            !tap(u"login-demo"_s, u"sign-in"_s))
            return nullptr;
        WorkspaceScreen *workspace = nullptr;
        waitFor(
            [&] {
                workspace = _window->findChild<WorkspaceScreen *>();
                return workspace && workspace->isVisible();
            },
            30000);
        settle();
        return workspace && workspace->isVisible() ? workspace : nullptr;
    }

    // A module of the drawer, opened from the drawer.
    bool openModule(int module, const QString &where)
    {
        const bool opened =
            tap(u"workspace-menu"_s, where) && tap(u"drawer-module-"_s + QString::number(module), where);
        settle();
        return opened;
    }

    // The dashboard's figure of an indicator as its tile shows it; empty when no tile shows it.
    QString dashboardFigure(const QString &code)
    {
        const QString title = vlDashboardTitle({{u"Codigo"_s, code}});
        for (QWidget *w : visibleWidgets())
            if (w->objectName().startsWith(u"dashboard-tile-"_s) &&
                w->accessibleName().startsWith(title + u' ', Qt::CaseInsensitive))
                return w->accessibleName().mid(title.size() + 1);
        add(u"dashboard"_s, u"no tile shows "_s + code);
        return {};
    }

    // An amount as a screen shows it, in cents; a fault naming it when it is not one.
    qint64 cents(const QString &text, const QString &what)
    {
        const std::optional<qint64> value = shownUnits(text, 2);
        if (!value)
            add(what, u"\"%1\" is not an amount"_s.arg(text));
        return value.value_or(0);
    }

    // The text of a label found by object name.
    QString labelText(const QString &objectName)
    {
        const auto *label = qobject_cast<QLabel *>(widget(objectName));
        return label ? label->text() : QString();
    }

protected:
    QString tabTitle(QAbstractButton *tab, const QString &, const QString &) override { return tab->text(); }
    QString tabTitle(QTabBar *, int index) override { return QString::number(index); }

private:
    MainWindow *_window;
    QString _pictures;
    int _step = 0;
};

// The rows of a table as its cells show them.
QList<QStringList> tableRows(const QAbstractItemModel *model)
{
    QList<QStringList> rows;
    for (int r = 0; model && r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells);
    }
    return rows;
}

// The column of a table whose heading reads `heading`, -1 when none does.
int columnHeaded(const QAbstractItemModel *model, const QString &heading)
{
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == heading)
            return c;
    return -1;
}

} // namespace

class TestDemoScreens : public QObject
{
    Q_OBJECT

    static QString inside() { return qEnvironmentVariable(caseVariable); }

    // Runs the case in a child process, in the language asked for; fails with its report.
    static void runCase(const QString &name)
    {
        const QString code = qEnvironmentVariable(languageVariable, u"pt"_s);
        const WalkTexts::Language *language = WalkTexts::language(code);
        QVERIFY2(language, qPrintable(code + u" names no language of the program"_s));
        QTemporaryDir home(QDir::tempPath() + u"/velmora-demo-screens-XXXXXX"_s);
        const QByteArray output =
            WalkProgram::runChild(caseVariable, name, u"inner"_s, home.path(), language->locale, 280000);
        const bool passed = output.contains("PASS   : TestDemoScreens::inner()");
        if (!passed)
            std::fputs(output.constData(), stderr);
        QVERIFY2(passed, "the case failed (its report is above)");
    }

    // The demo back-office and the program's window, signed in by the demonstration button.
    struct Session
    {
        QTemporaryDir work;
        WalkProgram::DemoServer server;
        std::unique_ptr<MainWindow> window;
        std::unique_ptr<DemoUser> user;
        WorkspaceScreen *workspace = nullptr;
    };
    static bool start(Session &session)
    {
        const QString settingsFolder = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Velmora"_s;
        const QString settingsFile = settingsFolder + u"/Velmora Desk.ini"_s;
        QString error;
        if (!QDir().mkpath(settingsFolder) || !session.server.start(session.work.path(), settingsFile, {}, &error)) {
            qWarning().noquote() << error;
            return false;
        }
        WalkProgram::setSettingsLanguage(
            settingsFile, WalkTexts::language(qEnvironmentVariable(languageVariable, u"pt"_s))->configured);
        session.window = std::make_unique<MainWindow>();
        session.window->show();
        session.user = std::make_unique<DemoUser>(session.window.get(), qEnvironmentVariable(picturesVariable));
        session.workspace = session.user->signIn();
        return session.workspace != nullptr;
    }

    static void report(const QStringList &faults)
    {
        for (const QString &fault : faults)
            qWarning().noquote() << "demo:" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults (listed above)"_s.arg(faults.size())));
    }

private Q_SLOTS:
    void quoteBecomesAnInvoiceEverywhere()
    {
        if (!inside().isEmpty())
            QSKIP("runs in its child process");
        runCase(u"quote"_s);
    }

    void figuresShownTwiceAgree()
    {
        if (!inside().isEmpty())
            QSKIP("runs in its child process");
        runCase(u"figures"_s);
    }

    void inner()
    {
        if (inside().isEmpty())
            QSKIP("runs inside a case");
        Session session;
        QVERIFY2(start(session), "the demonstration sign-in did not reach the workspace");
        if (inside() == u"quote"_s)
            walkQuoteToInvoice(*session.user);
        else
            compareFigures(*session.user);
        report(session.user->faults);
    }

private:
    // The dashboard's figures that an invoice moves, in cents (and documents).
    struct Moved
    {
        qint64 sales = 0;
        qint64 owed = 0;
        qint64 documentsToday = 0;
    };
    static Moved dashboard(DemoUser &user, const QString &where)
    {
        if (!user.tap(u"workspace-shortcut-0"_s, where) || !user.waitShown(u"home-dashboard"_s, where))
            return {};
        user.look(where);
        return {user.cents(user.dashboardFigure(u"VendasTotal"_s), where),
                user.cents(user.dashboardFigure(u"ValorAberto"_s), where),
                user.dashboardFigure(u"DocumentosHoje"_s).toLongLong()};
    }

    // The quote history's row of a quote number, -1 when it lists none.
    static int quoteRow(QTableWidget *table, const QString &number)
    {
        for (int row = 0; table && row < table->rowCount(); ++row)
            if (QWidget *cell = table->cellWidget(row, 1))
                for (QLabel *label : cell->findChildren<QLabel *>())
                    if (label->text().endsWith(u'/' + number))
                        return row;
        return -1;
    }

    // The closed quote 1036 of Maria do Carmo Ferreira, turned into an invoice from the quote
    // history and finalised: the invoice is the quote's total and windows; the document search
    // lists it of today with that total owed; she owes exactly that in the debts' "Recibos" tab,
    // where she was not offered before; the dashboard's sales, debt and documents of the day move
    // by exactly the invoice.
    static void walkQuoteToInvoice(DemoUser &user)
    {
        const QString customer = u"Maria do Carmo Ferreira"_s;
        const Moved before = dashboard(user, u"dashboard before"_s);
        if (!user.openModule(WorkspaceModules::CurrentAccount, u"debts before"_s) ||
            !user.tap(u"workspace-tab-"_s + QString::number(WorkspaceModules::DebtReceipt), u"debts before"_s))
            return;
        if (user.choices(u"debt-customer"_s, u"debts before"_s).contains(customer))
            user.add(u"debts before"_s, customer + u" owes already"_s);

        const QString history = u"quote history"_s;
        if (!user.openModule(WorkspaceModules::QuoteHistory, history) ||
            !user.choose(u"quote-landing-client"_s, history, customer) ||
            !user.waitShown(u"quote-history-table"_s, history))
            return;
        auto *table = qobject_cast<QTableWidget *>(user.widget(u"quote-history-table"_s));
        int row = -1;
        waitFor([&] { return (row = quoteRow(table, u"1036"_s)) >= 0; }, 20000);
        if (row < 0)
            return user.add(history, u"the quote 1036 is not listed"_s);
        user.look(history);
        const qint64 listed = user.cents(table->item(row, 3)->text(), history);
        const QString windowsText = table->item(row, 4)->text();
        // (The row's keys stand in the table's pinned part.)
        auto *bill = VlTableFit::of(table)->cellWidget(row, 6)->findChild<QAbstractButton *>(u"quote-history-bill"_s);
        if (!bill)
            return user.add(history, u"the quote 1036 offers no invoice"_s);
        QTest::mouseClick(bill, Qt::LeftButton, {}, bill->rect().center());
        const QString turning = u"turned into an invoice"_s;
        if (!user.waitShown(u"quote-invoice-dialog"_s, turning) ||
            !user.choose(u"quote-invoice-type"_s, turning, u"Fatura"_s))
            return;
        user.look(turning);
        if (!user.tap(u"quote-invoice-create"_s, turning) || !user.waitShown(u"document-form"_s, turning))
            return;
        const QString edition = u"invoice in edition"_s;
        waitFor([&] { return !user.labelText(u"total-Total"_s).isEmpty(); }, 20000);
        user.look(edition);
        const qint64 total = user.cents(user.labelText(u"total-Total"_s), edition);
        if (total != listed)
            user.add(edition, u"its total is %1 cents, the quote history listed %2"_s.arg(total).arg(listed));
        qint64 lineWindows = 0;
        const auto *lines = qobject_cast<QTableWidget *>(user.widget(u"lines-table"_s));
        for (int line = 0; lines && line < lines->rowCount(); ++line) {
            const QTableWidgetItem *reference = lines->item(line, 2);
            const QTableWidgetItem *quantity = lines->item(line, 4);
            if (reference && quantity && reference->text().startsWith(u"JAN-"_s))
                lineWindows += shownUnits(quantity->text(), 3).value_or(0) / 1000;
        }
        if (shownUnits(windowsText, 0) != lineWindows)
            user.add(edition,
                     u"its lines hold %1 windows, the quote history listed \"%2\""_s.arg(lineWindows).arg(windowsText));

        const QString finalised = u"invoice finalised"_s;
        if (!user.tap(u"action-close"_s, finalised) || !user.waitShown(u"document-preview"_s, finalised, 60000))
            return;
        user.look(finalised);
        user.closeBy(u"document-preview-close"_s, u"document-preview"_s, finalised);

        // The document search of the screen's own dates: the invoice of today, owed whole.
        const QString search = u"document search"_s;
        if (!user.openModule(WorkspaceModules::DocumentSearch, search) ||
            !user.tap(u"document-search-submit"_s, search) || !user.waitShown(u"document-search-table"_s, search))
            return;
        const auto *end = qobject_cast<QLineEdit *>(user.widget(u"document-search-end"_s));
        const QString today = end ? end->text() : QString();
        auto *found = qobject_cast<QTableWidget *>(user.widget(u"document-search-table"_s));
        waitFor([&] { return found->rowCount() > 0; }, 20000);
        user.look(search);
        int listedInSearch = 0;
        for (const QStringList &cells : tableRows(found->model()))
            if (cells.value(2) == customer && cells.value(3) == today) {
                ++listedInSearch;
                if (user.cents(cells.value(5), search) != total || user.cents(cells.value(6), search) != total)
                    user.add(search, u"the invoice reads %1 and owes %2"_s.arg(cells.value(5), cells.value(6)));
            }
        if (listedInSearch != 1)
            user.add(search, u"%1 documents of today for %2"_s.arg(listedInSearch).arg(customer));

        // What she owes in the debts' "Recibos" tab: the invoice, whole.
        const QString debts = u"debts"_s;
        if (user.openModule(WorkspaceModules::CurrentAccount, debts) &&
            user.tap(u"workspace-tab-"_s + QString::number(WorkspaceModules::DebtReceipt), debts) &&
            user.choose(u"debt-customer"_s, debts, customer) && user.tap(u"debt-search"_s, debts)) {
            waitFor([&] { return user.cents(user.labelText(u"debt-tile-value-1"_s), debts) != 0; }, 20000);
            user.look(debts);
            const qint64 owed = user.cents(user.labelText(u"debt-tile-value-1"_s), debts);
            if (owed != total)
                user.add(debts, u"she owes %1 cents, the invoice is %2"_s.arg(owed).arg(total));
        }

        const Moved after = dashboard(user, u"dashboard after"_s);
        if (after.sales != before.sales + total || after.owed != before.owed + total ||
            after.documentsToday != before.documentsToday + 1)
            user.add(u"dashboard after"_s,
                     u"sales %1 → %2, owed %3 → %4, documents of today %5 → %6, invoice %7"_s.arg(before.sales)
                         .arg(after.sales)
                         .arg(before.owed)
                         .arg(after.owed)
                         .arg(before.documentsToday)
                         .arg(after.documentsToday)
                         .arg(total));
    }

    // Every figure the demo shows on two screens, compared as the screens show them: the
    // dashboard's active customers against the customer list, its documents of today against the
    // document search, its open cards against the kanban boards, its debt against the debts of
    // every customer; each customer's debts against the end of its current account; each due date
    // of the Documento list against the document search's.
    static void compareFigures(DemoUser &user)
    {
        const QString home = u"dashboard"_s;
        user.look(home);
        const qint64 owed = user.cents(user.dashboardFigure(u"ValorAberto"_s), home);
        const QString documentsToday = user.dashboardFigure(u"DocumentosHoje"_s);
        const QString activeCustomers = user.dashboardFigure(u"ClientesAtivos"_s);
        const QString openCards = user.dashboardFigure(u"KanbanAbertos"_s);

        const QString customers = u"customer list"_s;
        if (user.openModule(WorkspaceModules::Customers, customers) && user.waitShown(u"entity-list"_s, customers)) {
            const auto *list = qobject_cast<QAbstractItemView *>(user.widget(u"entity-list"_s));
            waitFor([&] { return list->model()->rowCount() > 0; }, 20000);
            user.look(customers);
            if (QString::number(list->model()->rowCount()) != activeCustomers)
                user.add(customers,
                         u"%1 customers listed, the dashboard counts %2 active"_s.arg(list->model()->rowCount())
                             .arg(activeCustomers));
        }

        const QHash<QString, Searched> searched = searchedDocuments(user, documentsToday);
        compareWithTheList(user, searched);
        compareDebts(user, owed);
        compareOpenCards(user, openCards);
    }

    // A document as the document search shows it: its due date and its amount.
    struct Searched
    {
        QString due;
        QString total;
    };

    // The document search of the screen's own dates, every row on one page: each document by its
    // identity ("FT A 941"); the documents of today counted as the dashboard does.
    static QHash<QString, Searched> searchedDocuments(DemoUser &user, const QString &documentsToday)
    {
        QHash<QString, Searched> due;
        const QString search = u"document search"_s;
        if (!user.openModule(WorkspaceModules::DocumentSearch, search) ||
            !user.tap(u"document-search-submit"_s, search) || !user.waitShown(u"document-search-table"_s, search))
            return due;
        auto *table = qobject_cast<QTableWidget *>(user.widget(u"document-search-table"_s));
        auto *pageSize = qobject_cast<QComboBox *>(user.widget(u"document-search-page-size"_s));
        waitFor([&] { return table->rowCount() > 0; }, 20000);
        // "Todos", the last size, chosen from the keyboard.
        pageSize->setFocus();
        QTest::keyClick(pageSize, Qt::Key_End);
        const auto whole = [&] {
            const QStringList counts = user.labelText(u"document-search-count"_s).split(u' ');
            return counts.size() >= 3 && counts.first() == counts.at(2) && table->rowCount() == counts.first().toInt();
        };
        if (!waitFor(whole, 30000))
            user.add(search, u"not every document on one page: "_s + user.labelText(u"document-search-count"_s));
        user.look(search);
        const auto *end = qobject_cast<QLineEdit *>(user.widget(u"document-search-end"_s));
        int today = 0;
        for (const QStringList &cells : tableRows(table->model())) {
            due.insert(cells.value(1), {cells.value(4), cells.value(5)});
            today += end && cells.value(3) == end->text();
        }
        if (QString::number(today) != documentsToday)
            user.add(search, u"%1 documents of today, the dashboard counts %2"_s.arg(today).arg(documentsToday));
        return due;
    }

    // The Documento list of every customer, all its pages: each document's due date and total are
    // those the document search shows.
    static void compareWithTheList(DemoUser &user, const QHash<QString, Searched> &searched)
    {
        const QString list = u"Documento list"_s;
        if (searched.isEmpty() || !user.openModule(WorkspaceModules::Documents, list) ||
            !user.tap(u"document-customer-clear"_s, list) || !user.waitShown(u"result-table"_s, list))
            return;
        const auto *table = qobject_cast<QTableView *>(user.widget(u"result-table"_s));
        waitFor([&] { return table->model()->rowCount() > 0; }, 20000);
        user.settle();
        for (int page = 0; page < 20 && user.widget(u"load-more"_s); ++page) {
            user.tap(u"load-more"_s, list);
            user.settle();
        }
        user.look(list);
        const QAbstractItemModel *model = table->model();
        const int number = columnHeaded(model, vlTr(u"Nr."_s));
        const int type = columnHeaded(model, vlTr(u"Tipo"_s));
        const int series = columnHeaded(model, vlTr(u"Série"_s));
        const int dueColumn = columnHeaded(model, vlTr(u"Vencimento"_s));
        const int totalColumn = columnHeaded(model, vlTr(u"Total"_s));
        if (number < 0 || type < 0 || series < 0 || dueColumn < 0 || totalColumn < 0)
            return user.add(list, u"the list does not show its documents' number, type, series, due date and total"_s);
        int compared = 0;
        for (const QStringList &cells : tableRows(model)) {
            const QString identity = cells.value(type) + u' ' + cells.value(series) + u' ' + cells.value(number);
            if (!searched.contains(identity))
                continue; // a document outside the search's dates
            ++compared;
            const Searched there = searched.value(identity);
            if (cells.value(dueColumn) != there.due)
                user.add(list, u"%1 falls due %2 here, %3 in the document search"_s.arg(
                                   identity, cells.value(dueColumn), there.due));
            if (user.cents(cells.value(totalColumn), list + u' ' + identity) != user.cents(there.total, identity))
                user.add(list, u"%1 totals %2 here, %3 in the document search"_s.arg(identity, cells.value(totalColumn),
                                                                                     there.total));
        }
        if (compared < 5)
            user.add(list, u"only %1 of its documents are in the document search"_s.arg(compared));
    }

    // Each customer the debts' "Recibos" tab offers: what it owes there is where its current
    // account ends; together, what the dashboard says is owed.
    static void compareDebts(DemoUser &user, qint64 dashboardOwed)
    {
        const QString debts = u"debts"_s;
        const QString debtsTab = u"workspace-tab-"_s + QString::number(WorkspaceModules::DebtReceipt);
        const QString accountTab = u"workspace-tab-"_s + QString::number(WorkspaceModules::CurrentAccount);
        if (!user.openModule(WorkspaceModules::CurrentAccount, debts) || !user.tap(debtsTab, debts))
            return;
        const QStringList customers = user.choices(u"debt-customer"_s, debts);
        if (customers.size() < 4)
            return user.add(debts, u"only %1 customers owe"_s.arg(customers.size()));
        qint64 everyone = 0;
        for (const QString &customer : customers) {
            const QString where = debts + u' ' + customer;
            if (!user.tap(debtsTab, where) || !user.choose(u"debt-customer"_s, where, customer) ||
                !user.tap(u"debt-search"_s, where))
                continue;
            user.settle();
            const qint64 owed = user.cents(user.labelText(u"debt-tile-value-1"_s), where);
            everyone += owed;
            const QString account = u"current account "_s + customer;
            if (!user.tap(accountTab, account) || !user.choose(u"account-customer"_s, account, customer) ||
                !user.tap(u"account-search"_s, account))
                continue;
            user.settle();
            const auto *table = qobject_cast<QTableWidget *>(user.widget(u"account-grid-table"_s));
            const int balance = table ? columnHeaded(table->model(), vlTr(u"Subtotal"_s)) : -1;
            const QStringList counts = user.labelText(u"account-results-count"_s).split(u' ');
            if (!table || table->rowCount() == 0 || balance < 0 || counts.value(0) != counts.value(2)) {
                user.add(account, u"no whole current account to read"_s);
                continue;
            }
            const qint64 ends = user.cents(table->item(table->rowCount() - 1, balance)->text(), account);
            if (ends != owed)
                user.add(account, u"it ends at %1 cents, the debts say %2"_s.arg(ends).arg(owed));
        }
        user.look(debts);
        if (everyone != dashboardOwed)
            user.add(debts, u"the customers owe %1 cents, the dashboard %2"_s.arg(everyone).arg(dashboardOwed));
    }

    // The kanban boards with only their open cards: as many as the dashboard counts.
    static void compareOpenCards(DemoUser &user, const QString &dashboardCards)
    {
        const QString kanban = u"kanban"_s;
        if (!user.tap(u"workspace-shortcut-2"_s, kanban) || !user.waitShown(u"kanban-screen"_s, kanban))
            return;
        user.settle();
        for (auto *box : user.widget(u"kanban-screen"_s)->findChildren<QCheckBox *>())
            if (box->text() == vlTr(u"Abertos?"_s))
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        int cards = 0;
        for (const QString &board : user.choices(u"kanban-template"_s, kanban)) {
            if (!user.choose(u"kanban-template"_s, kanban, board))
                continue;
            user.look(kanban + u' ' + board);
            for (QWidget *w : visibleWidgets())
                cards += w->inherits("KanbanCardTile");
        }
        if (QString::number(cards) != dashboardCards)
            user.add(kanban, u"%1 open cards on the boards, the dashboard counts %2"_s.arg(cards).arg(dashboardCards));
    }
};

// "--pictures DIR" keeps a picture of every screen passed in DIR; the other arguments are Qt Test's.
int main(int argc, char **argv)
{
    // The engine's sandbox refuses to run as root, which only test machines do.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    // Dialogs stand where they stand on a tablet held in landscape.
    const WalkProgram::TabletScreen screen;
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    AppDelegate delegate(app); // the host's identity: settings file and keychain entries
    TestDemoScreens test;
    return QTest::qExec(&test, count, arguments.data());
}

#include "tst_demo_screens.moc"
