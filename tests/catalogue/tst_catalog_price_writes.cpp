// The price rules' writes against every shape of the back-office's reply, made on the article
// form's "Preços" tab as a user makes them: NOVO and the editor's Gravar, a row's change button,
// a row's delete button and its question. The list read again after each write is what confirms
// it; a failure changes nothing and the tab shows the server's words over the rules as they were.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "catalogue/ui/catalog_form_dialog.h"
#include "catalogue/ui/catalog_prices_panel.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"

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

Row quantityRule()
{
    return {{u"Tipo"_s, u"Q"_s},           {u"Descricao"_s, u"Quantidade"_s},
            {u"Inicio"_s, u"1"_s},         {u"Fim"_s, u"99"_s},
            {u"Preco_Venda"_s, u"1.00"_s}, {u"Desconto"_s, u"0.00"_s},
            {u"Data_Inicio"_s, QString()}, {u"Data_Fim"_s, QString()},
            {u"Dia"_s, QString()},         {u"Data"_s, u"2026-12-01 08:00:00"_s}};
}

} // namespace

class TestCatalogPriceWrites : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeListData::RecordBook *records = nullptr;
    std::unique_ptr<VlWorkspaceListBody> body;

    CatalogFormDialog *form() const { return qobject_cast<CatalogFormDialog *>(body->openPane()); }

    // The article CAFE open on its "Preços" tab, its one rule listed.
    CatalogPricesPanel *openPrices()
    {
        body.reset(makeWorkspaceListBody(VlModule::Catalogue, service, signedIn()));
        body->resize(1280, 800);
        body->show();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(body.get()));
            QTRY_VERIFY(!body->loader()->loading());
            body->openRow({{u"Referencia"_s, u"CAFE"_s}});
            QTRY_COMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
            QTRY_VERIFY(!form()->state()->lookupsLoading());
            vlRun(form()->state()->_selectCatalogTab(CatalogFormDialogState::Precos));
            QTRY_VERIFY(form()->pricesPanel()->isVisible());
            QTRY_COMPARE(form()->pricesPanel()->table()->rowCount(), 1);
            QTRY_VERIFY(!form()->pricesPanel()->state()->busy());
        }();
        return form() ? form()->pricesPanel() : nullptr;
    }

    // The one listed rule's button by its text ("✎" changes, "✕" deletes).
    static QToolButton *rowButton(CatalogPricesPanel *panel, const QString &text)
    {
        for (QToolButton *button : panel->findChildren<QToolButton *>())
            if (button->text() == text && button->isVisible())
                return button;
        return nullptr;
    }

    // The editor's price typed over what it holds, and Gravar.
    static void typePriceAndSave(CatalogPricesPanel *panel, const QString &start, const QString &price)
    {
        QTRY_VERIFY(panel->editor() && panel->editor()->isVisible());
        CatalogPriceEditorDialog *editor = panel->editor();
        if (!start.isEmpty()) {
            editor->field(u"Inicio"_s)->selectAll();
            QTest::keyClicks(editor->field(u"Inicio"_s), start);
            editor->field(u"Fim"_s)->selectAll();
            QTest::keyClicks(editor->field(u"Fim"_s), u"200"_s);
        }
        editor->field(u"Preco_Venda"_s)->selectAll();
        QTest::keyClicks(editor->field(u"Preco_Venda"_s), price);
        editor->findChild<QPushButton *>(u"price-save"_s)->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        VlRecordFormFactories::setCatalogForm([](const VlCatalogFormArgs &args) -> QWidget * {
            return new CatalogFormDialog({args.row, args.isNew, args.companyCountry, args.close, args.query,
                                          args.execute, args.write, args.save});
        });
    }
    void cleanupTestCase() { VlRecordFormFactories::clear(); }

    void init()
    {
        VlTimings::reset();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        const auto check = [](const QString &id) { return id == kSession; };
        FakeListData::install(*server, check);
        records = new FakeListData::RecordBook;
        records->setArticles({{{u"Referencia"_s, u"CAFE"_s}, {u"Descricao"_s, u"Café"_s}, {u"Activo"_s, u"1"_s}}});
        records->setPrices(u"CAFE"_s, {quantityRule()});
        FakeListData::installRecords(*server, *records, check);
        FakeListData::installCatalogLookups(*server, check);
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        body.reset();
        delete records;
        delete service;
        delete server;
        VlTimings::reset();
    }

    // Each write of a rule through every shape: no reply the server refused changes a rule, and
    // the tab then shows the server's words (or its own "não foi confirmada" when the list read
    // again does not show the write) over the rules as they were; a saved shape lists the rule
    // as it was sent.
    void aPriceWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(
            QStringList{u"Catalog.Price.Create"_s, u"Catalog.Price.Update"_s, u"Catalog.Price.Delete"_s});
    }
    void aPriceWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(*server, write, kind);
        CatalogPricesPanel *panel = openPrices();
        QVERIFY(panel);
        const QList<Row> before = records->prices(u"CAFE"_s);
        QString unconfirmed;
        if (write == "Catalog.Price.Create"_L1) {
            unconfirmed = u"A gravação não foi confirmada pelo servidor."_s;
            panel->newButton()->click();
            typePriceAndSave(panel, u"100"_s, u"2,5"_s);
        } else if (write == "Catalog.Price.Update"_L1) {
            unconfirmed = u"A alteração não foi confirmada pelo servidor."_s;
            rowButton(panel, u"✎"_s)->click();
            typePriceAndSave(panel, QString(), u"9,5"_s);
        } else {
            unconfirmed = u"A eliminação não foi confirmada pelo servidor."_s;
            rowButton(panel, u"✕"_s)->click();
            QMessageBox *question = nullptr;
            QTRY_VERIFY((question = panel->findChild<QMessageBox *>()) && question->isVisible());
            for (QAbstractButton *button : question->buttons())
                if (button->text() == "Eliminar"_L1)
                    button->click();
        }
        QTRY_COMPARE(server->requestsFor(write).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->state()->busy(), 5000);
        // Whatever the shape, the write went once and the list was read again only after a reply
        // that the server did not refuse.
        QCOMPARE(server->requestsFor(write).size(), 1);
        const std::optional<QString> shown = WriteShapes::shown(kind, unconfirmed);
        if (shown) {
            QVERIFY2(panel->state()->error().value_or(QString()).contains(*shown),
                     qPrintable(panel->state()->error().value_or(QString())));
            QTRY_VERIFY2(panel->errorLabel()->isVisible() && panel->errorLabel()->text().contains(*shown),
                         qPrintable(panel->errorLabel()->text()));
            QCOMPARE(records->prices(u"CAFE"_s), before);
            QCOMPARE(panel->table()->rowCount(), 1);
            QCOMPARE(panel->table()->item(0, 4)->text(), u"1,00"_s);
            return;
        }
        QVERIFY2(!panel->state()->error(), qPrintable(panel->state()->error().value_or(QString())));
        QTRY_VERIFY(!panel->errorLabel()->isVisible());
        const QList<Row> after = records->prices(u"CAFE"_s);
        if (write == "Catalog.Price.Delete"_L1) {
            QVERIFY(after.isEmpty());
            QTRY_COMPARE(panel->table()->rowCount(), 0);
            return;
        }
        const Row &changed = after.last();
        QCOMPARE(FakeListData::field(changed, u"Preco_Venda"_s),
                 write == "Catalog.Price.Create"_L1 ? u"2.50"_s : u"9.50"_s);
        QTRY_COMPARE(panel->table()->rowCount(), int(after.size()));
        QCOMPARE(panel->table()->item(panel->table()->rowCount() - 1, 4)->text(),
                 write == "Catalog.Price.Create"_L1 ? u"2,50"_s : u"9,50"_s);
    }

    // A new rule whose reply is lost is settled by the list read again before the tab offers to
    // save again: made, it is listed; never made, the tab says the server could not be reached
    // and the next Gravar sends it; made with that read lost too, the next Gravar reads first and
    // sends nothing. Never a second rule, never a refusal of the one just made.
    void aLostPriceCreateIsReadBack_data() { WriteShapes::addLostReplyRows(); }
    void aLostPriceCreateIsReadBack()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        CatalogPricesPanel *panel = openPrices();
        QVERIFY(panel);
        server->failOn(u"Catalog.Price.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            server->failOn(u"Catalog.Price.Query"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost));
        panel->newButton()->click();
        typePriceAndSave(panel, u"100"_s, u"2,5"_s);
        QTRY_COMPARE(server->requestsFor(u"Catalog.Price.Create"_s).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->state()->busy(), 5000);
        QCOMPARE(records->prices(u"CAFE"_s).size(), made ? 2 : 1);
        if (!made || readFails) {
            const VelmoraException lostConnection = VelmoraException::connection();
            QCOMPARE(panel->state()->error(),
                     VelmoraErrorText::localize(lostConnection.text(), lostConnection.code(), false));
            panel->newButton()->click();
            typePriceAndSave(panel, u"100"_s, u"2,5"_s);
            QTRY_VERIFY_WITH_TIMEOUT(!panel->editor() && !panel->state()->busy(), 5000);
        }
        QCOMPARE(panel->state()->error(), std::nullopt);
        QCOMPARE(records->prices(u"CAFE"_s).size(), 2);
        QCOMPARE(server->requestsFor(u"Catalog.Price.Create"_s).size(), made ? 1 : 2);
        QTRY_COMPARE(panel->table()->rowCount(), 2);
    }
};

QTEST_MAIN(TestCatalogPriceWrites)
#include "tst_catalog_price_writes.moc"
