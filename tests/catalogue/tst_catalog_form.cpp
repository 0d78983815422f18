// The article form against the fake back-office over TLS, hosted by the workspace as the
// program hosts it: how it opens, the lookups it reads, its tabs, and exactly what each save
// sends, with the stamps the fake keeps per section.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "catalogue/catalog_form_state.h"
#include "catalogue/ui/catalog_account_panel.h"
#include "catalogue/ui/catalog_form_dialog.h"
#include "catalogue/ui/catalog_prices_panel.h"
#include "catalogue/vl_catalog_save.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_theme.h"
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

// The session check that init() hands to the fake accepts this one id, so a request signed with
// another session is not answered as signed in.
const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000cc"_s;
// The two stamps the fake holds for CAFE before a save. A test that expects a refused or failed
// save compares against these to show that the form has not moved on to a newer stamp.
const QString kBaseStamp = u"2026-12-01T08:00:00"_s;
const QString kExtendedStamp = u"2026-12-01T08:30:00"_s;

// Builds the session from a row with the service's own column names. The country here belongs to
// the session; the one that decides Brazil comes from Company.Header, which lookups() changes
// separately.
VelmoraSession signedIn(const QString &country = u"PT"_s)
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, country}},
        u"demo"_s);
}

// CAFE must stay first, because several tests read records->articles().first() to see what a save
// left in the book. The prices are written in two forms on purpose, "1.5" with a point and "2,50"
// with a comma, and ENTREGA is marked as a service and has no Activo at all.
QList<Row> articles()
{
    return {{{u"Referencia"_s, u"CAFE"_s},
             {u"Descricao"_s, u"Café"_s},
             {u"Categoria"_s, u"CAT2"_s},
             {u"Unidade"_s, u"un"_s},
             {u"Preco_Venda"_s, u"1.5"_s},
             {u"Observacoes"_s, u"Servido quente"_s},
             {u"Activo"_s, u"1"_s}},
            {{u"Referencia"_s, u"ENTREGA"_s},
             {u"Descricao"_s, u"Entrega ao domicílio"_s},
             {u"Servico"_s, u"1"_s},
             {u"Preco_Venda"_s, u"2,50"_s}}};
}

// Keeps the order in which the fields were sent, so comparing the result also catches a field that
// is repeated or out of place.
QStringList names(const FakeSoapRequest &request)
{
    QStringList out;
    for (const auto &field : request.fields)
        out << field.first;
    return out;
}

// Flattens the fields to name, value, name, value, so one list comparison checks names, values and
// order together. An expected QString() matches a field sent empty, since Qt treats null and empty
// strings as equal.
QStringList pairs(const FakeSoapRequest &request)
{
    QStringList out;
    for (const auto &field : request.fields)
        out << field.first << field.second;
    return out;
}

// The exact bytes of a request, its ComId (time and counter) written as "{ComId}".
QByteArray withoutComId(QByteArray body)
{
    // The class [^"]* stops at the attribute's closing quote, so nothing after the ComId is
    // swallowed. The body goes through UTF-8 and back, which leaves accented text with the same
    // bytes.
    static const QRegularExpression comId(u"ComId=\"[^\"]*\""_s);
    return QString::fromUtf8(body).replace(comId, u"ComId=\"{ComId}\""_s).toUtf8();
}

// Reads the expected request from the test data directory. Whitespace at both ends is trimmed, so
// a final newline added by an editor does not break the comparison, while whitespace inside the
// file still counts.
QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR) + u"/catalogue/"_s + name);
    // A function that returns a value cannot use QVERIFY, so a file that cannot be opened ends the
    // whole run here instead of letting an empty expectation go on to the comparison.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return file.readAll().trimmed();
}

// Inputs for a form state with no dialog, window or server behind it. Only the query callback is
// set up, so this suits tests that look at values and not tests that save.
CatalogFormInputs offlineInputs(VlRow row, bool isNew)
{
    CatalogFormInputs inputs;
    inputs.row = std::move(row);
    inputs.isNew = isNew;
    inputs.companyCountry = u"PT"_s;
    // Answers any lookup with no rows. The lambda captures nothing and takes its arguments by
    // value, so the coroutine holds no reference that could end before it does.
    inputs.query = [](QString, QString) -> QCoro::Task<VlRows> { co_return VlRows{}; };
    return inputs;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every case has
// its own fake server, record book and service. The workspace body is not made there: a test that
// needs the form calls openBody() and then openArticle() or _newCatalog().
class TestCatalogForm : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    // Has no QObject parent, so cleanup() deletes it by hand. Tests read it directly to see what
    // the back-office ended up holding, apart from what the form shows.
    FakeListData::RecordBook *records = nullptr;
    // The workspace list that hosts the form. It is a top-level widget with this pointer as its
    // owner, and it must go before the service it was built on.
    std::unique_ptr<VlWorkspaceListBody> body;

    // Null when no pane is open or the open pane is something else. Ask again after anything that
    // can close or replace the form, and do not keep the pointer.
    CatalogFormDialog *form() const { return qobject_cast<CatalogFormDialog *>(body->openPane()); }
    // Null together with form(). Most tests use it without a check because openArticle() has just
    // waited for the form; after a save that may close it, check it first.
    CatalogFormDialogState *state() const { return form() ? form()->state() : nullptr; }

    // Shows a catalogue list and waits until its first load is over. That wait matters to tests
    // that count Catalog.Query afterwards, because the first load is then already in the count.
    void openBody(const QString &country = u"PT"_s)
    {
        body.reset(makeWorkspaceListBody(VlModule::Catalogue, service, signedIn(country)));
        body->resize(1280, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
    }

    // Opens an article and waits for its lookups.
    void openArticle(const QString &reference)
    {
        // Only the reference is passed, so the rest of the article has to come from the service.
        // That read is asynchronous, hence the wait for the pane key, which is the prefix plus the
        // reference, for example "catalog-form-CAFE".
        body->openRow({{u"Referencia"_s, reference}});
        QTRY_COMPARE(body->openPaneKey(), u"catalog-form-"_s + reference);
        QVERIFY(form());
        // Saving is not enabled until the lookups are in, so a test that skipped this wait could
        // press a button that does nothing.
        QTRY_VERIFY(!state()->lookupsLoading());
    }

    // Runs the save coroutine to its end without going through the button, so it also reaches the
    // state's own refusals. The event round afterwards delivers what the save has queued; a test
    // that expects the form to close still waits for that with QTRY_COMPARE.
    void save()
    {
        vlRun(state()->_save());
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends standard paths to Qt's test locations, so a run does not touch the settings or
        // data of the user who starts it.
        QStandardPaths::setTestModeEnabled(true);
        // Many tests compare Portuguese texts and comma decimals, so both the Qt default locale
        // and the program's language are fixed rather than taken from the machine.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The workspace opens record forms through this registered factory, so without it
        // openRow() would have no article form to show. The initialiser is positional: its order
        // must follow the members of the dialog's inputs.
        VlRecordFormFactories::setCatalogForm([](const VlCatalogFormArgs &args) -> QWidget * {
            return new CatalogFormDialog(
                {args.row, args.isNew, args.companyCountry, args.close, args.query, args.execute, args.write, args.save});
        });
    }
    void cleanupTestCase() { VlRecordFormFactories::clear(); }

    // The order matters: the server must be listening before its URL is known, and its certificate
    // authority must be trusted before the service makes its first TLS connection.
    void init()
    {
        VlTimings::reset();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        // One check is shared by the list, record and lookup handlers, so all three accept the
        // same session.
        const auto check = [](const QString &id) { return id == kSession; };
        FakeListData::install(*server, check);
        // A new book for each case, so what one test saves is not there for the next.
        records = new FakeListData::RecordBook;
        records->setArticles(articles());
        FakeListData::installRecords(*server, *records, check);
        FakeListData::installCatalogLookups(*server, check);
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    // Qt Test calls this after a failed test too. The body goes first because its form and loader
    // work through the service.
    void cleanup()
    {
        body.reset();
        delete records;
        delete service;
        delete server;
        VlTimings::reset();
    }

    // ---------------------------------------------------------------- opening

    void opening_data()
    {
        // A case's row is a flat list of alternating names and values, which opening() turns into
        // a VlRow.
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("active");
        // A Referencia of one space counts as blank, and Codigo is then taken before Artigo: the
        // result is C1 although A1 is there as well.
        QTest::newRow("Codigo when Referencia is blank")
            << QStringList{u"Referencia"_s, u" "_s, u"Codigo"_s, u"C1"_s, u"Artigo"_s, u"A1"_s} << u"C1"_s << true;
        QTest::newRow("else Artigo") << QStringList{u"Artigo"_s, u"A1"_s} << u"A1"_s << true;
        // An empty Activo reads as on, and so does a missing one, as the two rows above show. Of
        // the values tried here, "0" is the one that turns it off.
        QTest::newRow("Activo empty is on")
            << QStringList{u"Referencia"_s, u"R"_s, u"Activo"_s, QString()} << u"R"_s << true;
        QTest::newRow("Activo sim") << QStringList{u"Referencia"_s, u"R"_s, u"Activo"_s, u"SIM"_s} << u"R"_s << true;
        QTest::newRow("Activo True") << QStringList{u"Referencia"_s, u"R"_s, u"Activo"_s, u"True"_s} << u"R"_s << true;
        QTest::newRow("Activo 0 is off") << QStringList{u"Referencia"_s, u"R"_s, u"Activo"_s, u"0"_s} << u"R"_s
                                         << false;
    }
    void opening()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, reference);
        QFETCH(bool, active);
        VlRow values;
        // Steps over pairs, for example i = 0, 2, 4 for six strings. The bound on i + 1 keeps a
        // name left without a value from reading past the end.
        for (qsizetype i = 0; i + 1 < row.size(); i += 2)
            values.insert(row.at(i), row.at(i + 1));
        CatalogFormDialogState opened(offlineInputs(values, false));
        QCOMPARE(opened.text(u"Referencia"_s), reference);
        QCOMPARE(opened.switchOn(u"Activo"_s), active);
        // None of the rows has a Vendedor, so this shows that a missing Vendedor is on by default.
        QVERIFY(opened.switchOn(u"Vendedor"_s));
        // Pins the number of field keys. Adding or removing a form field fails every row of this
        // test until the number is changed with it.
        QCOMPARE(CatalogFormDialogState::fieldKeys().size(), 67);
    }

    // A new article opens with values from three places: the form's fixed defaults, the list's
    // current category filter and the loaded lookups. The texts are therefore compared only after
    // the lookups have arrived.
    void newArticleDefaults()
    {
        openBody();
        // Set before the form opens, because the new article takes its Categoria from the filter
        // in force at that moment.
        body->loader()->setCategoryFilterText(u"CAT2"_s);
        body->records()->_newCatalog();
        QTRY_COMPARE(body->openPaneKey(), u"catalog-form-new"_s);
        QVERIFY(!state()->saveEnabled()); // not before the lookups
        QTRY_VERIFY(!state()->lookupsLoading());
        const QStringList expected{
            u"Preco_Venda"_s, u"0"_s, u"Pontos"_s, u"0"_s, u"Retencao_Fonte"_s, u"0"_s, u"Ordem"_s, u"0"_s, u"Cor"_s,
            u"rgb(255, 255, 255)"_s, u"Existencias"_s, u"0,000"_s, u"Margem"_s, u"0,00"_s, u"Categoria"_s, u"CAT2"_s,
            // the first unit reading "un", as the list writes it
            u"Unidade"_s, u"UN"_s, u"Centro_Custo"_s, u"VND"_s, u"Categoria_Financeira"_s, u"VND"_s};
        for (qsizetype i = 0; i < expected.size(); i += 2)
            QCOMPARE(state()->text(expected.at(i)), expected.at(i + 1));
        // The tabs are compared by id and not by position: 0 is the Ficha, 1 the Complemento and 2
        // Preços. Once the article has been created, id 8 joins them.
        QCOMPARE(state()->tabs(), (QList<int>{0, 1, 2})); // no C/C before it exists
        QVERIFY(state()->saveEnabled());

        // Complemento waits for the Ficha.
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::Complemento));
        // A refused tab change leaves the form where it was and explains itself in the message; it
        // does not raise an error.
        QCOMPARE(state()->currentTab(), 0);
        QCOMPARE(state()->message().value_or(QString()), u"GRAVAR: Ficha → Complemento"_s);
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("headerCountry");
        QTest::addColumn<bool>("brazil");
        QTest::newRow("Portugal") << u"PT"_s << false;
        // The header's country is in lower case and the session still says PT, so this row shows
        // both that case does not matter and that the header wins over the session.
        QTest::newRow("Brazil from the company header") << u"br"_s << true;
    }
    void lookups()
    {
        QFETCH(QString, headerCountry);
        QFETCH(bool, brazil);
        // Replaces the fake's own header reply. It has to be in place before the article opens,
        // since the form asks for the header as the first of its lookups.
        server->setHandler(u"Company.Header"_s, [headerCountry](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Pais_Empresa"_s, headerCountry}}});
        });
        openBody();
        // Drops the requests made by the list itself, so what is compared below comes from opening
        // the article.
        server->clearRequests();
        openArticle(u"CAFE"_s);
        QStringList sent;
        // Each request becomes its action, a space and its Query, which leaves a trailing space
        // where the Query is empty. The Catalog.Read of the article is skipped because this test
        // is about the lookups alone.
        for (const FakeSoapRequest &request : server->requests())
            if (request.action() != u"Catalog.Read"_s)
                sent << request.action() + u' ' + request.job.value(u"Query"_s);
        // The order is part of the expectation. Lookup.Unit is asked for four times, once without
        // a Query and once each for Area, Peso and Volume.
        QStringList expected{u"Company.Header "_s,
                             u"Lookup.Unit "_s,
                             u"Lookup.CatalogOrigin "_s,
                             u"Category.Query "_s,
                             u"Lookup.Unit Area"_s,
                             u"Lookup.Unit Peso"_s,
                             u"Lookup.Unit Volume"_s,
                             u"Lookup.Country "_s,
                             u"Lookup.ProductType "_s,
                             u"Lookup.Model "_s,
                             u"Lookup.AdditionalInformation "_s,
                             u"Lookup.FinancialCategory "_s,
                             u"Lookup.Vat "_s,
                             u"Lookup.TaxData Entrada"_s,
                             u"Lookup.TaxData Saida"_s};
        // Brazil adds a sixteenth request at the end; the fifteen before it are the same for both
        // countries.
        if (brazil)
            expected << u"Lookup.TaxGroup "_s;
        QCOMPARE(sent, expected);
        QCOMPARE(state()->brazil(), brazil);
        // isVisibleTo() asks whether the field would show inside the form, so the answer does not
        // depend on the window itself being visible.
        QCOMPARE(form()->lookupField(u"Grupo_Imposto"_s)->isVisibleTo(form()), brazil);

        // Grupo_Imposto goes only for Brazil.
        state()->setText(u"Grupo_Imposto"_s, u"G1"_s);
        // The value is set in the state for both countries, so its absence from the Portuguese
        // request comes from the save and not from an empty field. The check reads the server's
        // record because a confirmed save closes the form.
        save();
        const FakeSoapRequest request = server->requestsFor(u"Catalog.Save"_s).last();
        QCOMPARE(request.hasField(u"Grupo_Imposto"_s), brazil);
    }

    // A service has no Complemento: the tab is missing from the list, its button is hidden, the
    // save says Extenso "0" and no extended field goes with it, not even one the form filled in by
    // itself.
    void serviceTabs()
    {
        openBody();
        openArticle(u"ENTREGA"_s);
        QCOMPARE(state()->tabs(), (QList<int>{0, 2, 8}));
        QVERIFY(!form()->tabButton(1)->isVisibleTo(form()));
        save();
        const FakeSoapRequest request = server->requestsFor(u"Catalog.Save"_s).last();
        QCOMPARE(request.field(u"Extenso"_s), u"0"_s);
        for (const QString &key : catalogExtendedKeys())
            QVERIFY2(!request.hasField(key), qPrintable(key));
    }

    // A required field's caption is its label in the interface language, then the mark.
    void requiredCaptionsTranslated()
    {
        // The translations and the language are put in place before the form opens, so its
        // captions are made in English from the start.
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        // Language and translations are shared by the whole process. The guard restores them even
        // when a QVERIFY returns early, otherwise later tests would look for Portuguese texts in
        // an English form.
        const auto restore = qScopeGuard([] {
            PosLocaleController::useConfiguredCode(u"pt-PT"_s);
            VlTranslations::clear();
        });
        openBody();
        openArticle(u"CAFE"_s);
        QStringList captions;
        for (const QLabel *label : form()->findChildren<QLabel *>())
            if (label->text().endsWith(u" *"_s))
                captions << label->text();
        QVERIFY2(captions.contains(u"Code *"_s), qPrintable(captions.join(u", "_s)));
        QVERIFY2(captions.contains(u"Description *"_s), qPrintable(captions.join(u", "_s)));
    }

    // ---------------------------------------------------------------- saves

    void unchangedFichaSave()
    {
        openBody();
        openArticle(u"CAFE"_s);
        // Retyped with a comma, the price is the same number.
        state()->setText(u"Preco_Venda"_s, u"1,50"_s);
        // Counted before the save, so that the one reload after it can be told from the loads that
        // opening the list needed.
        const int loads = int(server->requestsFor(u"Catalog.Query"_s).size());
        save();
        const FakeSoapRequest request = server->requestsFor(u"Catalog.Save"_s).last();
        QCOMPARE(request.job.value(u"Query"_s), u"CAFE"_s);
        // Stored "1.5" and typed "1,50" are the same number, so Preco_Venda is not sent. The
        // request still goes out with its control fields alone, because saving on the Ficha sends
        // the Base section even when nothing has changed.
        QCOMPARE(pairs(request),
                 (QStringList{u"Referencia"_s, u"CAFE"_s, u"Section"_s, u"Base"_s, u"Create"_s, u"0"_s, u"Data"_s,
                              kBaseStamp, u"Data_Extenso"_s, kExtendedStamp, u"Extenso"_s, u"1"_s}));
        // A confirmed Base save of an existing article closes the form; the list reloads.
        QTRY_COMPARE(body->openPaneKey(), QString());
        QTRY_COMPARE(int(server->requestsFor(u"Catalog.Query"_s).size()), loads + 1);
    }

    void changedFichaSave()
    {
        openBody();
        openArticle(u"CAFE"_s);
        // A changed price is sent as it was typed, with its comma, and the book then holds that
        // same text.
        state()->setText(u"Preco_Venda"_s, u"0,85"_s);
        state()->setText(u"Observacoes"_s, u"  "_s); // cleared: sent empty
        state()->setSwitch(u"POS"_s, true);
        save();
        const FakeSoapRequest request = server->requestsFor(u"Catalog.Save"_s).last();
        // Only the three changed fields go, followed by the control fields. Observacoes must be
        // among them although it is now empty, because leaving it out would keep the old text on
        // the server.
        QCOMPARE(names(request), (QStringList{u"Preco_Venda"_s, u"Observacoes"_s, u"POS"_s, u"Referencia"_s,
                                              u"Section"_s, u"Create"_s, u"Data"_s, u"Data_Extenso"_s, u"Extenso"_s}));
        QCOMPARE(request.field(u"Preco_Venda"_s), u"0,85"_s);
        QCOMPARE(request.field(u"Observacoes"_s), QString());
        QTRY_COMPARE(body->openPaneKey(), QString());
        QCOMPARE(FakeListData::field(records->articles().first(), u"Preco_Venda"_s), u"0,85"_s);
    }

    // A change typed on one tab survives the save pressed on the other: the save sends both
    // sections in turn, the Complemento first (a confirmed Ficha save closes the form).
    void editOnOneTabSurvivesTheSaveOfAnother_data()
    {
        // The value is the id of the tab that is showing when the save button is pressed.
        QTest::addColumn<int>("savedOn");
        QTest::newRow("saved on the Complemento") << 1;
        QTest::newRow("saved on the Ficha") << 0;
    }
    void editOnOneTabSurvivesTheSaveOfAnother()
    {
        QFETCH(int, savedOn);
        openBody();
        openArticle(u"CAFE"_s);
        // Precondition: an article whose extended record cannot be written would send no Extended
        // section, and the count of two saves below would be wrong.
        QVERIFY(state()->_extendedWritable());
        // Types with real key presses, so the path from the line edit into the state is covered
        // too. The text already there is selected first and so replaced; without that the new
        // digits would be added to the old value.
        const auto type = [this](const QString &key, const QString &text) {
            QLineEdit *edit = form()->lineEdit(key);
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        QTest::mouseClick(form()->tabButton(0), Qt::LeftButton);
        type(u"Preco_Venda"_s, u"1,55"_s);
        QTest::mouseClick(form()->tabButton(1), Qt::LeftButton);
        // Changing tab runs as a coroutine, so the test waits for it before typing into fields of
        // the new tab.
        QTRY_COMPARE(state()->currentTab(), 1);
        // The three limits have to agree with one another or validation stops the save. Here the
        // minimum 5, the order point 10 and the maximum 40 rise in that order.
        type(u"Stock_Minimo"_s, u"5"_s);
        type(u"Stock_Maximo"_s, u"40"_s);
        type(u"Ponto_Encomenda"_s, u"10"_s);
        if (savedOn == 0) {
            QTest::mouseClick(form()->tabButton(0), Qt::LeftButton);
            QTRY_COMPARE(state()->currentTab(), 0);
        }
        const int before = int(server->requestsFor(u"Catalog.Save"_s).size());
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // The failure text gives the form's message and the number of saves sent so far. It checks
        // form() first because on success the form is already gone.
        QTRY_VERIFY2(body->openPaneKey().isEmpty(),
                     qPrintable(form() ? state()->message().value_or(u"-"_s) + u" / "_s +
                                             QString::number(server->requestsFor(u"Catalog.Save"_s).size() - before)
                                       : QString()));

        const QList<FakeSoapRequest> saves = server->requestsFor(u"Catalog.Save"_s).mid(before);
        QCOMPARE(saves.size(), 2);
        // The Extended request carries Extenso_Codigo, which the Base request does not. The
        // changed Preco_Venda is left out because it belongs to the other section.
        QCOMPARE(
            pairs(saves.at(0)),
            (QStringList{
                u"Stock_Minimo"_s, u"5"_s,     u"Stock_Maximo"_s, u"40"_s,        u"Ponto_Encomenda"_s, u"10"_s,
                u"Referencia"_s,   u"CAFE"_s,  u"Section"_s,      u"Extended"_s,  u"Create"_s,          u"0"_s,
                u"Data"_s,         kBaseStamp, u"Data_Extenso"_s, kExtendedStamp, u"Extenso_Codigo"_s,  u"X-CAFE"_s,
                u"Extenso"_s,      u"1"_s}));
        // The Ficha goes with the Complemento's renewed stamp.
        const QString renewed = saves.at(1).field(u"Data_Extenso"_s);
        QVERIFY(renewed != kExtendedStamp);
        // Data is still the first base stamp, since saving the Complemento renewed only its own.
        // Sending the old Data_Extenso here would describe a Complemento that no longer exists on
        // the server.
        QCOMPARE(pairs(saves.at(1)), (QStringList{u"Preco_Venda"_s, u"1,55"_s, u"Referencia"_s, u"CAFE"_s, u"Section"_s,
                                                  u"Base"_s, u"Create"_s, u"0"_s, u"Data"_s, kBaseStamp,
                                                  u"Data_Extenso"_s, renewed, u"Extenso"_s, u"1"_s}));
        QCOMPARE(FakeListData::field(records->articles().first(), u"Preco_Venda"_s), u"1,55"_s);
    }

    // The exact bytes of an Extended save; a second one carries the renewed stamp.
    void extendedSaveStaysOpen()
    {
        openBody();
        openArticle(u"CAFE"_s);
        // The tab decides what an otherwise unchanged save sends. From the Complemento, with the
        // Ficha untouched, only the Extended section goes, and the form stays open afterwards.
        vlRun(state()->_selectCatalogTab(1));
        state()->setText(u"Fabricante"_s, u"Delta"_s);
        save();
        const FakeSoapRequest extended = server->requestsFor(u"Catalog.Save"_s).last();
        // Compares the raw body, so attribute order, escaping and encoding are checked as well. A
        // deliberate change to the request format needs a new golden file.
        QCOMPARE(withoutComId(extended.rawBody), golden(u"save_extended.xml"_s));
        QCOMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
        QTRY_COMPARE(form()->savedMarkLabel()->text(), u"Complemento ✓"_s);
        QVERIFY(state()->extendedStamp() != kExtendedStamp);
        QVERIFY(!state()->hasUnsavedChanges());

        state()->setText(u"Prateleira"_s, u"B2"_s);
        // Read before the save, because the save replaces the stamp in the state. The request must
        // carry the stamp from the previous save and not the one it is about to receive.
        const QString renewed = state()->extendedStamp();
        save();
        QCOMPARE(server->requestsFor(u"Catalog.Save"_s).last().field(u"Data_Extenso"_s), renewed);
        QCOMPARE(state()->message(), std::nullopt);
    }

    // The figures the server works out ("Última Compra", "Margem") look read-only, as the document
    // form's read-only fields do, and take no focus; the stock limits typed and saved are shown
    // again in the language's form, as the untouched ones are.
    void readOnlyFiguresAndSavedNumbers_data()
    {
        // The first three texts follow the order of the keys typed in the test and the last one is
        // Existencias, which is not typed. The test reads them by position, so the order must be
        // kept.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("shown"); // Stock_Maximo, Ponto_Encomenda, Stock_Minimo, Existencias
        QTest::newRow("pt") << u"pt-PT"_s << QStringList{u"100,000"_s, u"20,000"_s, u"12,000"_s, u"0,000"_s};
        QTest::newRow("de") << u"de-DE"_s << QStringList{u"100,000"_s, u"20,000"_s, u"12,000"_s, u"0,000"_s};
        QTest::newRow("en") << u"en-GB"_s << QStringList{u"100.000"_s, u"20.000"_s, u"12.000"_s, u"0.000"_s};
    }
    void readOnlyFiguresAndSavedNumbers()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, shown);
        PosLocaleController::useConfiguredCode(language);
        // Goes back to Portuguese however the test ends, since the language is shared with the
        // tests that follow.
        const auto portuguese = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        openBody();
        // The look the program gives every screen.
        body->setStyleSheet(VlTheme::styleSheet());
        openArticle(u"CAFE"_s);
        vlRun(state()->_selectCatalogTab(1));
        QCoreApplication::processEvents();
        const auto field = [this](const QString &key) {
            return form()->findChild<QLineEdit *>(u"catalog-field-"_s + key);
        };
        // The ground inside a field, away from its text and its frame.
        const auto ground = [](QLineEdit *edit) {
            // Takes a pixel eight in from the right edge at half height. The fields compared must
            // have no text there, or the colour read would be that of a letter.
            return edit->grab().toImage().pixelColor(edit->width() - 8, edit->height() / 2);
        };
        // An ordinary field on the same tab gives the colour to compare with, so the test does not
        // depend on the theme's actual colours.
        QLineEdit *editable = field(u"Fabricante"_s);
        QVERIFY(editable && !editable->isReadOnly());
        for (const QString &key : {u"Preco_Ultima_Compra"_s, u"Margem"_s}) {
            QLineEdit *figure = field(key);
            QVERIFY2(figure && figure->isReadOnly(), qPrintable(key));
            QCOMPARE(figure->focusPolicy(), Qt::NoFocus);
            QVERIFY2(ground(figure) != ground(editable), qPrintable(key));
        }

        // Typed without decimals: "100" must come back as "100,000" in Portuguese and German and
        // as "100.000" in English. The values also satisfy the stock limits, with 12 below 20
        // below 100.
        const QStringList keys{u"Stock_Maximo"_s, u"Ponto_Encomenda"_s, u"Stock_Minimo"_s};
        const QStringList typed{u"100"_s, u"20"_s, u"12"_s};
        for (int i = 0; i < keys.size(); ++i)
            state()->setText(keys.at(i), typed.at(i));
        save();
        QCOMPARE(state()->message(), std::nullopt);
        QTRY_COMPARE(form()->savedMarkLabel()->isVisible(), true);
        for (int i = 0; i < keys.size(); ++i)
            QTRY_COMPARE(field(keys.at(i))->text(), shown.at(i));
        QCOMPARE(field(u"Existencias"_s)->text(), shown.last());
        // What was saved is no change to leave behind.
        QVERIFY(!state()->hasUnsavedChanges());
    }

    // With two sections in one save, the one that failed is named and the form stays open with
    // what was typed; the other keeps its confirmation.
    // The article's save against every shape of reply: the server's failure, wherever it stands
    // (beside the confirming row's Saved, Referencia and stamp too), keeps the form open on what
    // was typed and shows the server's words; the record's own values, a negative flag or a
    // neutral message save it; a reply without the confirming row does not.
    void aSaveIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aSaveIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        // Installed before the form opens, in place of the fake's own save handler, so the reply
        // depends on the shape and not on what the record book would say.
        WriteShapes::install(*server, u"Catalog.Save"_s, kind);
        openBody();
        openArticle(u"CAFE"_s);
        const QStringList keys{u"Descricao"_s, u"Observacoes"_s};
        for (int i = 0; i < keys.size(); ++i)
            state()->setText(keys.at(i), WriteShapes::typed(i));
        QTest::mouseClick(form()->findChild<QPushButton *>(u"catalog-save"_s), Qt::LeftButton);
        // Waits for exactly one request: only Ficha fields were changed, so no Extended save goes
        // with it.
        QTRY_COMPARE(server->requestsFor(u"Catalog.Save"_s).size(), 1);
        // A reply without the confirming row is no save.
        const std::optional<QString> shown = WriteShapes::shown(kind, VelmoraException::notConfirmed().text());
        if (!shown) {
            // A saved Ficha closes the form.
            QTRY_COMPARE(body->openPaneKey(), QString());
            return;
        }
        // The state is checked first because it is null if the form closed when it should not
        // have; the test then fails on the timeout and does not crash.
        QTRY_VERIFY_WITH_TIMEOUT(state() && !state()->busy() && state()->message(), 5000);
        QVERIFY2(state()->message()->contains(*shown), qPrintable(*state()->message()));
        QCOMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(state()->text(keys.at(i)), WriteShapes::typed(i));
        QVERIFY(state()->hasUnsavedChanges());
    }

    void aFailedSectionIsNamed()
    {
        openBody();
        openArticle(u"CAFE"_s);
        state()->setText(u"Preco_Venda"_s, u"1,55"_s);
        vlRun(state()->_selectCatalogTab(1));
        state()->setText(u"Fabricante"_s, u"Delta"_s);
        const int before = int(server->requestsFor(u"Catalog.Save"_s).size());
        // The count is by action, so before + 2 is the second Catalog.Save this save sends. The
        // Extended section goes first, so the fault falls on the Base one.
        server->failOn(u"Catalog.Save"_s, before + 2, FakeSoapReply::fault(u"Base bloqueada"_s));
        save();
        QCOMPARE(int(server->requestsFor(u"Catalog.Save"_s).size()), before + 2);
        QVERIFY(state()->message().value_or(QString()).startsWith(u"Ficha: "_s));
        // The section confirmed before the failure stays marked as saved, while the price typed on
        // the Ficha is still there as an unsaved change.
        QCOMPARE(state()->savedSection(), u"Extended"_s);
        QCOMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
        QCOMPARE(state()->text(u"Preco_Venda"_s), u"1,55"_s);
        QVERIFY(state()->hasUnsavedChanges());
        // The next save sends only what is still unsaved.
        save();
        // Only one section is left to send, and with the Ficha confirmed the form closes. A
        // repeated Extended save would have come before it with nothing new to say.
        QCOMPARE(server->requestsFor(u"Catalog.Save"_s).last().field(u"Section"_s), u"Base"_s);
        QTRY_COMPARE(body->openPaneKey(), QString());
    }

    // VOLTAR with something typed and not saved asks first; nothing typed leaves at once.
    // What the form fills in itself (a country of manufacture from the session) is a pending
    // change of the Complemento, but nothing the user typed: leaving does not ask for it.
    void formsOwnDefaultsAreNoUnsavedChange()
    {
        // The row has no Pais_Fabricacao, so the form fills it in from the country. The two checks
        // that follow look at the same state: the comparison by section sees that change, the
        // question about unsaved work does not.
        CatalogFormDialogState state(offlineInputs({{u"Referencia"_s, u"CAFE"_s},
                                                    {u"Descricao"_s, u"Café"_s},
                                                    {u"Data"_s, kBaseStamp},
                                                    {u"Data_Extenso"_s, kExtendedStamp},
                                                    {u"Extenso_Codigo"_s, u"X-CAFE"_s},
                                                    {u"Activo_Extenso"_s, u"1"_s}},
                                                   false));
        QVERIFY(!catalogSectionChanges(state._values(), state.originalValues(), u"Extended"_s).isEmpty());
        QVERIFY(!state.hasUnsavedChanges());
        state.setText(u"Descricao"_s, u"Café curto"_s);
        QVERIFY(state.hasUnsavedChanges());
        // Typing the original text back clears the mark, so the state compares values and does not
        // merely remember that something was touched.
        state.setText(u"Descricao"_s, u"Café"_s);
        QVERIFY(!state.hasUnsavedChanges());
    }

    void leavingWithUnsavedChangesAsks_data()
    {
        // The answer is the object name of the button to press in the question. Empty means that
        // no question is expected.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("left");
        QTest::newRow("nothing typed") << false << QString() << true;
        QTest::newRow("typed, stays") << true << u"catalog-leave-cancel"_s << false;
        QTest::newRow("typed, leaves") << true << u"catalog-leave-continue"_s << true;
    }
    void leavingWithUnsavedChangesAsks()
    {
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        QFETCH(bool, left);
        openBody();
        openArticle(u"CAFE"_s);
        if (typed) {
            vlRun(state()->_selectCatalogTab(1));
            form()->lineEdit(u"Prateleira"_s)->setFocus();
            QTest::keyClicks(form()->lineEdit(u"Prateleira"_s), u"B2"_s);
        }
        const int saves = int(server->requestsFor(u"Catalog.Save"_s).size());
        // Leaving destroys the form, and form() is then null as well. The QPointer lets the test
        // search the same dialog for the question and becomes null by itself once the dialog is
        // gone.
        QPointer<CatalogFormDialog> shown = form();
        QTest::mouseClick(form()->backButton(), Qt::LeftButton);
        if (!answer.isEmpty()) {
            QMessageBox *box = nullptr;
            // The question appears only after the click has been handled, so the search is
            // repeated. The inner brackets mark the assignment as intended; its result is also the
            // condition.
            QTRY_VERIFY((box = shown->findChild<QMessageBox *>(u"catalog-leave-question"_s)));
            QCOMPARE(box->text(), u"Existem alterações por gravar. Continuar sem as guardar?"_s);
            QTest::mouseClick(box->findChild<QPushButton *>(answer), Qt::LeftButton);
        }
        if (left) {
            QTRY_COMPARE(body->openPaneKey(), QString());
        } else {
            // After cancelling, the question must be gone while the form, with the typed text in
            // it, stays.
            QTRY_VERIFY(!shown->findChild<QMessageBox *>(u"catalog-leave-question"_s));
            QCOMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
            QCOMPARE(state()->text(u"Prateleira"_s), u"B2"_s);
        }
        // Neither leaving nor staying may save anything on the way.
        QCOMPARE(int(server->requestsFor(u"Catalog.Save"_s).size()), saves);
    }

    void staleStamp()
    {
        openBody();
        openArticle(u"CAFE"_s);
        // Another user saves the article first.
        VelmoraFields other;
        other.insert(u"Descricao"_s, u"Café expresso"_s);
        other.insert(u"Referencia"_s, u"CAFE"_s);
        other.insert(u"Section"_s, u"Base"_s);
        other.insert(u"Create"_s, u"0"_s);
        // The current stamp makes this direct save acceptable to the fake, which then renews it.
        // The open form still holds the earlier one, and its own save is therefore out of date.
        other.insert(u"Data"_s, kBaseStamp);
        vlRun(service->execute(signedIn(), u"Catalog.Save"_s,
                               VelmoraExecuteOptions().withQuery(u"CAFE"_s).withFields(other).asWrite()));

        state()->setText(u"Descricao"_s, u"Café curto"_s);
        // Kept to show that a refused save does not take the typed values as the new originals,
        // which would hide them from the next save.
        const VelmoraFields originals = state()->originalValues();
        save();
        // The conflict reaches the user as the general not-confirmed message. The stamp, the
        // originals and the typed text all stay, and the book keeps the other user's description.
        QCOMPARE(state()->message().value_or(QString()),
                 VelmoraErrorText::localize(vlNotConfirmedText(), u"SERVICE_ERROR"_s));
        QCOMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
        QCOMPARE(state()->dataStamp(), kBaseStamp);
        QCOMPARE(state()->originalValues(), originals);
        QCOMPARE(state()->text(u"Descricao"_s), u"Café curto"_s);
        QVERIFY(!state()->busy());
        QCOMPARE(FakeListData::field(records->articles().first(), u"Descricao"_s), u"Café expresso"_s);
    }

    void cutReply()
    {
        openBody();
        openArticle(u"CAFE"_s);
        state()->setText(u"Descricao"_s, u"Café curto"_s);
        // The reply breaks off halfway, so the form cannot know whether the article was saved. It
        // has to treat that as not confirmed: show a message, stop being busy, stay open and keep
        // its old stamp.
        server->failOn(u"Catalog.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::CutMidReply));
        save();
        QVERIFY(state()->message().has_value());
        QVERIFY(!state()->busy());
        QCOMPARE(body->openPaneKey(), u"catalog-form-CAFE"_s);
        QCOMPARE(state()->dataStamp(), kBaseStamp);
        // The button must not be left disabled after the failure; a button that is not showing is
        // accepted as well.
        QVERIFY(form()->saveButton()->isEnabled() || !form()->saveButton()->isVisible());
    }

    void createAndReadBack_data()
    {
        QTest::addColumn<bool>("stampMatches");
        QTest::newRow("read back") << true;
        QTest::newRow("read back with another stamp") << false;
    }
    void createAndReadBack()
    {
        QFETCH(bool, stampMatches);
        openBody();
        body->records()->_newCatalog();
        QTRY_COMPARE(body->openPaneKey(), u"catalog-form-new"_s);
        QTRY_VERIFY(!state()->lookupsLoading());
        // Prepares the first Catalog.Read to answer with another stamp. A new article has not been
        // read before, so that first one is the read-back after the create, and it does not match
        // what the save returned.
        if (!stampMatches)
            server->failOn(
                u"Catalog.Read"_s, 1,
                FakeSoapReply::rows({{{u"Referencia"_s, u"NATA"_s}, {u"Data"_s, u"1999-01-01T00:00:00"_s}}}));
        state()->setText(u"Referencia"_s, u"NATA"_s);
        state()->setText(u"Descricao"_s, u"Pastel de nata"_s);
        state()->setText(u"Preco_Venda"_s, u"1,30"_s);
        state()->setText(u"Fabricante"_s, u"Padaria"_s); // Extended: never sent by a create
        server->clearRequests();
        save();
        const FakeSoapRequest create = server->requestsFor(u"Catalog.Save"_s).last();
        // A create sends the defaults too, such as Pontos "0" and Ordem "0", while a save of an
        // existing article sends only what changed. Both stamps are empty because the record does
        // not exist yet.
        QCOMPARE(pairs(create), (QStringList{u"Descricao"_s,
                                             u"Pastel de nata"_s,
                                             u"Categoria_Financeira"_s,
                                             u"VND"_s,
                                             u"Unidade"_s,
                                             u"UN"_s,
                                             u"Preco_Venda"_s,
                                             u"1,30"_s,
                                             u"Pontos"_s,
                                             u"0"_s,
                                             u"Ordem"_s,
                                             u"0"_s,
                                             u"Centro_Custo"_s,
                                             u"VND"_s,
                                             u"Retencao_Fonte"_s,
                                             u"0"_s,
                                             u"Activo"_s,
                                             u"1"_s,
                                             u"Servico"_s,
                                             u"0"_s,
                                             u"Vendedor"_s,
                                             u"1"_s,
                                             u"POS"_s,
                                             u"0"_s,
                                             u"Porte"_s,
                                             u"0"_s,
                                             u"Iva_Incluido"_s,
                                             u"0"_s,
                                             u"Iva_Incluido_Fornecedor"_s,
                                             u"0"_s,
                                             u"Referencia"_s,
                                             u"NATA"_s,
                                             u"Section"_s,
                                             u"Base"_s,
                                             u"Create"_s,
                                             u"1"_s,
                                             u"Data"_s,
                                             QString(),
                                             u"Data_Extenso"_s,
                                             QString(),
                                             u"Extenso"_s,
                                             u"1"_s}));
        const FakeSoapRequest read = server->requestsFor(u"Catalog.Read"_s).last();
        QCOMPARE(read.field(u"Referencia"_s), u"NATA"_s);
        // The pane keeps the key it was opened with, although the article now has a reference and
        // is no longer new.
        QCOMPARE(body->openPaneKey(), u"catalog-form-new"_s); // the form stays open
        QVERIFY(!state()->isNew());
        // With a read-back that does not match, the article counts as created but its stamps and
        // extended record are not yet taken over, so the form remembers that it still has to read
        // them.
        QCOMPARE(state()->readBackPending(), !stampMatches);
        if (stampMatches) {
            // The extended code is not typed or sent anywhere in this test; it comes from the
            // read-back, and with it the Complemento can be written.
            QCOMPARE(state()->extendedCode(), u"X-NATA"_s);
            QVERIFY(state()->_extendedWritable());
            QCOMPARE(state()->tabs(), (QList<int>{0, 1, 2, 8}));
            QCOMPARE(state()->text(u"Pais_Fabricacao"_s), u"PT"_s); // as the server holds it
        } else {
            QCOMPARE(state()->message().value_or(QString()),
                     VelmoraErrorText::localize(vlNotConfirmedText(), u"SERVICE_ERROR"_s));
            // Complemento tries the read-back again and opens once it succeeds.
            vlRun(state()->_selectCatalogTab(1));
            // Only the first read was set to fail, so the one made by choosing the tab gets the
            // fake's normal answer. The tab opens and the pending mark goes.
            QCOMPARE(state()->currentTab(), 1);
            QVERIFY(!state()->readBackPending());
        }
    }

    void inactiveExtended()
    {
        openBody();
        openArticle(u"CAFE"_s);
        // An article whose extended record is inactive: its Complemento cannot be saved.
        body->records()->closeArticle();
        QTRY_COMPARE(body->openPaneKey(), QString());
        // Answers with two row sets, the article in the first and its extended record in the
        // second. The Activo "0" stands in the second, so it switches off the Complemento and not
        // the article.
        server->setHandler(u"Catalog.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::xml(
                FakeSoapReply::rowsXmlOf(
                    {{{u"Referencia"_s, u"CAFE"_s}, {u"Descricao"_s, u"Café"_s}, {u"Data"_s, kBaseStamp}}},
                    u"Empresa"_s) +
                FakeSoapReply::rowsXmlOf({{{u"Referencia"_s, u"CAFE"_s},
                                           {u"Data"_s, kExtendedStamp},
                                           {u"Extenso_Codigo"_s, u"X-CAFE"_s},
                                           {u"Activo"_s, u"0"_s},
                                           {u"Fabricante"_s, u"Delta"_s}}},
                                         u"Empresa1"_s));
        });
        openArticle(u"CAFE"_s);
        QVERIFY(!state()->_extendedWritable());
        vlRun(state()->_selectCatalogTab(1));
        QTRY_VERIFY(form()->lineEdit(u"Fabricante"_s)->isReadOnly());
        const int saves = int(server->requestsFor(u"Catalog.Save"_s).size());
        // Saving from a Complemento that cannot be written sends nothing at all; the count of
        // requests stays the same and the message points back to the Ficha.
        save();
        QCOMPARE(int(server->requestsFor(u"Catalog.Save"_s).size()), saves);
        QCOMPARE(state()->message().value_or(QString()), u"GRAVAR: Ficha → Complemento"_s);
        // The Ficha saves whatever the Complemento holds (its country filled in on opening).
        vlRun(state()->_selectCatalogTab(0));
        save();
        QCOMPARE(int(server->requestsFor(u"Catalog.Save"_s).size()), saves + 1);
        // The country filled in on opening is still a pending Complemento change here. It must
        // neither block the Ficha save nor slip into its request.
        QVERIFY(!server->requestsFor(u"Catalog.Save"_s).last().hasField(u"Pais_Fabricacao"_s));
    }

    void validationBlocksSave()
    {
        openBody();
        openArticle(u"CAFE"_s);
        // The order point 1 is below the minimum 2, so the limits contradict each other even
        // though both are under the maximum 5.
        state()->setText(u"Stock_Minimo"_s, u"2"_s); // a Complemento limit blocks a Ficha save
        state()->setText(u"Ponto_Encomenda"_s, u"1"_s);
        state()->setText(u"Stock_Maximo"_s, u"5"_s);
        vlRun(state()->_selectCatalogTab(1));
        const int saves = int(server->requestsFor(u"Catalog.Save"_s).size());
        save();
        QVERIFY(state()->message().value_or(QString()).startsWith(u"Limites de stock inválidos"_s));
        // The stock limits are still wrong at this point, yet the message is now the one about the
        // negative value, so that check comes first.
        state()->setText(u"Margem"_s, u"-1"_s);
        save();
        QCOMPARE(state()->message().value_or(QString()), u"Este valor não pode ser negativo."_s);
        QTRY_VERIFY(vlShown<QLabel>(form(), u"catalog-error-Margem"_s));
        state()->setText(u"Margem"_s, u"0,00"_s);
        // With a minimum of 0 the limits agree again, 0 then 1 then 5, which leaves the blank
        // description as the only error.
        state()->setText(u"Stock_Minimo"_s, u"0"_s);
        state()->setText(u"Descricao"_s, u" "_s);
        save();
        QCOMPARE(state()->message().value_or(QString()), u"Obrigatório"_s);
        // The errors of the earlier attempts must be gone. A key left over from Margem or the
        // stock limits would show up in this list.
        QCOMPARE(state()->fieldErrors().keys(), QList<QString>{u"Descricao"_s});
        QCOMPARE(int(server->requestsFor(u"Catalog.Save"_s).size()), saves);
    }

    // ---------------------------------------------------------------- fields

    void colour_data()
    {
        // The text is searched for runs of digits, and what stands around them is ignored. The
        // first three runs are red, green and blue.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("default") << u"rgb(255, 255, 255)"_s << u"#ffffff"_s;
        // 300 is 256 + 44, and 44 is 2c in hexadecimal, so the red channel wraps instead of
        // stopping at ff.
        QTest::newRow("300 keeps its low eight bits") << u"rgb(300, 0, 0)"_s << u"#2c0000"_s;
        QTest::newRow("text around the numbers") << u"cor 1;2;3 fim"_s << u"#010203"_s;
        // The first run does not fit an integer and comes out as ff in its channel, while the two
        // zeros are read normally.
        QTest::newRow("a run too long") << u"99999999999999999999 0 0"_s << u"#ff0000"_s;
        // Fewer than three runs is no colour, and the result falls back to white.
        QTest::newRow("two runs") << u"rgb(10, 20)"_s << u"#ffffff"_s;
    }
    void colour()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QCOMPARE(CatalogFormDialog::_selectedColor(text).name(), colour);
        QCOMPARE(CatalogFormDialog::_rgb(QColor(255, 0, 0)), u"rgb(255, 0, 0)"_s);
        // Half intensity is written as 128, so the value is rounded up from 127.5 and not cut to
        // 127.
        QCOMPARE(CatalogFormDialog::_rgb(QColor::fromRgbF(0.5f, 0.0f, 1.0f)), u"rgb(128, 0, 255)"_s);
    }

    void lookupOptions()
    {
        // The entry with code "0" stands for no choice. It is dropped from the options offered,
        // which is why three units give two options.
        const QList<VlLookupValue> units{{u"0"_s, u"—"_s}, {u"un"_s, u"Unidade"_s}, {u"kg"_s, u"Quilograma"_s}};
        QString shown;
        auto options = CatalogFormDialog::_lookupOptions(u"Unidade"_s, units, u"0"_s, &shown);
        // A stored "0" shows as empty text. The text to show comes back through the pointer, apart
        // from the list of options.
        QCOMPARE(shown, QString());
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.first().code, u"un"_s);
        // Stored in capitals: shown with the list's description, kept in capitals.
        options = CatalogFormDialog::_lookupOptions(u"Unidade"_s, units, u"UN"_s, &shown);
        QCOMPARE(shown, u"UN"_s);
        // "UN" is matched to the list's "un" without regard to case, and the option then takes the
        // stored spelling. Offering "un" instead would make an untouched article look changed.
        QCOMPARE(options.first(), (VlLookupValue{u"UN"_s, u"Unidade"_s}));
        // Not a case-kept key: the stored value is offered as it is.
        options = CatalogFormDialog::_lookupOptions(u"Origem"_s, {{u"a"_s, u"A"_s}}, u"Z"_s, &shown);
        QCOMPARE(options.last(), (VlLookupValue{u"Z"_s, u"Sem descrição"_s}));
    }

    void orderField()
    {
        openBody();
        openArticle(u"CAFE"_s);
        state()->setText(u"Ordem"_s, u"150"_s);
        auto *order = form()->findChild<VlValueList *>(u"catalog-lookup-Ordem"_s);
        QVERIFY(order);
        // 150 is not among the choices, so the list falls back to showing 0. This must stay a
        // matter of display: writing the 0 back would change the article without the user having
        // done anything.
        QTRY_COMPARE(order->value().value_or(QString()), u"0"_s);
        QCOMPARE(state()->text(u"Ordem"_s), u"150"_s); // kept until the user picks
        state()->setText(u"Ordem"_s, u"12"_s);
        QTRY_COMPARE(order->value().value_or(QString()), u"12"_s);
    }

    void keystrokesInTheForm()
    {
        openBody();
        openArticle(u"CAFE"_s);
        vlRun(state()->_selectCatalogTab(1));
        QLineEdit *entry = form()->lineEdit(u"Factor_Entrada"_s);
        QTRY_VERIFY(entry->isVisible());
        entry->selectAll();
        QTest::keyClicks(entry, u"1000"_s);
        // The fourth key is refused as it is typed, so the text stays at "100" and the state
        // agrees with the field.
        QCOMPARE(entry->text(), u"100"_s);
        QCOMPARE(state()->text(u"Factor_Entrada"_s), u"100"_s);
        QLineEdit *tare = form()->lineEdit(u"Tara"_s);
        tare->selectAll();
        QTest::keyClicks(tare, u"-5"_s);
        // The minus sign is refused but the digit after it is accepted, so "-5" leaves 5 and not
        // an empty field.
        QCOMPARE(tare->text(), u"5"_s);
    }
    // ---------------------------------------------------------------- Preços

    // The Preços tab lists the article's rules; a happy hour added from NOVO is written and
    // shown once the list read again has it. A new article asks to be saved first.
    void pricesTab()
    {
        openBody();
        openArticle(u"ENTREGA"_s);
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::Precos));
        CatalogPricesPanel *panel = form()->pricesPanel();
        QTRY_VERIFY(panel->isVisible());
        QTRY_COMPARE(panel->state()->reference(), u"ENTREGA"_s);
        QTRY_VERIFY(!panel->state()->busy());
        // ENTREGA starts without rules, so the single row counted later can only be the one
        // created here.
        QCOMPARE(panel->table()->rowCount(), 0);
        panel->newButton()->click();
        QTRY_VERIFY(panel->editor() && panel->editor()->isVisible());
        CatalogPriceEditorDialog *editor = panel->editor();
        QCOMPARE(editor->field(u"Inicio"_s)->text(), u"1"_s);
        QCOMPARE(editor->field(u"Fim"_s)->text(), u"50"_s);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. The signal is therefore sent by hand; without it the editor would keep the fields
        // of the previous type.
        editor->typeBox()->setCurrentIndex(editor->typeBox()->findData(u"H"_s));
        Q_EMIT editor->typeBox()->activated(editor->typeBox()->currentIndex());
        QCOMPARE(editor->field(u"Inicio"_s)->text(), u"16:00"_s);
        // The leading \b is a backspace, which removes what the field starts with before the new
        // price is typed.
        QTest::keyClicks(editor->field(u"Preco_Venda"_s), u"\b2,5"_s);
        QTest::keyClicks(editor->field(u"Data_Inicio"_s), u"2026-12-01"_s);
        QTest::keyClicks(editor->field(u"Data_Fim"_s), u"2026-12-31"_s);
        // The first attempt has no weekday ticked, so the editor refuses it and stays open. The
        // second, with day 6, goes to the server.
        editor->_save();
        QCOMPARE(editor->errorLabel()->text(), u"Indique pelo menos um dia da semana."_s);
        editor->dayBox(u"6"_s)->setChecked(true);
        editor->_save();
        QTRY_COMPARE(panel->table()->rowCount(), 1);
        QTRY_VERIFY(!panel->state()->busy());
        QCOMPARE(panel->state()->error(), std::nullopt);
        const FakeSoapRequest create = server->requestsFor(u"Catalog.Price.Create"_s).last();
        QCOMPARE(create.job.value(u"Query"_s), u"ENTREGA"_s);
        // The typed "2,5" is sent with a point as "2.5" and shown in the table as "2,50". The
        // article's own save differs: it sends the price as typed.
        QCOMPARE(create.field(u"Preco_Venda"_s), u"2.5"_s);
        QCOMPARE(create.field(u"Dia"_s), u"6"_s);
        QCOMPARE(panel->table()->item(0, 4)->text(), u"2,50"_s);
        QCOMPARE(panel->table()->item(0, 8)->text(), u"Sábado"_s);

        body->records()->_newCatalog();
        // The new form replaces the one for ENTREGA, so the test waits until the open form is the
        // new one before using its state.
        QTRY_VERIFY(form() && form()->state()->isNew());
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::Precos));
        QTRY_VERIFY(vlShown<QLabel>(form(), u"catalog-prices-save-first"_s));
    }

    // The C/C tab of a saved article lists its movements of the last three months at once.
    void accountTab()
    {
        openBody();
        openArticle(u"CAFE"_s);
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::ContaCorrente));
        CatalogCurrentAccountPanel *panel = form()->accountPanel();
        QTRY_VERIFY(panel->isVisible());
        // Choosing the tab is enough to start the query; no button is pressed.
        QTRY_COMPARE(server->requestsFor(u"Catalog.CurrentAccount.Query"_s).size(), 1);
        const FakeSoapRequest sent = server->requestsFor(u"Catalog.CurrentAccount.Query"_s).last();
        QCOMPARE(sent.field(u"Referencia"_s), u"CAFE"_s);
        QCOMPARE(sent.field(u"Movimento"_s), u"conta"_s);
        // The period ends today, in the yyyy-MM-dd form the service is sent, whatever the language
        // of the screen.
        QCOMPARE(sent.field(u"Fim"_s), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
        QTRY_VERIFY(!panel->state()->busy());
        QCOMPARE(panel->state()->error(), std::nullopt);
        QTRY_VERIFY(panel->table()->model()->rowCount() > 0); // drawn on the next turn of the event loop
        QCOMPARE(panel->field(CatalogCurrentAccountPanelState::Reference)->text(), u"CAFE"_s);
    }

    // A new article's rules follow the reference typed in its Ficha, read again when it
    // changes; the price dialog's dates come from the record panes' calendar when the type
    // has dates.
    void priceReferenceAndCalendar()
    {
        openBody();
        body->records()->_newCatalog();
        QTRY_VERIFY(form() && form()->state()->isNew());
        QTRY_VERIFY(!state()->lookupsLoading());
        state()->setText(u"Referencia"_s, u"CAFE"_s);
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::Precos));
        CatalogPricesPanel *panel = form()->pricesPanel();
        // The article is new, but the rules are looked up by the reference typed, and the fake has
        // two for CAFE.
        QTRY_COMPARE(panel->table()->rowCount(), 2);
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::Ficha));
        // The trailing space must not reach the query: the panel and the request both use "BOLO".
        // The fake has no rules for it, so the two rows of CAFE have to disappear.
        state()->setText(u"Referencia"_s, u"BOLO "_s);
        vlRun(state()->_selectCatalogTab(CatalogFormDialogState::Precos));
        QTRY_COMPARE(panel->state()->reference(), u"BOLO"_s);
        QTRY_VERIFY(!panel->state()->busy());
        QTRY_COMPARE(panel->table()->rowCount(), 0);
        QCOMPARE(server->requestsFor(u"Catalog.Price.Query"_s).last().field(u"Referencia"_s), u"BOLO"_s);

        panel->newButton()->click();
        QTRY_VERIFY(panel->editor() && panel->editor()->isVisible());
        CatalogPriceEditorDialog *editor = panel->editor();
        QVERIFY(!editor->calendarButton(u"Data_Inicio"_s)->isEnabled()); // Q has no dates
        // Type P has dates, so the calendar buttons become usable. As in pricesTab(), activated()
        // is emitted by hand because setting the index does not do it.
        editor->typeBox()->setCurrentIndex(editor->typeBox()->findData(u"P"_s));
        Q_EMIT editor->typeBox()->activated(editor->typeBox()->currentIndex());
        QVERIFY(editor->calendarButton(u"Data_Fim"_s)->isEnabled());
        editor->calendarButton(u"Data_Fim"_s)->click();
        VlDateDialog *calendar = nullptr;
        QTRY_VERIFY((calendar = editor->findChild<VlDateDialog *>()));
        QCOMPARE(calendar->calendar()->maximumDate(), QDate(2200, 1, 1));
        calendar->calendar()->setSelectedDate(QDate(2026, 12, 20));
        calendar->findChild<QPushButton *>(u"date-ok"_s)->click();
        QTRY_COMPARE(editor->field(u"Data_Fim"_s)->text(), u"2026-12-20"_s);
        // The date chosen in the calendar must reach the editor's state as well as the field,
        // since the state is what a save would read.
        QCOMPARE(editor->state().text(u"Data_Fim"_s), u"2026-12-20"_s);
        editor->reject();
        // Waits for the panel to let go of the closed editor, so that it does not outlive this
        // test.
        QTRY_VERIFY(!panel->editor());
    }
};

// Creates a QApplication, because QtWidgets is included, and runs the test slots. The .moc file
// has to be included after it, since the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestCatalogForm)
#include "tst_catalog_form.moc"
