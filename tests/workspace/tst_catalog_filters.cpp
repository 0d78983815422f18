// The Catálogo and Categorias filter panels against the fake back-office over TLS: the active
// categories read once, the category filter and its refresh, "Pesquisar" and "NOVO".
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "workspace/ui/vl_catalog_filter_panels.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_catalog_filter.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_result_table_model.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using FakeListData::Row;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000dd"_s;

VelmoraSession signedIn()
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, u"PT"_s}},
        u"demo"_s);
}

// Takes names and values in turn; a last name without a value is left out, as i + 1 must stay
// inside the list.
VlRow rowOf(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

// Flattens each value to code=description, so that one QCOMPARE checks codes, descriptions and
// order together, and a failure prints them readably.
QStringList codes(const QList<VlLookupValue> &values)
{
    QStringList out;
    for (const VlLookupValue &v : values)
        out << v.code + u'=' + v.description;
    return out;
}

} // namespace

// Each test gets its own server, records and service from init. The readCategories rows call the
// parser directly; the other tests go through openCatalogue and judge the panels by the requests
// the server logged.
class TestCatalogFilters : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeListData::RecordBook *records = nullptr;
    std::unique_ptr<VlWorkspaceListBody> body;

    // Looked up on each call, as the body is rebuilt for every test; null if the module's panel is
    // of another type.
    VlCatalogFilterPanel *panel() const
    {
        return qobject_cast<VlCatalogFilterPanel *>(body->modulePanel(VlModule::Catalogue));
    }

    // Starts on Home and clears the request log before choosing Catálogo, so the counts in the
    // tests begin with that choice. On return one Catalog.Query has been sent and both the
    // categories and the articles have finished loading.
    void openCatalogue()
    {
        body.reset(makeWorkspaceListBody(VlModule::Home, service, signedIn()));
        body->resize(1200, 700);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
        server->clearRequests();
        body->setModule(VlModule::Catalogue);
        QTRY_VERIFY(!panel()->filter()->categoriesLoading());
        QTRY_COMPARE(int(server->requestsFor(u"Catalog.Query"_s).size()), 1);
        QTRY_VERIFY(!body->loader()->loading());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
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
        FakeListData::install(*server, check);
        records = new FakeListData::RecordBook;
        // One active category, one inactive and one with no Activo at all: the panel should list
        // CAF and PAS and leave OLD out.
        records->setCategories({{{u"Codigo"_s, u"CAF"_s}, {u"Descricao"_s, u"Cafetaria"_s}, {u"Activo"_s, u"1"_s}},
                                {{u"Codigo"_s, u"OLD"_s}, {u"Descricao"_s, u"Antiga"_s}, {u"Activo"_s, u"0"_s}},
                                {{u"Codigo"_s, u"PAS"_s}, {u"Descricao"_s, u"Pastelaria"_s}}});
        // One article for each listed category, so a category filter leaves exactly one row and no
        // filter leaves two.
        records->setArticles(
            {{{u"Referencia"_s, u"CAFE"_s}, {u"Descricao"_s, u"Café"_s}, {u"Categoria"_s, u"CAF"_s}},
             {{u"Referencia"_s, u"NATA"_s}, {u"Descricao"_s, u"Pastel de nata"_s}, {u"Categoria"_s, u"PAS"_s}}});
        FakeListData::installRecords(*server, *records, check);
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        // The body was built with the service pointer, so it is destroyed before the service.
        body.reset();
        delete records;
        delete service;
        delete server;
        VlTimings::reset();
    }

    void readCategories_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("read"); // code=description, empty: dropped
        QTest::newRow("Activo 0 is left out") << QStringList{u"Codigo"_s, u"A"_s, u"Activo"_s, u"0"_s} << QString();
        QTest::newRow("no Activo stays") << QStringList{u"Codigo"_s, u"A"_s, u"Descricao"_s, u"Aa"_s} << u"A=Aa"_s;
        QTest::newRow("Active false is left out")
            << QStringList{u"Codigo"_s, u"A"_s, u"Active"_s, u"false"_s} << QString();
        // The mark is read without its surrounding spaces and in either case, and a missing
        // description is replaced by a fixed text.
        QTest::newRow("Activo sim stays")
            << QStringList{u"Codigo"_s, u"A"_s, u"Activo"_s, u" Sim "_s} << u"A=Sem descrição"_s;
        // Without the other names, Valor serves both as the code and as the description.
        QTest::newRow("only Valor") << QStringList{u"Valor"_s, u"Bolos"_s} << u"Bolos=Bolos"_s;
        // Categoria wins over Codigo when both are present, so the code is K and not C; Nome
        // stands in for the absent Descricao.
        QTest::newRow("Categoria first") << QStringList{u"Codigo"_s, u"C"_s, u"Categoria"_s, u"K"_s, u"Nome"_s, u"N"_s}
                                         << u"K=N"_s;
        QTest::newRow("no code") << QStringList{u"Descricao"_s, u"Sem código"_s} << QString();
    }
    void readCategories()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, read);
        const auto values = VlCatalogFilter::readCategories({rowOf(row)});
        // A dropped row has to give an empty list. QStringList{read} with an empty string would be
        // a list of one entry and would not match.
        QCOMPARE(codes(values), read.isEmpty() ? QStringList() : QStringList{read});
    }

    void categoriesFeedTheFilterAndTheTable()
    {
        openCatalogue();
        const auto reads = server->requestsFor(u"Category.Query"_s);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().field(u"Limite"_s), u"50"_s);
        QCOMPARE(reads.first().job.value(u"Query"_s), QString());
        QCOMPARE(codes(panel()->filter()->categories()), (QStringList{u"CAF=Cafetaria"_s, u"PAS=Pastelaria"_s}));
        // The table's context must hold the same categories as the filter, in the same order.
        QCOMPARE(codes(body->resultModel()->context().categories), codes(panel()->filter()->categories()));
        QVERIFY(panel()->isVisible());
        QVERIFY(!body->filterPanel()->isVisible());
        // "Todas" sends no Categoria.
        QVERIFY(!server->requestsFor(u"Catalog.Query"_s).last().hasField(u"Categoria"_s));
        QCOMPARE(server->requestsFor(u"Catalog.Query"_s).last().field(u"Limite"_s), u"20"_s);
        QCOMPARE(panel()->categoryField()->shownText(), u"Todas"_s);

        // A choice loads at once with its category.
        auto choosing = panel()->categoryField()->choose();
        // choose() stays suspended while its dialog is open, so it is started first, answered
        // through the dialog and only then run to its end.
        QTRY_VERIFY(panel()->categoryField()->openDialog());
        // The entries count from zero with "Todas" at the top: 0 is "Todas", 1 is CAF and 2 is
        // PAS.
        panel()->categoryField()->openDialog()->pick(2);
        vlRun(std::move(choosing));
        QTRY_COMPARE(int(server->requestsFor(u"Catalog.Query"_s).size()), 2);
        QCOMPARE(server->requestsFor(u"Catalog.Query"_s).last().field(u"Categoria"_s), u"PAS"_s);
        // Of the two articles only NATA belongs to PAS.
        QTRY_COMPARE(body->loader()->rows().size(), 1);

        // The refresh button with categories listed reloads the articles only.
        panel()->refreshButton()->click();
        QTRY_COMPARE(int(server->requestsFor(u"Catalog.Query"_s).size()), 3);
        QCOMPARE(int(server->requestsFor(u"Category.Query"_s).size()), 1);

        // "NOVO" seeds the chosen category.
        panel()->newButton()->click();
        QTRY_COMPARE(body->openPaneKey(), u"catalog-form-new"_s);
        QCOMPARE(body->records()->catalogArgs().row.value(u"Categoria"_s), u"PAS"_s);
        QVERIFY(!panel()->isVisible());
    }

    void moduleChoiceClearsTheFilters()
    {
        openCatalogue();
        body->loader()->setCategoryFilterText(u"CAF"_s);
        panel()->searchBlock()->field()->setText(u"caf"_s);
        // Waits until the typed text has reached the loader; otherwise the module change below
        // would have nothing to clear there.
        QTRY_COMPARE(body->loader()->searchText(), u"caf"_s);
        // The two changes follow each other without a wait, so the Categorias load may still be
        // running when Catálogo is chosen again.
        body->setModule(VlModule::Categories);
        body->setModule(VlModule::Catalogue);
        QTRY_VERIFY(!body->loader()->loading());
        QCOMPARE(panel()->searchBlock()->field()->text(), QString());
        QCOMPARE(panel()->categoryField()->shownText(), u"Todas"_s);
        QVERIFY(!server->requestsFor(u"Catalog.Query"_s).last().hasField(u"Categoria"_s));
        QCOMPARE(int(server->requestsFor(u"Category.Query"_s).size()), 2); // one more for Categorias' list only
    }

    void failedReadIsTriedAgain()
    {
        // Set before openCatalogue, because choosing Catálogo sends the first category read and
        // only that one is to fail.
        server->failOn(u"Category.Query"_s, 1, FakeSoapReply::fault(u"Falha"_s));
        openCatalogue();
        QVERIFY(panel()->filter()->categories().isEmpty());
        QVERIFY(!body->loader()->errorText()); // no message; the articles still load
        QCOMPARE(body->loader()->rows().size(), 2);
        // A filter naming no listed category is dropped by the next preparation.
        body->loader()->setCategoryFilterText(u"GONE"_s);
        // With no categories listed, the same button reads them again before the articles: both
        // counts go from 1 to 2, where a filled list left the category count at 1.
        panel()->refreshButton()->click();
        QTRY_COMPARE(int(server->requestsFor(u"Category.Query"_s).size()), 2);
        QTRY_COMPARE(panel()->filter()->categories().size(), 2);
        QTRY_COMPARE(int(server->requestsFor(u"Catalog.Query"_s).size()), 2);
        // GONE is in neither CAF nor PAS, so the reloaded articles are asked for without a
        // category.
        QVERIFY(!server->requestsFor(u"Catalog.Query"_s).last().hasField(u"Categoria"_s));
    }

    void categoriesPanel()
    {
        openCatalogue();
        body->setModule(VlModule::Categories);
        QTRY_VERIFY(!body->loader()->loading());
        auto *own = qobject_cast<VlCategoryFilterPanel *>(body->modulePanel(VlModule::Categories));
        QVERIFY(own && own->isVisible());
        QVERIFY(!panel()->isVisible());
        // The Categorias list has no filter.
        const FakeSoapRequest list = server->requestsFor(u"Category.Query"_s).last();
        // Catálogo's own read of the same action carries Limite 50. An empty field list therefore
        // shows that the last request came from the Categorias list.
        QVERIFY(list.fields.isEmpty());
        own->newButton()->click();
        QTRY_COMPARE(body->openPaneKey(), u"category-form-new"_s);
        // A new category starts active and not marked for POS, before the user touches the form.
        QCOMPARE(body->records()->categoryArgs().row.value(u"Activo"_s), u"1"_s);
        QCOMPARE(body->records()->categoryArgs().row.value(u"POS"_s), u"0"_s);
    }
};

// Q_OBJECT is used inside a .cpp, so the moc output is included here, after the class it needs to
// see.
QTEST_MAIN(TestCatalogFilters)
#include "tst_catalog_filters.moc"
