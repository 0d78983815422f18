// Report addresses, e-mail rules and sending, finance rows and the fiscal texts: the logic of
// printing and mailing documents, the requests checked against the fake back-office over TLS.
#include "fake_backoffice.h"
#include "fake_components.h"
#include "test_helpers.h"

#include "documents/document_email.h"
#include "documents/document_print.h"
#include "documents/finance_rows.h"
#include "documents/fiscal_print.h"
#include "documents/fiscal_texts.h"
#include "foundation/localisation/document_amount_label.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "platform/platform_registry.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000bb"_s;

// Builds the session from a hand-made row, so no sign-in request reaches the fake server and the
// request counts below cover only what a test itself triggers.
VelmoraSession signedIn()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

using Pairs = QList<QPair<QString, QString>>;

VelmoraRow rowOf(const Pairs &pairs)
{
    VelmoraRow row;
    for (const auto &[k, v] : pairs)
        row.insert(k, v);
    return row;
}

// Takes the list by value, so the shared constants below stay whole for the next data row. A key
// that the list lacks is passed over.
Pairs without(Pairs pairs, const QStringList &keys)
{
    pairs.removeIf([&keys](const QPair<QString, QString> &p) { return keys.contains(p.first); });
    return pairs;
}

// Overwrites the first pair that has the key, else appends one. On documentRow a new Servidor
// replaces the old one in place, while Codigo_Lingua, which that row lacks, goes to the end.
Pairs with(Pairs pairs, const QString &key, const QString &value)
{
    for (auto &p : pairs)
        if (p.first == key) {
            p.second = value;
            return pairs;
        }
    pairs.append({key, value});
    return pairs;
}

const Pairs documentRow{{u"Servidor"_s, u"print.example.pt/rel/doc.aspx"_s},
                        {u"Relatorio"_s, u"FT A4"_s},
                        {u"Empresa"_s, u"DEMO1"_s},
                        {u"Documento"_s, u"123"_s},
                        {u"Tipo_Documento"_s, u"FT"_s},
                        {u"Pais"_s, u"PT"_s},
                        {u"Sessao"_s, u" s&1 "_s}};
// Feeds both the debt and the current account address, which treat the same values differently:
// the spaces around S1 are trimmed in the first and kept in the second.
const Pairs debtRow{{u"Servidor"_s, u"https://print.example.pt/debt.aspx"_s},
                    {u"Sessao"_s, u" S1 "_s},
                    {u"Empresa"_s, u"DEMO1"_s},
                    {u"Pais"_s, u"PT"_s},
                    {u"Utilizador"_s, u"ana"_s},
                    {u"Entidade"_s, u"C0001"_s},
                    {u"Data_Inicio"_s, u"2026-01-01"_s},
                    {u"Data_Fim"_s, u"2026-03-31"_s},
                    {u"Moeda"_s, u"EUR"_s},
                    {u"Morada"_s, u"%"_s}};
const Pairs fiscalRow{{u"Servidor"_s, u"https://print.example.pt/"_s},
                      {u"Documento"_s, u"7101"_s},
                      {u"Sessao"_s, u"S1"_s},
                      {u"Empresa"_s, u"DEMO1"_s},
                      {u"Utilizador"_s, u"ana"_s},
                      {u"Pais"_s, u"PT"_s},
                      {u"Codigo_Lingua"_s, u"PT"_s},
                      {u"Relatorio"_s, u"EFATURA"_s}};

// Turns the outcome of a call into one string: the text of either expected exception, or an empty
// string when nothing was thrown. Other exception types are not caught here.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const VlFormatException &e) {
        return e.message();
    } catch (const VelmoraException &e) {
        return e.text();
    }
    return {};
}

// Runs the task to its end and appends the code in brackets for a VelmoraException. An expected
// text without brackets therefore also pins the type: the failure has to be a VlFormatException,
// as in openInBrowser().
QString failureOf(QCoro::Task<> task)
{
    try {
        vlRun(std::move(task));
    } catch (const VlFormatException &e) {
        return e.message();
    } catch (const VelmoraException &e) {
        return e.text() + u" ["_s + e.code() + u"]"_s;
    }
    return {};
}

// Answers a send with the request's own fields, the confirmation sendDocumentEmail() looks for.
// Quantidade is the number of comma-separated parts, so "12,34" gives 2; a non-empty quantity
// overrides it to fake a partial send.
FakeSoapReply echo(const FakeSoapRequest &request, const QString &quantity = {})
{
    const QString documents = request.field(u"Documentos"_s);
    return FakeSoapReply::rows(
        {{{u"Enviado"_s, u"1"_s},
          {u"Origem"_s, request.field(u"Origem"_s)},
          {u"Quantidade"_s, quantity.isEmpty() ? QString::number(documents.split(u',').size()) : quantity},
          {u"Documentos"_s, documents},
          {u"Endereco"_s, request.field(u"Endereco"_s)}}});
}

} // namespace

// Address, finance and text rules are called directly as plain functions; sending and recipient
// loading go through a real VelmoraService to the fake server. Qt Test runs init() and cleanup()
// around each data row too, so no handler, request or registered component carries over.
class TestDocumentPrint : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;

    // Adapts the service to the callback that the recipient loaders take. The text becomes the
    // job's Query value, which the handlers read back. The QPointer turns null once cleanup()
    // deletes the service, so the callback must not be used after its test.
    DocumentQuery query()
    {
        return [s = QPointer<VelmoraService>(service)](QString action, QString text) {
            return s->query(signedIn(), std::move(action), std::move(text));
        };
    }
    // The sending counterpart of query(): it passes fields as well and marks the request as a
    // write. sendEmail() checks that the documents travel in those fields and that Query stays
    // empty.
    DocumentExecute execute()
    {
        return [s = QPointer<VelmoraService>(service)](QString action, QString text, VelmoraFields fields) {
            return s->execute(
                signedIn(), std::move(action),
                VelmoraExecuteOptions().withQuery(std::move(text)).withFields(std::move(fields)).asWrite());
        };
    }

private Q_SLOTS:
    // Runs once before the tests. fiscalTexts() and amountLabels() need the real catalogue, so if
    // its file cannot be opened the check fails here and Qt Test runs none of them.
    void initTestCase()
    {
        // Points the standard writable folders at test locations, so a run leaves the user's own
        // files alone.
        QStandardPaths::setTestModeEnabled(true);
        QFile catalogue(VlTranslations::assetPath);
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(catalogue.readAll());
    }

    // The order matters: the server must be running before its address is read, and its
    // certificate authority trusted before the service opens a TLS connection to it.
    void init()
    {
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    // Also runs after a failed test. The service goes before the server it talks to. Clearing the
    // registry removes the fake components; the first check of openInBrowser() needs a registry
    // without a URL opener.
    void cleanup()
    {
        delete service;
        delete server;
        PlatformRegistry::instance().clear();
    }

    // Golden addresses: the scheme added, the path kept (or set), the parameters in their order,
    // escaped, an empty value written as its key alone.
    void addresses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Pairs>("row");
        QTest::addColumn<QString>("expected");
        // The row has no Codigo_Lingua, so c falls back to EN. Sessao is escaped but not trimmed:
        // its outer spaces become plus signs and its ampersand %26, which keeps it from starting a
        // new parameter.
        QTest::newRow("document, no scheme, no language")
            << u"document"_s << documentRow
            << u"https://print.example.pt/rel/doc.aspx?s=+s%261+&e=DEMO1&t=FT&d=123&p=PT&c=EN&r=FT+A4"_s;
        QTest::newRow("document, language trimmed")
            << u"document"_s << with(documentRow, u"Codigo_Lingua"_s, u" FR "_s)
            << u"https://print.example.pt/rel/doc.aspx?s=+s%261+&e=DEMO1&t=FT&d=123&p=PT&c=FR&r=FT+A4"_s;
        QTest::newRow("debt, trimmed values, default language")
            << u"debt"_s << debtRow
            << u"https://print.example.pt/debt.aspx?m=debt&c=EN&s=S1&e=DEMO1&p=PT&u=ana&ent=C0001&i=2026-01-01"
               u"&f=2026-03-31&moeda=EUR&morada=%25"_s;
        // The same row gives another address: the page of Servidor is replaced by
        // current-account.aspx, Sessao keeps its spaces, and Tipo is a percent sign although the
        // row has no such field. Codigo_Lingua is absent, so its key stands at the end without an
        // equals sign.
        QTest::newRow("current account, own path, bare language key")
            << u"account"_s << debtRow
            << u"https://print.example.pt/current-account.aspx?Forma=PT_PT_CC.rpt&Output=PDF&Tipo=%25&Sessao=+S1+"
               u"&Empresa=DEMO1&Utilizador=ana&Entidade=C0001&Inicio=2026-01-01&Fim=2026-03-31&Moeda=EUR&Morada=%25"
               u"&Codigo_Lingua"_s;
        QTest::newRow("fiscal, root path becomes the login page")
            << u"fiscal"_s << fiscalRow
            << u"https://print.example.pt/login.aspx?m=fiscal-document&d=7101&s=S1&e=DEMO1&u=ana&p=PT&c=PT&r=EFATURA"_s;
        // Without a Documento, m is plain fiscal and d is left out altogether instead of standing
        // as a bare key. The path is kept because it is more than a slash.
        QTest::newRow("fiscal, no document, own path")
            << u"fiscal"_s
            << with(without(fiscalRow, {u"Documento"_s}), u"Servidor"_s, u"print.example.pt/efatura/r.aspx"_s)
            << u"https://print.example.pt/efatura/r.aspx?m=fiscal&s=S1&e=DEMO1&u=ana&p=PT&c=PT&r=EFATURA"_s;
        // A true Talao switches to a different parameter list: m and u are gone, t is the FS of
        // Tipo_Documento, and r is taken from Relatorio_Documento, so TALAO replaces EFATURA.
        QTest::newRow("fiscal ticket with a document report")
            << u"fiscal"_s
            << with(with(with(fiscalRow, u"Talao"_s, u"TRUE"_s), u"Relatorio_Documento"_s, u"TALAO"_s),
                    u"Tipo_Documento"_s, u"FS"_s)
            << u"https://print.example.pt/login.aspx?s=S1&e=DEMO1&t=FS&d=7101&p=PT&c=PT&r=TALAO"_s;
    }
    void addresses()
    {
        QFETCH(QString, kind);
        QFETCH(Pairs, row);
        QFETCH(QString, expected);
        const VelmoraRow r = rowOf(row);
        // The last branch is the fallback, so a new or misspelt kind in the data would be tested
        // as fiscal.
        const QUrl url = kind == u"document"_s  ? documentPrintUri(r)
                         : kind == u"debt"_s    ? debtPrintUri(r)
                         : kind == u"account"_s ? currentAccountPrintUri(r)
                                                : fiscalPrintUri(r);
        // Compares the encoded form because toString() would otherwise decode some characters for
        // display, and the escaping is what these rows check.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }

    void addressErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Pairs>("row");
        QTest::addColumn<QString>("error");
        const QString invalid = u"Servidor de impressão HTTPS inválido."_s;
        // Six addresses for three kinds give 18 rows. In turn they have a plain http scheme, a
        // user name and password, an empty query, a fragment, no text at all, and no host.
        for (const QString &address : {u"http://print.example.pt/doc.aspx"_s, u"https://ana:pw@print.example.pt/"_s,
                                       u"https://print.example.pt/doc.aspx?"_s, u"https://print.example.pt/doc#top"_s,
                                       u""_s, u"https:///doc.aspx"_s})
            for (const QString &kind : {u"document"_s, u"debt"_s, u"fiscal"_s})
                QTest::addRow("%s %s", qPrintable(kind), qPrintable(address))
                    << kind
                    << with(kind == u"document"_s ? documentRow
                            : kind == u"debt"_s   ? debtRow
                                                  : fiscalRow,
                            u"Servidor"_s, address)
                    << invalid;
        // Relatorio is missing and the scheme is wrong at once; the address error has to win.
        QTest::newRow("address checked before fields")
            << u"document"_s << with(without(documentRow, {u"Relatorio"_s}), u"Servidor"_s, u"http://x.pt"_s)
            << invalid;
        QTest::newRow("document: Relatorio before Sessao")
            << u"document"_s << without(documentRow, {u"Relatorio"_s, u"Sessao"_s})
            << u"Resposta de impressão incompleta: Relatorio."_s;
        QTest::newRow("debt: Pais before Morada")
            << u"debt"_s << without(debtRow, {u"Morada"_s, u"Pais"_s}) << u"Resposta de impressão incompleta: Pais."_s;
        QTest::newRow("current account needs Pais too")
            << u"account"_s << without(debtRow, {u"Pais"_s}) << u"Resposta de impressão incompleta: Pais."_s;
        QTest::newRow("fiscal: blank language") << u"fiscal"_s << with(fiscalRow, u"Codigo_Lingua"_s, u" "_s)
                                                << u"Resposta de impressão incompleta: Codigo_Lingua."_s;
        // Talao is read trimmed, and 1 counts as true like TRUE in addresses_data(). A ticket then
        // needs Relatorio_Documento, whose absence has a message of its own.
        QTest::newRow("fiscal ticket without its document report")
            << u"fiscal"_s << with(fiscalRow, u"Talao"_s, u" 1 "_s)
            << u"O servidor não devolveu o relatório do documento."_s;
    }
    void addressErrors()
    {
        QFETCH(QString, kind);
        QFETCH(Pairs, row);
        QFETCH(QString, error);
        const VelmoraRow r = rowOf(row);
        // The address itself is thrown away. A builder that accepts the row leaves failureOf()
        // with an empty string, which does not match and fails the row.
        QCOMPARE(failureOf([&] {
                     kind == u"document"_s  ? documentPrintUri(r)
                     : kind == u"debt"_s    ? debtPrintUri(r)
                     : kind == u"account"_s ? currentAccountPrintUri(r)
                                            : fiscalPrintUri(r);
                 }),
                 error);
    }

    // The frame page escapes its source; only an https address with a host is framed.
    void previewPage()
    {
        // An ampersand and quotes could end or distort an HTML attribute. The expected source
        // shows the ampersand and the slashes as entities and the quotes as %22.
        const QUrl url(u"https://print.example.pt/doc.aspx?s=1&e=\"2\""_s);
        const QString html = documentPreviewHtml(url);
        QVERIFY(html.startsWith(u"<!doctype html>"_s));
        QVERIFY(html.contains(
            u"<iframe title=\"PDF\" src=\"https:&#47;&#47;print.example.pt&#47;doc.aspx?s=1&amp;e=%222%22\">"_s));
        QVERIFY(html.contains(u"html,body{margin:0;width:100%;height:100%;overflow:hidden}"_s));
        QVERIFY(!html.contains(u"<script"_s));
        for (const QString &bad : {u"http://print.example.pt/"_s, u"https://u:p@print.example.pt/"_s,
                                   u"file:///etc/passwd"_s, u"javascript:alert(1)"_s})
            QCOMPARE(failureOf([&] { documentPreviewHtml(QUrl(bad)); }), u"Servidor de impressão HTTPS inválido."_s);
    }

    // The browser gets only checked addresses; a refusal or no component is the browser error.
    void openInBrowser()
    {
        const QString refused = u"Não foi possível abrir o navegador para a impressão."_s;
        QCOMPARE(failureOf(openPrintUri(QUrl(u"https://print.example.pt/a"_s))), refused); // no component
        FakeComponents fakes = installFakeComponents();
        QCOMPARE(failureOf(openPrintUri(QUrl(u"https://print.example.pt/a?x=1"_s))), QString());
        QCOMPARE(fakes.urlOpener->opened, QList<QUrl>{QUrl(u"https://print.example.pt/a?x=1"_s)});
        for (const QString &bad : {u"http://print.example.pt/a"_s, u"https://u@print.example.pt/a"_s,
                                   u"file:///tmp/x.pdf"_s, u"mailto:a@b.pt"_s})
            QCOMPARE(failureOf(openPrintUri(QUrl(bad))), refused);
        // Still the single address from the successful call, so the refused ones were stopped
        // before the opener.
        QCOMPARE(fakes.urlOpener->opened.size(), 1);
        fakes.urlOpener->answer = false;
        QCOMPARE(failureOf(openPrintUri(QUrl(u"https://print.example.pt/b"_s))), refused);
        fakes.urlOpener->fail = true;
        QCOMPARE(failureOf(openPrintUri(QUrl(u"https://print.example.pt/c"_s))), refused);
    }

    // The check takes the text as it stands, so a leading space or a joined pair is refused;
    // documentEmailRecipients() does the trimming.
    void singleEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << u"ana@cafe.pt"_s << true;
        QTest::newRow("sub-domain, plus") << u"a.b+c@mail.cafe.co.uk"_s << true;
        QTest::newRow("leading space") << u" ana@cafe.pt"_s << false;
        QTest::newRow("no dot after @") << u"ana@cafe"_s << false;
        QTest::newRow("two joined by ;") << u"a@b.pt;c@d.pt"_s << false;
        QTest::newRow("two @") << u"a@b@c.pt"_s << false;
        QTest::newRow("angle brackets") << u"<a@b.pt>"_s << false;
        // The at sign and domain are 8 characters, so 246 + 8 = 254 is the longest text accepted;
        // the next row has 247 + 8 = 255.
        QTest::newRow("exactly 254") << u"a"_s.repeated(246) + u"@cafe.pt"_s << true;
        QTest::newRow("255") << u"a"_s.repeated(247) + u"@cafe.pt"_s << false;
    }
    void singleEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isSingleDocumentEmail(text), valid);
    }

    void emailsInRows()
    {
        // Telefone is not searched although it holds an address, while Numero counts when its text
        // is one. The Mail field mixes semicolons, commas and an empty part.
        const VelmoraRows rows{
            {{u"E_Mail_Utilizador"_s, u"Ana@Cafe.pt"_s}, {u"Telefone"_s, u"x@y.pt"_s}},
            {{u"Mail"_s, u"ana@cafe.pt; rui@cafe.pt ,, joao@cafe.pt"_s}, {u"Numero"_s, u"+351 912 000 000"_s}},
            {{u"EmailFaturacao"_s, u"contas@cafe.pt"_s}, {u"Numero"_s, u"geral@cafe.pt"_s}},
        };
        QCOMPARE(_emailsInRows(rows), (QStringList{u"Ana@Cafe.pt"_s, u"rui@cafe.pt"_s, u"joao@cafe.pt"_s,
                                                   u"contas@cafe.pt"_s, u"geral@cafe.pt"_s}));
        // Here each entry is one address: it is trimmed, then dropped if empty, malformed or
        // already present in another letter case, which leaves two of five.
        QCOMPARE(documentEmailRecipients({u" a@b.pt "_s, u""_s, u"A@B.PT"_s, u"bad"_s, u"c@d.pt"_s}),
                 (QStringList{u"a@b.pt"_s, u"c@d.pt"_s}));
    }

    // The documents are cleaned, sent once, and the send counts only on the full echo.
    void sendEmail()
    {
        server->setHandler(u"Document.Email.Send"_s, [](const FakeSoapRequest &r) { return echo(r); });
        // The list loses its space and its second 12, so the request asks for "12,34" and the
        // echo's Quantidade has to be 2.
        QCOMPARE(failureOf(sendDocumentEmail(u"12, 34,12"_s, execute(), u"ana@cafe.pt"_s)), QString());
        const auto sent = server->requestsFor(u"Document.Email.Send"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().fields,
                 (QList<QPair<QString, QString>>{
                     {u"Documentos"_s, u"12,34"_s}, {u"Endereco"_s, u"ana@cafe.pt"_s}, {u"Origem"_s, u"Documento"_s}}));
        QCOMPARE(sent.first().job.value(u"Query"_s), QString());

        // A leading zero, an empty list, a wrong separator, a gap and a sign each make the whole
        // list invalid. loadFiscalEmailRecipients(), by contrast, skips a gap.
        for (const QString &bad : {u"012"_s, u""_s, u"12;13"_s, u"12,,13"_s, u"-4"_s})
            QCOMPARE(failureOf(sendDocumentEmail(bad, execute(), u"ana@cafe.pt"_s)),
                     u"Pedido Velmora inválido. [INVALID_REQUEST]"_s);
        QCOMPARE(failureOf(sendDocumentEmail(u"12"_s, execute(), u" ana@cafe.pt"_s)),
                 u"Pedido Velmora inválido. [INVALID_REQUEST]"_s);
        QCOMPARE(server->requestsFor(u"Document.Email.Send"_s).size(), 1);

        // A partial echo is no confirmation.
        server->setHandler(u"Document.Email.Send"_s, [](const FakeSoapRequest &r) { return echo(r, u"1"_s); });
        // Two documents were asked for and Quantidade says 1, so the send does not count as done
        // although Enviado is 1 and the other fields match.
        QCOMPARE(failureOf(sendDocumentEmail(u"12,34"_s, execute(), u"ana@cafe.pt"_s)),
                 u"O servidor não respondeu. [SERVICE_ERROR]"_s);
        server->setHandler(u"Document.Email.Send"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Enviado"_s, u"1"_s}}});
        });
        QCOMPARE(failureOf(sendDocumentEmail(u"12"_s, execute(), u"ana@cafe.pt"_s)),
                 u"O servidor não respondeu. [SERVICE_ERROR]"_s);
        server->setHandler(u"Document.Email.Send"_s,
                           [](const FakeSoapRequest &) { return FakeSoapReply::fault(u"SMTP down"_s); });
        QVERIFY(!failureOf(sendDocumentEmail(u"12"_s, execute(), u"ana@cafe.pt"_s)).isEmpty());
    }

    // Customer, then each contact's methods in contact order, the user last; one per address.
    void documentRecipients()
    {
        server->setHandler(u"Document.Read"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"Documento"_s, r.job.value(u"Query"_s)}, {u"Entidade"_s, u" C7 "_s}}});
        });
        server->setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"C7"_s}, {u"Email"_s, u"Geral@Cafe.pt"_s}}});
        });
        // The address in the first contact's own row must not be used: a contact adds only its
        // methods. The second contact has a blank number and is skipped without a query.
        server->setHandler(u"Entity.Contact.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Contacto"_s, u"2"_s}, {u"Email"_s, u"ignored@cafe.pt"_s}},
                                        {{u"Contacto"_s, u" "_s}},
                                        {{u"Contacto"_s, u"1"_s}}});
        });
        server->setHandler(u"Entity.ContactMethod.Query"_s, [](const FakeSoapRequest &r) {
            const QString q = r.job.value(u"Query"_s);
            FakeSoapReply reply =
                FakeSoapReply::rows({{{u"Numero"_s, q.endsWith(u"|2"_s) ? u"rui@cafe.pt"_s : u"geral@cafe.pt"_s}},
                                     {{u"Numero"_s, u"912345678"_s}}});
            // The first contact answers last: the order stays the contacts' order.
            if (q.endsWith(u"|2"_s)) {
                reply.mode = FakeSoapReply::Mode::Delay;
                reply.delayMs = 300;
            }
            return reply;
        });
        // A blank entity makes the loader read the document first to find the customer.
        const QStringList recipients =
            vlRun(loadDocumentEmailRecipients(u"55"_s, u" "_s, query(), u"demo@velmora.pt"_s));
        // Contact 1's address equals the customer's apart from letter case, so it appears once, in
        // the customer's spelling.
        QCOMPARE(recipients, (QStringList{u"Geral@Cafe.pt"_s, u"rui@cafe.pt"_s, u"demo@velmora.pt"_s}));
        QCOMPARE(server->requestsFor(u"Entity.Read"_s).first().job.value(u"Query"_s), u"C7"_s);
        QStringList methodQueries;
        for (const auto &r : server->requestsFor(u"Entity.ContactMethod.Query"_s))
            methodQueries.append(r.job.value(u"Query"_s));
        QCOMPARE(methodQueries, (QStringList{u"C7|2"_s, u"C7|1"_s}));

        // No customer: nothing more is read.
        server->clearRequests();
        server->setHandler(u"Document.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        QCOMPARE(failureOf([&] { vlRun(loadDocumentEmailRecipients(u"55"_s, QString(), query(), QString())); }),
                 u"O servidor não devolveu a entidade do documento."_s);
        QCOMPARE(server->requestsFor(u"Entity.Read"_s).size(), 0);

        // One failing read fails the load.
        server->setHandler(u"Entity.Contact.Query"_s,
                           [](const FakeSoapRequest &) { return FakeSoapReply::fault(u"boom"_s); });
        QVERIFY(
            !failureOf([&] { vlRun(loadDocumentEmailRecipients(u"55"_s, u"C7"_s, query(), QString())); }).isEmpty());
    }

    // Per record the user's address first; a customer read once; entity "0" adds only the user.
    void fiscalRecipients()
    {
        server->setHandler(u"Fiscal.Document.Print.Query"_s, [](const FakeSoapRequest &r) {
            const QString d = r.field(u"Documento"_s);
            const QString entity = d == u"3"_s ? u"0"_s : u"C1"_s;
            return FakeSoapReply::rows({{{u"Entidade"_s, entity}, {u"E_Mail_Utilizador"_s, u"user" + d + u"@v.pt"_s}}});
        });
        server->setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Email"_s, u"cliente@c1.pt"_s}}});
        });
        server->setHandler(u"Entity.Contact.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // The handler reads the number from a field, so the fiscal query sends it there besides
        // the query text; other actions get the text alone.
        const DocumentQuery fiscal = [s = QPointer<VelmoraService>(service)](QString action, QString text) {
            VelmoraExecuteOptions options = VelmoraExecuteOptions().withQuery(text);
            if (action == u"Fiscal.Document.Print.Query"_s)
                options = options.withFields({{u"Documento"_s, text}});
            return s->execute(signedIn(), std::move(action), options);
        };
        // Reads as 1, 3, 2: the gap and the second 1 are dropped and the order kept. Documento 9
        // is not used because Documentos has numbers.
        const VelmoraRow row{{u"Documentos"_s, u"1, 3,,1,2"_s}, {u"Documento"_s, u"9"_s}};
        // Record 1 gives its user and then the customer, record 3 just its user, and record 2 its
        // user, as the customer is already listed.
        QCOMPARE(vlRun(loadFiscalEmailRecipients(row, fiscal)),
                 (QStringList{u"user1@v.pt"_s, u"cliente@c1.pt"_s, u"user3@v.pt"_s, u"user2@v.pt"_s}));
        QCOMPARE(server->requestsFor(u"Fiscal.Document.Print.Query"_s).size(), 3);
        QCOMPARE(server->requestsFor(u"Entity.Read"_s).size(), 1);

        QCOMPARE(failureOf([&] {
                     vlRun(loadFiscalEmailRecipients(VelmoraRow{{u"Documentos"_s, u" , "_s}}, fiscal));
                 }),
                 u"O servidor não devolveu o documento."_s);
        // A blank entity is an error, unlike "0", which is a valid answer.
        server->setHandler(u"Fiscal.Document.Print.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u" "_s}}});
        });
        QCOMPARE(failureOf([&] {
                     vlRun(loadFiscalEmailRecipients(VelmoraRow{{u"Documento"_s, u"4"_s}}, fiscal));
                 }),
                 u"O servidor não devolveu a entidade do documento."_s);
    }

    void financeRules_data()
    {
        QTest::addColumn<Pairs>("row");
        QTest::addColumn<bool>("printable");
        QTest::addColumn<QString>("key");
        QTest::newRow("document") << Pairs{{u"Documento"_s, u" 123 "_s}} << true << u"123"_s;
        // A ticket is judged by Talao, so a Documento of 0 does not matter. The prefix keeps the
        // key of ticket 15 apart from that of document 15.
        QTest::newRow("ticket") << Pairs{{u"Origem"_s, u" Talao "_s}, {u"Talao"_s, u"15"_s}, {u"Documento"_s, u"0"_s}}
                                << true << u"Talao:15"_s;
        // More digits than a 64-bit integer holds, so the number has to be checked and kept as
        // text.
        QTest::newRow("25 digits") << Pairs{{u"Documento"_s, u"1234567890123456789012345"_s}} << true
                                   << u"1234567890123456789012345"_s;
        QTest::newRow("zero") << Pairs{{u"Documento"_s, u"0"_s}} << false << u"0"_s;
        QTest::newRow("empty") << Pairs{} << false << QString();
        QTest::newRow("not a number") << Pairs{{u"Documento"_s, u"12a"_s}} << false << u"12a"_s;
        QTest::newRow("negative") << Pairs{{u"Documento"_s, u"-5"_s}} << false << u"-5"_s;
        QTest::newRow("system record") << Pairs{{u"Documento"_s, u"9"_s}, {u"Sistema"_s, u" TRUE"_s}} << false
                                       << u"9"_s;
    }
    void financeRules()
    {
        QFETCH(Pairs, row);
        QFETCH(bool, printable);
        QFETCH(QString, key);
        QCOMPARE(financeDocumentCanPrint(rowOf(row)), printable);
        QCOMPARE(financePrintKey(rowOf(row)), key);
    }

    void currentAccount()
    {
        // Debits add and credits subtract. The first amount has a space between thousands and a
        // decimal comma, the fourth a decimal point; an empty or absent amount counts as nothing.
        const VelmoraRows input{{{u"Valor_Debito"_s, u"1 234,5"_s}, {u"Valor_Credito"_s, u""_s}},
                                {{u"Valor_Credito"_s, u"2000"_s}},
                                {{u"Valor_Debito"_s, u"-0,0001"_s}},
                                {{u"Valor_Debito"_s, u"765.5001"_s}},
                                {{u"Valor_Debito"_s, u"99999999999999999999.9999"_s}}};
        const VelmoraRows rows = currentAccountRows(input);
        QStringList subtotals;
        for (const VelmoraRow &row : rows)
            subtotals.append(row.value(u"Subtotal"_s));
        // Step by step: 0 + 1234.5 = 1234.5; less 2000 = -765.5; less 0.0001 = -765.5001; plus
        // 765.5001 = 0. The last amount has more digits than a double keeps, so the sum needs
        // exact decimals.
        QCOMPARE(subtotals, (QStringList{u"1234.5000"_s, u"-765.5000"_s, u"-765.5001"_s, u"0.0000"_s,
                                         u"99999999999999999999.9999"_s}));
        QVERIFY(!input.first().contains(u"Subtotal"_s));
        // Two points, five decimals, letters, a comma with nothing after it, and a double sign.
        // Each stands in the second row, so one unreadable amount fails the whole account.
        for (const QString &bad : {u"1.5.0"_s, u"12,34567"_s, u"abc"_s, u"1,"_s, u"--1"_s})
            QCOMPARE(failureOf([&] {
                         currentAccountRows({{{u"Valor_Debito"_s, u"1"_s}}, {{u"Valor_Credito"_s, bad}}});
                     }),
                     u"Valor monetário inválido na conta corrente"_s);
    }

    void fiscalTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // "Fim" is first looked up as the catalogue's longer "Data fim"; the view's own table
        // serves a language the catalogue lacks.
        QTest::newRow("German end, the catalogue's longer text") << u"Fim"_s << u"de-DE"_s << u"Enddatum"_s;
        QTest::newRow("Portuguese end, the catalogue's longer text") << u"Fim"_s << u"pt-PT"_s << u"Data fim"_s;
        QTest::newRow("Italian end, the catalogue's longer text") << u"Fim"_s << u"it-IT"_s << u"Data fine"_s;
        QTest::newRow("Dutch from the catalogue")
            << u"NFe não finalizadas"_s << u"nl-NL"_s << u"Niet-definitieve NFe"_s;
        QTest::newRow("Irish all") << u"Todos"_s << u"ga-IE"_s << u"Gach ceann"_s;
        QTest::newRow("unknown language, English") << u"Erro"_s << u"ja-JP"_s << u"Error"_s;
        // The expected text is looked up in the catalogue instead of written out, so the row
        // checks where the text comes from and not its wording.
        QTest::newRow("catalogue first") << u"Entidade"_s << u"en-GB"_s
                                         << vlTr(u"Entidade"_s, {.languageCode = u"en-GB"_s, .values = {}});
        QTest::newRow("French amount label") << u"Valor Doc."_s << u"fr-FR"_s << u"TTC"_s;
        QTest::newRow("configuration, Catalan")
            << u"A configuração fiscal deste servidor está incompleta."_s << u"ca-ES"_s
            << u"La configuració fiscal d’aquest servidor és incompleta."_s;
    }
    void fiscalTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(fiscalText(text, code), expected);
    }

    // French has a label of its own for this amount; for another language, or a label that is not
    // an amount, the plain catalogue text must come back.
    void amountLabels()
    {
        QCOMPARE(documentAmountLabel(u"Débito"_s, u"fr-FR"_s), u"Débit HT"_s);
        QCOMPARE(documentAmountLabel(u"Débito"_s, u"en-GB"_s),
                 vlTr(u"Débito"_s, {.languageCode = u"en-GB"_s, .values = {}}));
        QCOMPARE(documentAmountLabel(u"Estado"_s, u"fr-FR"_s),
                 vlTr(u"Estado"_s, {.languageCode = u"fr-FR"_s, .values = {}}));
    }
};

// These tests need an event loop but no widgets, so a core application is enough. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDocumentPrint)
#include "tst_document_print.moc"
