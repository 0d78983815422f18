// The mouse wheel over a form: a drop-down, spin box or slider the user has not chosen keeps its
// value and the page scrolls; once it has the focus it takes the wheel. Turns of the wheel reach
// the window as the window system delivers them, under the pointer, so Qt's own routing (focus
// by wheel, propagation to the parents, touchpad phases) is what is tested.
#include "foundation/ui/vl_theme.h"
#include "foundation/ui/vl_wheel_guard.h"
#include "pos/screens/ui/config_screen.h"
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

    void focusedControlTakesTheWheel_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : controlNames)
            QTest::addRow("%s", qPrintable(name)) << name;
    }

    void focusedControlTakesTheWheel()
    {
        QFETCH(QString, name);
        QWidget *control = _page->control(name);
        _page->showInMiddle(control);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focusIsIn(control));
        const QString value = valueOf(control);
        const int scrolled = _page->scrolled();
        turnWheelAtCentre(control, -120);
        QVERIFY2(valueOf(control) != value, qPrintable(value));
        QCOMPARE(_page->scrolled(), scrolled);
        // And back the other way.
        turnWheelAtCentre(control, 120);
        QCOMPARE(valueOf(control), value);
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

        // Chosen first, the drop-down takes the wheel.
        terminal->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(terminal->hasFocus());
        scroll->ensureWidgetVisible(terminal, 0, scroll->height() / 2);
        QCoreApplication::processEvents();
        turnWheelAtCentre(terminal, terminal->currentIndex() + 1 < terminal->count() ? -120 : 120);
        QVERIFY(screen->state()->_terminal != terminalChosen);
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
        TestWheelGuard guard;
        status |= QTest::qExec(&guard, argc, argv);
    }
    return status;
}

#include "tst_wheel_guard.moc"
