#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/screens/classic_customer_vat.h"
#include "pos/screens/classic_payment_model.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_terminal_selector_screen.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CloseTest::CloseHost;
using WriteShapes::Shape;

// The till's writes that change a sale before its close (a line, the entry terminal's line, a
// copy, a discount, a join, the customer's tax number, a command card), each made as the cashier
// makes it and answered with every shape of reply: the server's failure shows in its words (or
// that it gave none), and the ticket shows what the server holds, never a change it refused; the
// record's own values, a negative flag or a neutral message let the change through.
class TestSaleEditOutcomes : public CloseTest::CloseFixture
{
    Q_OBJECT

    // From now on the shape answers the requests of `action` whose Query is `query`; the action's
    // other requests (the reads that share its name) are answered as the server answers them.
    void installFor(const QString &action, const QString &query, Shape shape)
    {
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [this, action, query, shape](const FakeSoapRequest &r) {
                    if (r.action() != action)
                        return;
                    if (r.job.value(u"Query"_s) == query)
                        WriteShapes::install(_server, action, shape);
                    else
                        _server.setReplyShape(
                            action, [](const FakeSoapRequest &, FakeSoapReply reply) { return reply; }, true);
                });
    }

    // What the cashier reads of a change the server refused: the till's own sentence, then the
    // server's words (or that it gave none).
    static QString refusedText(Shape shape)
    {
        const bool fault = shape == Shape::FaultEnglish || shape == Shape::FaultPortuguese ||
                           shape == Shape::FaultEnvPrefix || shape == Shape::FaultSoap12;
        return (fault ? u"O Vuvo_Dud devolveu um erro. "_s : u"O Vuvo_Dud recusou a operação. "_s) +
               WriteShapes::words(shape);
    }

    // Waits until every change tapped has been answered and the ticket read after it is shown.
    static bool settled(ClassicWorkspaceController &controller)
    {
        return QTest::qWaitFor(
            [&controller] {
                return controller.pendingMutations() == 0 && !controller.busy() && !controller.refreshScheduled() &&
                       !controller.refreshRunning();
            },
            10000);
    }

    static QString snacksOf(const CloseHost &host) { return host.snacks.join(u" | "_s); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        VlTimings::current().ticketRefresh = 30ms;
        _pos->addCustomer(u"41"_s, u"Padaria Lusitana"_s, u"508332214"_s, u"compras@padaria.pt"_s);
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // A line tapped on the sales screen: on a table terminal it goes to the ticket (POS.Insert),
    // on an entry terminal to the table's waiting lines (POS.Entry). A refusal leaves the ticket
    // as the server holds it, the line not shown, the server's words said; a saved line shows.
    void aLineIsJudgedByItsReply_data() { WriteShapes::addRows(QStringList{u"POS.Insert"_s, u"POS.Entry"_s}); }
    void aLineIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        const bool entry = write == "POS.Entry"_L1;
        if (!entry)
            _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller =
            controllerFor(host, u"5"_s, u"FS"_s, entry ? PosTerminal::restaurante2 : PosTerminal::restaurante);
        vlRun(controller->_ticket());
        const int before = int(controller->lines().size());
        installFor(write, entry ? u"Insert"_s : QString(), kind);
        QVERIFY(sellMenu(*controller));
        QVERIFY(settled(*controller));
        QVERIFY(!_server.requestsFor(write).isEmpty());

        // A reply without rows changed nothing: the line read back shows none, without a word
        // from a ticket write that must not confirm more, with one from the entry, which must.
        const int held =
            entry ? int(_pos->temporaryLines(u"5"_s).size()) : int(_pos->openTicketOf(u"5"_s)->lines.size());
        QCOMPARE(held, before + (WriteShapes::saves(kind, true) ? 1 : 0));
        QCOMPARE(int(controller->lines().size()), held);
        if (WriteShapes::saves(kind, entry)) {
            QVERIFY2(host.snacks.isEmpty(), qPrintable(snacksOf(host)));
            return;
        }
        const QString shown =
            WriteShapes::fails(kind) ? refusedText(kind) : u"O servidor não confirmou o contrato POS.Entry."_s;
        QCOMPARE(snacksOf(host), shown);
    }

    // The entry terminal's "Fechar" moves the table's waiting lines onto its ticket (POS.Entry
    // Commit): a refusal leaves them waiting, shown, with the server's words; a fault, which may
    // come after the server's commit, tells the cashier to look before committing again.
    void anEntryCommitIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void anEntryCommitIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s, u"FS"_s, PosTerminal::restaurante2);
        QVERIFY(sellMenu(*controller));
        installFor(u"POS.Entry"_s, u"Commit"_s, kind);
        press(*controller, u"Fechar"_s);
        QVERIFY(settled(*controller));

        const bool saved = WriteShapes::saves(kind, true);
        QCOMPARE(_pos->openTicketOf(u"5"_s).has_value(), saved);
        QCOMPARE(int(_pos->temporaryLines(u"5"_s).size()), saved ? 0 : 1);
        QCOMPARE(int(controller->lines().size()), saved ? 0 : 1);
        if (saved) {
            QVERIFY2(host.snacks.isEmpty(), qPrintable(snacksOf(host)));
            return;
        }
        const bool fault = refusedText(kind).startsWith(u"O Vuvo_Dud devolveu"_s);
        const QString mayHaveBeen =
            u"O servidor não confirmou a entrada: pode ter sido registada. Antes de a repetir, "
            u"use Outros › Atualizar talão: se as linhas desapareceram, a entrada foi registada."_s;
        QCOMPARE(snacksOf(host), WriteShapes::fails(kind) && !fault ? refusedText(kind) : mayHaveBeen);
    }

    // A line whose reply is lost: read back from the server, never sent twice. A ticket line
    // says it was not confirmed and the ticket read after it shows whether it was made; the entry
    // resends the same request, which the server answers once.
    void aLineWhoseReplyIsLostIsReadBack_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("made");
        for (const QString &write : {u"POS.Insert"_s, u"POS.Entry"_s}) {
            QTest::addRow("%s: made, its reply lost", qPrintable(write)) << write << true;
            QTest::addRow("%s: never reached the server", qPrintable(write)) << write << false;
        }
    }
    void aLineWhoseReplyIsLostIsReadBack()
    {
        QFETCH(QString, write);
        QFETCH(bool, made);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        const bool entry = write == "POS.Entry"_L1;
        CloseHost host;
        auto controller =
            controllerFor(host, u"5"_s, u"FS"_s, entry ? PosTerminal::restaurante2 : PosTerminal::restaurante);
        failNextOf(write, FakeSoapReply::withMode(made ? FakeSoapReply::Mode::LoseAfterCommit
                                                       : FakeSoapReply::Mode::RequestLost));
        QVERIFY(sellMenu(*controller));
        QVERIFY(settled(*controller));

        const auto ticket = _pos->openTicketOf(u"5"_s);
        const int held = entry ? int(_pos->temporaryLines(u"5"_s).size()) : (ticket ? int(ticket->lines.size()) : 0);
        QCOMPARE(_pos->commits(write), entry || made ? 1 : 0);
        QCOMPARE(held, entry || made ? 1 : 0);
        QCOMPARE(int(controller->lines().size()), held);
        QCOMPARE(snacksOf(host),
                 entry ? QString() : u"Sem confirmação do Vuvo_Dud. Atualize o talão antes de repetir."_s);
    }

    // A copy of a closed document into the ticket (the copy dialog answered) and a discount on
    // the whole ticket (typed on the payment page): a refusal leaves the ticket's lines and total
    // as the server holds them and says the server's words; a saved change shows.
    void aTicketChangeIsJudgedByItsReply_data() { WriteShapes::addRows(QStringList{u"POS.Copy"_s, u"POS.Discount"_s}); }
    void aTicketChangeIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        vlRun(controller->_ticket());
        std::optional<mpz_class> pageTotal;
        QStringList pageMessages;
        if (write == "POS.Copy"_L1) {
            const QString source = _pos->openTicket(u"7"_s, {u"MENU"_s});
            const QString number = _pos->closeTicket(source, u"FS"_s, u"N"_s);
            host.copyAnswer = CopyDocumentRequest{u"FS"_s, _pos->ticket(source)->series, number};
        } else {
            host.onPayment = [&](const ClassicPaymentInputs &in) {
                ClassicPaymentModel page(in);
                connect(&page, &ClassicPaymentModel::message, this, [&](const QString &text) { pageMessages << text; });
                page.setDiscountPercent(u"10"_s);
                vlRun(page.applyDiscount());
                pageTotal = page.payableTotal();
            };
        }
        WriteShapes::install(_server, write, kind);
        press(*controller, write == "POS.Copy"_L1 ? u"Copiar"_s : u"Fechar"_s);
        QVERIFY(settled(*controller));
        QCOMPARE(_server.requestsFor(write).size(), 1);

        const bool saved = WriteShapes::saves(kind, true);
        const FakePosTicket held = *_pos->ticket(ticket);
        const QStringList said = write == "POS.Copy"_L1 ? host.snacks : pageMessages;
        if (write == "POS.Copy"_L1) {
            QCOMPARE(held.lines.size(), saved ? 2 : 1);
            QCOMPARE(controller->lines().size(), held.lines.size());
        } else {
            QCOMPARE(held.totalCents(), saved ? 900 : 1000);
            QCOMPARE(pageTotal, std::optional<mpz_class>(static_cast<long>(held.totalCents())));
        }
        QCOMPARE(*controller->total(), mpz_class(static_cast<long>(held.totalCents())));
        if (saved) {
            QVERIFY2(said.isEmpty(), qPrintable(said.join(u" | "_s)));
            return;
        }
        const QString notConfirmed =
            u"Não foi possível confirmar "_s + write + u". Atualize o talão antes de repetir."_s;
        // The server's words alone, as these changes have always said them.
        QCOMPARE(said.join(u" | "_s), WriteShapes::fails(kind) ? WriteShapes::words(kind) : notConfirmed);
    }

    // Tickets of other tables joined into this one from the payment page: a refusal leaves both
    // tickets as they were and the page's total with them (the page says the server failed, in its
    // general words, as the page always has); a saved join shows the joined total.
    void aJoinIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aJoinIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        const QString other = _pos->openTicket(u"3"_s, {u"MENU"_s});
        CloseHost host;
        std::optional<mpz_class> pageTotal;
        QStringList dialogs;
        host.onPayment = [&](const ClassicPaymentInputs &in) {
            ClassicPaymentModel page(in);
            page.setJoinChooser(
                [other](QList<PosRow>) -> QCoro::Task<std::optional<QStringList>> { co_return QStringList{other}; });
            page.setDialog([&dialogs](QString, QString text) -> QCoro::Task<> {
                dialogs << text;
                co_return;
            });
            vlRun(page.joinTables());
            pageTotal = page.payableTotal();
        };
        auto controller = controllerFor(host, u"5"_s);
        WriteShapes::install(_server, u"POS.JoinTables"_s, kind);
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.JoinTables"_s).size(), 1);

        const bool saved = WriteShapes::saves(kind, true);
        QCOMPARE(_pos->ticket(ticket)->totalCents(), saved ? 2000 : 1000);
        QCOMPARE(_pos->ticket(other)->annulled, saved);
        QCOMPARE(pageTotal, std::optional<mpz_class>(static_cast<long>(_pos->ticket(ticket)->totalCents())));
        QCOMPARE(dialogs, saved ? QStringList() : QStringList{PosText::fromCode(u"pt"_s).serverError()});
    }

    // The customer's tax number put on the ticket (Pos.Vat, the tax-number dialog's save): a
    // refusal leaves the ticket's customer as the server holds it and says the server's words; a
    // reply that says nothing is checked against the ticket read after it.
    void aTaxNumberIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aTaxNumberIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        vlRun(controller->_ticket());
        WriteShapes::install(_server, u"Pos.Vat"_s, kind);
        vlRun(ClassicCustomerVat::_applyCustomerVat(controller.get(), u"508332214"_s, std::nullopt));
        QCOMPARE(_server.requestsFor(u"Pos.Vat"_s).size(), 1);

        const bool saved = WriteShapes::saves(kind, true);
        QCOMPARE(_pos->ticket(ticket)->vatNumber, saved ? u"508332214"_s : QString());
        if (saved) {
            QCOMPARE(controller->ticketVat(), u"508332214"_s);
            QVERIFY2(host.snacks.isEmpty(), qPrintable(snacksOf(host)));
            return;
        }
        QCOMPARE(snacksOf(host), WriteShapes::fails(kind)
                                     ? refusedText(kind)
                                     : u"O servidor não confirmou o cliente no talão; o fecho foi impedido."_s);
    }

    // A command card registered on the table plan of a counter terminal (its name typed, "open"
    // pressed): a refusal leaves the card unregistered and the page open with what was typed.
    void aCardRegistrationIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aCardRegistrationIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        ClassicTerminalSelectorScreen page(session(), PosTerminal::balcao, u"42"_s, u"FS"_s, 10);
        page.resize(1000, 700);
        page.show();
        std::optional<QString> chosen;
        connect(&page, &ClassicTerminalSelectorScreen::finished, this,
                [&chosen](std::optional<QString> card) { chosen = card; });
        page.findChild<QPushButton *>(u"selector-registration"_s)->click();
        QVERIFY(QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000));
        installFor(u"POS.Command"_s, u"Register"_s, kind);
        page.findChild<QLineEdit *>(u"selector-name"_s)->setText(u"Rui Exception"_s);
        page.findChild<QPushButton *>(u"selector-open"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !page.isLoading() && (chosen || !page.messageText().isEmpty()); }, 10000));
        QCOMPARE(_server.requestsFor(u"POS.Command"_s).last().job.value(u"Query"_s), u"Register"_s);

        const bool saved = WriteShapes::saves(kind, true);
        QCOMPARE(_pos->commandCard(u"42"_s).has_value(), saved);
        if (saved) {
            QTRY_COMPARE_WITH_TIMEOUT(chosen, std::optional<QString>(u"42"_s), 10000);
            QCOMPARE(_pos->commandCard(u"42"_s)->first, u"Rui Exception"_s);
            return;
        }
        QVERIFY(!chosen);
        QVERIFY(!page.isRegistered());
        QCOMPARE(page.findChild<QLineEdit *>(u"selector-name"_s)->text(), u"Rui Exception"_s);
        QCOMPARE(page.messageText(), u"Não foi possível gravar o registo da comanda."_s);
    }
};

QTEST_MAIN(TestSaleEditOutcomes)
#include "tst_sale_edit_outcomes.moc"
