// The walk's dead-button check on small windows of known buttons: what it must report and what
// it must leave alone.
#include "walk_buttons.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A tap widget that is not a button and announces taps with a signal of its own.
class TapTile : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    // QLabel has no signal of this name, so a tap tile is heard only where a case connects to this
    // one.
    void clicked();

protected:
    // Every release counts as a tap, wherever the pointer is, and the base handler is not called.
    void mouseReleaseEvent(QMouseEvent *) override { Q_EMIT clicked(); }
};

// A button whose tap is taken by an event filter that opens a dialog.
class OpensDialog : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only the release is taken. The press still reaches the button, but without its release the
    // button never emits clicked(), so no listener could show that it works.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The cast holds because the filter is installed on a QPushButton only. The window as
            // parent also deletes the dialog with the window, should it still be open then.
            auto *dialog = new QDialog(static_cast<QWidget *>(watched)->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // show() returns at once. A blocking exec() would hold up the tap, and with it the
            // check that sent it, until someone closed the dialog.
            dialog->show();
            return true;
        }
        return false;
    }
};

// A button whose tap is taken by an event filter that changes a label.
class ChangesText : public QObject
{
public:
    // The label is borrowed, not owned. It sits in the same window as the button that owns this
    // filter.
    ChangesText(QLabel *label, QObject *parent) : QObject(parent), _label(label) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The new text is far longer than the "Idle" the label starts with, so the tap leaves
            // a plain difference on the screen.
            _label->setText(u"Tapped, and the label says so at length"_s);
            return true;
        }
        return false;
    }

private:
    QLabel *_label;
};

using Build = std::function<void(QWidget *window, QVBoxLayout *layout)>;

} // namespace

class TestWalkButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Many rows come in pairs that differ only in whether somebody listens, so a row that must be
    // reported shows that its silent partner is not passed over by accident.
    void check_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("reported"); // a part of the one fault expected, or empty for none

        QTest::newRow("connected") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"Save"_s, w);
            // The slot does nothing, so only the connection itself can speak for this button; no
            // tap on it changes the screen.
            QObject::connect(b, &QPushButton::clicked, w, [] {});
            l->addWidget(b);
        }) << QString();
        QTest::newRow("nothing listens") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"Save"_s, w);
            b->setObjectName(u"lonely-save"_s);
            l->addWidget(b);
        }) << u"button lonely-save (QPushButton \"Save\") in case-window answers nothing"_s;
        // The focus the tap takes from a field is no answer.
        QTest::newRow("nothing listens, beside a field being typed in") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *field = new QLineEdit(u"typed"_s, w);
            l->addWidget(field);
            auto *b = new QPushButton(u"Save"_s, w);
            b->setObjectName(u"save-beside-field"_s);
            l->addWidget(b);
            // The zero timer fires in the waits of check(), after build has returned, so the field
            // gets its focus just before the buttons are judged. With the field as context, the
            // call is dropped if the field is gone.
            QTimer::singleShot(0, field, [field] { field->setFocus(); });
        }) << u"button save-beside-field"_s;
        QTest::newRow("disabled") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"Save"_s, w);
            b->setEnabled(false);
            l->addWidget(b);
        }) << QString();
        QTest::newRow("checkable") << Build([](QWidget *w, QVBoxLayout *l) {
            // No one is connected, yet a tap changes the box's own check mark, and that counts as
            // an answer.
            l->addWidget(new QCheckBox(u"Active"_s, w));
        }) << QString();
        QTest::newRow("menu") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"More"_s, w);
            // The menu is empty and unconnected; having one to open is enough.
            b->setMenu(new QMenu(b));
            l->addWidget(b);
        }) << QString();
        QTest::newRow("heard group") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"One"_s, w);
            auto *group = new QButtonGroup(w);
            group->addButton(b, 1);
            // The listener is on the group, not on the button, so the check must follow the button
            // to its group.
            QObject::connect(group, &QButtonGroup::idClicked, w, [](int) {});
            l->addWidget(b);
        }) << QString();
        QTest::newRow("unheard group") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"One"_s, w);
            b->setObjectName(u"grouped"_s);
            (new QButtonGroup(w))->addButton(b, 1);
            l->addWidget(b);
        }) << u"button grouped"_s;
        QTest::newRow("heard box") << Build([](QWidget *w, QVBoxLayout *l) {
            // The box creates the Ok button itself and turns its click into accepted(), so the
            // listener is again one step away from the button.
            auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, w);
            QObject::connect(box, &QDialogButtonBox::accepted, w, [] {});
            l->addWidget(box);
        }) << QString();
        QTest::newRow("unheard box") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *box = new QDialogButtonBox(w);
            box->setObjectName(u"unheard-box"_s);
            // A click on an ApplyRole button makes the box emit its own clicked() but neither
            // accepted() nor rejected(). Nobody hears it here, so the wiring between button and
            // box must not pass for an answer.
            box->addButton(u"Apply"_s, QDialogButtonBox::ApplyRole);
            l->addWidget(box);
        }) << u"(QPushButton \"Apply\") in unheard-box answers nothing"_s;
        QTest::newRow("heard action") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QToolButton(w);
            auto *action = new QAction(u"Refresh"_s, b);
            QObject::connect(action, &QAction::triggered, w, [] {});
            // The tool button takes its text from its default action and triggers that action when
            // clicked. The listener on the action therefore answers for the button.
            b->setDefaultAction(action);
            l->addWidget(b);
        }) << QString();
        QTest::newRow("unheard action") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QToolButton(w);
            b->setObjectName(u"idle-tool"_s);
            // The button has no text of its own: the "Refresh" in the expected fault comes from
            // this action.
            b->setDefaultAction(new QAction(u"Refresh"_s, b));
            l->addWidget(b);
        }) << u"button idle-tool (QToolButton \"Refresh\")"_s;
        QTest::newRow("field sign") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *field = new QLineEdit(w);
            QPixmap sign(16, 16);
            sign.fill(Qt::darkGray);
            // An unheard action at the leading end is taken for a mere sign. The same action at
            // the trailing end, in the next row, is reported.
            field->addAction(QIcon(sign), QLineEdit::LeadingPosition);
            l->addWidget(field);
        }) << QString();
        QTest::newRow("unheard field action at the end") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *field = new QLineEdit(w);
            field->setObjectName(u"field-with-end"_s);
            QPixmap sign(16, 16);
            sign.fill(Qt::darkGray);
            // Qt creates the button for this action and the case cannot name it, so the expected
            // fault finds it by its class and by the field that holds it.
            field->addAction(QIcon(sign), QLineEdit::TrailingPosition);
            l->addWidget(field);
        }) << u"(QLineEditIconButton) in field-with-end answers nothing"_s;
        QTest::newRow("heard tap widget") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *tile = new TapTile(u"Table 1"_s, w);
            QObject::connect(tile, &TapTile::clicked, w, [] {});
            l->addWidget(tile);
        }) << QString();
        QTest::newRow("group box") << Build([](QWidget *w, QVBoxLayout *l) {
            // QGroupBox has a clicked() signal too, but a box that is not checkable does not react
            // to taps, so having such a signal must not be enough for a report.
            auto *box = new QGroupBox(u"Account"_s, w);
            box->setObjectName(u"plain-box"_s);
            l->addWidget(box);
        }) << QString();
        QTest::newRow("unheard tap widget") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *tile = new TapTile(u"Table 2"_s, w);
            tile->setObjectName(u"table-2"_s);
            l->addWidget(tile);
        }) << u"button table-2 (TapTile) in case-window answers nothing"_s;
        QTest::newRow("filter opens a dialog") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"Open"_s, w);
            // The filter's parent is the button, so it lives as long as the events it has to
            // catch.
            b->installEventFilter(new OpensDialog(b));
            l->addWidget(b);
        }) << QString();
        QTest::newRow("filter changes the screen") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *label = new QLabel(u"Idle"_s, w);
            auto *b = new QPushButton(u"Change"_s, w);
            b->installEventFilter(new ChangesText(label, b));
            l->addWidget(label);
            l->addWidget(b);
        }) << QString();
        QTest::newRow("covered") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"Hidden"_s, w);
            b->setObjectName(u"under-panel"_s);
            // The button is connected, so being covered is the only fault left to report.
            QObject::connect(b, &QPushButton::clicked, w, [] {});
            l->addWidget(b);
            auto *panel = new QLabel(w);
            panel->setObjectName(u"panel"_s);
            panel->setAutoFillBackground(true);
            // The button gets its place from the layout only when the window is shown, so the
            // panel can be laid over it only afterwards, from the event loop.
            QTimer::singleShot(0, panel, [panel, b] {
                // The panel reaches 4 pixels past the button on each side: a button of 100 by 24
                // gets a panel of 108 by 32, and the tap on its middle cannot miss it.
                panel->setGeometry(b->geometry().adjusted(-4, -4, 4, 4));
                panel->raise();
                panel->show();
            });
        }) << u"button under-panel (QPushButton \"Hidden\") in case-window is out of reach: a tap on its middle lands on panel (QLabel)"_s;
        QTest::newRow("under a page") << Build([](QWidget *w, QVBoxLayout *l) {
            auto *b = new QPushButton(u"Below"_s, w);
            QObject::connect(b, &QPushButton::clicked, w, [] {});
            l->addWidget(b);
            auto *page = new QLabel(u"A page over the screen"_s, w);
            page->setAutoFillBackground(true);
            QTimer::singleShot(0, page, [page, w] {
                // The page covers the whole window, not one button. What lies below is then a
                // screen left behind, and its buttons are not reported as out of reach.
                page->setGeometry(w->rect());
                page->raise();
            });
        }) << QString();
    }

    void check()
    {
        QFETCH(Build, build);
        QFETCH(QString, reported);
        // Each case's names differ, so that buttons judged in an earlier case do not hide these.
        QWidget window;
        window.setObjectName(u"case-window"_s);
        auto *layout = new QVBoxLayout(&window);
        build(&window, layout);
        window.resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets the zero timers of the cases run and the layout settle before anything is judged.
        QTest::qWait(20);
        // No window is passed in, so anything an earlier row left open could be judged as well;
        // the loop below closes it.
        const QStringList faults = WalkButtons::deadButtons();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != &window && top->isVisible())
                top->close(); // what a tap opened
        if (reported.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        } else {
            // The count is checked first: it rules out extra faults, and first() must not be
            // called on an empty list.
            QCOMPARE(faults.size(), 1);
            // Only a part is compared, so a row may give just the name, as "button grouped" does,
            // or the whole sentence.
            QVERIFY2(faults.first().contains(reported), qPrintable(faults.first()));
        }
    }
};

QTEST_MAIN(TestWalkButtons)
#include "tst_walk_buttons.moc"
