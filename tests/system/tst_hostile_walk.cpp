// A walk through the running program against a back-office whose every reply is hostile: the
// demo back-office (its own process) in its hostile mode, which puts one hostile text in every
// text field of every reply of the server and of its assistant (FakeHostile). The walk signs in
// with the demonstration button, opens every module of the drawer and every screen of the top
// bar, opens a record of each list with its tabs, hovers the tooltips of every list it meets,
// opens the deletion question of a record's row, holds a conversation of twenty questions with
// long answers, picks a previous question, opens the details of an answer, and opens the point
// of sale at a table. It names each screen it walks on its output, and fails where the window
// left the user waiting more than a second (the longest gap of a 5 ms timer) and where a text
// is shown shortened without "…".
//
// Each hostile text is a row of walk and runs in a child process of this program, with its own
// settings and keychain; tests/CMakeLists.txt registers one test per text
// (tst_hostile_walk_<slug>), so that they run side by side.
#include "answer_gap.h"
#include "app_delegate.h"
#include "fake_backoffice_hostile.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/service/velmora_service.h"
#include "hang_guard.h"
#include "main_window.h"
#include "walk_driver.h"
#include "walk_program.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTabBar>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using WalkProgram::DemoServer;
using WalkProgram::visibleWidgets;
using WalkProgram::waitFor;

namespace {

constexpr auto caseVariable = "VELMORA_HOSTILE_CASE";

// The longest the window may leave the user waiting by its own work.
constexpr qint64 limitMs = 1000 * vlSanitizerSlowdown;

// A text as a reader takes it: the invisible breaks and directional marks left out, every line
// end, tab and page break a space, spaces run together.
QString readAs(QString text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u == 0x200B || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        out += (u == 0x85 || u == 0x0B || u == 0x0C || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                   ? QChar(u' ')
                   : c;
    }
    return out.simplified();
}

// Tells of every widget that grows far wider or taller than any screen, as it grows (a size
// that Qt cannot paint, and a window no user can see across).
class HugeWatch : public QObject
{
public:
    QStringList seen;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            const QSize size = static_cast<QResizeEvent *>(event)->size();
            auto *w = static_cast<QWidget *>(watched);
            if ((size.width() > 20000 || size.height() > 2000000) && !_told.contains(w)) {
                _told.insert(w);
                bool inner = false;
                for (const QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    inner = inner || child->minimumSizeHint().width() > 20000 || child->minimumWidth() > 20000;
                if (!inner) {
                    QStringList chain;
                    for (const QWidget *up = w; up && chain.size() < 5; up = up->parentWidget())
                        chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                             : up->objectName());
                    seen << u"%1 grew to %2 by %3 px"_s.arg(chain.join(u" < "_s)).arg(size.width()).arg(size.height());
                    std::printf("hostile walk: %s\n", qPrintable(seen.last()));
                    std::fflush(stdout);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<QObject *> _told;
};

// Walks the window, times its answering and reads what it shows of the hostile text.
class Walker : public WalkProgram::WalkDriver
{
public:
    Walker(MainWindow *window, const FakeHostile::Kind &kind)
        : WalkDriver({.tapMs = 15000,
                      .showMs = 30000,
                      .settleMs = 15000,
                      .quietTurns = 6,
                      .coveredBusy = true,
                      .refuseUnderDialog = false,
                      .wantsWayBack = false}),
          _window(window), _kind(kind)
    {
        // What the server sent whole: the text, and the two shorter forms of it that the rest of a
        // long reply's fields carry; each as a reader takes it.
        for (const qsizetype length : FakeHostile::lengths()) {
            _whole.append(readAs(kind.text.left(length)));
            // As a SOAP reply carries it (the assistant's JSON carries it all).
            _whole.append(readAs(FakeHostile::xmlLegal(kind.text).left(length)));
        }
        _whole.removeDuplicates();
        _mark = kind.mark;
        VlTextFit::setCutWatcher([this](const QString &, const QString &shown) {
            if (!shown.contains(u'…'))
                _cuts.append(shown);
        });
        qApp->installEventFilter(&_huge);
    }
    ~Walker() override
    {
        qApp->removeEventFilter(&_huge);
        VlTextFit::setCutWatcher({});
    }

    QStringList faults;
    VlAnswerGap gap;

    void add(const QString &where, const QString &what) override
    {
        faults.append(where + u": "_s + what);
        std::printf("hostile walk (%s): fault: %s\n", qPrintable(_kind.name), qPrintable(faults.last()));
        std::fflush(stdout);
    }

    // The screen now shown: its texts read, its lists' tooltips hovered, how long the window
    // made the user wait since the last look, and its name on the output.
    void look(const QString &where) override
    {
        settle();
        // The longest the window left the user waiting, on the wall clock, and how much of it
        // was the program's own work: a busy machine lengthens the first, only the program the
        // second, which is what the bound holds.
        const qint64 waited = gap.longest();
        const qint64 worked = gap.longestWork();
        if (worked > limitMs)
            add(where, u"the window left the user waiting %1 ms, %2 ms of them its own work"_s.arg(waited).arg(worked));
        check(where);
        hoverLists(where);
        for (const QString &cut : std::as_const(_cuts))
            add(where, u"a text cut without \"…\": "_s + cut.left(80));
        _cuts.clear();
        for (const QString &grown : std::as_const(_huge.seen))
            add(where, grown);
        _huge.seen.clear();
        std::printf("hostile walk (%s): %s, longest wait %lld ms (its own work %lld ms)\n", qPrintable(_kind.name),
                    qPrintable(where), static_cast<long long>(waited), static_cast<long long>(worked));
        std::fflush(stdout);
        ++_screens;
        // The checks take their own time: the next step is timed from here.
        QTest::qWait(20);
        gap.restart();
    }

    int screens() const { return _screens; }

    QAbstractButton *button(const QString &objectName) override
    {
        return qobject_cast<QAbstractButton *>(widget(objectName));
    }

private:
    // A tab by its number (or index) in the screen list, whatever text the tab shows.
    QString tabTitle(QAbstractButton *, const QString &, const QString &number) override { return number; }
    QString tabTitle(QTabBar *, int index) override { return QString::number(index); }

    // Whether a shown text holds the hostile text shortened without saying so.
    bool shortenedSilently(const QString &shown) const
    {
        if (shown.size() < _mark.size())
            return false;
        const QString read = readAs(shown);
        if (!read.contains(_mark) || read.contains(u'…'))
            return false;
        for (const QString &whole : _whole)
            if (read.contains(whole))
                return false;
        return true;
    }

    void checkText(const QString &where, const QString &what, const QString &text)
    {
        if (shortenedSilently(text))
            add(where, u"%1 shows the text shortened without \"…\": %2"_s.arg(what, readAs(text).left(80)));
    }

    void check(const QString &where)
    {
        for (QWidget *w : visibleWidgets()) {
            const QString name = nameOf(w);
            // No label or button shows more than a block of outside text.
            const auto tooLong = [&](const QString &text) {
                if (text.size() > 2 * VlOutsideText::blockLength)
                    add(where, u"%1 holds %2 characters"_s.arg(name).arg(text.size()));
            };
            if (auto *label = qobject_cast<QLabel *>(w)) {
                tooLong(label->text());
                checkText(where, name, label->text());
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                tooLong(b->text());
                checkText(where, name, b->text());
            } else if (auto *edit = qobject_cast<QLineEdit *>(w))
                checkText(where, name, edit->text());
            // A field filled from outside that says beside it how much was left out.
            else if (auto *plain = qobject_cast<QPlainTextEdit *>(w);
                     plain && plain->property("outsideLeftOut").toLongLong() <= 0)
                checkText(where, name, plain->toPlainText());
            else if (auto *rich = qobject_cast<QTextEdit *>(w))
                checkText(where, name, rich->toPlainText());
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                checkText(where, name, combo->currentText());
            else if (auto *box = qobject_cast<QGroupBox *>(w))
                checkText(where, name, box->title());
            else if (auto *tabs = qobject_cast<QTabBar *>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    checkText(where, name, tabs->tabText(i));
            if (w->isWindow())
                checkText(where, name + u" title"_s, w->windowTitle());
        }
    }

    static QString nameOf(const QWidget *w)
    {
        QStringList chain;
        for (const QWidget *up = w; up && chain.size() < 4; up = up->parentWidget())
            chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                 : up->objectName());
        return chain.join(u" < "_s);
    }

    static int screenWidth()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().width() : 1280;
    }

    // The tooltips of the first rows of every list shown: each within the screen and what it
    // shows of the hostile text whole or cut with "…".
    void hoverLists(const QString &where)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        int lists = 0;
        for (QWidget *w : visibleWidgets()) {
            auto *view = qobject_cast<QAbstractItemView *>(w);
            if (!view || !view->model() || qobject_cast<QHeaderView *>(w) || ++lists > 4)
                continue;
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < std::min(2, model->rowCount(view->rootIndex())); ++row) {
                for (int column = 0; column < std::min(8, model->columnCount(view->rootIndex())); ++column) {
                    const QRect cell = view->visualRect(model->index(row, column, view->rootIndex()));
                    if (!cell.isValid() || !view->viewport()->rect().intersects(cell))
                        continue;
                    const QPoint at = cell.center();
                    // The pointer rests, the tooltip shows and is drawn: timed here, as the look's
                    // own gap is measured before the hovering.
                    VlThreadWork work;
                    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
                    QApplication::sendEvent(view->viewport(), &event);
                    QLabel *tip = nullptr;
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (top->objectName() == "qtooltip_label"_L1 && top->isVisible())
                            tip = qobject_cast<QLabel *>(top);
                    if (tip)
                        (void)tip->grab();
                    if (work.ms() > limitMs)
                        add(where, u"a tooltip held the window %1 ms"_s.arg(work.ms()));
                    if (!tip)
                        continue;
                    const QSize size = tip->sizeHint();
                    if (size.width() > screen.width() || size.height() > screen.height())
                        add(where, u"a tooltip of %1 by %2 px"_s.arg(size.width()).arg(size.height()));
                    QString text = tip->text();
                    if (text.size() > 64 * 1024) {
                        add(where, u"a tooltip of %1 characters"_s.arg(text.size()));
                    } else if (Qt::mightBeRichText(text)) {
                        QTextDocument document;
                        document.setHtml(text);
                        text = document.toPlainText();
                    }
                    checkText(where, u"a tooltip"_s, text);
                    QToolTip::hideText();
                }
            }
        }
    }

    MainWindow *_window;
    const FakeHostile::Kind &_kind;
    HugeWatch _huge;
    QStringList _whole;
    QString _mark;
    QStringList _cuts;
    int _screens = 0;
};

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
        QVERIFY2(server.start(work.path(), settingsFolder + u"/Velmora Desk.ini"_s, {u"--hostile"_s, slug}, &error),
                 qPrintable(error));

        MainWindow window;
        window.show();
        Walker walker(&window, *kind);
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
            if (!waitFor([&] { return walker.button(entry) != nullptr; }, 5000) || !walker.button(entry)->isEnabled()) {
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
        walkPointOfSale(walker);

        for (const QString &fault : std::as_const(walker.faults))
            qWarning().noquote() << "hostile walk:" << fault;
        std::printf("hostile walk (%s): %d screens walked, %lld faults\n", qPrintable(kind->name), walker.screens(),
                    static_cast<long long>(walker.faults.size()));
        QVERIFY2(walker.faults.isEmpty(), qPrintable(u"%1 faults (listed above)"_s.arg(walker.faults.size())));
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

    // The point of sale: its tables, a table with an article on its ticket, the payment screen.
    static void walkPointOfSale(Walker &walker)
    {
        const QString where = u"point of sale"_s;
        if (!walker.tap(u"workspace-pos"_s, where) || !walker.waitShown(u"classic-pos-screen"_s, where))
            return;
        walker.look(where);
        if (!walker.tap(u"choose-position"_s, where) || !walker.waitShown(u"classic-terminal-selector"_s, where))
            return;
        walker.look(where + u" tables"_s);
        if (!walker.tap(u"table-8"_s, where + u" tables"_s))
            return;
        waitFor([&walker] { return walker.widget(u"classic-terminal-selector"_s) == nullptr; }, 15000);
        walker.settle();
        for (QWidget *w : visibleWidgets())
            if (w->inherits("ClassicArticleButton") && static_cast<QAbstractButton *>(w)->isEnabled()) {
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                break;
            }
        if (!waitFor([&walker] { return walker.widget(u"ticket-line-0"_s) != nullptr; }, 15000))
            walker.add(where, u"the ticket shows no line"_s);
        walker.look(where + u" ticket"_s);
        if (walker.tap(u"key-Fechar"_s, where) && walker.waitShown(u"classic-payment-screen"_s, where)) {
            walker.look(where + u" payment"_s);
            walker.closeBy(u"payment-back"_s, u"classic-payment-screen"_s, where + u" payment"_s);
        }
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
