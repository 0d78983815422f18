// The writes of the commercial-document form against every shape of their replies, through the
// form itself against the stateful fake back-office: the save (update and creation) and the line's
// creation, and a line's creation whose reply is lost, read back before it is sent again.
#include "document_form_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {
using DocumentTest::rowOf;
} // namespace

class TestDocumentWrites : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    // A form on document 57 with its reads done.
    std::unique_ptr<VlDocumentFormState> openDocument57()
    {
        auto state = std::make_unique<VlDocumentFormState>(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        state->open();
        const bool ready = QTest::qWaitFor(
            [&] {
                return state->companyHeader().has_value() && !state->value(u"Data"_s).isEmpty() &&
                       !state->contextRows().isEmpty() && server.requestsFor(u"Document.Tax.Query"_s).size() >= 2;
            },
            5000);
        return ready ? std::move(state) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() { setUpDocuments(); }

    void cleanup() { tearDownDocuments(); }

    // The document's update and creation against every shape of reply: the server's failure,
    // wherever it stands, keeps the form on what was typed (nothing read back over it) and shows
    // the server's words; the record's own values, a negative flag or a neutral message save it. A
    // reply without rows saves an update (the document is read back) but not a creation, whose
    // reply must carry the new number.
    void aSaveIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Document.Update"_s, u"Document.Create"_s});
    }
    void aSaveIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool create = write == "Document.Create"_L1;
        WriteShapes::install(server, write, kind);
        store->setNextNumber(58);
        const VlRow row =
            create ? rowOf({u"Entidade"_s, u"300"_s, u"Nome"_s, u"Padaria Lusitana, Lda"_s, u"Tipo_Documento"_s,
                            u"FT"_s, u"Referencia_1"_s, u"PAO"_s, u"Quantidade_1"_s, u"2"_s, u"Preco_1"_s, u"1,35"_s})
                   : rowOf({u"Documento"_s, u"57"_s});
        VlDocumentFormDialog form(argsFor(row, create));
        form.resize(1280, 800);
        form.show();
        VlDocumentFormState *state = form.state();
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy() && (create || state->lines().size() == 2), 5000);
        const QStringList keys{u"Referencia"_s, u"Observacoes"_s};
        for (int i = 0; i < keys.size(); ++i)
            state->setValue(keys.at(i), WriteShapes::typed(i + 1));
        form.renderNow();
        const int reads = int(server.requestsFor(u"Document.Read"_s).size());
        QPushButton *save = form.findChild<QPushButton *>(create ? u"action-create"_s : u"action-save"_s);
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(server.requestsFor(write).size(), 1);
        const std::optional<QString> shown =
            WriteShapes::shown(kind, create ? VelmoraException::notConfirmed().text() : QString());
        if (!shown) {
            // Read back; a created document reopens as its own form.
            QTRY_VERIFY_WITH_TIMEOUT(server.requestsFor(u"Document.Read"_s).size() > reads, 5000);
            QTRY_COMPARE(host->paneKey(), create ? u"document-form-58"_s : u"document-form-57"_s);
            QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000);
        form.renderNow();
        QLabel *error = form.findChild<QLabel *>(u"document-error"_s);
        QVERIFY(error);
        QVERIFY2(error->text().contains(*shown), qPrintable(error->text()));
        QCOMPARE(server.requestsFor(u"Document.Read"_s).size(), reads);
        QCOMPARE(host->paneKey(), create ? u"document-form-new"_s : u"document-form-57"_s);
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(state->value(keys.at(i)), WriteShapes::typed(i + 1));
        QVERIFY(form.hasUnsavedChanges());
    }

    // A line's creation through the line-entry row against every shape of reply: the server's
    // failure keeps the row as typed and shows the server's words; a reply without the new line's
    // number is no creation (the lines read back do not hold it); the record's own values, a
    // negative flag or a neutral message create it.
    void aLineCreateIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aLineCreateIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(server, u"Document.Line.Create"_s, kind);
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 800);
        form.show();
        VlDocumentFormState *state = form.state();
        QTRY_VERIFY(state->lines().size() == 2 && !state->busy());
        state->setValue(u"LinhaProduto"_s, u"CAFE"_s, false);
        state->setValue(u"LinhaDescricao"_s, WriteShapes::typed(2), false);
        state->setValue(u"LinhaQuantidade"_s, u"3"_s, false);
        state->setValue(u"LinhaPreco"_s, u"2"_s, false);
        form.renderNow();
        form.findChild<QPushButton *>(u"line-create"_s)->click();
        QTRY_COMPARE(server.requestsFor(u"Document.Line.Create"_s).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000);
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"A criação da linha não foi confirmada. Consulte as linhas antes de repetir."_s);
        if (!shown) {
            QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
            QTRY_COMPARE(state->lines().size(), 3);
            QCOMPARE(state->value(u"LinhaProduto"_s), QString());
            return;
        }
        form.renderNow();
        const QString error = form.findChild<QLabel *>(u"document-error"_s)->text();
        QVERIFY2(error.contains(*shown) && !error.contains(u'<'), qPrintable(error));
        QCOMPARE(state->lines().size(), 2);
        QCOMPARE(state->value(u"LinhaProduto"_s), u"CAFE"_s);
        QCOMPARE(state->value(u"LinhaDescricao"_s), WriteShapes::typed(2));
    }

    // A line's creation whose reply tells nothing (lost after the server made the line, or before)
    // is read back before the row offers to create again: a repeat never makes a second line.
    void aLineCreateWithoutAReplyIsReadBack_data() { WriteShapes::addLostReplyRows(); }
    void aLineCreateWithoutAReplyIsReadBack()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        auto state = openDocument57();
        QVERIFY(state);
        QCOMPARE(state->lines().size(), 2);
        const auto typeLine = [&state] {
            state->setValue(u"LinhaProduto"_s, u"CAFE"_s);
            state->setValue(u"LinhaQuantidade"_s, u"2"_s);
            state->setValue(u"LinhaPreco"_s, u"2"_s);
        };
        typeLine();
        server.failOn(u"Document.Line.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            WriteShapes::failTheReadAfter(server, u"Document.Line.Create"_s, u"Document.Line.Query"_s);
        vlRun(state->_saveLine(state->_lineFromInputs(), true));
        const auto cafes = [this] {
            int count = 0;
            for (const VlRow &line : vlRun(service->query(signedIn(), u"Document.Line.Query"_s, u"57"_s)))
                count += line.value(u"Referencia") == u"CAFE"_s;
            return count;
        };
        if (made && !readFails) {
            QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
            QCOMPARE(state->value(u"LinhaProduto"_s), QString());
            QCOMPARE(server.requestsFor(u"Document.Line.Create"_s).size(), 1);
            QCOMPARE(cafes(), 1);
            return;
        }
        // Not known to be made: the row keeps the line and says so; creating again first reads.
        QVERIFY(state->errorText());
        QCOMPARE(*state->errorText(),
                 readFails ? VelmoraErrorText::localize(
                                 u"A criação da linha não foi confirmada. Consulte as linhas antes de repetir."_s,
                                 u"INVALID_REQUEST"_s)
                           : VelmoraErrorText::forDisplay(VelmoraException::connection()));
        QCOMPARE(state->value(u"LinhaProduto"_s), u"CAFE"_s);
        vlRun(state->_saveLine(state->_lineFromInputs(), true));
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        QCOMPARE(state->value(u"LinhaProduto"_s), QString());
        QCOMPARE(server.requestsFor(u"Document.Line.Create"_s).size(), made ? 1 : 2);
        QCOMPARE(cafes(), 1);
    }
};

QTEST_MAIN(TestDocumentWrites)
#include "tst_document_writes.moc"
