// A line's edit and removal, the commands ("Copiar linhas", "Aplicar desconto", "Eliminar
// linhas", "Mover", "Copiar", "Duplicar") and the instalments' "GERAR" of the commercial-document
// form, each made as a person makes it against every shape of its reply, with the stateful fake
// back-office holding what the server keeps. The replies of the lines and the commands carry
// nothing the form must read: the document read back after them shows what the server holds; the
// instalments' must carry the quantity created.
#include "document_form_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/document_line_dialog.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// The commands' buttons and the titles of the dialogs that ask before them (none for a copy of lines).
std::pair<QString, QString> commandOf(const QString &write)
{
    if (write == "Document.Line.Copy"_L1)
        return {u"command-copy-lines"_s, {}};
    if (write == "Document.Discount.Save"_L1)
        return {u"command-discount"_s, u"Aplicar desconto"_s};
    if (write == "Document.Lines.Delete"_L1)
        return {u"command-delete-lines"_s, u"Eliminar todas as linhas"_s};
    if (write == "Document.Move"_L1)
        return {u"command-move"_s, u"Mover documento"_s};
    if (write == "Document.Copy"_L1)
        return {u"command-copy"_s, u"Copiar documento"_s};
    return {u"command-duplicate"_s, u"Duplicar documento"_s};
}

} // namespace

class TestDocumentCommandWrites : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    // What the server holds of a line write or a command: the edited line's description and
    // quantity, the references of document 57's lines, their discounts, its customer, or the
    // customers of every document (a copy or a duplicate adds one).
    QStringList heldAfter(const QString &write) const
    {
        QStringList held;
        if (write == "Document.Line.Update"_L1) {
            for (const FakeRow &line : store->lines(u"57"_s))
                if (FakeListData::field(line, u"Numero_Linha_Documento"_s) == "7002"_L1)
                    held << FakeListData::field(line, u"Descricao"_s) << FakeListData::field(line, u"Quantidade"_s);
        } else if (write == "Document.Discount.Save"_L1) {
            for (const FakeRow &line : store->lines(u"57"_s))
                held << FakeListData::field(line, u"Desconto"_s);
        } else if (write == "Document.Move"_L1) {
            held << FakeListData::field(store->header(u"57"_s), u"Entidade"_s);
        } else if (write == "Document.Duplicate.Create"_L1) {
            for (const FakeRow &instalment : store->duplicates(u"57"_s))
                held << FakeListData::field(instalment, u"Sequencia"_s);
        } else if (write == "Document.Copy"_L1 || write == "Document.Duplicate"_L1) {
            for (const FakeRow &document : store->records())
                held << FakeListData::field(document, u"Entidade"_s);
            held.sort();
        } else {
            for (const FakeRow &line : store->lines(u"57"_s))
                held << FakeListData::field(line, u"Referencia"_s);
        }
        return held;
    }

    // What the server holds once it made the write as typed, from what it held `before`.
    static QStringList heldOnceMade(const QString &write, const QStringList &before)
    {
        if (write == "Document.Line.Update"_L1)
            return {WriteShapes::typed(4), u"5"_s};
        if (write == "Document.Line.Delete"_L1)
            return {u"NATA"_s};
        if (write == "Document.Line.Copy"_L1)
            return {u"PAO"_s, u"NATA"_s, u"CAFE"_s};
        if (write == "Document.Discount.Save"_L1)
            return {u"5.5"_s, u"5.5"_s};
        if (write == "Document.Move"_L1)
            return {u"C0298"_s};
        if (write == "Document.Duplicate.Create"_L1)
            return {u"1"_s, u"2"_s, u"3"_s};
        if (write == "Document.Copy"_L1 || write == "Document.Duplicate"_L1) {
            QStringList customers = before;
            customers << (write == "Document.Copy"_L1 ? u"C0298"_s : u"300"_s);
            customers.sort();
            return customers;
        }
        return {};
    }

    // Makes a line write or a command as a person does: a line's pencil, the editor filled and
    // "SALVAR"; a line's cross; a command's inputs typed, its button, "Confirmar".
    static void make(const QString &write, VlDocumentFormDialog &form)
    {
        VlDocumentFormState *state = form.state();
        if (write == "Document.Line.Update"_L1 || write == "Document.Line.Delete"_L1) {
            const bool update = write == "Document.Line.Update"_L1;
            QWidget *keys = DocumentTest::lineKeys(&form, update ? 1 : 0);
            QVERIFY(keys);
            keys->findChild<QToolButton *>(update ? u"line-edit"_s : u"line-delete"_s)->click();
            if (!update)
                return;
            VlDocumentLineDialog *dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = form.findChild<VlDocumentLineDialog *>()), 5000);
            for (const auto &[key, text] :
                 {std::pair{u"Descricao"_s, WriteShapes::typed(4)}, {u"Quantidade"_s, u"5"_s}}) {
                auto *input = dialog->findChild<QLineEdit *>(u"line-input-"_s + key);
                QVERIFY2(input && !input->isReadOnly(), qPrintable(key));
                input->clear();
                QTest::keyClicks(input, text);
            }
            dialog->findChild<QPushButton *>(u"line-save"_s)->click();
            return;
        }
        const auto typeInto = [&form](const QString &key, const QString &text) {
            auto *input = form.findChild<QLineEdit *>(u"input-"_s + key);
            QVERIFY2(input, qPrintable(key));
            input->clear();
            QTest::keyClicks(input, text);
        };
        if (write == "Document.Duplicate.Create"_L1) {
            typeInto(u"Duplicata_Quantidade"_s, u"3"_s);
            form.renderNow();
            QTest::mouseClick(form.findChild<QPushButton *>(u"duplicate-create"_s), Qt::LeftButton);
            return;
        }
        if (write == "Document.Line.Copy"_L1)
            typeInto(u"ComandoNumeroCopiar"_s, u"56"_s);
        if (write == "Document.Discount.Save"_L1)
            typeInto(u"ComandoDesconto"_s, u"5,5"_s);
        if (write == "Document.Move"_L1 || write == "Document.Copy"_L1)
            state->setValue(u"ComandoEntidadeDestino"_s, u"C0298"_s);
        form.renderNow();
        const auto [button, title] = commandOf(write);
        QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
        if (title.isEmpty())
            return;
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = form.findChild<QDialog *>(u"confirm-dialog"_s)), 5000);
        QCOMPARE(dialog->windowTitle(), title);
        dialog->findChild<QPushButton *>(u"confirm-yes"_s)->click();
    }

    // Whether the commands' inputs still hold what was typed for the write.
    static bool keepsCommandInputs(const QString &write, const VlDocumentFormState *state)
    {
        if (write == "Document.Duplicate.Create"_L1)
            return state->value(u"Duplicata_Quantidade"_s) == "3"_L1;
        if (write == "Document.Line.Copy"_L1)
            return state->value(u"ComandoNumeroCopiar"_s) == "56"_L1;
        if (write == "Document.Discount.Save"_L1)
            return state->value(u"ComandoDesconto"_s) == "5,5"_L1;
        if (write == "Document.Move"_L1 || write == "Document.Copy"_L1)
            return state->value(u"ComandoEntidadeDestino"_s) == "C0298"_L1;
        return true;
    }

    // The references, descriptions and quantities of the lines the form shows, and of those the
    // server holds on document 57.
    static QStringList linesShown(const VlDocumentFormState *state)
    {
        QStringList shown;
        for (const VlRow &line : state->lines())
            shown << line.value(u"Referencia"_s) + u' ' + line.value(u"Descricao"_s);
        return shown;
    }
    QStringList linesHeld() const
    {
        QStringList held;
        for (const FakeRow &line : store->lines(u"57"_s))
            held << FakeListData::field(line, u"Referencia"_s) + u' ' + FakeListData::field(line, u"Descricao"_s);
        return held;
    }

    // Makes the row's write through the form against the row's shape and checks what the user
    // sees and what the server holds.
    void judgeRow()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        store->setLines(
            u"56"_s, {FakeDocumentStore::line(6001, 1, u"CAFE"_s, u"Café"_s, u"1"_s, u"18.90"_s, u"NOR"_s, u"23"_s)});
        // A service: its description is typed in the line's editor.
        server.setHandler(u"Catalog.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Referencia"_s, u"NATA"_s}, {u"Servico"_s, u"1"_s}}});
        });
        WriteShapes::install(server, write, kind);
        const bool lineWrite = write == "Document.Line.Update"_L1 || write == "Document.Line.Delete"_L1;
        const bool instalments = write == "Document.Duplicate.Create"_L1;
        const auto opened = formOn57(lineWrite ? 0 : instalments ? 8 : 11);
        QVERIFY(opened);
        VlDocumentFormDialog &form = *opened;
        VlDocumentFormState *state = form.state();
        const QStringList before = heldAfter(write);
        // What the form reads after the write: the instalments, else the document.
        const QString readBack = instalments ? u"Document.Duplicate.Query"_s : u"Document.Read"_s;
        const qsizetype reads = server.requestsFor(readBack).size();
        make(write, form);
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor(write).size(), 1, 5000);
        // Settled: refused, or the document read back.
        QTRY_VERIFY_WITH_TIMEOUT(
            !state->busy() && (state->errorText() ||
                               (server.requestsFor(readBack).size() > reads && linesShown(state) == linesHeld())),
            5000);
        form.renderNow();
        // Only the instalments' reply must carry its confirmation: the quantity created.
        const std::optional<QString> shown = WriteShapes::shown(
            kind, instalments
                      ? u"O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."_s
                      : QString());
        if (!shown) {
            QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
            QCOMPARE(heldAfter(write), kind == WriteShapes::Shape::NoRows ? before : heldOnceMade(write, before));
            QCOMPARE(linesShown(state), linesHeld());
            if (instalments)
                QCOMPARE(state->duplicates().size(), heldAfter(write).size());
            if (write == "Document.Move"_L1)
                QTRY_COMPARE(state->value(u"Entidade"_s), heldAfter(write).first());
            return;
        }
        // (No label at all when the form shows no error.)
        const auto *label = form.findChild<QLabel *>(u"document-error"_s);
        const QString error = label ? label->text() : QString();
        QVERIFY2(error.contains(*shown) && !error.contains(u'<'), qPrintable(error));
        QCOMPARE(heldAfter(write), before);
        QCOMPARE(linesShown(state), linesHeld());
        QVERIFY(keepsCommandInputs(write, state));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() { setUpDocuments(); }

    void cleanup() { tearDownDocuments(); }

    // Against every shape of reply, from the lines table (a line's pencil, its editor filled and
    // "SALVAR"; a line's cross) and from the commands tab (its inputs typed, the command's button,
    // "Confirmar"): the server's failure changes nothing, shows the server's words and keeps the
    // commands' inputs as typed; the record's own values, a negative flag or a neutral message
    // make the write, and the server holds what was typed; a reply without rows is no failure,
    // and the form shows the lines the server holds. One table per group keeps each well inside
    // its bound on a busy machine.
    void aLineWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Document.Line.Update"_s, u"Document.Line.Delete"_s});
    }
    void aLineWriteIsJudgedByItsReply() { judgeRow(); }
    void aLinesCommandIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(
            QStringList{u"Document.Line.Copy"_s, u"Document.Discount.Save"_s, u"Document.Lines.Delete"_s});
    }
    void aLinesCommandIsJudgedByItsReply() { judgeRow(); }
    void aDocumentCommandIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Document.Move"_s, u"Document.Copy"_s, u"Document.Duplicate"_s});
    }
    void aDocumentCommandIsJudgedByItsReply() { judgeRow(); }
    void anInstalmentsCreateIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Document.Duplicate.Create"_s});
    }
    void anInstalmentsCreateIsJudgedByItsReply() { judgeRow(); }
};

QTEST_MAIN(TestDocumentCommandWrites)
#include "tst_document_command_writes.moc"
