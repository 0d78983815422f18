// Records opened inside the workspace against the fake back-office over TLS, with recording stub
// forms: the opens read and check the record first, the forms' callbacks send exactly what the
// workspace promises, and saves re-key, close or keep their panes and reload the list.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"

#include "catalogue/vl_catalog_save.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_result_table_view.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_customer_list_model.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// init() gives the fake server a check that compares against this id, and signedIn() puts the same
// id in the session row. The two must stay equal for the tests' requests to count as signed in.
const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000bb"_s;

// Pais and Codigo_Lingua are both "PT". The article part of callbacksSendWhatTheFormsAreTold
// expects companyCountry "PT", so changes to this row must keep that expectation in view.
VelmoraSession signedIn()
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, u"PT"_s}},
        u"demo"_s);
}

// A service error travels as an ordinary row with Erro "1", not as a failed transport. The code
// given here is what a test later reads back from VelmoraException::code(), as with Erro_Leitura
// in documentSave.
FakeSoapReply errorRow(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}});
}

// Takes the reply by value, so the caller's own copy keeps its mode. Tests that use it wait longer
// than ms before their final checks, for example 450 ms after a reply held for 300 ms.
FakeSoapReply delayed(FakeSoapReply reply, int ms)
{
    reply.mode = FakeSoapReply::Mode::Delay;
    reply.delayMs = ms;
    return reply;
}

// What the stub forms were built with, newest last.
struct Built
{
    // Tells which of the four argument members was filled; the other three stay
    // default-constructed.
    QString kind;
    VlDocumentFormArgs document;
    VlEntityFormArgs entity;
    VlCatalogFormArgs catalog;
    VlCategoryFormArgs category;
};
// One list shared by the stub factories, which append to it, and the tests, which read its last
// entry. init() clears it, so last() is valid only once a form has been built in the current test
// row; hence the waits for a pane before it is read.
QList<Built> &built()
{
    static QList<Built> list;
    return list;
}

// The factories are static, so one registration serves the whole test run. It is also called again
// by the scope guard in unpluggedFormsShowTheRecordReadOnly, after that test has cleared them.
void installStubForms()
{
    // The label is returned without a parent, so whoever calls the factory has to take ownership
    // of it.
    const auto stub = [](const QString &kind) {
        auto *label = new QLabel(kind);
        label->setObjectName(u"stub-form"_s);
        return label;
    };
    // The stub lambda is captured by value because the factory outlives this function. The
    // arguments go into a Built by position, so each factory's place in the braces must follow the
    // member order of the struct: document, entity, catalog, category.
    VlRecordFormFactories::setDocumentForm([stub](const VlDocumentFormArgs &a) {
        built().append({u"document"_s, a, {}, {}, {}});
        return stub(u"document"_s);
    });
    VlRecordFormFactories::setEntityForm([stub](const VlEntityFormArgs &a) {
        built().append({u"entity"_s, {}, a, {}, {}});
        return stub(u"entity"_s);
    });
    VlRecordFormFactories::setCatalogForm([stub](const VlCatalogFormArgs &a) {
        built().append({u"catalog"_s, {}, {}, a, {}});
        return stub(u"catalog"_s);
    });
    VlRecordFormFactories::setCategoryForm([stub](const VlCategoryFormArgs &a) {
        built().append({u"category"_s, {}, {}, {}, a});
        return stub(u"category"_s);
    });
}

// Takes a flat list of key, value, key, value, which fits in a QStringList test column. The
// condition i + 1 < size drops an odd last entry: with three texts, the pair at 0 is inserted and
// the third is ignored.
VlRow rowOf(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

// Worked out at each call rather than stored in a constant, because the text depends on the locale
// that initTestCase() sets before the data functions run.
QString notConfirmed()
{
    return VelmoraErrorText::localize(vlNotConfirmedText(), u"SERVICE_ERROR"_s);
}

} // namespace

// Each test row gets its own server, record book and service from init(), then usually a visible
// list body from openBody(). A test opens a record through the body or the host, takes the
// arguments the stub form was built with from built(), and calls their callbacks as a real form
// would. The effects are then read from three places: the requests the server recorded, the pane
// key, and the signals or error text of the body.
class TestRecordHosting : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    // Talks to the server through the address set in init(), so cleanup() deletes it before the
    // server.
    VelmoraService *service = nullptr;
    // The data behind the record handlers. It is new for each test row, so a document created in
    // one row does not shift the number 1001 that another row expects.
    FakeListData::RecordBook *records = nullptr;
    // Uses the service, so cleanup() resets it first. Empty until openBody() has run.
    std::unique_ptr<VlWorkspaceListBody> body;

    // Dereferences body, so it may be called only after openBody() and not after body.reset().
    VlRecordHost *host() const { return body->records(); }

    // Waits for the window and for the first list load to end, so that request counts taken
    // afterwards are a steady baseline and the load cannot mix with the open under test.
    void openBody(int module)
    {
        body.reset(makeWorkspaceListBody(module, service, signedIn()));
        body->resize(1100, 760);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
    }

    // The failure a callback ended with (its code), or an empty text when it succeeded.
    template <typename T> QString failureOf(QCoro::Task<T> task)
    {
        // Runs the task to its end and drops its result. Only a VelmoraException is turned into
        // text; another exception type leaves this helper and reaches the test. An exception whose
        // code is empty would read as success.
        try {
            vlRun(std::move(task));
        } catch (const VelmoraException &e) {
            return e.code();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, so a run does not touch the user's own
        // settings or data.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        // The expected messages, such as "Entidade criada.", are Portuguese, so the language is
        // fixed instead of taken from the machine.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        installStubForms();
    }
    // Leaves the static factories empty again once the last test has run.
    void cleanupTestCase() { VlRecordFormFactories::clear(); }

    // QtTest calls this before every data row, not just once per test function. The server has to
    // be listening before the service can be given its address, and its CA has to be trusted
    // before the first TLS request.
    void init()
    {
        VlTimings::reset();
        built().clear();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        const auto check = [](const QString &id) { return id == kSession; };
        // These are the default handlers. A test that needs another answer sets its own for that
        // one action afterwards, and the rest keep answering from the list data and the record
        // book.
        FakeListData::install(*server, check);
        records = new FakeListData::RecordBook;
        FakeListData::installRecords(*server, *records, check);
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    // The order matters: the body uses the service, and the service talks to the server, so they
    // go in that order. Deleting here, rather than leaving it to the parent object, keeps one
    // row's server from living on into the next.
    void cleanup()
    {
        body.reset();
        delete records;
        delete service;
        delete server;
        VlTimings::reset();
    }

    // ---------------------------------------------------------------- A, D: opening a document

    void documentOpens_data()
    {
        // Key and value alternate in this column, as rowOf() expects.
        QTest::addColumn<QStringList>("listRow");
        QTest::addColumn<QString>("reply"); // "store", "other", "none", "session", "fault"
        QTest::addColumn<QString>("key");   // pane key, empty: nothing opens
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("read");
        // Documento is present but empty, and that stops the open: the host does not fall back to
        // Numero 1000, and no read is sent. The next row has no Documento key at all, and there
        // Numero is used.
        QTest::newRow("empty Documento with a Numero stays closed")
            << QStringList{u"Documento"_s, u""_s, u"Numero"_s, u"1000"_s} << u"store"_s << QString() << QString()
            << false;
        // The reply carries a number and a Valor but no name, so the merged row must take Nome
        // from the list's Nome_Cliente.
        QTest::newRow("read echoes: merged, the list's name survives")
            << QStringList{u"Numero"_s, u"997"_s, u"Nome_Cliente"_s, u"Padaria da esquina"_s} << u"nameless"_s
            << u"document-form-997"_s << QString() << true;
        // The server answers with document 5 where 1000 was asked for, so the reply does not
        // confirm the record and is refused.
        QTest::newRow("read without the number opens nothing")
            << QStringList{u"Documento"_s, u"1000"_s} << u"other"_s << QString() << notConfirmed() << true;
        QTest::newRow("empty read opens nothing")
            << QStringList{u"Documento"_s, u"1000"_s} << u"none"_s << QString() << notConfirmed() << true;
        QTest::newRow("server error shows in the card")
            << QStringList{u"Documento"_s, u"1000"_s} << u"fault"_s << QString()
            << VelmoraErrorText::localize(u"Sem permissão."_s, u"Erro_Sem_Permissao"_s, true) << true;
        // An ended session leaves the error card empty, because it is told through the
        // sessionEnded signal instead.
        QTest::newRow("session ended") << QStringList{u"Documento"_s, u"1000"_s} << u"session"_s << QString()
                                       << QString() << true;
    }
    void documentOpens()
    {
        QFETCH(QStringList, listRow);
        QFETCH(QString, reply);
        QFETCH(QString, key);
        QFETCH(QString, error);
        QFETCH(bool, read);
        // For "store" the record book's own handler stays in place; the other replies replace
        // Document.Read alone.
        if (reply != u"store"_s)
            server->setHandler(u"Document.Read"_s, [reply](const FakeSoapRequest &request) {
                const QString number = request.job.value(u"Query"_s);
                if (reply == u"nameless"_s)
                    return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Valor"_s, u"12.30"_s}}});
                if (reply == u"other"_s)
                    return FakeSoapReply::rows({{{u"Documento"_s, u"5"_s}, {u"Nome"_s, u"Outro"_s}}});
                if (reply == u"session"_s)
                    return errorRow(u"SESSION_INVALID"_s, u"A sessão terminou."_s);
                if (reply == u"fault"_s)
                    return errorRow(u"Erro_Sem_Permissao"_s, u"Sem permissão."_s);
                // What is left is "none": a successful reply without a single row.
                return FakeSoapReply::rows({});
            });
        openBody(VlModule::Documents);
        // Created after openBody(), so it counts only signals caused by the open and not by the
        // first list load.
        QSignalSpy ended(body.get(), &VlWorkspaceListBody::sessionEnded);
        body->openRow(rowOf(listRow));
        if (read)
            QTRY_COMPARE(server->requestsFor(u"Document.Read"_s).size(), 1);
        // Gives a late answer or an unwanted second read time to show up. The row that must stay
        // closed has no event to wait for, so only a fixed pause can test it.
        QTest::qWait(150);
        QCOMPARE(server->requestsFor(u"Document.Read"_s).size(), read ? 1 : 0);
        QCOMPARE(body->openPaneKey(), key);
        QCOMPARE(body->loader()->errorText().value_or(QString()), error);
        QCOMPARE(ended.size(), reply == u"session"_s ? 1 : 0);
        // Only the row for document 997 expects a pane, so the exact values below are those of
        // that row: Valor from the read, Nome from the list.
        if (!key.isEmpty()) {
            QTRY_VERIFY(body->openPane()->isVisible());
            const VlDocumentFormArgs args = built().last().document;
            QVERIFY(!args.isNew);
            QCOMPARE(args.row.value(u"Valor"_s), u"12.30"_s);
            QCOMPARE(args.row.value(u"Nome"_s), u"Padaria da esquina"_s);
            QCOMPARE(args.sessionRow.value(u"Sessao"_s), kSession);
            // The form's close empties the pane and the list shows again.
            args.close();
            QTRY_VERIFY(!body->openPane());
        }
    }

    void mergeKeepsListNameOnlyWhenReadHasNone_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("nome");
        QTest::newRow("read name wins") << QStringList{u"Nome"_s, u"Lista"_s} << QStringList{u"Nome"_s, u"Lido"_s}
                                        << u"Lido"_s;
        // The read name is a single space, which counts as no name.
        QTest::newRow("blank read name: list name")
            << QStringList{u"Nome"_s, u"Lista"_s} << QStringList{u"Nome"_s, u" "_s} << u"Lista"_s;
        // The read has a name under Nome_Cliente but no Nome. The list's "Lista" stays in Nome and
        // is not replaced by "Outro".
        QTest::newRow("read Nome_Cliente counts as a name")
            << QStringList{u"Nome"_s, u"Lista"_s} << QStringList{u"Nome_Cliente"_s, u"Outro"_s} << u"Lista"_s;
        // Neither row has a Nome, so the list's Cliente supplies it.
        QTest::newRow("list Cliente becomes Nome")
            << QStringList{u"Cliente"_s, u"Cliente X"_s} << QStringList{u"Total"_s, u"1"_s} << u"Cliente X"_s;
    }
    void mergeKeepsListNameOnlyWhenReadHasNone()
    {
        QFETCH(QStringList, list);
        QFETCH(QStringList, read);
        QFETCH(QString, nome);
        // The merge is called directly on two rows, so no list body is needed here.
        QCOMPARE(VlRecordHost::_mergeDocumentHeader(rowOf(list), rowOf(read)).value(u"Nome"_s), nome);
    }

    // A newer open or another module drops a read on its way.
    void documentOpenOvertaken()
    {
        // Only document 1 is slow. When 1 and then 2 are opened, the answer for 2 comes first and
        // the one for 1 about 300 ms after its request, when it must no longer replace the pane.
        server->setHandler(u"Document.Read"_s, [](const FakeSoapRequest &request) {
            const QString number = request.job.value(u"Query"_s);
            FakeSoapReply reply = FakeSoapReply::rows({{{u"Documento"_s, number}}});
            return number == u"1"_s ? delayed(reply, 300) : reply;
        });
        openBody(VlModule::Documents);
        body->openRow({{u"Documento"_s, u"1"_s}});
        body->openRow({{u"Documento"_s, u"2"_s}});
        QTRY_COMPARE(body->openPaneKey(), u"document-form-2"_s);
        // Outlasts the 300 ms delay, so the late answer for document 1 has come in before the key
        // is checked again.
        QTest::qWait(450);
        QCOMPARE(body->openPaneKey(), u"document-form-2"_s);

        // Starts the second case without a pane, so one that appears afterwards could only come
        // from the read overtaken by the module change.
        body->closePane();
        body->openRow({{u"Documento"_s, u"1"_s}});
        body->setModule(VlModule::Categories);
        QTest::qWait(450);
        QVERIFY(body->openPaneKey().isEmpty());
        // Checks the host's own state as well as the key, so a document kept behind another module
        // would also be noticed.
        QVERIFY(!host()->panes().document);
    }

    // The quote history's answer reaches the document opener through the workspace's list side.
    void quoteHistoryAnswerOpensTheDocument()
    {
        // Uses the list state directly instead of openBody(), so body is empty in this test and
        // the host is reached through list.records(), not host().
        VlWorkspaceListState list(service, signedIn());
        list.setModule(VlModule::Documents);
        list.openDocument({{u"Documento"_s, u"999"_s}, {u"Tipo"_s, u"FR"_s}});
        QTRY_VERIFY(list.records()->panes().document.has_value());
        QCOMPARE(server->requestsFor(u"Document.Read"_s).last().job.value(u"Query"_s), u"999"_s);
        QCOMPARE(list.records()->paneKey(), u"document-form-999"_s);
    }

    // ---------------------------------------------------------------- E: saving a document

    void documentSave_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("writeReply"); // "store", "none", "read fails"
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("key");
        // Counts all Document.Read requests of the row, the opening one included. An update
        // therefore expects 2, one to open document 1000 and one after the save, while a create
        // opens without a read and expects 1.
        QTest::addColumn<int>("reads");
        QTest::newRow("create answering a number reads it and re-keys the pane")
            << true << u"store"_s << QString() << u"document-form-1001"_s << 1;
        // The create succeeds at transport level but names no document. Without a number there is
        // nothing to read back, so the read count is 0 and the pane stays "new".
        QTest::newRow("create without a number is not done")
            << true << u"none"_s << u"SERVICE_ERROR"_s << u"document-form-new"_s << 0;
        // The document already exists when the read-back fails. The error still reaches the
        // caller, yet the pane must take the number 1001, or saving again would create a second
        // document.
        QTest::newRow("failed read-back still re-keys to the new number")
            << true << u"read fails"_s << u"Erro_Leitura"_s << u"document-form-1001"_s << 1;
        QTest::newRow("update keeps the number and sends blanks")
            << false << u"store"_s << QString() << u"document-form-1000"_s << 2;
    }
    void documentSave()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, writeReply);
        QFETCH(QString, failure);
        QFETCH(QString, key);
        QFETCH(int, reads);
        if (writeReply == u"none"_s)
            server->setHandler(u"Document.Create"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        if (writeReply == u"read fails"_s)
            server->setHandler(u"Document.Read"_s, [](const FakeSoapRequest &) {
                return errorRow(u"Erro_Leitura"_s, u"Leitura indisponível."_s);
            });
        openBody(VlModule::Documents);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        if (isNew) {
            // Opens the editor directly with a seeded customer, as a new document has no list row
            // to open.
            host()->_documentEditor({{u"Entidade"_s, u"C0300"_s}}, true);
        } else {
            body->openRow({{u"Documento"_s, u"1000"_s}});
            QTRY_COMPARE(body->openPaneKey(), u"document-form-1000"_s);
        }
        QCOMPARE(built().last().document.isNew, isNew);
        // A copy, because the save re-keys the pane and a newly built form is appended to built();
        // last() may then be a different entry.
        const auto save = built().last().document.save;
        // Observacoes is blank on purpose: whether it shows up in the request tells if the
        // callback sends blank fields.
        const VelmoraFields values{{u"Documento"_s, isNew ? QString() : u"1000"_s},
                                   {u"Entidade"_s, u"C0300"_s},
                                   {u"Observacoes"_s, QString()},
                                   {u"Total_Linhas"_s, u"0"_s}};
        VlRow answer;
        QString failed;
        // Done by hand instead of with failureOf(), because the row that the save returns is
        // checked too.
        try {
            answer = vlRun(save(values));
        } catch (const VelmoraException &e) {
            failed = e.code();
        }
        QCOMPARE(failed, failure);
        const QString action = isNew ? u"Document.Create"_s : u"Document.Update"_s;
        const FakeSoapRequest write = server->requestsFor(action).last();
        QCOMPARE(write.hasField(u"Observacoes"_s), !isNew); // blanks only for an update
        QCOMPARE(write.job.value(u"Query"_s), isNew ? QString() : u"1000"_s);
        QCOMPARE(server->requestsFor(u"Document.Read"_s).size(), reads);
        QTRY_COMPARE(body->openPaneKey(), key);
        if (failure.isEmpty()) {
            QCOMPARE(answer.value(u"Entidade"_s), u"C0300"_s);
            // "document-form-" is 14 characters long, so mid(14) leaves the number:
            // "document-form-1001" gives "1001".
            QCOMPARE(answer.value(u"Documento"_s), key.mid(14));
            QVERIFY(!host()->panes().documentIsNew);
        }
        if (writeReply == u"read fails"_s) {
            // The failed read-back is also told to the user, in exactly one message, besides the
            // exception the form receives.
            QCOMPARE(messages.size(), 1);
            // The pane is now an existing document: a second save updates, never creates again.
            QVERIFY(!host()->panes().documentIsNew);
            // The form was first built without a Documento, so finding 1001 in the last entry
            // shows that it was built again for the created document.
            QCOMPARE(built().last().document.row.value(u"Documento"_s), u"1001"_s);
        }
    }

    // ---------------------------------------------------------------- exact requests of the callbacks

    void callbacksSendWhatTheFormsAreTold()
    {
        // One body goes through four modules in turn. Each form's arguments are taken from
        // built().last() right after its editor opens, before the next one adds its own entry.
        openBody(VlModule::Customers);
        host()->_newEntity();
        QTRY_COMPARE(body->openPaneKey(), u"entity-form-new"_s);
        const VlEntityFormArgs entity = built().last().entity;
        // The test gives no row here, so both values are defaults that the host fills in for a new
        // customer.
        QCOMPARE(entity.row.value(u"Tipo_Entidade"_s), u"C"_s);
        QCOMPARE(entity.row.value(u"Actividade"_s), u"00"_s);

        // Lookups: only the two searches carry Limite "100".
        vlRun(entity.lookup(u"Entity.Query"_s, u"Padaria"_s));
        QCOMPARE(server->requestsFor(u"Entity.Query"_s).last().field(u"Limite"_s), u"100"_s);
        vlRun(entity.lookup(u"Category.Query"_s, QString()));
        QCOMPARE(server->requestsFor(u"Category.Query"_s).last().field(u"Limite"_s), u"100"_s);
        // Answers one row, so the size check below also shows that the lookup hands the server's
        // rows to the form.
        server->setHandler(u"Lookup.Country"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"PT"_s}}});
        });
        QCOMPARE(vlRun(entity.lookup(u"Lookup.Country"_s, u"P"_s)).size(), 1);
        const FakeSoapRequest country = server->requestsFor(u"Lookup.Country"_s).last();
        QVERIFY(!country.hasField(u"Limite"_s));
        QCOMPARE(country.job.value(u"Query"_s), u"P"_s);
        // The entity search rule of the client still holds.
        QCOMPARE(failureOf(entity.lookup(u"Entity.Query"_s, u"ab"_s)), u"ENTITY_SEARCH_MINIMUM"_s);

        // Write: blanks only for the address actions.
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // (The customer book answers the sub-record writes itself; here any reply will do.)
        for (const QString &action : {u"Entity.Address.Update"_s, u"Entity.Contact.Update"_s})
            server->setHandler(action, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Morada2 is the probe for the checks below: it is blank, so it is in a request only when
        // the callback sends blanks for that action. The same fields serve the entity, document
        // and article forms.
        const VelmoraFields fields{{u"Entidade"_s, u"7"_s}, {u"Morada2"_s, QString()}};
        vlRun(entity.write(u"Entity.Address.Update"_s, u"7"_s, fields));
        QVERIFY(server->requestsFor(u"Entity.Address.Update"_s).last().hasField(u"Morada2"_s));
        vlRun(entity.write(u"Entity.Contact.Update"_s, u"7"_s, fields));
        QVERIFY(!server->requestsFor(u"Entity.Contact.Update"_s).last().hasField(u"Morada2"_s));

        // The document form: blanks only for Document.Close and Document.Update.
        body->setModule(VlModule::Documents);
        // Called on the host directly, so the form opens from this row without a Document.Read.
        host()->_documentEditor({{u"Documento"_s, u"1000"_s}}, false);
        const VlDocumentFormArgs document = built().last().document;
        // One action from the group that sends blanks and one from outside it; the comparison with
        // Document.Close gives the expected answer for both.
        for (const QString &action : {u"Document.Close"_s, u"Document.Line.Delete"_s}) {
            vlRun(document.write(action, u"1000"_s, fields));
            QCOMPARE(server->requestsFor(action).last().hasField(u"Morada2"_s), action == u"Document.Close"_s);
        }
        // The document form's search carries the same limit of 100 as the entity form's.
        vlRun(document.query(u"Entity.Query"_s, u"Café"_s));
        QCOMPARE(server->requestsFor(u"Entity.Query"_s).last().field(u"Limite"_s), u"100"_s);

        // The article form: never blanks; its query is a plain query.
        body->setModule(VlModule::Catalogue);
        host()->_newCatalog();
        const VlCatalogFormArgs catalog = built().last().catalog;
        QCOMPARE(catalog.companyCountry, u"PT"_s);
        vlRun(catalog.execute(u"Catalog.Price.Query"_s, u"ART0001"_s, fields));
        QVERIFY(!server->requestsFor(u"Catalog.Price.Query"_s).last().hasField(u"Morada2"_s));
        vlRun(catalog.query(u"Category.Query"_s, QString()));
        // The same Category.Query carried Limite "100" when sent through the entity form's lookup,
        // so the limit comes from the callback and not from the action.
        QVERIFY(!server->requestsFor(u"Category.Query"_s).last().hasField(u"Limite"_s));

        // The category form's execute sends no fields.
        body->setModule(VlModule::Categories);
        host()->_newCategory();
        vlRun(built().last().category.execute(u"Lookup.Vat"_s, QString()));
        QVERIFY(!server->requestsFor(u"Lookup.Vat"_s).last().hasField(u"Limite"_s));

        // A callback that outlives the workspace fails instead of touching it.
        const auto late = built().last().category.execute;
        body.reset();
        QCOMPARE(failureOf(late(u"Lookup.Vat"_s, QString())), u"CONNECTION"_s);
    }

    // ---------------------------------------------------------------- B, F: customers

    void entityOpens_data()
    {
        QTest::addColumn<QStringList>("listRow");
        QTest::addColumn<QString>("then"); // what the user does while the read runs
        QTest::addColumn<QString>("key");
        // A blank Entidade is passed over and Codigo is used, unlike an empty Documento, which
        // stops a document from opening.
        QTest::newRow("blank Entidade, Codigo C1 reads C1")
            << QStringList{u"Entidade"_s, u" "_s, u"Codigo"_s, u"C1"_s} << QString() << u"entity-form-C1"_s;
        QTest::newRow("leaving Clientes first shows nothing")
            << QStringList{u"Codigo"_s, u"C1"_s} << u"leave"_s << QString();
        QTest::newRow("NOVO during the read keeps the new pane")
            << QStringList{u"Codigo"_s, u"C1"_s} << u"new"_s << u"entity-form-new"_s;
    }
    void entityOpens()
    {
        QFETCH(QStringList, listRow);
        QFETCH(QString, then);
        QFETCH(QString, key);
        // The 200 ms delay keeps the read running while the test changes module or opens a new
        // customer. The blank second row must not upset the match on the first.
        server->setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &request) {
            // A row that echoes the code through Entidade, followed by a blank one.
            return delayed(FakeSoapReply::rows(
                               {{{u"Entidade"_s, request.job.value(u"Query"_s)}, {u"Nome"_s, u"Lida do servidor"_s}},
                                {{u"Entidade"_s, QString()}}}),
                           200);
        });
        openBody(VlModule::Customers);
        body->openRow(rowOf(listRow));
        if (then == u"leave"_s)
            body->setModule(VlModule::Categories);
        else if (then == u"new"_s)
            host()->_newEntity();
        // The read is sent even when the user moves on at once; what is dropped is its answer.
        QTRY_COMPARE(server->requestsFor(u"Entity.Read"_s).size(), 1);
        QCOMPARE(server->requestsFor(u"Entity.Read"_s).last().job.value(u"Query"_s), u"C1"_s);
        // Outlasts the 200 ms delay, so the answer has come in before the pane is judged.
        QTest::qWait(450);
        QCOMPARE(body->openPaneKey(), key);
        // Dropping an overtaken read is not a failure, so no error may show in the list.
        QVERIFY(!body->loader()->errorText());
        if (then.isEmpty())
            QCOMPARE(built().last().entity.row.value(u"Nome"_s), u"Lida do servidor"_s);
    }

    void entitySaveClosesAndTells_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("message");
        QTest::newRow("created") << true << u"Entidade criada."_s;
        QTest::newRow("changed") << false << u"Entidade alterada."_s;
    }
    void entitySaveClosesAndTells()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, message);
        // Gravado "1" together with a Codigo is the answer that these saves accept as confirmed.
        server->setHandler(u"Entity.Create"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"301"_s}, {u"Gravado"_s, u"1"_s}}});
        });
        server->setHandler(u"Entity.Update"_s, [](const FakeSoapRequest &request) {
            return FakeSoapReply::rows({{{u"Codigo"_s, request.job.value(u"Query"_s)}, {u"Gravado"_s, u"1"_s}}});
        });
        openBody(VlModule::Customers);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        if (isNew)
            host()->_newEntity();
        else
            host()->_entityEditor({{u"Entidade"_s, u"C0007"_s}, {u"Nome"_s, u"Antigo"_s}}, false);
        QTRY_VERIFY(body->openPane());
        // Taken just before the save, so that the one extra request counted below is the reload.
        const int loads = int(server->requestsFor(u"Entity.Initial.Read"_s).size());
        vlRun(built().last().entity.save({{u"Codigo"_s, isNew ? QString() : u"C0007"_s}, {u"Nome"_s, u"Novo"_s}}));
        QCOMPARE(server->requestsFor(isNew ? u"Entity.Create"_s : u"Entity.Update"_s).size(), 1);
        QTRY_VERIFY(!body->openPane());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), message);
        // The list reloaded, from the server since the save dropped the cached list.
        QCOMPARE(int(server->requestsFor(u"Entity.Initial.Read"_s).size()), loads + 1);

        // A failed save keeps the pane and reaches the form.
        host()->_newEntity();
        // Replaced only now, after the successful save. The failing part opens a new customer in
        // both data rows, so it is Entity.Create that has to fail even in the "changed" row.
        server->setHandler(u"Entity.Create"_s, [](const FakeSoapRequest &) {
            return errorRow(u"Erro_Duplicado"_s, u"Contribuinte duplicado."_s);
        });
        QCOMPARE(failureOf(built().last().entity.save({{u"Nome"_s, u"Outro"_s}})), u"Erro_Duplicado"_s);
        QCOMPARE(body->openPaneKey(), u"entity-form-new"_s);
        // Still one message from the first save: the failure goes to the form through the
        // exception and not to the message bar.
        QCOMPARE(messages.size(), 1);
    }

    // ---------------------------------------------------------------- C, G: articles

    void articleOpens_data()
    {
        QTest::addColumn<QStringList>("listRow");
        QTest::addColumn<QString>("reply"); // "store", "case", "nostamp"
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("error");
        QTest::newRow("confirmed read") << QStringList{u"Referencia"_s, u"ART0001"_s} << u"store"_s
                                        << u"catalog-form-ART0001"_s << false;
        // The reference is compared exactly, so "art0001" does not confirm "ART0001".
        QTest::newRow("reference differing in case is refused")
            << QStringList{u"Referencia"_s, u"ART0001"_s} << u"case"_s << QString() << true;
        // The stamp is a single space, which counts as missing. articleSave shows why it matters:
        // an edit is refused without it.
        QTest::newRow("blank Data stamp is refused")
            << QStringList{u"Referencia"_s, u"ART0001"_s} << u"nostamp"_s << QString() << true;
        // Without a Referencia there is nothing to read, so the row itself becomes the starting
        // content of a new article.
        QTest::newRow("no reference: a new article seeded with the row")
            << QStringList{u"Descricao"_s, u"Sem código"_s} << u"store"_s << u"catalog-form-new"_s << false;
    }
    void articleOpens()
    {
        QFETCH(QStringList, listRow);
        QFETCH(QString, reply);
        QFETCH(QString, key);
        QFETCH(bool, error);
        if (reply != u"store"_s)
            server->setHandler(u"Catalog.Read"_s, [reply](const FakeSoapRequest &) {
                if (reply == u"case"_s)
                    return FakeSoapReply::rows({{{u"Referencia"_s, u"art0001"_s}, {u"Data"_s, u"2026"_s}}});
                return FakeSoapReply::rows({{{u"Referencia"_s, u"ART0001"_s}, {u"Data"_s, u" "_s}}});
            });
        openBody(VlModule::Catalogue);
        body->openRow(rowOf(listRow));
        // The refused rows expect an empty key, which is already true before the answer arrives.
        // The pause lets the read finish first, so the check cannot pass too early.
        QTest::qWait(200);
        QTRY_COMPARE(body->openPaneKey(), key);
        QCOMPARE(body->loader()->errorText().value_or(QString()), error ? notConfirmed() : QString());
        if (rowOf(listRow).contains(u"Referencia"_s)) {
            const FakeSoapRequest read = server->requestsFor(u"Catalog.Read"_s).last();
            QCOMPARE(read.job.value(u"Query"_s), u"ART0001"_s);
            // The reference goes out twice, as the job's Query and as a field of its own.
            QCOMPARE(read.field(u"Referencia"_s), u"ART0001"_s);
        } else {
            QVERIFY(server->requestsFor(u"Catalog.Read"_s).isEmpty());
            QCOMPARE(built().last().catalog.row.value(u"Descricao"_s), u"Sem código"_s);
        }
    }

    void newArticleDuringReadKeepsNewPane()
    {
        server->setHandler(u"Catalog.Read"_s, [](const FakeSoapRequest &) {
            // Held for 250 ms, so the new article opens while the read is still running; the 500
            // ms pause below then covers the late answer.
            return delayed(FakeSoapReply::rows({{{u"Referencia"_s, u"ART0001"_s}, {u"Data"_s, u"2026"_s}}}), 250);
        });
        openBody(VlModule::Catalogue);
        // The spaces are there to be trimmed: the new article must start with Categoria "CAT2",
        // taken from the list's filter.
        body->loader()->setCategoryFilterText(u" CAT2 "_s);
        body->openRow({{u"Referencia"_s, u"ART0001"_s}});
        host()->_newCatalog();
        QTest::qWait(500);
        QCOMPARE(body->openPaneKey(), u"catalog-form-new"_s);
        QCOMPARE(built().last().catalog.row.value(u"Categoria"_s), u"CAT2"_s);
        QVERIFY(!body->loader()->errorText());
    }

    void articleSave()
    {
        openBody(VlModule::Catalogue);
        body->openRow({{u"Referencia"_s, u"ART0002"_s}});
        QTRY_COMPARE(body->openPaneKey(), u"catalog-form-ART0002"_s);
        // Keeps the row from the confirmed read, whose Data stamp is sent back in the save below.
        const VlCatalogFormArgs args = built().last().catalog;
        const int loads = int(server->requestsFor(u"Catalog.Query"_s).size());
        const VlRow confirmed = vlRun(args.save({{u"Descricao"_s, u"Pão"_s},
                                                 {u"Observacoes"_s, QString()},
                                                 {u"Referencia"_s, u"ART0002"_s},
                                                 {u"Section"_s, u"Base"_s},
                                                 {u"Create"_s, u"0"_s},
                                                 {u"Data"_s, args.row.value(u"Data"_s)},
                                                 {u"Extenso"_s, u"0"_s}}));
        QCOMPARE(confirmed.value(u"Saved"_s), u"1"_s);
        const FakeSoapRequest save = server->requestsFor(u"Catalog.Save"_s).last();
        QCOMPARE(save.job.value(u"Query"_s), u"ART0002"_s);
        QVERIFY(save.hasField(u"Observacoes"_s)); // blanks always go with Catalog.Save
        QCOMPARE(save.field(u"Section"_s), u"Base"_s);
        QCOMPARE(save.field(u"Extenso"_s), u"0"_s);
        // The save reloads the list, as a customer's does, but the pane stays open for further
        // edits.
        QTRY_COMPARE(int(server->requestsFor(u"Catalog.Query"_s).size()), loads + 1);
        QCOMPARE(body->openPaneKey(), u"catalog-form-ART0002"_s); // the pane stays

        // An edit without its stamp is refused before anything is sent, as unconfirmed.
        const int saves = int(server->requestsFor(u"Catalog.Save"_s).size());
        QCOMPARE(failureOf(args.save({{u"Referencia"_s, u"ART0002"_s}, {u"Section"_s, u"Base"_s}})),
                 u"SERVICE_ERROR"_s);
        // The code alone cannot tell a local refusal from an unconfirmed reply, as both give
        // SERVICE_ERROR. The unchanged request count shows that nothing was sent.
        QCOMPARE(int(server->requestsFor(u"Catalog.Save"_s).size()), saves);
    }

    // ---------------------------------------------------------------- H: categories

    void categorySave_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("update confirmed closes the pane") << false << u"CAT3"_s << true;
        QTest::newRow("create confirmed closes the pane") << true << u"CAT9"_s << true;
        // No handler is replaced in this test, so the failure for "NOPE" comes from the default
        // category handlers.
        QTest::newRow("failed save keeps the pane") << false << u"NOPE"_s << false;
    }
    void categorySave()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, categoria);
        QFETCH(bool, confirmed);
        openBody(VlModule::Categories);
        if (isNew)
            host()->_newCategory();
        else
            body->openRow({{u"Codigo"_s, categoria}, {u"Descricao"_s, u"Padaria"_s}});
        const QString key = isNew ? u"category-form-new"_s : u"category-form-"_s + categoria;
        QTRY_COMPARE(body->openPaneKey(), key);
        // Baseline for the reload: a confirmed save adds one Category.Query, a failed one adds
        // none.
        const int loads = int(server->requestsFor(u"Category.Query"_s).size());
        const QString failed = failureOf(built().last().category.save(
            {{u"Categoria"_s, categoria}, {u"Descricao"_s, u"Padaria"_s}, {u"Observacoes"_s, QString()}}));
        QCOMPARE(failed, confirmed ? QString() : u"SERVICE_ERROR"_s);
        const FakeSoapRequest write = server->requestsFor(isNew ? u"Category.Create"_s : u"Category.Update"_s).last();
        QCOMPARE(write.job.value(u"Query"_s), categoria);
        QVERIFY(write.hasField(u"Observacoes"_s));
        // On failure the key is the same before and after, so the form keeps what the user typed
        // and can save again.
        QTRY_COMPARE(body->openPaneKey(), confirmed ? QString() : key);
        QCOMPARE(int(server->requestsFor(u"Category.Query"_s).size()), loads + (confirmed ? 1 : 0));
    }

    // The running workspace: "NOVO" of the customer list opens the new-customer form, and its
    // save shows "Entidade criada." in the message bar at the foot of the screen.
    void workspaceScreenHostsAndTells()
    {
        server->setHandler(u"Entity.Create"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"301"_s}, {u"Gravado"_s, u"1"_s}}});
        });
        // The factory is static on WorkspaceScreen, so it is set before the screen is built and
        // emptied at the end, to keep it out of later tests.
        WorkspaceScreen::setListBodyFactory([](VelmoraService *s, const VelmoraSession &session, QObject *parent) {
            return new VlWorkspaceListState(s, session, parent);
        });
        // A local object, so it is gone before cleanup() deletes the service it uses.
        WorkspaceScreen screen(service, signedIn(), nullptr);
        screen.resize(1200, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.state()->_select(VlModule::Customers);
        auto *add = screen.findChild<VlCustomerList *>()->findChild<QPushButton *>(u"entity-new"_s);
        QVERIFY(add);
        // The button exists before it can be used; clicking waits until the customer list is
        // really on screen.
        QTRY_VERIFY(add->isVisible());
        add->click();
        QTRY_VERIFY(screen.state()->panesOpen());
        QCOMPARE(built().last().kind, u"entity"_s);
        QVERIFY(built().last().entity.isNew);
        vlRun(built().last().entity.save({{u"Nome"_s, u"Nova Cliente"_s}}));
        QCOMPARE(screen.lastMessage(), u"Entidade criada."_s);
        QTRY_VERIFY(vlShown<QLabel>(&screen, u"snack-bar"_s));
        // As in entitySaveClosesAndTells, the confirmed save closes the pane, here seen through
        // the whole screen.
        QVERIFY(!screen.state()->panesOpen());
        WorkspaceScreen::setListBodyFactory({});
    }

    // ---------------------------------------------------------------- forms not plugged in

    // Without a form plugged in, a pane shows the record's fields read-only and leads back.
    void unpluggedFormsShowTheRecordReadOnly_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("existing category") << false;
        QTest::newRow("new category") << true;
    }
    void unpluggedFormsShowTheRecordReadOnly()
    {
        QFETCH(bool, isNew);
        // Must come before the pane opens, as initTestCase() has plugged in the stub forms for all
        // tests.
        VlRecordFormFactories::clear();
        // Puts the stubs back on every way out, including the early return of a failed QVERIFY.
        // Otherwise later tests would find built() empty.
        const auto restore = qScopeGuard(installStubForms);
        openBody(VlModule::Categories);
        if (isNew)
            host()->_newCategory();
        else
            body->openRow({{u"Codigo"_s, u"CAT3"_s}, {u"Descricao"_s, u"Padaria"_s}});
        QTRY_VERIFY(body->openPane());
        QCOMPARE(body->openPane()->objectName(), u"readonly-pane"_s);
        // Checked only for the existing category, since the new one is opened without a row and
        // has no Descricao to show.
        if (!isNew)
            QVERIFY(body->openPane()->findChild<QWidget *>(u"readonly-Descricao"_s));
        auto *back = body->openPane()->findChild<QPushButton *>(u"readonly-back"_s);
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible());
        back->click();
        QTRY_VERIFY(!body->openPane());
        // Closing the pane is not enough: the list's results must be visible again as well.
        QVERIFY(body->resultView()->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in this .cpp, so the .moc include that follows has to stay for its slots to be found.
QTEST_MAIN(TestRecordHosting)
#include "tst_record_hosting.moc"
