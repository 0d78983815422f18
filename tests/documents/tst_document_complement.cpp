// The document form's complementary view against the stateful fake back-office over TLS: the
// tab row, the totals summary, AGORA, the AEAT rule, the map, and the panels that write
// (seals, payments, commands, instalments) or only list (taxes, import records).
#include "document_form_fixture.h"
#include "test_helpers.h"

#include "documents/customer_document_aeat.h"
#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/ui/vl_snack_bar.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

using DocumentTest::kNow;
using DocumentTest::rowOf;

// The refusal travels as ordinary row data: the reply itself is well formed and carries Erro "1"
// with its text. Passed to failOn it answers a limited number of requests; returned from a handler
// it answers each request until the handler is replaced.
FakeSoapReply errorRow(const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, u"REFUSED"_s}}});
}

// Document 57 with the customer's address chosen.
FakeRow document57()
{
    // The qualifier is needed: this function has the same name as the one in DocumentTest, so an
    // unqualified call would find itself and recurse without end.
    FakeRow header = DocumentTest::document57();
    // With an address chosen the map has a street to show from the start; mapShowsOnlyOnItsTab
    // relies on it before it switches to an address without one.
    header.append({u"Codigo_Morada"_s, u"1"_s});
    return header;
}

// The texts of a table's cells, row by row.
QList<QStringList> tableTexts(QTableWidget *table)
{
    // The result holds plain strings, so a whole table can be compared in one QCOMPARE and a
    // failure in any cell, missing row or extra column shows up.
    QList<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        // QTableWidget returns null for a cell that was never given an item. Such a cell is read
        // as an empty string, so the comparisons below can't tell it from a cell whose item has
        // empty text.
        for (int c = 0; c < table->columnCount(); ++c)
            row.append(table->item(r, c) ? table->item(r, c)->text() : QString());
        rows.append(row);
    }
    return rows;
}

} // namespace

// Each slot follows the same path: openState() or openForm() yields document 57 with its reads
// finished, the test sets values or clicks, and the outcome is checked in the state, in the
// redrawn widgets and in the requests the fake server recorded. Calls made through vlRun have
// finished when the next line runs; clicks start work that goes on in the event loop, so those are
// followed by QTRY checks.
class TestDocumentComplement : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    VlDocumentFormArgs args57() { return argsFor(rowOf({u"Documento"_s, u"57"_s, u"Entidade"_s, u"300"_s}), false); }

    // Document 57 with its reads done.
    bool ready(VlDocumentFormState *state)
    {
        // qWaitFor keeps the event loop turning while it polls, which the replies need in order to
        // arrive, and gives false after five seconds. The condition asks for exactly two lines, so
        // a test that changes the lines of document 57 must do it after opening. The tax reads are
        // counted on the server and not in the state, so requests made earlier and not cleared
        // count too.
        return QTest::qWaitFor(
            [&] {
                return state->companyHeader().has_value() && state->lines().size() == 2 &&
                       !state->contextRows().isEmpty() && !state->customerAddresses().isEmpty() &&
                       server.requestsFor(u"Document.Tax.Query"_s).size() >= 2;
            },
            5000);
    }

    // The rows of one test share one fixture: the server, its store and one form of document
    // 57, opened once (its opening reads are most of a case's time). Each test starts afresh.
    QString _fixtureOf;
    // A state without a window, for tests that need no widgets. It is null until openState()
    // succeeds and keeps the values that earlier rows of the same test left in it.
    std::unique_ptr<VlDocumentFormState> _state;
    // The dialog builds a state of its own from args57(), reached through state(). Values set in
    // _state don't reach it, so a test works with one or the other.
    std::unique_ptr<VlDocumentFormDialog> _form;

    // Both callers run this before tearDownDocuments(), so that no form or state outlives the
    // fixture it was opened on.
    void dropForms()
    {
        _form.reset();
        _state.reset();
    }

    // The pointer returned is owned by the fixture and stays valid until dropForms(). Null means
    // the opening reads didn't finish in time, so each caller verifies it before use.
    VlDocumentFormState *openState()
    {
        if (!_state) {
            auto state = std::make_unique<VlDocumentFormState>(args57());
            state->open();
            if (!ready(state.get()))
                return nullptr;
            // The member is set only after ready() succeeded. A state that timed out is destroyed
            // on return, and the next row tries with a fresh one instead of using one that is half
            // loaded.
            _state = std::move(state);
        }
        return _state.get();
    }

    // The form drawn on a tab of the complementary view.
    VlDocumentFormDialog *openForm(int tab)
    {
        if (!_form) {
            auto form = std::make_unique<VlDocumentFormDialog>(args57());
            // The size matters to readOnlyDeliverySummary, which measures how far apart labels
            // lie; a narrower window could make its 400 pixel check fail.
            form->resize(1280, 900);
            // The dialog must be shown, since isVisible() on a child widget is false while its
            // window is hidden, and mapShowsOnlyOnItsTab checks exactly that.
            form->show();
            if (!ready(form->state()))
                return nullptr;
            _form = std::move(form);
        }
        // The tab is set on every call, also when the form was already open, because an earlier
        // row may have left another tab selected. Drawing at once lets the caller look for the
        // tab's widgets straight away.
        _form->state()->setTabKey(tab);
        _form->renderNow();
        return _form.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // start() reports trouble as text, and an empty string means success. When this check
        // fails, Qt Test runs none of the test functions, so they need not check the server again.
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init()
    {
        // Qt Test calls init() before every data row, but currentTestFunction() gives the
        // function's name without the row's tag. All rows of one function therefore compare equal
        // here and keep the fixture, while the first row of the next function replaces it.
        const QString test = QString::fromLatin1(QTest::currentTestFunction());
        if (test == _fixtureOf)
            return;
        // An empty name means that nothing has been set up yet, as before the very first test, so
        // there is nothing to tear down.
        if (!_fixtureOf.isEmpty()) {
            dropForms();
            tearDownDocuments();
        }
        setUpDocuments(document57());
        // Recorded after the set-up, because a name that isn't empty also tells init() and
        // cleanupTestCase() that there is a fixture to tear down.
        _fixtureOf = test;
    }

    void cleanupTestCase()
    {
        // The fixture of the last test has no later init() to replace it, so it is released here.
        dropForms();
        if (!_fixtureOf.isEmpty())
            tearDownDocuments();
    }

    // ---------------------------------------------------------------- frame, summary, AEAT

    void aeatRule_data()
    {
        // The session is a flat list of key and value in turn, which rowOf() makes into a row.
        // This lets a case fix the order of the keys as well as their values.
        QTest::addColumn<QStringList>("session");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("offered");
        // The key "Pais" is found although written with a capital, " es " counts as ES and " nc "
        // as NC, so the fields are offered.
        QTest::newRow("key in any case, values trimmed") << QStringList{u"Pais"_s, u" es "_s} << u" nc "_s << true;
        QTest::newRow("debit note") << QStringList{u"pais"_s, u"ES"_s} << u"ND"_s << true;
        // A pais of blanks counts as absent, and the country key decides in its place.
        QTest::newRow("blank pais, country ES")
            << QStringList{u"pais"_s, u"  "_s, u"country"_s, u"ES"_s} << u"NC"_s << true;
        // The country key comes first in the list and says ES, yet PT wins: the choice goes by the
        // key and not by the position in the session.
        QTest::newRow("pais PT over country ES")
            << QStringList{u"country"_s, u"ES"_s, u"pais"_s, u"PT"_s} << u"NC"_s << false;
        QTest::newRow("invoice") << QStringList{u"Pais"_s, u"ES"_s} << u"FT"_s << false;
        // The type must match as a whole; a test on its beginning would wrongly let NCR through.
        QTest::newRow("NCR is not NC") << QStringList{u"Pais"_s, u"ES"_s} << u"NCR"_s << false;
        QTest::newRow("no country") << QStringList{u"Empresa"_s, u"DEMO1"_s} << u"NC"_s << false;
    }
    void aeatRule()
    {
        QFETCH(QStringList, session);
        QFETCH(QString, type);
        QFETCH(bool, offered);
        QCOMPARE(customerDocumentShowsAeat(rowOf(session), type), offered);
    }

    void tabRowAndPanels()
    {
        auto form = openForm(2);
        QVERIFY(form);
        QStringList labels;
        // findChildren() lists the buttons as they stand among their parent's children, so the
        // comparison fixes the order of the tabs as well as their captions.
        for (auto *button : form->findChild<QWidget *>(u"complement-tabs"_s)->findChildren<QPushButton *>())
            labels.append(button->text());
        QCOMPARE(labels,
                 (QStringList{u"DADOS"_s, u"TRANSPORTE"_s, u"VOLUMES"_s, u"IMPOSTOS"_s, u"DUPLICATA"_s, u"IMP/EXP"_s,
                              u"MAPA"_s, u"COMANDOS"_s, u"FICHEIROS"_s, u"PAGAMENTOS"_s, u"LACRES"_s}));
        // Each tab shows its panel, with the departure panel and the totals under it; nothing is read.
        const QList<QPair<int, QString>> panels{
            {2, u"panel-data"_s},       {3, u"panel-transport"_s}, {4, u"panel-volumes"_s}, {7, u"panel-taxes"_s},
            {8, u"panel-duplicates"_s}, {9, u"panel-imports"_s},   {10, u"panel-map"_s},    {11, u"panel-commands"_s},
            {12, u"panel-files"_s},     {13, u"panel-payments"_s}, {15, u"panel-seals"_s},  {14, u"panel-danfe"_s}};
        // Cleared after the opening reads, so that the check for no requests after the loop covers
        // the changes of tab alone.
        server.clearRequests();
        // The keys don't follow the positions in the tab row: DADOS is 2, IMPOSTOS 7 and LACRES
        // 15. Twelve panels stand against eleven buttons, since key 14 is reached through the
        // state.
        for (const auto &[key, name] : panels) {
            if (auto *button = form->findChild<QPushButton *>(u"complement-tab-"_s + QString::number(key)))
                button->click();
            else
                form->state()->setTabKey(key); // the DANFE panel has no button
            form->renderNow();
            QVERIFY2(form->findChild<QWidget *>(name), qPrintable(name));
            QVERIFY(form->findChild<QWidget *>(u"panel-addresses"_s));
            QVERIFY(form->findChild<QWidget *>(u"totals-summary"_s));
            QVERIFY(form->findChild<QLineEdit *>(u"date-Data"_s)); // the header, editable here
        }
        // The loop falls back to setTabKey() for any button it can't find. This check shows that
        // key 14 is such a case, and the comparison of captions above covers the buttons that must
        // exist.
        QVERIFY(!form->findChild<QPushButton *>(u"complement-tab-14"_s));
        QVERIFY(server.requests().isEmpty());
        // The freight lookup offers an unknown code last, "Sem descrição".
        form->state()->setValue(u"Modalidade_Frete"_s, u"7"_s);
        // The lookup is part of the transport panel, so the form has to be drawn on tab 3 before
        // it can be found.
        form->state()->setTabKey(3);
        form->renderNow();
        QCOMPARE(form->findChild<VlValueList *>(u"lookup-Modalidade_Frete"_s)->shownText(), u"Sem descrição"_s);
    }

    void summaryBox_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("labels");
        const QStringList pt{u"Débito"_s, u"Crédito"_s, u"Impostos"_s, u"Total"_s};
        // An empty total is shown as a dash and not as 0,00, so an unknown total can't be taken
        // for a free document.
        QTest::newRow("empty") << u"pt-PT"_s << QString() << u"—"_s << pt;
        // A comma is read as the decimal separator and the result is filled to two decimals, so
        // "12,5" becomes "12,50".
        QTest::newRow("comma") << u"pt-PT"_s << u"12,5"_s << u"12,50"_s << pt;
        // Text that isn't a number is shown unchanged instead of being hidden or turned into zero.
        QTest::newRow("not a number") << u"pt-PT"_s << u"n/d"_s << u"n/d"_s << pt;
        // In French 1234.5 gets a group separator, a decimal comma and two decimals, and the four
        // captions change with the language.
        QTest::newRow("french") << u"fr-FR"_s << u"1234.5"_s << u"1 234,50"_s
                                << QStringList{u"Débit HT"_s, u"Crédit HT"_s, u"TVA"_s, u"TTC"_s};
    }
    void summaryBox()
    {
        QFETCH(QString, language);
        QFETCH(QString, total);
        QFETCH(QString, shown);
        QFETCH(QStringList, labels);
        auto form = openForm(2);
        QVERIFY(form);
        // The language belongs to the whole process and not to the form, so each row sets its own.
        // The redraw below is what brings it into the form that is already open.
        PosLocaleController::useConfiguredCode(language);
        form->state()->setValue(u"Total"_s, total);
        form->renderNow();
        auto *summary = form->findChild<QWidget *>(u"totals-summary"_s);
        // Locale data may group digits with a narrow no-break space (U+202F) or a no-break space
        // (U+00A0). Both become plain spaces here, so the expected text doesn't depend on which
        // one is in use.
        QCOMPARE(summary->findChild<QLabel *>(u"total-Total"_s)
                     ->text()
                     .replace(QChar(0x202F), u' ')
                     .replace(QChar(0xA0), u' '),
                 shown);
        QStringList captions;
        // The labels holding values have object names and the captions have none, which is how
        // they are told apart. The box's title has no name either, so it is left out by its text
        // in the current language.
        for (auto *label : summary->findChildren<QLabel *>())
            if (label->objectName().isEmpty() && label->text() != vlTr(u"Resumo"_s))
                captions.append(label->text());
        QCOMPARE(captions, labels);
    }

    void deliveryNow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("morning") << kNow << u"2026-12-15"_s << u"10:35"_s;
        // Five minutes after 23:57 on 31 December is 00:02 on 1 January, so the date has to be
        // taken from the shifted moment. Taking it from the current day would give 2026-12-31 with
        // a time that has already passed.
        QTest::newRow("past midnight") << QDateTime(QDate(2026, 12, 31), QTime(23, 57)) << u"2027-01-01"_s
                                       << u"00:02"_s;
    }
    void deliveryNow()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, date);
        QFETCH(QString, time);
        auto form = openForm(3);
        QVERIFY(form);
        // The clock is moved after the form was opened, so the values must come from the moment of
        // the click. In the second row the fields still hold those of the first, which must be
        // overwritten.
        clock.set(now);
        server.clearRequests();
        form->findChild<QPushButton *>(u"delivery-now"_s)->click();
        form->renderNow();
        VlDocumentFormState *state = form->state();
        QCOMPARE(state->value(u"Data_Carga"_s), date);
        QCOMPARE(state->value(u"Data_Entrega"_s), date);
        QCOMPARE(state->value(u"Hora_Carga"_s), time);
        QCOMPARE(state->value(u"Hora_Entrega"_s), time);
        QCOMPARE(form->findChild<QLineEdit *>(u"time-Hora_Entrega"_s)->text(), time);
        QVERIFY(server.requests().isEmpty());
        // Busy, AGORA waits.
        server.failOn(u"Document.Seal.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 300));
        state->setValue(u"Lacre_Numero"_s, u"L1"_s);
        // The task isn't waited for: it runs up to its pending request and returns here with the
        // form busy. The delay of the reply keeps it so while the button is checked.
        auto saving = state->_saveSeal();
        form->renderNow();
        QVERIFY(!form->findChild<QPushButton *>(u"delivery-now"_s)->isEnabled());
        // The save is run to its end before the test returns; otherwise the next row would begin
        // on a shared form that is still busy.
        vlRun(std::move(saving));
    }

    void readOnlyDeliverySummary()
    {
        auto form = openForm(0);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        // The blanks around the code must not keep it from matching the company address shown as
        // "Sede - Rua Augusta, 120".
        state->setValue(u"Codigo_Morada_Carga"_s, u" sede "_s);
        state->setValue(u"Data_Carga"_s, u"2026-12-16"_s);
        state->setValue(u"Hora_Carga"_s, u"09:00"_s);
        state->setValue(u"Codigo_Morada_Entrega"_s, u"ZZ"_s);
        form->renderNow();
        QCOMPARE(form->findChild<QLabel *>(u"summary-departure"_s)->text(), u"Sede - Rua Augusta, 120"_s);
        QCOMPARE(form->findChild<QLabel *>(u"summary-departure-when"_s)->text(), u"2026-12-16 09:00"_s);
        // An unknown code shows itself in lower case; empty fields a dash.
        QCOMPARE(form->findChild<QLabel *>(u"summary-delivery"_s)->text(), u"zz"_s);
        QCOMPARE(form->findChild<QLabel *>(u"summary-delivery-when"_s)->text(), u"—"_s);
        // Address and moment side by side, the summary beside the totals.
        const auto top = [&form](const QString &name) {
            // The labels may sit in different containers, so their own positions can't be
            // compared. mapTo() expresses each in the form's coordinates.
            auto *label = form->findChild<QLabel *>(name);
            return label->mapTo(form, QPoint(0, 0));
        };
        // The tolerance of 10 pixels allows for small differences in alignment within one row,
        // while labels stacked one above the other would normally differ by more.
        QVERIFY(std::abs(top(u"summary-departure"_s).y() - top(u"summary-departure-when"_s).y()) < 10);
        QVERIFY(top(u"summary-departure-when"_s).x() > top(u"summary-departure"_s).x() + 400);
        QVERIFY(top(u"total-Total"_s).x() > top(u"summary-departure-when"_s).x());
        QVERIFY(form->findChild<QLabel *>(u"total-Total"_s));
    }

    void aeatFollowsTheTypeInASpanishCompany()
    {
        // The company has to be set before the first openForm(), because the form takes its
        // arguments there and the same form serves the whole test.
        useCompanyOf(u"ES"_s);
        auto form = openForm(2);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        // The country alone isn't enough: the company is Spanish here, but the document's type
        // isn't one that offers the reason.
        QVERIFY(!form->findChild<VlValueList *>(u"lookup-AEATTipoFactura"_s));
        state->setValue(u"Tipo"_s, u"NC"_s);
        form->renderNow();
        QVERIFY(form->findChild<VlValueList *>(u"lookup-AEATTipoFactura"_s));
        state->setValue(u"AEATTipoFactura"_s, u"R4"_s);
        state->setValue(u"Tipo"_s, u"FT"_s);
        form->renderNow();
        QVERIFY(!form->findChild<VlValueList *>(u"lookup-AEATTipoFactura"_s));
        // Hidden, the reason is still sent.
        QCOMPARE(state->_values().value(u"AEATTipoFactura"_s), u"R4"_s);
    }

    void mapShowsOnlyOnItsTab()
    {
        auto form = openForm(2);
        QVERIFY(form);
        // The web view is created when the map's tab is first drawn and not with the form, so
        // users who never open the tab don't pay for it.
        QVERIFY(fakes.webViews->created.isEmpty());
        form->findChild<QPushButton *>(u"complement-tab-10"_s)->click();
        form->renderNow();
        auto *map = form->findChild<EntityGoogleMap *>();
        QVERIFY(map);
        QCOMPARE(map->address(), u"Rua do Comércio, 45, 7000-646, Évora, Portugal"_s);
        // The number of views created is what shows a reload: a second one would mean that the
        // page was built again.
        QCOMPARE(fakes.webViews->created.size(), 1);
        // Drawn again, the same page stays.
        form->state()->setValue(u"Observacoes"_s, u"x"_s);
        form->renderNow();
        // The same pointer after a redraw proves that the widget was kept. Most widgets are looked
        // up again after renderNow() in these tests, since an earlier pointer can't be relied on.
        QCOMPARE(form->findChild<EntityGoogleMap *>(), map);
        QVERIFY(map->isVisible());
        QCOMPARE(fakes.webViews->created.size(), 1);
        // An address without a street: the hint.
        form->state()->setValue(u"Morada"_s, u"2 "_s);
        form->renderNow();
        // The old pointer is still used here, so the map must be hidden and not deleted when the
        // address has no street.
        QVERIFY(!map->isVisible());
        QCOMPARE(form->findChild<QLabel *>(u"map-hint"_s)->text(),
                 u"Selecione uma morada com endereço para consultar o mapa."_s);
    }

    // ---------------------------------------------------------------- seals

    void seals()
    {
        auto form = openForm(15);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        server.clearRequests();
        // Blanks only: nothing goes.
        state->setValue(u"Lacre_Numero"_s, u"   "_s);
        vlRun(state->_saveSeal());
        // The field isn't empty but holds three blanks, so the check has to be made on the trimmed
        // text.
        QVERIFY(server.requestsFor(u"Document.Seal.Save"_s).isEmpty());
        // Sent trimmed, the input emptied and the list read back.
        state->setValue(u"Lacre_Numero"_s, u" LX-204 "_s);
        state->setValue(u"Lacre_Quantidade"_s, u"3"_s);
        vlRun(state->_saveSeal());
        const FakeSoapRequest save = server.requestsFor(u"Document.Seal.Save"_s).first();
        QCOMPARE(save.job.value(u"Query"_s), u"57"_s);
        // The whole list is compared, which also shows what is left out: the quantity "3" typed
        // above isn't sent, and the number goes as Lacres and not under the name of its input.
        QCOMPARE(save.fields, (QList<QPair<QString, QString>>{{u"Documento"_s, u"57"_s}, {u"Lacres"_s, u"LX-204"_s}}));
        QCOMPARE(state->value(u"Lacre_Numero"_s), QString());
        // The quantity is emptied along with the number although it wasn't part of the request.
        QCOMPARE(state->value(u"Lacre_Quantidade"_s), QString());
        form->renderNow();
        const auto rows = tableTexts(form->findChild<QTableWidget *>(u"seals-table"_s));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first(), u"LX-204"_s);
        QCOMPARE(rows.first().last(), u"demo"_s);
        // Refused: the error shows and the number stays for another try.
        server.failOn(u"Document.Seal.Save"_s, 1, errorRow(u"Lacre já usado"_s));
        state->setValue(u"Lacre_Numero"_s, u"LX-204"_s);
        // Counted before the refused save, so that the comparison below shows that a refusal
        // doesn't read the list again.
        const int reads = server.requestsFor(u"Document.Seal.Query"_s).size();
        vlRun(state->_saveSeal());
        QVERIFY(state->errorText().value_or(QString()).contains(u"Lacre já usado"_s));
        QCOMPARE(state->value(u"Lacre_Numero"_s), u"LX-204"_s);
        QCOMPARE(server.requestsFor(u"Document.Seal.Query"_s).size(), reads);
        // A refusal must release the busy flag as a success does, or the button checked after the
        // redraw would stay off and the number kept for another try couldn't be sent.
        QVERIFY(!state->busy());
        form->renderNow();
        QVERIFY(form->findChild<QPushButton *>(u"seal-create"_s)->isEnabled());
    }

    // ---------------------------------------------------------------- payments

    void paymentInputs_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<bool>("sent");
        // Zero is judged by its value and not by its text: "0" and "0,00" are both refused, and so
        // is an empty amount. A negative amount is allowed and goes out as typed.
        QTest::newRow("zero") << u"0"_s << QString() << false;
        QTest::newRow("zero with decimals") << u"0,00"_s << QString() << false;
        QTest::newRow("empty") << QString() << QString() << false;
        // These two rows mark the limit of the deposit number from both sides: 50 characters are
        // sent and 51 are refused.
        QTest::newRow("deposit of 51") << u"10"_s << QString(51, u'9') << false;
        QTest::newRow("deposit of 50") << u"10"_s << QString(50, u'9') << true;
        QTest::newRow("negative") << u"-5"_s << QString() << true;
        QTest::newRow("comma") << u"12,50"_s << u"TRF-1"_s << true;
    }
    void paymentInputs()
    {
        QFETCH(QString, amount);
        QFETCH(QString, deposit);
        QFETCH(bool, sent);
        auto state = openState();
        QVERIFY(state);
        server.clearRequests();
        // The rows share one state and the sent ones add up, so the check at the end expects one
        // more than at the start of the row and not a fixed number.
        const qsizetype payments = state->payments().size();
        // Method and account survive a confirmed payment, and a refused row leaves its amount and
        // deposit behind. Each row therefore sets all four inputs again.
        state->setValue(u"Pagamento_Forma"_s, u"TB"_s);
        state->setValue(u"Pagamento_Conta"_s, u"BCP"_s);
        state->setValue(u"Pagamento_Valor"_s, amount);
        state->setValue(u"Pagamento_Numero_Deposito"_s, deposit);
        vlRun(state->_documentAction(u"Document.Payment.Save"_s));
        const auto saves = server.requestsFor(u"Document.Payment.Save"_s);
        QCOMPARE(saves.size(), sent ? 1 : 0);
        if (!sent) {
            // The same message answers a deposit number that is too long, although its words
            // mention only date, method and amount.
            QCOMPARE(state->errorText().value_or(QString()),
                     u"Preencha a data, a forma e um valor de pagamento válido."_s);
            // A refusal before sending leaves nothing in doubt on the server, so the user can
            // correct the input and save again.
            QVERIFY(!state->paymentPending());
            return;
        }
        // As typed; confirmed: amount and deposit emptied, method, date and account kept.
        QCOMPARE(saves.first().field(u"Pagamento_Valor"_s), amount);
        // A row that is sent may follow refused ones on the same state, so this also shows that
        // the earlier message is taken away.
        QVERIFY(!state->errorText());
        QVERIFY(!state->paymentPending());
        QCOMPARE(state->value(u"Pagamento_Valor"_s), QString());
        QCOMPARE(state->value(u"Pagamento_Numero_Deposito"_s), QString());
        QCOMPARE(state->value(u"Pagamento_Forma"_s), u"TB"_s);
        QCOMPARE(state->value(u"Pagamento_Conta"_s), u"BCP"_s);
        // No test step typed this date: it comes from the form itself, by the fixture's clock.
        QCOMPARE(state->value(u"Pagamento_Data"_s), u"2026-12-15"_s);
        QCOMPARE(state->payments().size(), payments + 1);
    }

    void paymentsPanel()
    {
        auto form = openForm(13);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        auto *account = form->findChild<VlValueList *>(u"lookup-Pagamento_Conta"_s);
        QCOMPARE(account->shownText(), u"Nenhuma"_s);
        state->setValue(u"Pagamento_Forma"_s, u"MB"_s);
        state->setValue(u"Pagamento_Valor"_s, u"5"_s);
        state->setValue(u"Pagamento_Conta"_s, u"CX"_s);
        form->renderNow();
        QCOMPARE(form->findChild<VlValueList *>(u"lookup-Pagamento_Conta"_s)->shownText(), u"Caixa da loja"_s);
        form->findChild<QPushButton *>(u"payment-save"_s)->click();
        QTRY_COMPARE(state->payments().size(), 1);
        // The list may already show the new row while the action is still finishing. Waiting for
        // the flag keeps the next save from meeting a busy form.
        QTRY_VERIFY(!state->busy());
        form->renderNow();
        // The method is shown by its description, "Multibanco", while the account stays as its
        // code, "CX", and the amount as it was sent, "5".
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"payments-table"_s)).first(),
                 (QStringList{u"Multibanco"_s, u"5"_s, u"CX"_s, u"1"_s, QString(), u"2026-12-15"_s}));
        // A failed send: Gravar stays off for the rest of the form's life.
        server.failOn(u"Document.Payment.Save"_s, 1, errorRow(u"Conta fechada"_s));
        // The confirmed payment emptied the amount, so it has to be typed again; without it the
        // save would be refused before reaching the prepared error.
        state->setValue(u"Pagamento_Valor"_s, u"5"_s);
        vlRun(state->_documentAction(u"Document.Payment.Save"_s));
        QVERIFY(state->paymentPending());
        // Reading the list successfully doesn't clear the pending mark, so the button must still
        // be off after the redraw.
        vlRun(state->_loadPayments());
        form->renderNow();
        QVERIFY(!form->findChild<QPushButton *>(u"payment-save"_s)->isEnabled());
        // An unknown method is described "Sem descrição".
        server.setHandler(u"Document.Payment.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Tipo_Pagamento"_s, u"XX"_s}, {u"Valor"_s, u"1.00"_s}}});
        });
        // The pending mark blocks only a new save; the list can still be read and shows the reply
        // of the new handler.
        vlRun(state->_loadPayments());
        form->renderNow();
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"payments-table"_s)).first().first(), u"Sem descrição"_s);
    }

    // ---------------------------------------------------------------- commands

    void commands()
    {
        auto form = openForm(11);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        server.clearRequests();
        // Mover without a destination: the message, no dialog, nothing sent.
        form->findChild<QPushButton *>(u"command-move"_s)->click();
        // Refused before any dialog: the message is there as the click returns.
        QCOMPARE(state->errorText().value_or(QString()), u"Selecione a entidade de destino."_s);
        QVERIFY(!form->findChild<QDialog *>(u"confirm-dialog"_s));
        // Eliminar linhas answered Cancelar: nothing sent.
        form->renderNow();
        form->findChild<QPushButton *>(u"command-delete-lines"_s)->click();
        // The question is asked without blocking the click, so the dialog appears in a later turn
        // of the event loop and has to be waited for.
        QTRY_VERIFY(form->findChild<QDialog *>(u"confirm-dialog"_s));
        auto *dialog = form->findChild<QDialog *>(u"confirm-dialog"_s);
        QCOMPARE(dialog->windowTitle(), u"Eliminar todas as linhas"_s);
        dialog->findChild<QPushButton *>(u"confirm-no"_s)->click();
        QTRY_VERIFY(!form->findChild<QDialog *>(u"confirm-dialog"_s));
        // The answer is taken and the command dropped without a request.
        QCoreApplication::processEvents();
        QVERIFY(server.requests().isEmpty());
        // The store keeps its own list of the commands it carried out, so this looks at the effect
        // on the server besides the requests.
        QVERIFY(store->commands().isEmpty());
        // Confirmed: sent with the form's values, and the document read back.
        form->renderNow();
        form->findChild<QPushButton *>(u"command-delete-lines"_s)->click();
        QTRY_VERIFY(form->findChild<QDialog *>(u"confirm-dialog"_s));
        form->findChild<QDialog *>(u"confirm-dialog"_s)->findChild<QPushButton *>(u"confirm-yes"_s)->click();
        // Comparing the whole list shows that the command ran once and that the cancelled attempt
        // before it left no trace.
        QTRY_COMPARE(store->commands(), QStringList{u"Document.Lines.Delete 57"_s});
        QTRY_VERIFY(state->lines().isEmpty() && !state->busy());
        QVERIFY(!state->errorText());
        // Copiar linhas goes at once; empty series and number are left out, the others' inputs travel.
        store->setLines(
            u"56"_s, {FakeDocumentStore::line(6001, 1, u"CAFE"_s, u"Café"_s, u"1"_s, u"18.90"_s, u"NOR"_s, u"23"_s)});
        state->setValue(u"ComandoNumeroCopiar"_s, u"56"_s);
        state->setValue(u"ComandoDesconto"_s, u"2,5"_s);
        form->renderNow();
        server.clearRequests();
        form->findChild<QPushButton *>(u"command-copy-lines"_s)->click();
        // The deletion above left document 57 without lines, so the single line can only be the
        // one copied from document 56.
        QTRY_COMPARE(state->lines().size(), 1);
        QTRY_VERIFY(!state->busy());
        const FakeSoapRequest copy = server.requestsFor(u"Document.Line.Copy"_s).first();
        QCOMPARE(copy.field(u"Documento"_s), u"57"_s);
        // The series was never filled in, so it is absent from the request instead of being sent
        // as an empty text. The discount belongs to another command, yet it travels as typed.
        QVERIFY(!copy.hasField(u"ComandoSerieCopiar"_s));
        QCOMPARE(copy.field(u"ComandoDesconto"_s), u"2,5"_s);
        QCOMPARE(state->value(u"ComandoNumeroCopiar"_s), u"56"_s); // inputs keep their values
        // Mover with a destination, confirmed; a refused command shows its error.
        state->setValue(u"ComandoEntidadeDestino"_s, u"C0298"_s);
        server.failOn(u"Document.Move"_s, 1, errorRow(u"Documento bloqueado"_s));
        form->renderNow();
        form->findChild<QPushButton *>(u"command-move"_s)->click();
        QTRY_VERIFY(form->findChild<QDialog *>(u"confirm-dialog"_s));
        QCOMPARE(form->findChild<QDialog *>(u"confirm-dialog"_s)->windowTitle(), u"Mover documento"_s);
        form->findChild<QDialog *>(u"confirm-dialog"_s)->findChild<QPushButton *>(u"confirm-yes"_s)->click();
        QTRY_VERIFY(state->errorText().value_or(QString()).contains(u"Documento bloqueado"_s));
        // The error can be visible before the command has ended. The save of a seal below needs a
        // form that isn't busy to start from.
        QTRY_VERIFY(!state->busy());
        // While busy every command button is off.
        server.failOn(u"Document.Seal.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 300));
        state->setValue(u"Lacre_Numero"_s, u"L9"_s);
        // Any write makes the whole form busy, so the delayed save of a seal is enough to hold
        // back the commands.
        auto saving = state->_saveSeal();
        form->renderNow();
        for (const QString &name : {u"command-copy-lines"_s, u"command-discount"_s, u"command-delete-lines"_s,
                                    u"command-move"_s, u"command-copy"_s, u"command-duplicate"_s})
            QVERIFY2(!form->findChild<QPushButton *>(name)->isEnabled(), qPrintable(name));
        // Finished here so that no request is still under way when the next init() drops the form
        // and its fixture.
        vlRun(std::move(saving));
    }

    // ---------------------------------------------------------------- instalments

    void instalmentChecks_data()
    {
        // The inputs are pairs of key and value laid over a valid set, so a row breaks one rule at
        // a time, apart from the row that tests their order.
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("message");
        const QString quantity = u"Indique uma quantidade inteira entre 0 e 32767."_s;
        QTest::newRow("above 32767") << QStringList{u"Duplicata_Quantidade"_s, u"32768"_s} << quantity;
        QTest::newRow("negative") << QStringList{u"Duplicata_Quantidade"_s, u"-1"_s} << quantity;
        QTest::newRow("decimal") << QStringList{u"Duplicata_Quantidade"_s, u"2.5"_s} << quantity;
        // Both inputs are invalid and the message is about the quantity, so the quantity is
        // checked first.
        QTest::newRow("quantity before amount")
            << QStringList{u"Duplicata_Quantidade"_s, u"x"_s, u"Duplicata_Valor"_s, u"0"_s} << quantity;
        QTest::newRow("start date") << QStringList{u"Duplicata_Inicio"_s, u"15/12/2026"_s}
                                    << u"Indique uma data de início válida (AAAA-MM-DD)."_s;
        QTest::newRow("spacing 0") << QStringList{u"Duplicata_Espacamento"_s, u"0"_s}
                                   << u"Espaçamento dias: indique um inteiro entre 1 e 32767."_s;
        QTest::newRow("protest -1") << QStringList{u"Duplicata_Protesto"_s, u"-1"_s}
                                    << u"Protesto dias: indique um inteiro entre 0 e 32767."_s;
        // One cent below the smallest amount accepted. The text that isn't a number, in the next
        // row, gets the same message.
        QTest::newRow("amount 0,99") << QStringList{u"Duplicata_Valor"_s, u"0,99"_s}
                                     << u"Indique o valor total das duplicatas (mínimo 1,00)."_s;
        QTest::newRow("amount not a number")
            << QStringList{u"Duplicata_Valor"_s, u"abc"_s} << u"Indique o valor total das duplicatas (mínimo 1,00)."_s;
        // The document's total is 25,87, so 26,87 is exactly 1,00 too much.
        QTest::newRow("total plus 1") << QStringList{u"Duplicata_Valor"_s, u"26,87"_s}
                                      << u"Indique um valor igual ou inferior ao total do documento."_s;
    }
    void instalmentChecks()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        auto state = openState();
        QVERIFY(state);
        server.clearRequests();
        // The inputs as the form opened with them; the amount follows the total.
        state->setValue(u"Duplicata_Inicio"_s, u"2026-12-10"_s);
        state->setValue(u"Duplicata_Quantidade"_s, u"2"_s);
        state->setValue(u"Duplicata_Espacamento"_s, u"15"_s);
        state->setValue(u"Duplicata_Protesto"_s, u"4"_s);
        // An earlier row may have left a wrong amount in the shared state. This puts the total
        // back over what was typed, as the next check confirms.
        state->_fillDuplicateValue();
        QCOMPARE(state->value(u"Duplicata_Valor"_s), u"25,87"_s);
        // Steps through the list by pairs. The bound i + 1 keeps the second access inside the
        // list, so a last key without a value would be ignored.
        for (qsizetype i = 0; i + 1 < inputs.size(); i += 2)
            state->setValue(inputs.at(i), inputs.at(i + 1));
        vlRun(state->_createDuplicate());
        QCOMPARE(state->errorText().value_or(QString()), message);
        QVERIFY(server.requestsFor(u"Document.Duplicate.Create"_s).isEmpty());
    }

    void instalments()
    {
        auto form = openForm(8);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        // An empty list is drawn as one row of placeholders, so the table has one row here and not
        // zero.
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"duplicates-table"_s)),
                 (QList<QStringList>{{u"Sem duplicatas"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s}}));
        // The whole total in two, spacing 15, protest 0: confirmed and listed.
        state->setValue(u"Duplicata_Protesto"_s, u"0"_s);
        // Quantity 2 and spacing 15 are the values the form opened with; the protest days are the
        // one input changed.
        vlRun(state->_createDuplicate());
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        const FakeSoapRequest sent = server.requestsFor(u"Document.Duplicate.Create"_s).first();
        QCOMPARE(sent.fields.first().first, u"Documento"_s);
        QCOMPARE(sent.field(u"Duplicata_Quantidade"_s), u"2"_s);
        QCOMPARE(sent.field(u"Duplicata_Valor"_s), u"25,87"_s);
        QCOMPARE(sent.field(u"Duplicata_Inicio"_s), u"2026-12-10"_s);
        QCOMPARE(sent.field(u"Tipo_Documento"_s), u"FT"_s); // the aliases travel too
        form->renderNow();
        // Half of 25,87 is 12,935, which can't be split in whole cents: the first instalment gets
        // 12,93 and the last the remaining 12,94, so the sum stays 25,87. The dates lie 15 and 30
        // days after 2026-12-10, the second in the next year. With 0 protest days both date
        // columns agree, and the fifth column is the day of the month.
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"duplicates-table"_s)),
                 (QList<QStringList>{{u"1"_s, u"12,93"_s, u"2026-12-25"_s, u"2026-12-25"_s, u"25"_s, u"2026-12-10"_s},
                                     {u"2"_s, u"12,94"_s, u"2027-01-09"_s, u"2027-01-09"_s, u"9"_s, u"2026-12-10"_s}}));
        // 3 created for 2 asked: not confirmed, although the list was read again.
        server.failOn(u"Document.Duplicate.Create"_s, 1,
                      FakeSoapReply::rows({{{u"Documento"_s, u"57"_s}, {u"Quantidade_Criada"_s, u"3"_s}}}));
        // Counted before the call, so the next check can show that the list is read again even
        // though the reply isn't accepted.
        const int reads = server.requestsFor(u"Document.Duplicate.Query"_s).size();
        vlRun(state->_createDuplicate());
        QCOMPARE(server.requestsFor(u"Document.Duplicate.Query"_s).size(), reads + 1);
        QCOMPARE(state->errorText().value_or(QString()),
                 u"O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."_s);
        // Quantity 0: no other check, sent, and the reply must report 0.
        state->setValue(u"Duplicata_Quantidade"_s, u"0"_s);
        // An amount of 0 would fail the minimum of 1,00, but with quantity 0 that check is
        // skipped.
        state->setValue(u"Duplicata_Valor"_s, u"0"_s);
        vlRun(state->_createDuplicate());
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        QCOMPARE(server.requestsFor(u"Document.Duplicate.Create"_s).last().field(u"Duplicata_Quantidade"_s), u"0"_s);
        // The amount follows the total again when the total changes.
        state->setValue(u"Total"_s, u"40.00"_s);
        // The amount had just been typed as 0. A change of the total replaces it and formats
        // "40.00" with a comma.
        QCOMPARE(state->value(u"Duplicata_Valor"_s), u"40,00"_s);
    }

    // ---------------------------------------------------------------- taxes, import records

    void taxes()
    {
        // The handler is installed before the form is opened, so the opening reads already meet
        // these rows.
        server.setHandler(u"Document.Tax.Query"_s, [](const FakeSoapRequest &) {
            // One reply feeds both tables. Interno "TRUE" puts the first row in the internal
            // table; "0" and a missing Interno put the other two in the external one.
            return FakeSoapReply::rows({{{u"Interno"_s, u"TRUE"_s},
                                         {u"Descricao"_s, u"Selo"_s},
                                         {u"Incidencia"_s, u"100,5"_s},
                                         {u"Taxa"_s, u"isento"_s},
                                         {u"Valor"_s, u"1,23456"_s}},
                                        {{u"Interno"_s, u"0"_s},
                                         {u"Impostos"_s, u"IVA"_s},
                                         {u"Incidencia"_s, u"20"_s},
                                         {u"Taxa"_s, u"23"_s},
                                         {u"Lei"_s, u"art. 18"_s},
                                         {u"Valor"_s, u"4.6"_s},
                                         {u"Valor_Arredondado"_s, u""_s}},
                                        {{u"Descricao"_s, u""_s}, {u"Impostos"_s, u"Eco"_s}}});
        });
        auto form = openForm(7);
        QVERIFY(form);
        // The base has three decimals, the value four and the rounded value two, so 1,23456 gives
        // "1,2346" and "1,23". The rounded value isn't in the reply and is worked out from the
        // value. A rate that isn't a number, "isento", is kept as it is.
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"taxes-internal-table"_s)),
                 (QList<QStringList>{{u"Selo"_s, u"100,500"_s, u"isento"_s, QString(), u"1,2346"_s, u"1,23"_s}}));
        // Here the difference between missing and empty shows. Without Descricao the name comes
        // from Impostos, "IVA", while an empty Descricao stays empty and "Eco" isn't used. In the
        // same way an empty Valor_Arredondado gives a dash and isn't worked out from 4.6.
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"taxes-external-table"_s)),
                 (QList<QStringList>{{u"IVA"_s, u"20,000"_s, u"23,00"_s, u"art. 18"_s, u"4,6000"_s, u"—"_s},
                                     {QString(), u"—"_s, u"—"_s, QString(), u"—"_s, u"—"_s}}));
        QVERIFY(!form->findChild<QLabel *>(u"taxes-external-empty"_s));
        // No rows: the note under both tables, unless the read failed.
        server.setHandler(u"Document.Tax.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Reloading the document reads its taxes again, which is how the new handler gets to
        // answer.
        vlRun(form->state()->_reloadDocument());
        form->renderNow();
        QVERIFY(form->findChild<QLabel *>(u"taxes-external-empty"_s));
        QVERIFY(form->findChild<QLabel *>(u"taxes-internal-empty"_s));
        server.setHandler(u"Document.Tax.Query"_s, [](const FakeSoapRequest &) { return errorRow(u"Indisponível"_s); });
        vlRun(form->state()->_reloadDocument());
        form->renderNow();
        QVERIFY(form->state()->sectionErrors().contains(u"Document.Tax.Query"_s));
        // After a failed read it isn't known whether there are taxes, so the note that there are
        // none must not appear beside the error.
        QVERIFY(!form->findChild<QLabel *>(u"taxes-external-empty"_s));
    }

    void importRecords()
    {
        // Stored before the form is opened, since the records are read while it opens.
        store->setImports(u"57"_s, {{{u"DI"_s, u"26PT0001"_s},
                                     {u"DI_Data"_s, u"2026-12-01"_s},
                                     {u"Estado_Desembaraco"_s, u"Desembaraçado"_s},
                                     {u"Valor_Aduaneiro"_s, u"1250.00"_s}}});
        auto form = openForm(9);
        QVERIFY(form);
        // ready() doesn't look at the import records, so their arrival is awaited separately
        // before drawing.
        QTRY_COMPARE(form->state()->imports().size(), 1);
        form->renderNow();
        // A field the record lacks leaves its cell empty, and the customs value is shown as the
        // server sent it, without formatting.
        QCOMPARE(tableTexts(form->findChild<QTableWidget *>(u"imports-table"_s)),
                 (QList<QStringList>{{u"26PT0001"_s, u"2026-12-01"_s, QString(), u"Desembaraçado"_s, u"1250.00"_s}}));
        QVERIFY(!form->findChild<QLabel *>(u"imports-empty"_s));
        // The refresh stays on while the form is busy; a failed read keeps the rows and drops the note.
        server.setHandler(u"Document.Import.Query"_s,
                          [](const FakeSoapRequest &) { return errorRow(u"Indisponível"_s); });
        server.failOn(u"Document.Seal.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 300));
        form->state()->setValue(u"Lacre_Numero"_s, u"L9"_s);
        // Left running on purpose: the delayed reply keeps the form busy while the refresh is
        // clicked and answered.
        auto saving = form->state()->_saveSeal();
        form->renderNow();
        auto *refresh = form->findChild<QPushButton *>(u"imports-refresh"_s);
        QVERIFY(refresh->isEnabled());
        refresh->click();
        QTRY_VERIFY(form->state()->sectionErrors().contains(u"Document.Import.Query"_s));
        vlRun(std::move(saving));
        form->renderNow();
        // The record read at the opening is still there although the later read failed, so the
        // user doesn't lose data already on screen.
        QCOMPARE(form->findChild<QTableWidget *>(u"imports-table"_s)->rowCount(), 1);
        QVERIFY(!form->findChild<QLabel *>(u"imports-empty"_s));
        // A panel's error starts with the name of the read that failed, the same name used as key
        // in sectionErrors().
        QVERIFY(form->findChild<QLabel *>(u"section-error"_s)->text().startsWith(u"Document.Import.Query: "_s));
    }
    // ---------------------------------------------------------------- files

    void fileTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // The type is built from the text after the last dot, in lower case: "Fatura.PDF" gives
        // pdf and "arquivo.tar.gz" gives gz. Without a dot the whole name is used, and an empty
        // ending falls back to octet-stream.
        QTest::newRow("upper-case extension") << u"Fatura.PDF"_s << u"application/pdf"_s;
        QTest::newRow("no dot") << u"README"_s << u"application/readme"_s;
        QTest::newRow("ends with a dot") << u"notas."_s << u"application/octet-stream"_s;
        QTest::newRow("last extension") << u"arquivo.tar.gz"_s << u"application/gz"_s;
    }
    void fileTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        auto state = openState();
        QVERIFY(state);
        // Typed before the file is chosen, to show that choosing fills in name and type but leaves
        // the description alone.
        state->setValue(u"Ficheiro_Descricao"_s, u"Guia"_s);
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{name, QByteArray("abc"), -1});
        vlRun(state->_selectDocumentFile());
        QCOMPARE(fakes.fileDialogs->openRequests.last(), QStringList());
        QCOMPARE(state->value(u"Ficheiro_Nome"_s), name);
        QCOMPARE(state->value(u"Ficheiro_Tipo"_s), type);
        QCOMPARE(state->value(u"Ficheiro_Descricao"_s), u"Guia"_s);
        QVERIFY(state->hasChosenFile());
    }

    void fileUpload()
    {
        auto form = openForm(12);
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        auto *snack = form->findChild<VlSnackBar *>();
        server.clearRequests();
        // Nothing chosen: the notice, nothing sent.
        form->findChild<QPushButton *>(u"file-add"_s)->click();
        // The notice appears in the snack bar, which is why the text is looked for there and not
        // in errorText().
        QTRY_COMPARE(snack->text(), u"Escolha primeiro o ficheiro a anexar."_s);
        QVERIFY(server.requestsFor(u"Document.File.Save"_s).isEmpty());
        // A cancelled dialog changes nothing.
        form->findChild<QPushButton *>(u"file-choose"_s)->click();
        // No file was queued, which the fake dialog treats as the user cancelling.
        QTRY_COMPARE(fakes.fileDialogs->openRequests.size(), 1);
        // The limit handed to the dialog is 25 × 1024 × 1024 = 26214400 bytes.
        QCOMPARE(fakes.fileDialogs->openLimits.last(), qint64(26214400));
        QVERIFY(!state->hasChosenFile());
        // Uploaded in Base64, the fields emptied and the list read back.
        const QByteArray bytes("%PDF-1.4 guia de remessa\n");
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"Guia.PDF"_s, bytes, -1});
        vlRun(state->_selectDocumentFile());
        form->renderNow();
        QCOMPARE(form->findChild<QLineEdit *>(u"input-Ficheiro_Tipo"_s)->text(), u"application/pdf"_s);
        QVERIFY(form->findChild<QLineEdit *>(u"input-Ficheiro_Nome"_s)->isReadOnly());
        state->setValue(u"Ficheiro_Descricao"_s, u" Guia de remessa "_s);
        vlRun(state->_saveDocumentFile());
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        const FakeSoapRequest save = server.requestsFor(u"Document.File.Save"_s).first();
        QCOMPARE(save.job.value(u"Query"_s), u"57"_s);
        QStringList names;
        // The names are collected in the order they were sent, so the comparison fixes both the
        // set of fields and their order, with the content last.
        for (const auto &entry : save.fields)
            names.append(entry.first);
        QCOMPARE(names, (QStringList{u"Documento"_s, u"Ficheiro_Nome"_s, u"Ficheiro_Tipo"_s, u"Ficheiro_Descricao"_s,
                                     u"Ficheiro_Tamanho"_s, u"Ficheiro_Conteudo"_s}));
        QCOMPARE(save.field(u"Ficheiro_Descricao"_s), u"Guia de remessa"_s);
        // The size is that of the file's own bytes and not of the longer Base64 text.
        QCOMPARE(save.field(u"Ficheiro_Tamanho"_s), QString::number(bytes.size()));
        QCOMPARE(QByteArray::fromBase64(save.field(u"Ficheiro_Conteudo"_s).toLatin1()), bytes);
        QVERIFY(!state->hasChosenFile());
        QCOMPARE(state->value(u"Ficheiro_Nome"_s), QString());
        QCOMPARE(state->value(u"Ficheiro_Descricao"_s), QString());
        form->renderNow();
        // Only the first four columns are compared; the remaining ones aren't part of this check.
        QCOMPARE(
            tableTexts(form->findChild<QTableWidget *>(u"files-table"_s)).first().mid(0, 4),
            (QStringList{u"Guia.PDF"_s, u"Guia de remessa"_s, u"application/pdf"_s, QString::number(bytes.size())}));
        // An empty file: size "0", no content.
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"vazio.txt"_s, QByteArray(), -1});
        vlRun(state->_selectDocumentFile());
        vlRun(state->_saveDocumentFile());
        const FakeSoapRequest empty = server.requestsFor(u"Document.File.Save"_s).last();
        QCOMPARE(empty.field(u"Ficheiro_Tamanho"_s), u"0"_s);
        QVERIFY(!empty.hasField(u"Ficheiro_Conteudo"_s));
        // The description was emptied by the upload before, and an empty one is left out of the
        // request.
        QVERIFY(!empty.hasField(u"Ficheiro_Descricao"_s));
        // A reply without Ficheiro fails and keeps the choice.
        server.failOn(u"Document.File.Save"_s, 1,
                      FakeSoapReply::rows({{{u"Documento"_s, u"57"_s}, {u"Ficheiro"_s, u"  "_s}}}));
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"foto.jpg"_s, QByteArray("jpg"), -1});
        vlRun(state->_selectDocumentFile());
        state->setValue(u"Ficheiro_Descricao"_s, u"Foto"_s);
        // The reply has the field Ficheiro, but with blanks alone, which counts as no
        // confirmation.
        vlRun(state->_saveDocumentFile());
        QCOMPARE(state->errorText().value_or(QString()),
                 u"Erro ao anexar ficheiro: O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."_s);
        QVERIFY(state->hasChosenFile());
        // Name, description and content stay together, so after looking at the list the user can
        // send the same file again without choosing it anew.
        QCOMPARE(state->value(u"Ficheiro_Nome"_s), u"foto.jpg"_s);
        QCOMPARE(state->value(u"Ficheiro_Descricao"_s), u"Foto"_s);
        // Over 25 MB: refused before it is read, the previous choice kept.
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"video.mp4"_s, QByteArray(), 26214401});
        // The size given is 26214401, one byte over the limit. The file itself is empty, so the
        // refusal must come from the size announced and not from the content.
        vlRun(state->_selectDocumentFile());
        QVERIFY(state->errorText().value_or(QString()).startsWith(u"Erro ao selecionar ficheiro: "_s));
        QCOMPARE(state->value(u"Ficheiro_Nome"_s), u"foto.jpg"_s);
        // A failing dialog: its message, the choice kept.
        fakes.fileDialogs->fail = true;
        // A failure of the dialog itself is reported with the same opening words as a file that is
        // too large, and it also leaves the earlier choice in place.
        vlRun(state->_selectDocumentFile());
        QVERIFY(state->errorText().value_or(QString()).startsWith(u"Erro ao selecionar ficheiro: "_s));
        QVERIFY(state->hasChosenFile());
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentComplement)
#include "tst_document_complement.moc"
