// The workspace's customer form against the fake back-office over TLS: what opening a customer
// reads and in which order, the country, state and city cascade, the reading rules of the
// opening row, what a save sends and how its failures show, and the map tab's page.
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_customer_book.h"
#include "fake_list_data.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "entities/entity_map_utils.h"
#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_form_rows.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// The one session id the fake server's checks accept. Both the list handlers and the customer
// records compare against it, so requests must come from signedIn().
const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000cc"_s;

VelmoraSession signedIn()
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, u"PT"_s}},
        u"demo"_s);
}

using Row = QList<QPair<QString, QString>>;

// The customer the tests open: a full Lisbon address.
Row lisbonCustomer()
{
    // Country, state, city and activity are stored as codes. The texts a user sees, such as Lisboa
    // for city 1106, come from the lists read afterwards.
    return {{u"Codigo"_s, u"C1"_s},
            {u"Nome"_s, u"Padaria Lisboeta"_s},
            {u"Contribuinte"_s, u"501234560"_s},
            {u"Pais"_s, u"PT"_s},
            {u"Actividade"_s, u"56"_s},
            {u"Morada1"_s, u"Rua Augusta"_s},
            {u"Numero"_s, u"24"_s},
            {u"Localidade"_s, u"Lisboa"_s},
            {u"Estado"_s, u"11"_s},
            {u"Municipio"_s, u"1106"_s},
            {u"Codigo_Postal"_s, u"1100-048"_s},
            {u"Descricao_Postal"_s, u"Lisboa"_s},
            {u"Tipo_Entidade"_s, u"C"_s},
            {u"Activo"_s, u"1"_s},
            {u"Cor"_s, u"Blue"_s},
            {u"Vendedor"_s, u"7"_s},
            {u"Data"_s, u"2026-01-15"_s}};
}

// Takes the row by value and returns the changed copy, so calls can be nested without touching the
// original. A key already present keeps its position; a new key goes to the end.
Row with(Row row, const QString &key, const QString &value)
{
    for (auto &field : row)
        if (field.first == key) {
            field.second = value;
            return row;
        }
    row.append({key, value});
    return row;
}

// Reads the list as key, value, key, value. The i + 1 bound drops a last key that has no value,
// and an empty list gives an empty row.
VlRow vlRow(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

// A business failure travels as an ordinary reply row with Erro set to 1, not as a transport
// error, so the form has to look inside the row to notice it.
FakeSoapReply errorRow(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}});
}

QStringList codes(const QList<VlLookupValue> &values)
{
    QStringList out;
    for (const VlLookupValue &value : values)
        out.append(value.code);
    return out;
}

// An action with its query, as the tests list the reads.
QString described(const FakeSoapRequest &request)
{
    // The city read for state 11 of Portugal becomes "Lookup.City(PT|11)"; an action with an empty
    // query is listed by its bare name.
    const QString query = request.job.value(u"Query"_s);
    return query.isEmpty() ? request.action() : request.action() + u'(' + query + u')';
}

} // namespace

class TestEntityForm : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    // Built anew in init() on the running server's address. The body receives this pointer, so the
    // body must be destroyed before the service.
    VelmoraService *service = nullptr;
    FakeComponents fakes{};
    std::unique_ptr<VlWorkspaceListBody> body;

    // Replaces the customers the fake server knows. init() installs the Lisbon customer; a test
    // that needs another calls this again before openBody(), so that list and form read the same
    // data.
    void install(const QList<Row> &customers)
    {
        FakeListData::installCustomerRecords(*server, FakeListData::CustomerBook(customers),
                                             [](const QString &id) { return id == kSession; });
    }

    // Shows the customer list and waits for its first load. Without that wait, list requests could
    // still arrive after a test has cleared the request log. A failed check here returns from this
    // helper only, not from the test that called it.
    void openBody()
    {
        body.reset(makeWorkspaceListBody(VlModule::Customers, service, signedIn()));
        body->resize(1200, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
    }

    // Opens a customer of the list and waits until its option lists are in.
    _EntityFormDialog *openCustomer(const QString &code, bool waitForCities = true)
    {
        // The row passed in holds nothing but the code. The other values the form shows come from
        // the record it reads from the server.
        vlRun(body->records()->_openEntity(vlRow({u"Codigo"_s, code})));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        if (!form)
            return nullptr;
        // A form whose lists never came fails the test's own checks afterwards.
        if (waitForCities)
            (void)QTest::qWaitFor([this] { return !server->requestsFor(u"Lookup.City"_s).isEmpty(); }, 5000);
        (void)QTest::qWaitFor([form] { return !form->state()->lookupsLoading(); }, 5000);
        // Lets events still queued after the last list run, so the widgets have settled before the
        // test looks at them.
        QTest::qWait(50);
        return form;
    }

    // Opens the form for a record that does not exist yet. It waits for the option lists but not
    // for a city request, as a new record has no state chosen. Returns null when the open pane is
    // not an entity form.
    _EntityFormDialog *newCustomer()
    {
        body->records()->_newEntity();
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        if (form)
            (void)QTest::qWaitFor([form] { return !form->state()->lookupsLoading(); }, 5000);
        return form;
    }

    static QLabel *saveError(QWidget *form) { return form->findChild<QLabel *>(u"entity-save-error"_s); }

    // The EntidadeFicha element of the last write, as it went out.
    QByteArray lastRecord(const QString &action) const
    {
        // last() requires at least one logged request, so wait for the write before calling this.
        // The raw body is used because the golden file fixes order and escaping, which parsed
        // fields would lose.
        const QByteArray raw = server->requestsFor(action).last().rawBody;
        const qsizetype from = raw.indexOf("<EntidadeFicha>");
        const qsizetype to = raw.indexOf("</EntidadeFicha>");
        // The closing tag starts at "to", so its own length is added to keep it in the result. If
        // either tag is missing, the result is empty and the comparison fails.
        return from < 0 || to < 0 ? QByteArray() : raw.mid(from, to - from + qsizetype(strlen("</EntidadeFicha>")));
    }

    // The record against its golden file; on a mismatch the actual bytes are written beside it
    // (".actual") and the two are shown line by line.
    static void compareGolden(const QByteArray &actual, const QString &name)
    {
        const QString path = QStringLiteral(VELMORA_TEST_DATA_DIR "/workspace/") + name;
        QFile golden(path);
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(path));
        // Trimming lets the golden file end in a newline, which editors like to add. The actual
        // bytes are compared as they are.
        const QByteArray expected = golden.readAll().trimmed();
        if (actual == expected)
            return;
        // Written in the same form as the golden file, with a final newline, so that it can take
        // the golden file's place once a change is found to be intended.
        QFile out(path + u".actual"_s);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual + '\n');
        QByteArray a = actual, e = expected;
        // The record is one long line. Breaking it between neighbouring tags makes QCOMPARE report
        // the index of the first differing element instead of two long strings. Both sides are
        // broken alike, so the result of the comparison stays the same.
        a.replace("><", ">\n<");
        e.replace("><", ">\n<");
        QCOMPARE(a.split('\n'), e.split('\n'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Fixed because the tests compare Portuguese texts, and the machine's own locale must not
        // influence them.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        fakes = installFakeComponents();
        // The list body gets its form through this factory, so it has to be set before any test
        // opens a customer. cleanupTestCase() clears it again.
        VlRecordFormFactories::setEntityForm([](const VlEntityFormArgs &args) { return new _EntityFormDialog(args); });
    }
    void cleanupTestCase() { VlRecordFormFactories::clear(); }

    void init()
    {
        // Both settings are global to the process. They are reset before the test and the timings
        // again after it, so that a shortened limit from one test, such as in saveFailures, does
        // not affect the next.
        VlTimings::reset();
        EntityMapSettings::reset();
        fakes.webViews->unavailable = false;
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        FakeListData::install(*server, [](const QString &id) { return id == kSession; });
        install({lisbonCustomer()});
        service = new VelmoraService(this);
        // The address is known only once the server has started, so the service is pointed at it
        // last, after the server's certificate authority has been accepted for this process.
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        // Users go before what they use: the body holds the service, and the service talks to the
        // server. Both are also children of the test object, but waiting for that would keep them
        // alive across tests.
        body.reset();
        delete service;
        delete server;
        VlTimings::reset();
    }

    // ---------------------------------------------------------------- opening

    void openingReadsTheRecordThenEveryListInOrder()
    {
        openBody();
        // Drops the requests made by the list itself, so that the comparison below starts with the
        // form's own first read.
        server->clearRequests();
        _EntityFormDialog *form = openCustomer(u"C1"_s);
        QVERIFY(form);
        QStringList sent;
        for (const FakeSoapRequest &request : server->requests())
            sent.append(described(request));
        // The record comes first because the last two reads depend on it: the states need its
        // country PT, and the cities need both PT and state 11. Comparing the whole sequence also
        // catches a list that is read twice.
        QCOMPARE(sent,
                 (QStringList{u"Entity.Read(C1)"_s, u"Lookup.Country"_s, u"Lookup.Activity"_s, u"Lookup.EntityType"_s,
                              u"Lookup.PriceType"_s, u"Lookup.PaymentTerm"_s, u"Lookup.Vat"_s, u"Lookup.EntityZone"_s,
                              u"Lookup.State(PT)"_s, u"Lookup.City(PT|11)"_s}));
        // Each read waited for the one before it: one request at a time on the wire.
        _EntityFormDialogState *state = form->state();
        QTRY_COMPARE(codes(state->list(_EntityFormDialogState::Cities)),
                     (QStringList{u"1106"_s, u"1110"_s, u"1111"_s}));
        QCOMPARE(state->text(u"Nome"_s), u"Padaria Lisboeta"_s);
        QCOMPARE(form->findChild<QLineEdit *>(u"entity-field-Entidade"_s)->text(), u"C1"_s);
        QVERIFY(form->findChild<QLineEdit *>(u"entity-field-Entidade"_s)->isReadOnly());
        // The field holds code 1106 but shows the description from the city list. The colour does
        // the same: Blue is stored and Azul is shown.
        QCOMPARE(form->listField(u"Municipio"_s)->shownText(), u"Lisboa"_s);
        QCOMPARE(form->listField(u"Cor"_s)->shownText(), u"Azul"_s);
        // The private box belongs to new records: here it is hidden, while creatingARecord expects
        // it to be visible.
        QVERIFY(form->findChild<QCheckBox *>(u"entity-private"_s)->isHidden());
        QCOMPARE(form->findChild<QPushButton *>(u"entity-form-save"_s)->text(), u"Alterar cliente"_s);
    }

    void countryChangeDropsTheOldCountrysStates()
    {
        // The states of Portugal come late; the user has chosen Brazil meanwhile.
        server->setHandler(u"Lookup.State"_s, [](const FakeSoapRequest &request) {
            // The handler answers by the country in the query: PT gets state 11 after 600 ms, and
            // anything else gets SP at once. The reply for the earlier request therefore arrives
            // after the reply for the later one.
            const QString country = request.job.value(u"Query"_s).trimmed();
            FakeSoapReply reply = FakeSoapReply::rows(
                country == "PT"_L1 ? QList<Row>{{{u"Estado"_s, u"11"_s}, {u"Descricao"_s, u"Lisboa"_s}}}
                                   : QList<Row>{{{u"Estado"_s, u"SP"_s}, {u"Descricao"_s, u"São Paulo"_s}}});
            if (country == "PT"_L1) {
                reply.mode = FakeSoapReply::Mode::Delay;
                reply.delayMs = 600;
            }
            return reply;
        });
        openBody();
        // openCustomer() is not used because it waits until the lists are in, and the country has
        // to change while the Portuguese states are still on their way.
        vlRun(body->records()->_openEntity(vlRow({u"Codigo"_s, u"C1"_s})));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        // The choice is made only after the Portuguese request has gone out. Choosing earlier
        // would skip that request, and there would be no late reply to ignore.
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor(u"Lookup.State"_s).isEmpty(), 5000);
        state->choose(u"Pais"_s, u"BR"_s);
        // Checked without waiting: state, city and the city list are emptied as part of the choice
        // itself, not when the new states arrive.
        QCOMPARE(state->text(u"Estado"_s), QString());
        QCOMPARE(state->text(u"Municipio"_s), QString());
        QVERIFY(state->list(_EntityFormDialogState::Cities).isEmpty());
        QTRY_COMPARE(codes(state->list(_EntityFormDialogState::States)), QStringList{u"SP"_s});
        // The late Portuguese reply arrives and changes nothing.
        QTest::qWait(800);
        // The wait of 800 ms outlasts the 600 ms delay, so the old reply has had time to arrive.
        // Two requests in total, one for PT and one for BR, show that it caused no further read.
        QCOMPARE(server->requestsFor(u"Lookup.State"_s).size(), 2);
        QCOMPARE(codes(state->list(_EntityFormDialogState::States)), QStringList{u"SP"_s});
        // No state chosen yet: the cities are not read.
        QCOMPARE(server->requestsFor(u"Lookup.City"_s).size(), 0);
        QVERIFY(!form->findChild<QWidget *>(u"entity-box-IE"_s)->isHidden());
    }

    void brazilShowsIeAndIm_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("shown");
        // "br " counts as Brazil, so blanks and case are ignored when the country decides which
        // boxes to show.
        QTest::newRow("br with a blank") << u"br "_s << true;
        QTest::newRow("BR") << u"BR"_s << true;
        QTest::newRow("PT") << u"PT"_s << false;
    }
    void brazilShowsIeAndIm()
    {
        QFETCH(QString, country);
        QFETCH(bool, shown);
        install({with(with(lisbonCustomer(), u"Pais"_s, country), u"IE"_s, u"123.456"_s)});
        openBody();
        // There is no wait for cities, as the boxes checked here depend on the country alone.
        _EntityFormDialog *form = openCustomer(u"C1"_s, false);
        QVERIFY(form);
        QCOMPARE(!form->findChild<QWidget *>(u"entity-box-IE"_s)->isHidden(), shown);
        QCOMPARE(!form->findChild<QWidget *>(u"entity-box-Numero_Estadual"_s)->isHidden(), shown);
        // Hidden or not, the text goes back with the record.
        QCOMPARE(form->state()->_values().value(u"IE"_s), u"123.456"_s);
    }

    // ---------------------------------------------------------------- reading rules

    void readingTheRow_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<bool>("isNew");
        // Plain names are read as form fields. The @ names stand for values that have their own
        // getters, which lets one table cover both.
        QTest::addColumn<QString>("key"); // a field, or @active, @private, @type
        QTest::addColumn<QString>("expected");
        QTest::newRow("name only under Descricao")
            << QStringList{u"Nome"_s, u""_s, u"Descricao"_s, u"Loja"_s} << false << u"Nome"_s << u"Loja"_s;
        // The code follows another rule than the name above. An empty Nome gives way to Descricao,
        // but an empty Codigo is taken as it is because the key is present.
        QTest::newRow("present empty Codigo wins over Entity")
            << QStringList{u"Codigo"_s, u""_s, u"Entity"_s, u"9"_s} << false << u"Entidade"_s << QString();
        // A single blank is enough to keep Nome from falling back to Descricao, and it is not
        // trimmed away either.
        QTest::newRow("blanks count as text")
            << QStringList{u"Nome"_s, u" "_s, u"Descricao"_s, u"Loja"_s} << false << u"Nome"_s << u" "_s;
        QTest::newRow("Color absent gives Green") << QStringList{} << false << u"Cor"_s << u"Green"_s;
        // The default colour replaces a missing key, not an empty value. Together with the row
        // before, this fixes the difference between absent and empty.
        QTest::newRow("Color present empty stays empty")
            << QStringList{u"Color"_s, u""_s} << false << u"Cor"_s << QString();
        QTest::newRow("SIM is active") << QStringList{u"Activo"_s, u"SIM"_s} << false << u"@active"_s << u"1"_s;
        // The flag is not trimmed before it is compared, so " 1" reads as inactive although "1"
        // means active.
        QTest::newRow("leading blank is not active")
            << QStringList{u"Activo"_s, u" 1"_s} << false << u"@active"_s << u"0"_s;
        QTest::newRow("no Activo is active") << QStringList{} << false << u"@active"_s << u"1"_s;
        // The two flags have opposite defaults when their keys are missing: a record counts as
        // active, but not as private.
        QTest::newRow("no Privado is not private") << QStringList{} << false << u"@private"_s << u"0"_s;
        QTest::newRow("type from Type") << QStringList{u"Type"_s, u"S"_s} << false << u"@type"_s << u"S"_s;
        QTest::newRow("no type is C") << QStringList{} << false << u"@type"_s << u"C"_s;
        // What a new record starts from. It has no discounts, credit limit, price type or colour,
        // so the values expected for those below come from the form's own defaults and not from
        // the row.
        const QStringList fresh{u"Tipo_Entidade"_s, u"C"_s,  u"Activo"_s,     u"1"_s, u"Privado"_s, u"0"_s,
                                u"Pais"_s,          u"PT"_s, u"Actividade"_s, u"00"_s};
        QTest::newRow("new: discount 1") << fresh << true << u"Desconto1"_s << u"0"_s;
        QTest::newRow("new: discount 2") << fresh << true << u"Desconto2"_s << u"0"_s;
        QTest::newRow("new: credit limit") << fresh << true << u"Limite_Credito"_s << u"0"_s;
        QTest::newRow("new: price type") << fresh << true << u"Tipo_Preco"_s << u"-"_s;
        QTest::newRow("new: colour") << fresh << true << u"Cor"_s << u"Green"_s;
        QTest::newRow("new: type") << fresh << true << u"@type"_s << u"C"_s;
        QTest::newRow("new: active") << fresh << true << u"@active"_s << u"1"_s;
        QTest::newRow("new: private") << fresh << true << u"@private"_s << u"0"_s;
        QTest::newRow("new: country") << fresh << true << u"Pais"_s << u"PT"_s;
        QTest::newRow("new: activity") << fresh << true << u"Actividade"_s << u"00"_s;
        // The default of 0 is for new records. An existing one keeps its blank, so opening and
        // saving it does not turn "nothing entered" into zero.
        QTest::newRow("existing keeps a blank discount")
            << QStringList{u"Desconto1"_s, u" "_s} << false << u"Desconto1"_s << u" "_s;
    }
    void readingTheRow()
    {
        QFETCH(QStringList, row);
        QFETCH(bool, isNew);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        VlEntityFormArgs args;
        args.row = vlRow(row);
        args.isNew = isNew;
        // The state is built from its arguments alone, without a form, a list body or a read from
        // the server, so the result depends on the row and isNew.
        _EntityFormDialogState state(args);
        // The flags are turned into "1" or "0" so that they fit the same text column as the other
        // expected values.
        if (key == "@active"_L1)
            QCOMPARE(state.active() ? u"1"_s : u"0"_s, expected);
        else if (key == "@private"_L1)
            QCOMPARE(state.isPrivate() ? u"1"_s : u"0"_s, expected);
        else if (key == "@type"_L1)
            QCOMPARE(state.entityType(), expected);
        else
            QCOMPARE(state.text(key), expected);
    }

    void withCurrentRules()
    {
        const QList<VlLookupValue> options{{u"pt"_s, u"Portugal"_s}, {u"ES"_s, u"Espanha"_s}};
        using S = _EntityFormDialogState;
        // " PT " matches "pt" once blanks and case are ignored, so nothing is added and the list
        // keeps its own spelling.
        QCOMPARE(S::_withCurrent(options, u" PT "_s), options);
        // A code the list does not have is put in front with a placeholder description, so a
        // stored value remains visible and selected even when the server no longer offers it.
        QCOMPARE(S::_withCurrent(options, u"FR"_s).first(), (VlLookupValue{u"FR"_s, u"Sem descrição"_s}));
        // A description passed along replaces the one in the list after trimming: "es" with "
        // Spain " turns the second entry into ES, Spain. Its place and the list's spelling of the
        // code stay.
        QCOMPARE(S::_withCurrent(options, u"es"_s, u" Spain "_s).at(1), (VlLookupValue{u"ES"_s, u"Spain"_s}));
        QCOMPARE(S::_withCurrent(options, u" "_s), options);
        // A VAT row described only by Taxa_IVA, and a row without a code.
        const VlEntityLookup &vat = S::lookup(S::VatRates);
        // The first row has no usual description, so its rate 23 serves as one. The second has a
        // rate but no code, and is left out because it could not be chosen.
        QCOMPARE(S::_parseLookup({{{u"Codigo"_s, u"NOR"_s}, {u"Taxa_IVA"_s, u"23"_s}}, {{u"Taxa"_s, u"6"_s}}},
                                 vat.codeKeys, vat.descriptionKeys),
                 (QList<VlLookupValue>{{u"NOR"_s, u"23"_s}}));
    }

    // ---------------------------------------------------------------- saving

    void savingAnExistingRecordSendsTheGoldenRecord()
    {
        openBody();
        _EntityFormDialog *form = openCustomer(u"C1"_s);
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        QLineEdit *name = form->findChild<QLineEdit *>(u"entity-field-Nome"_s);
        name->setFocus();
        name->selectAll();
        // The name holds characters that XML must escape: an ampersand, quotes and angle brackets.
        // The golden file therefore checks the escaping along with the order of the fields.
        QTest::keyClicks(name, u"Padaria & Cafe \"Lisboeta\" <1>"_s);
        state->setEntityType(u"S"_s);
        // The spy is created before the click, as a message sent earlier than the spy would be
        // missed.
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        // The count is taken before saving because opening the list has already read it at least
        // once. The check at the end looks for exactly one more.
        const int initialReads = server->requestsFor(u"Entity.Initial.Read"_s).size();
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-save"_s), Qt::LeftButton);
        QTRY_COMPARE(messages.size(), 1);
        // Saved as a supplier, it is told so.
        QCOMPARE(messages.first().first().toString(), u"Fornecedor alterado."_s);
        QTRY_VERIFY(body->openPane() == nullptr);
        // The query names the record to change by its code, while the new values travel in the
        // record element compared next.
        QCOMPARE(server->requestsFor(u"Entity.Update"_s).last().job.value(u"Query"_s), u"C1"_s);
        compareGolden(lastRecord(u"Entity.Update"_s), u"entity_form_update.xml"_s);
        // The cached list was dropped: the reload read it again.
        QTRY_COMPARE(server->requestsFor(u"Entity.Initial.Read"_s).size(), initialReads + 1);
    }

    void creatingARecord()
    {
        openBody();
        _EntityFormDialog *form = newCustomer();
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        // A record not yet saved has no code to show, and tabs that need an existing record are
        // closed. Tab 2 is disabled as a button and also refused by _selectTab(), so a call from
        // code cannot get past it.
        QVERIFY(form->findChild<QWidget *>(u"entity-box-Entidade"_s)->isHidden());
        QVERIFY(!form->findChild<QCheckBox *>(u"entity-private"_s)->isHidden());
        QVERIFY(!form->findChild<QPushButton *>(u"entity-tab-2"_s)->isEnabled());
        state->_selectTab(2);
        QCOMPARE(state->currentTab(), 0);
        // Nothing goes out while a required text is blank.
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-save"_s), Qt::LeftButton);
        // The error stands in the state and in the label under the field. Filling in the texts
        // below is enough to let the second click through.
        QCOMPARE(state->fieldError(u"Morada1"_s), u"Obrigatório"_s);
        QVERIFY(!form->findChild<QLabel *>(u"entity-error-Morada1"_s)->isHidden());
        QVERIFY(server->requestsFor(u"Entity.Create"_s).isEmpty());
        for (const auto &[key, value] : Row{{u"Nome"_s, u"Tasca do Zé"_s},
                                            {u"Morada1"_s, u"Rua do Norte"_s},
                                            {u"Localidade"_s, u"Lisboa"_s},
                                            {u"Codigo_Postal"_s, u"1200-284"_s},
                                            {u"Descricao_Postal"_s, u"Lisboa"_s}})
            state->setText(key, value);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        const int initialReads = server->requestsFor(u"Entity.Initial.Read"_s).size();
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-save"_s), Qt::LeftButton);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), u"Cliente criado."_s);
        const FakeSoapRequest create = server->requestsFor(u"Entity.Create"_s).last();
        // The query is "0" where an update has the customer's code, and the record carries no
        // Entidade at all: the new code is left for the server to give.
        QCOMPARE(create.job.value(u"Query"_s), u"0"_s);
        // These values were never typed. They are the defaults of a new record, checked here in
        // the request as it went out.
        QCOMPARE(create.field(u"Desconto1"_s), u"0"_s);
        QCOMPARE(create.field(u"Tipo_Preco"_s), u"-"_s);
        QCOMPARE(create.field(u"Privado"_s), u"0"_s);
        QVERIFY(!create.hasField(u"Entidade"_s));
        QTRY_COMPARE(server->requestsFor(u"Entity.Initial.Read"_s).size(), initialReads + 1);
        QTRY_VERIFY(body->openPane() == nullptr);
    }

    // The customer's save and create against every shape of reply: the server's failure keeps the
    // form open with what was typed and shows the server's words; the record's own values, stored
    // or echoed back, a negative flag or a neutral message save it; a reply without rows saves too,
    // as the customer writes carry nothing the form reads.
    void aSaveIsJudgedByItsReply_data() { WriteShapes::addRows(QStringList{u"Entity.Update"_s, u"Entity.Create"_s}); }
    // Runs one write, update or create, against one shape of reply. The shape's expected text
    // decides the branch: no text means that the save counts as done, a text means that the form
    // stays open and shows it.
    void aSaveIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool create = write == "Entity.Create"_L1;
        // Set before the body opens, so the first write already meets the chosen reply.
        WriteShapes::install(*server, write, kind);
        openBody();
        // A successful save closes the form, so a guarded pointer is used that turns null when the
        // form is deleted.
        QPointer<_EntityFormDialog> form = create ? newCustomer() : openCustomer(u"C1"_s);
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        const QStringList keys{u"Nome"_s,          u"Alias"_s,      u"Morada1"_s,
                               u"Morada2"_s,       u"Localidade"_s, u"Descricao_Postal"_s,
                               u"Nome_Contacto"_s, u"Observacoes"_s};
        // Gives each field its own text by index, so the loop at the end can tell whether a field
        // kept its value or received that of another.
        for (int i = 0; i < keys.size(); ++i)
            state->setText(keys.at(i), WriteShapes::typed(i));
        state->setText(u"Codigo_Postal"_s, u"1200-284"_s);
        QLineEdit *name = form->findChild<QLineEdit *>(u"entity-field-Nome"_s);
        name->setFocus();
        name->selectAll();
        // The name deliberately contains the word Exception. A reply that echoes it must not be
        // taken for a failure just because that word occurs in it.
        QTest::keyClicks(name, u"Exception Bar"_s);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-save"_s), Qt::LeftButton);
        QTRY_COMPARE(server->requestsFor(write).size(), 1);
        const std::optional<QString> shown = WriteShapes::shown(kind);
        if (!shown) {
            QTRY_COMPARE(messages.size(), 1);
            QCOMPARE(messages.first().first().toString(), create ? u"Cliente criado."_s : u"Cliente alterado."_s);
            QTRY_VERIFY(body->openPane() == nullptr);
            return;
        }
        // The guarded pointer is tested first in each poll, so a form that closed by mistake fails
        // the check instead of crashing the test.
        QTRY_VERIFY(form && !saveError(form)->isHidden());
        QVERIFY2(saveError(form)->text().contains(*shown), qPrintable(saveError(form)->text()));
        // An angle bracket would mean that raw markup from the reply had reached the user.
        QVERIFY2(!saveError(form)->text().contains(u'<'), qPrintable(saveError(form)->text()));
        // Leaves time for a late close or success message. Without it, the checks that neither
        // happened could pass too early.
        QTest::qWait(50);
        QCOMPARE(body->openPane(), static_cast<QWidget *>(form.data()));
        QVERIFY(messages.isEmpty());
        QCOMPARE(name->text(), u"Exception Bar"_s);
        // Starts at 1 because index 0 is Nome, whose first text was replaced from the keyboard and
        // is checked just above.
        for (int i = 1; i < keys.size(); ++i)
            QCOMPARE(state->text(keys.at(i)), WriteShapes::typed(i));
    }

    // A create whose reply tells nothing (lost after the server made the customer, or before) is
    // read back before the form offers to save again: a repeated save never makes a second customer.
    void aCreateWithoutAReplyIsReadBack_data() { WriteShapes::addLostReplyRows(); }
    // Three switches span the cases: how the reply is lost, whether the read that should clear it
    // up fails too, and whether the server had made the customer before the reply was lost.
    void aCreateWithoutAReplyIsReadBack()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        openBody();
        QPointer<_EntityFormDialog> form = newCustomer();
        QVERIFY(form);
        for (const auto &[key, value] : Row{{u"Nome"_s, u"Tasca do Zé"_s},
                                            {u"Morada1"_s, u"Rua do Norte"_s},
                                            {u"Localidade"_s, u"Lisboa"_s},
                                            {u"Codigo_Postal"_s, u"1200-284"_s},
                                            {u"Descricao_Postal"_s, u"Lisboa"_s}})
            form->state()->setText(key, value);
        // The first create alone loses its reply, so a second one sent by the form would go
        // through and show up in the counts below.
        server->failOn(u"Entity.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            WriteShapes::failTheReadAfter(*server, u"Entity.Create"_s, u"Entity.Query"_s);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        auto *save = form->findChild<QPushButton *>(u"entity-form-save"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        // Asks the server itself how many customers have the typed name, apart from anything the
        // form believes. The comparison adds 1 for each exact match, so the expected result is 1
        // in every case that uses it.
        const auto namedZe = [this] {
            int count = 0;
            const VlRows rows = vlRun(service->execute(signedIn(), u"Entity.Query"_s,
                                                       VelmoraExecuteOptions().withQuery(u"Tasca do Zé"_s)));
            for (const VlRow &row : rows)
                count += row.value(u"Nome") == u"Tasca do Zé"_s;
            return count;
        };
        // The read after the lost reply finds the customer, so the user sees an ordinary success
        // and needs no second click.
        if (made && !readFails) {
            QTRY_COMPARE(messages.size(), 1);
            QCOMPARE(messages.first().first().toString(), u"Cliente criado."_s);
            QCOMPARE(server->requestsFor(u"Entity.Create"_s).size(), 1);
            QCOMPARE(namedZe(), 1);
            return;
        }
        // Not known to be made: the form stays, says so, and offers to save again.
        QTRY_VERIFY(form && !saveError(form)->isHidden());
        QTRY_VERIFY(save->isEnabled());
        // Two situations with two texts. If the read failed too, the outcome is unknown and the
        // user is told to refresh the list first. If the read worked and found nothing, the plain
        // connection message is enough.
        QCOMPARE(saveError(form)->text(), readFails ? vlTr(u"Não foi possível confirmar a operação. Atualize a "
                                                           u"lista antes de repetir."_s)
                                                    : VelmoraException::connection().message());
        QVERIFY(messages.isEmpty());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), u"Cliente criado."_s);
        // Made once: a create that was made is never sent again.
        QCOMPARE(server->requestsFor(u"Entity.Create"_s).size(), made ? 1 : 2);
        QCOMPARE(namedZe(), 1);
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("sessionEnds");
        // The expected text goes through the same localisation as the form's message, so the test
        // checks that code and text arrive there, not how they are worded.
        QTest::newRow("error row") << u"error"_s
                                   << VelmoraErrorText::localize(u"Contribuinte inválido."_s, u"Erro_NIF"_s, true)
                                   << false;
        QTest::newRow("session ended") << u"session"_s
                                       << VelmoraErrorText::localize(u"A sessão terminou."_s, u"SESSION_INVALID"_s,
                                                                     true)
                                       << true;
        QTest::newRow("cut reply") << u"cut"_s << VelmoraException::connection().message() << false;
    }
    void saveFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QFETCH(bool, sessionEnds);
        // Shortens the limit for a request so that a broken reply cannot hold the test up for
        // long. It is still far above the 400 ms the slow reply takes.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
        int calls = 0;
        server->setHandler(u"Entity.Update"_s, [failure, &calls](const FakeSoapRequest &) {
            // The first write fails in the chosen way and later ones succeed after 400 ms. That
            // delay keeps the second save under way long enough to see the form in that state.
            ++calls;
            if (calls > 1) {
                FakeSoapReply slow = FakeSoapReply::rows({{{u"Codigo"_s, u"C1"_s}, {u"Gravado"_s, u"1"_s}}});
                slow.mode = FakeSoapReply::Mode::Delay;
                slow.delayMs = 400;
                return slow;
            }
            if (failure == "error"_L1)
                return errorRow(u"Erro_NIF"_s, u"Contribuinte inválido."_s);
            if (failure == "session"_L1)
                return errorRow(u"SESSION_INVALID"_s, u"A sessão terminou."_s);
            // The reply breaks off partway, so the form learns nothing about the outcome and shows
            // the connection message.
            FakeSoapReply cut = FakeSoapReply::rows({{{u"Codigo"_s, u"C1"_s}}});
            cut.mode = FakeSoapReply::Mode::CutMidReply;
            return cut;
        });
        openBody();
        QSignalSpy ended(body.get(), &VlWorkspaceListBody::sessionEnded);
        _EntityFormDialog *form = openCustomer(u"C1"_s);
        QVERIFY(form);
        QLineEdit *phone = form->findChild<QLineEdit *>(u"entity-field-Telefone"_s);
        phone->setFocus();
        // The customer has no phone number, so the field starts empty and afterwards holds exactly
        // what was typed.
        QTest::keyClicks(phone, u"213 456 789"_s);
        auto *save = form->findChild<QPushButton *>(u"entity-form-save"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!saveError(form)->isHidden());
        QCOMPARE(saveError(form)->text(), shown);
        // The ended session is reported once to the body, yet the form stays open with its text,
        // so the user loses nothing that was typed.
        QCOMPARE(ended.size(), sessionEnds ? 1 : 0);
        QVERIFY(save->isEnabled());
        QCOMPARE(body->openPane(), form);
        QCOMPARE(phone->text(), u"213 456 789"_s);
        QCOMPARE(form->state()->text(u"Telefone"_s), u"213 456 789"_s);
        if (sessionEnds)
            return;
        // The next attempt clears the box before it sends.
        QTest::mouseClick(save, Qt::LeftButton);
        // Checked straight after the click, without waiting: the old error is hidden and the
        // button locked before the reply can arrive. A locked button also keeps a second click
        // from sending the record twice.
        QVERIFY(saveError(form)->isHidden());
        QVERIFY(!save->isEnabled());
        QTRY_VERIFY(body->openPane() == nullptr);
    }

    void savingFromAnotherTabSkipsTheRequiredChecks()
    {
        install({with(lisbonCustomer(), u"Morada1"_s, u""_s)});
        openBody();
        _EntityFormDialog *form = openCustomer(u"C1"_s);
        QVERIFY(form);
        form->state()->_selectTab(2);
        // Tab 2 reads its own rows when selected. Waiting for them keeps that read from
        // overlapping with the save.
        QTRY_VERIFY(form->state()->tabRows(2).has_value());
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-save"_s), Qt::LeftButton);
        // The same blank address stops a save made from the first tab. From tab 2 the record goes
        // out, and the blank text is left out of it instead of being sent empty.
        QVERIFY(form->state()->fieldError(u"Morada1"_s).isEmpty());
        QTRY_COMPARE(server->requestsFor(u"Entity.Update"_s).size(), 1);
        QVERIFY(!server->requestsFor(u"Entity.Update"_s).first().hasField(u"Morada1"_s));
    }

    void valuesKeepTheirOrderAndFlags()
    {
        VlEntityFormArgs args;
        args.row = vlRow({u"Entidade"_s, u"7"_s, u"Tipo_Entidade"_s, u"X"_s, u"Activo"_s, u"0"_s});
        _EntityFormDialogState state(args);
        state.setEntityType(u"S"_s);
        state.setPrivate(true);
        const VelmoraFields values = state._values();
        QStringList expectedKeys;
        // The form's own fields come first, in the order of their definition, followed by the
        // second names and the two flags. The key list is compared as a whole, so a moved key
        // fails as well as a missing one.
        for (const VlEntityField &field : _EntityFormDialogState::fields())
            expectedKeys.append(field.key);
        expectedKeys << u"Codigo"_s << u"Entity"_s << u"Name"_s << u"Country"_s << u"Activity"_s << u"VatNumber"_s
                     << u"Address"_s << u"Number"_s << u"Address_"_s << u"District"_s << u"State"_s << u"City"_s
                     << u"ZipCode"_s << u"Zip"_s << u"Contact"_s << u"Phone"_s << u"Mobile"_s << u"Email"_s << u"Note"_s
                     << u"Type"_s << u"Activo"_s << u"Privado"_s;
        QCOMPARE(values.keys(), expectedKeys);
        // The type set later replaces the X from the row under both of its names. Codigo repeats
        // the 7 that was read from Entidade.
        QCOMPARE(values.value(u"Tipo_Entidade"_s), u"S"_s);
        QCOMPARE(values.value(u"Type"_s), u"S"_s);
        QCOMPARE(values.value(u"Codigo"_s), u"7"_s);
        QCOMPARE(values.value(u"Activo"_s), u"0"_s);
        QCOMPARE(values.value(u"Privado"_s), u"1"_s);
    }

    void tickingPrivateTellsEachTime()
    {
        openBody();
        _EntityFormDialog *form = newCustomer();
        QVERIFY(form);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        auto *box = form->findChild<QCheckBox *>(u"entity-private"_s);
        // Three clicks tick, untick and tick the box again. Two messages are expected, since
        // unticking says nothing.
        box->click();
        box->click();
        box->click();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.first().first().toString(), u"Permissões da entidade a implementar."_s);
    }

    // ---------------------------------------------------------------- layout

    void rowsAndGroupsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("fieldWidth"); // of a field of nominal width 305 in the first group
        // Side by side, each group is narrower than 630: its fields shrink by (group - 28) / 630.
        QTest::newRow("wide") << 1000 << true << 225;
        QTest::newRow("at the break") << 900 << true << 200;
        // One pixel under the break the groups are stacked, so each has the whole 899, which is
        // above 630, and its fields keep their nominal 305.
        QTest::newRow("narrow: stacked, full width") << 899 << false << 305;
        // Stacked as well, but the group is only 343 wide: (343 - 28) / 630 is one half, so 305
        // becomes 152.
        QTest::newRow("a group under 630 shrinks its fields") << 343 << false << 152;
    }
    void rowsAndGroupsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(int, fieldWidth);
        QWidget row;
        auto *rowLayout = new VlGroupRowLayout(&row);
        QWidget *groups[2];
        QWidget *fields[3];
        for (int g = 0; g < 2; ++g) {
            groups[g] = new QWidget;
            auto *flow = new VlFieldFlowLayout(groups[g]);
            if (g == 0)
                for (QWidget *&field : fields) {
                    field = new QWidget;
                    // Empty widgets have no height of their own. Without a minimum, wrapped lines
                    // could end up at the same height and the checks on y would prove nothing.
                    field->setMinimumHeight(40);
                    flow->addField(field, 305);
                }
            else {
                auto *one = new QWidget;
                one->setMinimumHeight(40);
                flow->addField(one, 630);
            }
            rowLayout->addWidget(groups[g]);
        }
        row.resize(width, rowLayout->heightForWidth(width));
        // The row is never shown, so no layout pass runs by itself. The geometry is set by hand,
        // here for the groups and below for the fields of the first one.
        rowLayout->setGeometry(QRect(0, 0, width, row.height()));
        QCOMPARE(groups[0]->y() == groups[1]->y(), sideBySide);
        // Side by side, the second group starts 14 after the first; at a width of 1000 that is 493
        // + 14 = 507. Stacked, the space between them is 12.
        if (sideBySide)
            QCOMPARE(groups[1]->x(), groups[0]->width() + 14);
        else
            QCOMPARE(groups[1]->y(), groups[0]->height() + 12);
        // Two fields of 305 on the first line, the third wrapped, whatever the scale.
        fields[0]->parentWidget()->layout()->setGeometry(QRect(QPoint(), groups[0]->size()));
        // Two fields take 610 of the nominal 630 and a third would need 915, so it wraps. Since
        // the fields shrink together with the group, the break stays at the same place in a narrow
        // one.
        QCOMPARE(fields[0]->width(), fieldWidth);
        QCOMPARE(fields[1]->y(), fields[0]->y());
        QVERIFY(fields[2]->y() > fields[0]->y());
        QCOMPARE(row.height(), rowLayout->heightForWidth(width));
    }

    // ---------------------------------------------------------------- map

    void mapAddress_data()
    {
        QTest::addColumn<Row>("customer");
        QTest::addColumn<bool>("listsRead");
        QTest::addColumn<QString>("expected");
        // The city and the state are both described as Lisboa, like the locality, so neither is
        // added again after the postal part.
        QTest::newRow("descriptions of the lists")
            << lisbonCustomer() << true << u"Rua Augusta 24, Lisboa, 1100-048 Lisboa, Portugal"_s;
        // Without descriptions the codes 1106 and 11 differ from the locality, so they are not
        // recognised as repeats and both appear.
        QTest::newRow("codes used as themselves before the lists arrive")
            << lisbonCustomer() << false << u"Rua Augusta 24, Lisboa, 1100-048 Lisboa, 1106, 11, PT"_s;
        QTest::newRow("a code the list lacks enters with its Sem descrição")
            << with(lisbonCustomer(), u"Municipio"_s, u"9999"_s) << true
            << u"Rua Augusta 24, Lisboa, 1100-048 Lisboa, Sem descrição, Portugal"_s;
        // Blank parts leave no trace: there is no space after the street for the number, and the
        // postal code stands without its description.
        QTest::newRow("spaces around, blank number and description")
            << with(with(with(lisbonCustomer(), u"Morada1"_s, u"  Rua Augusta "_s), u"Numero"_s, u" "_s),
                    u"Descricao_Postal"_s, u" "_s)
            << true << u"Rua Augusta, Lisboa, 1100-048, Portugal"_s;
        // City 1110 is dropped as a repeat of OEIRAS although the case differs. The state's Lisboa
        // now differs from the locality and therefore stays.
        QTest::newRow("locality equal to the city in another case")
            << with(with(lisbonCustomer(), u"Localidade"_s, u"OEIRAS"_s), u"Municipio"_s, u"1110"_s) << true
            << u"Rua Augusta 24, OEIRAS, 1100-048 Lisboa, Lisboa, Portugal"_s;
    }
    void mapAddress()
    {
        QFETCH(Row, customer);
        QFETCH(bool, listsRead);
        QFETCH(QString, expected);
        install({customer});
        if (!listsRead)
            server->setHandler(u"Lookup.Country"_s, [](const FakeSoapRequest &) {
                // Delaying the country list is enough to hold back the state and city lists too,
                // because the form sends its reads one after another. For 500 ms the address has
                // nothing but codes to work with.
                FakeSoapReply late = FakeSoapReply::rows({{{u"Pais"_s, u"PT"_s}, {u"Descricao"_s, u"Portugal"_s}}});
                late.mode = FakeSoapReply::Mode::Delay;
                late.delayMs = 500;
                return late;
            });
        openBody();
        // Opened without openCustomer(), which would wait for the lists and so miss the moment
        // before they arrive.
        vlRun(body->records()->_openEntity(vlRow({u"Codigo"_s, u"C1"_s})));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        QVERIFY(form);
        if (!listsRead)
            QCOMPARE(form->state()->_entityMapAddress(), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!server->requestsFor(u"Lookup.City"_s).isEmpty(), 5000);
        if (listsRead)
            QTRY_COMPARE(form->state()->_entityMapAddress(), expected);
    }

    void mapPageEscapesTheAddress()
    {
        install({with(with(lisbonCustomer(), u"Morada1"_s, u"Rua \"A\" & <B>"_s), u"Numero"_s, u""_s)});
        openBody();
        _EntityFormDialog *form = openCustomer(u"C1"_s);
        QVERIFY(form);
        // Counted relative to this point, as the fake is shared by the whole class and may hold
        // views from earlier tests.
        const int built = fakes.webViews->created.size();
        // The web view is made only when the map is shown.
        QCOMPARE(fakes.webViews->created.size(), built);
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-tab-9"_s), Qt::LeftButton);
        QCOMPARE(fakes.webViews->created.size(), built + 1);
        FakeWebView *view = fakes.webViews->last();
        QCOMPARE(view->htmls.size(), 1);
        const QString page = view->htmls.first();
        // Two layers of escaping meet here. The address is percent-encoded for the query, so its
        // own ampersand becomes %26, and the ampersand that separates the parameters is written as
        // &amp; because it stands in an HTML attribute.
        QVERIFY2(page.contains(u"src=\"https://www.google.com/maps?q=Rua%20%22A%22%20%26%20%3CB%3E%2C%20Lisboa%2C%20"
                               u"1100-048%20Lisboa%2C%20Portugal&amp;output=embed\""_s),
                 qPrintable(page));
        QVERIFY(page.contains(u"<iframe title=\"Morada da entidade\""_s));
        QVERIFY(page.contains(u"style=\"border:0;width:100%;height:100vh\""_s));
        QCOMPARE(view->keptOnHost, u"www.google.com"_s);
        QVERIFY(view->handlers.isEmpty());
        QCOMPARE(form->findChild<QLabel *>(u"entity-map-address"_s)->text(), form->state()->_entityMapAddress());
        // Another address builds another page.
        form->state()->setText(u"Numero"_s, u"9"_s);
        // The number is part of the address, so typing it makes a second view. The fax number is
        // not, so the count stays the same after it.
        QCOMPARE(fakes.webViews->created.size(), built + 2);
        form->state()->setText(u"Fax"_s, u"1"_s);
        QCOMPARE(fakes.webViews->created.size(), built + 2);
    }

    void mapWithoutAddressOrWebView_data()
    {
        QTest::addColumn<bool>("blankAddress");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank address") << true << u"Preencha a morada do cliente para apresentar o mapa."_s;
        QTest::newRow("no web view") << false << u"O mapa não está disponível neste dispositivo."_s;
    }
    void mapWithoutAddressOrWebView()
    {
        QFETCH(bool, blankAddress);
        QFETCH(QString, message);
        // Has a code and a name but no address part, not even a country, so the composed address
        // is empty.
        Row customer{{u"Codigo"_s, u"C1"_s}, {u"Nome"_s, u"Sem morada"_s}};
        install({blankAddress ? customer : lisbonCustomer()});
        // Switched off for the second case only. There the address is complete, and the missing
        // web view is the sole reason for the message.
        fakes.webViews->unavailable = !blankAddress;
        openBody();
        vlRun(body->records()->_openEntity(vlRow({u"Codigo"_s, u"C1"_s})));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        QVERIFY(form);
        QTRY_VERIFY(!form->state()->lookupsLoading());
        form->state()->_selectTab(9);
        QCOMPARE(form->map()->messageText(), message);
        // The address line does not depend on the web view: without one, the user can still read
        // the full address above the message.
        QCOMPARE(form->findChild<QLabel *>(u"entity-map-address"_s)->text(),
                 blankAddress ? u"Morada não preenchida"_s : form->state()->_entityMapAddress());
        // The form keeps working.
        form->state()->_selectTab(0);
        QCOMPARE(form->state()->currentTab(), 0);
    }

    // ---------------------------------------------------------------- unsaved changes

    // A change typed on the Ficha survives a contact saved on its own tab: the record's save,
    // pressed on that tab, still sends it.
    void anEditOnTheFichaSurvivesAnotherTabsSave()
    {
        openBody();
        _EntityFormDialog *form = openCustomer(u"C1"_s);
        QVERIFY(form);
        form->state()->setText(u"Nome"_s, u"Padaria Lisboeta do Chiado"_s);
        form->state()->_selectTab(1);
        // The tab's rows must be in before something is added to it. has_value() tells rows that
        // were read, even if there are none, from rows not read yet.
        QTRY_VERIFY(form->state()->tabRows(1).has_value());
        VelmoraFields contact;
        contact.insert(u"Nome"_s, u"Rita Gomes"_s);
        // Runs the contact tab's own create, which writes to the server at once and apart from the
        // customer record. The edit waiting on the first tab must neither be sent with it nor be
        // lost.
        vlRun(form->state()->_executeTab(1, u"Criar"_s, contact));
        QCOMPARE(server->requestsFor(u"Entity.Contact.Create"_s).size(), 1);
        QCOMPARE(form->state()->text(u"Nome"_s), u"Padaria Lisboeta do Chiado"_s);
        // Saving the contact does not mark the customer as saved, so leaving now would still bring
        // up the question about unsaved changes.
        QVERIFY(form->state()->hasUnsavedChanges());
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-save"_s), Qt::LeftButton);
        QTRY_COMPARE(server->requestsFor(u"Entity.Update"_s).size(), 1);
        QCOMPARE(server->requestsFor(u"Entity.Update"_s).first().field(u"Nome"_s), u"Padaria Lisboeta do Chiado"_s);
        QTRY_VERIFY(body->openPane() == nullptr);
    }

    // "Voltar" with a change not saved asks first, in the real question box answered as a person
    // would; with nothing changed it leaves at once.
    void leavingWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("left");
        QTest::newRow("nothing typed") << false << QString() << true;
        QTest::newRow("typed, stays") << true << u"entity-form-leave-cancel"_s << false;
        QTest::newRow("typed, leaves") << true << u"entity-form-leave-continue"_s << true;
    }
    void leavingWithUnsavedChangesAsks()
    {
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        QFETCH(bool, left);
        openBody();
        QPointer<_EntityFormDialog> form = openCustomer(u"C1"_s);
        QVERIFY(form);
        // Switching the active flag is the change here. It needs no keyboard input and is easy to
        // check afterwards.
        if (typed)
            form->state()->setActive(false);
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-form-back"_s), Qt::LeftButton);
        // An empty answer means that no question is expected, so the test goes straight on to the
        // closed form.
        if (!answer.isEmpty()) {
            QMessageBox *box = nullptr;
            // The box appears some time after the click, so each poll looks again and keeps the
            // pointer for the click that follows.
            QTRY_VERIFY((box = form->findChild<QMessageBox *>(u"entity-form-leave-question"_s)));
            QTest::mouseClick(box->findChild<QPushButton *>(answer), Qt::LeftButton);
        }
        if (left) {
            QTRY_VERIFY(body->openPane() == nullptr);
        } else {
            // Staying closes the question but not the form, and the flag that was switched off is
            // still off.
            QTRY_VERIFY(!form->findChild<QMessageBox *>(u"entity-form-leave-question"_s));
            QCOMPARE(body->openPane(), form.data());
            QVERIFY(!form->state()->active());
        }
        // Holds for all three cases: leaving discards the change and does not save it behind the
        // user's back.
        QVERIFY(server->requestsFor(u"Entity.Update"_s).isEmpty());
    }
};

// QTEST_MAIN supplies main() for the class above. Because the class is declared in a .cpp file,
// its moc output has to be included after it, or the Q_OBJECT members would have no definition.
QTEST_MAIN(TestEntityForm)
#include "tst_entity_form.moc"
