// A walk through the running program against a back-office whose every reply is hostile: the
// demo back-office (its own process) in its hostile mode, which puts one hostile text in every
// text field and attribute of every reply of the server and of its assistant (FakeHostile). The
// walk signs in with the demonstration button, opens every module of the drawer (naming those it
// finds disabled) and every screen of the top bar, opens a record of each list with its tabs,
// hovers the tooltips of every list it meets, opens the deletion question of a record's row,
// holds a conversation of twenty questions with long answers, picks a previous question, opens
// the details of an answer, and walks every page and output of the point of sale
// (hostile_walk_till.h). It names each screen it walks on its output, and fails where the
// window's own work left the user waiting more than a second, where a text is shown shortened or
// clipped without "…", where a widget grows past 20,000 px and where an override the text left
// open turns the program's words (HostileWalk::Walker).
//
// Each hostile text is a row of walk and runs in a child process of this program, with its own
// settings and keychain; tests/CMakeLists.txt registers one test per text
// (tst_hostile_walk_<slug>), so that they run side by side.
#include "app_delegate.h"
#include "fake_backoffice_hostile.h"
#include "hostile_walk_till.h"
#include "hostile_walker.h"
#include "main_window.h"
#include "walk_driver.h"
#include "walk_program.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using HostileWalk::Walker;
using WalkProgram::DemoServer;
using WalkProgram::visibleWidgets;
using WalkProgram::waitFor;

namespace {

constexpr auto caseVariable = "VELMORA_HOSTILE_CASE";

} // namespace

class TestHostileWalk : public QObject
{
    Q_OBJECT

    static QString inside() { return qEnvironmentVariable(caseVariable); }

    static QByteArray runInner(const QString &slug, const QString &home)
    {
        return WalkProgram::runChild(caseVariable, slug, u"inner_walk"_s, home, u"pt_PT.UTF-8"_s, 420000);
    }

private Q_SLOTS:
    void walk_data()
    {
        QTest::addColumn<QString>("slug");
        for (const FakeHostile::Kind &kind : FakeHostile::kinds())
            QTest::newRow(qPrintable(kind.slug)) << kind.slug;
    }

    void walk()
    {
        if (!inside().isEmpty())
            QSKIP("the outer walk");
        QFETCH(QString, slug);
        QTemporaryDir home(QDir::tempPath() + u"/velmora-hostile-XXXXXX"_s);
        const QByteArray output = runInner(slug, home.path());
        const bool passed = !output.startsWith("FAILED") && !output.startsWith("timed out") &&
                            !output.startsWith("did not") && output.contains("PASS   : TestHostileWalk::inner_walk()");
        // The screens walked and the waits, as the inner walk printed them; its whole report
        // when it failed.
        if (passed) {
            for (const QByteArray &line : output.split('\n'))
                if (line.startsWith("hostile walk"))
                    std::printf("%s\n", line.constData());
            std::fflush(stdout);
        } else {
            std::fputs(output.constData(), stderr);
        }
        QVERIFY2(passed, "the hostile walk failed (its report is above)");
    }

    void inner_walk()
    {
        const QString slug = inside();
        if (slug.isEmpty())
            QSKIP("runs inside walk");
        const FakeHostile::Kind *kind = FakeHostile::kind(slug);
        QVERIFY2(kind, qPrintable(u"no hostile text named "_s + slug));
        QTemporaryDir work;
        const QString settingsFolder = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Velmora"_s;
        QVERIFY(QDir().mkpath(settingsFolder));
        DemoServer server;
        QString error;
        QVERIFY2(server.start(work.path(), settingsFolder + u"/Velmora Desk.ini"_s,
                              {u"--hostile"_s, slug, u"--mail-sink"_s, work.path() + u"/mail"_s}, &error),
                 qPrintable(error));

        MainWindow window;
        window.show();
        Walker walker(*kind);
        QVERIFY2(waitFor([&] { return walker.button(u"login-demo"_s) != nullptr; }, 30000),
                 "the sign-in screen never showed its demonstration button");
        walker.look(u"sign-in"_s);
        QVERIFY(walker.tap(u"login-demo"_s, u"sign-in"_s));
        WorkspaceScreen *workspace = nullptr;
        QVERIFY2(waitFor(
                     [&] {
                         workspace = window.findChild<WorkspaceScreen *>();
                         return workspace && workspace->isVisible();
                     },
                     60000),
                 "the workspace never showed after the demonstration sign-in");
        walker.look(u"Início"_s);

        for (int index = 0; index < WorkspaceModules::count(); ++index) {
            const QString entry = u"drawer-module-"_s + QString::number(index);
            if (!walker.tap(u"workspace-menu"_s, u"drawer"_s))
                break;
            if (!waitFor([&] { return walker.button(entry) != nullptr; }, 5000)) {
                QTest::keyClick(&window, Qt::Key_Escape);
                continue; // not a drawer entry
            }
            if (!walker.button(entry)->isEnabled()) {
                // Said by name: a screen the walk cannot reach is one it did not walk.
                walker.say(u"module %1 is disabled in the drawer: not walked"_s.arg(walker.button(entry)->text()));
                QTest::keyClick(&window, Qt::Key_Escape);
                continue;
            }
            const QString where = u"module "_s + walker.button(entry)->text();
            walker.tap(entry, where);
            walker.look(where);
            walkRecord(workspace, walker, where);
            walker.closeRoute(workspace, where);
        }
        QStringList bar{u"workspace-ai"_s};
        for (int i = 0; i < WorkspaceModules::topShortcuts().size(); ++i)
            bar << u"workspace-shortcut-"_s + QString::number(i);
        for (const QString &name : bar) {
            const QString where = u"top bar "_s + name.mid(10);
            if (!walker.tap(name, where))
                continue;
            walker.look(where);
            walkRecord(workspace, walker, where);
            walker.closeRoute(workspace, where);
        }
        HostileWalk::walkTill(walker, work.path());

        for (const QString &fault : std::as_const(walker.faults))
            qWarning().noquote() << "hostile walk:" << fault;
        std::printf("hostile walk (%s): %d screens walked, %lld faults\n", qPrintable(kind->name), walker.screens(),
                    static_cast<long long>(walker.faults.size()));
        QVERIFY2(walker.faults.isEmpty(), qPrintable(u"%1 faults (listed above)"_s.arg(walker.faults.size())));
    }

    // Each bound of the walk fails on the fault it is there for, and a screen without one passes:
    // a window that holds the user over a second by its own work, a widget grown past 20,000 px,
    // the hostile text shortened without "…", a widget narrower than the text it draws, and the
    // program's words turned by an override the text left open.
    void theWalkSeesEachFault_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing wrong") << u"override"_s << u"none"_s << QString();
        QTest::newRow("a second of the window's own work") << u"words"_s << u"freeze"_s << u"its own work"_s;
        QTest::newRow("a widget grown past the bound") << u"words"_s << u"huge"_s << u"grew to 30000"_s;
        QTest::newRow("the text shortened without a sign") << u"words"_s << u"shortened"_s << u"without \"…\""_s;
        QTest::newRow("a widget narrower than its text") << u"unbroken"_s << u"narrow"_s << u"clips its text"_s;
        QTest::newRow("the program's words turned") << u"override"_s << u"turned"_s << u"turns the words"_s;
    }
    void theWalkSeesEachFault()
    {
        if (!inside().isEmpty())
            QSKIP("the outer walk");
        QFETCH(QString, slug);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        const FakeHostile::Kind *kind = FakeHostile::kind(slug);
        QVERIFY(kind);
        QWidget window;
        window.resize(600, 400);
        auto *label = new QLabel(u"Gravado."_s, &window);
        label->setGeometry(10, 10, 500, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Walker walker(*kind);
        walker.look(u"before"_s);
        walker.faults.clear();
        if (fault == u"freeze"_s) {
            QTimer::singleShot(0, &window, [] {
                const VlThreadWork work;
                while (work.ms() < HostileWalk::limitMs + 300) {
                }
            });
        } else if (fault == u"huge"_s) {
            auto *grown = new QWidget(&window);
            grown->resize(30000, 40);
            grown->show();
        } else if (fault == u"shortened"_s) {
            label->setText(kind->mark + u" e mais"_s);
        } else if (fault == u"narrow"_s) {
            label->setText(kind->text.left(200));
            label->setFixedWidth(40);
        } else if (fault == u"turned"_s) {
            label->setText(kind->text + u" foi gravado."_s);
        } else {
            label->setText(vlOutsideLine(kind->text) + u" foi gravado."_s);
        }
        walker.look(u"self-check"_s);
        if (said.isEmpty()) {
            QVERIFY2(walker.faults.isEmpty(), qPrintable(walker.faults.join(u'\n')));
            return;
        }
        QVERIFY2(std::any_of(walker.faults.cbegin(), walker.faults.cend(),
                             [&said](const QString &f) { return f.contains(said); }),
                 qPrintable(u"said: "_s + walker.faults.join(u" | "_s)));
    }

private:
    // Inside a module or a screen of the top bar: a record opened with its tabs, a card, an event,
    // the conversation.
    static void walkRecord(WorkspaceScreen *workspace, Walker &walker, const QString &where)
    {
        if (walker.widget(u"ai-screen"_s)) {
            walkConversation(walker, where + u" conversation"_s);
            return;
        }
        if (walker.widget(u"kanban-screen"_s)) {
            const QString at = where + u" card"_s;
            // A board without a card to open is a screen left unwalked.
            if (walker.waitShown(u"kanban-open"_s, at) && walker.tap(u"kanban-open"_s, at) &&
                walker.lookWhenShown(u"kanban-card-dialog"_s, at)) {
                if (auto *tabs = walker.widget(u"kanban-card-dialog"_s)->findChild<QTabBar *>())
                    walker.walkTabBar(tabs, at);
                walker.closeBy(u"kanban-card-close"_s, u"kanban-card-dialog"_s, at);
            }
            return;
        }
        if (walker.widget(u"agenda-screen"_s)) {
            const QString at = where + u" event"_s;
            waitFor([&walker] { return walker.widget(u"agenda-tile"_s) || walker.widget(u"agenda-event"_s); }, 30000);
            const QString event = walker.widget(u"agenda-tile"_s) ? u"agenda-tile"_s : u"agenda-event"_s;
            if (walker.waitShown(event, at) && walker.tap(event, at) && walker.lookWhenShown(u"agenda-editor"_s, at))
                walker.closeBy(u"agenda-editor-close"_s, u"agenda-editor"_s, at);
            return;
        }
        if (workspace->topRoute())
            return;
        walker.openModuleRecord(workspace->state()->currentModuleIndex(), where, deletionQuestion(walker));
    }

    // What a record's tabs are walked with: at the first tab that offers to delete a row, its
    // question asked and answered no.
    static std::function<void(const QString &)> deletionQuestion(Walker &walker)
    {
        return [&walker, asked = false](const QString &tab) mutable {
            if (asked || !walker.widget(u"entity-row-delete"_s))
                return;
            asked = true;
            const QString question = tab + u" deletion question"_s;
            if (!walker.tap(u"entity-row-delete"_s, question) ||
                !walker.waitShown(u"entity-delete-confirm"_s, question))
                return;
            walker.look(question);
            if (auto *box = qobject_cast<QMessageBox *>(walker.widget(u"entity-delete-confirm"_s)))
                box->reject();
            waitFor([&walker] { return !walker.widget(u"entity-delete-confirm"_s); }, 10000);
        };
    }

    // Twenty questions and their long answers, one with an error; a previous question put in
    // the field; the SQL and the sources of an answer; a rating.
    static void walkConversation(Walker &walker, const QString &where)
    {
        auto *input = qobject_cast<QPlainTextEdit *>(walker.widget(u"ai-input"_s));
        if (!input) {
            walker.add(where, u"no field for a question"_s);
            return;
        }
        const auto answers = [&walker] {
            QWidget *screen = walker.widget(u"ai-screen"_s);
            return screen ? screen->findChildren<QWidget *>(u"ai-answer"_s).size() : 0;
        };
        for (int pair = 1; pair <= 20; ++pair) {
            const qsizetype before = answers();
            input->setFocus();
            input->clear();
            // The fifth question is answered with the server's error text.
            QTest::keyClicks(input, pair == 5 ? u"Mostre um erro"_s : u"Quanto vendemos no periodo %1?"_s.arg(pair));
            if (!walker.tap(u"ai-send"_s, where))
                return;
            if (!waitFor([&] { return !walker.widget(u"ai-progress"_s) && (pair == 5 || answers() > before); }, 60000))
                walker.add(where, u"question %1 was never answered"_s.arg(pair));
            if (pair == 1 || pair == 5 || pair == 20)
                walker.look(where + u" after question "_s + QString::number(pair));
        }
        const QString previous = where + u" previous question"_s;
        input->clear();
        if (auto *box = qobject_cast<QComboBox *>(walker.widget(u"ai-previous"_s)); box && box->count() > 0) {
            box->showPopup();
            QAbstractItemView *list = box->view();
            if (waitFor([list] { return list->isVisible(); }, 5000)) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(0, 0)).center());
                waitFor([input] { return !input->toPlainText().isEmpty(); }, 10000);
                walker.look(previous);
            }
        } else {
            walker.add(previous, u"no previous question to pick"_s);
        }
        for (const QString &details : {u"ai-sql"_s, u"ai-sources"_s}) {
            const QString at = where + u" "_s + details;
            QList<QAbstractButton *> buttons;
            for (QWidget *w : visibleWidgets())
                if (w->objectName() == details)
                    buttons.append(qobject_cast<QAbstractButton *>(w));
            if (buttons.isEmpty() || !buttons.last()) {
                walker.add(at, u"no button to open the details"_s);
                continue;
            }
            buttons.last()->click();
            if (!walker.waitShown(u"ai-details"_s, at))
                continue;
            walker.look(at);
            if (auto *dialog = qobject_cast<QDialog *>(walker.widget(u"ai-details"_s)))
                dialog->reject();
            waitFor([&walker] { return !walker.widget(u"ai-details"_s); }, 10000);
        }
        if (walker.tap(u"ai-like"_s, where))
            waitFor([&walker] { return walker.widget(u"ai-note"_s) != nullptr; }, 15000);
        walker.tap(u"ai-to-bottom"_s, where);
        walker.look(where + u" rated"_s);
    }
};

int main(int argc, char **argv)
{
    // The engine's sandbox refuses to run as root, which only test machines do.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    AppDelegate delegate(app); // the host's identity: settings file and keychain entries
    TestHostileWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_walk.moc"
