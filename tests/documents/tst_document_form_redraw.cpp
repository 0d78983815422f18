// The document form drawn again while the user works in it, against the stateful fake
// back-office over TLS: keys typed while the opening replies arrive one by one all land, in
// order, in the field that had focus, with its cursor and selection kept; GRAVAR and FINALIZAR
// check the fields of the complementary tab shown; the line creator stands above the lines, its
// controls apart from one another at every width.
#include "document_form_fixture.h"
#include "test_helpers.h"

#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/documents_widgets.h"
#include "foundation/formats/vl_plain_tool_tip.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// Every read the form makes when it opens, answered late: the lookups come one after another.
const QStringList kOpeningReads =
    DocumentTest::openingLookups() +
    QStringList{u"Document.Read"_s,       u"Document.Line.Query"_s,      u"Document.Context.Read"_s,
                u"Document.Tax.Query"_s,  u"Document.Seal.Query"_s,      u"Document.Payment.Query"_s,
                u"Document.File.Query"_s, u"Document.Duplicate.Query"_s, u"Document.Import.Query"_s};

} // namespace

class TestDocumentFormRedraw : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    VlDocumentFormArgs args57() { return argsFor(DocumentTest::rowOf({u"Documento"_s, u"57"_s}), false); }

    static bool loaded(VlDocumentFormState *state)
    {
        return state->companyHeader().has_value() && state->lines().size() == 2 && !state->contextRows().isEmpty() &&
               !state->value(u"Data"_s).isEmpty();
    }
    static bool ready(VlDocumentFormState *state)
    {
        // Generous: a sanitizer build on a loaded machine reads the form's thirty replies slowly.
        return QTest::qWaitFor([&] { return loaded(state); }, 20000);
    }

    // The form on document 57, shown in an active window.
    std::unique_ptr<VlDocumentFormDialog> openForm(int width = 1280)
    {
        auto form = std::make_unique<VlDocumentFormDialog>(args57());
        form->resize(width, 900);
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        return form;
    }

    // One key to whatever has the focus now, as a keyboard does; false when nothing has it.
    static bool type(QWidget *window, QChar key)
    {
        QWidget *target = window->focusWidget();
        if (!target)
            return false;
        QTest::keyClick(target, key.toLatin1());
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() { setUpDocuments(); }

    void cleanup() { tearDownDocuments(); }

    // ---------------------------------------------------------------- typing while replies arrive

    // The form opens with every reply late; the user types in the creator's description while
    // the replies land one by one and each draws the form again.
    void keysTypedWhileRepliesArriveAllLand()
    {
        // The lookups are read one after another; the document's own reads land spread out, late
        // enough that a slow machine (a sanitizer build under load) still has them land while
        // the user types.
        int spread = 300;
        for (const QString &action : kOpeningReads) {
            const bool lookup =
                action.startsWith(u"Lookup."_s) || action == u"DebtReceipt.Lookup"_s || action == u"Company.Header"_s;
            server.failOn(action, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, lookup ? 20 : spread));
            if (!lookup)
                spread += 45;
        }
        auto form = openForm();
        QVERIFY(form);
        auto *field = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        QVERIFY(field);
        field->setFocus();
        QCOMPARE(form->focusWidget(), field);

        // The user goes on typing until every reply has landed.
        const QString words = u"Bolo de arroz caseiro com canela e limao "_s;
        QString text;
        QSet<QLineEdit *> drawn{field};
        QString lost;
        for (int i = 0; text.size() < words.size() || !loaded(form->state()); ++i) {
            QVERIFY2(i < 2000, "the form never became ready");
            const QChar key = words.at(i % words.size());
            text.append(key);
            if (!type(form.get(), key))
                lost.append(key);
            QTest::qWait(12);
            drawn.insert(form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s));
        }
        QTest::qWait(20);
        // The replies drew the field again several times while it was typed in.
        QVERIFY2(drawn.size() >= 4, qPrintable(QString::number(drawn.size())));
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        QCOMPARE(form->state()->value(u"LinhaDescricao"_s), text);
        auto *now = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        QCOMPARE(now->text(), text);
        QCOMPARE(form->focusWidget(), now);
        QCOMPARE(now->cursorPosition(), int(text.size()));
    }

    // A reply held while the caret stands inside the text, or while part of it is selected: once
    // released and drawn, the next key goes where the caret was, or replaces the selection.
    void cursorAndSelectionSurviveARedraw()
    {
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(ready(form->state()));
        auto *field = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        field->setFocus();
        QTest::keyClicks(field, u"Pao forma"_s);
        field->setCursorPosition(3);

        const auto releaseOne = [&] {
            const int drawnBefore = int(server.requestsFor(u"Document.Seal.Query"_s).size());
            server.failOn(u"Document.Seal.Query"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 60));
            auto *before = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
            (void)form->state()->_loadSeals();
            QTRY_COMPARE(int(server.requestsFor(u"Document.Seal.Query"_s).size()), drawnBefore + 1);
            QTRY_VERIFY(form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s) != before);
        };
        releaseOne();
        QVERIFY(type(form.get(), u'X'));
        QCOMPARE(form->state()->value(u"LinhaDescricao"_s), u"PaoX forma"_s);

        auto *drawn = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        drawn->setSelection(5, 5); // "forma", the caret at its end
        releaseOne();
        drawn = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        QCOMPARE(form->focusWidget(), drawn);
        QCOMPARE(drawn->selectedText(), u"forma"_s);
        QCOMPARE(drawn->cursorPosition(), 10);
        QVERIFY(type(form.get(), u'Y'));
        QCOMPARE(form->state()->value(u"LinhaDescricao"_s), u"PaoX Y"_s);

        // A selection made backwards keeps its caret at its start.
        drawn = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        drawn->setSelection(4, -4);
        releaseOne();
        drawn = form->findChild<QLineEdit *>(u"input-LinhaDescricao"_s);
        QCOMPARE(drawn->selectedText(), u"PaoX"_s);
        QCOMPARE(drawn->cursorPosition(), 0);
    }

    // The notes of the DADOS tab keep their caret across a redraw too.
    void notesKeepTheirCaret()
    {
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(ready(form->state()));
        form->state()->setTabKey(2);
        form->renderNow();
        auto *notes = form->findChild<QPlainTextEdit *>(u"input-Observacoes"_s);
        QVERIFY(notes);
        notes->setFocus();
        QTest::keyClicks(notes, u"Entregar de manha"_s);
        QTextCursor cursor = notes->textCursor();
        cursor.setPosition(8);
        notes->setTextCursor(cursor);
        form->state()->setTabKey(2); // a change of the state: drawn again on the next turn
        QTRY_VERIFY(form->findChild<QPlainTextEdit *>(u"input-Observacoes"_s) != notes);
        notes = form->findChild<QPlainTextEdit *>(u"input-Observacoes"_s);
        QCOMPARE(form->focusWidget(), notes);
        QVERIFY(type(form.get(), u'!'));
        QCOMPARE(form->state()->value(u"Observacoes"_s), u"Entregar! de manha"_s);
    }

    // ---------------------------------------------------------------- the checks of the tab shown

    void tabFieldsCheckedOnSaveAndFinalise_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString time = u"Use uma hora válida (hh:mm)"_s;
        const QString date = u"Use uma data válida (aaaa-mm-dd)"_s;
        for (const QString &button : {u"action-save"_s, u"action-close"_s}) {
            const QByteArray b = button.toUtf8();
            QTest::newRow(QByteArray(b + " departure time").constData())
                << button << 2 << u"Hora_Carga"_s << u"25:99"_s << time;
            QTest::newRow(QByteArray(b + " delivery date").constData())
                << button << 3 << u"Data_Entrega"_s << u"2024-13-45"_s << date;
            QTest::newRow(QByteArray(b + " delivery time").constData())
                << button << 4 << u"Hora_Entrega"_s << u"9:5"_s << time;
            QTest::newRow(QByteArray(b + " departure date").constData())
                << button << 7 << u"Data_Carga"_s << u"2024-02-30"_s << date;
            QTest::newRow(QByteArray(b + " payment date").constData())
                << button << 13 << u"Pagamento_Data"_s << u"31/02/2024"_s << date;
            QTest::newRow(QByteArray(b + " instalments start").constData())
                << button << 8 << u"Duplicata_Inicio"_s << u"2024-1-5"_s << date;
            QTest::newRow(QByteArray(b + " due date").constData())
                << button << 10 << u"Data_Vencimento"_s << u""_s << u"Obrigatório"_s;
        }
        // A panel that is not shown is not checked.
        QTest::newRow("action-save payment date elsewhere")
            << u"action-save"_s << 2 << u"Pagamento_Data"_s << u"31/02/2024"_s << QString();
    }
    void tabFieldsCheckedOnSaveAndFinalise()
    {
        QFETCH(QString, button);
        QFETCH(int, tab);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(ready(form->state()));
        form->state()->setTabKey(tab);
        form->state()->setValue(key, text);
        form->renderNow();
        const QString action = button == u"action-save"_s ? u"Document.Update"_s : u"Document.Close"_s;
        const qsizetype sentBefore = server.requestsFor(action).size();
        form->findChild<QPushButton *>(button)->click();
        if (message.isEmpty()) {
            QTRY_COMPARE(server.requestsFor(action).size(), sentBefore + 1);
            QVERIFY(!form->state()->fieldErrors().contains(key));
            return;
        }
        QTRY_VERIFY(vlShown<QLabel>(form.get(), u"field-error-"_s + key));
        QCOMPARE(form->findChild<QLabel *>(u"field-error-"_s + key)->text(), vlTr(message));
        QCOMPARE(form->state()->fieldErrors().keys(), QStringList{key});
        QTest::qWait(50);
        QCOMPARE(server.requestsFor(action).size(), sentBefore);
        QVERIFY(!form->state()->busy());
    }

    // ---------------------------------------------------------------- layout

    // Title, line creator, lines table: the creator is at hand above a long list.
    void creatorStandsAboveTheLines()
    {
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(ready(form->state()));
        form->renderNow();
        QWidget *main = form->findChild<QWidget *>(u"main-tab"_s);
        QVERIFY(main);
        const auto top = [main](const QString &name) {
            QWidget *w = main->findChild<QWidget *>(name);
            return w ? w->mapTo(main, QPoint(0, 0)).y() : -1;
        };
        // Read once the layout has placed them.
        QTRY_VERIFY(top(u"line-actions-1"_s) > 0);
        QVERIFY(top(u"document-header"_s) >= 0);
        QVERIFY(top(u"line-creator-title"_s) > top(u"document-header"_s));
        QVERIFY(top(u"line-creator"_s) > top(u"line-creator-title"_s));
        QVERIFY(top(u"lines-table"_s) > top(u"line-creator"_s));
        QVERIFY(top(u"line-actions-1"_s) > top(u"lines-table"_s));
    }

    // The creator's controls each have their own place, within the creator, on a wide window and
    // on windows narrower than the form (which then scrolls sideways); the article field is wide
    // enough for a usual reference.
    void creatorControlsStayApart_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("1180") << 1180;
        QTest::newRow("narrow") << 760;
    }

    void creatorControlsStayApart()
    {
        QFETCH(int, width);
        auto form = openForm(width);
        QVERIFY(form);
        QVERIFY(ready(form->state()));
        form->renderNow();
        const auto creator = [&form] { return form->findChild<QWidget *>(u"line-creator"_s); };
        QTRY_VERIFY(creator() && creator()->width() > 0 && creator()->findChild<QWidget *>(u"line-clear"_s) &&
                    creator()->findChild<QWidget *>(u"line-clear"_s)->mapTo(creator(), QPoint()).x() > 0);
        QWidget *box = creator();
        QList<QWidget *> controls;
        for (const QString &key : {u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaQuantidade"_s,
                                   u"LinhaPreco"_s, u"LinhaDesconto"_s})
            controls.append(box->findChild<QLineEdit *>(u"input-"_s + key));
        for (const QString &name : {u"lookup-LinhaIVA"_s, u"line-product-search"_s, u"line-create"_s, u"line-clear"_s})
            controls.append(box->findChild<QWidget *>(name));
        QList<QRect> places;
        for (QWidget *control : std::as_const(controls)) {
            QVERIFY(control);
            QVERIFY2(control->isVisibleTo(box), qPrintable(control->objectName()));
            const QRect place(control->mapTo(box, QPoint()), control->size());
            QVERIFY2(box->rect().contains(place), qPrintable(control->objectName()));
            places.append(place);
        }
        for (qsizetype a = 0; a < places.size(); ++a)
            for (qsizetype b = a + 1; b < places.size(); ++b)
                QVERIFY2(!places.at(a).intersects(places.at(b)),
                         qPrintable(controls.at(a)->objectName() + u" / "_s + controls.at(b)->objectName()));
        auto *product = box->findChild<QLineEdit *>(u"input-LinhaProduto"_s);
        QVERIFY(product->width() > product->fontMetrics().horizontalAdvance(u"PAO-ALENTEJANO"_s) + 16);
    }

    // ---------------------------------------------------------------- outside text

    // A description from the server shows in a tooltip as the characters it holds.
    void toolTipsShowServerTextPlainly()
    {
        const QString marked = u"<img src=\"file:///etc/passwd\"><b>Vendedor</b>"_s;
        QTableWidgetItem *item = DocumentsWidgets::textItem(marked);
        QCOMPARE(item->toolTip(), vlPlainToolTip(marked));
        QVERIFY(item->toolTip().contains(u"&lt;img"_s));
        delete item;

        server.setHandler(u"Lookup.DocumentType"_s, [marked](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Tipo"_s, u"FT"_s}, {u"Descricao"_s, marked}}});
        });
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(ready(form->state()));
        form->renderNow();
        auto *type = form->findChild<QLabel *>(u"lookup-Tipo"_s);
        QVERIFY(type);
        QCOMPARE(type->toolTip(), vlPlainToolTip(marked));
    }
};

QTEST_MAIN(TestDocumentFormRedraw)
#include "tst_document_form_redraw.moc"
