/*
 * Drives the customer form against an in-process fake server and checks both what the form shows
 * and which requests reached the server. Some tests work on a bare form model built by newForm();
 * others open the whole search screen and press its buttons, found by object name. init() gives
 * each test a reset server, fresh timings and a new customer book, so a test may install its own
 * reply handlers or shorten a timeout without undoing it. Replies arrive through the event loop,
 * so a test has to wait, with vlRun or a QTRY macro, before it checks a result.
 */
#include "entities/entity_tax_id_service.h"
#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_search_model.h"
#include "entities/ui/pos_entity_form.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "entities/ui/pos_entity_tab_dialog.h"
#include "fake_backoffice.h"
#include "fake_customer_book.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_leave_question.h"
#include "hang_guard.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"
#include "thread_work.h"
#include "write_reply_shapes.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;

namespace {

// Builds the service's SOAP answer around three values that are inserted as they stand, without
// XML escaping, so pass plain text. valid is the word the reply carries, "true" or "false". The
// name and address are fixed: the Spanish test expects "Tienda Sol SL" to land in a blank Nome.
QByteArray checkVatReply(const QString &country, const QString &number, const QString &valid)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
            "xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
            "<ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">"
            "<ns2:countryCode>"_s +
            country + u"</ns2:countryCode><ns2:vatNumber>"_s + number + u"</ns2:vatNumber><ns2:valid>"_s + valid +
            u"</ns2:valid><ns2:name>Tienda Sol SL</ns2:name><ns2:address>Calle Mayor 1, Madrid</ns2:address>"
            "</ns2:checkVatResponse></env:Body></env:Envelope>"_s)
        .toUtf8();
}

// A count instead of contains(), so that a VIES line written twice, once by the field's check and
// once by the save's, fails the test.
int occurrences(const QString &text, const QString &part)
{
    return int(text.count(part));
}

} // namespace

// The POS entity form over the customer search's callbacks, against the fake back-office over
// TLS: the VAT check of new customers (the EU service answered by the fake's checkVat), the
// postal overflow, the save and its refusals, and the sub-record tabs with their row editor.
class TestPosEntityForm : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    // Holds what reset() returns until the init() of the next test replaces it.
    FakePlatform _platform{};
    // The customers behind the fake server's replies. The installed handlers work on this same
    // object: a customer appended after init() is found by the screen, and one created through the
    // form can be counted in rows(). It is a pointer so that init() can start again from a new
    // book.
    std::unique_ptr<FakeListData::CustomerBook> _book;

    // The last argument is the fake server's address, read at the time of the call, so call this
    // after initTestCase() has started the server.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // A new-customer form of the given country, made the way the search screen makes it.
    std::unique_ptr<PosEntityFormModel> newForm(PosEntitySearchModel &search, const QString &country)
    {
        // _new() has to come before openRecord(), whose result is dereferenced without a check.
        // The country is put into a copy of that row before the form is built, so the form starts
        // in that country instead of going through choose(), which also clears the district and
        // municipality.
        search._new();
        VelmoraRow row = *search.openRecord();
        row.insert(u"Pais"_s, country);
        // The callbacks come from the search model, so callers declare the search before the form:
        // locals are destroyed in reverse order, and the form then goes first.
        auto form = std::make_unique<PosEntityFormModel>(row, true, search.formCallbacks());
        // QVERIFY cannot stand here because it returns without a value on failure. A timeout
        // therefore leaves a warning in the log, and the caller goes on with a form that may still
        // be loading.
        if (!QTest::qWaitFor([&form] { return !form->loadingLookups(); }, 5000))
            qWarning("the option lists did not arrive in time");
        return form;
    }

    // Pass withName as false to leave Nome blank, so that the VAT service's name can fill it.
    // Morada1 is not set here; tests that save a new customer set it after this call.
    void fillRequired(PosEntityFormModel &form, bool withName = true)
    {
        if (withName)
            form.setText(u"Nome"_s, u"Cliente Novo"_s);
        form.setText(u"Localidade"_s, u"Lisboa"_s);
        form.setText(u"Codigo_Postal"_s, u"1100-048"_s);
        form.setText(u"Descricao_Postal"_s, u"Lisboa"_s);
    }

    // Counts the requests of the running test; the exact counts below rely on reset() having
    // dropped those of earlier tests.
    int checkVatRequests() const { return int(_server.requestsFor(u"checkVat"_s).size()); }
    // The list is returned by value, so a request that is needed beyond one statement must be
    // copied out. A reference taken from creates().first() would dangle.
    QList<FakeSoapRequest> creates() const { return _server.requestsFor(u"Entity.Create"_s); }

private Q_SLOTS:
    // Translations are loaded once for the whole run, so a test that replaces them has to load
    // them again before it ends, as aRefusedSaveSaysWhatFailed does with its scope guard.
    void initTestCase()
    {
        QVERIFY(PosTestFixture::start(_server));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        vlRun(VlTranslations::load());
    }

    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // influence each other through the server, the timings or the book.
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        // These limits are set anew each time, which also undoes the 300 ms that the tests of
        // silent servers choose for themselves. The short debounce lets a typed search start
        // almost at once.
        VlTimings::current().posRequest = 3000ms;
        VlTimings::current().vatCheckService = 2000ms;
        VlTimings::current().searchDebounce = 30ms;
        // Points the VAT check at the fake server, where the tests' checkVat handlers answer and
        // checkVatRequests() can count the calls.
        EntityTaxIdService::setDefaultEndpoint(QUrl(_server.baseUrl()));
        // The book is replaced before its handlers are installed, so that they serve the new
        // customers and not those left by the previous test.
        _book = std::make_unique<FakeListData::CustomerBook>(FakeListData::customers());
        FakeListData::installCustomerRecords(_server, *_book);
    }

    // Qt Test also calls this after a failed test, so a language chosen by a test or a data row
    // does not leak into the next one, whose expected texts are mostly Portuguese.
    void cleanup() { PosLocaleController::useConfiguredCode(u"pt-PT"_s); }

    // The form's own texts read the label place's words: its tabs and their keys as the workspace's
    // customer form reads them (its map tab "Maps", its map key with the verb of editing).
    void ownTextsPreferTheCatalogue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("pt map key") << u"pt-PT"_s << u"editMaps"_s << u"Alterar mapas"_s;
        QTest::newRow("pt map tab") << u"pt-PT"_s << u"maps"_s << u"Maps"_s;
        QTest::newRow("de map tab") << u"de-DE"_s << u"maps"_s << u"Standort"_s;
        QTest::newRow("nl map key") << u"nl-NL"_s << u"editMaps"_s << u"Kaarten wijzigen"_s;
        QTest::newRow("pt catalogue") << u"pt-PT"_s << u"brandModel"_s << u"Marca e Modelo"_s;
        QTest::newRow("en catalogue") << u"en-GB"_s << u"brandModel"_s << u"Brand and model"_s;
        QTest::newRow("it catalogue") << u"it-IT"_s << u"record"_s << u"Scheda"_s;
        QTest::newRow("ga map key") << u"ga-IE"_s << u"editMaps"_s << u"Athraigh na léarscáileanna"_s;
        QTest::newRow("company vat") << u"pt-PT"_s << u"companyVat"_s << u"IVA"_s;
        // A key without a text comes back as the key itself, not as an empty string.
        QTest::newRow("unknown key") << u"pt-PT"_s << u"nothing"_s << u"nothing"_s;
    }
    void ownTextsPreferTheCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        // The language has to be set first: vlText() is static and gives the text for the language
        // in use at the moment of the call.
        PosLocaleController::useConfiguredCode(language);
        QTEST(PosEntityFormModel::vlText(key), "text");
    }

    // The number fails on its check digit. The first eight digits, weighted 9 down to 2, add up to
    // 156; 156 mod 11 is 2, so the ninth digit would have to be 11 - 2 = 9, and here it is 0.
    void badPortugueseNumberBlocksTheSave()
    {
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"PT"_s);
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        form->setText(u"Contribuinte"_s, u"123456780"_s);
        form->taxIdFocusLost();
        QCOMPARE(form->taxIdError().value_or(QString()), u"NIF inválido."_s);
        // The save runs to its end with the error still standing. Neither a create nor a VAT
        // request may go out, which shows that the number is rejected locally before the service
        // is asked.
        vlRun(form->_save());
        QCOMPARE(form->taxIdError().value_or(QString()), u"NIF inválido."_s);
        QVERIFY(creates().isEmpty());
        QCOMPARE(checkVatRequests(), 0);
        // Editing the number clears the error.
        form->setText(u"Contribuinte"_s, u"12345678"_s);
        // Eight digits are not a complete NIF either, as that has nine. The error goes because the
        // text was edited, not because the new number passed a check.
        QVERIFY(!form->taxIdError());
    }

    // This number has a correct check digit: the weighted sum is 396, which 11 divides, so the
    // last digit is 0. The save therefore goes through, but without a VIES request and without a
    // VIES line in the notes.
    void genericConsumerNumberIsNotAskedAbroad()
    {
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"PT"_s);
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        form->setText(u"Contribuinte"_s, u"999999990"_s);
        vlRun(form->_save());
        QCOMPARE(checkVatRequests(), 0);
        QCOMPARE(creates().size(), 1);
        QVERIFY(!creates().first().field(u"Observacoes"_s).contains(u"VIES"_s));
    }

    // Follows one number through both checks: leaving the field asks the service, adds the VIES
    // line to the notes and fills blank fields, and the save asks again without adding the line a
    // second time. The control digit of B12345674 is right: 12 from the even places plus 14 from
    // the doubled odd ones is 26, and 30 - 26 = 4.
    void confirmedSpanishNumberAddsTheLineOnceAndFillsBlanks()
    {
        _server.setHandler(u"checkVat"_s, [](const FakeSoapRequest &) {
            return Reply::raw(200, "text/xml; charset=utf-8", checkVatReply(u"ES"_s, u"B12345674"_s, u"true"_s));
        });
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"ES"_s);
        // Nome stays blank so that the service's name has a place to go, while Morada1 is typed to
        // show that an entered address is not overwritten by the service's.
        fillRequired(*form, false);
        form->setText(u"Morada1"_s, u"Calle typed 9"_s);
        form->setText(u"Observacoes"_s, u"Cliente habitual"_s);
        form->setText(u"Contribuinte"_s, u"B12345674"_s);
        form->taxIdFocusLost();
        // Read straight after the focus loss, before the event loop can deliver the reply; a wait
        // placed before this line could let the check finish and make it fail.
        QVERIFY(form->checkingTaxId());
        QTRY_VERIFY_WITH_TIMEOUT(!form->checkingTaxId(), 3000);
        const QString line = u"IVA intracomunitário (VIES): ESB12345674"_s;
        // The line goes below the note that was already there, separated by a line break, and the
        // number carries its country prefix.
        QCOMPARE(form->text(u"Observacoes"_s), u"Cliente habitual\n"_s + line);
        QCOMPARE(form->text(u"Nome"_s), u"Tienda Sol SL"_s);
        QCOMPARE(form->text(u"Morada1"_s), u"Calle typed 9"_s);

        vlRun(form->_save());
        // One request came from leaving the field and one from the save. The notes that were sent
        // still hold the line once.
        QCOMPARE(checkVatRequests(), 2);
        QCOMPARE(creates().size(), 1);
        QCOMPARE(occurrences(creates().first().field(u"Observacoes"_s), line), 1);
        QCOMPARE(creates().first().field(u"Nome"_s), u"Tienda Sol SL"_s);

        // Choosing another country removes the line.
        PosEntitySearchModel again(session());
        auto other = newForm(again, u"ES"_s);
        other->setText(u"Contribuinte"_s, u"B12345674"_s);
        // Runs the check directly and waits for its end, so the line is known to be there before
        // the country changes. Without that first check the test below could pass on notes that
        // were empty all along.
        vlRun(other->_checkTaxId());
        QVERIFY(other->text(u"Observacoes"_s).contains(line));
        other->choose(u"Pais"_s, u"FR"_s);
        QVERIFY(!other->text(u"Observacoes"_s).contains(u"VIES"_s));
    }

    // The empty message of the silent row stands for no message at all: a service that does not
    // answer passes without a word to the cashier, while a "false" answer is reported. The
    // customer is created in both cases.
    void unknownOrSilentServiceDoesNotStopTheSave_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        QTest::newRow("not registered") << false << u"Não registado no VIES; o NIF nacional pode continuar válido."_s;
        QTest::newRow("silent") << true << QString();
    }
    void unknownOrSilentServiceDoesNotStopTheSave()
    {
        QFETCH(bool, silent);
        QFETCH(QString, message);
        // Shortens the wait for the service, because the silent row has to sit through the whole
        // timeout before its save can go on.
        VlTimings::current().vatCheckService = 300ms;
        _server.setHandler(u"checkVat"_s, [silent](const FakeSoapRequest &) {
            if (silent)
                return Reply::withMode(Reply::Mode::NeverAnswer);
            // 501964843 is a well-formed NIF: its weighted sum is 184, 184 mod 11 is 8, and 11 - 8
            // gives the final 3. It gets past the local check, so the service's "false" is what
            // this row tests.
            return Reply::raw(200, "text/xml; charset=utf-8", checkVatReply(u"PT"_s, u"501964843"_s, u"false"_s));
        });
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"PT"_s);
        QStringList messages;
        // Connected before the save and compared as a whole list, so an additional or repeated
        // message fails the test too.
        connect(form.get(), &PosEntityFormModel::message, this, [&messages](const QString &m) { messages << m; });
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        form->setText(u"Contribuinte"_s, u"501964843"_s);
        vlRun(form->_save());
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(creates().size(), 1);
        // The busy flag has to be cleared after a timeout as well as after an answer.
        QVERIFY(!form->checkingTaxId());
    }

    // The delayed answer keeps the first save waiting in its VAT check while the second press
    // arrives. The second must neither start a check of its own nor create another customer.
    void twoSavePressesDuringTheCheckCreateOneCustomer()
    {
        _server.setHandler(u"checkVat"_s, [](const FakeSoapRequest &) {
            Reply reply = Reply::raw(200, "text/xml; charset=utf-8", checkVatReply(u"PT"_s, u"501964843"_s, u"true"_s));
            reply.mode = Reply::Mode::Delay;
            reply.delayMs = 300;
            return reply;
        });
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"PT"_s);
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        form->setText(u"Contribuinte"_s, u"501964843"_s);
        // Both saves are started before either is waited for; running the first to its end at this
        // point would remove the overlap.
        auto first = form->_save();
        auto second = form->_save();
        // The second press is waited for first: it has to come to an end too, not hang.
        vlRun(std::move(second));
        vlRun(std::move(first));
        QCOMPARE(creates().size(), 1);
        QCOMPARE(checkVatRequests(), 1);
    }

    // The code field of a new customer holds ten characters and the rest moves on. "12345678901
    // Lisboa" splits into "1234567890" and "1 Lisboa", while "1234-567 x" is exactly ten
    // characters long and stays whole.
    void postalOverflowMovesIntoTheDescription()
    {
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"PT"_s);
        form->setText(u"Codigo_Postal"_s, u"12345678901 Lisboa"_s);
        QCOMPARE(form->text(u"Codigo_Postal"_s), u"1234567890"_s);
        QCOMPARE(form->text(u"Descricao_Postal"_s), u"1 Lisboa"_s);
        form->setText(u"Codigo_Postal"_s, u"1234-567 x"_s);
        QCOMPARE(form->text(u"Codigo_Postal"_s), u"1234-567 x"_s);

        // An existing record is left alone.
        PosEntityFormModel existing(VelmoraRow{{u"Entidade"_s, u"3"_s}, {u"Pais"_s, u"PT"_s}}, false,
                                    search.formCallbacks());
        // The false in the constructor marks the record as existing, so its 18 characters stay in
        // the code field.
        existing.setText(u"Codigo_Postal"_s, u"12345678901 Lisboa"_s);
        QCOMPARE(existing.text(u"Codigo_Postal"_s), u"12345678901 Lisboa"_s);
        // The row was given no tax number, and the form shows the generic consumer's instead of a
        // blank.
        QCOMPARE(existing.text(u"Contribuinte"_s), u"999999990"_s);
        // Lets the option lists arrive while the form and the search it calls back into still
        // exist.
        QTRY_VERIFY_WITH_TIMEOUT(!existing.loadingLookups(), 3000);
    }

    void saveSendsANewCustomerAndShowsARefusal()
    {
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        screen.findChild<QPushButton *>(u"entity-new"_s)->click();
        // Taken from the form now open on the screen, so it must not be used after the accepted
        // save below, which closes that form.
        PosEntityFormModel *form = screen.form()->model();
        QTRY_VERIFY_WITH_TIMEOUT(!form->loadingLookups(), 5000);
        form->setType(u"S"_s); // ignored for a new record
        QCOMPARE(screen.form()->findChild<QLineEdit *>(u"entity-type-fixed"_s)->text(), u"Cliente"_s);

        // Blank required fields stop the save before anything is sent.
        screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
        // The refusal is shown at the field itself, and no request goes out.
        QTRY_COMPARE_WITH_TIMEOUT(form->fieldError(u"Nome"_s), u"Obrigatório"_s, 2000);
        QVERIFY(creates().isEmpty());

        // Takes the place of the customer book's own Entity.Create handler until the records are
        // installed again further down.
        _server.setHandler(u"Entity.Create"_s, [](const FakeSoapRequest &) {
            return Reply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Contribuinte duplicado."_s}}});
        });
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen.messageText(), u"Não foi possível gravar o cliente. Contribuinte duplicado."_s,
                                  3000);
        // After a refusal the form stays open and is no longer saving, so the same button can be
        // pressed again.
        QVERIFY(screen.form());
        QVERIFY(!form->saving());
        // A copy, because creates() returns a temporary list. The empty Query below goes with a
        // new record, which has no number yet.
        const FakeSoapRequest sent = creates().first();
        QCOMPARE(sent.job.value(u"Query"_s), QString());
        QCOMPARE(sent.recordElement, u"EntidadeFicha"_s);
        // Still "C" although setType() was called with "S" above: the type of a new record is
        // fixed.
        QCOMPARE(sent.field(u"Type"_s), u"C"_s);
        QCOMPARE(sent.field(u"Tipo_Entidade"_s), u"C"_s);
        QCOMPARE(sent.field(u"Name"_s), u"Cliente Novo"_s);
        QCOMPARE(sent.field(u"Cor"_s), u"Green"_s);
        // Telefone was not filled in, and it is left out of the record instead of being sent
        // empty.
        QVERIFY(!sent.hasField(u"Telefone"_s));

        // Accepted: the form closes and the list searches again.
        FakeListData::installCustomerRecords(_server, *_book);
        // The book's handlers are back, so the next save is accepted. The query is set before that
        // save: the typed text starts one search and the closing form another, and both look for
        // the new name, which leaves one row in the list.
        screen.model()->setQuery(u"Cliente Novo"_s);
        screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(screen.model()->rows().size(), 1, 3000);
        QCOMPARE(screen.model()->rows().first().value(u"Nome"_s), u"Cliente Novo"_s);
        // Both searches (the typed text's and the one after the save) end here, not in the next test.
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"Entity.Query"_s).size(), 2, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.model()->busy(), 3000);
    }

    // A refused save says what failed in the cashier's language, with the server's words after
    // it when the cashier reads them: Portuguese words in a Portuguese interface, words in
    // the interface's own language; never the generic "unreadable reply".
    void aRefusedSaveSaysWhatFailed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("serverWords");
        QTest::addColumn<QString>("shown");
        // One Portuguese sentence serves several rows, so the rows differ in the interface
        // language alone.
        const QString duplicate = u"Não foi possível gravar: contribuinte duplicado."_s;
        QTest::newRow("pt") << u"pt-PT"_s << duplicate
                            << u"Não foi possível gravar o cliente. Não foi possível gravar: contribuinte duplicado."_s;
        // The form's own sentence is Brazilian ("salvar"), while the server's words follow
        // unchanged in its European wording ("gravar").
        QTest::newRow("pt-BR")
            << u"pt-BR"_s << duplicate
            << u"Não foi possível salvar o cliente. Não foi possível gravar: contribuinte duplicado."_s;
        // The cashier is not expected to read Portuguese here, so the server's words are dropped
        // and the form's sentence stands alone.
        QTest::newRow("en, Portuguese words") << u"en-GB"_s << duplicate << u"Could not save the customer."_s;
        QTest::newRow("en, English words")
            << u"en-GB"_s << u"Duplicate VAT number."_s << u"Could not save the customer. Duplicate VAT number."_s;
        QTest::newRow("de, Portuguese words")
            << u"de-DE"_s << duplicate << u"Der Kunde konnte nicht gespeichert werden."_s;
        // With an empty Erro_Texto, a second sentence says that the server gave no reason.
        QTest::newRow("nl, no words") << u"nl-NL"_s << QString()
                                      << u"De klant kon niet worden opgeslagen. De server weigerde het opslaan zonder "
                                         u"te zeggen waarom."_s;
        // Spanish is close to Portuguese, but the server's words are dropped here as well.
        QTest::newRow("es-419, Portuguese words") << u"es-419"_s << duplicate << u"No se pudo guardar el cliente."_s;
    }
    void aRefusedSaveSaysWhatFailed()
    {
        QFETCH(QString, language);
        QFETCH(QString, serverWords);
        QFETCH(QString, shown);
        PosLocaleController::useConfiguredCode(language);
        // Comes after the language is set. The guard below puts the usual translations back on
        // each way out, including the early return of a failed QCOMPARE.
        vlLoadShippedTranslations();
        const auto restore = qScopeGuard([] {
            PosTranslationAssets::clear();
            VlTranslations::loadFromJson(vlShippedAsset(VlTranslations::assetPath));
        });
        // The words are captured by copy because the server keeps the handler after this
        // function's locals are gone.
        _server.setHandler(u"Entity.Create"_s, [serverWords](const FakeSoapRequest &) {
            return Reply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, serverWords}}});
        });
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        screen.findChild<QPushButton *>(u"entity-new"_s)->click();
        PosEntityFormModel *form = screen.form()->model();
        QTRY_VERIFY_WITH_TIMEOUT(!form->loadingLookups(), 5000);
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.messageText().isEmpty(), 3000);
        QCOMPARE(screen.messageText(), shown);
        // A refusal is a clear answer, so the save is not sent again on its own.
        QCOMPARE(creates().size(), 1);
        QVERIFY(screen.form());
    }

    // A new customer whose save answered nothing readable (lost after the server made it, or before)
    // is looked for before the form offers to save again: a repeated save never makes a second one.
    void aCreateWithoutAReplyIsReadBack_data() { WriteShapes::addLostReplyRows(); }
    // Three values make up a case: how the reply is lost, whether the search that follows fails
    // too, and whether the server had made the customer before the reply was lost. The form closes
    // by itself only if the customer was made and could be found.
    void aCreateWithoutAReplyIsReadBack()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        screen.findChild<QPushButton *>(u"entity-new"_s)->click();
        PosEntityFormModel *form = screen.form()->model();
        QTRY_VERIFY_WITH_TIMEOUT(!form->loadingLookups(), 5000);
        fillRequired(*form);
        form->setText(u"Morada1"_s, u"Rua A"_s);
        // The reply is lost for one create; the second press further down gets a normal answer.
        _server.failOn(u"Entity.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            WriteShapes::failTheReadAfter(_server, u"Entity.Create"_s, u"Entity.Query"_s);
        auto *save = screen.findChild<QPushButton *>(u"entity-form-save"_s);
        save->click();
        // Counts in the server's book, not in the screen's list, so a duplicate is noticed even if
        // no search has shown it.
        const auto named = [this] {
            int count = 0;
            for (const FakeListData::Row &row : _book->rows())
                count += FakeListData::field(row, u"Nome"_s) == u"Cliente Novo"_s;
            return count;
        };
        // The search finds the customer, so the form closes as after a normal save, with a single
        // create sent.
        if (made && !readFails) {
            QTRY_VERIFY_WITH_TIMEOUT(!screen.form(), 5000);
            QCOMPARE(creates().size(), 1);
            QCOMPARE(named(), 1);
            return;
        }
        // Not known to be made: the form stays, says so, and offers to save again.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.messageText().isEmpty() && !form->saving(), 5000);
        // The two messages tell the cases apart: if the search failed, the outcome is unknown and
        // the text says it is not confirmed; if it worked and found nothing, the save is known to
        // have failed.
        QCOMPARE(screen.messageText(), readFails ? vlTr(VelmoraException::notConfirmed().text())
                                                 : PosEntityFormModel::partyText(VlPartyMessage::SaveFailed, VlParty::Customer));
        QVERIFY(screen.form());
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form(), 5000);
        // If the customer had been made but the search failed, the second press finds it and sends
        // no further create, so the count stays at 1. If it had not been made, the second press
        // creates it, which gives 2. The book holds one such customer either way.
        QCOMPARE(creates().size(), made ? 1 : 2);
        QCOMPARE(named(), 1);
    }

    // The till's customer save and contact write against every shape of reply: the server's
    // failure, wherever it stands, keeps the form (and the contact's editor) open on what was
    // typed and shows the server's words; the record's own values echoed back, Exception and Erro
    // in a trade name, a street, a contact or a note, save it.
    void aWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Entity.Update"_s, u"Entity.Create"_s, u"Criar_Contacto"_s});
    }
    // Sends one write, an update, a create or a new contact, and lets the server answer in one of
    // the listed shapes. The first half covers the customer's save and returns; what follows it is
    // the contact's path through the row editor.
    void aWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const QString action = write;
        const bool contact = write == "Criar_Contacto"_L1;
        const bool create = write == "Entity.Create"_L1;
        WriteShapes::install(_server, action, kind);
        // The till's writes carry nothing it reads: a reply without rows saves.
        const std::optional<QString> shown = WriteShapes::shown(kind);
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        // A create starts from an empty form. The update and the contact write need an existing
        // customer, so they open number 4.
        if (create)
            screen.findChild<QPushButton *>(u"entity-new"_s)->click();
        else
            vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        // A guarded pointer, because a successful save closes the form; it becomes null if the
        // widget is deleted.
        QPointer<PosEntityForm> formWidget = screen.form();
        QVERIFY(formWidget);
        PosEntityFormModel *form = formWidget->model();
        QTRY_VERIFY_WITH_TIMEOUT(!form->loadingLookups(), 3000);

        if (!contact) {
            // Fills the required fields first, and the loop then overwrites Nome and Morada1 with
            // its own sample texts. In the other order the samples would be lost.
            fillRequired(*form);
            const QStringList keys{u"Nome"_s, u"Morada1"_s, u"Observacoes"_s, u"Alias"_s, u"Nome_Contacto"_s};
            for (int i = 0; i < keys.size(); ++i)
                form->setText(keys.at(i), WriteShapes::typed(i));
            screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
            QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(action).size(), 1, 3000);
            if (!shown) {
                QTRY_VERIFY_WITH_TIMEOUT(!screen.form(), 3000);
                return;
            }
            QTRY_VERIFY_WITH_TIMEOUT(!screen.messageText().isEmpty() && !form->saving(), 3000);
            // The message has to begin with the form's own sentence and contain the server's
            // words, without a "<" that would show raw markup to the cashier.
            QVERIFY2(screen.messageText().startsWith(
                         PosEntityFormModel::partyText(VlPartyMessage::SaveFailed, VlParty::Customer)) &&
                         screen.messageText().contains(*shown) && !screen.messageText().contains(u'<'),
                     qPrintable(screen.messageText()));
            // The same widget has to be there still, not a new form opened on the same customer.
            QCOMPARE(screen.form(), formWidget.data());
            for (int i = 0; i < keys.size(); ++i)
                QCOMPARE(form->text(keys.at(i)), WriteShapes::typed(i));
            return;
        }

        // The contacts are read before the editor opens, so the row count at the end can be
        // attributed to the write.
        form->_selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(1).has_value(), 3000);
        // The task ends when the dialog closes, so it is kept here and run to its end later: after
        // the save that closes the editor, or after reject() when the editor stays open.
        auto opening = formWidget->_openTabDialog(1);
        PosEntityTabDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr, 3000);
        QLineEdit *name = dialog->findChild<QLineEdit *>(u"tab-field-Nome"_s);
        name->setText(WriteShapes::typed(0));
        dialog->findChild<QPushButton *>(u"tab-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(action).size(), 1, 3000);
        if (!shown) {
            vlRun(std::move(opening));
            // The editor closed and the tab was read again: with the new contact, unless the server
            // answered without rows and kept nothing.
            const int expected = kind == WriteShapes::Shape::NoRows ? 1 : 2;
            // Customer 4 starts with one contact: a write that was kept makes two, and the reply
            // without rows leaves one.
            QTRY_COMPARE_WITH_TIMEOUT(form->tabRows(1).value_or(VelmoraRows()).size(), expected, 3000);
            return;
        }
        auto *message = dialog->findChild<QLabel *>(u"entity-tab-dialog-message"_s);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 3000);
        QVERIFY2(message->text().contains(*shown), qPrintable(message->text()));
        QVERIFY(dialog->isVisible());
        // A failed write must not clear what was typed in the editor.
        QCOMPARE(name->text(), WriteShapes::typed(0));
        dialog->reject();
        vlRun(std::move(opening));
    }

    // A customer reopened shows its district and municipality by name at once, as the
    // workspace's form does: never the municipality's code until the refresh key is pressed.
    void reopenedCustomerShowsItsMunicipalityByName()
    {
        // The record holds codes alone, district 13 and municipality 1312, so the names on the
        // screen have to come from the lookups.
        _book->append({{u"Entidade"_s, u"9001"_s},
                       {u"Codigo"_s, u"C9001"_s},
                       {u"Nome"_s, u"Tasca da Ribeira"_s},
                       {u"Pais"_s, u"PT"_s},
                       {u"Estado"_s, u"13"_s},
                       {u"Municipio"_s, u"1312"_s},
                       {u"Morada1"_s, u"Cais da Ribeira"_s},
                       {u"Numero"_s, u"12"_s},
                       {u"Localidade"_s, u"Porto"_s},
                       {u"Codigo_Postal"_s, u"4050-509"_s},
                       {u"Descricao_Postal"_s, u"Porto"_s}});
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"9001"_s}}));
        // Guarded pointers, which turn null if the form replaces its boxes while the lists arrive.
        QPointer<QComboBox> city = screen.form()->findChild<QComboBox *>(u"lookup-Municipio"_s);
        QPointer<QComboBox> district = screen.form()->findChild<QComboBox *>(u"lookup-Estado"_s);
        QVERIFY(city && district);
        QTRY_COMPARE_WITH_TIMEOUT(district->currentText(), u"Porto"_s, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(city->currentText(), u"Porto"_s, 3000);
        // The name is what the box shows, while the code stays behind it as the item's data.
        QCOMPARE(city->currentData().toString(), u"1312"_s);
        // One query is enough, and it already carries country and district as "PT|13". A query
        // sent before the district was known would show up here as a second one.
        QCOMPARE(_server.requestsFor(u"Lookup.City"_s).size(), 1);
        QCOMPARE(_server.requestsFor(u"Lookup.City"_s).first().job.value(u"Query"_s), u"PT|13"_s);
    }

    // Checks which lists are asked for and in what order, then that a choice higher up reloads or
    // clears what depends on it: the country governs the districts, and the district governs the
    // municipalities.
    void lookupsCascadeFromCountryToCity()
    {
        PosEntitySearchModel search(session());
        auto form = newForm(search, u"PT"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!form->options(u"Estado"_s).isEmpty(), 3000);
        QStringList asked;
        // Writes each request as action(query), for instance "Lookup.State(PT)". The comparison
        // includes the order, so a lookup that is added or moved in the form has to be changed
        // here too.
        for (const FakeSoapRequest &r : _server.requests())
            asked << r.action() + u'(' + r.job.value(u"Query"_s) + u')';
        QCOMPARE(asked, (QStringList{u"Lookup.Country(PT)"_s, u"Lookup.Activity(PT)"_s, u"Lookup.EntityType(PT)"_s,
                                     u"Lookup.PriceType()"_s, u"Lookup.PaymentTerm()"_s, u"Lookup.Vat()"_s,
                                     u"Lookup.State(PT)"_s}));
        QCOMPARE(form->options(u"Pais"_s).first(), (PosLookupValue{u"PT"_s, u"Portugal"_s}));
        form->choose(u"Estado"_s, u"11"_s);
        QTRY_COMPARE_WITH_TIMEOUT(form->options(u"Municipio"_s).size(), 3, 3000);
        QCOMPARE(_server.requestsFor(u"Lookup.City"_s).first().job.value(u"Query"_s), u"PT|11"_s);

        // Gives the municipality a value first, so that the clearing below has something to
        // remove. The lower-case "br" also shows that the country is recognised whatever its case.
        form->setText(u"Municipio"_s, u"1106"_s);
        form->choose(u"Pais"_s, u"br"_s);
        QCOMPARE(form->text(u"Estado"_s), QString());
        QCOMPARE(form->text(u"Municipio"_s), QString());
        QVERIFY(form->countryIsBrazil());
        // The districts now come from the new country, two in the fake's data.
        QTRY_COMPARE_WITH_TIMEOUT(form->options(u"Estado"_s).size(), 2, 3000);
    }

    void contactsTabReadsOnceWritesAndDeletes()
    {
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        PosEntityForm *formWidget = screen.form();
        QVERIFY(formWidget);
        PosEntityFormModel *form = formWidget->model();
        form->_selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(1).has_value(), 3000);
        // Leaving the tab and coming back must use the rows already read, so the number of queries
        // stays at one.
        form->_selectTab(0);
        form->_selectTab(1);
        QCOMPARE(_server.requestsFor(u"Entity.Contact.Query"_s).size(), 1);
        QCOMPARE(_server.requestsFor(u"Entity.Contact.Query"_s).first().job.value(u"Query"_s), u"4"_s);
        const VelmoraRow system = form->tabRows(1)->first();
        QCOMPARE(system.value(u"Sistema"_s), u"1"_s);

        // A new contact.
        auto opening = formWidget->_openTabDialog(1);
        PosEntityTabDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr, 3000);
        // A contact that does not exist yet has nothing to delete, so the editor has no such
        // button.
        QVERIFY(!dialog->findChild<QPushButton *>(u"tab-delete"_s));
        dialog->findChild<QLineEdit *>(u"tab-field-Nome"_s)->setText(u"Rita"_s);
        dialog->findChild<QPushButton *>(u"tab-save"_s)->click();
        vlRun(std::move(opening));
        const FakeSoapRequest created = _server.requestsFor(u"Criar_Contacto"_s).first();
        QCOMPARE(created.job.value(u"Query"_s), u"4"_s);
        QCOMPARE(created.field(u"Nome"_s), u"Rita"_s);
        // A successful write makes the tab read its rows again; that is the second query, and it
        // brings the new contact.
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"Entity.Contact.Query"_s).size(), 2, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(form->tabRows(1).value_or(VelmoraRows()).size(), 2, 3000);

        // "true" is a system row too: no Eliminar.
        auto systemTrue = form->_prepareTabEditor(1, VelmoraRow{{u"Contacto"_s, u"9"_s}, {u"Sistema"_s, u" True "_s}});
        // Spaces and capitals around "true" do not matter: " True " marks a system row just as "1"
        // does.
        QVERIFY(!vlRun(std::move(systemTrue))->canDelete);

        // A delete asks first, then sends the row as the table had it.
        const VelmoraRow rita = form->tabRows(1)->at(1);
        auto deleting = formWidget->_openTabDialog(1, rita);
        QTRY_VERIFY_WITH_TIMEOUT((dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr, 3000);
        // Changes the name before deleting, so that the request shows which value it carries: the
        // one from the table, Rita, and not the text in the field.
        dialog->findChild<QLineEdit *>(u"tab-field-Nome"_s)->setText(u"Edited"_s);
        dialog->findChild<QPushButton *>(u"tab-delete"_s)->click();
        QMessageBox *ask = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ask = dialog->findChild<QMessageBox *>(u"tab-delete-confirm"_s)) != nullptr, 3000);
        QCOMPARE(ask->text(), u"Eliminar registo?"_s);
        // Nothing may be sent while the question is still open.
        QVERIFY(_server.requestsFor(u"Eliminar_Contacto"_s).isEmpty());
        ask->findChild<QPushButton *>(u"tab-delete-yes"_s)->click();
        vlRun(std::move(deleting));
        const FakeSoapRequest deleted = _server.requestsFor(u"Eliminar_Contacto"_s).first();
        QCOMPARE(deleted.field(u"Nome"_s), u"Rita"_s);
        QCOMPARE(deleted.field(u"Contacto"_s), rita.value(u"Contacto"_s));
        QTRY_COMPARE_WITH_TIMEOUT(form->tabRows(1).value_or(VelmoraRows()).size(), 1, 3000);
    }

    // A change typed on the Ficha survives a contact saved through its tab's row editor: the
    // customer's save, pressed afterwards, still sends it; leaving before that asks first.
    void anEditOnTheFichaSurvivesAContactSaved()
    {
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        PosEntityForm *formWidget = screen.form();
        QVERIFY(formWidget);
        PosEntityFormModel *form = formWidget->model();
        QTRY_VERIFY_WITH_TIMEOUT(!form->loadingLookups(), 3000);
        // Checked after the option lists have arrived, because filling them must not count as a
        // change by the cashier.
        QVERIFY(!form->hasUnsavedChanges());
        form->setText(u"Alias"_s, u"Café do Rossio"_s);
        form->_selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(1).has_value(), 3000);
        auto opening = formWidget->_openTabDialog(1);
        PosEntityTabDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr, 3000);
        dialog->findChild<QLineEdit *>(u"tab-field-Nome"_s)->setText(u"Rita"_s);
        dialog->findChild<QPushButton *>(u"tab-save"_s)->click();
        vlRun(std::move(opening));
        QCOMPARE(_server.requestsFor(u"Criar_Contacto"_s).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(form->tabRows(1).value_or(VelmoraRows()).size(), 2, 3000);
        // The contact's save reads the tab's rows again, and that must not put the stored record
        // back over the typed Alias.
        QCOMPARE(form->text(u"Alias"_s), u"Café do Rossio"_s);

        // Leaving asks, in the form's language; staying keeps the change.
        screen.findChild<QPushButton *>(u"entity-form-back"_s)->click();
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = formWidget->findChild<QMessageBox *>(u"entity-form-leave-question"_s)), 3000);
        QCOMPARE(box->text(), u"Existem alterações por gravar. Continuar sem as guardar?"_s);
        QTest::mouseClick(box->findChild<QPushButton *>(u"entity-form-leave-cancel"_s), Qt::LeftButton);
        // The first question has to be gone before the test goes on, so that it does not stand
        // over the save.
        QTRY_VERIFY(!formWidget->findChild<QMessageBox *>(u"entity-form-leave-question"_s));
        QCOMPARE(screen.form(), formWidget);

        form->_selectTab(0);
        // Overwrites the required fields but not Alias, which has to reach the server as it was
        // typed.
        fillRequired(*form);
        screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"Entity.Update"_s).size(), 1, 3000);
        QCOMPARE(_server.requestsFor(u"Entity.Update"_s).first().field(u"Alias"_s), u"Café do Rossio"_s);
    }

    // Back with nothing changed leaves at once; with a change, "Continuar" leaves without saving.
    void leavingWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("typed, leaves") << true;
    }
    void leavingWithUnsavedChangesAsks()
    {
        QFETCH(bool, typed);
        PosLocaleController::useConfiguredCode(u"fr-FR"_s);
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        QPointer<PosEntityForm> formWidget = screen.form();
        QVERIFY(formWidget);
        QTRY_VERIFY_WITH_TIMEOUT(!formWidget->model()->loadingLookups(), 3000);
        // A switched option counts as an unsaved change just as typed text does.
        if (typed)
            formWidget->model()->setPrivate(true);
        // The window closing looks for a changed form in it and asks that form's own question.
        QCOMPARE(vlUnsavedForm(&screen), typed ? static_cast<QWidget *>(formWidget.data()) : nullptr);
        // Asks the way a closing window does, on the whole screen. The question has to appear
        // inside the form, and cancelling it has to give the answer false and keep the form.
        if (typed) {
            std::optional<bool> leave;
            // Takes its data as parameters and not as captures: a coroutine keeps its parameters
            // for as long as it runs, while captures live in the lambda object. leave must outlive
            // the coroutine, which is why the test waits for its value.
            auto asking = [](QPointer<QWidget> scope, std::optional<bool> *answer) -> QCoro::Task<> {
                *answer = co_await vlMayLeaveForms(scope);
            };
            // Started without being waited for, because the question stays open until the test
            // itself clicks a button.
            vlDetach(asking(&screen, &leave));
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = formWidget->findChild<QMessageBox *>(u"entity-form-leave-question"_s)),
                                     3000);
            QTest::mouseClick(box->findChild<QPushButton *>(u"entity-form-leave-cancel"_s), Qt::LeftButton);
            QTRY_VERIFY(leave.has_value());
            QVERIFY(!*leave);
            QCOMPARE(screen.form(), formWidget.data());
        }
        screen.findChild<QPushButton *>(u"entity-form-back"_s)->click();
        if (typed) {
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = formWidget->findChild<QMessageBox *>(u"entity-form-leave-question"_s)),
                                     3000);
            QCOMPARE(box->text(), u"Des modifications ne sont pas enregistrées. Continuer sans les enregistrer ?"_s);
            QCOMPARE(box->findChild<QPushButton *>(u"entity-form-leave-continue"_s)->text(), u"Continuer"_s);
            QTest::mouseClick(box->findChild<QPushButton *>(u"entity-form-leave-continue"_s), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!screen.form(), 3000);
        // Leaving must not save by the back door: "Continuar" drops the change.
        QVERIFY(_server.requestsFor(u"Entity.Update"_s).isEmpty());
    }

    // Writes the server never answers fail in the interface language: the contact write's
    // source text is translated where it is shown, the save's point-of-sale text (already in
    // the cashier's language) is shown as it is, in Galician too, where the error-text rules
    // would take a Portuguese-looking text for an unreadable server reply.
    void unansweredWritesFailInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("contactFailure");
        QTest::addColumn<QString>("saveFailure");
        QTest::newRow("en") << u"en-GB"_s << u"No response from Soap_Vl."_s << u"Could not save the customer."_s;
        QTest::newRow("de") << u"de-DE"_s << u"Keine Antwort von Soap_Vl."_s
                            << u"Der Kunde konnte nicht gespeichert werden."_s;
        QTest::newRow("gl") << u"gl-ES"_s << u"Sen resposta de Soap_Vl."_s << u"Non se puido gardar o cliente."_s;
        QTest::newRow("pt") << u"pt-PT"_s << u"Soap_Vl sem resposta."_s << u"Não foi possível gravar o cliente."_s;
    }
    void unansweredWritesFailInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, contactFailure);
        QFETCH(QString, saveFailure);
        PosLocaleController::useConfiguredCode(language);
        // Both writes have to run into this timeout, so it is cut to 300 ms. The reads still get
        // their answers, because the two writes alone are silenced.
        VlTimings::current().posRequest = 300ms;
        const auto silent = [](const FakeSoapRequest &) { return Reply::withMode(Reply::Mode::NeverAnswer); };
        _server.setHandler(u"Criar_Contacto"_s, silent);
        _server.setHandler(u"Entity.Update"_s, silent);
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        PosEntityForm *formWidget = screen.form();
        QVERIFY(formWidget);
        PosEntityFormModel *form = formWidget->model();
        form->_selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(1).has_value(), 3000);

        // A new contact: the dialog stays open with the failure.
        auto opening = formWidget->_openTabDialog(1);
        PosEntityTabDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr, 3000);
        dialog->findChild<QLineEdit *>(u"tab-field-Nome"_s)->setText(u"Rita"_s);
        dialog->findChild<QPushButton *>(u"tab-save"_s)->click();
        auto *shown = dialog->findChild<QLabel *>(u"entity-tab-dialog-message"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 3000);
        QCOMPARE(shown->text(), contactFailure);
        // A write without an answer is not repeated on its own, as the server may have carried it
        // out.
        QCOMPARE(_server.requestsFor(u"Criar_Contacto"_s).size(), 1);
        QVERIFY(dialog->isVisible());
        dialog->reject();
        vlRun(std::move(opening));

        // The customer's save: the form stays open with the failure.
        form->_selectTab(0);
        fillRequired(*form);
        screen.findChild<QPushButton *>(u"entity-form-save"_s)->click();
        // Compared as a whole, so the form's sentence has to stand alone, without technical words
        // about the missing answer.
        QTRY_COMPARE_WITH_TIMEOUT(screen.messageText(), saveFailure, 3000);
        QCOMPARE(_server.requestsFor(u"Entity.Update"_s).size(), 1);
        QVERIFY(screen.form());
    }

    void listOnlyTabsAndMissingCountries()
    {
        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        PosEntityForm *formWidget = screen.form();
        PosEntityFormModel *form = formWidget->model();
        // This selection is refused: the form stays on tab 0.
        form->_selectTab(5);
        QCOMPARE(form->tab(), 0);
        form->_selectTab(8);
        QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(8).has_value(), 3000);
        // Tab 8 shows its rows but offers no way to add one; the button exists and is hidden.
        QVERIFY(!formWidget->findChild<QPushButton *>(u"entity-tab-new"_s)->isVisible());
        QCOMPARE(formWidget->findChild<QTableWidget *>(u"entity-tab-table"_s)->rowCount(), 2);
        QCOMPARE(_server.requestsFor(u"Ver_Precos"_s).size(), 1);

        // An address whose country is not listed shows "Sem descrição".
        auto editor = vlRun(form->_prepareTabEditor(2, VelmoraRow{{u"Codigo_Morada"_s, u"3"_s}, {u"Pais"_s, u"XK"_s}}));
        QCOMPARE(editor->lookups.value(u"Pais"_s).first(), (PosLookupValue{u"XK"_s, u"Sem descrição"_s}));
        QCOMPARE(form->_countryDescription(u" xk "_s), u"Sem descrição"_s);
        QCOMPARE(form->_countryDescription(u"es"_s), u"Espanha"_s);
        // The row has no district, so the part after the bar is empty.
        QCOMPARE(_server.requestsFor(u"Lookup.City"_s).last().job.value(u"Query"_s), u"XK|"_s);
    }

    // A row's values as the server sent them, of megabytes or in an option of the same: the
    // row editor shows at once, each field its value's start and "…", read-only, each option
    // one line, and "Gravar" answers the values whole.
    void rowEditorHoldsLongValuesWhole()
    {
        // 8 characters repeated 262,144 times plus the 3 of "fim" make 2,097,155, about 4 MB in a
        // QString. The different ending shows whether a value came back complete.
        const QString words = u"palavra "_s.repeated(256 * 1024) + u"fim"_s;
        PosEntityTabEditor editor;
        editor.tab = 10;
        editor.label = u"Contactos"_s;
        editor.fields = {{u"Descricao"_s, words}, {u"Numero"_s, u"213 456 789"_s}, {u"Pais"_s, u"PT"_s}};
        editor.lookups.insert(u"Pais"_s, {{u"PT"_s, words}});
        // Created before the dialog, so that building it counts towards the limit along with
        // showing and drawing it.
        VlThreadWork work;
        PosEntityTabDialog dialog(editor);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        (void)dialog.grab();
        // grab() forces the dialog to be drawn, so the cost of laying out the long texts is
        // included. The limit is one second, multiplied when a sanitizer slows the run.
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        auto *description = dialog.findChild<QLineEdit *>(u"tab-field-Descricao"_s);
        QVERIFY(description && description->text().endsWith(u'…'));
        // chopped(1) removes the "…", and what is left has to be the true start of the value.
        QVERIFY(words.startsWith(description->text().chopped(1)));
        // A shortened text must not be edited, as saving it would replace the whole value with its
        // beginning.
        QVERIFY(description->isReadOnly());
        auto *country = dialog.findChild<QComboBox *>(u"tab-field-Pais"_s);
        QVERIFY(country && country->itemText(0).endsWith(u'…'));
        QCOMPARE(country->currentData().toString(), u"PT"_s);
        // The long value has to come back complete although its field shows a part of it, and the
        // short one has to keep its spaces.
        const PosVlEntityService::Fields values = dialog._values();
        QCOMPARE(values.value(0), (QPair<QString, QString>{u"Descricao"_s, words}));
        QCOMPARE(values.value(1), (QPair<QString, QString>{u"Numero"_s, u"213 456 789"_s}));
    }
};

// Creates the QApplication that the widgets need and runs the private slots in the order of their
// declaration. The include below it is required because a class with Q_OBJECT is defined in this
// source file.
QTEST_MAIN(TestPosEntityForm)
#include "tst_pos_entity_form.moc"
