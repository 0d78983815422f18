// The kanban page and the card dialog on screen, against the fake back-office over TLS: the
// columns drawn from the board, drops accepted only where the dragTo rules allow, the card
// dialog's header colour, its GRAVAR, and the answer it closes with.
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/service/velmora_service.h"
#include "kanban/ui/kanban_card_dialog.h"
#include "kanban/ui/kanban_screen.h"
#include "kanban_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Drives a KanbanScreen or a lone KanbanCardDialog with synthetic drags, clicks and typed text,
// then compares the screen with what the fake server stored and was asked. Tests of the screen
// call start(), wait for a column or card to be drawn and for loading to end, and act after that,
// since a busy board refuses drops. Several switch off the periodic refresh so a reload cannot
// fall between an action and its check. Tests of the dialog build a card from little more than its
// identifier and let the dialog read the rest.
class TestKanbanScreen : public QObject, private KanbanFixture
{
    Q_OBJECT

    // Sends a drag of a card onto a widget; answers whether the widget took it.
    static bool dragOnto(QWidget *target, const QString &cardId, bool drop)
    {
        // The drag carries the card's identifier as UTF-8 under the board's own format. The object
        // may live on the stack because both events are delivered synchronously, before this
        // function returns.
        QMimeData mime;
        mime.setData(u"application/x-velmora-kanban-card"_s, cardId.toUtf8());
        const QPoint at(target->width() / 2, target->height() - 10);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // As in a real drag, no drop follows an entry that was refused. With drop false the answer
        // is that of the entry alone and nothing is moved.
        if (!enter.isAccepted() || !drop)
            return enter.isAccepted();
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        return dropEvent.isAccepted();
    }

private Q_SLOTS:
    void initTestCase() { KanbanFixture::initTestCase(); }
    void init() { KanbanFixture::init(); }
    void cleanup() { KanbanFixture::cleanup(); }

    void boardAndDrops()
    {
        KanbanScreen screen(service, session());
        screen.resize(1366, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget *>(u"kanban-column-doing"_s), 5000);
        QVERIFY(screen.findChild<QWidget *>(u"kanban-column-color-backlog"_s));
        QVERIFY(screen.findChild<QWidget *>(u"kanban-card-"_s + Email));
        // The columns can be on screen while the board is still loading, so the drags wait for the
        // load to end.
        QTRY_VERIFY(!screen.state()->loading);
        // "todo" may go to "doing" and "backlog"; not to "review", nor stay where it is.
        QVERIFY(!dragOnto(screen.findChild<QWidget *>(u"kanban-column-review"_s), Email, false));
        QVERIFY(!dragOnto(screen.findChild<QWidget *>(u"kanban-column-todo"_s), Email, false));
        // Set by hand to stand for a running write. The same card and column are accepted once it
        // is cleared, so the flag alone makes the difference.
        screen.state()->busy = true;
        QVERIFY(!dragOnto(screen.findChild<QWidget *>(u"kanban-column-doing"_s), Email, false));
        screen.state()->busy = false;
        QVERIFY(dragOnto(screen.findChild<QWidget *>(u"kanban-column-doing"_s), Email, true));
        // Looks at the server's copy, so a card moved only on screen would not pass.
        QTRY_COMPARE_WITH_TIMEOUT(kanban.columnOf(Email), u"doing"_s, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->busy && !screen.state()->loading, 5000);
        // Counted after the write and the reload have ended, from the board as read again.
        QCOMPARE(screen.state()->column(u"doing"_s)->cards().size(), 3);
        // The three refused drags and the accepted one together sent a single move.
        QVERIFY(server->requestsFor(u"Kanban.Move"_s).size() == 1);
    }

    // A card's move, a column's colour and a new card against every shape of reply: the server's
    // failure leaves the board as it was and shows the server's words in the banner (a new card
    // keeps its identifier for the next try); a reply without its confirmation is no write; a card
    // whose stored text reads "Erro: …", a negative flag or a neutral message beside the
    // confirmation are written.
    void aBoardWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Kanban.Move"_s, u"Kanban.Column.Color"_s, u"Kanban.Create"_s});
    }
    void aBoardWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool move = write == "Kanban.Move"_L1;
        const bool create = write == "Kanban.Create"_L1;
        // Installed before the screen starts, for the write under test, so the board itself still
        // loads normally.
        WriteShapes::install(*server, write, kind);
        KanbanScreen screen(service, session());
        screen.resize(1366, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget *>(u"kanban-card-"_s + Email), 5000);
        QTRY_VERIFY(!screen.state()->loading);
        // A refresh during the test could reload the board and disturb the error and the state
        // checked below.
        screen.state()->setRefreshMinutes(0);
        // The colour and the number of cards before the write, to be compared again if the reply
        // is refused.
        const QString colour = kanban.columnColor(u"todo"_s);
        const int cards = kanban.cardCount();
        if (move) {
            auto *tile = screen.findChild<QWidget *>(u"kanban-card-"_s + Email);
            // The first entry of the menu is "Pedidos", the title of "backlog", which is where a
            // confirmed move has to end.
            tile->findChild<QToolButton *>(u"kanban-move"_s)->menu()->actions().at(0)->trigger();
        } else if (create) {
            auto *key = screen.findChild<QPushButton *>(u"kanban-create"_s);
            QTRY_VERIFY(key->isEnabled());
            QTest::mouseClick(key, Qt::LeftButton);
        } else {
            // Replaces the colour picker with a coroutine that answers at once, so no window
            // opens. The returned task is dropped on purpose: it starts running when called, and
            // the waits below follow it through the request and the busy flag.
            screen.state()->setColorDialog(
                [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return u"#112233"_s; });
            (void)screen.state()->changeBoardColor(*screen.state()->column(u"todo"_s));
        }
        // The request is awaited before the flags, which may still be down just before the write
        // begins.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(write).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->busy && !screen.state()->loading, 5000);
        // No value stands for a reply that counts as success; otherwise these are the words the
        // banner has to contain.
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"O servidor não confirmou a operação. Atualize antes de repetir."_s);
        if (!shown) {
            QVERIFY2(!screen.state()->error, qPrintable(screen.state()->error.value_or(QString())));
            if (move) {
                QCOMPARE(kanban.columnOf(Email), u"backlog"_s);
            } else if (create) { // the new card, opened in its dialog
                QCOMPARE(kanban.cardCount(), cards + 1);
                KanbanCardDialog *dialog = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT((dialog = screen.findChild<KanbanCardDialog *>()) && dialog->isVisible(),
                                         5000);
                // The card in the dialog has the identifier sent as Query, so the dialog belongs
                // to the card this request created.
                QCOMPARE(dialog->state()->card().id(), server->requestsFor(write).first().job.value(u"Query"_s));
                // Closes the dialog that the creation opened, so it is not left waiting when the
                // screen is destroyed.
                dialog->finishWithChanged();
            } else {
                QCOMPARE(kanban.columnColor(u"todo"_s), u"#112233"_s);
            }
            return;
        }
        QVERIFY(screen.state()->error);
        // The server's words must be there without any "<", so markup in a reply does not reach
        // the person reading.
        QVERIFY2(screen.state()->error->contains(*shown) && !screen.state()->error->contains(u'<'),
                 qPrintable(*screen.state()->error));
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget *>(u"kanban-error"_s)->isVisible(), 5000);
        const QString banner = screen.findChild<QWidget *>(u"kanban-error"_s)->findChild<QLabel *>()->text();
        QVERIFY2(banner.contains(*shown), qPrintable(banner));
        // Column, colour and count are all checked whichever write was refused, so a side effect
        // on another part of the board would show too.
        QCOMPARE(kanban.columnOf(Email), u"todo"_s);
        QCOMPARE(kanban.columnColor(u"todo"_s), colour);
        QCOMPARE(kanban.cardCount(), cards);
        if (create) {
            // The identifier kept for the next try is the one already sent. Repeating the creation
            // under it lets both attempts refer to one card.
            QCOMPARE(screen.state()->pendingCardId.value_or(QString()),
                     server->requestsFor(write).first().job.value(u"Query"_s));
            QTRY_COMPARE(screen.findChild<QPushButton *>(u"kanban-create"_s)->text(), vlTr(u"CONFIRMAR CRIAÇÃO"_s));
        }
    }

    // "Mover cartão" lists the allowed columns by title; a failed creation asks to confirm it.
    void moveMenuAndCreateConfirmation()
    {
        KanbanScreen screen(service, session());
        screen.resize(1366, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget *>(u"kanban-card-"_s + Email), 5000);
        QTRY_VERIFY(!screen.state()->loading);
        auto *tile = screen.findChild<QWidget *>(u"kanban-card-"_s + Email);
        auto *move = tile->findChild<QToolButton *>(u"kanban-move"_s);
        // A tool button can exist without a menu, so both are checked before the menu is used.
        QVERIFY(move && move->menu());
        QStringList titles;
        for (QAction *action : move->menu()->actions())
            titles.append(action->text());
        // Order counts as well as content: the next step triggers entry 0 and expects the card in
        // "backlog".
        QCOMPARE(titles, (QStringList{u"Pedidos"_s, u"Em curso"_s}));
        move->menu()->actions().at(0)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(kanban.columnOf(Email), u"backlog"_s, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->busy && !screen.state()->loading, 5000);

        // No automatic refresh from here: a tick landing on the tap would hold the button.
        screen.state()->setRefreshMinutes(0);
        auto *create = screen.findChild<QPushButton *>(u"kanban-create"_s);
        QCOMPARE(create->text(), vlTr(u"CRIAR"_s));
        QTRY_VERIFY(create->isEnabled() && !screen.state()->busy && !screen.state()->loading);
        // The creation is answered with a fault, which leaves its outcome open for the screen;
        // that is why the key then asks for confirmation.
        server->failOn(u"Kanban.Create"_s, 1, FakeSoapReply::fault(u"Servidor ocupado"_s));
        QTest::mouseClick(create, Qt::LeftButton);
        // The kept identifier appears once the creation has been tried, and busy falls when it
        // ends, so the two together mark the failed attempt.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->busy && screen.state()->pendingCardId, 5000);
        QTRY_COMPARE(create->text(), vlTr(u"CONFIRMAR CRIAÇÃO"_s));
        // The key's text may be drawn while the write is still on its way; the banner comes
        // with the drawing that follows its failure.
        auto *banner = screen.findChild<QWidget *>(u"kanban-error"_s);
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 5000);
    }

    void dataTabReadFailureAndRetry()
    {
        // The payload is valid JSON but an array, not an object with the card's fields, so the
        // dialog reports invalid data.
        server->setHandler(u"Kanban.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Payload"_s, u"[1]"_s}}});
        });
        KanbanObject data;
        data.insert(u"id"_s, Email);
        KanbanCardDialog dialog(KanbanService(service, session()), KanbanCard(data, {}), {});
        dialog.show();
        QPushButton *retry = nullptr;
        // The search runs again at each poll because the button comes into view only after the
        // read has failed. Hidden buttons are found by findChildren too, hence the check on
        // visibility.
        QTRY_VERIFY_WITH_TIMEOUT((retry = [&dialog]() -> QPushButton * {
                                     for (QPushButton *b : dialog.findChildren<QPushButton *>())
                                         if (b->text() == vlTr(u"Tentar novamente"_s) && b->isVisible())
                                             return b;
                                     return nullptr;
                                 }()),
                                 5000);
        bool shown = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            shown = shown || (label->isVisible() && label->text() == vlTr(u"Dados Kanban inválidos"_s));
        QVERIFY(shown);
        // With no data read there is nothing to save, so GRAVAR stays off until a read succeeds.
        QVERIFY(!dialog.saveButton()->isEnabled());
        kanban.install(*server); // the server answers properly again
        QTest::mouseClick(retry, Qt::LeftButton);
        // The field turning up shows that the second read was accepted and the form drawn.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QLineEdit *>(u"kanban-field-label"_s), 5000);
    }

    // A new card, made with CRIAR, has no colour of its own: its dialog's header and its band on
    // the board read one colour.
    void aNewCardReadsOneColourOnTheBoardAndInItsDialog()
    {
        KanbanScreen screen(service, session());
        screen.resize(1366, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QWidget *>(u"kanban-card-"_s + Email), 5000);
        QTRY_VERIFY(!screen.state()->loading);
        screen.state()->setRefreshMinutes(0);
        auto *create = screen.findChild<QPushButton *>(u"kanban-create"_s);
        QTRY_VERIFY(create->isEnabled() && !screen.state()->busy);
        QTest::mouseClick(create, Qt::LeftButton);
        KanbanCardDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = screen.findChild<KanbanCardDialog *>()) && dialog->isVisible(), 5000);
        // The identifier, and the bar's style below, are copied while the dialog is open, so
        // nothing is read from it after it has closed.
        const QString id = dialog->state()->card().id();
        QWidget *bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = dialog->findChild<QWidget *>(u"kanban-card-icon-bar"_s)), 5000);
        const QString inDialog = bar->styleSheet();
        dialog->finishWithChanged();
        QWidget *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = screen.findChild<QWidget *>(u"kanban-card-"_s + id)), 5000);
        QString band;
        // "background:" has eleven characters, so from "background:#ff6347;border:0" the first
        // part up to the semicolon is taken and "#ff6347" is left. Frames whose style starts
        // otherwise are passed over.
        for (QFrame *frame : tile->findChildren<QFrame *>())
            if (frame->styleSheet().startsWith(u"background:"_s))
                band = frame->styleSheet().section(u';', 0, 0).mid(11);
        // Needed before the comparison: any string contains the empty string, so a band that was
        // not found would pass unnoticed.
        QVERIFY(!band.isEmpty());
        QVERIFY2(inDialog.contains(band, Qt::CaseInsensitive), qPrintable(inDialog + u" / "_s + band));
    }

    void cardDialogColourSaveAndAnswer()
    {
        KanbanObject data;
        data.insert(u"id"_s, Email);
        data.insert(u"color"_s, u"Tomato"_s);
        auto *dialog = new KanbanCardDialog(KanbanService(service, session()), KanbanCard(data, u"todo"_s), {});
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QLineEdit *>(u"kanban-field-label"_s), 5000);
        QWidget *bar = dialog->findChild<QWidget *>(u"kanban-card-icon-bar"_s);
        QVERIFY(bar);
        // The stored name "Tomato" has to be drawn as its hexadecimal value.
        QVERIFY(bar->styleSheet().contains(u"#ff6347"_s));
        QVERIFY(dialog->saveButton()->isEnabled());
        // The colour field's list: choosing Gold repaints the bar at once.
        VlValueList *colour = nullptr;
        // The list is recognised by its current value, "Tomato", the colour given to this card
        // above.
        for (VlValueList *list : dialog->findChildren<VlValueList *>())
            if (list->value() == u"Tomato"_s)
                colour = list;
        QVERIFY(colour);
        // The returned task is kept in a variable while the picker is open, because the test
        // itself filters and picks before the choice can finish.
        auto choosing = colour->choose();
        QTRY_VERIFY(colour->openDialog() && colour->openDialog()->isVisible());
        colour->openDialog()->setFilterText(u"Gold"_s);
        // The position is looked up among the labels left by the filter, so it is valid for pick()
        // only while that filter stands. The exact label "Gold" is sought, not the first entry.
        colour->openDialog()->pick(int(colour->openDialog()->visibleLabels().indexOf(u"Gold"_s)));
        QTRY_VERIFY(!colour->openDialog());
        // The editor holds the upper-case form that is later saved, while the bar's style uses
        // lower case; each check follows its own form.
        QCOMPARE(dialog->state()->editors.value(u"color"_s), u"#FFD700"_s);
        QTRY_VERIFY(bar->styleSheet().contains(u"#ffd700"_s));
        // GRAVAR sends the changes; the editors then show the server's values.
        auto *label = dialog->findChild<QLineEdit *>(u"kanban-field-label"_s);
        label->setText(u"Migração de e-mail"_s);
        // setText() does not emit textEdited, which Qt reserves for typing, so the signal is sent
        // by hand to have the dialog treat the text as edited.
        Q_EMIT label->textEdited(label->text());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Save"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        // Both edits must arrive with the single save: the typed label and the colour chosen
        // earlier.
        QCOMPARE(kanban.value(Email, u"label"_s), u"Migração de e-mail"_s);
        QCOMPARE(kanban.value(Email, u"color"_s), u"#FFD700"_s);
        QVERIFY(dialog->state()->changedFlag);
        // CANCELAR answers the changed flag.
        dialog->finishWithChanged();
        // The signal must come once; a second one would mean that the dialog answered twice.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        delete dialog;
    }

    // A character that cannot be sent, pasted into a card field: GRAVAR sends nothing and the
    // dialog's banner names the character in the interface language; the typed text stays.
    void unsendableCharacterIsShownOnSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0x1D, pt-PT") << u"Migra\u001Dção"_s << u"pt-PT"_s
                                     << u"Um dos valores contém um carácter que não pode ser enviado (U+001D). "
                                        u"Retire-o e tente novamente."_s;
        QTest::newRow("0x0B, en-GB") << u"Migração\u000B2"_s << u"en-GB"_s
                                     << u"One of the values contains a character that cannot be sent (U+000B). "
                                        u"Remove it and try again."_s;
    }
    void unsendableCharacterIsShownOnSave()
    {
        QFETCH(QString, typed);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        PosLocaleController::useConfiguredCode(language);
        // Runs even when a failed check leaves the function early, so the chosen language cannot
        // leak into later tests. Declared before the dialog, it acts after the dialog is
        // destroyed.
        auto restore = qScopeGuard([] { PosLocaleController::followDevice(); });
        KanbanObject data;
        data.insert(u"id"_s, Email);
        KanbanCardDialog dialog(KanbanService(service, session()), KanbanCard(data, u"todo"_s), {});
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QLineEdit *>(u"kanban-field-label"_s), 5000);
        auto *label = dialog.findChild<QLineEdit *>(u"kanban-field-label"_s);
        label->setText(typed);
        Q_EMIT label->textEdited(label->text());
        // Counted after the form has been read and just before the click, so the reads made on
        // opening are not mistaken for a save.
        const qsizetype before = server->requests().size();
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(vlShown<QLabel>(&dialog, u"kanban-card-error"_s), 5000);
        auto *banner = dialog.findChild<QLabel *>(u"kanban-card-error"_s);
        QCOMPARE(banner->text(), shown);
        // Plain text keeps the label from interpreting anything in the message as markup.
        QCOMPARE(banner->textFormat(), Qt::PlainText);
        // Gives a request that was wrongly sent time to reach the server before the count is
        // compared.
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), before);
        QVERIFY(server->requestsFor(u"Kanban.Save"_s).isEmpty());
        QVERIFY(!dialog.state()->busy);
        // The field is looked up again rather than reused, so the check holds even if the form was
        // redrawn with the error.
        QCOMPARE(dialog.findChild<QLineEdit *>(u"kanban-field-label"_s)->text(), typed);
    }

    void unchangedDialogAnswersNo()
    {
        KanbanObject data;
        data.insert(u"id"_s, u"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a11"_s);
        KanbanCardDialog dialog(KanbanService(service, session()), KanbanCard(data, {}), {});
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        // The dialog is closed once its waiting widget exists, before any field was edited or
        // saved.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QWidget *>(u"kanban-wait"_s), 5000);
        dialog.finishWithChanged();
        // With nothing changed the answer is Rejected, the counterpart of the Accepted that
        // follows a save.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestKanbanScreen)
#include "tst_kanban_screen.moc"
