// The price rules of an article against the fake back-office over TLS, through the same
// service call the article form hands its panels: loading, filter and paging, and writes and
// deletes that count only when the list read again shows them.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"

#include "catalogue/catalog_price_editor.h"
#include "catalogue/catalog_prices_panel_state.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using FakeListData::Row;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000ee"_s;

Row rule(const QString &type, const QString &start, const QString &price = u"1.00"_s,
         const QString &discount = u"0.00"_s)
{
    return {{u"Tipo"_s, type},         {u"Inicio"_s, start},  {u"Fim"_s, u"99"_s},         {u"Preco_Venda"_s, price},
            {u"Desconto"_s, discount}, {u"Dia"_s, QString()}, {u"Data"_s, u"2026-12-01"_s}};
}

} // namespace

class TestCatalogPrices : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeListData::RecordBook *records = nullptr;
    CatalogPricesPanelState *panel = nullptr;

    // Opens the panel on a reference and waits for its list.
    void open(const QString &reference)
    {
        panel->setReference(reference);
        QTRY_VERIFY(!panel->busy());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void init()
    {
        VlTimings::reset();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        const auto check = [](const QString &id) { return id == kSession; };
        records = new FakeListData::RecordBook;
        FakeListData::installRecords(*server, *records, check);
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
        const VelmoraSession session = VelmoraSession::fromRow(
            {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}}, u"demo"_s);
        QPointer<VelmoraService> client(service);
        const auto sender = [client, session](bool write) {
            return [client, session, write](QString action, QString query, VelmoraFields fields) -> QCoro::Task<VlRows> {
                const auto options = VelmoraExecuteOptions().withFields(std::move(fields)).withQuery(query);
                auto sending = client->execute(session, action, write ? options.asWrite() : options);
                co_return co_await std::move(sending);
            };
        };
        panel = new CatalogPricesPanelState(sender(false), sender(true), this);
    }

    void cleanup()
    {
        delete panel;
        delete records;
        delete service;
        delete server;
        VlTimings::reset();
    }

    // A blank reference sends nothing.
    void blankReferenceSendsNothing()
    {
        panel->setReference(u"  "_s);
        QVERIFY(!vlRun(panel->_refresh()));
        QVERIFY(server->requestsFor(u"Catalog.Price.Query"_s).isEmpty());
    }

    // 11 rows make two pages of 10; every reload returns to page 1; the filter reads the
    // type's label, the interval and the days.
    void pagingAndFilter()
    {
        QList<Row> rows;
        for (int i = 1; i <= 11; ++i)
            rows.append(rule(u"Q"_s, QString::number(i * 10)));
        rows.last().append({u"Descricao"_s, u"x"_s});
        records->setPrices(u"CAFE"_s, rows);
        open(u"CAFE"_s);
        QCOMPARE(server->requestsFor(u"Catalog.Price.Query"_s).last().field(u"Referencia"_s), u"CAFE"_s);
        QCOMPARE(panel->rows().size(), 11);
        QCOMPARE(panel->lastPage(), 1);
        panel->setPage(1);
        QCOMPARE(panel->pageRows().size(), 1);
        QCOMPARE(panel->pageRows().first().value(u"Inicio"_s), u"110"_s);
        QVERIFY(vlRun(panel->_refresh()));
        QCOMPARE(panel->shownPage(), 0);
        panel->setPageSize(0);
        QCOMPARE(panel->pageRows().size(), 11);
        panel->setFilter(u" 11 "_s);
        QCOMPARE(panel->filteredRows().size(), 1);
        panel->setFilter(u"qty"_s); // the type's label
        QCOMPARE(panel->filteredRows().size(), 11);
        QCOMPARE(CatalogPricesPanelState::daysText(u"5; 1,9,7"_s), u"Sexta, Segunda, Domingo"_s);
        QCOMPARE(CatalogPricesPanelState::moneyText(u"12,5"_s), u"12,50"_s);
        QCOMPARE(CatalogPricesPanelState::moneyText(u"abc"_s), u"abc"_s);
        // Amounts under one keep their digits (no octal reading of "090" or "050").
        QCOMPARE(CatalogPricesPanelState::moneyText(u"0.90"_s), u"0,90"_s);
        QCOMPARE(CatalogPricesPanelState::moneyText(u"0.50"_s), u"0,50"_s);
    }

    // A reference passed after another is read again at once; the list of the reference left,
    // arriving later, is not shown, and its failure neither, nor does it end the new load.
    void followsNewReference_data()
    {
        QTest::addColumn<bool>("oldFails");
        QTest::newRow("old list late") << false;
        QTest::newRow("old failure late") << true;
    }
    void followsNewReference()
    {
        QFETCH(bool, oldFails);
        records->setPrices(u"GALAO"_s, {rule(u"H"_s, u"16:00"_s, u"0.70"_s)});
        auto count = std::make_shared<int>(0);
        FakeListData::RecordBook *book = records;
        server->setHandler(u"Catalog.Price.Query"_s, [count, oldFails, book](const FakeSoapRequest &request) {
            const QString reference = request.field(u"Referencia"_s);
            FakeSoapReply reply = FakeSoapReply::rows(book->prices(reference));
            if (++*count == 1) {
                if (oldFails)
                    reply = FakeSoapReply::fault(u"Erro interno"_s);
                reply.mode = FakeSoapReply::Mode::Delay;
                reply.delayMs = 600;
            }
            return reply;
        });
        panel->setReference(u"CAFE"_s);
        QTRY_COMPARE(*count, 1);
        panel->setReference(u"GALAO"_s);
        QCOMPARE(panel->rows().size(), 0);
        QTRY_COMPARE(*count, 2);
        QTRY_COMPARE(panel->rows().size(), 1);
        QTest::qWait(800); // the list of CAFE arrives meanwhile
        QCOMPARE(panel->reference(), u"GALAO"_s);
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->rows().first().value(u"Tipo"_s), u"H"_s);
        QCOMPARE(panel->error(), std::nullopt);
        QVERIFY(!panel->busy());
        // Back to the first reference: its own rules, read once more.
        panel->setReference(u"CAFE"_s);
        QTRY_COMPARE(panel->rows().size(), 2);
        QCOMPARE(*count, 3);
    }

    // A happy hour created from the editor's map is sent whole and confirmed by the list read
    // again; a price of 10 listed as 10.00 confirms an update.
    void createAndUpdate()
    {
        open(u"GALAO"_s);
        CatalogPriceEditorState editor(std::nullopt, panel->rows());
        editor.applyType(u"H"_s);
        editor.setText(u"Preco_Venda"_s, u"10"_s);
        editor.setText(u"Data_Inicio"_s, u"2026-12-01"_s);
        editor.setText(u"Data_Fim"_s, u"2026-12-31"_s);
        editor.setDay(u"5"_s, true);
        const auto result = editor.save();
        QVERIFY(result);
        vlRun(panel->_write(std::nullopt, *result));
        QCOMPARE(panel->error(), std::nullopt);
        const FakeSoapRequest create = server->requestsFor(u"Catalog.Price.Create"_s).last();
        QCOMPARE(create.field(u"Referencia"_s), u"GALAO"_s);
        QCOMPARE(create.field(u"Dia"_s), u"5"_s);
        QCOMPARE(create.field(u"Preco_Venda"_s), u"10"_s);
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->rows().first().value(u"Preco_Venda"_s), u"10.00"_s);

        CatalogPriceEditorState change(panel->rows().first(), panel->rows());
        change.setText(u"Preco_Venda"_s, u"9,5"_s);
        const auto changed = change.save();
        QVERIFY(changed);
        vlRun(panel->_write(panel->rows().first(), *changed));
        QCOMPARE(panel->error(), std::nullopt);
        QCOMPARE(server->requestsFor(u"Catalog.Price.Update"_s).last().field(u"Data"_s).isEmpty(), false);
        QCOMPARE(panel->rows().first().value(u"Preco_Venda"_s), u"9.50"_s);
    }

    // An update counts only when the list read again holds the very price and discount sent,
    // as texts or as exact numbers: a server that kept 10.004 did not keep the 10 sent.
    void updateConfirmedOnlyByTheSentAmounts_data()
    {
        QTest::addColumn<QString>("sentPrice");
        QTest::addColumn<QString>("sentDiscount");
        QTest::addColumn<QString>("listedPrice");
        QTest::addColumn<QString>("listedDiscount");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("10 kept as 10.004") << u"10"_s << u"0"_s << u"10.004"_s << u"0.00"_s << false;
        QTest::newRow("10 kept as 10.000") << u"10"_s << u"0"_s << u"10.000"_s << u"0.00"_s << true;
        QTest::newRow("10.01 kept as 10.005") << u"10.01"_s << u"0"_s << u"10.005"_s << u"0"_s << false;
        QTest::newRow("9.99 kept as 9.994") << u"9.99"_s << u"0"_s << u"9.994"_s << u"0"_s << false;
        QTest::newRow("discount 5 kept as 4.996") << u"0"_s << u"5"_s << u"0.00"_s << u"4.996"_s << false;
        QTest::newRow("decimal comma") << u"9.5"_s << u"0"_s << u"9,50"_s << u"0,00"_s << true;
        QTest::newRow("leading zeros") << u"10.5"_s << u"0"_s << u"010.50"_s << u"00"_s << true;
        QTest::newRow("zero kept with a sign") << u"0"_s << u"30"_s << u"-0.00"_s << u"30.00"_s << true;
        QTest::newRow("price left empty") << u"10"_s << u"0"_s << QString() << u"0.00"_s << false;
        QTest::newRow("sign lost") << u"-1"_s << u"0"_s << u"1.00"_s << u"0.00"_s << false;
    }
    void updateConfirmedOnlyByTheSentAmounts()
    {
        QFETCH(QString, sentPrice);
        QFETCH(QString, sentDiscount);
        QFETCH(QString, listedPrice);
        QFETCH(QString, listedDiscount);
        QFETCH(bool, confirmed);
        records->setPrices(u"CAFE"_s, {rule(u"Q"_s, u"1"_s)});
        open(u"CAFE"_s);
        // The server keeps the rule in a form of its own.
        FakeListData::RecordBook *book = records;
        server->setHandler(u"Catalog.Price.Update"_s, [=](const FakeSoapRequest &) {
            book->setPrices(u"CAFE"_s, {rule(u"Q"_s, u"1"_s, listedPrice, listedDiscount)});
            return FakeSoapReply::rows({{{u"Resultado"_s, u"OK"_s}}});
        });
        vlRun(panel->_write(panel->rows().first(), {{u"Tipo"_s, u"Q"_s},
                                                    {u"Inicio"_s, u"1"_s},
                                                    {u"Fim"_s, u"99"_s},
                                                    {u"Preco_Venda"_s, sentPrice},
                                                    {u"Desconto"_s, sentDiscount}}));
        const FakeSoapRequest sent = server->requestsFor(u"Catalog.Price.Update"_s).last();
        QCOMPARE(sent.field(u"Preco_Venda"_s), sentPrice);
        QCOMPARE(panel->rows().first().value(u"Preco_Venda"_s), listedPrice);
        QCOMPARE(panel->error(),
                 confirmed ? std::nullopt : std::optional(u"A alteração não foi confirmada pelo servidor."_s));
        QVERIFY(!panel->busy());
    }

    // Writes the server answers but does not keep are reported, never repeated.
    void unconfirmedWrites_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error");
        QTest::newRow("create") << u"create"_s << u"A gravação não foi confirmada pelo servidor."_s;
        QTest::newRow("update") << u"update"_s << u"A alteração não foi confirmada pelo servidor."_s;
        QTest::newRow("delete") << u"delete"_s << u"A eliminação não foi confirmada pelo servidor."_s;
    }
    void unconfirmedWrites()
    {
        QFETCH(QString, operation);
        QFETCH(QString, error);
        records->setPrices(u"CAFE"_s, {rule(u"Q"_s, u"1"_s)});
        open(u"CAFE"_s);
        records->setDropPriceWrites(true);
        const VlRow first = panel->rows().first();
        if (operation == u"create"_s)
            vlRun(panel->_write(std::nullopt, {{u"Tipo"_s, u"Q"_s},
                                               {u"Inicio"_s, u"5"_s},
                                               {u"Fim"_s, u"9"_s},
                                               {u"Preco_Venda"_s, u"1"_s},
                                               {u"Desconto"_s, u"0"_s}}));
        else if (operation == u"update"_s)
            vlRun(panel->_write(first, {{u"Tipo"_s, u"Q"_s},
                                        {u"Inicio"_s, u"1"_s},
                                        {u"Fim"_s, u"99"_s},
                                        {u"Preco_Venda"_s, u"2"_s},
                                        {u"Desconto"_s, u"0"_s}}));
        else
            vlRun(panel->_deleteRule(first));
        QCOMPARE(panel->error().value_or(QString()), error);
        QVERIFY(!panel->busy());
        QCOMPARE(int(server->requestsFor(u"Catalog.Price.Query"_s).size()), 2); // read once again, no retry
    }

    // A confirmed delete leaves no rule with the key; a refused write shows the server's text.
    void deleteAndRefusal()
    {
        records->setPrices(u"CAFE"_s, {rule(u"Q"_s, u"1"_s), rule(u"Q"_s, u"10"_s)});
        open(u"CAFE"_s);
        vlRun(panel->_deleteRule(panel->rows().first()));
        QCOMPARE(panel->error(), std::nullopt);
        QCOMPARE(panel->rows().size(), 1);
        const FakeSoapRequest sent = server->requestsFor(u"Catalog.Price.Delete"_s).last();
        QCOMPARE(sent.field(u"Tipo"_s), u"Q"_s);
        QCOMPARE(sent.field(u"Inicio"_s), u"1"_s);
        // A create of an existing key is refused by the server; the rows stay.
        vlRun(panel->_write(std::nullopt, {{u"Tipo"_s, u"Q"_s}, {u"Inicio"_s, u"10"_s}, {u"Fim"_s, u"9"_s}}));
        QVERIFY(panel->error().has_value());
        QVERIFY(!panel->error()->isEmpty());
        QCOMPARE(panel->rows().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCatalogPrices)
#include "tst_catalog_prices.moc"
