/*
 * Drives the search model, its screen, the reply parser and the classic workspace against one
 * in-process server, whose handlers decide what each request gets back. The server and its address
 * outlive single tests; init resets them and shortens the debounce before each one, so a test
 * installs its own handlers first and only then builds a model or screen from session(). Results
 * are judged from two sides: the requests the server recorded, and the state or widgets left
 * afterwards. Answers arrive through the event loop, so checks on them wait with a timeout instead
 * of reading at once.
 */
#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_replies.h"
#include "entities/pos_entity_search_model.h"
#include "entities/ui/pos_entity_form.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_customer_book.h"
#include "fake_pos_backoffice.h"
#include "foundation/service/vl_write_outcome.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_outside_label.h"
#include "hang_guard.h"
#include "key_sign.h"
#include "pos/core/pos_errors.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_pos_screen.h"
#include "pos/screens/ui/classic_workspace.h"
#include "outside_shown.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;

// Lets a row be a column of a data table, as pickedRowAnswers needs for QFETCH. The macro has to
// stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(VelmoraRow)

namespace {

// Wraps and escapes the XML the given number of times. Each pass also escapes the wrapper of the
// pass before: "<a/>" once gives "<R>&lt;a/&gt;</R>", and a second pass turns that "&lt;" into
// "&amp;lt;". With 0 the text comes back unchanged.
QString escaped(const QString &xml, int times)
{
    QString text = xml;
    for (int i = 0; i < times; ++i)
        text = u"<R>"_s + Reply::escape(text) + u"</R>"_s;
    return text;
}

// Puts the rows into one string, so that their count, order and names are compared at once. No
// rows give an empty string, which replyRows uses as its sign of a reply without customers.
QString namesOf(const VelmoraRows &rows)
{
    QStringList names;
    for (const VelmoraRow &row : rows)
        names << row.value(u"Nome"_s);
    return names.join(u',');
}

} // namespace

// The POS customer search against the fake back-office over TLS: debounce, stale answers,
// fallback, nested replies, the pick and the record read; and the pick from the sales screen.
class TestPosEntitySearch : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    // Replaced by init with what the fixture's reset returns, so no test goes on with the platform
    // of the one before.
    FakePlatform _platform{};

    // The argument is the company's country, which a new customer's form takes as its default and
    // a picked row without a country falls back on. The address is read at the call, so the server
    // must already be started.
    GlobalData session(const QString &country = u"PT"_s) const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, country, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // The actions in the order the server recorded them. Comparing the whole list proves both the
    // order of a search and its fallback and that nothing else was sent.
    QStringList vlActions() const
    {
        QStringList actions;
        for (const FakeSoapRequest &r : _server.requests())
            actions << r.action();
        return actions;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server comes first, as session() hands its address to each model and screen. A
        // failure here makes Qt Test skip the test functions.
        QVERIFY(PosTestFixture::start(_server));
        // The tests compare shown texts with Portuguese literals, so the language is fixed here
        // and does not depend on the machine's settings.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // Run to its end before any test or data function, since writesFailWhenTheReplySaysSo_data
        // already translates a text while it builds its rows.
        vlRun(VlTranslations::load());
    }

    void init()
    {
        _platform = PosTestFixture::reset(_server);
        // Short enough to keep the run quick, and well below the 150 ms that the debounce test
        // waits to show that nothing was sent. Raising it towards 150 ms would make that silence
        // prove nothing.
        VlTimings::current().searchDebounce = 60ms;
        VlTimings::current().posRequest = 3000ms;
    }

    void shortTextSendsNothingThenOneSearchAfterThePause()
    {
        FakeListData::installCustomerRecords(_server, FakeListData::CustomerBook(FakeListData::customers()));
        PosEntitySearchScreen screen(session());
        screen.resize(970, 600);
        screen.show();
        auto *field = screen.findChild<QLineEdit *>(u"entity-search-field"_s);
        QTest::keyClicks(field, u"ab"_s);
        // Two and a half times the 60 ms debounce: a search wrongly started by two letters would
        // have been sent by now.
        QTest::qWait(150);
        QVERIFY(_server.requests().isEmpty());
        QVERIFY(screen.findChild<QLabel *>(u"entity-search-hint"_s)->isVisible());
        QCOMPARE(screen.findChild<QLabel *>(u"entity-search-hint"_s)->text(), u"Digite pelo menos 3 caracteres"_s);

        // The two keys follow each other without a wait, so they fall into one pause. The search
        // must carry "abcd"; a request for "abc" as well would mean that the second key did not
        // restart the pause.
        QTest::keyClicks(field, u"c"_s);
        QTest::keyClicks(field, u"d"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_server.requests().size(), 1, 3000);
        // The wait above ends as soon as the first request is in. This further pause gives a wrong
        // second one time to arrive before the list of actions is compared.
        QTest::qWait(150);
        QCOMPARE(vlActions(), QStringList{u"Entity.Query"_s});
        QCOMPARE(_server.requests().first().job.value(u"Query"_s), u"abcd"_s);
        // The request is recorded before its answer is handled, so the rows are read only once the
        // model is idle.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.model()->busy(), 3000);
        QVERIFY(!screen.model()->rows().isEmpty());
        QVERIFY(!screen.findChild<QLabel *>(u"entity-search-hint"_s)->isVisible());
        QVERIFY(screen.findChild<QFrame *>(u"entity-row-0"_s));
    }

    // A result shows the customer's name and tax number as lines of its own width, "…" where
    // cut: one long name no longer fills the window, nor holds it.
    void resultsHoldTheServersWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long ordinary name")
            << u"Restaurante Velmora — Sociedade de Restauração e Bebidas do Litoral e das Ilhas, Lda."_s;
        for (const FakeHostile::Kind &kind : FakeHostile::kinds())
            QTest::newRow(qPrintable(kind.slug)) << kind.text;
    }
    void resultsHoldTheServersWords()
    {
        QFETCH(QString, text);
        // Both rows carry their code under "Codigo", and each repeats one value as name and tax
        // number, so both labels of a line are put to the test.
        _server.setHandler(u"Entity.Query"_s, [text](const FakeSoapRequest &) {
            return Reply::xml(FakeHostile::rows(Reply::rowsXmlOf({{{u"Codigo"_s, u"7"_s},
                                                                   {u"Nome"_s, u"Ana Silva"_s},
                                                                   {u"Contribuinte"_s, u"Ana Silva"_s}},
                                                                  {{u"Codigo"_s, u"8"_s},
                                                                   {u"Nome"_s, u"Bruno Costa"_s},
                                                                   {u"Contribuinte"_s, u"Bruno Costa"_s}}}),
                                                text));
        });
        PosEntitySearchScreen screen(session());
        screen.resize(970, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The answer's arrival, its lines laid out and drawn: the program's work, the fake
        // server's reply of megabytes included.
        VlThreadWork work;
        QTest::keyClicks(screen.findChild<QLineEdit *>(u"entity-search-field"_s), u"abcd"_s);
        // Waits for the second row, as the first alone would not show that the whole answer has
        // been laid out.
        QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QFrame *>(u"entity-row-1"_s), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.model()->busy(), 5000);
        // The lines of an earlier answer go at the next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(screen.findChild<QFrame *>(u"entity-row-1"_s)->findChild<QPushButton *>(u"entity-select"_s)->isVisible());
        (void)screen.grab();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"shown in %1 ms"_s.arg(work.ms())));
        // A label that asked for the full width of its text would raise the window's minimum size
        // and push it past 970 pixels.
        QCOMPARE(screen.size(), QSize(970, 600));
        // Faults are gathered and reported together, so one run names each label that is wrong and
        // not just the first.
        QStringList faults;
        for (const QString &row : {u"entity-row-0"_s, u"entity-row-1"_s}) {
            auto *line = screen.findChild<QFrame *>(row);
            if (line->width() > screen.width())
                faults << u"%1 is %2 px wide"_s.arg(row).arg(line->width());
            for (auto *label : line->findChildren<QLabel *>()) {
                // The two kinds of label need different checks: one knows the full outside text
                // and is compared with it, the other is only tested for being cut off. The cast is
                // sound because inherits() has just confirmed the class.
                faults << (label->inherits("VlOutsideLabel")
                               ? OutsideShown::fault(label, static_cast<VlOutsideLabel *>(label)->outsideText())
                               : OutsideShown::clipped(label));
                // The label may sit in a nested widget, so its corner is first mapped into the
                // row's coordinates. Comparing its own geometry would measure against its direct
                // parent.
                if (!line->rect().contains(QRect(label->mapTo(line, QPoint()), label->size())))
                    faults << u"a label of %1 runs past it"_s.arg(row);
            }
            QVERIFY(line->findChild<QPushButton *>(u"entity-select"_s)->isVisible());
        }
        // The two checks add an empty string for a label without fault; these go, so that an empty
        // list means success.
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void typingDuringASearchDropsItsAnswer()
    {
        // The answer echoes the query as the customer's name, so the rows tell which search they
        // came from. "abc" takes 400 ms and other queries 10 ms, which leaves time to change the
        // text while "abc" is still running.
        _server.setHandler(u"Entity.Query"_s, [](const FakeSoapRequest &r) {
            Reply reply = Reply::rows({{{u"Entidade"_s, u"1"_s}, {u"Nome"_s, r.job.value(u"Query"_s)}}});
            reply.mode = Reply::Mode::Delay;
            reply.delayMs = r.job.value(u"Query"_s) == u"abc"_s ? 400 : 10;
            return reply;
        });
        PosEntitySearchModel model(session());
        model.setQuery(u"abc"_s);
        model._runSearchNow();
        // The request must have reached the server before the text changes; otherwise the test
        // could pass because nothing was ever sent.
        QTRY_COMPARE_WITH_TIMEOUT(_server.requests().size(), 1, 3000);
        model.setQuery(u"ab"_s); // not ready: the running search is stale
        QVERIFY(!model.busy());
        // Longer than the 400 ms delay, so the stale answer has had its chance to arrive and to
        // fill the rows wrongly.
        QTest::qWait(600);
        QVERIFY(model.rows().isEmpty());
        QVERIFY(!model.error());
        QVERIFY(!model.busy());

        model.setQuery(u"abcd"_s);
        model._runSearchNow();
        // No search is started by hand here: the debounce has to send "abcde" by itself while
        // "abcd" may still be running, and the rows must end as the later text's.
        model.setQuery(u"abcde"_s);
        QTRY_COMPARE_WITH_TIMEOUT(namesOf(model.rows()), u"abcde"_s, 3000);
        QVERIFY(!model.busy());
    }

    void failedSearchFallsBackToThePosSearch_data()
    {
        // The mode travels as an int, which QFETCH reads without the enum being registered as a
        // metatype. The XML is used only where the mode is not the fault.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("xml");
        // The three rows cover the ways a search can fail: an HTTP error, a readable row that
        // flags an error, and a readable reply whose only content is exception text.
        QTest::newRow("soap fault") << int(Reply::Mode::Fault500) << QString();
        QTest::newRow("error row") << int(Reply::Mode::Normal)
                                   << Reply::rowsXmlOf({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Falhou"_s}}});
        QTest::newRow("exception text without rows")
            << int(Reply::Mode::Normal) << u"<Resultado>System.Exception: timeout</Resultado>"_s;
    }
    void failedSearchFallsBackToThePosSearch()
    {
        QFETCH(int, mode);
        QFETCH(QString, xml);
        _server.setHandler(u"Entity.Query"_s, [mode, xml](const FakeSoapRequest &) {
            return Reply::Mode(mode) == Reply::Mode::Fault500 ? Reply::fault(u"Server was unable"_s) : Reply::xml(xml);
        });
        FakePosBackoffice pos;
        pos.install(_server);
        PosEntitySearchModel model(session());
        model.setQuery(u"Ana"_s);
        model._runSearchNow();
        // busy() is also false when no search has run, so searched() is asked too; together they
        // mean that the search and its fallback have ended.
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy() && model.searched(), 3000);
        QCOMPARE(vlActions(), (QStringList{u"Entity.Query"_s, u"ReadEntity"_s}));
        QCOMPARE(_server.requestsFor(u"ReadEntity"_s).first().job.value(u"Version"_s), u"2.0"_s);
        // This name comes from the fallback's fake back-office, as the first handler gives no
        // customer. The first failure must leave no error behind once the second search has
        // answered.
        QCOMPARE(namesOf(model.rows()), u"Ana Sousa"_s);
        QVERIFY(!model.error());
    }

    void bothSearchesFailingShowsNoResponse()
    {
        // The two fail differently, one with a fault and one with a reply that is not XML. The
        // person sees one message for both, and the fault's own "x" is not shown.
        _server.setHandler(u"Entity.Query"_s, [](const FakeSoapRequest &) { return Reply::fault(u"x"_s); });
        _server.setHandler(u"ReadEntity"_s,
                           [](const FakeSoapRequest &) { return Reply::withMode(Reply::Mode::NotXml200); });
        PosEntitySearchModel model(session());
        model.setQuery(u"Ana"_s);
        model._runSearchNow();
        QTRY_VERIFY_WITH_TIMEOUT(model.error().has_value(), 3000);
        QCOMPARE(*model.error(), u"O Soap_Vl não respondeu."_s);
        QVERIFY(model.rows().isEmpty());
        QVERIFY(!model.busy());
    }

    void replyRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("names");
        // Three rows with the code under three conditions: "Entidade" filled, "Codigo" empty,
        // "Entity" filled. The middle one is dropped, which leaves "Exception Lda,Rosa & Filhos".
        // The "&" shows that unescaping stops at the right level and does not damage the data.
        const QString rows = u"<NewDataSet>"_s +
                             Reply::rowsXmlOf({{{u"Entidade"_s, u"7"_s}, {u"Nome"_s, u"Exception Lda"_s}},
                                               {{u"Codigo"_s, u""_s}, {u"Nome"_s, u"Sem código"_s}},
                                               {{u"Entity"_s, u"9"_s}, {u"Nome"_s, u"Rosa & Filhos"_s}}},
                                              u"Table"_s) +
                             u"</NewDataSet>"_s;
        QTest::newRow("plain, rows without a code dropped") << rows << u"Exception Lda,Rosa & Filhos"_s;
        QTest::newRow("escaped three levels deep") << escaped(rows, 3) << u"Exception Lda,Rosa & Filhos"_s;
        // Marks the limit of the unwrapping: three levels still give both customers, a fourth
        // gives none.
        QTest::newRow("four levels is too deep") << escaped(rows, 4) << QString();
        // The first element unescapes to "<broken", which does not parse. The reader must go on to
        // the second element and find the rows there.
        QTest::newRow("escaped text that is not XML is skipped")
            << u"<R><A>&lt;broken</A><B>"_s + Reply::escape(rows) + u"</B></R>"_s << u"Exception Lda,Rosa & Filhos"_s;
    }
    void replyRows()
    {
        QFETCH(QString, reply);
        QFETCH(QString, names);
        QCOMPARE(namesOf(PosEntityReplies::_maps(u"<Envelope>"_s + reply + u"</Envelope>"_s)), names);
        // A customer whose name holds "Exception" is found, not taken for a fault.
        QCOMPARE(PosEntityReplies::_isSoapFault(u"<Envelope>"_s + reply + u"</Envelope>"_s), names.isEmpty());
    }

    // The legacy customer writes carry no status of their own: a reply whose status parts report a
    // failure fails the save and a contact write alike, which show the server's words (an
    // exception's first line, without its type), or that it gave none; the record's own fields in
    // the rows it returns are data, whatever they hold.
    void writesFailWhenTheReplySaysSo_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("words"); // the server's words shown; empty when it wrote none
        const QString deadlock = u"deadlock victim"_s;
        const QString noWords = vlTr(VlWriteOutcome::noWordsText());
        // A successful reply whose customer name holds the word "Exception". Later rows reuse it
        // alone, escaped, and beside a real exception, so only the place of the word changes the
        // outcome.
        const QString saved =
            Reply::rowsXmlOf({{{u"Codigo"_s, u"12"_s}, {u"Nome"_s, u"Exception Lda"_s}, {u"Gravado"_s, u"1"_s}}});
        QTest::newRow("deadlock") << u"<Resultado>System.Exception: deadlock victim</Resultado>"_s << false << deadlock;
        const QString arguments = u"Procedure or function Criar_Entidade has too many arguments specified."_s;
        QTest::newRow("too many arguments") << u"<Resultado>"_s + arguments + u"</Resultado>"_s << false << arguments;
        QTest::newRow("the text alone") << arguments << false << arguments;
        QTest::newRow("escaped inside the result")
            << escaped(u"<Resultado>SqlException: timeout</Resultado>"_s, 1) << false << u"timeout"_s;
        // The row by itself would mean success, but the message stands outside it as a status
        // part, and the failure wins.
        QTest::newRow("a row and an exception beside it")
            << saved + u"<Mensagem>System.Exception: deadlock victim</Mensagem>"_s << false << deadlock;
        // A fault says what its text says; an error flag without a text, that the server gave none.
        QTest::newRow("a fault element") << u"<Fault><faultstring>x</faultstring></Fault>"_s << false << u"x"_s;
        QTest::newRow("an error flag without a text") << Reply::rowsXmlOf({{{u"Erro"_s, u"1"_s}}}) << false << noWords;
        QTest::newRow("a customer called Exception Lda") << saved << true << QString();
        QTest::newRow("the same row escaped")
            << escaped(u"<NewDataSet>"_s + saved + u"</NewDataSet>"_s, 2) << true << QString();
        QTest::newRow("a row in a Table")
            << Reply::rowsXmlOf({{{u"Gravado"_s, u"1"_s}}}, u"Table"_s) << true << QString();
        // A procedure that catches its own error answers it in a row of its own.
        const QString caught = u"<NewDataSet><Table><Resultado>System.Exception: deadlock victim</Resultado>"
                               u"</Table></NewDataSet>"_s;
        QTest::newRow("an exception in a row without a code") << caught << false << deadlock;
        QTest::newRow("the caught row escaped") << escaped(caught, 1) << false << deadlock;
        QTest::newRow("the caught row escaped twice") << escaped(caught, 2) << false << deadlock;
        // A code of one space counts as no code, and the exception still fails the write. Only its
        // text is shown: "SqlException: timeout" becomes "timeout".
        QTest::newRow("an exception in a row with a blank code")
            << Reply::rowsXmlOf({{{u"Codigo"_s, u" "_s}, {u"Resultado"_s, u"SqlException: timeout"_s}}}, u"Table"_s)
            << false << u"timeout"_s;
        QTest::newRow("a name without a code is the record's")
            << Reply::rowsXmlOf({{{u"Nome"_s, u"Exception Lda"_s}}}, u"Table"_s) << true << QString();
        // A row that carries the record's code may still carry the server's exception beside it.
        QTest::newRow("a code and an exception in one row")
            << Reply::rowsXmlOf({{{u"Entidade"_s, u"77"_s}, {u"Resultado"_s, u"System.Exception: deadlock victim"_s}}})
            << false << deadlock;
        // Tells the two fields apart within one row: "Nome" is data and is passed over,
        // "Resultado" is status and fails the write. The number in brackets goes with the
        // exception's type, so "Timeout expired" remains.
        QTest::newRow("a code, a name and an exception in one Table row")
            << Reply::rowsXmlOf({{{u"Entidade"_s, u"77"_s},
                                  {u"Nome"_s, u"Exception Lda"_s},
                                  {u"Resultado"_s, u"SqlException (0x80131904): Timeout expired"_s}}},
                                u"Table"_s)
            << false << u"Timeout expired"_s;
        QTest::newRow("a code and an exception in one row, escaped")
            << escaped(u"<NewDataSet>"_s +
                           Reply::rowsXmlOf({{{u"Entidade"_s, u"77"_s}, {u"Resultado"_s, u"System.Exception: x"_s}}},
                                            u"Table"_s) +
                           u"</NewDataSet>"_s,
                       2)
            << false << u"x"_s;
        // A record's own field is data, whatever it holds.
        QTest::newRow("an exception in the description of a row without a code")
            << Reply::rowsXmlOf({{{u"Descricao"_s, u"System.Exception: deadlock victim"_s}}}, u"Table"_s) << true
            << QString();
        QTest::newRow("an exception in the name of a row with a code")
            << Reply::rowsXmlOf({{{u"Codigo"_s, u"12"_s}, {u"Nome"_s, u"System.InvalidOperationException"_s}}}) << true
            << QString();
        QTest::newRow("a description called Exception Lda with a code")
            << Reply::rowsXmlOf({{{u"Entidade"_s, u"77"_s}, {u"Descricao"_s, u"Exception Lda"_s}}}, u"Table"_s) << true
            << QString();
        // The database refuses in Portuguese, and the back-office says why in its own words.
        const QString duplicate = u"Violação da restrição PRIMARY KEY 'PK_Entidades'. Não é possível inserir a "
                                  u"chave duplicada no objeto 'dbo.Entidades'. O valor da chave duplicada é (77)."_s;
        // The text holds no exception type, so there is no prefix to remove and it is shown whole.
        // The row's code does not save it, since "Mensagem" is a status part.
        QTest::newRow("a Portuguese database error")
            << Reply::rowsXmlOf({{{u"Codigo"_s, u"77"_s}, {u"Mensagem"_s, duplicate}}}) << false << duplicate;
        const QString notWritten = u"Erro ao gravar o registo: o campo Morada excede o tamanho permitido."_s;
        QTest::newRow("Erro ao gravar") << Reply::rowsXmlOf({{{u"Resultado"_s, notWritten}}}) << false << notWritten;
        // The record's other fields echoed back, whatever they say: a trade name, a street, a
        // contact, a note.
        QTest::newRow("the record's fields echoed")
            << Reply::rowsXmlOf({{{u"Codigo"_s, u"12"_s},
                                  {u"Nome"_s, u"Exception Lda"_s},
                                  {u"Alias"_s, u"Exception Bar"_s},
                                  {u"Morada1"_s, u"Rua da Exception 5"_s},
                                  {u"Nome_Contacto"_s, u"Erro: só o nome"_s},
                                  {u"Observacoes"_s, u"System.Exception: ver nota"_s}}})
            << true << QString();
    }
    void writesFailWhenTheReplySaysSo()
    {
        QFETCH(QString, reply);
        QFETCH(bool, written);
        QFETCH(QString, words);
        // One reply serves both writes, so a difference between them can only come from how the
        // model handles it.
        const auto answer = [reply](const FakeSoapRequest &) { return Reply::xml(reply); };
        _server.setHandler(u"Entity.Create"_s, answer);
        _server.setHandler(u"Criar_Contacto"_s, answer);
        // The same values as the echoed row in the data, so words that look like errors are sent
        // as well as received.
        const PosVlEntityService::Fields record{{u"Nome"_s, u"Exception Lda"_s},
                                                {u"Alias"_s, u"Exception Bar"_s},
                                                {u"Morada1"_s, u"Rua da Exception 5"_s},
                                                {u"Nome_Contacto"_s, u"Erro: só o nome"_s},
                                                {u"Observacoes"_s, u"System.Exception: ver nota"_s}};

        PosEntitySearchModel model(session());
        // Opens an empty record first; without it the check for an open form after a failed save
        // would have nothing to keep open.
        model._new();
        std::optional<QString> saveFailure;
        try {
            // A failed save surfaces as an exception out of vlRun. Other exception types are not
            // caught, so they fail the test instead of passing for a refusal.
            vlRun(model._save(record));
        } catch (const PosStateException &e) {
            saveFailure = e.message();
        }
        // A failed save keeps the form open with what was typed; a saved one returns to the list.
        const bool formOpen = model.openRecord().has_value();

        std::optional<QString> contactFailure;
        try {
            vlRun(model._execute(u"Soap_Vl.Criar_Contacto"_s, u"4"_s, record));
        } catch (const PosStateException &e) {
            contactFailure = e.message();
        }
        // Exactly one request each, also after a failure: repeating a write whose outcome is
        // unclear could create the customer twice.
        QCOMPARE(_server.requestsFor(u"Entity.Create"_s).size(), 1);
        QCOMPARE(_server.requestsFor(u"Criar_Contacto"_s).size(), 1);
        // The record sent names no type: a business partner's words.
        const QString failed = PosEntityFormModel::partyText(VlPartyMessage::SaveFailed, VlParty::Partner);
        // A save puts its own sentence before the server's words, so the deadlock row gives that
        // sentence, a space and "deadlock victim". A save that threw nothing compares as an empty
        // string.
        QCOMPARE(saveFailure.value_or(QString()),
                 written ? QString() : (words.isEmpty() ? failed : failed + u' ' + words));
        // The contact write shows the server's words by themselves, here "deadlock victim" without
        // a sentence before them.
        QCOMPARE(contactFailure.value_or(QString()),
                 written ? QString() : (words.isEmpty() ? u"Soap_Vl sem resposta."_s : words));
        QCOMPARE(formOpen, !written);
    }

    void pickedRowAnswers_data()
    {
        QTest::addColumn<VelmoraRow>("row");
        QTest::addColumn<QString>("companyCountry");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("email");
        // The row's country decides, not the company's: "pt" in small letters counts as Portugal
        // although the company is in Spain, so the missing number becomes 999999990.
        QTest::newRow("pt without number")
            << VelmoraRow{{u"Entidade"_s, u"5"_s}, {u"Nome"_s, u"Rui"_s}, {u"Pais"_s, u"pt"_s}} << u"ES"_s
            << u"999999990"_s << QString();
        QTest::newRow("es without number")
            << VelmoraRow{{u"Entidade"_s, u"5"_s}, {u"Nome"_s, u"Rui"_s}, {u"Pais"_s, u"ES"_s}} << u"PT"_s << QString()
            << QString();
        // A country that is present but blank still counts as given. It is not Portugal, so no
        // number is filled in; only a row without the field takes the company's country, as the
        // next case shows.
        QTest::newRow("blank country is not the company's")
            << VelmoraRow{{u"Entidade"_s, u"5"_s}, {u"Nome"_s, u"Rui"_s}, {u"Pais"_s, u" "_s}} << u"PT"_s << QString()
            << QString();
        QTest::newRow("no country takes the company's")
            << VelmoraRow{{u"Entidade"_s, u"5"_s}, {u"Nome"_s, u"Rui"_s}} << u"PT"_s << u"999999990"_s << QString();
        // Spaces around the number and the address are trimmed. A blank "Email" counts as missing,
        // so the address is taken from "Mail".
        QTest::newRow("number and mail") << VelmoraRow{{u"Entidade"_s, u"5"_s},
                                                       {u"Nome"_s, u"Rui"_s},
                                                       {u"Contribuinte"_s, u" 501964843 "_s},
                                                       {u"Email"_s, u" "_s},
                                                       {u"Mail"_s, u"rui@example.pt "_s}}
                                         << u"PT"_s << u"501964843"_s << u"rui@example.pt"_s;
    }
    void pickedRowAnswers()
    {
        QFETCH(VelmoraRow, row);
        QFETCH(QString, companyCountry);
        const PosEntitySearchResult result = PosEntitySearchModel::resultOf(row, companyCountry);
        QCOMPARE(result.code, u"5"_s);
        QCOMPARE(result.name, u"Rui"_s);
        // QTEST compares with the column of that name in the current data row, so these two
        // columns need no QFETCH.
        QTEST(result.taxId, "taxId");
        QTEST(result.email, "email");
    }

    void editReadsTheRecordOrFallsBack()
    {
        FakeListData::installCustomerRecords(_server, FakeListData::CustomerBook(FakeListData::customers()));
        PosEntitySearchModel model(session());
        // The list row and the record differ on purpose. The record's name must replace "Lista",
        // while "Extra", which only the list row has, must survive the merge.
        vlRun(model._edit(VelmoraRow{{u"Entidade"_s, u"4"_s}, {u"Nome"_s, u"Lista"_s}, {u"Extra"_s, u"x"_s}}));
        QVERIFY(model.openRecord());
        QCOMPARE(model.formKey(), u"entity-form-4"_s);
        QCOMPARE(model.openRecord()->value(u"Nome"_s), FakeListData::field(FakeListData::customers().at(3), u"Nome"_s));
        QCOMPARE(model.openRecord()->value(u"Extra"_s), u"x"_s);
        QVERIFY(!model.isNew());

        // A fault of both reads opens the list row alone, without a message.
        model.cancelForm();
        _server.setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &) { return Reply::fault(u"x"_s); });
        _server.setHandler(u"ReadEntity"_s, [](const FakeSoapRequest &) { return Reply::fault(u"x"_s); });
        vlRun(model._edit(VelmoraRow{{u"Entidade"_s, u"4"_s}, {u"Nome"_s, u"Lista"_s}}));
        QCOMPARE(model.openRecord()->value(u"Nome"_s), u"Lista"_s);
        QVERIFY(!model.error());

        // A reply that is not XML keeps the list and says so.
        model.cancelForm();
        _server.setHandler(u"Entity.Read"_s,
                           [](const FakeSoapRequest &) { return Reply::withMode(Reply::Mode::NotXml200); });
        _server.setHandler(u"ReadEntity"_s,
                           [](const FakeSoapRequest &) { return Reply::withMode(Reply::Mode::NotXml200); });
        // Unlike a fault, an unreadable reply opens no form: the list stays and the error tells
        // why.
        vlRun(model._edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        QVERIFY(!model.openRecord());
        QCOMPARE(model.error().value_or(QString()), u"O Soap_Vl não respondeu."_s);
        QVERIFY(!model.busy());
    }

    void newCustomerWhileSearchingKeepsTheRowsBehind()
    {
        _server.setHandler(u"Entity.Query"_s, [](const FakeSoapRequest &) {
            Reply reply = Reply::rows({{{u"Entidade"_s, u"1"_s}, {u"Nome"_s, u"Ana"_s}}});
            reply.mode = Reply::Mode::Delay;
            // Long enough for the form to open while the search is still running, which is the
            // case under test.
            reply.delayMs = 200;
            return reply;
        });
        PosEntitySearchScreen screen(session(u"ES"_s));
        screen.resize(970, 600);
        screen.show();
        QTest::keyClicks(screen.findChild<QLineEdit *>(u"entity-search-field"_s), u"Ana"_s);
        // Return starts the search at once, without waiting for the debounce, so it is under way
        // when the new-customer key is clicked.
        QTest::keyClick(screen.findChild<QLineEdit *>(u"entity-search-field"_s), Qt::Key_Return);
        screen.findChild<QPushButton *>(u"entity-new"_s)->click();
        QVERIFY(screen.form());
        QCOMPARE(screen.form()->objectName(), u"entity-form-new"_s);
        // The session's country is Spain here, so this value cannot come from a fixed "PT".
        QCOMPARE(screen.form()->model()->text(u"Pais"_s), u"ES"_s);
        QCOMPARE(screen.form()->model()->text(u"Actividade"_s), u"00"_s);
        // The late answer still fills the list, but behind the form, which must stay open.
        QTRY_COMPARE_WITH_TIMEOUT(screen.model()->rows().size(), 1, 3000);
        QVERIFY(screen.form());

        screen.findChild<QPushButton *>(u"entity-form-back"_s)->click();
        // The form may go at a later turn of the event loop, so its absence is waited for. The
        // rows that arrived meanwhile must then be visible.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form(), 1000);
        QVERIFY(screen.findChild<QFrame *>(u"entity-row-0"_s)->isVisible());
    }

    void pickFromTheSalesScreenSetsTheTicketCustomer()
    {
        VlTimings::current().ticketRefresh = 50ms;
        FakePosBackoffice pos;
        // One customer only, so the first select key found later is certain to be Marta's. The
        // same book feeds both the till's fake and the customer handlers, so the two agree on code
        // and tax number.
        FakeListData::CustomerBook book({{{u"Entidade"_s, u"42"_s},
                                          {u"Codigo"_s, u"42"_s},
                                          {u"Nome"_s, u"Marta Reis"_s},
                                          {u"Contribuinte"_s, u"501964843"_s},
                                          {u"Pais"_s, u"PT"_s}}});
        pos.setCustomerBook(book);
        // The open ticket holds a product that the catalogue reply below also lists, under the
        // same code "CAFE".
        pos.openTicket(u"0"_s, {u"CAFE"_s});
        pos.install(_server);
        FakeListData::installCustomerRecords(_server, book);
        _server.setHandler(u"POS.XML"_s, [](const FakeSoapRequest &) {
            return Reply::xml(Reply::escape(
                u"<Familias><Codigo_Familia Codigo=\"F\" Descricao=\"F\"><Produto Codigo_Produto=\"CAFE\" "
                "Descricao_Produto=\"Café\"/></Codigo_Familia></Familias>"_s));
        });
        _server.setHandler(u"POS.Catalog"_s, [](const FakeSoapRequest &) { return Reply::rows({}, u"Table"_s); });

        QWidget window;
        window.resize(970, 600);
        // The window is the parent and deletes the workspace when it goes out of scope, so the
        // bare new needs no delete.
        auto *workspace = new ClassicWorkspace(session(), PosTerminal::restaurante, {}, {}, &window);
        workspace->resize(970, 600);
        window.show();
        // The pick applies to the open ticket, so the page is opened only once a ticket number is
        // there and the first loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->ticketNumber().isEmpty() && !workspace->controller()->busy(),
                                 10000);
        workspace->screen()->canvas()->findChild<QAbstractButton *>(u"function-entities"_s)->click();
        PosEntitySearchScreen *page = nullptr;
        // The search is repeated at each try, as the page does not exist until the click has been
        // handled; the assignment keeps the one found for the lines below.
        QTRY_VERIFY_WITH_TIMEOUT((page = window.findChild<PosEntitySearchScreen *>()) != nullptr, 3000);
        QTest::keyClicks(page->findChild<QLineEdit *>(u"entity-search-field"_s), u"Marta"_s);
        QPushButton *select = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((select = page->findChild<QPushButton *>(u"entity-select"_s)) != nullptr, 3000);
        select->click();

        // The pick reaches the server as one request that carries the customer's code and tax
        // number. Its fields are checked before the screen, so a failure shows which side went
        // wrong.
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"Pos.Vat"_s).size(), 1, 5000);
        const FakeSoapRequest vat = _server.requestsFor(u"Pos.Vat"_s).first();
        QCOMPARE(vat.field(u"Entity"_s), u"42"_s);
        QCOMPARE(vat.field(u"VatNumber"_s), u"501964843"_s);
        // The name and the message are read after the request has ended and the page has gone,
        // since before that the sales screen may still show its earlier state.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->busy(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<PosEntitySearchScreen *>(), 3000);
        QCOMPARE(workspace->screen()->canvas()->findChild<QLabel *>(u"customer-name"_s)->text(), u"Marta Reis"_s);
        QCOMPARE(workspace->lastSnackBar(), u"NIF: 501964843"_s);
    }

    // The clear key shows its sign as a line icon as large as the other keys' signs (24 pixels),
    // not a "✕" glyph of 7 x 7 pixels on a 44-pixel key; it still clears the field.
    void clearKeyShowsASignLargeEnoughToFind()
    {
        PosEntitySearchScreen screen(session());
        screen.resize(970, 600);
        screen.show();
        auto *clear = screen.findChild<QToolButton *>(u"entity-search-clear"_s);
        QVERIFY(clear);
        QVERIFY(clear->text().isEmpty());
        // A key without text gives a screen reader nothing to say, so the name has to be set apart
        // from it.
        QVERIFY(!clear->accessibleName().isEmpty());
        const QRect ink = keySignInk(clear);
        // The lower bound of 12 pixels rejects a tiny sign; the upper bound of 26 leaves two
        // pixels of room around a 24-pixel icon.
        QVERIFY2(ink.width() >= 12 && ink.height() >= 12 && ink.width() <= 26 && ink.height() <= 26,
                 qPrintable(u"sign of %1 x %2 pixels"_s.arg(ink.width()).arg(ink.height())));
        // Whole-pixel centres and smooth edges can move the measured middle a little, so up to
        // three pixels each way are accepted.
        QVERIFY(qAbs(ink.center().x() - clear->width() / 2) <= 3);
        QVERIFY(qAbs(ink.center().y() - clear->height() / 2) <= 3);
        auto *field = screen.findChild<QLineEdit *>(u"entity-search-field"_s);
        field->setText(u"ab"_s);
        clear->click();
        QVERIFY(field->text().isEmpty());
    }

    void leavingThePageChangesNothing()
    {
        FakePosBackoffice pos;
        pos.openTicket(u"0"_s, {u"CAFE"_s});
        pos.install(_server);
        _server.setHandler(u"POS.XML"_s,
                           [](const FakeSoapRequest &) { return Reply::xml(Reply::escape(u"<Familias/>"_s)); });
        _server.setHandler(u"POS.Catalog"_s, [](const FakeSoapRequest &) { return Reply::rows({}, u"Table"_s); });
        QWidget window;
        window.resize(970, 600);
        auto *workspace = new ClassicWorkspace(session(), PosTerminal::restaurante, {}, {}, &window);
        workspace->resize(970, 600);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->ticketNumber().isEmpty() && !workspace->controller()->busy(),
                                 10000);
        workspace->screen()->canvas()->findChild<QAbstractButton *>(u"function-entities"_s)->click();
        PosEntitySearchScreen *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = window.findChild<PosEntitySearchScreen *>()) != nullptr, 3000);
        page->findChild<QToolButton *>(u"back"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<PosEntitySearchScreen *>(), 3000);
        // Absence cannot be waited for, so a short pause lets a wrongly started request reach the
        // server before its absence is checked.
        QTest::qWait(50);
        QVERIFY(_server.requestsFor(u"Pos.Vat"_s).isEmpty());
        QVERIFY(!workspace->controller()->customer());
    }
};

// The main function sets up a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPosEntitySearch)
#include "tst_pos_entity_search.moc"
