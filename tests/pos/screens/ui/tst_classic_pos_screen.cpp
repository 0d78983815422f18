/*
 * Drives the sales screen through its real widgets and checks what it shows and what it reports
 * back. A test usually builds a set of inputs whose callbacks write into a local record, hands it
 * to the screen, finds buttons and labels by object name under the canvas, clicks them, and
 * compares the record or the widgets' texts. Language, timings and clock are shared by the whole
 * program, so the fixture sets them up around the tests, and a test that changes the language
 * holds a guard that puts it back. Further tests measure how long or foreign texts fit their
 * places in the shipped languages, and one follows a full-window page through resizes of its
 * window.
 */
#include "fake_backoffice_hostile.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "hang_guard.h"
#include "outside_shown.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_cached_article_image.h"
#include "pos/screens/ui/classic_page_answer.h"
#include "pos/screens/ui/classic_pos_screen.h"
#include "pos/screens/ui/classic_slot_grids.h"
#include "pos/screens/ui/classic_ticket_panel.h"
#include "shipped_assets.h"
#include "system/walk_fit.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the screen reported through its callbacks, in order of arrival. The callbacks keep a
// reference to it, so tests declare it before the screen: locals are destroyed in reverse order,
// and the record then outlives the screen that may still call into it.
struct Calls
{
    QStringList actions;
    QList<int> inserts;
    QStringList categories;
    QStringList positions;
    // Runs parallel to `inserts`: entry n is the quantity text the keypad held while insert n was
    // being reported.
    QStringList keypadAtInsert;
    int choosePosition = 0;
    int editVat = 0;
};

// The base for most tests: a table terminal with categories F0 to F2, articles A0 to A3 and table
// 7 open, shown as "07". Each call builds a fresh set, so a test can change fields or null a
// callback before handing it over. `calls` is captured by reference and must stay alive as long as
// the inputs or a screen holding them.
ClassicPosScreenInputs tableInputs(Calls &calls)
{
    ClassicPosScreenInputs in;
    for (int i = 0; i < 3; ++i)
        in.categories << ClassicSlotCategory{u"F"_s + QString::number(i), u"Familia "_s + QString::number(i)};
    for (int i = 0; i < 4; ++i)
        in.articles << ClassicSlotArticle{u"A"_s + QString::number(i), u"Artigo "_s + QString::number(i), {}};
    in.activeMesa = u"7"_s;
    in.positionText = u"07"_s;
    in.positionKind = u"Posição"_s;
    // The blanks are deliberate input: the status line test expects the label to read "maria"
    // without them.
    in.user = u"  maria  "_s;
    in.onChoosePosition = [&calls] { ++calls.choosePosition; };
    in.onEditVat = [&calls] { ++calls.editVat; };
    // Name and position are joined into one string, so one comparison checks both: "Inserir"
    // tapped at position 07 is recorded as "Inserir@07".
    in.onAction = [&calls](const QString &name, ClassicKeypad *, const QString &position) {
        calls.actions << name + u'@' + position;
    };
    // The keypad is read inside the callback, so the record holds the quantity as an insert
    // handler finds it, whatever happens to the keypad afterwards.
    in.onInsert = [&calls](int index, ClassicKeypad *keypad, const QString &) {
        calls.inserts << index;
        calls.keypadAtInsert << keypad->value(ClassicField::quantity);
    };
    in.onCategory = [&calls](const QString &code) { calls.categories << code; };
    in.onPositionChanged = [&calls](const QString &text) { calls.positions << text; };
    return in;
}

// Finds a widget by object name anywhere below the canvas. The answer is null when no child has
// both that name and type T, and many callers use it unchecked, so renaming a control in the
// screen crashes those tests instead of failing a comparison.
template <typename T = QWidget> T *part(ClassicPosScreen &screen, const QString &name)
{
    return screen.canvas()->findChild<T *>(name);
}

// Keypad keys are named after their caption, so "3" finds "key-3" and "," finds "key-,".
QAbstractButton *key(ClassicPosScreen &screen, const QString &name)
{
    return part<QAbstractButton>(screen, u"key-"_s + name);
}

// A full-window page as the payment, partial-selection and table pages are shown.
class WindowPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    // `classicPageAnswer` waits for this signal; its optional string becomes the result of the
    // awaited answer.
    void finished(std::optional<QString> answer);
};

// One row per language the program ships, in a column "language".
void everyShippedLanguage()
{
    QTest::addColumn<QString>("language");
    for (const QString &code : vlShippedLanguages())
        QTest::newRow(qPrintable(code)) << code;
}

// The shipped texts in `language` until the guard answered ends, then European Portuguese again.
[[nodiscard]] auto speaking(const QString &language)
{
    // The texts are loaded before the language is chosen, and both happen before the caller builds
    // its screen, so the screen starts out in that language.
    vlLoadShippedTranslations();
    PosLocaleController::useConfiguredCode(language);
    // The guard goes back to fixed European Portuguese, the language `initTestCase` sets, and not
    // to whatever was active before. It runs on an early return from a failed check too, so one
    // failing language does not leak into the next row.
    return qScopeGuard([] {
        VlTranslations::clear();
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    });
}

} // namespace

// QtTest runs each private slot as a test, apart from the fixture slots and those ending in
// `_data`, which supply the rows for the test of the same name. The fixture's `init` and `cleanup`
// run around each row, so rows start from the same timings and clock.
class TestClassicPosScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Expected texts such as "KeyPad: Preço" and amounts such as "5,10" depend on this language.
    void initTestCase() { PosLocaleController::useConfiguredCode(u"pt-PT"_s); }

    // Shortens the field hint and the tile badge so that tests waiting for them to vanish finish
    // quickly. The reset has to come first, since after the assignments it would undo them.
    void init()
    {
        VlTimings::reset();
        VlTimings::current().fieldHint = 150ms;
        VlTimings::current().articleFeedback = 150ms;
    }

    // A failed check returns from the test at once, so the removal of a test's own clock sits
    // here, where QtTest runs it after failures too. Otherwise later tests would read time through
    // a pointer to a local that is gone.
    void cleanup() { VlClock::install(nullptr); }

    // The page is designed for 970 by 600 and takes the smaller of the two ratios. At 1940 by 1000
    // the width would allow 2.0 but the height only 1000/600, about 1.67; at 485 by 600 the width
    // limits it to 0.5.
    void pageScalesUniformlyAndCentres_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::newRow("design size") << QSize(970, 600) << 1.0;
        QTest::newRow("wide tablet") << QSize(1940, 1000) << 1000.0 / 600.0;
        QTest::newRow("narrow") << QSize(485, 600) << 0.5;
    }

    void pageScalesUniformlyAndCentres()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        ClassicPosScreen screen;
        screen.resize(window);
        screen.show();
        // The scale is read once the window is exposed, when the requested size has reached the
        // page.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(qAbs(screen.scale() - scale) < 0.01);
    }

    // Quantity is the current field at the start, so "3" lands there without a field being chosen.
    // After a click on the value field the same keypad types "1,5" there, and the quantity stays 3
    // for the insert that follows.
    void keypadTypesIntoFieldsAndTapInsertsWithThem()
    {
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        key(screen, u"3"_s)->click();
        QCOMPARE(part<QAbstractButton>(screen, u"field-quantity"_s)->text(), u"3"_s);
        part<QAbstractButton>(screen, u"field-value"_s)->click();
        key(screen, u"1"_s)->click();
        key(screen, u","_s)->click();
        key(screen, u"5"_s)->click();
        QCOMPARE(part<QAbstractButton>(screen, u"field-value"_s)->text(), u"1,5"_s);
        // No category is chosen yet, so its part of the name is empty and two hyphens meet:
        // "article-", nothing, page 0, slot 1, reference A1.
        auto *tile = screen.canvas()->findChild<ClassicArticleButton *>(u"article--0-1-A1"_s);
        QVERIFY2(tile, "tiles are named by category, page, slot and reference");
        tile->click();
        tile->click();
        QCOMPARE(calls.inserts, (QList<int>{1, 1}));
        QCOMPARE(calls.keypadAtInsert.first(), u"3"_s);
        // Both clicks fall inside the 150 ms feedback time, so the badge adds them up to "+2"
        // instead of starting again at one. It empties by itself once that time has passed.
        QCOMPARE(tile->badgeText(), u"+2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(tile->badgeText(), QString(), 2000);
    }

    // An empty expected text marks a control the screen deals with itself, which must not reach
    // `onAction`. The other rows give the action name the control reports, which can differ from
    // its object name: "label-reference" reports "Ler código de barras".
    void namedButtonsReachTheWorkspace_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        QTest::newRow("insert") << u"function-insert"_s << u"Inserir@07"_s;
        QTest::newRow("delete all") << u"function-deleteAllShort"_s << u"Elim. tudo@07"_s;
        QTest::newRow("others") << u"function-others"_s << u"Outros@07"_s;
        QTest::newRow("close key") << u"key-Fechar"_s << u"Fechar@07"_s;
        QTest::newRow("quick key") << u"key-Quick"_s << u"Quick@07"_s;
        QTest::newRow("reference label") << u"label-reference"_s << u"Ler código de barras@07"_s;
        QTest::newRow("keypad stays inside") << u"function-keypad"_s << QString();
        QTest::newRow("multiply stays inside") << u"key-*"_s << QString();
    }

    void namedButtonsReachTheWorkspace()
    {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        auto *button = part<QAbstractButton>(screen, control);
        QVERIFY(button);
        button->click();
        // An empty expectation has to become an empty list; a list holding one empty string would
        // demand a call with no name.
        QCOMPARE(calls.actions, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // While the workspace is busy, actions are blocked, yet choosing a field and tapping an
    // article still work. A change that disables the whole canvas would break the second half of
    // this test.
    void busyDisablesButtonsButNotFieldsOrTiles()
    {
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.busy = true;
        screen.setInputs(in);
        QVERIFY(!part<QAbstractButton>(screen, u"function-insert"_s)->isEnabled());
        QVERIFY(!key(screen, u"1"_s)->isEnabled());
        QVERIFY(!part<QAbstractButton>(screen, u"choose-position"_s)->isEnabled());
        QVERIFY(!part<QAbstractButton>(screen, u"category-slot-0"_s)->isEnabled());
        // Calls the action directly, past the disabled button, so the refusal must also sit in
        // `action` itself. The click on the reference label tries the same through a control that
        // is not one of the buttons checked above.
        screen.action(u"Inserir"_s);
        part<QAbstractButton>(screen, u"label-reference"_s)->click();
        QVERIFY(calls.actions.isEmpty());
        part<QAbstractButton>(screen, u"field-value"_s)->click();
        QCOMPARE(screen.keypad()->current(), ClassicField::value);
        QCOMPARE(screen.hint(), u"KeyPad: Preço"_s);
        auto *tile = screen.canvas()->findChild<ClassicArticleButton *>(u"article--0-0-A0"_s);
        QVERIFY(tile && tile->isEnabled());
        tile->click();
        // The insert is reported at once even though the screen is busy, with the article's index
        // 0.
        QCOMPARE(calls.inserts, QList<int>{0});
    }

    // Each choice of a field must restart the hint's time. The first choice is made at 0 ms and
    // the second at 150 ms, so at 350 ms the first one's 300 ms are over while the second's run
    // until 450 ms. A timer that was not restarted would already have cleared the hint.
    void fieldHintLastsFromTheLastChoice()
    {
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        // Replaces the 150 ms from `init`, which would end right at the first wait and leave no
        // margin between the two choices.
        VlTimings::current().fieldHint = 300ms;
        part<QAbstractButton>(screen, u"field-quantity"_s)->click();
        QTest::qWait(150);
        part<QAbstractButton>(screen, u"field-discount"_s)->click();
        QTest::qWait(200); // 350 ms after the first choice
        QCOMPARE(screen.hint(), u"KeyPad: Desconto (%)"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.hint().has_value(), 2000);
        // The screen is not shown in this test, so `isVisible` would be false in any case;
        // `isHidden` tells that the label itself was hidden.
        QVERIFY(part<QLabel>(screen, u"field-hint"_s)->isHidden());
    }

    // The multiply key moves between quantity and value. Pressed on an empty quantity it fills in
    // "1" and goes on to the value; pressed on the value it goes back to the quantity.
    void multiplyKeepsTheChosenField()
    {
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        key(screen, u"*"_s)->click();
        QCOMPARE(screen.keypad()->value(ClassicField::quantity), u"1"_s);
        QCOMPARE(screen.keypad()->current(), ClassicField::value);
        QCOMPARE(screen.hint(), u"KeyPad: Preço"_s);
        key(screen, u"*"_s)->click();
        QCOMPARE(screen.keypad()->current(), ClassicField::quantity);
    }

    // Typed values and the selected line belong to one position. Handing over inputs again for the
    // same position, as a refresh does, must keep them, while a new table drops both so that
    // nothing typed for table 7 is applied to table 12.
    void newPositionClearsTypedValuesAndSelection()
    {
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        screen.setInputs(in);
        // Amounts are whole cents: one line of 80, then 65 and 15, which add up to the last
        // figure, 80.
        screen.setTicketPanel({{ClassicTicketLine{u"A1"_s, u"Bica"_s, {}, u"1"_s, 80}}, 65, 15, 80});
        key(screen, u"2"_s)->click();
        QTest::mouseClick(screen.canvas()->findChild<ClassicTicketPanel *>()->lineWidget(0), Qt::LeftButton);
        // The selection is polled, which lets the event loop run in case it is set after the click
        // has returned.
        QTRY_COMPARE(screen.selectedLine(), u"A1"_s);
        // Selecting a line goes out through the same callback as the buttons, with the line's
        // reference after "Selecionar:".
        QCOMPARE(calls.actions.last(), u"Selecionar:A1@07"_s);

        screen.setInputs(in); // same position: nothing resets
        QCOMPARE(screen.keypad()->value(ClassicField::quantity), u"2"_s);
        QCOMPARE(screen.selectedLine(), u"A1"_s);

        in.activeMesa = u"12"_s;
        in.positionText = u"12"_s;
        screen.setInputs(in);
        QCOMPARE(screen.keypad()->value(ClassicField::quantity), QString());
        QVERIFY(!screen.selectedLine());
        QCOMPARE(screen.position(), u"12"_s);
        QCOMPARE(part<QAbstractButton>(screen, u"choose-position"_s)->text(), u"12"_s);
    }

    // With no table active and no callback for choosing one, the position is typed: a text field
    // replaces the button and the digit keys write the card number instead of a quantity. "C"
    // clears the "00", then 1 and 2 give "12". Five more digits would make seven, but the number
    // stops at six, so the 7 is dropped and "123456" remains.
    void commandTerminalTypesTheCardOnTheKeypad()
    {
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.activeMesa.clear();
        in.positionText = u"00"_s;
        in.positionKind = u"Comanda"_s;
        in.onChoosePosition = nullptr;
        screen.setInputs(in);
        // `isVisibleTo` asks whether the control would show if the canvas did, which works
        // although the screen itself is not shown here.
        QVERIFY(part<QLineEdit>(screen, u"command-position-input"_s)->isVisibleTo(screen.canvas()));
        QVERIFY(!part<QAbstractButton>(screen, u"choose-position"_s)->isVisibleTo(screen.canvas()));
        for (const QString &k : {u"C"_s, u"1"_s, u"2"_s})
            key(screen, k)->click();
        QCOMPARE(screen.position(), u"12"_s);
        QCOMPARE(screen.keypad()->value(ClassicField::quantity), QString());
        for (const QString &k : {u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s})
            key(screen, k)->click();
        QCOMPARE(screen.position(), u"123456"_s);
        // The comma is no part of a card number, so it goes to the quantity, where an empty field
        // becomes "0,". The card number stays as it was.
        key(screen, u","_s)->click();
        QCOMPARE(screen.keypad()->value(ClassicField::quantity), u"0,"_s);
        QCOMPARE(part<QLineEdit>(screen, u"command-position-input"_s)->text(), u"123456"_s);

        auto *input = part<QLineEdit>(screen, u"command-position-input"_s);
        input->setText(u"9a8"_s);
        // `setText` does not emit `textEdited`, which Qt keeps for edits by the user, so the
        // signal is sent by hand. The screen then drops the letter and "9a8" becomes "98".
        Q_EMIT input->textEdited(input->text());
        QCOMPARE(screen.position(), u"98"_s);
        // Typing changes the position on the screen alone; the workspace hears of it when Return
        // is pressed, once and with the finished number.
        QVERIFY(calls.positions.isEmpty());
        Q_EMIT input->returnPressed();
        QCOMPARE(calls.positions, QStringList{u"98"_s});

        // With a card active, the digits go to the keypad again.
        in.activeMesa = u"98"_s;
        in.positionText = u"98"_s;
        screen.setInputs(in);
        key(screen, u"4"_s)->click();
        QCOMPARE(screen.keypad()->value(ClassicField::quantity), u"4"_s);
        QCOMPARE(screen.position(), u"98"_s);
    }

    void terminalKindsHideTheirControls_data()
    {
        QTest::addColumn<bool>("mesaZero");
        QTest::addColumn<bool>("entryOnly");
        QTest::newRow("table") << false << false;
        QTest::newRow("single table") << true << false;
        QTest::newRow("entry only") << false << true;
    }

    // Entry-only terminals lose the customer, copy, reports, history and quick controls, and
    // single-table terminals lose only the choice of position. Products and the close key remain
    // on each kind.
    void terminalKindsHideTheirControls()
    {
        QFETCH(bool, mesaZero);
        QFETCH(bool, entryOnly);
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.mesaZero = mesaZero;
        in.entryOnly = entryOnly;
        // Gives the customer label a text, so that an empty name cannot be the reason for it being
        // hidden.
        in.entityNameLabel = u"Ana"_s;
        // The matching callback is taken away together with the flag, so these rows describe the
        // combination and do not tell which of the two hides the control.
        if (mesaZero)
            in.onChoosePosition = nullptr;
        if (entryOnly)
            in.onEditVat = nullptr;
        screen.setInputs(in);
        QWidget *canvas = screen.canvas();
        for (const QString &name : {u"function-entities"_s, u"function-copy"_s, u"function-reports"_s,
                                    u"function-history"_s, u"key-Quick"_s, u"customer-box"_s, u"customer-name"_s})
            QCOMPARE(part(screen, name)->isVisibleTo(canvas), !entryOnly);
        QCOMPARE(part(screen, u"choose-position"_s)->isVisibleTo(canvas), !mesaZero);
        QVERIFY(part(screen, u"function-products"_s)->isVisibleTo(canvas));
        QVERIFY(part(screen, u"key-Fechar"_s)->isVisibleTo(canvas));
        if (!mesaZero) {
            part<QAbstractButton>(screen, u"choose-position"_s)->click();
            QCOMPARE(calls.choosePosition, 1);
        }
    }

    // The sales screen in each language the program ships: every key, label and field shows its
    // whole text (a font stepped down to the readable floor, two lines, or the language's short
    // form), nothing runs into a field, and the field hint floats over what it names.
    void everyTextShowsWholeInEveryLanguage_data() { everyShippedLanguage(); }

    void everyTextShowsWholeInEveryLanguage()
    {
        QFETCH(QString, language);
        // Declared before the screen, so the language goes back only after the screen has been
        // destroyed.
        const auto restore = speaking(language);
        // Listening starts before the screen exists, so that cuts announced while it is built and
        // drawn are not missed.
        WalkFit::watch();
        Calls calls;
        ClassicPosScreen screen;
        screen.resize(970, 600);
        ClassicPosScreenInputs in = tableInputs(calls);
        in.entityLabel = u"508332214"_s;
        in.entityNameLabel = u"Padaria Lusitana"_s;
        // 3725 seconds are 1 h 2 min 5 s, which brings out the longer form of the waiting time,
        // with hours.
        in.waitingSince = QDateTime::currentDateTime().addSecs(-3725);
        screen.setInputs(in);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Opens the floating hint so that it is measured with the rest. It lasts 150 ms here, so
        // the check for it follows directly.
        part<QAbstractButton>(screen, u"field-value"_s)->click();
        QVERIFY(part(screen, u"field-hint"_s)->isVisible());
        QStringList faults = WalkFit::faults(screen.canvas());
        // Keys are asked for their own verdict on the caption besides the general walk. The faults
        // are gathered and not asserted one by one, so a failure lists every text that does not
        // fit in that language.
        for (ClassicButton *key : screen.canvas()->findChildren<ClassicButton *>())
            if (key->isVisible() && !key->captionWhole())
                faults << u"the key %1 is cut: \"%2\""_s.arg(key->objectName(), key->label());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Insert is selected when the inputs name no mode; "E" moves the selection to delete. Exactly
    // one of the two is lit in each state.
    void modeSelectsInsertOrDelete()
    {
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        screen.setInputs(in);
        QVERIFY(part<ClassicButton>(screen, u"function-insert"_s)->isSelected());
        QVERIFY(!part<ClassicButton>(screen, u"function-delete"_s)->isSelected());
        in.mode = u"E"_s;
        screen.setInputs(in);
        QVERIFY(!part<ClassicButton>(screen, u"function-insert"_s)->isSelected());
        QVERIFY(part<ClassicButton>(screen, u"function-delete"_s)->isSelected());
    }

    // The chosen category is the screen's own state: `tableInputs` names none, so the second set
    // of inputs can't restore it. Slots count from 0, which makes slot 1 the category F1.
    void categoryTapAsksForItsArticlesAndKeepsSelection()
    {
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        part<QAbstractButton>(screen, u"category-slot-1"_s)->click();
        QCOMPARE(calls.categories, QStringList{u"F1"_s});
        screen.setInputs(tableInputs(calls)); // a rebuild keeps the chosen category
        QCOMPARE(screen.selectedCategory(), u"F1"_s);
        QVERIFY(part<ClassicButton>(screen, u"category-slot-1"_s)->isSelected());
    }

    // 3725 seconds split into 1 hour, 2 minutes and 5 seconds. Under an hour the hour part is left
    // out, so 65 seconds read "01:05". A start 30 seconds in the future, as clocks that disagree
    // can produce, counts as zero and not as a negative time.
    void waitTimeText_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hours") << 3725 << u"Tempo Espera : 01:02:05"_s;
        QTest::newRow("minutes") << 65 << u"Tempo Espera : 01:05"_s;
        QTest::newRow("future") << -30 << u"Tempo Espera : 00:00"_s;
    }

    void waitTimeText()
    {
        QFETCH(int, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0, 0));
        QCOMPARE(ClassicPosScreen::_formatWaitTime(u"Tempo Espera"_s, now.addSecs(-secondsAgo), now), expected);
        // With no start known, the caption and its colon remain, without a blank after them.
        QCOMPARE(ClassicPosScreen::_formatWaitTime(u"Tempo Espera"_s, std::nullopt, now), u"Tempo Espera :"_s);
    }

    // Installs the fixed clock before the screen is built, so the first texts already come from
    // it. From 09:06:00 to 09:07:02 are 62 seconds, shown as "01:02"; three seconds later the wait
    // reads "01:05".
    void clockAndAccessDateOnScreen()
    {
        VlFixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2)));
        VlClock::install(&clock);
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.accessDate = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2));
        in.waitingSince = QDateTime(QDate(2026, 3, 5), QTime(9, 6, 0));
        screen.setInputs(in);
        screen.resize(970, 600);
        screen.show();
        QCOMPARE(part<QLabel>(screen, u"clock"_s)->text(), u"09:07:02"_s);
        QCOMPARE(part<QLabel>(screen, u"access-date"_s)->text(), u"2026-03-05\n09:07:02"_s);
        QCOMPARE(part<QLabel>(screen, u"wait-time"_s)->text(), u"Tempo Espera : 01:02"_s);
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 5)));
        // Moving the fixed clock sends nothing to the screen, whose own tick must pick up the new
        // time, hence the wait of up to three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>(screen, u"clock"_s)->text(), u"09:07:05"_s, 3000);
        // Compared without waiting: the tick that renews the clock has to renew the waiting time
        // as well.
        QCOMPARE(part<QLabel>(screen, u"wait-time"_s)->text(), u"Tempo Espera : 01:05"_s);
        in.accessDate.reset();
        screen.setInputs(in);
        QCOMPARE(part<QLabel>(screen, u"access-date"_s)->text(), u"—"_s);
    }

    // An empty panel shows no total at all, not "0,00". Amounts come in cents, so 510 reads
    // "5,10", and lines are numbered from 1. The note "sem manteiga" on the second line does not
    // appear in its `lineTexts` entry.
    void ticketPanelShowsLinesAndAmounts()
    {
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        auto *panel = screen.canvas()->findChild<ClassicTicketPanel *>();
        screen.setTicketPanel({});
        QCOMPARE(panel->totalText(), QString());
        screen.setTicketPanel({{ClassicTicketLine{u"A1"_s, u"Bica"_s, {}, u"2"_s, 160},
                                ClassicTicketLine{u"A2"_s, u"Tosta"_s, u"sem manteiga"_s, u"1"_s, 350}},
                               418,
                               92,
                               510});
        QCOMPARE(panel->totalText(), u"5,10"_s);
        QCOMPARE(panel->lineTexts(), (QStringList{u"1. Bica  2  1,60"_s, u"2. Tosta  1  3,50"_s}));
    }

    void tappedLinesAreReadAfterTheirRowsAreRebuilt()
    {
        // Each tap rebuilds every row, the tapped one included: the reference must come from a copy
        // (a sanitizer build reports a read of the freed row otherwise).
        Calls calls;
        ClassicPosScreen screen;
        screen.setInputs(tableInputs(calls));
        screen.setTicketPanel({{ClassicTicketLine{u"A-primeira-referencia-longa"_s, u"Bica"_s, {}, u"1"_s, 80},
                                ClassicTicketLine{u"A-segunda-referencia-longa"_s, u"Tosta"_s, {}, u"1"_s, 350},
                                ClassicTicketLine{u"A-terceira-referencia-longa"_s, u"Sumo"_s, {}, u"1"_s, 200}},
                               std::nullopt,
                               std::nullopt,
                               630});
        auto *panel = screen.canvas()->findChild<ClassicTicketPanel *>();
        const QStringList references{u"A-segunda-referencia-longa"_s, u"A-terceira-referencia-longa"_s,
                                     u"A-primeira-referencia-longa"_s};
        // Rows are tapped in the order 1, 2, 0, and `references` lists them in that same order: i
        // = 2 gives (2 + 1) % 3 = 0, the first line.
        for (int i = 0; i < references.size(); ++i) {
            // The row is looked up anew in each round because the previous tap replaced it.
            // `QPointer` turns null when its widget is deleted, which is how the check below sees
            // the rebuild.
            QPointer<QWidget> row = panel->lineWidget((i + 1) % 3);
            QTest::mouseClick(row, Qt::LeftButton);
            QTRY_COMPARE(screen.selectedLine(), references[i]);
            QVERIFY(!row); // the tapped row went with the rebuild
            QCOMPARE(calls.actions.last(), u"Selecionar:"_s + references[i] + u"@07"_s);
        }
        // One action per tap: a rebuild must not report the selection a second time.
        QCOMPARE(calls.actions.size(), 3);
    }

    void statusLineShowsTheWorkspaceMessage()
    {
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.status = u"Bad state: Empresa.Tipo_Documento não está configurado."_s;
        screen.setInputs(in);
        QCOMPARE(part<QLabel>(screen, u"status-line"_s)->text(), *in.status);
        QCOMPARE(part<QLabel>(screen, u"user"_s)->text(), u"maria"_s);
        // A name made only of blanks is empty once trimmed, and the label falls back to "POS".
        in.user = u" "_s;
        in.status.reset();
        screen.setInputs(in);
        QVERIFY(part<QLabel>(screen, u"status-line"_s)->isHidden());
        QCOMPARE(part<QLabel>(screen, u"user"_s)->text(), u"POS"_s);
    }

    // A refusal too long for the status line keeps its instruction there, in every language:
    // the line draws the beginning cut and the last sentence whole. Drawn with another last
    // sentence, the line looks different (a line that draws only what fits from the start would
    // not); the text it holds stays the whole message.
    void statusLineKeepsTheInstruction_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *code : {"pt", "pt-BR", "en", "es", "es-419", "fr", "de", "it", "nl", "ca", "gl", "eu", "ga"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void statusLineKeepsTheInstruction()
    {
        QFETCH(QString, language);
        // Reads the message straight from the given language's texts and leaves the program's
        // language alone, so only the status text changes from row to row.
        const QString refusal = PosText::fromCode(language).ui(u"closeRecordNotWritable"_s);
        // Finds the gap before the last sentence. In "A b. C d." the last ". " is at 3, so the
        // instruction starts at 3 + 2 = 5 and is "C d.". With a single sentence nothing is found
        // and the check that follows fails.
        const qsizetype cut = refusal.lastIndexOf(u". "_s, refusal.size() - 2);
        QVERIFY2(cut > 0, qPrintable(refusal));
        const QString instruction = refusal.mid(cut + 2);
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.status = refusal;
        screen.setInputs(in);
        screen.resize(970, 600);
        auto *line = part<QLabel>(screen, u"status-line"_s);
        QCOMPARE(line->text(), refusal);
        const QFontMetrics metrics = line->fontMetrics();
        // A precondition of the test: a message that fitted the line would not be cut, and the
        // checks after it would prove nothing.
        QVERIFY(metrics.horizontalAdvance(refusal) > line->contentsRect().width());
        const QString shown = ClassicPosScreen::_statusShown(metrics, refusal, line->contentsRect().width());
        QVERIFY2(shown.endsWith(instruction), qPrintable(shown));
        QVERIFY(metrics.horizontalAdvance(shown) <= line->contentsRect().width());

        const QImage drawn = line->grab().toImage();
        // Only the last sentence is replaced, by as many letters W, and the beginning is left
        // identical.
        QString other = refusal.left(cut + 2) + QString(instruction.size(), u'W');
        in.status = other;
        screen.setInputs(in);
        QVERIFY2(line->grab().toImage() != drawn, "the last sentence is not drawn");
    }

    // A pending close's status names the ticket, the document found and its total, and what to
    // do: too long for the line in every language, the line keeps those facts and the instruction
    // (the words around them go first), and the walk's checker sees the cut.
    void statusLineKeepsTheFacts_data() { everyShippedLanguage(); }
    void statusLineKeepsTheFacts()
    {
        QFETCH(QString, language);
        const auto restore = speaking(language);
        // Describes a close whose document was found as FS A/6 over 1230 cents for ticket 1042.
        // The text is made by the production function, so the test follows its wording in each
        // language.
        PosCloseOutcome outcome;
        outcome.ticket = u"1042"_s;
        outcome.seen.kind = PosCloseReadBack::issuedNotTied;
        outcome.seen.document = u"FS A/6"_s;
        outcome.seen.total = 1230;
        const QString pending = PosSaleClose::pendingText(outcome.seen, outcome.ticket, false, PosText::of());
        // The amount goes through the program's own formatter, since its separators can change
        // with the language and a fixed string would then not match.
        const QString total = vlFormatCents(mpz_class(1230));
        QVERIFY2(pending.contains(u"FS A/6"_s) && pending.contains(total), qPrintable(pending));
        const qsizetype cut = pending.lastIndexOf(u". "_s, pending.size() - 2);
        QVERIFY2(cut > 0, qPrintable(pending));
        const QString instruction = pending.mid(cut + 2);

        WalkFit::watch();
        Calls calls;
        ClassicPosScreen screen;
        screen.resize(970, 600);
        ClassicPosScreenInputs in = tableInputs(calls);
        in.status = pending;
        screen.setInputs(in);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *line = part<QLabel>(screen, u"status-line"_s);
        const QFontMetrics metrics = line->fontMetrics();
        const int width = line->contentsRect().width();
        // Without this the message would be shown whole and the facts would be kept trivially.
        QVERIFY(metrics.horizontalAdvance(pending) > width);
        const QString shown = ClassicPosScreen::_statusShown(metrics, pending, width);
        for (const QString &fact : {u"1042"_s, u"FS A/6"_s, total})
            QVERIFY2(shown.contains(fact), qPrintable(fact + u" not in: "_s + shown));
        QVERIFY2(shown.endsWith(instruction), qPrintable(shown));
        QVERIFY(metrics.horizontalAdvance(shown) <= width);
        // The cut is the program's own, announced where the walk listens.
        const QStringList faults = WalkFit::faults(screen.canvas());
        // Here a reported fault is what the test wants, unlike in
        // `everyTextShowsWholeInEveryLanguage`: a shortened status must not escape the checker.
        QVERIFY2(faults.join(u'\n').contains(u"1042"_s), qPrintable(faults.join(u'\n')));
    }

    // A refusal that says why and what came of it ("nothing was sent") keeps that on the line
    // with the instruction, and drops the detail of the why.
    void statusLineKeepsWhatCameOfIt()
    {
        const QString refusal = PosText::fromCode(u"it"_s).ui(u"closeRecordNotWritable"_s);
        // Pins the two closing sentences in the full message first. If the Italian text is
        // reworded, the test fails here, and not later as if the shortening were wrong.
        QVERIFY2(refusal.contains(u"Non è stato inviato nulla. Sbloccare il portachiavi e chiudere di nuovo."_s),
                 qPrintable(refusal));
        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.status = refusal;
        screen.setInputs(in);
        screen.resize(970, 600);
        auto *line = part<QLabel>(screen, u"status-line"_s);
        const QString shown =
            ClassicPosScreen::_statusShown(line->fontMetrics(), refusal, line->contentsRect().width());
        QVERIFY2(shown.startsWith(u"Impossibile chiudere"_s), qPrintable(shown));
        QVERIFY2(shown.endsWith(u"Non è stato inviato nulla. Sbloccare il portachiavi e chiudere di nuovo."_s),
                 qPrintable(shown));
    }

    // Names and messages come from the server and the user: shown as written, no picture read.
    void serverTextIsShownAsWritten()
    {
        // The picture has to exist on disk. Without it, a label that did interpret the markup
        // would find no 300-pixel image to load, and the height check below could pass for the
        // wrong reason.
        QTemporaryDir dir;
        QImage big(300, 300, QImage::Format_RGB32);
        big.fill(Qt::red);
        const QString picture = dir.filePath(u"big.png"_s);
        QVERIFY(big.save(picture));
        const QString image = u"<img src=\"file://"_s + picture + u"\">"_s;

        Calls calls;
        ClassicPosScreen screen;
        ClassicPosScreenInputs in = tableInputs(calls);
        in.user = u"<b>maria</b>"_s + image;
        in.entityNameLabel = u"ACME <b>Lda</b>"_s + image;
        in.status = u"<i>Recusado</i>"_s + image;
        screen.setInputs(in);
        for (const QString &name : {u"user"_s, u"customer-name"_s, u"status-line"_s}) {
            auto *label = part<QLabel>(screen, name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY2(label->text().contains(u"<img src="_s), qPrintable(label->text()));
            // A picture read into the label would make it 300 pixels tall.
            QVERIFY2(label->sizeHint().height() < 100, qPrintable(name));
        }
    }

    // The user, the customer's tax number and name and the keys' names come from the server: each
    // shows its start and "…" inside its place when it is longer than it, and a long one neither
    // holds the till when it is picked nor at each redraw.
    void outsideTextFitsItsPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long ordinary name")
            << u"Restaurante Velmora — Sociedade de Restauração e Bebidas do Litoral, Lda."_s;
        for (const FakeHostile::Kind &kind : FakeHostile::kinds())
            QTest::newRow(qPrintable(kind.slug)) << kind.text;
    }
    void outsideTextFitsItsPlace()
    {
        QFETCH(QString, text);
        Calls calls;
        ClassicPosScreen screen;
        screen.resize(970, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        ClassicPosScreenInputs in = tableInputs(calls);
        in.user = text;
        in.entityLabel = text;
        in.entityNameLabel = text;
        // The keys' names are the server's too: a page of them, each as long.
        for (int i = 4; i < 20; ++i)
            in.articles << ClassicSlotArticle{u"A"_s + QString::number(i), {}, {}};
        for (ClassicSlotArticle &article : in.articles) {
            article.name = text;
            article.picture = u"artigos/"_s + article.reference + u".png"_s;
        }
        // Under its picture, as the till shows an article that has one.
        in.imageFactory = [](const ClassicSlotArticle &article) -> QWidget * {
            return new ClassicCachedArticleImage(u"demo|1"_s, article.picture, article.name);
        };
        for (ClassicSlotCategory &category : in.categories)
            category.name = text;
        // Measuring starts once the inputs are ready, so preparing them is not counted. The `grab`
        // belongs to the measured part because it makes the screen lay out and paint. Limits are
        // multiplied for sanitizer builds, which run slower.
        VlThreadWork work;
        screen.setInputs(in);
        (void)screen.grab();
        QVERIFY2(work.ms() < 500 * vlSanitizerSlowdown, qPrintable(u"picked in %1 ms"_s.arg(work.ms())));
        for (const QString &name : {u"user"_s, u"customer-name"_s}) {
            auto *label = part<QLabel>(screen, name);
            QVERIFY2(label, qPrintable(name));
            const QString fault = OutsideShown::fault(label, text);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // The button is judged by the length of its text: at most a line's worth of characters,
        // each at its largest number of UTF-16 units, which is what `size` counts, plus one unit
        // for the "…".
        QVERIFY(part<QAbstractButton>(screen, u"customer-box"_s)->text().size() <=
                VlOutsideText::lineCharacters * VlOutsideText::maxCharacterUnits + 1);
        // Each redraw of the page (a clock tick, a status) costs what a short name costs.
        for (int i = 0; i < 3; ++i) {
            work.restart();
            // The status differs in each round, so each hand-over has something new to draw. The
            // limit is lower than for the first pick, because the long names have not changed
            // since.
            in.status = u"Linha %1"_s.arg(i);
            screen.setInputs(in);
            (void)screen.grab();
            QVERIFY2(work.ms() < 200 * vlSanitizerSlowdown, qPrintable(u"redrawn in %1 ms"_s.arg(work.ms())));
        }
    }

    // A full-window page follows its window while it is open: resized or maximised, the window
    // never shows the sales screen around a page of the old size.
    void fullWindowPageFollowsTheWindow()
    {
        QWidget window;
        window.resize(970, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window is the page's parent and deletes it, so the test doesn't.
        QPointer<WindowPage> page(new WindowPage(&window));
        // The answer object is held while the page is open, and the page covers the window as soon
        // as the call returns; the comparison after it does not wait.
        auto answering = classicPageAnswer(page.data());
        QCOMPARE(page->geometry(), window.rect());
        window.resize(1400, 900);
        // Later sizes arrive through resize events, so these comparisons poll. Growing and then
        // shrinking catches a page that only follows in one direction.
        QTRY_COMPARE(page->geometry(), window.rect());
        window.resize(800, 500);
        QTRY_COMPARE(page->geometry(), window.rect());
        // The page finishes before anyone awaits the answer, so the answer must be kept until
        // `vlRun` collects it.
        Q_EMIT page->finished(u"ok"_s);
        QCOMPARE(vlRun(std::move(answering)), std::optional<QString>(u"ok"_s));
    }
};

// Supplies `main` with a `QApplication`, which widgets need. The moc file is included afterwards
// because two classes with `Q_OBJECT` are defined in this source and not in a header.
QTEST_MAIN(TestClassicPosScreen)
#include "tst_classic_pos_screen.moc"
