/*
 * Exercises the mailing of a POS document from recipient suggestions to real SMTP delivery, with a
 * fake back office answering the SOAP requests. The server starts once, while init() builds a
 * fresh fake back office and preferences store before each test function and each data row. A
 * delivery test usually registers an SMTP account, closes a ticket and calls sendInvoice with that
 * ticket's id; the service then fetches the payload from the fake back office and connects to the
 * port the account names. Failures are compared as text through messageOf, and successes through
 * what the SMTP sink recorded.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "invoice_email_case.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"
#include "pos/output/curl_smtp_mail_client.h"
#include "pos/output/pos_document_email_payload.h"
#include "pos/output/pos_email_delivery_service.h"
#include "pos/output/pos_email_suggestion_service.h"
#include "pos_test_fixture.h"
#include "settings_preferences_store.h"
#include "shipped_assets.h"
#include "smtp_sink.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

// A distinctive text on purpose of the log check in deliversPdfAndXml, which searches the captured
// messages for it: a common word could turn up there by accident.
constexpr auto SmtpPassword = "s3cret-Pw!";

// Runs the call and turns its outcome into one comparable string, so a test can expect success or
// a given failure in a single QCOMPARE. Exceptions of other types pass through and fail the test
// by themselves.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PosException &error) {
        return error.message();
    } catch (const SmtpException &error) {
        // The prefix tells a failure of the SMTP stage from one raised before it:
        // refusedDeliveries expects "smtp: " in front, deliveryErrorsBeforeSmtp expects the bare
        // text.
        return u"smtp: "_s + error.message();
    }
    // A text no error carries, so a delivery that should succeed but fails shows its real message
    // in the comparison.
    return u"<no error>"_s;
}

// Gives one "address | source" line per candidate in list order, so comparing the lists checks the
// address, the label of its source and the ranking together.
QStringList describe(const QList<PosEmailCandidate> &candidates)
{
    QStringList out;
    for (const auto &c : candidates)
        out.append(c.address + u" | "_s + c.source);
    return out;
}

// The fields are a list of pairs rather than a map because the tests depend on their order and may
// repeat a name. Values are escaped, but element names are written as they stand and must be valid
// in XML.
QString payloadRow(const QList<QPair<QString, QString>> &fields, const QString &rowElement = u"Table"_s)
{
    QString row = u'<' + rowElement + u'>';
    for (const auto &[name, value] : fields)
        row += u'<' + name + u'>' + FakeSoapReply::escape(value) + u"</"_s + name + u'>';
    return row + u"</"_s + rowElement + u'>';
}

// Holds the five fields whose absence is an error, plus a label and a company. It has no port and
// no security field, so unchanged it reads as port 587 without implicit TLS.
QList<QPair<QString, QString>> fullRow()
{
    return {{u"SmtpHost"_s, u"mail.example.pt"_s}, {u"SmtpUser"_s, u"pos"_s},
            {u"SmtpPassword"_s, u"pw"_s},          {u"FromEmail"_s, u"faturas@example.pt"_s},
            {u"DocumentXml"_s, u"<Doc/>"_s},       {u"DocumentLabel"_s, u"FS A/1"_s},
            {u"CompanyName"_s, u"Loja"_s}};
}

// The inner text goes in unescaped and becomes child elements of MobResult. A caller that wants a
// document nested as text must escape it first.
QString envelopeOf(const QString &inner)
{
    return u"<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body><MobResponse><MobResult>"_s +
           inner + u"</MobResult></MobResponse></soap:Body></soap:Envelope>"_s;
}

// The sink reports headers as an array of [name, value] pairs. The first match wins, whatever its
// case; a missing header gives a null string, which compares equal to an empty one, as the Cc
// check uses.
QString headerOf(const QJsonObject &message, const QString &name)
{
    for (const QJsonValue &h : message.value(u"headers"_s).toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray().at(1).toString();
    return {};
}

} // namespace

// Mailing a POS document: the recipient suggestions, the payload the back office hands over,
// and delivery to a real SMTP server on loopback.
class TestInvoiceEmail : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;
    // QTemporaryDir deletes its folder when destroyed, so it is kept as a member for as long as
    // the store works on the file inside.
    std::unique_ptr<QTemporaryDir> _prefsDir;
    // Handed to the PlatformRegistry in init() and not deleted by this class. The pointer is kept
    // so that a test can seed or read the same store the services use.
    SettingsPreferencesStore *_prefs = nullptr;

    // The default user name is itself an address, so it appears as the first suggestion; tests
    // that pass "ana" get no such entry.
    GlobalData session(const QString &user = u"ana@cafe-central.pt"_s, const QString &url = {}) const
    {
        return InvoiceEmailCase::session(_server, user, url);
    }
    // Fills just the two fields these tests need: the VAT number steers the suggestions, the
    // internal id selects the document to deliver.
    static PosInvoice invoiceFor(const QString &vat, const QString &internalId = u"101"_s)
    {
        PosInvoice invoice;
        invoice.customer.vatNumber = vat;
        invoice.internalId = internalId;
        return invoice;
    }
    // Lists the lookups in order of arrival as "Action Version Query". ReadEntity 2.0 searches by
    // VAT number and 1.0 reads by code: for customer 77 the list holds "ReadEntity 2.0 501111111"
    // and then "ReadEntity 1.0 77".
    QStringList requested() const
    {
        QStringList out;
        for (const auto &r : _server.requests()) {
            const QString action = r.job.value(u"Action"_s);
            // Requests with other actions are left out, so they cannot disturb the expected lists.
            if (action == u"ReadEntity"_s || action == u"POS.Email.Candidates"_s)
                out.append(action + u' ' + r.job.value(u"Version"_s) + u' ' + r.job.value(u"Query"_s));
        }
        return out;
    }
    // The returned id serves both as the invoice's internalId and as the key for _pos->ticket(),
    // from which the tests take the document number.
    QString closedTicket() { return InvoiceEmailCase::closedTicket(*_pos, session()); }

private Q_SLOTS:
    // If this fails, Qt Test skips the test functions, and the server's own error text tells why.
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    // Qt Test calls this before each data row too, so customers and accounts added to _pos by one
    // row, and addresses remembered by it, are gone in the next.
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->install(_server);
        // Remembered addresses in a real preferences file of a temporary folder.
        _prefsDir = std::make_unique<QTemporaryDir>();
        _prefs = new SettingsPreferencesStore(_prefsDir->filePath(u"prefs.ini"_s));
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::Preferences), _prefs);
    }

    // ---------------------------------------------------------------- suggestions

    void suggestionsFollowTheSources_data()
    {
        // Both lists are compared whole. A candidate in the wrong place fails, and so does a
        // lookup that was not needed, such as asking for the history when a customer record
        // exists.
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<bool>("customerFound");
        QTest::addColumn<QStringList>("requests");
        // The user's own address and that of entity 0 do not depend on the VAT number, so they
        // lead the expected lists, ahead of what the number brings.
        const QString user = u"ana@cafe-central.pt | Utilizador"_s;
        const QString zero = u"geral@velmora-demo.pt | Entidade 0"_s;
        // The search by VAT number yields code 123, which is then read for its address. With a
        // record found, neither the history nor the remembered addresses are used.
        QTest::newRow("customer record") << u"123456789"_s
                                         << QStringList{user, zero, u"ana@example.pt | Ficha do cliente"_s} << true
                                         << QStringList{u"ReadEntity 1.0 0"_s, u"ReadEntity 2.0 123456789"_s,
                                                        u"ReadEntity 1.0 123"_s};
        // Blanks and hyphens are dropped from the number but the PT prefix stays, giving
        // PT501234567. The device has old@ and Contas@ stored; Contas@ is left out because the
        // history already gave contas@, and case does not count.
        QTest::newRow("no record: history, then this device")
            << u"PT 501-234-567"_s
            << QStringList{user, zero, u"joao@example.pt | Talões do NIF"_s, u"contas@example.pt | Talões do NIF"_s,
                           u"old@example.pt | Guardado no POS"_s}
            << false
            << QStringList{u"ReadEntity 1.0 0"_s, u"ReadEntity 2.0 PT501234567"_s,
                           u"POS.Email.Candidates 1.0 PT501234567"_s};
        // Here the search by number finds the customer with code 0. That code is not read again as
        // a record, customerFound stays false and the history is asked as for an unknown customer.
        QTest::newRow("entity code 0 is no record")
            << u"509999999"_s
            << QStringList{user, u"nobody@example.pt | Entidade 0"_s, u"joao@example.pt | Talões do NIF"_s,
                           u"contas@example.pt | Talões do NIF"_s}
            << false
            << QStringList{u"ReadEntity 1.0 0"_s, u"ReadEntity 2.0 509999999"_s,
                           u"POS.Email.Candidates 1.0 509999999"_s};
        QTest::newRow("twice: first source wins")
            << u"501111111"_s << QStringList{user, zero, u"loja@example.pt | Ficha do cliente"_s} << true
            << QStringList{u"ReadEntity 1.0 0"_s, u"ReadEntity 2.0 501111111"_s, u"ReadEntity 1.0 77"_s};
        // The generic number, an empty one and "ABC-" stop after entity 0: no search by number, no
        // history and no remembered address.
        for (const QString &vat : {u"999999990"_s, QString(), u"ABC-"_s})
            QTest::newRow(qPrintable(u"generic or no VAT '"_s + vat + u'\''))
                << vat << QStringList{user, zero} << false << QStringList{u"ReadEntity 1.0 0"_s};
    }
    void suggestionsFollowTheSources()
    {
        QFETCH(QString, vat);
        QFETCH(QStringList, candidates);
        QFETCH(bool, customerFound);
        QFETCH(QStringList, requests);
        // Added for this row alone, because a customer with code 0 also answers the entity 0 read
        // and would replace the expected address in the other rows.
        if (vat == u"509999999"_s)
            _pos->addCustomer(u"0"_s, u"Cliente genérico"_s, u"509999999"_s, u"nobody@example.pt"_s);
        // Present in each row but found only through VAT 501111111. One field holds two addresses
        // with a semicolon between them.
        _pos->addCustomer(u"77"_s, u"Loja"_s, u"501111111"_s, u"GERAL@velmora-demo.pt; loja@example.pt"_s);
        // History addresses in an escaped document, one of them twice in another case.
        _server.setHandler(u"POS.Email.Candidates"_s, [](const FakeSoapRequest &) {
            const QString inner = u"<NewDataSet><Table><E_Mail>joao@example.pt, contas@example.pt</E_Mail>"
                                  "<Email>JOAO@example.pt</Email><Nome>x@y.pt</Nome></Table></NewDataSet>"_s;
            return Reply::xml(u"<Resultado>"_s + FakeSoapReply::escape(inner) + u"</Resultado>"_s);
        });
        // Seeded under the normalised number, the form resolve() looks up, as a JSON array. It is
        // written for each row, yet only the row for that number may show it.
        vlRun(_prefs->setString(PosEmailSuggestionService::rememberedKey(u"PT501234567"_s),
                                u"[\"old@example.pt\",\"Contas@Example.pt\"]"_s));

        const PosEmailSuggestionResult result = vlRun(PosEmailSuggestionService::resolve(session(), invoiceFor(vat)));
        QCOMPARE(describe(result.candidates), candidates);
        QCOMPARE(result.customerFound, customerFound);
        // The result carries the normalised number because rememberManualEmail later builds its
        // preferences key from it.
        QCOMPARE(result.vatNumber, PosEmailSuggestionService::normalizeVat(vat));
        QCOMPARE(requested(), requests);
    }

    // The history answers with a fault, entity 0 with broken XML and the preferences fail on
    // reading. resolve() must still return what it can instead of throwing.
    void failingSourcesAddNothing()
    {
        _server.setHandler(u"POS.Email.Candidates"_s, [](const FakeSoapRequest &) { return Reply::fault(u"x"_s); });
        // Query 0 gets a text that cannot be parsed but contains an address; the search by VAT
        // number gets a well-formed document with no customer in it.
        _server.setHandler(u"ReadEntity"_s, [](const FakeSoapRequest &req) {
            return req.job.value(u"Query"_s) == u"0"_s ? Reply::xml(u"not xml <"_s + u"a@b.pt"_s)
                                                       : Reply::xml(u"<Empresa></Empresa>"_s);
        });
        // Takes the place of the store that init() registered, so the remembered addresses are the
        // third source to fail.
        auto *failing = new FakePreferences;
        failing->failReads = true;
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::Preferences), failing);
        const PosEmailSuggestionResult result =
            vlRun(PosEmailSuggestionService::resolve(session(u"ana"_s), invoiceFor(u"501234567"_s)));
        // A user name that is no address adds nothing; an unreadable reply is searched as text.
        QCOMPARE(describe(result.candidates), QStringList{u"a@b.pt | Entidade 0"_s});
        QVERIFY(!result.customerFound);
    }

    void rememberKeepsEightNewestFirst()
    {
        PosEmailSuggestionResult result;
        result.vatNumber = u"PT501234567"_s;
        const QString key = PosEmailSuggestionService::rememberedKey(result.vatNumber);
        QCOMPARE(key, u"pos_document_email_by_vat_PT501234567"_s);
        // Nine addresses go in and eight stay: c9 is in front and c1, the oldest, falls off. The
        // blanks around each one are trimmed before it is stored.
        for (int i = 1; i <= 9; ++i)
            vlRun(PosEmailSuggestionService::rememberManualEmail(u" c%1@example.pt "_s.arg(i), result));
        // Reads the raw JSON text anew at each call; a missing key gives an empty string.
        auto stored = [&] { return vlRun(_prefs->getString(key)).value_or(QString()); };
        QCOMPARE(stored(), u"[\"c9@example.pt\",\"c8@example.pt\",\"c7@example.pt\",\"c6@example.pt\","
                           "\"c5@example.pt\",\"c4@example.pt\",\"c3@example.pt\",\"c2@example.pt\"]"_s);
        // Differs from the stored c5 only in case, so it counts as the same address: the old entry
        // leaves its place and the new spelling goes to the front.
        vlRun(PosEmailSuggestionService::rememberManualEmail(u"C5@Example.pt"_s, result));
        // The sixth entry shows the move, as c4 now follows c6 directly with no second c5 between
        // them.
        QVERIFY(stored().startsWith(u"[\"C5@Example.pt\",\"c9@example.pt\",\"c8@example.pt\",\"c7@example.pt\","
                                    "\"c6@example.pt\",\"c4@example.pt\""_s));

        // Nothing for a customer with a record, a generic VAT number or an invalid address.
        const QString before = stored();
        // A copy that differs only in customerFound, with a valid address, so nothing but the
        // existing record can be the reason for not storing it.
        PosEmailSuggestionResult withRecord = result;
        withRecord.customerFound = true;
        vlRun(PosEmailSuggestionService::rememberManualEmail(u"new@example.pt"_s, withRecord));
        vlRun(PosEmailSuggestionService::rememberManualEmail(u"not an address"_s, result));
        QCOMPARE(stored(), before);
        PosEmailSuggestionResult generic;
        generic.vatNumber = u"999999990"_s;
        vlRun(PosEmailSuggestionService::rememberManualEmail(u"new@example.pt"_s, generic));
        // No value may exist under this key at all: a list for the generic number would be offered
        // to unrelated customers.
        QVERIFY(!vlRun(_prefs->getString(PosEmailSuggestionService::rememberedKey(u"999999990"_s))));
    }

    void addressesInReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("addresses");
        // Each level is a document held as the text of an element of the level above.
        auto wrap = [](const QString &name, const QString &document) -> QString {
            return u'<' + name + u'>' + FakeSoapReply::escape(document) + u"</"_s + name + u'>';
        };
        // This text has two levels of escaping, U inside V and T inside U. Wrapping it in S makes
        // three, the deepest level still read; adding Q makes four.
        const QString level3 = wrap(u"V"_s, wrap(u"U"_s, u"<T><Email>deep@example.pt</Email></T>"_s));
        QTest::newRow("mail names in any case, several per text, repeats dropped")
            << u"<R><E_MAIL>a@x.pt;b@x.pt</E_MAIL><Correio>c@x.pt</Correio><mailbox>A@X.PT d@x.pt</mailbox></R>"_s
            << QStringList{u"a@x.pt"_s, u"b@x.pt"_s, u"d@x.pt"_s};
        QTest::newRow("three escaped levels are read")
            << u"<R>"_s + wrap(u"S"_s, level3) + u"</R>"_s << QStringList{u"deep@example.pt"_s};
        // Going past the limit is not an error: the text is simply not opened, and the list is
        // empty.
        QTest::newRow("a fourth is not") << u"<R>"_s + wrap(u"S"_s, wrap(u"Q"_s, level3)) + u"</R>"_s << QStringList{};
        // The unclosed b element makes the text unparsable, so it is searched as a whole.
        // bad@-x.pt fails because a part of its domain starts with a hyphen.
        QTest::newRow("not XML: the whole text")
            << u"oops <b>x@y.pt and bad@-x.pt, z@w.example.com"_s << QStringList{u"x@y.pt"_s, u"z@w.example.com"_s};
        // The rejected ones lack the at sign, a dot in the domain or the part before the at sign.
        // They do not keep the valid address after them from being found.
        QTest::newRow("invalid addresses are skipped")
            << u"<R><Email>no-at.example.pt a@b @c.pt ok@d-e.pt</Email></R>"_s << QStringList{u"ok@d-e.pt"_s};
    }
    void addressesInReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, addresses);
        QCOMPARE(PosEmailSuggestionService::emailsFromXmlResponse(reply), addresses);
    }

    void addressCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Blanks around an address are ignored, while a blank inside it makes it invalid, as a
        // later row shows.
        QTest::newRow("plain") << u" ana.sousa+pos@cafe-central.pt "_s << true;
        QTest::newRow("specials") << u"o'neil&co{x}@example.pt"_s << true;
        QTest::newRow("one label") << u"a@localhost"_s << false;
        QTest::newRow("hyphen edge") << u"a@-x.pt"_s << false;
        QTest::newRow("blank inside") << u"a b@x.pt"_s << false;
        QTest::newRow("empty") << QString() << false;
        // 250 letters and the five characters of "@x.pt" make 255. The row proves that a limit
        // exists below that, not where exactly it lies.
        QTest::newRow("too long") << QString(250, u'a') + u"@x.pt"_s << false;
        // Letters outside ASCII are refused before the at sign.
        QTest::newRow("accented") << u"joão@x.pt"_s << false;
    }
    void addressCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(PosEmailSuggestionService::isValidEmailAddress(text), valid);
    }

    // ---------------------------------------------------------------- payload

    void payloadReading_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected"); // host:port:implicit:label, or the error
        // Extra fields follow the full row, while hostFirst puts Host in front of it, so a test
        // can choose which of two competing fields comes first.
        auto row = [](QList<QPair<QString, QString>> extra, bool hostFirst = false) {
            QList<QPair<QString, QString>> fields = fullRow();
            if (hostFirst)
                fields.prepend({u"Host"_s, u"first.example.pt"_s});
            fields += extra;
            return envelopeOf(payloadRow(fields));
        };
        // A port that is not a number is no error; it gives 587, the same as no port.
        QTest::newRow("port abc") << row({{u"Port"_s, u"abc"_s}}) << u"mail.example.pt:587:0"_s;
        QTest::newRow("no port") << row({}) << u"mail.example.pt:587:0"_s;
        // Port 465 alone does not switch on implicit TLS: the last figure stays 0, because only
        // the two security fields decide that.
        QTest::newRow("port 465") << row({{u"SmtpPort"_s, u"465"_s}}) << u"mail.example.pt:465:0"_s;
        // Implicit TLS needs both a yes in SmtpSecure, here "Sim" with blanks around it, and ssl
        // in SmtpSecurity. The next two rows each break one half, "1" with TLS and "0" with SSL,
        // and get 0.
        QTest::newRow("Sim ssl") << row({{u"SmtpSecure"_s, u" Sim "_s}, {u"SmtpSecurity"_s, u"ssl"_s}})
                                 << u"mail.example.pt:587:1"_s;
        QTest::newRow("1 TLS") << row({{u"SmtpSecure"_s, u"1"_s}, {u"SmtpSecurity"_s, u"TLS"_s}})
                               << u"mail.example.pt:587:0"_s;
        QTest::newRow("0 SSL") << row({{u"Secure"_s, u"0"_s}, {u"Caminho"_s, u"SSL"_s}}) << u"mail.example.pt:587:0"_s;
        // With both names filled and Host in front, the value of Host is used.
        QTest::newRow("Host before SmtpHost") << row({}, true) << u"first.example.pt:587:0"_s;
        // An error text from the back office outranks the data: even beside a complete row it
        // becomes the exception's message, unchanged.
        QTest::newRow("Erro beside a full row")
            << envelopeOf(u"<Erro>Documento sem XML</Erro>"_s + payloadRow(fullRow())) << u"Documento sem XML"_s;
        QTest::newRow("blank Erro is no error")
            << envelopeOf(u"<Erro> </Erro>"_s + payloadRow(fullRow())) << u"mail.example.pt:587:0"_s;
        const QString inner = u"<NewDataSet>"_s + payloadRow(fullRow()) + u"</NewDataSet>"_s;
        // The document is text inside X, which is itself text inside R. The outer Table has none
        // of the payload's fields and must be passed over in favour of the row further down.
        QTest::newRow("row two levels down")
            << envelopeOf(u"<R>"_s +
                          FakeSoapReply::escape(u"<Table><X>"_s + FakeSoapReply::escape(inner) + u"</X></Table>"_s) +
                          u"</R>"_s)
            << u"mail.example.pt:587:0"_s;
        // One more level of escaping puts the row out of reach. The payload reader stops after two
        // levels, whereas emailsFromXmlResponse reads three.
        QTest::newRow("row three levels down")
            << envelopeOf(u"<R>"_s +
                          FakeSoapReply::escape(u"<Table><X>"_s +
                                                FakeSoapReply::escape(u"<Table><Y>"_s + FakeSoapReply::escape(inner) +
                                                                      u"</Y></Table>"_s) +
                                                u"</X></Table>"_s) +
                          u"</R>"_s)
            << u"O servidor não devolveu os dados de envio."_s;
        // A Table with nothing but Host is not taken for the payload row, so the answer is that no
        // data came, not that a field is missing.
        QTest::newRow("no row") << envelopeOf(u"<Table><Host>x</Host></Table>"_s)
                                << u"O servidor não devolveu os dados de envio."_s;
        const QStringList order = {u"SmtpHost"_s, u"SmtpUser"_s, u"SmtpPassword"_s, u"FromEmail"_s, u"DocumentXml"_s};
        const QStringList messages = {u"Falta o servidor SMTP."_s, u"Falta o utilizador SMTP."_s,
                                      u"Falta a senha SMTP."_s, u"Falta o email do remetente."_s,
                                      u"Falta o XML do documento."_s};
        // Each round keeps the fields before position i and drops the rest. For i = 2 host and
        // user stay while password, sender and XML are gone, and the message must be the one about
        // the password.
        for (int i = 0; i < order.size(); ++i) {
            // Every later field missing too: the first message in order wins.
            QList<QPair<QString, QString>> fields;
            // indexOf gives -1 for a name outside the list, so the company's name stays in each
            // row.
            for (const auto &f : fullRow())
                if (order.indexOf(f.first) < i || f.first == u"DocumentLabel"_s)
                    fields.append(f);
            // For i = 0 the element is present but empty, which must count as missing just like an
            // absent one. In the other rows it repeats the same host and changes nothing.
            fields.append({u"SmtpHost"_s, i == 0 ? QString() : u"mail.example.pt"_s});
            QTest::newRow(qPrintable(u"missing "_s + order[i])) << envelopeOf(payloadRow(fields)) << messages[i];
        }
    }
    void payloadReading()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QString got;
        // Success and failure end in the same string, so one expected column serves both kinds of
        // row.
        try {
            const PosDocumentEmailPayload p = PosDocumentEmailPayload::fromSoapResponse(reply);
            got = p.smtpHost + u':' + QString::number(p.smtpPort) + u':' + (p.implicitTls() ? u'1' : u'0');
        } catch (const PosException &e) {
            got = e.message();
        }
        QCOMPARE(got, expected);
    }

    // A reply that is not XML says so in the program's words (the reader's own are English).
    void payloadThatIsNotXmlSaysWhatToDo()
    {
        // The tags do not match, so parsing fails. Unlike the address search, the payload reader
        // does not fall back to plain text, and the error is a PosException, hence no "smtp: " in
        // front.
        const QString error = messageOf([] { PosDocumentEmailPayload::fromSoapResponse(u"<a><b></a>"_s); });
        QCOMPARE(error, u"O servidor devolveu os dados de envio num formato que não se lê. Tente de novo; se voltar a "
                        u"acontecer, peça ajuda a quem gere o programa."_s);
    }

    void subjectNamesAndBodies_data()
    {
        QTest::addColumn<QStringList>("fields"); // label, type, series, number, company
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("xmlName");
        // With a label, the file name comes from the label alone. Blank and slash each become an
        // underscore: "FT A/12" gives FT_A_12.
        QTest::newRow("label and company")
            << QStringList{u"FT A/12"_s, {}, {}, {}, u"Loja"_s} << u"FT A/12 - Loja"_s << u"FT_A_12.xml"_s;
        QTest::newRow("label only") << QStringList{u"FT A/12"_s, {}, {}, {}, {}} << u"FT A/12"_s << u"FT_A_12.xml"_s;
        // Without a label the subject is built from the parts, and the blank series is skipped
        // rather than leaving a double space. The file name then follows the whole subject, with é
        // and the blank after it merged into one underscore.
        QTest::newRow("no label: type series number") << QStringList{{}, u"FS"_s, u" "_s, u"7"_s, u"Café Sol"_s}
                                                      << u"FS 7 - Café Sol"_s << u"FS_7_-_Caf_Sol.xml"_s;
        QTest::newRow("nothing but the company")
            << QStringList{{}, {}, {}, {}, u"Loja"_s} << u"Loja"_s << u"Loja.xml"_s;
        // The slashes turn into underscores, which are stripped from the edges until nothing is
        // left, so a fixed name steps in. The label still counts as present, as the subject shows.
        QTest::newRow("only forbidden characters")
            << QStringList{u"///"_s, {}, {}, {}, u"Loja"_s} << u"/// - Loja"_s << u"documento.xml"_s;
        // The subject keeps the label as it is, with its trailing blank. The file name joins runs
        // of underscores into one and loses those at the edges, but keeps the hyphen.
        QTest::newRow("underscores and edges")
            << QStringList{u"_a__b-c_ "_s, {}, {}, {}, {}} << u"_a__b-c_ "_s << u"a_b-c.xml"_s;
    }
    void subjectNamesAndBodies()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, subject);
        QFETCH(QString, xmlName);
        PosDocumentEmailPayload p;
        p.documentLabel = fields[0];
        p.documentType = fields[1];
        p.documentSeries = fields[2];
        p.documentNumber = fields[3];
        p.companyName = fields[4];
        QCOMPARE(p.subject(), subject);
        QCOMPARE(p.xmlFileName(), xmlName);
    }

    // Both bodies come from the same data: the plain one must show the characters as typed, and
    // the HTML one must escape them or the names would be read as markup.
    void bodiesEscapeOnlyTheHtml()
    {
        PosDocumentEmailPayload p;
        p.documentLabel = u"FS <A>/1"_s;
        p.companyName = u"Sol & Mar \"Lda\" 'x'"_s;
        const QStringList plain = p._plainBody().split(u'\n');
        QCOMPARE(plain.size(), 7); // six lines, each ended by a line feed
        QCOMPARE(plain[0], u"Segue em anexo o documento FS <A>/1 emitido por Sol & Mar \"Lda\" 'x'."_s);
        QCOMPARE(plain[1], QString());
        QCOMPARE(plain[2], u"Este envio é efetuado por conta da empresa emissora."_s);
        QCOMPARE(plain[6], QString());
        const QStringList html = p._htmlBody().split(u'\n');
        QCOMPARE(html.size(), 7);
        // All five special characters are covered here: angle brackets, ampersand, double quote
        // and apostrophe.
        QCOMPARE(html[0], u"<p>Segue em anexo o documento FS &lt;A&gt;/1 emitido por Sol &amp; Mar &quot;Lda&quot; "
                          "&#39;x&#39;.</p>"_s);
        QCOMPARE(html[1], u"<p>Este envio é efetuado por conta da empresa emissora.</p>"_s);
        QCOMPARE(html[2], u"<p>"_s);
        QVERIFY(html[3].endsWith(u"<br>"_s));
        // Cutting the four characters of the br tag leaves the same text as in the plain body, so
        // the two versions cannot drift apart.
        QCOMPARE(html[3].chopped(4), plain[4]);
        QCOMPARE(html[4], plain[5]);
        QCOMPARE(html[5], u"</p>"_s);
        // The subject is a mail header and not HTML, so it must stay unescaped.
        QCOMPARE(p.subject(), u"FS <A>/1 - Sol & Mar \"Lda\" 'x'"_s);

        // With no company name the sentence falls back to a general wording for the issuer instead
        // of leaving a gap.
        PosDocumentEmailPayload unnamed;
        unnamed.documentLabel = u"FS 1"_s;
        QVERIFY(unnamed._plainBody().startsWith(u"Segue em anexo o documento FS 1 emitido por a empresa emissora."_s));
        QVERIFY(unnamed._htmlBody().contains(u"emitido por a empresa emissora.</p>"_s));
    }

    void headerTextsCannotAddHeaders()
    {
        // Carriage return and line feed are removed, so what follows stays part of the same
        // header. Plain ASCII text needs no encoding and is otherwise left as it is.
        QCOMPARE(CurlSmtpMailClient::_encodeHeaderText(u"FS 1\r\nBcc: x@y.pt"_s), QByteArray("FS 1Bcc: x@y.pt"));
        // A single letter outside ASCII puts the whole text into an encoded word: the UTF-8 bytes
        // 43 61 66 C3 A9 become Q2Fmw6k= in Base64.
        QCOMPARE(CurlSmtpMailClient::_encodeHeaderText(u"Café"_s), QByteArray("=?UTF-8?B?Q2Fmw6k=?="));
        // The name is put in quotes, so quotes inside it need a backslash or they would end it
        // early. The line feed is dropped here too.
        QCOMPARE(CurlSmtpMailClient::_mailbox(u"Sol \"&\" Mar\n"_s, u"a@b.pt"_s),
                 QByteArray("\"Sol \\\"&\\\" Mar\" <a@b.pt>"));
        QCOMPARE(CurlSmtpMailClient::_mailbox({}, u"a@b.pt"_s), QByteArray("<a@b.pt>"));
        // Long texts become several encoded words, none longer than 75 characters.
        const QByteArray long_ = CurlSmtpMailClient::_encodeHeaderText(QString(80, QChar(0x00e7)));
        // The 80 letters are 160 bytes in UTF-8 and need 216 Base64 characters, so one word cannot
        // hold them. An encoded word has no blanks inside, which makes splitting at blanks exact.
        for (const QByteArray &word : long_.split(' '))
            QVERIFY(word.size() <= 75 && word.startsWith("=?UTF-8?B?"));
    }

    // ---------------------------------------------------------------- delivery

    void deliversPdfAndXml_data()
    {
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("secure");
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("httpEntry");
        // The 0 outweighs SSL, so the client must start in clear text and upgrade, which is what
        // this sink offers.
        QTest::newRow("STARTTLS, http connection entry") << int(SmtpSink::Tls::StartTls) << u"0"_s << u"SSL"_s << true;
        QTest::newRow("implicit TLS") << int(SmtpSink::Tls::Implicit) << u"Sim"_s << u"ssl"_s << false;
    }
    void deliversPdfAndXml()
    {
        QFETCH(int, tls);
        QFETCH(QString, secure);
        QFETCH(QString, security);
        QFETCH(bool, httpEntry);
        SmtpSink sink;
        QVERIFY2(sink.start(SmtpSink::Tls(tls), _server.serverSslConfiguration(), u"pos@velmora-demo.pt"_s,
                            QString::fromLatin1(SmtpPassword)),
                 qPrintable(sink.errorString()));
        FakeSmtpAccount account;
        // The port is known only once the sink has started, and the account must reach the fake
        // back office before sendInvoice asks for the payload.
        account.port = sink.port();
        account.password = QString::fromLatin1(SmtpPassword);
        account.secure = secure;
        account.security = security;
        _pos->setSmtpAccount(account);
        const QString ticket = closedTicket();
        QVERIFY(!ticket.isEmpty());
        const QString documentLabel = u"FS 2026A/"_s + _pos->ticket(ticket)->documentNumber;

        // The password must reach no log.
        static QStringList logged;
        // The list is static because a message handler is a plain function pointer and its lambda
        // can capture nothing. It therefore outlives a data row and has to be emptied for the
        // next.
        logged.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { logged.append(m); });
        // The 3000 bytes of 0x9c are not valid UTF-8 and contain no line break, so the attachment
        // arrives intact only if it is encoded as binary data.
        const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(3000, '\x9c') + QByteArray("\n%%EOF\n");
        // An http entry is still asked over https: the fake back-office speaks nothing else.
        const QString url = httpEntry ? u"http://127.0.0.1:%1/"_s.arg(_server.port()) : QString();
        const QString error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(u"ana"_s, url), invoiceFor({}, ticket), u"PT"_s, pdf,
                                                       u"pos_FS_2026A_1.pdf"_s, u" cliente@example.pt "_s),
                  30000);
        });
        // Put back before the first check: a failing QCOMPARE returns from the function at once
        // and would leave the capturing handler in place for later tests.
        qInstallMessageHandler(previous);
        QCOMPARE(error, u"<no error>"_s);
        QVERIFY(!logged.join(u'\n').contains(QLatin1String(SmtpPassword)));
        const auto request = _server.requestsFor(u"ReadDocumentEmailPayload"_s);
        // One delivery asks for the payload once. The count is taken before the test itself
        // requests it again further down.
        QCOMPARE(request.size(), 1);
        QCOMPARE(request.first().field(u"Codigo_Lingua"_s), u"PT"_s);

        const QList<QJsonObject> messages = sink.messages();
        QCOMPARE(messages.size(), 1);
        const QJsonObject m = messages.first();
        QVERIFY(m.value(u"tls"_s).toBool());
        QVERIFY(m.value(u"authenticated"_s).toBool());
        QCOMPARE(m.value(u"mail_from"_s).toString(), u"faturas@velmora-demo.pt"_s);
        // The recipient was passed with blanks around it and must be trimmed. Comparing the whole
        // array also proves that nobody else received the message.
        QCOMPARE(m.value(u"rcpt_tos"_s).toArray(), QJsonArray{u"cliente@example.pt"_s});
        QCOMPARE(headerOf(m, u"From"_s), u"Velmora Demo Restaurante <faturas@velmora-demo.pt>"_s);
        QCOMPARE(headerOf(m, u"To"_s), u"cliente@example.pt"_s);
        QCOMPARE(headerOf(m, u"Subject"_s), documentLabel + u" - Velmora Demo Restaurante"_s);
        QVERIFY(!headerOf(m, u"Date"_s).isEmpty());
        QCOMPARE(headerOf(m, u"Cc"_s), QString());
        QCOMPARE(m.value(u"content_type"_s).toString(), u"multipart/mixed"_s);

        const QJsonArray parts = m.value(u"parts"_s).toArray();
        // The order is fixed: plain text, HTML, PDF, XML. The checks below go by these positions.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0][u"type"_s].toString(), u"text/plain"_s);
        QVERIFY(parts[0][u"text"_s].toString().startsWith(u"Segue em anexo o documento "_s + documentLabel +
                                                          u" emitido por Velmora Demo Restaurante."_s));
        QCOMPARE(parts[1][u"type"_s].toString(), u"text/html"_s);
        QCOMPARE(parts[2][u"type"_s].toString(), u"application/pdf"_s);
        QCOMPARE(parts[2][u"filename"_s].toString(), u"pos_FS_2026A_1.pdf"_s);
        QCOMPARE(parts[2][u"disposition"_s].toString(), u"attachment"_s);
        // The sink reports a digest of each part, so equal hashes stand for equal bytes.
        QCOMPARE(parts[2][u"sha256"_s].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(parts[3][u"type"_s].toString(), u"application/xml"_s);
        // The blank and the slash of the label "FS 2026A/" become underscores, as in
        // subjectNamesAndBodies.
        QCOMPARE(parts[3][u"filename"_s].toString(), u"FS_2026A_"_s + _pos->ticket(ticket)->documentNumber + u".xml"_s);
        QCOMPARE(parts[3][u"disposition"_s].toString(), u"attachment"_s);
        // The XML as the back office handed it over, in UTF-8, byte for byte.
        const PosDocumentEmailPayload payload = PosDocumentEmailPayload::fromSoapResponse(
            *vlRun(PosService::getDocumentEmailPayload(session(), ticket, u"PT"_s)));
        // Shows that the document read for comparison has real content; two empty texts would also
        // give equal hashes.
        QVERIFY(payload.documentXml.contains(u"<Emitente>Velmora Demo Restaurante</Emitente>"_s));
        QCOMPARE(parts[3][u"sha256"_s].toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(payload.documentXml.toUtf8(), QCryptographicHash::Sha256).toHex()));
    }

    // Each refusal says what happened and what to do in the program's words (a source text the
    // screen translates), never libcurl's English; nothing is delivered.
    void refusedDeliveries_data()
    {
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("untrusted");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("message");
        // Shared by two rows: a server without STARTTLS and one with an untrusted certificate get
        // the same text, since in both cases no secure connection came about.
        const QString secure =
            u"Não foi possível estabelecer uma ligação segura ao servidor de e-mail 127.0.0.1, e sem "
            u"ela o e-mail não é enviado. Peça a quem gere o programa que confirme a segurança do "
            u"e-mail da empresa."_s;
        const QString password = QString::fromLatin1(SmtpPassword);
        const QString customer = u"cliente@example.pt"_s;
        // The account asks for no implicit TLS and the server offers no upgrade, so the delivery
        // has to end there instead of going on in clear text.
        QTest::newRow("no STARTTLS offered") << int(SmtpSink::Tls::None) << password << false << customer << secure;
        QTest::newRow("untrusted certificate")
            << int(SmtpSink::Tls::StartTls) << password << true << customer << secure;
        QTest::newRow("wrong password")
            << int(SmtpSink::Tls::StartTls) << u"wrong"_s << false << customer
            << u"O servidor de e-mail recusou a conta de envio da empresa. Peça a quem gere o programa que confirme o "
               u"utilizador e a palavra-passe do e-mail da empresa."_s;
        QTest::newRow("recipient refused")
            << int(SmtpSink::Tls::StartTls) << password << false << u"ninguem@example.pt"_s
            << u"O servidor de e-mail não aceitou o endereço ninguem@example.pt. Verifique o endereço e tente de "
               u"novo."_s;
    }
    void refusedDeliveries()
    {
        QFETCH(int, tls);
        QFETCH(QString, password);
        QFETCH(bool, untrusted);
        QFETCH(QString, recipient);
        QFETCH(QString, message);
        SmtpSink sink;
        // Set for each row, but only the row "recipient refused" sends to this address, so the
        // others fail for their own reason.
        sink.setRefusedRecipients({u"ninguem@example.pt"_s});
        QVERIFY2(sink.start(SmtpSink::Tls(tls), _server.serverSslConfiguration(), u"pos@velmora-demo.pt"_s,
                            QString::fromLatin1(SmtpPassword), untrusted),
                 qPrintable(sink.errorString()));
        FakeSmtpAccount account;
        account.port = sink.port();
        // The sink expects SmtpPassword while the client uses what the back office hands over, so
        // the row with another text fails at sign-in.
        account.password = password;
        _pos->setSmtpAccount(account);
        const QString ticket = closedTicket();
        const QString error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, ticket), {}, QByteArray("%PDF"),
                                                       u"a.pdf"_s, recipient),
                  30000);
        });
        // The prefix shows that the failure arrived as an SmtpException and not as an error about
        // the payload.
        QCOMPARE(error, u"smtp: "_s + message);
        QVERIFY(sink.messages().isEmpty());
    }

    void silentMailServerEndsInTime()
    {
        QTcpServer silent; // accepts and never greets
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        FakeSmtpAccount account;
        // The connection itself succeeds, so the client is left waiting for a greeting: a
        // different case from nothingListening, where it cannot connect.
        account.port = silent.serverPort();
        _pos->setSmtpAccount(account);
        // Both limits are cut to less than a second before the delivery starts, so the time-out is
        // reached long before the 8000 ms the test allows.
        VlTimings::current().smtpConnect = std::chrono::milliseconds(400);
        VlTimings::current().smtpSend = std::chrono::milliseconds(800);
        const QString ticket = closedTicket();
        QString error;
        // The ticket is closed beforehand, so the measured time covers only the delivery. The
        // error is kept in a variable outside because the helper's result is the duration.
        const qint64 took = vlTimedWaitMs(
            [&] {
                error = messageOf([&] {
                    vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, ticket), {},
                                                               QByteArray("%PDF"), u"a.pdf"_s,
                                                               u"cliente@example.pt"_s));
                });
            },
            8000);
        QCOMPARE(error, u"smtp: O servidor de e-mail 127.0.0.1 não respondeu a tempo. Tente de novo daqui a pouco."_s);
        QVERIFY2(took < 8000, qPrintable(QString::number(took)));
    }

    void nothingListening()
    {
        // The inner block ends the life of the server and frees its port, while the number
        // outlives it for use in the account.
        quint16 port = 0;
        {
            QTcpServer closed; // a port that was free a moment ago: nothing listens there now
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        FakeSmtpAccount account;
        account.port = port;
        _pos->setSmtpAccount(account);
        const QString ticket = closedTicket();
        const QString error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, ticket), {}, QByteArray("%PDF"),
                                                       u"a.pdf"_s, u"cliente@example.pt"_s));
        });
        // A refused connection has its own text and advice, apart from the time-out message of
        // silentMailServerEndsInTime.
        QCOMPARE(error, u"smtp: Não foi possível ligar ao servidor de e-mail 127.0.0.1. Verifique a ligação à rede e "
                        u"tente de novo; se continuar, peça a quem gere o programa que confirme o servidor de e-mail "
                        u"da empresa."_s);
    }

    // Every failure of a delivery reads, in each language the point of sale speaks, as the
    // catalogue writes it there, with what it names filled in.
    void failureTextsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown"); // the text as a failure carries it
        QTest::addColumn<QString>("value"); // what fills its placeholder
        // Builds the text a failure would carry by filling the placeholder: {servidor} becomes
        // mail.example.pt. A source without a placeholder stays unchanged and needs no value.
        const auto row = [](const char *name, const QString &source, const QString &value = {}) {
            QString shown = source;
            shown.replace(QRegularExpression(u"\\{[a-z]+\\}"_s), value);
            QTest::newRow(name) << source << shown << value;
        };
        row("connect",
            u"Não foi possível ligar ao servidor de e-mail {servidor}. Verifique a ligação à rede e tente de novo; se "
            u"continuar, peça a quem gere o programa que confirme o servidor de e-mail da empresa."_s,
            u"mail.example.pt"_s);
        row("time-out", u"O servidor de e-mail {servidor} não respondeu a tempo. Tente de novo daqui a pouco."_s,
            u"mail.example.pt"_s);
        row("account", u"O servidor de e-mail recusou a conta de envio da empresa. Peça a quem gere o programa que "
                       u"confirme o utilizador e a palavra-passe do e-mail da empresa."_s);
        row("security",
            u"Não foi possível estabelecer uma ligação segura ao servidor de e-mail {servidor}, e sem ela o "
            u"e-mail não é enviado. Peça a quem gere o programa que confirme a segurança do e-mail da "
            u"empresa."_s,
            u"mail.example.pt"_s);
        row("recipient",
            u"O servidor de e-mail não aceitou o endereço {destinatario}. Verifique o endereço e tente de novo."_s,
            u"ana@example.pt"_s);
        row("sender", u"O servidor de e-mail não aceitou o remetente da empresa. Peça a quem gere o programa que "
                      u"confirme o e-mail da empresa."_s);
        row("dropped", u"A ligação ao servidor de e-mail caiu durante o envio. Tente de novo."_s);
        row("other", u"O servidor de e-mail não aceitou a mensagem. Tente de novo; se voltar a acontecer, peça ajuda a "
                     u"quem gere o programa."_s);
        row("unreadable settings",
            u"O servidor devolveu os dados de envio num formato que não se lê. Tente de novo; se "
            u"voltar a acontecer, peça ajuda a quem gere o programa."_s);
    }
    void failureTextsInEveryLanguage()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        // The catalogues are copied while a shipped one is loaded, so the expected texts do not
        // depend on the language each round of the loop switches to.
        const QHash<QString, QHash<QString, QString>> catalogues = [] {
            const auto loaded = vlShippedCatalogueIn(u"pt-PT"_s);
            return VlTranslations::catalogs();
        }();
        for (const QString &language : vlShippedLanguages()) {
            // Held until the end of the round, so that forDisplay below works in this language.
            const auto in = vlShippedCatalogueIn(language);
            const QString code = VlTranslations::code(language);
            QString expected = catalogues.value(code).value(source);
            // A missing entry reads as an empty string. Stopping here names the language that
            // lacks the text, rather than reporting a confusing mismatch.
            QVERIFY2(!expected.isEmpty(), qPrintable(code));
            expected.replace(QRegularExpression(u"\\{[a-z]+\\}"_s), value);
            // forDisplay gets only the filled text, so it has to recognise the source behind it,
            // take the value out and put it into the translation.
            QCOMPARE(VelmoraErrorText::forDisplay(SmtpException(shown)), expected);
        }
    }

    // A name of megabytes makes a subject of one line: the label and the company's name are each
    // held to a few dozen characters, "…" where cut, and the message goes.
    void longNamesMakeAShortMessage()
    {
        SmtpSink sink;
        QVERIFY2(sink.start(SmtpSink::Tls::StartTls, _server.serverSslConfiguration(), u"pos@velmora-demo.pt"_s,
                            QString::fromLatin1(SmtpPassword)),
                 qPrintable(sink.errorString()));
        FakeSmtpAccount account;
        account.port = sink.port();
        account.password = QString::fromLatin1(SmtpPassword);
        // Four characters repeated 500000 times give two million after a short, recognisable
        // start, which also holds an accent and an invisible right-to-left mark.
        account.companyName = u"Café Central \u202E"_s + u"Lda "_s.repeated(500000);
        _pos->setSmtpAccount(account);
        const QString ticket = closedTicket();
        const QString error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, ticket), u"PT"_s, QByteArray("%PDF"),
                                                       u"a.pdf"_s, u"cliente@example.pt"_s),
                  30000);
        });
        QCOMPARE(error, u"<no error>"_s);
        const QList<QJsonObject> messages = sink.messages();
        QCOMPARE(messages.size(), 1);
        const QString subject = headerOf(messages.first(), u"Subject"_s);
        const QString label = u"FS 2026A/"_s + _pos->ticket(ticket)->documentNumber;
        // The label must come through whole and the company's name must be cut, with the ellipsis
        // as the last character.
        QVERIFY2(subject.startsWith(label + u" - Café Central "_s) && subject.endsWith(u'…') && subject.size() < 140,
                 qPrintable(subject.left(200)));
        const QString from = headerOf(messages.first(), u"From"_s);
        // The ellipsis stands inside this header because the address follows the name. Shortening
        // must never touch the address.
        QVERIFY2(from.size() < 100 && from.contains(u"…"_s) && from.endsWith(u"<faturas@velmora-demo.pt>"_s),
                 qPrintable(from.left(200)));
        const QJsonArray parts = messages.first().value(u"parts"_s).toArray();
        QVERIFY(parts[0][u"text"_s].toString().size() < 1000);
        // The name proper is limited to 64 characters, and ".xml" adds four.
        QVERIFY(parts[3][u"filename"_s].toString().size() <= 64 + 4);
    }

    void deliveryErrorsBeforeSmtp()
    {
        // An internal id of "0" counts as no id at all.
        QString error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, u"0"_s), {}, {}, u"a.pdf"_s,
                                                       u"c@example.pt"_s));
        });
        QCOMPARE(error, u"Falta o ID interno do documento."_s);
        // The id is checked before anything is sent, so the back office sees no request.
        QVERIFY(_server.requests().isEmpty());
        // A reply of one blank is reported as missing data, not as an unreadable format.
        _server.setHandler(u"ReadDocumentEmailPayload"_s, [](const FakeSoapRequest &) { return Reply::xml(u" "_s); });
        error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, u"12"_s), {}, {}, u"a.pdf"_s,
                                                       u"c@example.pt"_s));
        });
        QCOMPARE(error, u"O servidor não devolveu os dados de envio."_s);
        // The back office's own error text reaches the user unchanged, even without an envelope or
        // a row around it.
        _server.setHandler(u"ReadDocumentEmailPayload"_s,
                           [](const FakeSoapRequest &) { return Reply::xml(u"<Erro>Documento inexistente</Erro>"_s); });
        error = messageOf([&] {
            vlRun(PosEmailDeliveryService::sendInvoice(session(), invoiceFor({}, u"12"_s), {}, {}, u"a.pdf"_s,
                                                       u"c@example.pt"_s));
        });
        QCOMPARE(error, u"Documento inexistente"_s);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestInvoiceEmail)
#include "tst_invoice_email.moc"
