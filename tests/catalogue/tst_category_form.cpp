// The category form against the fake back-office over TLS, hosted by the workspace as the
// program hosts it: how a row opens, the four lookups read all or nothing, the validation on
// save, exactly what a save sends and when the server's answer counts as a save.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "catalogue/category_form_state.h"
#include "catalogue/ui/category_form.h"
#include "catalogue/vl_catalog_save.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/pos_locale_controller.h"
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

// signedIn() puts this id in the session and init() hands the fake server a check against the same
// id, so the two must stay equal.
const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000dd"_s;

VelmoraSession signedIn()
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, u"PT"_s}},
        u"demo"_s);
}

// The listing behind most tests. CAT3 carries the awkward values: a parent, an order of 120 that
// is above what the field shows, and a tax code of "0" that stands for no choice. Changing a value
// here changes what editSendsTheFields expects.
QList<Row> categories()
{
    return {{{u"Codigo"_s, u"CAT1"_s}, {u"Descricao"_s, u"Bebidas"_s}, {u"Ordem"_s, u"1"_s}},
            {{u"Codigo"_s, u"CAT2"_s}, {u"Descricao"_s, u"Cafetaria"_s}},
            // Listed twice: offered once.
            {{u"Codigo"_s, u"CAT2"_s}, {u"Descricao"_s, u"Cafetaria (cópia)"_s}},
            // A category with a related one is still offered under its own code.
            {{u"Codigo"_s, u"CAT4"_s}, {u"Descricao"_s, u"Mercearia"_s}, {u"Categoria_Relacionada"_s, u"CAT2"_s}},
            {{u"Codigo"_s, u"CAT3"_s},
             {u"Descricao"_s, u"Padaria"_s},
             {u"Pai"_s, u"CAT1"_s},
             {u"Ordem"_s, u"120"_s},
             {u"Pos.Descricao"_s, u"PADARIA"_s},
             {u"Codigo_Iva_Empresa"_s, u"RED"_s},
             {u"Dado_Tributario_Entrada"_s, u"0"_s},
             {u"Activo"_s, u"1"_s},
             {u"POS"_s, u"true"_s},
             {u"Ordem_Relatorio"_s, u"4"_s}}};
}

// Keeps the order in which the fields were sent, so comparing the result checks the order as well
// as the set.
QStringList names(const FakeSoapRequest &request)
{
    QStringList out;
    for (const auto &field : request.fields)
        out << field.first;
    return out;
}

// Takes key and value alternately, which lets a whole row travel in one QStringList column of a
// data table. A last key without a value is left out.
VlRow rowOf(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

} // namespace

// Runs the form inside a real workspace body that talks to a fake server. init() builds a new
// server, record book and service for each test, openBody() or openCategory() puts the window on
// top of them, and cleanup() takes it all down. Tests act on the widgets or on the form's state,
// then check the open pane, the requests the server received and the records it holds.
class TestCategoryForm : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeListData::RecordBook *records = nullptr;
    std::unique_ptr<VlWorkspaceListBody> body;

    // Looked up from the open pane on each call, so it is null once the pane has closed or while
    // another kind of widget is open. state() passes that null on.
    VlCategoryForm *form() const { return qobject_cast<VlCategoryForm *>(body->openPane()); }
    VlCategoryFormState *state() const { return form() ? form()->state() : nullptr; }

    void openBody()
    {
        body.reset(makeWorkspaceListBody(VlModule::Categories, service, signedIn()));
        body->resize(1280, 800);
        body->show();
        // Later checks use isVisible(), key presses and mouse clicks, which need a window that is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
    }

    // Opens a listed category (or a new one for an empty code) and waits for its lookups.
    void openCategory(const QString &code)
    {
        openBody();
        if (code.isEmpty()) {
            body->records()->_newCategory();
            QTRY_COMPARE(body->openPaneKey(), u"category-form-new"_s);
        } else {
            // Copies the fields of the listed record into the row, so the form opens on the same
            // values the fake server holds.
            VlRow row;
            for (const Row &listed : records->categories())
                if (FakeListData::field(listed, u"Codigo"_s) == code)
                    for (const auto &entry : listed)
                        row.insert(entry.first, entry.second);
            body->openRow(row);
            QTRY_COMPARE(body->openPaneKey(), u"category-form-"_s + code);
        }
        QVERIFY(form());
        // Loading also ends when a lookup fails, so this helper serves the failure test too; it
        // does not promise that the options are there.
        QTRY_VERIFY(!state()->loading());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to its test locations, away from the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        // The expected texts below, such as "SALVAR" and "Obrigatório", are Portuguese, so the
        // language is fixed and does not depend on the machine.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The workspace gets its category form from this factory. It supplies the row and the
        // execute, save and close callbacks, which are passed on unchanged, so a save in these
        // tests takes the workspace's own path.
        VlRecordFormFactories::setCategoryForm([](const VlCategoryFormArgs &args) -> QWidget * {
            return new VlCategoryForm({args.row, args.isNew, args.execute, args.save, args.close});
        });
    }
    void cleanupTestCase() { VlRecordFormFactories::clear(); }

    void init()
    {
        VlTimings::reset();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        // The service connects over TLS, so the fake server's CA has to be trusted before the
        // first request goes out.
        server->trustCaForThisProcess();
        const auto check = [](const QString &id) { return id == kSession; };
        FakeListData::install(*server, check);
        records = new FakeListData::RecordBook;
        records->setCategories(categories());
        FakeListData::installRecords(*server, *records, check);
        FakeListData::installCatalogLookups(*server, check);
        // Set after installCatalogLookups so that these rows answer the VAT lookup. Three rows
        // give two options, the count that later tests compare with.
        server->setHandler(u"Lookup.Vat"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows(
                {{{u"Codigo_Iva_Empresa"_s, u"NOR"_s}, {u"Descricao"_s, u"Taxa normal (23%)"_s}},
                 {{u"Codigo_Iva_Empresa"_s, u"RED"_s}, {u"Descricao"_s, u"Taxa reduzida (6%)"_s}},
                 // No label: never offered.
                 {{u"Codigo_Iva_Empresa"_s, u"ISE"_s}}});
        });
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        // The window goes first because it was built on the service. Deleting the server and
        // service by hand is compatible with their parent, as a deleted QObject leaves its
        // parent's list of children.
        body.reset();
        delete records;
        delete service;
        delete server;
        VlTimings::reset();
    }

    // ---------------------------------------------------------------- opening

    void opening_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("pos");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("vat");
        QTest::newRow("new category") << QStringList{u"Activo"_s, u"1"_s, u"POS"_s, u"0"_s} << QString() << true
                                      << false << 0 << QString();
        // The flags are read without regard to case: "False" turns active off and "TRUE" turns POS
        // on.
        QTest::newRow("Codigo when Categoria is missing")
            << QStringList{u"Codigo"_s, u"CAT7"_s, u"Activo"_s, u"False"_s, u"POS"_s, u"TRUE"_s} << u"CAT7"_s << false
            << true << 0 << QString();
        // With both flags missing from the row, active falls back to true and POS to false. The
        // next two rows rely on the same defaults.
        QTest::newRow("lookup 0 is none, order above 99 shown 99")
            << QStringList{u"Categoria"_s, u"C"_s, u"Codigo_Iva_Empresa"_s, u"0"_s, u"Ordem"_s, u"120"_s} << u"C"_s
            << true << false << 99 << QString();
        QTest::newRow("unreadable order shown 0")
            << QStringList{u"Categoria"_s, u"C"_s, u"Ordem"_s, u"abc"_s, u"Codigo_Iva_Empresa"_s, u"NOR"_s} << u"C"_s
            << true << false << 0 << u"NOR"_s;
        // Together with the 120 above, this fixes the shown order to the range 0 to 99: -3 becomes
        // 0 and 120 becomes 99.
        QTest::newRow("negative order shown 0")
            << QStringList{u"Categoria"_s, u"C"_s, u"Ordem"_s, u"-3"_s} << u"C"_s << true << false << 0 << QString();
    }
    void opening()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, categoria);
        QFETCH(bool, active);
        QFETCH(bool, pos);
        QFETCH(int, order);
        QFETCH(QString, vat);
        // The state is built alone, with its last three arguments empty, so only its reading of
        // the row is under test.
        VlCategoryFormState opened({rowOf(row), categoria.isEmpty(), {}, {}, {}});
        QCOMPARE(opened.text(u"Categoria"_s), categoria);
        QCOMPARE(opened.active(), active);
        QCOMPARE(opened.pos(), pos);
        QCOMPARE(opened.shownOrder(), order);
        QCOMPARE(opened.selected(u"Codigo_Iva_Empresa"_s), vat);
        // A new state counts as loading from the start, which keeps saving off until its lookups
        // have been read.
        QVERIFY(opened.loading());
        QVERIFY(!opened.saveEnabled());
    }

    // ---------------------------------------------------------------- lookups and the form

    // An existing category reads its four lookups in order, shows its parent, never offers
    // itself as related, and sends exactly the fields of the save in their order.
    void editSendsTheFields()
    {
        openCategory(u"CAT3"_s);
        // Collects each lookup as action and query, because the two Lookup.TaxData reads differ
        // only in their query, "Entrada" or "Saida".
        QStringList reads;
        for (const FakeSoapRequest &request : server->requests())
            if (request.action().startsWith(u"Lookup."_s) || request.action() == u"Category.Query"_s)
                reads << request.action() + u":"_s + request.job.value(u"Query"_s);
        // Only the last four reads are compared, since opening the list may have made requests of
        // its own before them.
        QCOMPARE(reads.mid(reads.size() - 4), (QStringList{u"Lookup.Vat:"_s, u"Lookup.TaxData:Entrada"_s,
                                                           u"Lookup.TaxData:Saida"_s, u"Category.Query:"_s}));
        QVERIFY(form()->lineEdit(u"Categoria"_s)->isReadOnly());
        QVERIFY(form()->lineEdit(u"Pos.Descricao"_s)->isReadOnly());
        QCOMPARE(form()->saveButton()->text(), u"SALVAR"_s);
        // The row holds only the parent's code, CAT1; the name comes from the categories that were
        // read. The label may be redrawn a little after the state changes, hence the wait.
        QTRY_COMPARE(form()->parentLabel()->text(), u"Bebidas"_s);
        // The field shows 99 although the record says 120. The write further down must still carry
        // 120, so the shown value must not flow back into the record.
        QCOMPARE(form()->orderField()->value(), u"99"_s);
        QCOMPARE(form()->lookupField(u"Codigo_Iva_Empresa"_s)->shownText(), u"Taxa reduzida (6%)"_s);
        // The stored "0" is shown as the dash for no choice and is later sent as an empty value,
        // not as "0".
        QCOMPARE(form()->lookupField(u"Dado_Tributario_Entrada"_s)->shownText(), u"—"_s);

        // Five listed rows give three options: the second CAT2 is dropped and the first one's
        // label kept, and CAT3 is left out because it is the category being edited.
        QList<VlLookupValue> related = state()->options(u"Categoria_Relacionada"_s);
        QCOMPARE(related, (QList<VlLookupValue>{
                              {u"CAT1"_s, u"Bebidas"_s}, {u"CAT2"_s, u"Cafetaria"_s}, {u"CAT4"_s, u"Mercearia"_s}}));
        QCOMPARE(state()->options(u"Codigo_Iva_Empresa"_s).size(), 2);

        QVERIFY(state()->select(u"Categoria_Relacionada"_s, u"CAT2"_s));
        // Selecting everything first makes the typing replace "Padaria". The spaces at both ends
        // are there to show that the value is trimmed before it is sent.
        form()->lineEdit(u"Descricao"_s)->selectAll();
        QTest::keyClicks(form()->lineEdit(u"Descricao"_s), u" Paes e bolos "_s);
        form()->posBox()->setChecked(false);
        form()->saveButton()->click();
        QTRY_COMPARE(body->openPaneKey(), QString()); // confirmed: the pane closes
        const FakeSoapRequest write = server->requestsFor(u"Category.Update"_s).last();
        QCOMPARE(write.job.value(u"Query"_s), u"CAT3"_s);
        // The exact list also shows what stays out: the parent and Pos.Descricao are in the row
        // but are not sent. Fields the row lacks, such as Observacoes and Data, are sent all the
        // same.
        QCOMPARE(names(write),
                 (QStringList{u"Categoria"_s, u"Descricao"_s, u"Observacoes"_s, u"Ordem"_s, u"Codigo_Iva_Empresa"_s,
                              u"Dado_Tributario_Entrada"_s, u"Dado_Tributario_Saida"_s, u"Categoria_Relacionada"_s,
                              u"Activo"_s, u"POS"_s, u"Data"_s, u"Ordem_Relatorio"_s, u"Ordem_Precario"_s}));
        QCOMPARE(write.field(u"Descricao"_s), u"Paes e bolos"_s);
        QCOMPARE(write.field(u"Ordem"_s), u"120"_s); // kept as typed, not lowered
        QCOMPARE(write.field(u"Dado_Tributario_Entrada"_s), QString());
        QCOMPARE(write.field(u"Codigo_Iva_Empresa"_s), u"RED"_s);
        QCOMPARE(write.field(u"Categoria_Relacionada"_s), u"CAT2"_s);
        QCOMPARE(write.field(u"POS"_s), u"0"_s);
        // Ordem_Relatorio comes through from the row unchanged, while Ordem_Precario, which the
        // row does not have, goes out as "0".
        QCOMPARE(write.field(u"Ordem_Relatorio"_s), u"4"_s);
        QCOMPARE(write.field(u"Ordem_Precario"_s), u"0"_s);
    }

    // A new category: the code is typed, required fields checked first, then created.
    void createNew()
    {
        openCategory(QString());
        QVERIFY(!form()->lineEdit(u"Categoria"_s)->isReadOnly());
        QVERIFY(form()->activeBox()->isChecked());
        QVERIFY(!form()->posBox()->isChecked());
        QCOMPARE(form()->saveButton()->text(), u"CRIAR"_s);
        QVERIFY(!form()->parentLabel()->isVisible());

        // Saves with both required fields empty. Both errors must appear after one attempt, so the
        // check does not stop at the first missing field, and no request may leave.
        vlRun(state()->save());
        QCOMPARE(state()->fieldErrors().value(u"Categoria"_s), u"Obrigatório"_s);
        QCOMPARE(state()->fieldErrors().value(u"Descricao"_s), u"Obrigatório"_s);
        QTRY_VERIFY(vlShown<QLabel>(form(), u"category-error-Categoria"_s));
        QVERIFY(server->requestsFor(u"Category.Create"_s).isEmpty());

        QTest::keyClicks(form()->lineEdit(u"Categoria"_s), u"CAT9"_s);
        QTest::keyClicks(form()->lineEdit(u"Descricao"_s), u"Congelados"_s);
        // The category being typed is not offered as its own related category.
        state()->setText(u"Categoria"_s, u"CAT1"_s);
        QVERIFY(!state()->options(u"Categoria_Relacionada"_s).contains(VlLookupValue{u"CAT1"_s, u"Bebidas"_s}));
        // Puts the real code back before saving; otherwise the create would go out under CAT1,
        // which exists already.
        state()->setText(u"Categoria"_s, u"CAT9"_s);
        vlRun(state()->save());
        QTRY_COMPARE(body->openPaneKey(), QString());
        const FakeSoapRequest write = server->requestsFor(u"Category.Create"_s).last();
        QCOMPARE(write.field(u"Categoria"_s), u"CAT9"_s);
        QCOMPARE(write.field(u"Activo"_s), u"1"_s);
        QCOMPARE(write.field(u"Ordem"_s), u"0"_s);
        QCOMPARE(write.field(u"Data"_s), QString());
        // Asks whether the field is there at all, as an empty value would not prove that it was
        // left out.
        QVERIFY(!write.hasField(u"Pos.Descricao"_s));
        // Looks in the server's own records, so the create is proved by its effect as well as by
        // the request.
        bool listed = false;
        for (const Row &row : records->categories())
            listed = listed || FakeListData::field(row, u"Codigo"_s) == u"CAT9"_s;
        QVERIFY(listed);
    }

    // A chosen code the lookup does not offer stops the save until "—" or a real option.
    void unknownLookupCodeFails()
    {
        // OLD is not among the codes the VAT lookup offers, NOR and RED, so the category opens
        // with a choice that cannot be matched.
        records->setCategories(
            {{{u"Codigo"_s, u"CAT5"_s}, {u"Descricao"_s, u"Limpeza"_s}, {u"Codigo_Iva_Empresa"_s, u"OLD"_s}}});
        openCategory(u"CAT5"_s);
        // An unknown code shows an empty text, which sets it apart from the dash shown when
        // nothing is chosen.
        QCOMPARE(form()->lookupField(u"Codigo_Iva_Empresa"_s)->shownText(), QString());
        vlRun(state()->save());
        QCOMPARE(state()->fieldErrors().value(u"Codigo_Iva_Empresa"_s), u"Escolha uma opção válida."_s);
        QTRY_COMPARE(form()->lookupField(u"Codigo_Iva_Empresa"_s)->errorText(), u"Escolha uma opção válida."_s);
        QVERIFY(server->requestsFor(u"Category.Update"_s).isEmpty());
        // The empty code is the "—" choice. It is accepted as valid, clears the way for the save
        // and is sent as an empty value.
        QVERIFY(state()->select(u"Codigo_Iva_Empresa"_s, QString()));
        vlRun(state()->save());
        QTRY_COMPARE(body->openPaneKey(), QString());
        QCOMPARE(server->requestsFor(u"Category.Update"_s).last().field(u"Codigo_Iva_Empresa"_s), QString());
    }

    // While the lookups load nothing is saved and no choice is taken.
    void saveWhileLoadingDoesNothing()
    {
        // Both tax lookups answer after 300 ms, which leaves the form loading while the checks
        // below run.
        server->setHandler(u"Lookup.TaxData"_s, [](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows({{{u"Dado_Tributario"_s, u"E1"_s}, {u"Descricao"_s, u"X"_s}}});
            reply.mode = FakeSoapReply::Mode::Delay;
            reply.delayMs = 300;
            return reply;
        });
        // Opens the row by hand because openCategory() would wait until the loading is over.
        openBody();
        body->openRow({{u"Codigo"_s, u"CAT1"_s}, {u"Descricao"_s, u"Bebidas"_s}});
        QTRY_VERIFY(form());
        QVERIFY(state()->loading());
        QVERIFY(!form()->saveButton()->isEnabled());
        vlRun(state()->save());
        // A refused choice returns false, so the caller can tell that nothing was selected.
        QVERIFY(!state()->select(u"Codigo_Iva_Empresa"_s, u"NOR"_s));
        QTRY_VERIFY(!state()->loading());
        // Checked once loading has ended, so a save that had merely been put off until then would
        // be noticed too.
        QVERIFY(server->requestsFor(u"Category.Update"_s).isEmpty());
        // The form redraws on the next turn of the event loop after the state changes.
        QTRY_VERIFY(form()->saveButton()->isEnabled());
    }

    // A failed lookup keeps the options, shows its text and disables saving until
    // "Tentar novamente" has read all four again.
    void failedLookupBlocksSaving()
    {
        // The counter is shared because the handler keeps its own copy of the pointer and has to
        // count across calls. Only a "Saida" read reaches the decrement: the first sees 1 and
        // fails, the one after the retry sees 0 and succeeds.
        auto failures = std::make_shared<int>(1);
        server->setHandler(u"Lookup.TaxData"_s, [failures](const FakeSoapRequest &request) {
            if (request.job.value(u"Query"_s) == u"Saida"_s && (*failures)-- > 0)
                return FakeSoapReply::fault(u"Serviço indisponível"_s);
            return FakeSoapReply::rows({{{u"Dado_Tributario"_s, u"T1"_s}, {u"Descricao"_s, u"Tributado"_s}}});
        });
        openCategory(u"CAT3"_s);
        QVERIFY(state()->error().has_value());
        QTRY_VERIFY(form()->retryButton()->isVisible());
        QVERIFY(form()->errorLabel()->isVisible());
        QVERIFY(!form()->saveButton()->isEnabled());
        // The VAT lookup is read first and had already answered with its rows, yet they are held
        // back because a later lookup failed.
        QVERIFY(state()->options(u"Codigo_Iva_Empresa"_s).isEmpty()); // all or nothing
        vlRun(state()->save());
        QVERIFY(server->requestsFor(u"Category.Update"_s).isEmpty());
        form()->retryButton()->click();
        QTRY_VERIFY(!state()->loading());
        QVERIFY(!state()->error());
        QCOMPARE(state()->options(u"Codigo_Iva_Empresa"_s).size(), 2);
        QTRY_VERIFY(form()->saveButton()->isEnabled());
        QTRY_VERIFY(!form()->retryButton()->isVisible());
    }

    // A save that the server does not confirm, or that fails, shows its text and keeps the form
    // with the user's values; saving waits for a reload.
    // The category's save and create ("GRAVAR", "CRIAR") against every shape of reply: the
    // server's failure, wherever it stands (beside the confirming Saved and code too), keeps the
    // form open on what was typed, shows the server's words and changes nothing on the server; the
    // record's own values, a negative flag or a neutral message save it as typed; a reply without
    // the confirming row does not.
    void aSaveIsJudgedByItsReply_data()
    {
        // Supplies the write and shape columns fetched below, for both the update and the create.
        WriteShapes::addRows(QStringList{u"Category.Update"_s, u"Category.Create"_s});
    }
    void aSaveIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool create = write == "Category.Create"_L1;
        // CAT9 is not in the record book and CAT3 is, so the same body covers a new category and
        // an existing one.
        const QString code = create ? u"CAT9"_s : u"CAT3"_s;
        const QStringList keys{u"Descricao"_s, u"Observacoes"_s};
        // What the server holds of the category: its description and notes, nothing when unknown.
        const auto held = [this, &code, &keys] {
            QStringList values;
            for (const Row &row : records->categories())
                if (FakeListData::field(row, u"Codigo"_s) == code)
                    for (const QString &key : keys)
                        values << FakeListData::field(row, key);
            return values;
        };
        // For a create this is an empty list, so the comparison at the end also proves that no
        // category was added.
        const QStringList before = held();
        WriteShapes::install(*server, write, kind);
        openCategory(create ? QString() : code);
        if (create)
            QTest::keyClicks(form()->lineEdit(u"Categoria"_s), code);
        for (int i = 0; i < keys.size(); ++i)
            state()->setText(keys.at(i), WriteShapes::typed(i));
        // The button is redrawn after the state changes, and a mouse click on a disabled button
        // would do nothing.
        QTRY_VERIFY(form()->saveButton()->isEnabled());
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(server->requestsFor(write).size(), 1);
        // A reply without the confirming Saved and code is no save.
        const std::optional<QString> shown = WriteShapes::shown(kind, VelmoraException::notConfirmed().text());
        // No text to show means that the reply counts as a save: the pane closes, the server holds
        // what was typed, and the remaining checks do not apply.
        if (!shown) {
            QTRY_COMPARE(body->openPaneKey(), QString());
            QCOMPARE(held(), (QStringList{WriteShapes::typed(0), WriteShapes::typed(1)}));
            return;
        }
        // state() is null if the pane has closed, so it is tested before the error is read; a form
        // closed by mistake then fails the test instead of crashing it.
        QTRY_VERIFY_WITH_TIMEOUT(state() && state()->error(), 5000);
        // The server's words may stand inside a longer message, so they are looked for within it.
        QVERIFY2(state()->error()->contains(*shown), qPrintable(*state()->error()));
        QTRY_COMPARE(form()->errorLabel()->text(), *state()->error());
        // A new category keeps the "new" key after a failed save, even though a code has been
        // typed.
        QCOMPARE(body->openPaneKey(), u"category-form-"_s + (create ? u"new"_s : code));
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(state()->text(keys.at(i)), WriteShapes::typed(i));
        QCOMPARE(held(), before);
    }

    void unconfirmedOrFailedSave_data()
    {
        // An empty expected text means that the wording is left open and only a message that is
        // not blank is required.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // Saved is 1, but the reply names CAT1 while CAT3 was being saved, so the code has to
        // match before the save counts.
        QTest::newRow("Saved 1 for another category") << 0 << vlNotConfirmedText();
        QTest::newRow("no row") << 1 << vlNotConfirmedText();
        QTest::newRow("not XML") << 2 << QString();
        QTest::newRow("session expired") << 3 << QString();
    }
    void unconfirmedOrFailedSave()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        server->setHandler(u"Category.Update"_s, [kind](const FakeSoapRequest &) {
            switch (kind) {
            case 0:
                return FakeSoapReply::rows({{{u"Saved"_s, u"1"_s}, {u"Categoria"_s, u"CAT1"_s}}});
            case 1:
                return FakeSoapReply::rows({});
            case 2:
                return FakeSoapReply::withMode(FakeSoapReply::Mode::NotXml200);
            default:
                return FakeSoapReply::withMode(FakeSoapReply::Mode::SessionExpired);
            }
        });
        openCategory(u"CAT3"_s);
        state()->setText(u"Observacoes"_s, u"Pão do dia"_s);
        vlRun(state()->save());
        QVERIFY(state()->error().has_value());
        if (!expected.isEmpty())
            QCOMPARE(*state()->error(), expected);
        else
            QVERIFY(!state()->error()->trimmed().isEmpty());
        QCOMPARE(body->openPaneKey(), u"category-form-CAT3"_s);
        QCOMPARE(state()->text(u"Observacoes"_s), u"Pão do dia"_s);
        QTRY_COMPARE(form()->errorLabel()->text(), *state()->error());
        QVERIFY(!form()->saveButton()->isEnabled());
        // Calls save() on the state directly, going round the disabled button, to show that the
        // state itself refuses to write again after an error.
        const int writes = int(server->requestsFor(u"Category.Update"_s).size());
        vlRun(state()->save());
        QCOMPARE(int(server->requestsFor(u"Category.Update"_s).size()), writes); // nothing repeated
    }

    // VOLTAR closes the pane without saving; after a change it asks first, and "Cancelar"
    // keeps the form with what was typed.
    void backCloses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("erased"); // typed, then taken back with the backspace key
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        // An empty answer means that no question is expected. The same column gives the object
        // name of the button to press when there is one.
        QTest::newRow("unchanged") << QString() << false << QString() << true;
        QTest::newRow("typed, stays") << u" nova"_s << false << u"category-form-leave-cancel"_s << false;
        QTest::newRow("typed, leaves") << u" nova"_s << false << u"category-form-leave-continue"_s << true;
        // Taking back the typed "x" restores the first text, so changes are judged by comparing
        // values and not by whether a key was pressed.
        QTest::newRow("typed and erased") << u"x"_s << true << QString() << true;
    }
    void backCloses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, erased);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        openCategory(u"CAT1"_s);
        QLineEdit *description = form()->lineEdit(u"Descricao"_s);
        const QString before = description->text();
        description->setFocus();
        // The cursor goes to the end so that typing appends; the check below expects the old text
        // followed by the typed one.
        description->end(false);
        QTest::keyClicks(description, typed);
        if (erased)
            for (qsizetype i = 0; i < typed.size(); ++i)
                QTest::keyClick(description, Qt::Key_Backspace);
        // The form may be deleted when its pane closes, and a QPointer then turns null instead of
        // dangling.
        QPointer<VlCategoryForm> shown = form();
        QCOMPARE(shown->hasUnsavedChanges(), !answer.isEmpty());
        shown->backButton()->click();
        if (!answer.isEmpty()) {
            QMessageBox *box = nullptr;
            // The click returns before the question is answered, so the box can be looked for here
            // and answered from the test.
            QTRY_VERIFY((box = shown->findChild<QMessageBox *>(u"category-form-leave-question"_s)));
            QCOMPARE(box->text(), u"Existem alterações por gravar. Continuar sem as guardar?"_s);
            QTest::mouseClick(box->findChild<QPushButton *>(answer), Qt::LeftButton);
        }
        if (closes) {
            QTRY_COMPARE(body->openPaneKey(), QString());
        } else {
            // Waits for the question to go away before checking that the pane and the typed text
            // are still there.
            QTRY_VERIFY(!shown->findChild<QMessageBox *>(u"category-form-leave-question"_s));
            QCOMPARE(body->openPaneKey(), u"category-form-CAT1"_s);
            QCOMPARE(form()->lineEdit(u"Descricao"_s)->text(), before + typed);
        }
        // Holds for all the cases: leaving with changes drops them and does not write them.
        QVERIFY(server->requestsFor(u"Category.Update"_s).isEmpty());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestCategoryForm)
#include "tst_category_form.moc"
