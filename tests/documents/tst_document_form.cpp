// The commercial-document form against the stateful fake back-office over TLS: what it reads
// when it opens and in which order, its first values, the header's dates, the server values,
// the lines and totals, the save's request byte for byte, finalising with the A4 preview and
// the payment's doubt.
#include "document_form_fixture.h"
#include "language_check.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include "documents/document_form_state.h"
#include "documents/document_form_values.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/document_line_dialog.h"
#include "documents/ui/document_preview_dialog.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/ui/vl_snack_bar.h"
#include "workspace/ui/vl_document_search_dialog.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
namespace V = VlDocumentValues;

namespace {

using DocumentTest::document57;
using DocumentTest::rowOf;

// Turns the compact text of a data row into the rows a fake reply is built from. Skipping empty
// parts makes an empty text give no rows at all, which is how the tables below describe a server
// that answers without data. "Entidade=12|Dias=30;Entidade=12|Dias=30" gives two rows of two
// fields each.
QList<FakeRow> rowsOf(const QString &encoded)
{
    // "k=v|k=v;k=v": rows separated by ";", fields by "|".
    QList<FakeRow> rows;
    for (const QString &row : encoded.split(u';', Qt::SkipEmptyParts)) {
        FakeRow fields;
        // The value is everything after the first "=", so it may hold further "=" signs. It isn't
        // trimmed either: "Dias= " gives a value of one space, which the blank-days case relies
        // on. A pair without "=" becomes a field with an empty value.
        for (const QString &pair : row.split(u'|'))
            fields.append({pair.section(u'=', 0, 0), pair.section(u'=', 1)});
        rows.append(fields);
    }
    return rows;
}

// Builds a reply that arrives normally but carries a refusal in its single row, as opposed to a
// broken connection. Erro set to 1 marks it as an error, and the code decides how the form reacts:
// SESSION_INVALID, for instance, must end the session.
FakeSoapReply errorRow(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}});
}

// Holds back any reply by the given milliseconds, so that a test can act while a request is on its
// way. The reply is taken by value, so a temporary can be passed in. Delay replaces the mode it
// had, so one reply can't be both late and, say, cut off.
FakeSoapReply delayed(FakeSoapReply reply, int ms)
{
    reply.mode = FakeSoapReply::Mode::Delay;
    reply.delayMs = ms;
    return reply;
}

// Used in two ways: as the filter that tells lookups from the form's other requests, and as the
// exact sequence those lookups must follow.
const QStringList kLookupOrder = DocumentTest::openingLookups();

} // namespace

// The tests drive the form at two levels. Some work on VlDocumentFormState alone, running its
// tasks to the end with vlRun() or holding a started task to act while it is pending. Others show
// the whole dialog, wait for its reads, call renderNow() and then look widgets up by object name.
// Widgets are best looked up again after a redraw, since a redraw may replace them.
class TestDocumentForm : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    // A form on document 57 with its reads done.
    std::unique_ptr<VlDocumentFormState> openDocument57()
    {
        // False marks an existing document, so the row needs only its number and the rest comes
        // from the server once open() has run.
        auto state = std::make_unique<VlDocumentFormState>(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        state->open();
        // Waits up to five seconds for several independent reads, because open() returns before
        // they are done. On a timeout the function returns null, so every caller has to check the
        // pointer before using the state.
        const bool ready = QTest::qWaitFor(
            [&] {
                // The header, the date and the context row show that answers were applied. The tax
                // queries are counted as requests received by the server, and two of them are
                // awaited so that a later clearRequests() or request count isn't disturbed by a
                // straggler from opening.
                return state->companyHeader().has_value() && !state->value(u"Data"_s).isEmpty() &&
                       !state->contextRows().isEmpty() && server.requestsFor(u"Document.Tax.Query"_s).size() >= 2;
            },
            5000);
        return ready ? std::move(state) : nullptr;
    }

    // Lists, in order of arrival, the requests that belong to the lookup table.
    // Entity.Address.Query serves both the company's addresses, asked for entity 0, and a
    // customer's, so only the former counts here. Without that exception the customer's read would
    // appear as an extra lookup and break the order check.
    QStringList lookupActions() const
    {
        QStringList actions;
        for (const FakeSoapRequest &r : server.requests())
            if (kLookupOrder.contains(r.action()) &&
                !(r.action() == u"Entity.Address.Query"_s && r.job.value(u"Query"_s) != u"0"_s))
                actions.append(r.action());
        return actions;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The start function reports trouble as text and success as an empty text, so the reason
        // is printed if the server can't be started. A failure here makes Qt Test skip all the
        // test functions.
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Qt Test runs this before each test function and again before each data row, so every row of
    // a table gets its own set-up.
    void init() { setUpDocuments(); }

    // Also runs after a test that stopped at a failed check, since a failed QVERIFY or QCOMPARE
    // merely returns from the test function.
    void cleanup() { tearDownDocuments(); }

    // ---------------------------------------------------------------- opening

    void openingReadsLookupsOneAfterAnother()
    {
        // A slow first lookup: nothing else of the table goes out before it answers, while the
        // document and its sections are read alongside.
        server.failOn(u"Lookup.DocumentType"_s, 1, delayed(FakeSoapReply(), 1500));
        // Entidade is given beside the document number, so the customer is known from the row
        // before the document itself has been read.
        auto state = std::make_unique<VlDocumentFormState>(
            argsFor(rowOf({u"Documento"_s, u"57"_s, u"Entidade"_s, u"300"_s}), false));
        state->open();
        // (The reads go out on several connections at once, so they may reach the server in any order.)
        QTRY_VERIFY(server.requestsFor(u"Document.Read"_s).size() == 1 &&
                    server.requestsFor(u"Document.Line.Query"_s).size() == 1 &&
                    server.requestsFor(u"Document.Payment.Query"_s).size() == 1 &&
                    server.requestsFor(u"Document.Import.Query"_s).size() == 1 &&
                    server.requestsFor(u"Lookup.DocumentType"_s).size() == 1);
        // (The document's reload may have read its type's series meanwhile.)
        QStringList early = lookupActions();
        // The wait above has just seen the reads that run alongside, and the first lookup is still
        // held back by its 1500 ms. A second lookup in the list at this moment would therefore
        // mean that the table doesn't wait for the answer. The series read is removed because the
        // document's reload may send it on its own account.
        early.removeAll(u"Lookup.DocumentSeries"_s);
        QCOMPARE(early, QStringList{u"Lookup.DocumentType"_s});
        // The reload reads the type's series too; without it the table's order, one at a time.
        QTRY_COMPARE_WITH_TIMEOUT(lookupActions().size(), kLookupOrder.size() + 1, 5000);
        const QStringList actions = lookupActions();
        // One read comes from the table itself and one from the document's reload. The server
        // can't tell them apart, which is why the order is checked by trying each of them below.
        QCOMPARE(actions.count(u"Lookup.DocumentSeries"_s), 2);
        bool inOrder = false;
        // Takes out one series read at a time and accepts the sequence if what remains is exactly
        // the expected order. If the table is A, B, S, C and the server saw A, S, B, S, C,
        // removing the second entry gives A, B, S, C and passes, whereas removing the fourth gives
        // A, S, B, C and doesn't. One fitting removal is enough.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QStringList without = actions;
            without.removeAt(i);
            inOrder = inOrder || (actions.at(i) == u"Lookup.DocumentSeries"_s && without == kLookupOrder);
        }
        QVERIFY2(inOrder, qPrintable(actions.join(u", "_s)));
        // The series of the type at sending, the company addresses of entity 0, no language code.
        QCOMPARE(server.requestsFor(u"Lookup.DocumentSeries"_s).first().job.value(u"Query"_s), u"FT"_s);
        // Every address query, the company's and the customer's alike, must repeat its entity in
        // Entidade and send no other field. Comparing the whole list catches an added field as
        // well as a wrong value.
        for (const FakeSoapRequest &r : server.requestsFor(u"Entity.Address.Query"_s)) {
            const QString entity = r.job.value(u"Query"_s);
            QCOMPARE(r.fields, (QList<QPair<QString, QString>>{{u"Entidade"_s, entity}}));
        }
        for (const FakeSoapRequest &r : server.requests())
            QVERIFY2(!r.hasField(u"Codigo_Lingua"_s), qPrintable(r.action()));
        // The company header depends on answers that may still be outstanding when the last lookup
        // request has been counted, so it is awaited separately.
        QTRY_VERIFY(state->companyHeader().has_value());
        QCOMPARE(state->lookups().paymentAccounts.size(), 2); // Kind "Account" only
        QCOMPARE(V::plainHeaderText(state->companyHeader()),
                 u"Velmora Demo Restaurante\nRua da Sé 12\n4000-123 Porto\nNIF 501 234 567"_s);
        QCOMPARE(state->customerAddresses().size(), 2);
        QCOMPARE(state->addressMap().value(u"1"_s), u"Rua do Comércio, 45, 7000-646, Évora, Portugal"_s);
        // Lines, totals and series from the server.
        QTRY_COMPARE(state->lines().size(), 2);
        // Total keeps the server's own writing with a point, while Duplicata_Valor is derived from
        // it and rewritten with a comma. The two texts therefore differ although the amount is the
        // same.
        QCOMPARE(state->value(u"Total"_s), u"25.87"_s);
        QCOMPARE(state->value(u"Duplicata_Valor"_s), u"25,87"_s);
        QCOMPARE(state->value(u"Serie"_s), u"A"_s);
    }

    void openingValues_data()
    {
        // Each row gives the fields the form is opened with, whether the document is new, and the
        // values expected straight after construction. Dates in this file rest on 2026-12-15 being
        // today: new documents start on it and customerDocumentToday() returns it.
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QStringList>("expected"); // key, value pairs
        // A new document dates itself, its due date, its instalments and its payment today, starts
        // as "Aberto" in EUR and shows its amounts as "0,00" and not blank. The name passed in is
        // kept.
        QTest::newRow("new with only Entidade and Nome")
            << QStringList{u"Entidade"_s, u"300"_s, u"Nome"_s, u"Padaria"_s} << true
            << QStringList{u"Data"_s,
                           u"2026-12-15"_s,
                           u"Data_Vencimento"_s,
                           u"2026-12-15"_s,
                           u"Estado"_s,
                           u"Aberto"_s,
                           u"Moeda"_s,
                           u"EUR"_s,
                           u"Duplicata_Inicio"_s,
                           u"2026-12-15"_s,
                           u"Duplicata_Quantidade"_s,
                           u"2"_s,
                           u"Duplicata_Espacamento"_s,
                           u"15"_s,
                           u"Duplicata_Protesto"_s,
                           u"4"_s,
                           u"Pagamento_Data"_s,
                           u"2026-12-15"_s,
                           u"Sub_Total"_s,
                           u"0,00"_s,
                           u"IVA_Total"_s,
                           u"0,00"_s,
                           u"Total"_s,
                           u"0,00"_s,
                           u"Duplicata_Valor"_s,
                           u"0,00"_s,
                           u"Nome"_s,
                           u"Padaria"_s};
        // The defaults of a new document must not leak into an existing one: the fields not yet
        // read stay empty, so nothing invented is shown while the server's values are on their
        // way.
        QTest::newRow("existing without dates") << QStringList{u"Documento"_s, u"57"_s} << false
                                                << QStringList{u"Data"_s,   QString(), u"Data_Vencimento"_s, QString(),
                                                               u"Estado"_s, QString(), u"Documento"_s,       u"57"_s};
        // A key that is present but empty counts as an answer. Data stays blank instead of falling
        // back to today, while Data_Vencimento, for which the row has no key, still gets the
        // default.
        QTest::newRow("new with an empty Data_Documento")
            << QStringList{u"Entidade"_s, u"300"_s, u"Data_Documento"_s, QString()} << true
            << QStringList{u"Data"_s, QString(), u"Data_Vencimento"_s, u"2026-12-15"_s};
        // The row may come from lists that name the same thing differently. Tipo_Documento beats
        // Tipo, Numero fills Documento, Cliente fills Nome and Valor fills Total. Total keeps the
        // grouped "1.234,56", but Duplicata_Valor loses the thousands separator and becomes
        // "1234,56".
        QTest::newRow("Tipo_Documento over Tipo, Numero and Cliente")
            << QStringList{u"Tipo_Documento"_s, u"FT"_s,   u"Tipo"_s,  u"OR"_s,      u"Numero"_s, u"12"_s,
                           u"Cliente"_s,        u"Café"_s, u"Valor"_s, u"1.234,56"_s}
            << false << QStringList{u"Tipo"_s,  u"FT"_s,       u"Documento"_s,       u"12"_s,     u"Nome"_s, u"Café"_s,
                                    u"Total"_s, u"1.234,56"_s, u"Duplicata_Valor"_s, u"1234,56"_s};
    }
    void openingValues()
    {
        QFETCH(QStringList, row);
        QFETCH(bool, isNew);
        QFETCH(QStringList, expected);
        // The state is built but never opened, so what is compared comes from the constructor
        // alone.
        VlDocumentFormState state(argsFor(rowOf(row), isNew));
        // All keys exist from the start, in a fixed order, whatever the row contained. The number
        // is pinned because finaliseClosesPrintsAndLeaves() counts the fields of its request
        // against the same 107.
        QCOMPARE(state.fields().keys(), V::fieldKeys());
        QCOMPARE(V::fieldKeys().size(), 107);
        // Walks the flat list two entries at a time, key then value. The bound on i + 1 keeps a
        // key without a value from being read past the end.
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            QCOMPARE(state.value(expected.at(i)), expected.at(i + 1));
        // Construction alone must not reach the server; requests are left to open() and the later
        // actions.
        QVERIFY(server.requests().isEmpty());
    }

    // ---------------------------------------------------------------- header: dates and "Hoje"

    void customerDocumentToday_data()
    {
        // The due column holds either the expected due date or the expected error text, and
        // requests tells how far the calculation got: 0 when the code is refused at once, 1 after
        // the customer was read, 2 when a payment term was needed as well.
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("entityRows");
        QTest::addColumn<QString>("termRows");
        QTest::addColumn<QString>("due"); // a date, else the error text
        QTest::addColumn<int>("requests");
        const QString identity = u"Não foi possível confirmar a identidade."_s;
        const QString invalid = u"Resposta inválida"_s;
        // A customer code has to be a positive whole number. Zero, a negative number, "12a" and a
        // blank are refused before anything is sent, hence no requests in these four rows.
        QTest::newRow("0") << u"0"_s << QString() << QString() << identity << 0;
        QTest::newRow("-5") << u"-5"_s << QString() << QString() << identity << 0;
        QTest::newRow("12a") << u"12a"_s << QString() << QString() << identity << 0;
        QTest::newRow("blank") << u" "_s << QString() << QString() << identity << 0;
        // Two rows for one customer are refused even though they agree, because the identity has
        // to be confirmed by exactly one row.
        QTest::newRow("two rows") << u"12"_s << u"Entidade=12|Dias=30;Entidade=12|Dias=30"_s << QString() << identity
                                  << 1;
        // A single row isn't enough either: it must carry the code that was asked for, and 13
        // doesn't answer a question about 12.
        QTest::newRow("another code") << u"12"_s << u"Entidade=13|Dias=30"_s << QString() << identity << 1;
        // Days may be written with decimals as long as these are zero. 30 days from 2026-12-15 is
        // 2027-01-14: 16 days to the end of December and 14 more. "30,5" in the next row isn't a
        // whole number of days and is refused, not rounded.
        QTest::newRow("Dias 30,00") << u"12"_s << u"Entidade=12|Dias=30,00"_s << QString() << u"2027-01-14"_s << 1;
        QTest::newRow("Dias 30,5") << u"12"_s << u"Entidade=12|Dias=30,5"_s << QString() << invalid << 1;
        // The customer may be confirmed by Codigo instead of Entidade. Dias is blank and is passed
        // over, so Prazo_Dias supplies the 15 days that lead to 2026-12-30.
        QTest::newRow("Prazo_Dias 15") << u"12"_s << u"Codigo=12|Dias= |Prazo_Dias=15"_s << QString() << u"2026-12-30"_s
                                       << 1;
        // Zero is a valid number of days and means due today. It must not be taken for a missing
        // value, which is an error in the "no term" row.
        QTest::newRow("no days") << u"12"_s << u"Entidade=12|Dias=0"_s << QString() << u"2026-12-15"_s << 1;
        // Without days of its own the customer's term code is looked up. Of the two terms returned
        // only P30 matches, and its 30 days give 2027-01-14. The rows are matched by code, so
        // extra terms in the answer do no harm.
        QTest::newRow("P30 through the term")
            << u"12"_s << u"Entidade=12|Prazo_Pagamento=P30"_s
            << u"Codigo=P30|Prazo_Pagamento_Dias=30;Codigo=P60|Dias=60"_s << u"2027-01-14"_s << 2;
        // One row matches by Codigo and the other by Prazo_Pagamento. Both say 30 days, yet two
        // matches are ambiguous and the answer counts as invalid.
        QTest::newRow("two matching terms") << u"12"_s << u"Entidade=12|Prazo_Pagamento=P30"_s
                                            << u"Codigo=P30|Dias=30;Prazo_Pagamento=P30|Dias=30"_s << invalid << 2;
        // Neither days nor a term code: the calculation fails after the first answer, and no term
        // is looked up.
        QTest::newRow("no term") << u"12"_s << u"Entidade=12"_s << QString() << invalid << 1;
    }
    void customerDocumentToday()
    {
        QFETCH(QString, entity);
        QFETCH(QString, entityRows);
        QFETCH(QString, termRows);
        QFETCH(QString, due);
        QFETCH(int, requests);
        // The handlers capture the texts by value and rebuild their rows for each request, so they
        // don't depend on the lifetime of the test's locals.
        server.setHandler(u"Entity.Read"_s,
                          [entityRows](const FakeSoapRequest &) { return FakeSoapReply::rows(rowsOf(entityRows)); });
        server.setHandler(u"Lookup.PaymentTerm"_s,
                          [termRows](const FakeSoapRequest &) { return FakeSoapReply::rows(rowsOf(termRows)); });
        // The calculation is tested without a form: it needs only the function that sends
        // requests, which the arguments of any document provide.
        const VlDocumentFormArgs args = argsFor(rowOf({u"Documento"_s, u"57"_s}), false);
        QString answer;
        // Success and refusal end in the same variable, so one comparison serves both kinds of
        // row. Every refusal here, whether about identity or an invalid answer, must carry the
        // SERVICE_ERROR code.
        try {
            const auto dates = vlRun(V::customerDocumentToday(entity, args.execute));
            QCOMPARE(dates.first, u"2026-12-15"_s);
            answer = dates.second;
        } catch (const VelmoraException &e) {
            QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
            answer = e.text();
        }
        QCOMPARE(answer, due);
        QStringList sent;
        for (const FakeSoapRequest &r : server.requests())
            sent.append(r.action());
        // The count is compared as a whole and the actions are printed when it's wrong, which
        // shows at once which request was one too many.
        QVERIFY2(sent.size() == requests, qPrintable(sent.join(u", "_s)));
        if (requests > 0) {
            const FakeSoapRequest read = server.requestsFor(u"Entity.Read"_s).first();
            // All rows that reach the server ask for customer 12, and its code must travel both as
            // the job's query and as a field.
            QCOMPARE(read.job.value(u"Query"_s), u"12"_s);
            QCOMPARE(read.field(u"Entidade"_s), u"12"_s);
        }
        // The term is asked for by the customer's code P30, so the second request depends on the
        // first answer and can't go out in parallel.
        if (requests > 1)
            QCOMPARE(server.requestsFor(u"Lookup.PaymentTerm"_s).first().job.value(u"Query"_s), u"P30"_s);
    }

    // Starts "Hoje", edits the date while the customer's answer is still 300 ms away and checks
    // that the late answer doesn't overwrite the edit. A second press without an edit in between
    // then takes effect, which shows that the first was dropped because of the edit alone.
    void todayButtonDropsAnAnswerAfterAnEdit()
    {
        server.setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &) {
            return delayed(FakeSoapReply::rows({{{u"Entidade"_s, u"300"_s}, {u"Dias"_s, u"30"_s}}}), 300);
        });
        auto state = openDocument57();
        QVERIFY(state);
        QVERIFY(!state->_canSetDocumentToday()); // the main view
        // The header can be edited only in the complementary view, so "Hoje" becomes available
        // with tab 2 and is refused in the main one.
        state->setTabKey(2);
        QVERIFY(state->_canSetDocumentToday());
        // The task is kept and not awaited, so the edit on the next line happens between the
        // request and its answer. Waiting here already would leave nothing to drop.
        auto first = state->_setDocumentToday();
        state->setValue(u"Data"_s, u"2026-12-11"_s);
        vlRun(std::move(first));
        QCOMPARE(state->value(u"Data"_s), u"2026-12-11"_s);
        // The due date stays at 2027-01-09. Had the answer been used, its 30 days would have made
        // it 2027-01-14, so both dates are dropped together and not just the edited one.
        QCOMPARE(state->value(u"Data_Vencimento"_s), u"2027-01-09"_s);
        vlRun(state->_setDocumentToday());
        QCOMPARE(state->value(u"Data"_s), u"2026-12-15"_s);
        QCOMPARE(state->value(u"Data_Vencimento"_s), u"2027-01-14"_s);
        // A closed document offers no "Hoje".
        state->setValue(u"Estado"_s, u"FECHADO "_s);
        // The state was written "FECHADO " with capitals and a trailing space, so closed documents
        // are recognised regardless of case and surrounding blanks.
        QVERIFY(!state->_canSetDocumentToday());
    }

    void dateAndTimeRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString date = u"Use uma data válida (aaaa-mm-dd)"_s;
        const QString time = u"Use uma hora válida (hh:mm)"_s;
        // The format is right but the day doesn't exist, so the check has to go through the
        // calendar and not just the pattern. 2024-02-29 passes because 2024 is a leap year.
        QTest::newRow("2024-02-30") << u"date"_s << u"2024-02-30"_s << date;
        QTest::newRow("29/02/2024") << u"date"_s << u"29/02/2024"_s << date;
        // Blanks around a date are tolerated, whereas "2024-2-29" in the next row is refused:
        // month and day need two digits.
        QTest::newRow("2024-02-29") << u"date"_s << u" 2024-02-29 "_s << QString();
        QTest::newRow("2024-2-29") << u"date"_s << u"2024-2-29"_s << date;
        // The kind "required" runs the same date check with the required flag set. A blank then
        // gives "Obrigatório", while an optional date may stay empty.
        QTest::newRow("blank required") << u"required"_s << u" "_s << u"Obrigatório"_s;
        QTest::newRow("blank") << u"date"_s << QString() << QString();
        QTest::newRow("9:30") << u"time"_s << u"9:30"_s << time;
        QTest::newRow("24:00") << u"time"_s << u"24:00"_s << time;
        // Seconds are accepted although the message only mentions hh:mm. The hour needs two
        // digits, so "9:30" fails, and 24:00 isn't a time of day.
        QTest::newRow("09:30:15") << u"time"_s << u"09:30:15"_s << QString();
        QTest::newRow("23:59") << u"time"_s << u"23:59"_s << QString();
    }
    void dateAndTimeRules()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto error = kind == u"time"_s ? V::timeError(text) : V::dateError(text, kind == u"required"_s);
        // No error and an empty expected message are treated as the same thing.
        QCOMPARE(error.value_or(QString()), message);
    }

    // The pickers are more lenient than the field rules, since they only choose what to start
    // from. A day-first date, which dateError() refuses, is understood here, even with blanks
    // around the slashes.
    void pickers()
    {
        QCOMPARE(V::pickerDate(u"29/02/2024"_s), std::optional(QDate(2024, 2, 29)));
        QCOMPARE(V::pickerDate(u"29 / 02 / 2024"_s), std::optional(QDate(2024, 2, 29)));
        // A day that doesn't exist gives no value at all; it isn't moved to the nearest real date
        // such as 1 March.
        QVERIFY(!V::pickerDate(u"2024-02-30"_s));
        // Hour and minute are read separately. "14:5x" has a usable hour, so 14 is kept and only
        // the minute comes from the fallback time 9:41.
        QCOMPARE(V::pickerTime(u"14:5x"_s, QTime(9, 41)), (QPair<int, int>{14, 41}));
        // Without a colon nothing is taken from the text, not even the 14, and the whole fallback
        // 9:41 is used.
        QCOMPARE(V::pickerTime(u"14"_s, QTime(9, 41)), (QPair<int, int>{9, 41}));
    }

    // ---------------------------------------------------------------- server values

    void applyServerValues_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QStringList>("expected");
        // When the server sends the same amount under two names, Valor_Total wins and
        // Duplicata_Valor follows the amount that was chosen.
        QTest::newRow("Valor_Total over Total")
            << QStringList{u"Valor_Total"_s, u"10,00"_s, u"Total"_s, u"12"_s}
            << QStringList{u"Total"_s, u"10,00"_s, u"Duplicata_Valor"_s, u"10,00"_s};
        // A blank Valor_Total doesn't hide Total. The field keeps the text "12" as sent, but the
        // derived Duplicata_Valor is written with two decimals as "12,00".
        QTest::newRow("blank Valor_Total") << QStringList{u"Valor_Total"_s, u" "_s, u"Total"_s, u"12"_s}
                                           << QStringList{u"Total"_s, u"12"_s, u"Duplicata_Valor"_s, u"12,00"_s};
        QTest::newRow("grouped total") << QStringList{u"Total"_s, u"1.234,56"_s}
                                       << QStringList{u"Duplicata_Valor"_s, u"1234,56"_s};
        // The due date is taken from the first name that holds something, so the blank Vencimento
        // gives way to DataVencimento. The document's date also becomes the start of the
        // instalments.
        QTest::newRow("blank Vencimento, DataVencimento")
            << QStringList{u"Data_Documento"_s, u"2026-12-01"_s, u"Vencimento"_s, u""_s,
                           u"DataVencimento"_s, u"2026-12-31"_s}
            << QStringList{u"Data"_s,       u"2026-12-01"_s,       u"Data_Vencimento"_s,
                           u"2026-12-31"_s, u"Duplicata_Inicio"_s, u"2026-12-01"_s};
        // The server sent no total, so the lines supply it: 12,30 + 1,00 = 13,30. These lines have
        // neither quantity nor price, and Sub_Total stays at 0,00.
        QTest::newRow("derived from lines") << QStringList{u"Referencia_1"_s, u"X"_s, u"Total_Linha_1"_s, u"12,30"_s,
                                                           u"Referencia_2"_s, u"Y"_s, u"Total_Linha_2"_s, u"1,00"_s}
                                            << QStringList{u"Total"_s, u"13,30"_s, u"Sub_Total"_s, u"0,00"_s};
        // A closed document is shown as the server has it. Its missing total stays empty and isn't
        // worked out from the line, which would put a figure on it that the server never sent.
        QTest::newRow("closed keeps totals")
            << QStringList{u"Fechado"_s, u"True"_s, u"Referencia_1"_s, u"X"_s, u"Total_Linha_1"_s, u"12,30"_s}
            << QStringList{u"Estado"_s, u"Fechado"_s, u"Total"_s, QString()};
        // Both flags are set, and cancelled takes precedence over closed.
        QTest::newRow("cancelled") << QStringList{u"Anulado"_s, u"1"_s, u"Fechado"_s, u"1"_s}
                                   << QStringList{u"Estado"_s, u"Anulado"_s};
    }
    void applyServerValues()
    {
        QFETCH(QStringList, row);
        QFETCH(QStringList, expected);
        VlDocumentFormState state(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        // The values are applied directly to a state that was never opened, so no server answer
        // can mix with the row under test.
        state._applyServerValues(rowOf(row));
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            QCOMPARE(state.value(expected.at(i)), expected.at(i + 1));
    }

    void contextReplies()
    {
        auto state = openDocument57();
        QVERIFY(state);
        // One context row is in place before the faulty answer arrives, so the empty list checked
        // below shows that old rows are removed and not left standing beside an error.
        QCOMPARE(state->contextRows().size(), 1);
        // A debt written with a decimal comma is not a context.
        server.setHandler(u"Document.Context.Read"_s, [](const FakeSoapRequest &r) {
            // The reply echoes the document and the series asked for, so the comma in the debt is
            // the only thing that can make it unacceptable.
            return FakeSoapReply::rows({{{u"Documento"_s, u"57"_s},
                                         {u"Serie"_s, r.field(u"Serie"_s)},
                                         {u"Cliente_Valor_Divida"_s, u"12,50"_s}}});
        });
        vlRun(state->_loadDocumentContext());
        QVERIFY(state->contextRows().isEmpty());
        QCOMPARE(state->contextError().value_or(QString()),
                 VelmoraErrorText::localize(u"NOT_CONFIRMED"_s, u"SERVICE_ERROR"_s));
        // Two quick series changes: the first answer comes last and is dropped.
        server.setHandler(u"Document.Context.Read"_s, [](const FakeSoapRequest &r) {
            // Series A is answered after 400 ms with 1.00 and series B after 50 ms with 2.00. The
            // earlier question is thus answered last, the order in which a stale answer would
            // overwrite the current one.
            const QString series = r.field(u"Serie"_s);
            return delayed(
                FakeSoapReply::rows({{{u"Documento"_s, u"57"_s},
                                      {u"Serie"_s, series},
                                      {u"Cliente_Valor_Divida"_s, series == u"A"_s ? u"1.00"_s : u"2.00"_s}}}),
                series == u"A"_s ? 400 : 50);
        });
        state->setValue(u"Serie"_s, u"A"_s);
        auto first = state->_loadDocumentContext();
        state->setValue(u"Serie"_s, u"B"_s);
        // The newer read is awaited first and the older one afterwards. Both must have ended
        // before the check, otherwise the late answer could still arrive after it.
        vlRun(state->_loadDocumentContext());
        vlRun(std::move(first));
        QCOMPARE(state->contextRows().size(), 1);
        QCOMPARE(state->contextRows().first().value(u"Serie"_s), u"B"_s);
    }

    // ---------------------------------------------------------------- lines and totals

    void localLinesAndTotals()
    {
        // A document not yet created keeps its lines and totals in the form, so the whole test
        // must pass without a request.
        VlDocumentFormState state(argsFor(rowOf({u"Entidade"_s, u"300"_s}), true));
        state.setValue(u"LinhaProduto"_s, u"PAO"_s);
        state.setValue(u"LinhaQuantidade"_s, u"2"_s);
        state.setValue(u"LinhaPreco"_s, u"10"_s);
        state.setValue(u"LinhaDesconto"_s, u"10"_s);
        state.setValue(u"LinhaIVA"_s, u"23"_s);
        // The inputs describe 2 units at 10 with 10 % discount and 23 % VAT: 20,00 less 2,00 is
        // 18,00, the VAT on that is 4,14 and the line comes to 22,14. The second argument is true
        // for a new line and false for a change to an existing one.
        vlRun(state._saveLine(state._lineFromInputs(), true));
        QCOMPARE(state.lines().size(), 1);
        QCOMPARE(state.lines().first().value(u"Total_Linha"_s), u"22,14"_s);
        QCOMPARE(state.value(u"Sub_Total"_s), u"18,00"_s);
        QCOMPARE(state.value(u"IVA_Total"_s), u"4,14"_s);
        QCOMPARE(state.value(u"Total"_s), u"22,14"_s);
        QCOMPARE(state.value(u"Duplicata_Valor"_s), u"22,14"_s);
        QCOMPARE(state.value(u"LinhaQuantidade"_s), u"1"_s); // cleared
        // Lines 1, 2, 3; removing 2 and adding gives 4, never a second 3.
        vlRun(state._saveLine({{u"Referencia"_s, u"B"_s}, {u"Quantidade"_s, u"1"_s}, {u"Preco"_s, u"1"_s}}, true));
        vlRun(state._saveLine({{u"Referencia"_s, u"C"_s}, {u"Quantidade"_s, u"1"_s}, {u"Preco"_s, u"1"_s}}, true));
        // The argument is a position counted from 0, so this removes line number 2. The next
        // number then follows the highest in use and not the count: with 1 and 3 left, a
        // count-based number would be 3 again, but 4 is expected.
        state._removeLocalLine(1);
        vlRun(state._saveLine({{u"Referencia"_s, u"D"_s}, {u"Quantidade"_s, u"1"_s}, {u"Preco"_s, u"1"_s}}, true));
        QStringList numbers;
        for (const VlRow &line : state.lines())
            numbers.append(line.value(u"Linha"_s));
        QCOMPARE(numbers, (QStringList{u"1"_s, u"3"_s, u"4"_s}));
        // An edit replaces the line it opened.
        VlRow edited = state.lines().at(1);
        // The copied row keeps its Linha, and only the quantity changes. 5 units at 1 without
        // discount or VAT give 5,00, so the total is worked out again on an edit, and the number
        // of lines stays at 3.
        edited.insert(u"Quantidade"_s, u"5"_s);
        vlRun(state._saveLine(edited, false));
        QCOMPARE(state.lines().size(), 3);
        QCOMPARE(state.lines().at(1).value(u"Total_Linha"_s), u"5,00"_s);
        QVERIFY(server.requests().isEmpty());
    }

    void extractLines()
    {
        const VlRows lines =
            V::extractLines(rowOf({u"Referencia_2"_s, u"B"_s, u"Quantidade.2"_s, u"3"_s, u"Referencia_1"_s, u"A"_s,
                                   u"Referencia_0"_s, u"Z"_s, u"referencia_1"_s, u"z"_s}));
        QCOMPARE(lines.size(), 2);
        // A line holds its number and the fields that were really sent; the missing ones aren't
        // added as blanks.
        QCOMPARE(lines.at(0).keys(), (QStringList{u"Linha"_s, u"Referencia"_s}));
        QCOMPARE(lines.at(1).value(u"Quantidade"_s), u"3"_s);
        QCOMPARE(lines.at(1).value(u"Linha"_s), u"2"_s);
        // Desconto1 stands in for Desconto only when that key is absent. Here Desconto is present
        // and blank, which means no discount, so the 5 must not replace it.
        const VlRow serverLine = V::normaliseServerLine(rowOf({u"Desconto"_s, u""_s, u"Desconto1"_s, u"5"_s}));
        QCOMPARE(serverLine.value(u"Desconto"_s), QString());
        QCOMPARE(V::normaliseServerLine(rowOf({u"Desconto1"_s, u"5"_s})).value(u"Desconto"_s), u"5"_s);
    }

    void decimalRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // A quantity may have up to 7 digits before the separator and 3 after it. It may be
        // negative, but it may be neither zero nor blank.
        QTest::newRow("zero quantity") << u"Quantidade"_s << u"0"_s << u"O valor deve ser diferente de zero"_s;
        QTest::newRow("eight digits") << u"Quantidade"_s << u"12345678"_s << u"Número inválido (máx. 7,3 dígitos)"_s;
        QTest::newRow("1,5") << u"Quantidade"_s << u"1,5"_s << QString();
        // At least one digit is needed before the separator, so ".5" is refused while "0.5" would
        // have the required form.
        QTest::newRow(".5") << u"Quantidade"_s << u".5"_s << u"Número inválido (máx. 7,3 dígitos)"_s;
        QTest::newRow("-2") << u"Quantidade"_s << u"-2"_s << QString();
        QTest::newRow("empty price") << u"Preco"_s << QString() << u"Obrigatório"_s;
        // Prices allow 10 decimals and the next row has 11, which puts the two on either side of
        // the limit.
        QTest::newRow("ten decimals") << u"Preco"_s << u"1.0123456789"_s << QString();
        QTest::newRow("eleven decimals") << u"Preco"_s << u"1.01234567891"_s
                                         << u"Número inválido (máx. 11,10 dígitos)"_s;
        // The percentage limits are inclusive: 100 passes, and 100.01 is the smallest two-decimal
        // step beyond it. An empty discount is allowed.
        QTest::newRow("discount 100") << u"Desconto"_s << u"100"_s << QString();
        QTest::newRow("discount 100.01") << u"Desconto"_s << u"100.01"_s << u"A percentagem deve estar entre 0 e 100"_s;
        QTest::newRow("discount -1") << u"Desconto"_s << u"-1"_s << u"A percentagem deve estar entre 0 e 100"_s;
        QTest::newRow("empty discount") << u"Desconto"_s << QString() << QString();
    }
    void decimalRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        std::optional<QString> error;
        // The number of decimals is passed before the number of digits in front, the reverse of
        // the message: 3, 7 here reads "7,3" there. The flags that follow make the value required
        // and different from zero, and the last one limits it to a percentage. The discount
        // therefore passes false for the first two.
        if (key == u"Quantidade"_s)
            error = V::decimalError(value, 3, 7, true, true);
        else if (key == u"Preco"_s)
            error = V::decimalError(value, 10, 11, true);
        else
            error = V::decimalError(value, 2, 3, false, false, true);
        QCOMPARE(error.value_or(QString()), message);
    }

    void serverLineCreateMustBeConfirmed()
    {
        auto state = openDocument57();
        QVERIFY(state);
        // The inputs are typed values with a comma, as a user would leave them, and they have to
        // survive the unconfirmed create below.
        state->setValue(u"LinhaProduto"_s, u"CAFE"_s);
        state->setValue(u"LinhaQuantidade"_s, u"1,5"_s);
        state->setValue(u"LinhaPreco"_s, u"2"_s);
        // The reply is well formed and holds no error, but line number 0 doesn't identify a line.
        // Such an answer leaves open whether the line was created, and so must not count as
        // success.
        server.setHandler(u"Document.Line.Create"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Numero_Linha_Documento"_s, u"0"_s}}});
        });
        vlRun(state->_saveLine(state->_lineFromInputs(), true));
        QCOMPARE(
            state->errorText().value_or(QString()),
            VelmoraErrorText::localize(u"A criação da linha não foi confirmada. Consulte as linhas antes de repetir."_s,
                                       u"INVALID_REQUEST"_s));
        // The typed line stays in the inputs, so that the user can compare it with the lines on
        // the server before trying again.
        QCOMPARE(state->value(u"LinhaProduto"_s), u"CAFE"_s);
        const FakeSoapRequest sent = server.requestsFor(u"Document.Line.Create"_s).first();
        // The comma is for display; on the wire a line's quantity uses a point, so "1,5" is sent
        // as "1.5".
        QCOMPARE(sent.field(u"Quantidade"_s), u"1.5"_s);
        QCOMPARE(sent.job.value(u"Query"_s), u"57"_s);
        // The number is given by the server, and a create must not suggest one.
        QVERIFY(!sent.hasField(u"Numero_Linha_Documento"_s));
        // The store's own answer confirms: the row is cleared and the lines read again.
        store->install(server);
        vlRun(state->_saveLine(state->_lineFromInputs(), true));
        QVERIFY(!state->errorText());
        QCOMPARE(state->value(u"LinhaProduto"_s), QString());
        // The two lines of the document and the new one. Since the list was read again, its number
        // 3 is the server's and not one counted in the form.
        QCOMPARE(state->lines().size(), 3);
        QCOMPARE(state->lines().last().value(u"Linha"_s), u"3"_s);
    }

    // ---------------------------------------------------------------- save

    void updateSendsEveryFieldAndTheLines()
    {
        auto state = openDocument57();
        QVERIFY(state);
        state->setValue(u"DescontoGeral1"_s, u"2,5"_s);
        state->setValue(u"Peso_Bruto"_s, u"12,5"_s);
        state->setValue(u"Pagamento_Valor"_s, u"3,50"_s);
        // Drops the requests of opening, so that the counts below belong to the save alone.
        server.clearRequests();
        vlRun(state->_save());
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        const auto updates = server.requestsFor(u"Document.Update"_s);
        QCOMPARE(updates.size(), 1);
        // The field elements exactly as sent (the envelope's fixed part is the service's).
        const QString text = updates.first().fieldsXml;
        // The expected request is kept as a file because the order and the writing of each element
        // matter, which checks of single fields wouldn't show.
        QFile golden(QStringLiteral(VELMORA_TEST_DATA_DIR "/documents/document_update_57.expected.xml"));
        // With this variable set the test writes its own output as the new expectation and then
        // compares it with itself, so such a run can't fail here. It is meant for renewing the
        // file after an intended change, whose differences then have to be read by hand.
        if (qEnvironmentVariableIsSet("VELMORA_WRITE_GOLDEN")) {
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(text.toUtf8());
            golden.close();
        }
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // Compared as text decoded from UTF-8, the encoding the file is written in, so accented
        // characters match as well.
        QCOMPARE(text, QString::fromUtf8(golden.readAll()));
        QCOMPARE(updates.first().job.value(u"Query"_s), u"57"_s);
        // Read back: the document again, the form on the server's values.
        QVERIFY(server.requestsFor(u"Document.Read"_s).size() >= 2);
        QCOMPARE(host->paneKey(), u"document-form-57"_s);
    }

    void createLeavesBlanksOutAndReopensOnItsNumber()
    {
        // Fixes the number the store will give, so that the new document can be recognised by 58
        // below.
        store->setNextNumber(58);
        // The numbered fields of the opening row become the document's first line, and it travels
        // inside the create request, not as a separate line request.
        auto state = std::make_unique<VlDocumentFormState>(
            argsFor(rowOf({u"Entidade"_s, u"300"_s, u"Nome"_s, u"Padaria Lusitana, Lda"_s, u"Tipo_Documento"_s, u"FT"_s,
                           u"Referencia_1"_s, u"PAO"_s, u"Quantidade_1"_s, u"2"_s, u"Preco_1"_s, u"1,35"_s}),
                    true));
        QCOMPARE(host->paneKey(), u"document-form-new"_s);
        vlRun(state->_save());
        const auto creates = server.requestsFor(u"Document.Create"_s);
        QCOMPARE(creates.size(), 1);
        // A create leaves out the fields that are blank. Closing a document is different: there
        // the empty fields are sent too, as finaliseClosesPrintsAndLeaves() checks.
        QVERIFY(!creates.first().hasField(u"Referencia"_s));
        QVERIFY(!creates.first().hasField(u"Observacoes"_s));
        QCOMPARE(creates.first().field(u"Total_Linhas"_s), u"1"_s);
        QCOMPARE(creates.first().field(u"Referencia_1"_s), u"PAO"_s);
        // After the create the form reads the document under the number it was just given and
        // changes its pane key from "new" to 58, so a second save addresses an existing document.
        QCOMPARE(server.requestsFor(u"Document.Read"_s).last().job.value(u"Query"_s), u"58"_s);
        QCOMPARE(host->paneKey(), u"document-form-58"_s);
        QCOMPARE(store->lines(u"58"_s).size(), 1);
        // A blank date on the creation body stops the save unsent.
        auto blank = std::make_unique<VlDocumentFormState>(argsFor(rowOf({u"Entidade"_s, u"300"_s}), true));
        // The constructor has put in today's date, so it has to be emptied explicitly to reach the
        // check.
        blank->setValue(u"Data"_s, QString());
        server.clearRequests();
        vlRun(blank->_save());
        QCOMPARE(blank->fieldErrors().value(u"Data"_s), u"Obrigatório"_s);
        QVERIFY(server.requests().isEmpty());
    }

    void failedSavesKeepTheValues()
    {
        auto state = openDocument57();
        QVERIFY(state);
        state->setValue(u"Referencia"_s, u"ENC-77"_s);
        // The due date is required on an existing document. The save stops at the field's error,
        // and no update is sent.
        state->setValue(u"Data_Vencimento"_s, QString());
        vlRun(state->_save());
        QCOMPARE(state->fieldErrors().value(u"Data_Vencimento"_s), u"Obrigatório"_s);
        QVERIFY(server.requestsFor(u"Document.Update"_s).isEmpty());
        state->setValue(u"Data_Vencimento"_s, u"2027-01-09"_s);
        // The connection ends in the middle of the answer, so the form can't know whether the
        // update was stored. It has to report an error, become usable again and keep what was
        // typed.
        server.failOn(u"Document.Update"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::CutMidReply));
        vlRun(state->_save());
        QVERIFY(state->errorText());
        QVERIFY(!state->busy());
        QCOMPARE(state->value(u"Referencia"_s), u"ENC-77"_s);
        // An expired session ends the session.
        QSignalSpy ended(host.get(), &VlRecordHost::sessionEnded);
        // The session error comes as an ordinary reply with an error code. The spy is set up
        // before the save, because a signal sent earlier would go unrecorded.
        server.setHandler(u"Document.Update"_s,
                          [](const FakeSoapRequest &) { return errorRow(u"SESSION_INVALID"_s, u"Sessão expirada"_s); });
        vlRun(state->_save());
        // The signal may come after the save's task has ended, so it is awaited and not checked at
        // once. Exactly one is expected.
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!state->busy());
    }

    // ---------------------------------------------------------------- lines table

    void linesTableCells()
    {
        store->setLines(u"57"_s, {{{u"Numero_Linha_Documento"_s, u"7001"_s},
                                   {u"Linha"_s, u"1"_s},
                                   {u"Tipo"_s, u"n"_s},
                                   {u"Referencia"_s, u"PAO"_s},
                                   {u"Descricao"_s, u"Pão"_s},
                                   {u"Quantidade"_s, u"2,5"_s},
                                   {u"Preco"_s, u"-"_s},
                                   {u"Desconto1"_s, u"5"_s},
                                   {u"Taxa_IVA"_s, u"23"_s},
                                   {u"Total_Linha"_s, QString()}}});
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        // The line types must have arrived as well as the line, since without them the code "n"
        // can't be shown as "Normal".
        QTRY_VERIFY(form.state()->lines().size() == 1 && !form.state()->lookups().lineTypes.isEmpty());
        form.renderNow();
        // Gives the widget with the line's buttons, or null when there is no such line, which is
        // used further down to show that the table is empty.
        QWidget *row = DocumentTest::lineKeys(&form, 0);
        QVERIFY(row);
        QStringList cells;
        // (Total_Linha is derived from the lines when the document is read.)
        for (int c = 0; c < 8; ++c)
            cells.append(DocumentTest::lineCell(&form, 0, c));
        // Numbers are formatted by column: 2,5 becomes "2,500", while discount and VAT get two
        // decimals. The price "-" isn't a number and is shown as it is. Desconto1 fills the
        // discount column because the line has no Desconto.
        QCOMPARE(cells,
                 (QStringList{u"1"_s, u"Normal"_s, u"PAO"_s, u"Pão"_s, u"2,500"_s, u"-"_s, u"5,00"_s, u"23,00"_s}));
        QCOMPARE(row->findChild<QToolButton *>(u"line-edit"_s)->toolTip(), u"Alterar linha"_s);
        QCOMPARE(row->findChild<QToolButton *>(u"line-delete"_s)->toolTip(), u"Eliminar linha"_s);
        QVERIFY(!form.findChild<QLabel *>(u"lines-empty"_s));
        // Types: blank and unknown codes describe nothing.
        QCOMPARE(form.state()->_lineTypeDescription({{u"Tipo_Linha"_s, u" t "_s}}), u"Texto"_s);
        // The description is found regardless of case and surrounding blanks, as "n" and " t "
        // show, but an unknown code gives an empty text and not the code itself.
        QCOMPARE(form.state()->_lineTypeDescription({{u"Tipo"_s, u"X"_s}}), QString());
        QCOMPARE(form.state()->_lineTypeDescription({{u"Tipo"_s, u"  "_s}}), QString());
        // Without lines the header stays, with the empty text under it.
        store->setLines(u"57"_s, {});
        vlRun(form.state()->_reloadDocument());
        form.renderNow();
        QVERIFY(form.findChild<QWidget *>(u"lines-header"_s)->isVisible());
        QCOMPARE(form.findChild<QLabel *>(u"lines-empty"_s)->text(), u"Nenhuma linha criada."_s);
        QVERIFY(!DocumentTest::lineKeys(&form, 0));
        QCOMPARE(form.findChild<QTableWidget *>(u"lines-table"_s)->rowCount(), 0);
    }

    void deleteLocalLine()
    {
        // A document not yet created: the very entry goes, the others keep their numbers.
        VlDocumentFormState state(argsFor(rowOf({u"Entidade"_s, u"300"_s}), true));
        // Three lines of the same article that differ only in price, so the remaining subtotal
        // tells which one went: 1 + 4 = 5,00 means that the middle line with price 2 was removed.
        for (const QString &price : {u"1"_s, u"2"_s, u"4"_s})
            vlRun(state._saveLine({{u"Referencia"_s, u"A"_s}, {u"Quantidade"_s, u"1"_s}, {u"Preco"_s, price}}, true));
        vlRun(state._deleteLine(1));
        QCOMPARE(state.lines().size(), 2);
        QCOMPARE(state.lines().at(0).value(u"Linha"_s), u"1"_s);
        QCOMPARE(state.lines().at(1).value(u"Linha"_s), u"3"_s);
        QCOMPARE(state.value(u"Sub_Total"_s), u"5,00"_s);
        QVERIFY(server.requests().isEmpty());
    }

    void deleteServerLine()
    {
        auto state = openDocument57();
        QVERIFY(state);
        server.clearRequests();
        // Position 1 is the second line, which the server knows as 7002. The request has to name
        // it by that number, since positions mean nothing to the server.
        vlRun(state->_deleteLine(1));
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        const auto sent = server.requestsFor(u"Document.Line.Delete"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().job.value(u"Query"_s), u"57"_s);
        QStringList names;
        for (const auto &entry : sent.first().fields)
            names.append(entry.first);
        // Document and line number must come first and in this order; the line's other non-blank
        // fields follow.
        QCOMPARE(names.mid(0, 2), (QStringList{u"Documento"_s, u"Numero_Linha_Documento"_s}));
        QCOMPARE(sent.first().field(u"Documento"_s), u"57"_s);
        QCOMPARE(sent.first().field(u"Numero_Linha_Documento"_s), u"7002"_s);
        QCOMPARE(sent.first().field(u"Referencia"_s), u"NATA"_s);
        QVERIFY(!sent.first().hasField(u"Lote"_s)); // blanks left out
        // Read back: the server's lines.
        QCOMPARE(state->lines().size(), 1);
        QCOMPARE(state->lines().first().value(u"Referencia"_s), u"PAO"_s);
    }

    void deleteServerLineFailures()
    {
        auto state = openDocument57();
        QVERIFY(state);
        server.clearRequests();
        // Refused: the error shows, the lines stay as they were.
        server.failOn(u"Document.Line.Delete"_s, 1,
                      FakeSoapReply::rows({{{u"Erro"_s, u"1"_s},
                                            {u"Erro_Texto"_s, u"Linha faturada"_s},
                                            {u"Codigo_Erro"_s, u"INVALID_REQUEST"_s}}}));
        vlRun(state->_deleteLine(0));
        QVERIFY(state->errorText().value_or(QString()).contains(u"Linha faturada"_s));
        QCOMPARE(state->lines().size(), 2);
        // After a refusal nothing has changed on the server, so the document isn't read again.
        QVERIFY(server.requestsFor(u"Document.Read"_s).isEmpty());
        // A double tap while the first delete is on its way sends one request; the line's
        // buttons wait for it.
        server.failOn(u"Document.Line.Delete"_s, 1, delayed(FakeSoapReply(), 400));
        // Clears the refused attempt, so that the single request counted below is the one of the
        // double tap.
        server.clearRequests();
        VlDocumentFormState *raw = state.get();
        // The first delete is left pending for its 400 ms. The second is run to its end meanwhile
        // and must finish without sending anything.
        auto first = raw->_deleteLine(0);
        QVERIFY(raw->lineDeleting(raw->lines().at(0)));
        // The lock is per line: the other line's buttons stay usable while the first is being
        // deleted.
        QVERIFY(!raw->lineDeleting(raw->lines().at(1)));
        vlRun(raw->_deleteLine(0));
        vlRun(std::move(first));
        QCOMPARE(server.requestsFor(u"Document.Line.Delete"_s).size(), 1);
        // The mark is released when the delete ends. Left standing, it would keep the line that
        // now has this position from being deleted.
        QVERIFY(!raw->lineDeleting(raw->lines().at(0)));
        // A line without its server number sends nothing.
        store->setLines(u"57"_s, {{{u"Linha"_s, u"1"_s}, {u"Referencia"_s, u"PAO"_s}}});
        // Puts the store's own handlers back, so the reload below reads the line just set up
        // without its server number.
        store->install(server);
        vlRun(raw->_reloadDocument());
        server.clearRequests();
        // The missing number is noticed before sending. A delete request without it couldn't say
        // which line is meant.
        vlRun(raw->_deleteLine(0));
        QCOMPARE(
            raw->errorText().value_or(QString()),
            VelmoraErrorText::localize(u"Não é possível eliminar: falta o identificador Numero_Linha_Documento."_s));
        QVERIFY(server.requestsFor(u"Document.Line.Delete"_s).isEmpty());
    }

    // A line the server refuses or does not confirm shows its own message in the interface
    // language, never the generic "invalid input" text: the warning not to repeat a create
    // that was not confirmed above all.
    void lineFailuresShowTheirOwnMessage_data()
    {
        // The source column holds the Portuguese text that serves as the translation key, with
        // {p0} and {p1} left open; integers and decimals are the numbers filled into them. Rows
        // whose text has no placeholders carry zeros.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("integers");
        QTest::addColumn<int>("decimals");
        for (const QString &language : {u"en-GB"_s, u"de-DE"_s}) {
            // The lambda returns a pointer because a plain auto return type would copy the test
            // data object that newRow() refers to, which can't be copied. The caller dereferences
            // it and streams the columns as usual.
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(language + u' ' + QLatin1StringView(name)));
            };
            *row("not confirmed") << language << u"CAFE"_s << u"1"_s << u"2"_s << QString()
                                  << u"A criação da linha não foi confirmada. Consulte as linhas antes de repetir."_s
                                  << 0 << 0;
            *row("no article") << language << QString() << u"1"_s << u"2"_s << QString()
                               << u"Selecione um produto/serviço."_s << 0 << 0;
            *row("zero quantity") << language << u"CAFE"_s << u"0"_s << u"2"_s << QString()
                                  << u"Quantidade: O valor deve ser diferente de zero"_s << 0 << 0;
            *row("price digits") << language << u"CAFE"_s << u"1"_s << u"1.01234567891"_s << QString()
                                 << u"Preco: Número inválido (máx. {p0},{p1} dígitos)"_s << 11 << 10;
            *row("discount over 100") << language << u"CAFE"_s << u"1"_s << u"2"_s << u"100.5"_s
                                      << u"Desconto: A percentagem deve estar entre 0 e 100"_s << 0 << 0;
        }
    }
    void lineFailuresShowTheirOwnMessage()
    {
        QFETCH(QString, language);
        QFETCH(QString, product);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, source);
        QFETCH(int, integers);
        QFETCH(int, decimals);
        // The language is set before the dialog is built, so all its texts are in it from the
        // start.
        PosLocaleController::useConfiguredCode(language);
        // Every create is answered without a valid line number. The rows with bad input never get
        // that far; only "not confirmed" does.
        server.setHandler(u"Document.Line.Create"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Numero_Linha_Documento"_s, u"0"_s}}});
        });
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->lines().size() == 2 && !form.state()->busy());
        for (const auto &[key, value] :
             {std::pair(u"LinhaProduto"_s, product), std::pair(u"LinhaQuantidade"_s, quantity),
              std::pair(u"LinhaPreco"_s, price), std::pair(u"LinhaDesconto"_s, discount)})
            form.state()->setValue(key, value, false);
        form.renderNow();
        form.findChild<QPushButton *>(u"line-create"_s)->click();
        // The error alone isn't enough: the form must also have finished, or the label could be
        // read while the action is still running.
        QTRY_VERIFY(form.state()->errorText() && !form.state()->busy());
        form.renderNow();
        const QString shown = form.findChild<QLabel *>(u"document-error"_s)->text();
        // The expected text is produced by the same translation function with the language named
        // explicitly. Filling in 11 and 10 gives the price message its digits.
        const QString expected =
            vlTr(source, {.languageCode = language, .values = {{u"p0"_s, integers}, {u"p1"_s, decimals}}});
        QCOMPARE(shown, expected);
        // A translation of its own, not the Portuguese text nor the generic one.
        QVERIFY(expected != vlSourceText(source, {{u"p0"_s, integers}, {u"p1"_s, decimals}}));
        // The generic text for the same error code is built from a dummy message. The shown text
        // has to differ from it, which proves that the specific message wasn't replaced on its way
        // to the label.
        QVERIFY(shown != VelmoraErrorText::localize(u"x"_s, u"INVALID_REQUEST"_s));
        // Nothing was created twice: a refused check sends nothing at all.
        QCOMPARE(server.requestsFor(u"Document.Line.Create"_s).size(), source.startsWith(u"A criação"_s) ? 1 : 0);
    }

    // A message the form sets itself is translated once, where it is shown: in Italian the
    // missing line number is not taken for a server text (it names "Numero_Linha_Documento").
    void ownMessagesAreTranslatedWhereShown()
    {
        PosLocaleController::useConfiguredCode(u"it-IT"_s);
        store->setLines(u"57"_s, {{{u"Linha"_s, u"1"_s}, {u"Referencia"_s, u"PAO"_s}}});
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->lines().size() == 1 && !form.state()->busy());
        // Fails before any request, because the line has no server number, and so gives a message
        // that can only come from the form itself.
        vlRun(form.state()->_deleteLine(0));
        form.renderNow();
        // The label must equal a single translation of the source text. Translating earlier and
        // again when shown would feed Italian text into a lookup keyed by Portuguese.
        QCOMPARE(form.findChild<QLabel *>(u"document-error"_s)->text(),
                 vlTr(u"Não é possível eliminar: falta o identificador Numero_Linha_Documento."_s));
        QVERIFY(server.requestsFor(u"Document.Line.Delete"_s).isEmpty());
    }

    // An open form speaks the new language as soon as it is chosen, without waiting for its next
    // drawing, and the field being typed in keeps its text, focus and cursor.
    void followsALanguageChangeAtOnce_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("main view") << 0;
        QTest::newRow("complementary view") << 2;
    }
    void followsALanguageChangeAtOnce()
    {
        QFETCH(int, tab);
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QApplication::setActiveWindow(&form);
        // Keyboard focus is only given to a widget in an active window, so without this wait the
        // typing and the focus check would depend on the platform's timing.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(form.state()->lines().size() == 2 && form.state()->companyHeader() && !form.state()->busy());
        if (tab != 0)
            form.findChild<QPushButton *>(u"top-tab-%1"_s.arg(tab))->click();
        form.renderNow();
        // Each view is tested with a field it really shows: a line's description on the main view
        // and the reference on the complementary one.
        const QString fieldName = tab == 0 ? u"input-LinhaDescricao"_s : u"input-Referencia"_s;
        auto *field = form.findChild<QLineEdit *>(fieldName);
        QVERIFY2(field, qPrintable(fieldName));
        field->setFocus();
        QTest::keyClicks(field, u"Bolo de"_s);
        // Moves the cursor one place back from the end. A redraw that merely restored the text
        // would put it somewhere else, and the comparison of positions would notice.
        QTest::keyClick(field, Qt::Key_Left);
        const int cursor = field->cursorPosition();
        const QString typed = field->text();
        // Only the end is checked, since the field may already hold a value from the document in
        // front of the typed text.
        QVERIFY(typed.endsWith(u"Bolo de"_s));

        // Built before the switch with the old and the new language, so that texts left in
        // Portuguese can be recognised afterwards.
        const LanguageCheck languages({u"pt-PT"_s, u"de-DE"_s});
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        // No event is processed in between: what shows now is what the user sees at once.
        const QStringList foreign = languages.foreignTexts(&form, u"de-DE"_s);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
        // Names German explicitly, so the expected texts don't depend on the language set at that
        // moment.
        const auto in = [](const QString &source) { return vlTr(source, {.languageCode = u"de-DE"_s, .values = {}}); };
        QCOMPARE(form.findChild<QPushButton *>(u"action-save"_s)->text(), in(u"GRAVAR"_s));
        QCOMPARE(form.findChild<QPushButton *>(u"action-close"_s)->text(), in(u"FINALIZAR"_s));
        // The line creator exists only on the main view, so its buttons aren't looked for on the
        // other one.
        if (tab == 0) {
            QCOMPARE(form.findChild<QPushButton *>(u"line-create"_s)->text(), in(u"CRIAR LINHA"_s));
            QCOMPARE(form.findChild<QPushButton *>(u"line-clear"_s)->text(), in(u"LIMPAR"_s));
        }
        // The focused widget is asked for anew, because the redraw may have replaced the field;
        // the earlier pointer might no longer be valid.
        auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), fieldName);
        QCOMPARE(focused->text(), typed);
        QCOMPARE(focused->cursorPosition(), cursor);
    }

    // ---------------------------------------------------------------- line dialog

    void lineDialogRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString quantity = u"Número inválido (máx. 7,3 dígitos)"_s;
        const QString price = u"Número inválido (máx. 11,10 dígitos)"_s;
        const QString percent = u"A percentagem deve estar entre 0 e 100"_s;
        QTest::newRow("quantity blank") << u"Quantidade"_s << u" "_s << u"Obrigatório"_s;
        QTest::newRow("quantity 0") << u"Quantidade"_s << u"0"_s << u"O valor deve ser diferente de zero"_s;
        // Zero is judged by value and not by text, so "0,000" is refused just like "0".
        QTest::newRow("quantity 0,000") << u"Quantidade"_s << u"0,000"_s << u"O valor deve ser diferente de zero"_s;
        QTest::newRow("quantity 12345678") << u"Quantidade"_s << u"12345678"_s << quantity;
        QTest::newRow("quantity 1,2345") << u"Quantidade"_s << u"1,2345"_s << quantity;
        QTest::newRow("quantity -2") << u"Quantidade"_s << u"-2"_s << QString();
        // Eleven digits before the separator are the limit for a price, and the decimal doesn't
        // count towards them. The next row has twelve and fails.
        QTest::newRow("price 11 digits") << u"Preco"_s << u"12345678901,5"_s << QString();
        QTest::newRow("price 12 digits") << u"Preco"_s << u"123456789012"_s << price;
        QTest::newRow("discount 100,5") << u"Desconto"_s << u"100,5"_s << percent;
        QTest::newRow("discount -1") << u"Desconto"_s << u"-1"_s << percent;
        QTest::newRow("discount blank") << u"Desconto"_s << QString() << QString();
        // Unlike the line creator's quick entry, the dialog also requires a reference and a
        // description, and blanks alone don't satisfy either.
        QTest::newRow("reference blank") << u"Referencia"_s << u"  "_s << u"Obrigatório"_s;
        QTest::newRow("description blank") << u"Descricao"_s << QString() << u"Obrigatório"_s;
    }
    void lineDialogRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Starts from values that are all valid and replaces one, so the number of errors must be
        // exactly 0 or 1. A second error would mean that the rule under test also affects another
        // field.
        VlRow values{
            {u"Referencia"_s, u"PAO"_s}, {u"Descricao"_s, u"Pão"_s}, {u"Quantidade"_s, u"1"_s}, {u"Preco"_s, u"2"_s}};
        values.insert(key, value);
        const QMap<QString, QString> errors = VlDocumentLineDialog::_validate(values);
        QCOMPARE(errors.value(key), message);
        QCOMPARE(errors.size(), message.isEmpty() ? 0 : 1);
    }

    void lineDialogVatOptions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("first");
        // A line may carry a VAT code the list no longer offers. It is then added in front,
        // described by the line's own rate, so that opening the dialog doesn't silently change the
        // line's VAT.
        QTest::newRow("missing, rate 23") << u"ISE"_s << u"23"_s << u"ISE=IVA 23,00%"_s;
        QTest::newRow("missing, rate 6,5") << u" ISE "_s << u"6,5"_s << u"ISE=IVA 6,50%"_s;
        // A rate that isn't a number is shown as it was written. Only numbers are given two
        // decimals, as 6,5 becomes "6,50" in the row above.
        QTest::newRow("missing, rate not a number") << u"ISE"_s << u"x"_s << u"ISE=IVA x%"_s;
        QTest::newRow("missing, no rate") << u"ISE"_s << u" "_s << u"ISE=IVA aplicado"_s;
        QTest::newRow("listed") << u"NOR"_s << u"23"_s << u"NOR=Normal"_s;
        // Codes are compared exactly: "nor" isn't "NOR" and is added as a code of its own, without
        // a rate in its description.
        QTest::newRow("other case is missing") << u"nor"_s << QString() << u"nor=IVA aplicado"_s;
        QTest::newRow("blank") << QString() << u"23"_s << u"NOR=Normal"_s;
    }
    void lineDialogVatOptions()
    {
        QFETCH(QString, code);
        QFETCH(QString, rate);
        QFETCH(QString, first);
        const QList<VlLookupValue> vat{{u"NOR"_s, u"Normal"_s}, {u"INT"_s, u"Intermédia"_s}};
        const QList<VlLookupValue> options = VlDocumentLineDialog::_vatOptions(vat, code, rate);
        QCOMPARE(options.first().code + u'=' + options.first().description, first);
        // A listed or blank code leaves the list at its two entries, and an added one makes three.
        // The comparison is case-sensitive, so the "nor" row rightly expects three.
        QCOMPARE(options.size(), first.startsWith(u"NOR"_s) ? 2 : 3);
    }

    void lineDialogFieldsAndAnswer()
    {
        // The row mixes values the dialog must handle differently: a warehouse that isn't in the
        // list, a batch with blanks around it, and a total and rate that must survive the edit.
        const VlRow line{{u"Numero_Linha_Documento"_s, u"7002"_s},
                         {u"Linha"_s, u"2"_s},
                         {u"Referencia"_s, u"NATA"_s},
                         {u"Descricao"_s, u"Nata"_s},
                         {u"Quantidade"_s, u"3"_s},
                         {u"Preco"_s, u"1.10"_s},
                         {u"Armazem"_s, u"Z9"_s},
                         {u"Lote"_s, u" L-4 "_s},
                         {u"Total_Linha"_s, u"3,30"_s},
                         {u"Taxa_IVA"_s, u"13"_s}};
        const QList<VlLookupValue> warehouses{{u"A1"_s, u"Loja"_s}};
        {
            // With false the line is a service and its description can be edited. With true, as
            // below, it is a stock article: description and reference are locked and the article
            // button is disabled.
            VlDocumentLineDialog serviceLine(line, false, {}, warehouses);
            QVERIFY(!serviceLine.findChild<QLineEdit *>(u"line-input-Descricao"_s)->isReadOnly());
        }
        VlDocumentLineDialog dialog(line, true, {{u"NOR"_s, u"Normal"_s}}, warehouses);
        QVERIFY(dialog.findChild<QLineEdit *>(u"line-input-Descricao"_s)->isReadOnly());
        QVERIFY(dialog.findChild<QLineEdit *>(u"line-input-Referencia"_s)->isReadOnly());
        QVERIFY(!dialog.findChild<QPushButton *>(u"line-article"_s)->isEnabled());
        // A warehouse missing from the list is offered last, without a description.
        auto *warehouse = dialog.findChild<VlValueList *>(u"line-lookup-Armazem"_s);
        QCOMPARE(warehouse->shownText(), u"Sem descrição"_s);
        // An invalid quantity keeps the dialog open with its message under the field.
        auto *quantity = dialog.findChild<QLineEdit *>(u"line-input-Quantidade"_s);
        quantity->clear();
        QTest::keyClicks(quantity, u"0"_s);
        dialog._save();
        // No answer is set while a field is invalid, which is how the caller can tell that the
        // dialog hasn't been confirmed.
        QVERIFY(!dialog.answer());
        QCOMPARE(dialog.findChild<QLabel *>(u"line-error-Quantidade"_s)->text(),
                 u"O valor deve ser diferente de zero"_s);
        quantity->clear();
        // The blanks typed around the number must neither fail the check nor reach the answer,
        // which is expected as "4,5".
        QTest::keyClicks(quantity, u" 4,5 "_s);
        dialog._save();
        QVERIFY(dialog.answer());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const VlRow answer = *dialog.answer();
        QStringList keys{u"Numero_Linha_Documento"_s};
        keys.append(V::lineKeys());
        // The answer has the server's line number first and then the full set of line keys in
        // their fixed order, including those the opened line didn't have.
        QCOMPARE(answer.keys(), keys);
        QCOMPARE(answer.value(u"Numero_Linha_Documento"_s), u"7002"_s);
        QCOMPARE(answer.value(u"Quantidade"_s), u"4,5"_s);
        QCOMPARE(answer.value(u"Lote"_s), u"L-4"_s);
        // The total is carried over unchanged although the quantity went from 3 to 4,5: the dialog
        // only hands back values and does no arithmetic.
        QCOMPARE(answer.value(u"Total_Linha"_s), u"3,30"_s);
        QCOMPARE(answer.value(u"Taxa_IVA"_s), u"13"_s);
        QCOMPARE(answer.value(u"Unidade"_s), QString());
    }

    void lineEditFromTheTableUpdatesTheServer()
    {
        // Servico 0 marks the article as a stock item. The form asks for this before opening the
        // dialog, and it decides whether the description is locked.
        server.setHandler(u"Catalog.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Referencia"_s, u"NATA"_s}, {u"Servico"_s, u"0"_s}, {u"Stock"_s, u"1"_s}}});
        });
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->lines().size() == 2 && !form.state()->lookups().warehouses.isEmpty());
        form.renderNow();
        DocumentTest::lineKeys(&form, 1)->findChild<QToolButton *>(u"line-edit"_s)->click();
        VlDocumentLineDialog *dialog = nullptr;
        // The dialog opens only once the article has been read, so the search is repeated until it
        // finds one. The extra brackets mark the assignment inside the condition as intended.
        QTRY_VERIFY((dialog = form.findChild<VlDocumentLineDialog *>()));
        QVERIFY(dialog->findChild<QLineEdit *>(u"line-input-Descricao"_s)->isReadOnly()); // a stock article
        auto *quantity = dialog->findChild<QLineEdit *>(u"line-input-Quantidade"_s);
        quantity->clear();
        QTest::keyClicks(quantity, u"5"_s);
        server.clearRequests();
        dialog->findChild<QPushButton *>(u"line-save"_s)->click();
        QTRY_COMPARE(server.requestsFor(u"Document.Line.Update"_s).size(), 1);
        const FakeSoapRequest sent = server.requestsFor(u"Document.Line.Update"_s).first();
        // The line number travels from the row through the dialog and back into the request, so
        // the server changes the existing line and doesn't add another.
        QCOMPARE(sent.field(u"Numero_Linha_Documento"_s), u"7002"_s);
        QCOMPARE(sent.field(u"Quantidade"_s), u"5"_s);
        QTRY_VERIFY(!form.state()->busy());
        // The new quantity is read from the form's lines after the save, so it has been through
        // the server and isn't just what the dialog returned.
        QTRY_COMPARE(form.state()->lines().at(1).value(u"Quantidade"_s), u"5"_s);
    }

    // ---------------------------------------------------------------- inline line creator

    void inlineProductSearch()
    {
        // The two articles use different names for the same things, Codigo and Nome against
        // Referencia and Descricao, since both spellings must be understood. The first has a blank
        // company VAT code in front of a usable one; the second has a code the VAT list doesn't
        // contain.
        server.setHandler(u"Catalog.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"CAFE"_s},
                                         {u"Nome"_s, u"Café expresso"_s},
                                         {u"Preco_Venda"_s, u"0.80"_s},
                                         {u"Codigo_Iva_Empresa"_s, u" "_s},
                                         {u"IVA"_s, u"INT"_s}},
                                        {{u"Referencia"_s, u"CAFX"_s},
                                         {u"Descricao"_s, u"Café de saco"_s},
                                         {u"Codigo_Iva_Empresa"_s, u"ZZZ"_s}}});
        });
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->lines().size() == 2 && !form.state()->lookups().vatCodes.isEmpty());
        form.renderNow();
        // Quantity and discount are entered before the search, to show later that picking an
        // article leaves them alone.
        form.state()->setValue(u"LinhaQuantidade"_s, u"2"_s, false);
        form.state()->setValue(u"LinhaDesconto"_s, u"5"_s, false);
        // A reply redraws the form, and the field with it (focus, cursor and text kept): the
        // keys go to the field as it is drawn now.
        const auto product = [&form] { return form.findChild<QLineEdit *>(u"input-LinhaProduto"_s); };
        // The search button with two characters: the short-text message, no search.
        QTest::keyClicks(product(), u"CA"_s);
        form.findChild<QToolButton *>(u"line-product-search"_s)->click();
        QTRY_VERIFY(vlShown<VlSnackBar>(&form));
        QCOMPARE(form.findChild<VlSnackBar *>()->text(),
                 VelmoraErrorText::localize(u"Digite pelo menos 3 caracteres."_s, u"INVALID_REQUEST"_s));
        // Two characters typed open nothing; a third opens the search 300 ms after the last key.
        QTest::qWait(450);
        QVERIFY(!form.findChild<VlDocumentSearchDialog *>());
        QElapsedTimer typed;
        QTest::keyClicks(product(), u"F"_s);
        // The clock starts just after the key has been handled, a moment later than the form's own
        // timer. The limit of 290 ms leaves room for that difference.
        typed.start();
        VlDocumentSearchDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = form.findChild<VlDocumentSearchDialog *>()));
        QVERIFY(typed.elapsed() >= 290);
        QVERIFY(form.productSearchOpen());
        QCOMPARE(dialog->queryField()->text(), u"CAF"_s);
        QTRY_COMPARE(dialog->rows().size(), 2);
        QCOMPARE(server.requestsFor(u"Catalog.Query"_s).last().job.value(u"Query"_s), u"CAF"_s);
        // A timer firing while the search is open opens no second one.
        form._scheduleInlineProductSearch(u"CAFE"_s);
        // Waits past the delay so that the timer scheduled on the line above really fires while
        // the first search is still open.
        QTest::qWait(400);
        QCOMPARE(form.findChildren<VlDocumentSearchDialog *>().size(), 1);
        dialog->tapRow(0);
        QTRY_VERIFY(!form.productSearchOpen());
        VlDocumentFormState *state = form.state();
        QCOMPARE(state->value(u"LinhaProduto"_s), u"CAFE"_s);
        QCOMPARE(state->value(u"LinhaDescricao"_s), u"Café expresso"_s);
        QCOMPARE(state->value(u"LinhaPreco"_s), u"0.80"_s);
        // Codigo_Iva_Empresa is blank and is skipped, so the code comes from IVA.
        QCOMPARE(state->value(u"LinhaIVA"_s), u"INT"_s); // the first non-blank code the list knows
        QCOMPARE(state->value(u"LinhaQuantidade"_s), u"2"_s);
        QCOMPARE(state->value(u"LinhaDesconto"_s), u"5"_s);
        // An article whose VAT code the list lacks leaves the VAT empty.
        state->_applyPickedProduct({{u"Referencia"_s, u"CAFX"_s}, {u"Codigo_Iva_Empresa"_s, u"ZZZ"_s}});
        QCOMPARE(state->value(u"LinhaIVA"_s), QString());
        // This article has no description, and the field is emptied. Keeping "Café expresso" from
        // the previous choice would describe the wrong article.
        QCOMPARE(state->value(u"LinhaDescricao"_s), QString());
    }

    // The line creator of a document just opened starts at one unit, as after each line; its VAT
    // list is as wide as its longest choice, so that choosing a rate moves none of the fields
    // beside it and shows the rate whole.
    void inlineCreatorStartsSteady()
    {
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->lines().size() == 2 && !form.state()->lookups().vatCodes.isEmpty());
        form.renderNow();
        QCOMPARE(form.findChild<QLineEdit *>(u"input-LinhaQuantidade"_s)->text(), u"1"_s);

        // Positions are taken relative to the dialog and not to each parent, so a shift anywhere
        // in the layout shows up in the comparison.
        const auto placed = [&form](const QString &name) {
            auto *widget = form.findChild<QWidget *>(name);
            return widget ? QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size()) : QRect();
        };
        const QStringList beside{u"input-LinhaDescricao"_s, u"input-LinhaQuantidade"_s, u"input-LinhaPreco"_s,
                                 u"input-LinhaDesconto"_s, u"lookup-LinhaIVA"_s};
        QList<QRect> first;
        for (const VlLookupValue &choice : form.state()->lookups().vatCodes) {
            form.state()->setValue(u"LinhaIVA"_s, choice.code);
            form.renderNow();
            // Lets the pending layout work run before the rectangles are read; otherwise they
            // could still be those of the previous choice.
            QApplication::processEvents();
            auto *list = form.findChild<VlValueList *>(u"lookup-LinhaIVA"_s);
            QVERIFY(list);
            // The 48 pixels are the room kept besides the text itself, so the longest description
            // is shown whole.
            QVERIFY2(list->width() >= list->fontMetrics().horizontalAdvance(choice.description) + 48,
                     qPrintable(choice.description));
            QList<QRect> now;
            for (const QString &name : beside)
                now.append(placed(name));
            // The first choice sets the reference, and every further choice must leave all five
            // fields with the same place and size.
            if (first.isEmpty())
                first = now;
            QCOMPARE(now, first);
        }
    }

    void inlineCreateAndClear()
    {
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->lines().size() == 2 && !form.state()->lookups().vatCodes.isEmpty());
        form.renderNow();
        QTest::keyClicks(form.findChild<QLineEdit *>(u"input-LinhaProduto"_s), u" CAFE "_s);
        QTest::keyClicks(form.findChild<QLineEdit *>(u"input-LinhaPreco"_s), u"0,80"_s);
        auto *quantity = form.findChild<QLineEdit *>(u"input-LinhaQuantidade"_s);
        // Replaces the default of 1 by a single blank, the way a user empties the field. The
        // create must then fall back to one unit and not send a blank.
        quantity->selectAll();
        QTest::keyClick(quantity, Qt::Key_Delete);
        QTest::keyClicks(quantity, u" "_s);
        server.clearRequests();
        form.findChild<QPushButton *>(u"line-create"_s)->click();
        QTRY_COMPARE(form.state()->lines().size(), 3);
        const FakeSoapRequest sent = server.requestsFor(u"Document.Line.Create"_s).first();
        QCOMPARE(sent.field(u"Quantidade"_s), u"1"_s);
        // The article was typed with blanks around it and is sent without them. The price likewise
        // changes from "0,80" to the point notation of the wire.
        QCOMPARE(sent.field(u"Referencia"_s), u"CAFE"_s);
        QCOMPARE(sent.field(u"Preco"_s), u"0.80"_s);
        QVERIFY(!server.requestsFor(u"Document.Line.Query"_s).isEmpty()); // read back
        QCOMPARE(form.state()->value(u"LinhaProduto"_s), QString());
        // LIMPAR empties the inputs and puts the quantity back to 1.
        QTRY_VERIFY(!form.state()->busy());
        form.renderNow();
        QTest::keyClicks(form.findChild<QLineEdit *>(u"input-LinhaDescricao"_s), u"Bolo"_s);
        form.state()->setValue(u"LinhaQuantidade"_s, u"7"_s, false);
        form.findChild<QPushButton *>(u"line-clear"_s)->click();
        QCOMPARE(form.state()->value(u"LinhaDescricao"_s), QString());
        QCOMPARE(form.state()->value(u"LinhaQuantidade"_s), u"1"_s);
    }

    // ---------------------------------------------------------------- the drawn form

    void barAndHeaderFollowTheState_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("a4");
        // Only an open document can be saved or finalised, and only a closed one can be printed as
        // A4. A cancelled one allows neither.
        QTest::newRow("open") << u"Aberto"_s << true << false;
        QTest::newRow("closed") << u"Fechado"_s << false << true;
        QTest::newRow("cancelled") << u"Anulado"_s << false << false;
    }
    void barAndHeaderFollowTheState()
    {
        QFETCH(QString, estado);
        QFETCH(bool, editable);
        QFETCH(bool, a4);
        // Works on a copy of the document and changes just its state, so that any difference
        // between the rows comes from Estado alone.
        FakeRow header = document57();
        for (auto &entry : header)
            if (entry.first == u"Estado"_s)
                entry.second = estado;
        store->putHeader(header);
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        VlDocumentFormState *state = form.state();
        // Also waits for the state itself, because the buttons depend on it and would otherwise be
        // checked before the server's value has arrived.
        QTRY_VERIFY(state->companyHeader().has_value() && !state->contextRows().isEmpty() &&
                    state->lines().size() == 2 && state->value(u"Estado"_s) == estado);
        form.renderNow();
        QCOMPARE(form.findChild<QPushButton *>(u"action-save"_s)->isEnabled(), editable);
        QCOMPARE(form.findChild<QPushButton *>(u"action-close"_s)->isEnabled(), editable);
        // Save and finalise stay visible and are merely disabled, whereas the A4 button isn't
        // there at all unless the document is closed.
        QCOMPARE(form.findChild<QPushButton *>(u"action-a4"_s) != nullptr, a4);
        QVERIFY(form.findChild<QPushButton *>(u"action-back"_s)->isEnabled());
        // The main view: the header's fields locked, no "Hoje", the lines and the totals shown.
        QVERIFY(form.findChild<QLineEdit *>(u"date-Data"_s)->isReadOnly());
        QVERIFY(!form.findChild<QPushButton *>(u"action-today"_s));
        QVERIFY(DocumentTest::lineKeys(&form, 1));
        QVERIFY(!DocumentTest::lineKeys(&form, 2));
        QCOMPARE(form.findChild<QLabel *>(u"total-Total"_s)->text(), u"25,87"_s);
        QCOMPARE(form.findChild<QLabel *>(u"customer-name"_s)->text(), u"Padaria Lusitana, Lda"_s);
        // The complementary view: the same header, editable while the document is open; "Hoje"
        // only then.
        form.findChild<QPushButton *>(u"top-tab-2"_s)->click();
        form.renderNow();
        QCOMPARE(!form.findChild<QLineEdit *>(u"date-Data"_s)->isReadOnly(), editable);
        // "Hoje" follows the same rule as the date field: where the date can't be edited, the
        // button is missing and not just disabled.
        QCOMPARE(form.findChild<QPushButton *>(u"action-today"_s) != nullptr, editable);
        // A narrow window puts the tabs above the buttons.
        form.resize(900, 800);
        form.renderNow();
        auto *bar = form.findChild<QWidget *>(u"document-actions"_s);
        // The layout's class shows the arrangement: at 900 pixels the bar is stacked vertically.
        QVERIFY(qobject_cast<QVBoxLayout *>(bar->layout()));
    }

    // A field that holds a translated text shows it whole, as wide as the text or wrapping: in a
    // long-worded language a series the list does not describe reads "Sem descrição" in full, read-only
    // on the main view and in its drop-down on the complementary view.
    void lookupsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("it") << u"it-IT"_s;
        QTest::newRow("de") << u"de-DE"_s;
    }
    void lookupsShowTheirWholeText()
    {
        QFETCH(QString, language);
        // A series the server's list does not describe.
        server.setHandler(u"Lookup.DocumentSeries"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        PosLocaleController::useConfiguredCode(language);
        const QString missing = vlTr(u"Sem descrição"_s);
        // Makes sure that there is a translation. If the Portuguese text came back, the checks
        // below would pass without testing a longer wording.
        QVERIFY(missing != u"Sem descrição"_s);
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->companyHeader().has_value() && !form.state()->contextRows().isEmpty() &&
                    form.state()->value(u"Serie"_s) == u"A"_s);
        form.renderNow();
        // On the main view the value is a plain label; after the change of tab the same object
        // name belongs to a VlValueList.
        auto *box = form.findChild<QLabel *>(u"lookup-Serie"_s);
        QVERIFY(box);
        QCOMPARE(box->text(), missing);
        // All of it shows: the box is as tall as the lines the text wraps into, every word fits
        // inside its border and padding, and a text this short takes one line.
        QVERIFY(box->heightForWidth(box->width()) <= box->height());
        // A wrapping label can't break inside a word, so each word has to fit by itself. The
        // border of 1 and the padding of 8 on both sides take 18 pixels from the width.
        for (const QString &word : missing.split(u' '))
            QVERIFY(box->fontMetrics().horizontalAdvance(word) <= box->width() - 2 * (1 + 8));
        // At 10000 pixels the text can't wrap, so that height is the height of one line. Equal
        // heights mean that it doesn't wrap at the real width either.
        QCOMPARE(box->heightForWidth(box->width()), box->heightForWidth(10000));

        form.findChild<QPushButton *>(u"top-tab-2"_s)->click();
        form.renderNow();
        auto *list = form.findChild<VlValueList *>(u"lookup-Serie"_s);
        QVERIFY(list);
        QCOMPARE(list->shownText(), missing);
        QCOMPARE(list->findChild<QLabel *>(u"value-list-text"_s)->text(), missing);
    }

    // The create key is as wide as its words in every language ("CRÉER LE DOCUMENT" was cut on
    // both sides of a 160-pixel key in French).
    void createKeyShowsItsWholeText_data()
    {
        QTest::addColumn<QString>("language");
        // One row per shipped language, so a newly added language is tested without touching this
        // table.
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void createKeyShowsItsWholeText()
    {
        QFETCH(QString, language);
        PosLocaleController::useConfiguredCode(language);
        VlDocumentFormDialog form(argsFor(rowOf({u"Entidade"_s, u"300"_s, u"Nome"_s, u"Padaria"_s}), true));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->companyHeader().has_value());
        form.renderNow();
        auto *create = form.findChild<QPushButton *>(u"action-create"_s);
        QVERIFY(create);
        QCOMPARE(create->text(), vlTr(u"CRIAR DOCUMENTO"_s));
        // Asks the style for the area left inside the button's frame, because the full width would
        // count border space the words can't use.
        QStyleOptionButton option;
        option.initFrom(create);
        option.text = create->text();
        const QRect contents = create->style()->subElementRect(QStyle::SE_PushButtonContents, &option, create);
        QVERIFY2(create->fontMetrics().horizontalAdvance(create->text()) <= contents.width(),
                 qPrintable(u"%1 in %2 px"_s.arg(create->text()).arg(contents.width())));
        // The width grows with the text but never falls below 160 pixels, so short wordings keep a
        // key of normal size.
        QVERIFY(create->width() >= 160);
    }

    void creationBody()
    {
        VlDocumentFormDialog form(argsFor(rowOf({u"Entidade"_s, u"300"_s, u"Nome"_s, u"Padaria"_s}), true));
        form.resize(1280, 800);
        form.show();
        QTRY_VERIFY(form.state()->companyHeader().has_value());
        form.renderNow();
        // Before the document exists there is nothing to save, finalise or add lines to, so the
        // action bar and the lines table are absent and the create button takes their place.
        QVERIFY(!form.findChild<QWidget *>(u"document-actions"_s));
        QVERIFY(form.findChild<QPushButton *>(u"action-create"_s)->isEnabled());
        QVERIFY(form.findChild<QPushButton *>(u"action-documents"_s));
        QVERIFY(!form.findChild<QWidget *>(u"lines-table"_s));
        // Typing keeps the text without drawing the form again.
        auto *reference = form.findChild<QLineEdit *>(u"input-Referencia"_s);
        QTest::keyClicks(reference, u"ENC-9"_s);
        QCOMPARE(form.state()->value(u"Referencia"_s), u"ENC-9"_s);
        // The same pointer means that the field wasn't rebuilt while typing, which could otherwise
        // disturb focus and cursor after each key.
        QCOMPARE(form.findChild<QLineEdit *>(u"input-Referencia"_s), reference);
    }

    // ---------------------------------------------------------------- FINALIZAR, A4, payments

    void finaliseClosesPrintsAndLeaves()
    {
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        VlDocumentFormState *state = form.state();
        // Header and context are awaited because finalising follows on a fully read document, and
        // their requests would otherwise mix with the ones counted after clearRequests().
        QTRY_VERIFY(!state->contextRows().isEmpty() && state->companyHeader().has_value());
        QTRY_VERIFY(form.findChild<QPushButton *>(u"action-close"_s));
        server.clearRequests();
        // The task can't be run to its end here: it stays suspended while the preview is open. It
        // is held, and awaited only after the preview has been dismissed.
        auto closing = state->_documentAction(u"Document.Close"_s);
        QTRY_VERIFY(form.findChild<DocumentPreviewDialog *>());
        auto *preview = form.findChild<DocumentPreviewDialog *>();
        QVERIFY(preview->uri().toString().contains(u"d=57"_s));
        QVERIFY(fakes.webViews->last());
        // The document is already closed while the preview is showing, so dismissing the preview
        // doesn't undo it. The form stays busy, and its pane stays open until then.
        QCOMPARE(state->value(u"Estado"_s), u"Fechado"_s);
        QVERIFY(state->busy());
        QVERIFY(host->panes().document.has_value());
        preview->reject();
        vlRun(std::move(closing));
        // Only the end of the preview lets the action finish and the form leave its pane.
        QVERIFY(!host->panes().document.has_value());
        const FakeSoapRequest close = server.requestsFor(u"Document.Close"_s).first();
        QVERIFY(close.hasField(u"Chave"_s)); // empty fields travel too
        QCOMPARE(close.field(u"Documento"_s), u"57"_s);
        // All 107 fields of the form travel, blank or not, together with six further ones. The
        // exact number catches a field that is dropped or sent twice.
        QCOMPARE(close.fields.size(), 107 + 6);
    }

    void finaliseFailures()
    {
        auto state = openDocument57();
        QVERIFY(state);
        // Fechado of another document: not closed, the context read again.
        server.setHandler(u"Document.Close"_s, [](const FakeSoapRequest &) {
            // The answer says closed, but for document 56. The confirmation counts only when it
            // names the document that was sent, so 57 must stay "Aberto".
            return FakeSoapReply::rows({{{u"Documento"_s, u"56"_s}, {u"Fechado"_s, u"1"_s}}});
        });
        const int contextReads = server.requestsFor(u"Document.Context.Read"_s).size();
        vlRun(state->_documentAction(u"Document.Close"_s));
        QCOMPARE(state->errorText().value_or(QString()),
                 VelmoraErrorText::localize(u"O servidor não confirmou o fecho do documento."_s, u"SERVICE_ERROR"_s));
        QCOMPARE(state->value(u"Estado"_s), u"Aberto"_s);
        // The new context read may go out after the action has already reported its error, so the
        // count is awaited.
        QTRY_COMPARE(server.requestsFor(u"Document.Context.Read"_s).size(), contextReads + 1);
        // TRUE closes; an empty print reply leaves "Fechado" and the A4 error.
        server.setHandler(u"Document.Close"_s, [](const FakeSoapRequest &) {
            // "TRUE" in capitals is accepted as well as 1, and this time the number is right.
            return FakeSoapReply::rows({{{u"Documento"_s, u"57"_s}, {u"Fechado"_s, u"TRUE"_s}}});
        });
        // Closing succeeds, but no report comes back. The two steps are judged separately, so the
        // print error must not turn the closed document back into an open one.
        server.setHandler(u"Document.Print.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        vlRun(state->_documentAction(u"Document.Close"_s));
        QCOMPARE(state->value(u"Estado"_s), u"Fechado"_s);
        QCOMPARE(state->errorText().value_or(QString()),
                 u"Não foi possível abrir a impressão A4: "_s +
                     VelmoraErrorText::localize(u"O servidor não devolveu o relatório A4."_s, u"SERVICE_ERROR"_s));
        QVERIFY(state->locked());
        // The pane stays open, unlike after a successful preview, so the user can read the error.
        QVERIFY(host->panes().document.has_value());
    }

    void unconfirmedPaymentStaysPending()
    {
        auto state = openDocument57();
        QVERIFY(state);
        state->setValue(u"Pagamento_Forma"_s, u"NU"_s);
        // A payment of zero is refused in the form itself, and the save request isn't sent.
        state->setValue(u"Pagamento_Valor"_s, u"0"_s);
        vlRun(state->_documentAction(u"Document.Payment.Save"_s));
        QCOMPARE(state->errorText().value_or(QString()), u"Preencha a data, a forma e um valor de pagamento válido."_s);
        QVERIFY(server.requestsFor(u"Document.Payment.Save"_s).isEmpty());
        state->setValue(u"Pagamento_Valor"_s, u"10,50"_s);
        server.setHandler(u"Document.Payment.Save"_s, [](const FakeSoapRequest &) {
            // Reported as saved, but for document 56, so it remains unknown whether this payment
            // was recorded.
            return FakeSoapReply::rows({{{u"Documento"_s, u"56"_s}, {u"Gravado"_s, u"1"_s}}});
        });
        const int reads = server.requestsFor(u"Document.Payment.Query"_s).size();
        vlRun(state->_documentAction(u"Document.Payment.Save"_s));
        QVERIFY(state->paymentPending());
        // The doubtful answer makes the form read the payments once more, so that the user can see
        // whether the amount is there.
        QCOMPARE(server.requestsFor(u"Document.Payment.Query"_s).size(), reads + 1);
        QVERIFY(state->errorText().value_or(QString()).endsWith(
            u" Não repita o pagamento sem consultar os movimentos gravados."_s));
        // The payment's amount keeps its comma on the wire, unlike a line's quantity and price,
        // which are sent with a point.
        QCOMPARE(server.requestsFor(u"Document.Payment.Save"_s).first().field(u"Pagamento_Valor"_s), u"10,50"_s);
        // Pending: a second payment is not sent.
        vlRun(state->_documentAction(u"Document.Payment.Save"_s));
        // Still the one request from before: while the doubt stands the form blocks a repeat,
        // which could record the same payment twice.
        QCOMPARE(server.requestsFor(u"Document.Payment.Save"_s).size(), 1);
    }
};

// Supplies the main function with a QApplication, which the dialogs need. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentForm)
#include "tst_document_form.moc"
