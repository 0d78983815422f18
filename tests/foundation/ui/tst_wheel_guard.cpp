// The mouse wheel over a form never changes a value the user did not aim at: a drop-down keeps its
// value whatever holds the focus (its open list and the keyboard change it); a spin box, date,
// time or slider takes the wheel only when it has the focus and the pointer was put on it before
// the turn, with no scroll of the page since; otherwise the page scrolls. Pointer moves and turns
// of the wheel reach the window as the window system delivers them, under the pointer, so Qt's
// own routing (focus by wheel, propagation to the parents, touchpad phases) is what is tested.
#include "entities/pos_entity_form_model.h"
#include "entities/ui/pos_entity_form.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "fake_customer_book.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_theme.h"
#include "foundation/ui/vl_wheel_guard.h"
#include "pos/screens/ui/config_screen.h"
#include "pos_test_fixture.h"
#include "program_fixture.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// One step of the wheel (or of a touchpad's pixels) at a point of a widget, handed to its window
// as the platform hands it: a spontaneous event in window coordinates. (sendEvent would mark it
// as the program's own, which Qt neither gives focus for nor hands on to the parents.)
void turnWheel(QWidget *under, QPoint at, int angle, Qt::ScrollPhase phase = Qt::NoScrollPhase,
               QPoint pixels = QPoint())
{
    QWidget *top = under->window();
    const QPointF inWindow = under->mapTo(top, QPointF(at));
    const QPointF global = under->mapToGlobal(QPointF(at));
    const Qt::MouseEventSource source = Qt::MouseEventNotSynthesized;
    QWheelEvent event(inWindow, global, pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier, phase, false, source);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(top->windowHandle(), &event);
}

void turnWheelAtCentre(QWidget *under, int angle)
{
    turnWheel(under, under->rect().center(), angle);
}

// The pointer moved by the user to a point of a widget, as the platform reports the move.
void movePointer(QWidget *over, QPoint at)
{
    QWidget *top = over->window();
    const QPointF inWindow = over->mapTo(top, QPointF(at));
    const QPointF global = over->mapToGlobal(QPointF(at));
    QMouseEvent event(QEvent::MouseMove, inWindow, inWindow, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(top->windowHandle(), &event);
}

// The widget under a point of the window, as the wheel's routing finds it.
bool pointIsOn(QWidget *window, QPoint inWindow, const QWidget *control)
{
    const QWidget *under = window->childAt(inWindow);
    return under && (under == control || control->isAncestorOf(under));
}

// Chooses an entry of a drop-down through its open list, with the mouse, as a person does: the
// list opened by a click on the box, the entry clicked once the list is up.
bool chooseFromList(QComboBox *box, int row)
{
    if (row < 0 || row >= box->count())
        return false;
    const QVariant data = box->itemData(row);
    movePointer(box, box->rect().center());
    QTest::mouseClick(box, Qt::LeftButton);
    if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }, 3000))
        return false;
    QAbstractItemView *list = box->view();
    const QModelIndex index = list->model()->index(row, box->modelColumn(), list->rootIndex());
    list->scrollTo(index);
    // The list refuses a release that comes as quickly as a double click after it opens.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // A language chosen may rename the entries at once: the entry is known by its data.
    return QTest::qWaitFor([box] { return !box->view()->isVisible(); }, 3000) && box->currentData() == data;
}

// What a control shows as its value.
QString valueOf(const QWidget *control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return QString::number(combo->currentIndex()) + u' ' + combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->text();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return QString::number(slider->value());
    return {};
}

bool focusIsIn(const QWidget *control)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

// A long form in a scroll area, under the program's style sheet: a control of each kind, each
// with room to move either way, a list with its own scrolling, and space above and below so the
// page can scroll from wherever a control sits.
class FormPage : public QScrollArea
{
public:
    FormPage()
    {
        setObjectName(u"form-page"_s);
        setStyleSheet(VlTheme::styleSheet());
        setWidgetResizable(true);
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        layout->addSpacing(900);
        auto *combo = add<QComboBox>(layout, u"combo"_s);
        auto *editable = add<QComboBox>(layout, u"editable-combo"_s);
        editable->setEditable(true);
        for (QComboBox *box : {combo, editable}) {
            for (int i = 0; i < 8; ++i)
                box->addItem(u"Opção %1"_s.arg(i));
            box->setCurrentIndex(4);
        }
        auto *spin = add<QSpinBox>(layout, u"spin"_s);
        spin->setRange(0, 100);
        spin->setValue(50);
        auto *money = add<QDoubleSpinBox>(layout, u"double-spin"_s);
        money->setRange(0, 1000);
        money->setValue(12.5);
        add<QDateEdit>(layout, u"date"_s)->setDate(QDate(2026, 6, 15));
        add<QTimeEdit>(layout, u"time"_s)->setTime(QTime(12, 30));
        add<QDateTimeEdit>(layout, u"date-time"_s)->setDateTime(QDateTime(QDate(2026, 6, 15), QTime(12, 30)));
        auto *slider = add<QSlider>(layout, u"slider"_s);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        auto *upright = add<QSlider>(layout, u"vertical-slider"_s);
        upright->setOrientation(Qt::Vertical);
        upright->setRange(0, 100);
        upright->setValue(50);
        upright->setMinimumHeight(120);
        auto *dial = add<QDial>(layout, u"dial"_s);
        dial->setRange(0, 100);
        dial->setValue(50);
        auto *list = add<QListWidget>(layout, u"list"_s);
        for (int i = 0; i < 60; ++i)
            list->addItem(u"Linha %1"_s.arg(i));
        list->setFixedHeight(160);
        layout->addSpacing(1800);
        setWidget(form);
        resize(640, 480);
    }

    template <typename T> T *add(QVBoxLayout *layout, const QString &name)
    {
        auto *control = new T;
        control->setObjectName(name);
        control->setMinimumHeight(std::max(control->minimumHeight(), 40));
        layout->addWidget(control);
        return control;
    }

    QWidget *control(const QString &name) const { return widget()->findChild<QWidget *>(name); }
    int scrolled() const { return verticalScrollBar()->value(); }

    // Brings a control to the middle of the page, clear of both ends.
    void showInMiddle(QWidget *control)
    {
        ensureWidgetVisible(control, 0, height() / 2 - control->height() / 2);
        QCoreApplication::processEvents();
    }
};

const QStringList controlNames{u"combo"_s, u"editable-combo"_s, u"spin"_s,   u"double-spin"_s,     u"date"_s,
                               u"time"_s,  u"date-time"_s,      u"slider"_s, u"vertical-slider"_s, u"dial"_s};

} // namespace

class TestWheelGuard : public QObject
{
    Q_OBJECT

    FormPage *_page = nullptr;
    QLineEdit *_elsewhere = nullptr; // holds the focus away from the controls

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        QLocale::setDefault(QLocale(u"pt_PT"_s));
    }

    void init()
    {
        VlWheelGuard::install();
        auto *window = new QWidget;
        window->setObjectName(u"window"_s);
        auto *layout = new QVBoxLayout(window);
        _elsewhere = new QLineEdit;
        layout->addWidget(_elsewhere);
        _page = new FormPage;
        layout->addWidget(_page);
        window->resize(640, 560);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        _elsewhere->setFocus();
        QTRY_VERIFY(_elsewhere->hasFocus());
    }

    void cleanup()
    {
        if (_page)
            delete _page->window();
        _page = nullptr;
        _elsewhere = nullptr;
    }

    void unfocusedControlLeavesItsValueAndThePageScrolls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("angle");
        for (const QString &name : controlNames) {
            QTest::addRow("%s down", qPrintable(name)) << name << -120;
            QTest::addRow("%s up", qPrintable(name)) << name << 120;
        }
    }

    // Each turn lands on the control: the page moves a little each time and the control stays
    // under the pointer, so a guard that let a later turn through would be seen.
    void unfocusedControlLeavesItsValueAndThePageScrolls()
    {
        QFETCH(QString, name);
        QFETCH(int, angle);
        QWidget *control = _page->control(name);
        QVERIFY(control);
        _page->showInMiddle(control);
        const QString value = valueOf(control);
        for (int turn = 0; turn < 3; ++turn) {
            const int before = _page->scrolled();
            turnWheelAtCentre(control, angle);
            QCOMPARE(valueOf(control), value);
            QVERIFY2(angle < 0 ? _page->scrolled() > before : _page->scrolled() < before,
                     qPrintable(u"turn %1: scrolled %2 -> %3"_s.arg(turn).arg(before).arg(_page->scrolled())));
            QVERIFY(!focusIsIn(control));
            QVERIFY(_elsewhere->hasFocus());
            // Back under the pointer for the next turn.
            _page->showInMiddle(control);
        }
    }

    void aimedControlTakesTheWheelButADropDownNever_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("takes");
        for (const QString &name : controlNames)
            QTest::addRow("%s", qPrintable(name)) << name << !name.contains(u"combo"_s);
    }

    // Focused and under a pointer put on it: a number, date, time or slider turns with the wheel
    // and the page stays; a drop-down keeps its value and the page scrolls.
    void aimedControlTakesTheWheelButADropDownNever()
    {
        QFETCH(QString, name);
        QFETCH(bool, takes);
        QWidget *control = _page->control(name);
        _page->showInMiddle(control);
        // Brought onto it from beside it, as a hand does.
        movePointer(control, control->rect().center() + QPoint(0, control->height()));
        movePointer(control, control->rect().center());
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focusIsIn(control));
        const QString value = valueOf(control);
        const int scrolled = _page->scrolled();
        turnWheelAtCentre(control, -120);
        if (!takes) {
            QCOMPARE(valueOf(control), value);
            QVERIFY2(_page->scrolled() > scrolled, qPrintable(u"%1 -> %2"_s.arg(scrolled).arg(_page->scrolled())));
            return;
        }
        QVERIFY2(valueOf(control) != value, qPrintable(value));
        QCOMPARE(_page->scrolled(), scrolled);
        // And back the other way.
        turnWheelAtCentre(control, 120);
        QCOMPARE(valueOf(control), value);
        QCOMPARE(_page->scrolled(), scrolled);
    }

    void focusedControlSlidUnderThePointerKeepsItsValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("touchpad");
        for (const QString &name : controlNames) {
            QTest::addRow("%s, wheel", qPrintable(name)) << name << false;
            QTest::addRow("%s, then a touchpad", qPrintable(name)) << name << true;
        }
    }

    // The page scrolled under a still pointer brings the focused control under it: further turns
    // go on scrolling the page, whether they come as a wheel's notches or as a touchpad's gesture
    // begun over the control.
    void focusedControlSlidUnderThePointerKeepsItsValue()
    {
        QFETCH(QString, name);
        QFETCH(bool, touchpad);
        QWidget *control = _page->control(name);
        // Small steps, so that several turns land on the control as it passes under the pointer.
        _page->verticalScrollBar()->setSingleStep(4);
        _page->showInMiddle(control);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focusIsIn(control));
        QWidget *window = _page->window();
        // The pointer rests on the page a little above the control.
        const QPoint pointer = control->mapTo(window, control->rect().center()) - QPoint(0, 90);
        QVERIFY(!pointIsOn(window, pointer, control));
        movePointer(window, pointer);
        const QString value = valueOf(control);
        int turnsOnControl = 0;
        for (int turn = 0; turn < 30 && turnsOnControl < 2; ++turn) {
            const bool onControl = pointIsOn(window, pointer, control);
            const int before = _page->scrolled();
            if (onControl && touchpad) {
                turnWheel(window, pointer, 0, Qt::ScrollBegin);
                for (int step = 0; step < 3; ++step)
                    turnWheel(window, pointer, -40, Qt::ScrollUpdate, QPoint(0, -20));
                turnWheel(window, pointer, 0, Qt::ScrollEnd);
            } else {
                turnWheel(window, pointer, -120);
            }
            turnsOnControl += onControl ? 1 : 0;
            QCOMPARE(valueOf(control), value);
            QVERIFY2(_page->scrolled() > before,
                     qPrintable(u"turn %1: scrolled %2 -> %3"_s.arg(turn).arg(before).arg(_page->scrolled())));
            QVERIFY(focusIsIn(control));
        }
        QVERIFY2(turnsOnControl > 0, "the control never came under the pointer");
        // Put on it again by the user, the pointer aims at it: a number field now turns.
        if (name.contains(u"combo"_s))
            return;
        const QPoint on = control->mapFrom(window, pointer);
        QVERIFY(control->rect().contains(on));
        movePointer(control, on + QPoint(1, 0));
        const int scrolled = _page->scrolled();
        turnWheel(control, on + QPoint(1, 0), -120);
        QVERIFY2(valueOf(control) != value, qPrintable(value));
        QCOMPARE(_page->scrolled(), scrolled);
    }

    // A touchpad sends a gesture: the first step fixes which widget takes the rest. Begun over an
    // unfocused control, the whole gesture scrolls the page.
    void touchpadGestureOverControlsScrollsThePage_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : {u"combo"_s, u"spin"_s, u"slider"_s})
            QTest::addRow("%s", qPrintable(name)) << name;
    }

    void touchpadGestureOverControlsScrollsThePage()
    {
        QFETCH(QString, name);
        QWidget *control = _page->control(name);
        _page->showInMiddle(control);
        const QString value = valueOf(control);
        const int before = _page->scrolled();
        const QPoint at = control->rect().center();
        turnWheel(control, at, 0, Qt::ScrollBegin);
        for (int step = 0; step < 4; ++step)
            turnWheel(control, at, -60, Qt::ScrollUpdate, QPoint(0, -30));
        turnWheel(control, at, 0, Qt::ScrollEnd);
        QCOMPARE(valueOf(control), value);
        QVERIFY2(_page->scrolled() > before, qPrintable(u"%1 -> %2"_s.arg(before).arg(_page->scrolled())));
        QVERIFY(!focusIsIn(control));
    }

    // What scrolls keeps the wheel: a list in the form scrolls itself and the page stays; the
    // page's own scroll bar moves the page.
    void listsAndScrollBarsKeepTheWheel()
    {
        auto *list = qobject_cast<QListWidget *>(_page->control(u"list"_s));
        _page->showInMiddle(list);
        const int page = _page->scrolled();
        turnWheelAtCentre(list->viewport(), -120);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QCOMPARE(_page->scrolled(), page);

        QScrollBar *bar = _page->verticalScrollBar();
        turnWheelAtCentre(bar, -120);
        QVERIFY2(_page->scrolled() > page, qPrintable(u"%1 -> %2"_s.arg(page).arg(_page->scrolled())));
    }
};

// The program's own configuration page, opened from the sign-in screen as a person opens it:
// scrolling it over "Language and accent" or "Terminal" changes neither.
class TestWheelOnConfiguration : public ProgramFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }
    void init() { setUpProgram(); }
    void cleanup() { tearDownProgram(); }

    void scrollingThePageKeepsItsChoices()
    {
        storeSettings(u"pt-PT"_s);
        startProgram();
        QTest::mouseClick(login()->findChild<QPushButton *>(u"login-configure"_s), Qt::LeftButton);
        ConfigScreen *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = qobject_cast<ConfigScreen *>(app()->navigator()->top())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(u"config-form"_s)->isVisible(), 5000);
        auto *scroll = screen->findChild<QScrollArea *>();
        QVERIFY(scroll);

        const auto findLanguage = [screen] {
            const QList<QComboBox *> boxes = screen->findChildren<QComboBox *>();
            for (QComboBox *box : boxes)
                if (box->objectName().startsWith(u"language-"_s))
                    return box;
            return static_cast<QComboBox *>(nullptr);
        };
        QComboBox *language = findLanguage();
        auto *terminal = screen->findChild<QComboBox *>(u"config-terminal"_s);
        QVERIFY(language && terminal);
        QVERIFY(language->count() > 2 && terminal->count() > 2);
        QCOMPARE(screen->state()->_languageCode, u"pt-PT"_s);
        const PosTerminal terminalChosen = screen->state()->_terminal;
        const QString shownLanguage = language->currentText();
        const QString shownTerminal = terminal->currentText();

        for (QComboBox *box : {language, terminal}) {
            for (int angle : {-120, 120, -120}) {
                scroll->ensureWidgetVisible(box, 0, scroll->height() / 2);
                QCoreApplication::processEvents();
                const int before = scroll->verticalScrollBar()->value();
                turnWheelAtCentre(box, angle);
                QVERIFY2(scroll->verticalScrollBar()->value() != before, qPrintable(box->objectName()));
            }
        }
        QCOMPARE(screen->state()->_languageCode, u"pt-PT"_s);
        QCOMPARE(PosLocaleController::current().value_or(QLocale()).name(), u"pt_PT"_s);
        QCOMPARE(screen->state()->_terminal, terminalChosen);
        QCOMPARE(findLanguage()->currentText(), shownLanguage);
        QCOMPARE(terminal->currentText(), shownTerminal);

        // Chosen through its open list, with the pointer still on it and the focus in it, the
        // language stays as chosen under the wheel, and the page moves.
        QComboBox *box = findLanguage();
        scroll->ensureWidgetVisible(box, 0, scroll->height() / 2);
        QCoreApplication::processEvents();
        QVERIFY(chooseFromList(box, box->findData(u"de-DE"_s)));
        QTRY_COMPARE(screen->state()->_languageCode, u"de-DE"_s);
        box = findLanguage();
        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
        const QString german = box->currentText();
        for (int angle : {-120, -120, 120}) {
            const int before = scroll->verticalScrollBar()->value();
            movePointer(box, box->rect().center());
            turnWheelAtCentre(box, angle);
            QCoreApplication::processEvents();
            QVERIFY2(scroll->verticalScrollBar()->value() != before, "the page did not move");
            QCOMPARE(screen->state()->_languageCode, u"de-DE"_s);
            QCOMPARE(findLanguage()->currentText(), german);
            scroll->ensureWidgetVisible(findLanguage(), 0, scroll->height() / 2);
            QCoreApplication::processEvents();
            box = findLanguage();
        }

        // The terminal too, focused from the keyboard with the pointer on it.
        scroll->ensureWidgetVisible(terminal, 0, scroll->height() / 2);
        QCoreApplication::processEvents();
        terminal->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(terminal->hasFocus());
        movePointer(terminal, terminal->rect().center());
        const int before = scroll->verticalScrollBar()->value();
        const int shownIndex = terminal->currentIndex();
        turnWheelAtCentre(terminal, terminal->currentIndex() + 1 < terminal->count() ? -120 : 120);
        QCOMPARE(screen->state()->_terminal, terminalChosen);
        QCOMPARE(terminal->currentIndex(), shownIndex);
        QVERIFY(scroll->verticalScrollBar()->value() != before);
    }
};

// The point of sale's form of a new customer, as a cashier fills it: the city "Porto" chosen
// from its list, then the wheel turned over the form to scroll it. The focused city box slides
// under the still pointer and keeps "Porto"; the form scrolls on.
class TestWheelOnCustomerForm : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(PosTestFixture::start(_server));
    }

    void init()
    {
        _platform = PosTestFixture::reset(_server);
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->install(_server);
        FakeListData::installCustomerRecords(_server, FakeListData::CustomerBook(FakeListData::customers()));
        VlTimings::current().posRequest = std::chrono::milliseconds(3000);
    }

    void chosenCityKeepsItsValueWhenThePageScrolls()
    {
        VlWheelGuard::install();
        const GlobalData session(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s,
                                 u"1"_s, u"Loja"_s, {}, {}, u"1"_s, u"ana@loja.pt"_s, _server.baseUrl());
        PosEntitySearchScreen screen(session);
        screen.resize(1000, 520);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.findChild<QPushButton *>(u"entity-new"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(screen.form() && !screen.form()->model()->loadingLookups(), 5000);
        PosEntityForm *form = screen.form();
        auto *scroll = form->findChild<QScrollArea *>(u"entity-ficha"_s);
        QVERIFY(scroll);
        QVERIFY2(scroll->verticalScrollBar()->maximum() > 100, "the form does not scroll");

        auto *state = form->findChild<QComboBox *>(u"lookup-Estado"_s);
        QVERIFY(state);
        scroll->ensureWidgetVisible(state, 0, 120);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(state->findText(u"Porto"_s) >= 0, 5000);
        QVERIFY(chooseFromList(state, state->findText(u"Porto"_s)));
        QComboBox *city = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((city = form->findChild<QComboBox *>(u"lookup-Municipio"_s)) &&
                                     city->findText(u"Porto"_s) >= 0,
                                 5000);
        scroll->ensureWidgetVisible(city, 0, 120);
        QCoreApplication::processEvents();
        QVERIFY(chooseFromList(city, city->findText(u"Porto"_s)));
        QTRY_COMPARE(form->model()->text(u"Municipio"_s), u"1312"_s);
        city = form->findChild<QComboBox *>(u"lookup-Municipio"_s);
        city->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(city->hasFocus());

        // The pointer goes onto the form beside the box, on the side with room to scroll; the
        // wheel scrolls the form towards it.
        QWidget *window = screen.window();
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setSingleStep(4);
        const bool down = bar->maximum() - bar->value() > bar->value();
        const QPoint pointer = city->mapTo(window, city->rect().center()) + QPoint(0, down ? -60 : 60);
        QVERIFY(!pointIsOn(window, pointer, city));
        movePointer(window, pointer);
        int turnsOnCity = 0;
        for (int turn = 0; turn < 40 && turnsOnCity < 3; ++turn) {
            const bool onCity = pointIsOn(window, pointer, city);
            const int before = bar->value();
            turnWheel(window, pointer, down ? -120 : 120);
            turnsOnCity += onCity ? 1 : 0;
            QCoreApplication::processEvents();
            QCOMPARE(city->currentText(), u"Porto"_s);
            QCOMPARE(form->model()->text(u"Municipio"_s), u"1312"_s);
            QVERIFY2(down ? bar->value() > before : bar->value() < before, qPrintable(u"turn %1"_s.arg(turn)));
        }
        QVERIFY2(turnsOnCity > 0, "the city box never came under the pointer");
        QVERIFY(city->hasFocus());
    }
};

// The configuration page runs first, so that the guard it meets is the one the program's entry
// installed; the form tests then install it themselves (a second install does nothing).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestWheelOnConfiguration configuration;
        status |= QTest::qExec(&configuration, argc, argv);
    }
    {
        TestWheelOnCustomerForm customer;
        status |= QTest::qExec(&customer, argc, argv);
    }
    {
        TestWheelGuard guard;
        status |= QTest::qExec(&guard, argc, argv);
    }
    return status;
}

#include "tst_wheel_guard.moc"
