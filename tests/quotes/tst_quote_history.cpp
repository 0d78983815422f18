/*
 * Tests the quote history at two levels: the dialog's state object, which loads, filters, sorts,
 * pages and runs actions without a window, and the widget that displays it. A Recorder supplies
 * the rows and stands in for the actions, noting its calls and failing or waiting on request.
 * State tests load first and then read the results directly; widget tests show the dialog, which
 * loads by itself, and wait until it is no longer busy. The expected texts are Portuguese, so they
 * depend on the locale and translations set up in initTestCase().
 */
#include "fake_backoffice_hostile.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "quotes/ui/quote_history_dialog.h"
#include "hang_guard.h"
#include "outside_shown.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Documento and Numero_Documento get the same value, so tests can name a quote by one short
// number; with the type and series, 7 is displayed as ORC 2026/7.
VelmoraRow quote(const QString &documento, const QString &date = u"2026-12-01"_s, const QString &value = u"10.00"_s)
{
    return {{u"Documento"_s, documento}, {u"Tipo_Documento"_s, u"ORC"_s},
            {u"Serie"_s, u"2026"_s},     {u"Numero_Documento"_s, documento},
            {u"Data_Documento"_s, date}, {u"Valor_Total"_s, value},
            {u"Moeda"_s, u"EUR"_s},      {u"Estado"_s, u"Aberto"_s}};
}

// Quote i is dated day i of November, so the highest number is the newest and comes first in the
// default order. The count must stay at 30 or below for the dates to be valid.
VelmoraRows numbered(int count)
{
    VelmoraRows rows;
    for (int i = 1; i <= count; ++i)
        rows.append(quote(QString::number(i), u"2026-11-%1"_s.arg(i, 2, 10, QChar(u'0'))));
    return rows;
}

QStringList documentos(const VelmoraRows &rows)
{
    QStringList list;
    for (const VelmoraRow &row : rows)
        list.append(row.value(u"Documento"));
    return list;
}

// Actions that answer the given rows and note what they were asked.
struct Recorder
{
    VelmoraRows rows;
    // Counts attempts, failed ones included, because it is raised before the wait and the throw.
    // Tests use it to see whether an action caused a reload.
    int loads = 0;
    bool failLoad = false;
    bool failInvoice = false;
    QStringList calls;
    std::optional<QuoteHistoryChoice> opened;
    // Held until released: an action that stays running.
    bool hold = false;

    // The actions hold a pointer to this Recorder and change it later, so it has to outlive the
    // state or dialog that uses them. That is why tests declare it first.
    QuoteHistoryActions actions()
    {
        QuoteHistoryActions a;
        a.loadRows = [this]() -> QCoro::Task<VelmoraRows> {
            ++loads;
            // Suspends for real, so a load passes through the event loop and the busy phase can be
            // seen, as it can with a slow server.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (failLoad)
                throw VelmoraException(u"Servidor em manutenção"_s, QString(VelmoraErrorCode::ServiceError), true);
            // Copied after the wait, so the answer has the rows as they are when the load
            // finishes.
            VelmoraRows answer = rows;
            co_return answer;
        };
        a.readQuote = [this](QString documento) -> QCoro::Task<QJsonObject> {
            calls.append(u"read "_s + documento);
            co_return QJsonObject{{u"documento"_s, documento}, {u"observacoes"_s, u"lido"_s}};
        };
        a.openQuote = [this](QuoteHistoryChoice choice) -> QCoro::Task<> {
            calls.append(u"open"_s);
            opened = choice;
            co_return;
        };
        a.showPdf = [this](VelmoraRow row) -> QCoro::Task<> {
            calls.append(u"pdf "_s + row.value(u"Documento"));
            // Polls the flag every 5 ms; clearing hold lets the action end on its next wake-up,
            // provided the event loop runs.
            while (hold)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        };
        a.openCutSheet = [this](VelmoraRow row) -> QCoro::Task<> {
            calls.append(u"cut "_s + row.value(u"Documento"));
            co_return;
        };
        a.createInvoice = [this](VelmoraRow row) -> QCoro::Task<> {
            calls.append(u"invoice "_s + row.value(u"Documento"));
            if (failInvoice)
                throw VelmoraException(u"Sem série de faturas"_s, QString(VelmoraErrorCode::ServiceError), true);
            co_return;
        };
        return a;
    }
};
} // namespace

// The quote history table: what it shows, in which order and pages, and how it runs its actions.
class TestQuoteHistory : public QObject
{
    Q_OBJECT

    static std::unique_ptr<_QuoteHistoryDialogState> loaded(Recorder &recorder)
    {
        // Kept on the heap, so the state has a stable address after it is returned. The load
        // finishes first, so callers find the rows already in place.
        auto state = std::make_unique<_QuoteHistoryDialogState>(recorder.actions());
        vlRun(state->load());
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard paths to test locations, so a run does not touch the user's own
        // settings and data.
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        // Texts such as "Em fila" and "Passar a fatura" come from this asset. It has to be loaded
        // before the first test compares them.
        VlTranslations::loadFromJson(asset.readAll());
    }

    void pages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("7") << 7 << QList<int>{7};
        QTest::newRow("10") << 10 << QList<int>{10};
        QTest::newRow("11") << 11 << QList<int>{10, 1};
        QTest::newRow("25") << 25 << QList<int>{10, 10, 5};
        // An empty history still has one page, with no rows on it, so page 0 is valid even then.
        QTest::newRow("none") << 0 << QList<int>{0};
    }

    void pages()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, pages);
        Recorder recorder;
        recorder.rows = numbered(count);
        auto state = loaded(recorder);
        QCOMPARE(state->pageCount(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            state->setPage(i);
            QCOMPARE(state->pageRows().size(), pages.at(i));
        }
        // The filter, a sort and a new count of shown rows each go back to the first page.
        state->setPage(pages.size() - 1);
        state->setFilter(u"orc"_s);
        QCOMPARE(state->page, 0);
        state->setPage(pages.size() - 1);
        state->sortBy(3);
        QCOMPARE(state->page, 0);
        if (count > 10) {
            state->setPage(1);
            // From 11 rows to 10 the second page disappears, but from 25 to 24 it still exists.
            // The page returns to 0 in both cases, so the reset follows the changed count and not
            // just a page out of range.
            recorder.rows.removeLast();
            vlRun(state->load());
            QCOMPARE(state->page, 0);
        }
    }

    // The search joins number, notes, state and the communication text, in the interface language.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("communication queued") << u"em fila"_s << QStringList{u"2"_s};
        QTest::newRow("series and number") << u"2026/3"_s << QStringList{u"3"_s};
        QTest::newRow("notes, any case") << u"COZINHA"_s << QStringList{u"1"_s};
        QTest::newRow("company of the communication") << u"fiscalnet"_s << QStringList{u"2"_s};
        // Quotes 1 and 3 have no communication state, which reads as "Não comunicado". The result
        // keeps the date order: 3 is from November and 1 from October.
        QTest::newRow("not communicated") << u"não comunicado"_s << QStringList{u"3"_s, u"1"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Recorder recorder;
        // The dates put the quotes in the order 2, 3, 1, unlike their order in the answer, so a
        // filter that skipped the sort would show.
        recorder.rows = {quote(u"1"_s, u"2026-10-01"_s), quote(u"2"_s, u"2026-12-01"_s),
                         quote(u"3"_s, u"2026-11-01"_s)};
        recorder.rows[0].insert(u"Observacoes"_s, u"Cozinha e sala"_s);
        recorder.rows[1].insert(u"Comunicacao_Estado"_s, u"pending"_s);
        recorder.rows[1].insert(u"Comunicacao_Empresa"_s, u"FiscalNet"_s);
        auto state = loaded(recorder);
        state->setFilter(text);
        QCOMPARE(documentos(state->shown()), found);
    }

    // Newest first; "Data" then sorts oldest first; "Valor" smallest first; "Orçamento" as numbers.
    void order()
    {
        Recorder recorder;
        recorder.rows = {quote(u"9"_s, u"2026-11-05"_s, u"300"_s), quote(u"10"_s, u"2026-12-01T10:00:00"_s, u"abc"_s),
                         quote(u"100"_s, u"2026-10-20"_s, u"-150"_s), quote(u"2"_s, u"2026-11-30"_s, u"20.5"_s)};
        auto state = loaded(recorder);
        // The time in 2026-12-01T10:00:00 does not stop the date from being read: quote 10 stays
        // the newest, one day ahead of quote 2.
        QCOMPARE(documentos(state->shown()), (QStringList{u"10"_s, u"2"_s, u"9"_s, u"100"_s}));
        state->sortBy(2);
        QCOMPARE(documentos(state->shown()), (QStringList{u"100"_s, u"9"_s, u"2"_s, u"10"_s}));
        state->sortBy(3);
        // The unreadable value "abc" is placed between -150 and 20.5, where a zero would be, and
        // is not pushed to an end. Sorting the same column again reverses the whole list.
        QCOMPARE(documentos(state->shown()), (QStringList{u"100"_s, u"10"_s, u"2"_s, u"9"_s}));
        state->sortBy(3);
        QCOMPARE(documentos(state->shown()), (QStringList{u"9"_s, u"2"_s, u"10"_s, u"100"_s}));
        state->sortBy(1);
        // Compared as text, 10 and 100 would come before 2 and 9.
        QCOMPARE(documentos(state->shown()), (QStringList{u"2"_s, u"9"_s, u"10"_s, u"100"_s}));
    }

    void communication_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("text");
        QTest::newRow("sent in capitals") << u"SENT"_s << u"X"_s << u"Comunicado · X"_s;
        // Without a state the company is left out, although a known state appends it after the
        // dot.
        QTest::newRow("empty with company") << QString() << u"X"_s << u"Não comunicado"_s;
        QTest::newRow("pending") << u"pending"_s << QString() << u"Em fila"_s;
        QTest::newRow("processing") << u"Processing"_s << QString() << u"Em envio"_s;
        QTest::newRow("sending") << u"sending"_s << u"AT"_s << u"Em envio · AT"_s;
        QTest::newRow("failed") << u"failed"_s << QString() << u"Falhou"_s;
        QTest::newRow("error") << u"error"_s << QString() << u"Falhou"_s;
        QTest::newRow("canceled") << u"canceled"_s << QString() << u"Cancelado"_s;
        QTest::newRow("cancelled") << u"cancelled"_s << u"AT"_s << u"Cancelado · AT"_s;
        // A state outside the known list is passed on unchanged, so a new word from the server
        // stays visible to the user.
        QTest::newRow("other, as received") << u"Rejeitado pela AT"_s << QString() << u"Rejeitado pela AT"_s;
    }

    void communication()
    {
        QFETCH(QString, state);
        QFETCH(QString, company);
        QFETCH(QString, text);
        VelmoraRow row = quote(u"1"_s);
        // A null text leaves the key out of the row, so these rows also cover a field that the
        // server did not send.
        if (!state.isNull())
            row.insert(u"Comunicacao_Estado"_s, state);
        if (!company.isNull())
            row.insert(u"Comunicacao_Empresa"_s, company);
        QCOMPARE(_QuoteHistoryDialogState::communication(row), text);
    }

    // Amounts keep their sign; texts that are not plain numbers show a dash.
    void cells_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("janelas");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<QString>("windowsText");
        QTest::newRow("credit") << u"-150"_s << u"2"_s << u"-150,00 EUR"_s << u"2"_s;
        // A decimal comma is not accepted as input, although the output uses one: "12,50" becomes
        // a dash that keeps its currency, while the count 2.5 is written with three decimals as
        // "2,500".
        QTest::newRow("decimal comma") << u"12,50"_s << u"2.5"_s << u"— EUR"_s << u"2,500"_s;
        QTest::newRow("one decimal") << u"234.5"_s << u"-1"_s << u"234,50 EUR"_s << u"-1"_s;
        QTest::newRow("not numbers") << QString() << u"dois"_s << u"— EUR"_s << u"—"_s;
    }

    void cells()
    {
        QFETCH(QString, valor);
        QFETCH(QString, janelas);
        QFETCH(QString, valueText);
        QFETCH(QString, windowsText);
        VelmoraRow row = quote(u"7"_s, u"2026-12-03T09:15:00"_s, valor);
        row.insert(u"Quantidade_Janelas"_s, janelas);
        QCOMPARE(_QuoteHistoryDialogState::valueText(row), valueText);
        QCOMPARE(_QuoteHistoryDialogState::windowsText(row), windowsText);
        // The expected date is formatted through the same locale because the short format depends
        // on Qt's locale data. The time of day in the field is dropped.
        QCOMPARE(_QuoteHistoryDialogState::dateText(row),
                 PosLocaleController::effectiveLocale().toString(QDate(2026, 12, 3), QLocale::ShortFormat));
        // Just the ISO form is read; a day-first date gives a dash, not a guess between day and
        // month.
        row.insert(u"Data_Documento"_s, u"03/12/2026"_s);
        QCOMPARE(_QuoteHistoryDialogState::dateText(row), u"—"_s);
        QCOMPARE(_QuoteHistoryDialogState::quoteNumber(row), u"ORC 2026/7"_s);
        // With Numero_Documento empty, the 7 can only come from Documento, which is the fallback.
        row.insert(u"Numero_Documento"_s, QString());
        QCOMPARE(_QuoteHistoryDialogState::quoteNumber(row), u"ORC 2026/7"_s);
    }

    void billing_data()
    {
        QTest::addColumn<QString>("anulado");
        QTest::addColumn<QString>("facturado");
        QTest::addColumn<QString>("fechada");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open") << u"0"_s << u"0"_s << u"0"_s << u"Passar a fatura"_s << true;
        // Cancelling blocks the invoice but leaves the button text alone; the text changes with
        // Facturado, and Facturacao_Fechada then decides between "Faturado" and "Em faturação".
        // The flags are accepted as 1 or as "true" in any case.
        QTest::newRow("cancelled") << u"true"_s << u"0"_s << u"0"_s << u"Passar a fatura"_s << false;
        QTest::newRow("billed and closed") << u"0"_s << u"1"_s << u"TRUE"_s << u"Faturado"_s << false;
        QTest::newRow("billed, not closed") << u"0"_s << u"True"_s << u"0"_s << u"Em faturação"_s << false;
    }

    void billing()
    {
        QFETCH(QString, anulado);
        QFETCH(QString, facturado);
        QFETCH(QString, fechada);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        VelmoraRow row = quote(u"1"_s);
        row.insert(u"Anulado"_s, anulado);
        row.insert(u"Facturado"_s, facturado);
        row.insert(u"Facturacao_Fechada"_s, fechada);
        QCOMPARE(_QuoteHistoryDialogState::billingText(row), text);
        QCOMPARE(_QuoteHistoryDialogState::canBill(row), enabled);
    }

    // One action at a time; a failure keeps the rows; a failed invoice does not reload.
    void actions()
    {
        Recorder recorder;
        recorder.rows = numbered(3);
        auto state = loaded(recorder);
        QCOMPARE(recorder.loads, 1);
        recorder.hold = true;
        _QuoteHistoryDialogState *held = state.get();
        // The task starts at once and stops in the held PDF action, so busy is already set on the
        // next line without running the event loop.
        auto pdf = state->run([held]() -> QCoro::Task<> {
            auto showing = held->actions().showPdf(quote(u"1"_s));
            co_await std::move(showing);
        });
        QVERIFY(state->busy);
        // Both requests arrive while the PDF is running and are dropped, not queued: the calls
        // after its release begin with "read 2" from the new request.
        vlRun(state->choose(quote(u"2"_s), false));
        vlRun(state->bill(quote(u"2"_s)));
        QCOMPARE(recorder.calls, QStringList{u"pdf 1"_s});
        recorder.hold = false;
        vlRun(std::move(pdf));
        QVERIFY(!state->busy);

        // Choosing a quote first reads its data and then opens it; the copy flag, the row and the
        // data read all reach openQuote together.
        vlRun(state->choose(quote(u"2"_s), true));
        QCOMPARE(recorder.calls.mid(1), (QStringList{u"read 2"_s, u"open"_s}));
        QVERIFY(recorder.opened->copy);
        QCOMPARE(recorder.opened->row.value(u"Documento"), u"2"_s);
        QCOMPARE(recorder.opened->data.value(u"observacoes"_s).toString(), u"lido"_s);

        // Documento identifies the quote to be read, so an empty one is refused with an error.
        VelmoraRow nameless = quote(u"4"_s);
        nameless.insert(u"Documento"_s, QString());
        vlRun(state->choose(nameless, false));
        QCOMPARE(state->error.value_or(QString()), u"Orçamento inválido."_s);

        // The load count stays at 1 after the failure and goes to 2 after the success, which also
        // clears the earlier error.
        recorder.failInvoice = true;
        vlRun(state->bill(quote(u"3"_s)));
        QCOMPARE(recorder.loads, 1);
        QCOMPARE(state->error.value_or(QString()), u"Sem série de faturas"_s);
        recorder.failInvoice = false;
        vlRun(state->bill(quote(u"3"_s)));
        QCOMPARE(recorder.loads, 2);
        QVERIFY(!state->error);

        recorder.failLoad = true;
        vlRun(state->load());
        QCOMPARE(state->error.value_or(QString()), u"Servidor em manutenção"_s);
        // The failed load sets the error but does not empty the table: the three rows of the last
        // good load remain.
        QCOMPARE(state->rows.size(), 3);
    }

    // The widget: the sorted first page, the row buttons (the cut sheet only with its file), all
    // disabled while an action runs, and "Sem orçamentos." after an empty load.
    // A quote's state and its communication are the server's words: the state a line of its
    // cell, the communication a cell's line, and the page shown at once.
    void serverWordsInTheTable_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString &slug : {u"words"_s, u"unbroken"_s, u"cjk"_s, u"tabs"_s})
            QTest::newRow(qPrintable(slug)) << FakeHostile::kind(slug)->text;
    }
    void serverWordsInTheTable()
    {
        QFETCH(QString, text);
        Recorder recorder;
        recorder.rows = numbered(3);
        // The text also goes into the communication state, where an unknown word is shown as
        // received and so reaches the cell at full length.
        for (VelmoraRow &row : recorder.rows) {
            row.insert(u"Estado"_s, text);
            row.insert(u"Comunicacao_Estado"_s, text);
            row.insert(u"Comunicacao_Empresa"_s, text);
        }
        QuoteHistoryDialog dialog(recorder.actions());
        dialog.resize(1200, 700);
        dialog.show();
        // Measures from here, so the load, the filling of the table and the painting forced by
        // grab() all count towards the limit.
        VlThreadWork work;
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy && dialog.table()->rowCount() == 3, 5000);
        (void)dialog.grab();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        // Bounds on height and total width show that long or unbroken text does not stretch the
        // table.
        QVERIFY2(dialog.table()->rowHeight(0) < 400, qPrintable(QString::number(dialog.table()->rowHeight(0))));
        QVERIFY2(dialog.table()->horizontalHeader()->length() < 4000,
                 qPrintable(QString::number(dialog.table()->horizontalHeader()->length())));
        auto *state = dialog.table()->cellWidget(0, 1)->findChild<QLabel *>(u"quote-history-state"_s);
        QVERIFY(state);
        const QString fault = OutsideShown::fault(state, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Column 5 is a plain table item with the communication text, which must be cut to the
        // cell limit; one character more than the limit is allowed.
        QVERIFY(OutsideShown::readAs(dialog.table()->item(0, 5)->text()).size() <= VlOutsideText::cellCharacters + 1);
    }

    void table()
    {
        Recorder recorder;
        recorder.rows = numbered(12);
        // Index 11 is quote 12, the newest, so these changes appear in table row 0. Row 1 stays an
        // ordinary quote for comparison.
        recorder.rows[11].insert(u"Corte_Ficheiro"_s, u"corte-12.pdf"_s);
        recorder.rows[11].insert(u"Anulado"_s, u"1"_s);
        QuoteHistoryDialog dialog(recorder.actions());
        dialog.resize(1200, 700);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy && dialog.table()->rowCount() == 10, 5000);
        QCOMPARE(dialog.table()->cellWidget(0, 1)->accessibleName(), u"ORC 2026/12\nAberto"_s);
        QCOMPARE(dialog.table()->cellWidget(0, 0)->toolTip(), u"Anulado"_s);
        // The cut sheet file adds a fifth button to row 0. The invoice button is last in both
        // rows, and is disabled in row 0 because that quote is cancelled.
        QCOMPARE(dialog.rowButtons(0).size(), 5);
        QCOMPARE(dialog.rowButtons(1).size(), 4);
        QVERIFY(!dialog.rowButtons(0).last()->isEnabled());
        QCOMPARE(dialog.rowButtons(1).last()->text(), u"Passar a fatura"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"quote-history-range"_s)->text(), u"1–10 / 12"_s);
        // Emits the header's own signal in place of a mouse click. The order turns to ascending
        // numbers, so row 0 becomes quote 1 and row 1 quote 2, which the PDF call below relies on.
        dialog.table()->horizontalHeader()->sectionClicked(1);
        QTRY_COMPARE(dialog.table()->cellWidget(0, 1)->accessibleName(), u"ORC 2026/1\nAberto"_s);

        // Set before the click, so the action cannot end before the busy state and the disabled
        // buttons have been seen.
        recorder.hold = true;
        dialog.rowButtons(1).first()->click();
        QTRY_VERIFY(dialog.state()->busy);
        QTRY_VERIFY(!dialog.rowButtons(1).first()->isEnabled());
        recorder.hold = false;
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        QCOMPARE(recorder.calls, QStringList{u"pdf 2"_s});

        // The next load answers no rows, and the label for an empty history must then become
        // visible.
        recorder.rows.clear();
        vlRun(dialog.state()->load());
        QTRY_VERIFY(vlShown<QLabel>(&dialog, u"quote-history-empty"_s));
    }
};

// The dialog needs a full QApplication, which this main creates; a main without a GUI could not
// build the widgets.
QTEST_MAIN(TestQuoteHistory)
#include "tst_quote_history.moc"
