
/*
 * Drives VlListLoader against a fake request layer and checks what it sends, which replies it
 * takes in and what becomes of its rows, page, total and error. Each request becomes a
 * FakeListCall whose coroutine waits on a signal, so a test decides when and in what order replies
 * arrive. Answering or failing a call wakes that coroutine, which returns rows or throws to the
 * loader. Tests set module and filters before load(), and read a recorded call before releasing
 * it, since a released call is deleted by the event loop.
 */
#include "workspace/vl_list_requests.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// One request the loader sent to the fake; held open until the test releases it.
class FakeListCall : public QObject
{
    Q_OBJECT
public:
    QString kind; // "query", "execute" or "searchEntities"
    QString action;
    QString text;
    int page = 0;
    VlFields fields;
    bool refresh = false;

    // What the test decided. The release methods fill these in before they signal, and finish()
    // reads them afterwards: an error beats a format error, and both beat the rows.
    VlRows rows;
    bool needsServerSearch = false;
    std::optional<VlListError> error;
    bool formatError = false;

    void answer(VlRows r, bool serverSearch = false)
    {
        rows = std::move(r);
        needsServerSearch = serverSearch;
        Q_EMIT released();
    }
    void fail(VlListError e)
    {
        error = std::move(e);
        Q_EMIT released();
    }
    void failFormat()
    {
        formatError = true;
        Q_EMIT released();
    }

Q_SIGNALS:
    void released();
};

// Requests answered by the test: every call waits until released, or is answered at once
// by `autoAnswer` when set.
class FakeListRequests : public VlListRequests
{
public:
    // Calls in the order they were made. Finished ones keep their place, so size() counts requests
    // over the whole test, but their QPointer turns null once the deferred delete has run.
    QList<QPointer<FakeListCall>> calls;
    std::function<void(FakeListCall &)> autoAnswer;

    FakeListCall *last() const { return calls.isEmpty() ? nullptr : calls.last().data(); }

    QCoro::Task<VlRows> query(QString action, QString text, int page) override
    {
        // A QCoro task runs at once up to its first suspension, so the call is already in the list
        // when query() returns its task. The tests rely on this when they read last() straight
        // after load().
        auto *call = record(QStringLiteral("query"), action, text, page, {});
        co_await waitFor(call);
        co_return finish(call).rows;
    }
    QCoro::Task<VlRows> execute(QString action, QString query, int page, VlFields fields) override
    {
        auto *call = record(QStringLiteral("execute"), action, query, page, fields);
        co_await waitFor(call);
        co_return finish(call).rows;
    }
    QCoro::Task<VlEntitySearchAnswer> searchEntities(bool refresh, QString text) override
    {
        auto *call = record(QStringLiteral("searchEntities"), QStringLiteral("Entity.Query"), text, 0, {});
        call->refresh = refresh;
        co_await waitFor(call);
        const Done done = finish(call);
        co_return VlEntitySearchAnswer{done.rows, done.needsServerSearch};
    }

private:
    FakeListCall *record(const QString &kind, const QString &action, const QString &text, int page, VlFields fields)
    {
        auto *call = new FakeListCall;
        call->kind = kind;
        call->action = action;
        call->text = text;
        call->page = page;
        call->fields = std::move(fields);
        calls.append(call);
        return call;
    }
    QCoro::Task<> waitFor(FakeListCall *call)
    {
        if (autoAnswer) {
            autoAnswer(*call);
            co_return;
        }
        co_await qCoro(call, &FakeListCall::released);
    }
    struct Done
    {
        VlRows rows;
        bool needsServerSearch = false;
    };
    // Turns the stored outcome into a return value or an exception. Deletion is scheduled first so
    // the throwing paths are covered too; deleteLater() leaves the object alive until the event
    // loop runs, so its fields can still be read here.
    static Done finish(FakeListCall *call)
    {
        call->deleteLater();
        if (call->error)
            throw *call->error;
        if (call->formatError)
            throw std::invalid_argument("Valor monetário inválido na conta corrente");
        return {call->rows, call->needsServerSearch};
    }
};

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Numbers the rows from `from`, so pages can follow on: makeRows(50, 50) gives R50 to R99. Only
// the first row carries Total, and a null total leaves the key out altogether, while an empty one
// would still be added.
VlRows makeRows(int count, int from = 0, const QString &total = {})
{
    VlRows rows;
    for (int i = from; i < from + count; ++i) {
        VlRow row{{u"Codigo"_s, u"R%1"_s.arg(i)}, {u"Descricao"_s, u"Linha %1"_s.arg(i)}};
        if (i == from && !total.isNull())
            row.insert(u"Total"_s, total);
        rows.append(row);
    }
    return rows;
}

QString fieldValue(const VlFields &fields, const QString &key)
{
    for (const auto &f : fields)
        if (f.first == key)
            return f.second;
    return u"<absent>"_s;
}

} // namespace

class TestListLoader : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeListRequests> fake;
    std::unique_ptr<VlListLoader> loader;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        VlTimings::current().searchDebounce = std::chrono::milliseconds(40);
    }
    void init()
    {
        fake = std::make_shared<FakeListRequests>();
        loader = std::make_unique<VlListLoader>(fake);
    }
    void cleanup()
    {
        loader.reset();
        fake.reset();
    }

    // Two loads leave two calls open. The replies differ in size, 3 and 5 rows, so the row count
    // tells which one was taken.
    void overtakenReplyChangesNothing()
    {
        loader->setModule(VlModule::Documents);
        loader->load();
        loader->load();
        QCOMPARE(fake->calls.size(), 2);
        FakeListCall *first = fake->calls.at(0);
        FakeListCall *second = fake->calls.at(1);
        first->answer(makeRows(3));
        // Gives a wrongly accepted reply the chance to land; without it the check below could pass
        // merely because nothing had run yet.
        QCoreApplication::processEvents();
        QVERIFY(loader->rows().isEmpty());
        QVERIFY(loader->loading()); // the newer request is still running
        second->answer(makeRows(5));
        QTRY_COMPARE(loader->rows().size(), 5);
        QVERIFY(!loader->loading());
    }

    void keystrokeOvertakesReply()
    {
        loader->setModule(VlModule::Deliveries);
        loader->setSearchText(u"abc"_s);
        loader->load();
        FakeListCall *call = fake->last();
        // Only the timer starts here, with no second request sent yet, and that alone must make
        // the running request outdated.
        loader->_delayedLoad();
        call->answer(makeRows(4));
        QCoreApplication::processEvents();
        QVERIFY(loader->rows().isEmpty());
        QVERIFY(loader->debouncePending());
        QTRY_COMPARE(fake->calls.size(), 2); // the debounced load
        fake->last()->answer(makeRows(2));
        QTRY_COMPARE(loader->rows().size(), 2);
    }

    void moduleChangeOvertakesReply()
    {
        loader->setModule(VlModule::Documents);
        loader->load();
        FakeListCall *call = fake->last();
        loader->setModule(VlModule::Categories);
        loader->load();
        call->answer(makeRows(7));
        QCoreApplication::processEvents();
        QVERIFY(loader->rows().isEmpty());
        QCOMPARE(fake->last()->action, u"Category.Query"_s);
        QCOMPARE(fake->last()->text, QString()); // never the search text
    }

    void percentIsRefused_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("Documento") << VlModule::Documents;
        QTest::newRow("Catálogo") << VlModule::Catalogue;
        QTest::newRow("Clientes") << VlModule::Customers;
        QTest::newRow("Entregas") << VlModule::Deliveries;
    }
    // The blanks around the sign do not save it: a lone percent is refused before any request goes
    // out, with the localised text for INVALID_REQUEST.
    void percentIsRefused()
    {
        QFETCH(int, module);
        loader->setModule(module);
        loader->setSearchText(u" % "_s);
        loader->load();
        QTRY_VERIFY(!loader->loading());
        QCOMPARE(fake->calls.size(), 0);
        QCOMPARE(loader->errorText(),
                 VelmoraErrorText::localize(u"Indique um filtro válido para pesquisar."_s, u"INVALID_REQUEST"_s));
    }

    // With no search text, Deliveries ends the load quietly, without a request and without the
    // error a lone percent gets.
    void emptyFilterSendsNothing()
    {
        loader->setModule(VlModule::Deliveries);
        loader->load();
        QTRY_VERIFY(!loader->loading());
        QCOMPARE(fake->calls.size(), 0);
        QVERIFY(!loader->errorText());
    }

    // Pages count from 0, and page() moves only when a page arrives. Page 0 brings 50 rows of 120,
    // page 1 fails and leaves page() at 0, so the next load asks for 1 again and the list grows to
    // 100. Page 2 comes back empty.
    void loadMoreTotals()
    {
        loader->setModule(VlModule::Documents);
        loader->load();
        QCOMPARE(fake->last()->page, 0);
        fake->last()->answer(makeRows(50, 0, u"120"_s));
        QTRY_COMPARE(loader->total(), 120);
        QSignalSpy appended(loader.get(), &VlListLoader::rowsAppended);

        loader->load(true);
        QCOMPARE(fake->last()->page, 1);
        fake->last()->fail({u"O serviço não respondeu ao pedido. Tente novamente."_s, u"SERVICE_ERROR"_s, false});
        QTRY_VERIFY(loader->errorText());
        QCOMPARE(loader->page(), 0);
        QCOMPARE(loader->rows().size(), 50);

        loader->load(true); // the failed page is asked again
        QCOMPARE(fake->last()->page, 1);
        fake->last()->answer(makeRows(50, 50, u"120"_s));
        QTRY_COMPARE(loader->rows().size(), 100);
        QCOMPARE(loader->page(), 1);
        QCOMPARE(appended.size(), 1);
        QCOMPARE(appended.first().at(0).toInt(), 50);

        loader->load(true);
        QCOMPARE(fake->last()->page, 2);
        fake->last()->answer({});
        QTRY_VERIFY(!loader->loading());
        QCOMPARE(loader->total(), 100); // empty page: the button disappears
        QCOMPARE(loader->page(), 2);
    }

    void badTotalCountsRows_data()
    {
        QTest::addColumn<QString>("total");
        QTest::newRow("abc") << u"abc"_s;
        QTest::newRow("missing") << QString();
    }
    // A total that is no number, or is not there, falls back to the number of rows, 7 here.
    void badTotalCountsRows()
    {
        QFETCH(QString, total);
        loader->setModule(VlModule::Documents);
        loader->load();
        fake->last()->answer(makeRows(7, 0, total));
        QTRY_COMPARE(loader->total(), 7);
    }

    // The loader asks for at most 20 rows and also holds to that limit itself: 35 rows in the
    // reply are cut to 20, and the announced 120 becomes a total of 20.
    void catalogueLimit()
    {
        loader->setModule(VlModule::Catalogue);
        loader->setCategoryFilterText(u"BEB"_s);
        loader->load();
        QCOMPARE(fake->last()->action, u"Catalog.Query"_s);
        QCOMPARE(fieldValue(fake->last()->fields, u"Categoria"_s), u"BEB"_s);
        QCOMPARE(fieldValue(fake->last()->fields, u"Limite"_s), u"20"_s);
        fake->last()->answer(makeRows(35, 0, u"120"_s));
        QTRY_COMPARE(loader->rows().size(), 20);
        QCOMPARE(loader->total(), 20);
        loader->load(true);
        fake->last()->answer(makeRows(20, 35, u"120"_s));
        QTRY_VERIFY(!loader->loading());
        QCOMPARE(loader->rows().size(), 20);
    }

    // The filter names the type by its description, in capitals. It is matched to the code FAC and
    // sent as "Fac" under both keys. The reply is then filtered again by the loader: "fac" under
    // Tipo and "FAC" under Tipo_Documento stay whatever the case, NC goes, and the total is the 2
    // rows kept, not the 99 announced.
    void documentTypeFilter()
    {
        loader->setModule(VlModule::Documents);
        loader->setDocumentTypes({{u"FAC"_s, u"Factura"_s}});
        loader->setDocumentFilter({u"C1"_s, u"C1"_s, u"FACTURA"_s});
        loader->load();
        const VlFields fields = fake->last()->fields;
        QCOMPARE(fieldValue(fields, u"Entidade"_s), u"C1"_s);
        QCOMPARE(fieldValue(fields, u"Tipo_Documento"_s), u"Fac"_s);
        QCOMPARE(fieldValue(fields, u"Tipo"_s), u"Fac"_s);
        fake->last()->answer({{{u"Documento"_s, u"1"_s}, {u"Tipo"_s, u"fac"_s}, {u"Total"_s, u"99"_s}},
                              {{u"Documento"_s, u"2"_s}, {u"Tipo"_s, u"NC"_s}},
                              {{u"Documento"_s, u"3"_s}, {u"Tipo_Documento"_s, u"FAC"_s}}});
        QTRY_COMPARE(loader->rows().size(), 2);
        QCOMPARE(loader->total(), 2);
        QCOMPARE(vlRowValue(loader->rows().at(0), u"Descricao_Tipo_Documento"_s), u"Factura"_s);
    }

    // SESSION_INVALID is reported through the signal and not as an error text. The second round
    // shows that the loader can still load and signal again afterwards.
    void sessionEnd()
    {
        QSignalSpy ended(loader.get(), &VlListLoader::sessionEnded);
        loader->setModule(VlModule::Categories);
        loader->load();
        fake->last()->fail({u"SESSION_INVALID"_s, u"SESSION_INVALID"_s, false});
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!loader->errorText());
        QVERIFY(!loader->loading());

        loader->setModule(VlModule::Customers);
        loader->load();
        fake->last()->fail({u"SESSION_INVALID"_s, u"SESSION_INVALID"_s, false});
        QTRY_COMPARE(ended.size(), 2);
    }

    // Once the generation is raised, the open request counts as outdated, and even its session
    // error is dropped.
    void staleSessionEndIgnored()
    {
        QSignalSpy ended(loader.get(), &VlListLoader::sessionEnded);
        loader->setModule(VlModule::Categories);
        loader->load();
        FakeListCall *old = fake->last();
        loader->raiseGeneration(); // sign-out
        old->fail({u"SESSION_INVALID"_s, u"SESSION_INVALID"_s, false});
        QCoreApplication::processEvents();
        QCOMPARE(ended.size(), 0);
    }

    // The same failure leaves Categories with just an empty list, but shows an error for the
    // current account.
    void actionUnknown_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("showsError");
        QTest::newRow("Categorias") << VlModule::Categories << false;
        QTest::newRow("Conta Corrente") << VlModule::CurrentAccount << true;
    }
    void actionUnknown()
    {
        QFETCH(int, module);
        QFETCH(bool, showsError);
        loader->setModule(module);
        // The current account sends nothing without a filled-in filter, so there would be no call
        // to fail.
        loader->setAccountFilter({u"C1"_s, u"%"_s, u"2024-01-01"_s, u"2024-03-31"_s, u"EUR"_s, false});
        loader->load();
        QCOMPARE(fake->calls.size(), 1);
        fake->last()->fail({u"ACTION_UNKNOWN"_s, u"ACTION_UNKNOWN"_s, false});
        QTRY_VERIFY(!loader->loading());
        QCOMPARE(bool(loader->errorText()), showsError);
        QVERIFY(loader->rows().isEmpty());
        QCOMPARE(loader->total(), 0);
    }

    // Neither filter may lead to a request: the first has an empty second value, the second has
    // "%" there but its last flag set. actionUnknown() does get one out with "C1", "%", both dates
    // and the flag off.
    void accountNeedsEntityAndAddress()
    {
        loader->setModule(VlModule::CurrentAccount);
        loader->setAccountFilter({u"C1"_s, u""_s, {}, {}, u"EUR"_s, false});
        loader->load();
        loader->setAccountFilter({u"C1"_s, u"%"_s, {}, {}, u"EUR"_s, true});
        loader->load();
        QTRY_VERIFY(!loader->loading());
        QCOMPARE(fake->calls.size(), 0);
    }

    void formatErrorEmptiesList()
    {
        loader->setModule(VlModule::Documents);
        loader->load();
        fake->last()->failFormat();
        QTRY_VERIFY(loader->errorText());
        QVERIFY(loader->rows().isEmpty());
    }

    // Customers go through searchEntities() and not query() or execute(). The second argument of
    // load() arrives as refresh, the flag in the answer comes out as customerServerSearch(), and
    // with no Total in the rows the total is their count.
    void customerPath()
    {
        loader->setModule(VlModule::Customers);
        loader->setSearchText(u"ab"_s);
        loader->load(false, true);
        QCOMPARE(fake->last()->kind, u"searchEntities"_s);
        QVERIFY(fake->last()->refresh);
        QCOMPARE(fake->last()->text, u"ab"_s);
        fake->last()->answer(makeRows(3), true);
        QTRY_COMPARE(loader->rows().size(), 3);
        QVERIFY(loader->customerServerSearch());
        QCOMPARE(loader->total(), 3);
    }

    // Two letters load at once; three or more wait for the timer. The count is 1 after "ab", stays
    // 1 while "abc" and "abcd" are set, and reaches 2 when the timer fires with the latest text.
    void debounce()
    {
        loader->setModule(VlModule::Customers);
        loader->setSearchText(u"ab"_s);
        loader->_delayedLoad();
        QCOMPARE(fake->calls.size(), 1); // not search-ready: at once
        QVERIFY(!loader->debouncePending());

        loader->setSearchText(u"abc"_s);
        loader->_delayedLoad();
        QCOMPARE(fake->calls.size(), 1);
        QVERIFY(loader->debouncePending());
        loader->setSearchText(u"abcd"_s);
        loader->_delayedLoad(); // restarts the timer: one request for both keystrokes
        QTRY_COMPARE(fake->calls.size(), 2);
        QCOMPARE(fake->last()->text, u"abcd"_s);
        QTest::qWait(int(VlTimings::current().searchDebounce.count()) * 2);
        QCOMPARE(fake->calls.size(), 2);

        loader->_delayedLoad();
        loader->cancelDebounce();
        QTest::qWait(int(VlTimings::current().searchDebounce.count()) * 2);
        QCOMPARE(fake->calls.size(), 2);
    }

    // The stored search travels as fields with the text left empty, and its "%" as a number is not
    // refused the way a lone percent in the search text is.
    void documentSearchStoredNumber()
    {
        loader->setModule(VlModule::DocumentSearch);
        loader->setStoredDocumentSearch(VlFields{{u"Numero_Documento"_s, u"%"_s}, {u"Moeda"_s, u"EUR"_s}});
        loader->load();
        QCOMPARE(fake->last()->action, u"Document.Search"_s);
        QCOMPARE(fake->last()->text, QString());
        QCOMPARE(fieldValue(fake->last()->fields, u"Moeda"_s), u"EUR"_s);
    }
};

QTEST_GUILESS_MAIN(TestListLoader)
#include "tst_list_loader.moc"
