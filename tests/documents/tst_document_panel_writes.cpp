// The close, the complementary panels' writes (a payment, a seal, a file) and the mailing of the
// document's report, each through its own button of the commercial-document form against every
// shape of its reply, with the stateful fake back-office holding what the server keeps.
#include "document_form_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/document_preview_dialog.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {
using DocumentTest::rowOf;

// Where a person makes a write of the form: its tab, its button and what the form says when the
// reply lacks the write's confirmation (nothing for a write whose reply is not examined).
struct Panel
{
    int tab;
    QString button;
    QString notConfirmed;
};

Panel panelOf(const QString &write)
{
    if (write == "Document.Payment.Save"_L1)
        return {13, u"payment-save"_s,
                u"A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir."_s};
    if (write == "Document.Seal.Save"_L1)
        return {15, u"seal-create"_s, {}};
    if (write == "Document.File.Save"_L1)
        return {12, u"file-add"_s, u"O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."_s};
    return {0, u"action-close"_s, u"O servidor não confirmou o fecho do documento."_s};
}

const QByteArray kGuide("%PDF-1.4 guia de remessa\n");

} // namespace

class TestDocumentPanelWrites : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    // Fills the write's panel as a person would: the close's header, a payment's method, amount
    // and deposit, a seal's number, a file chosen with its description.
    static void typeFor(const QString &write, VlDocumentFormDialog &form, FakeComponents &fakes)
    {
        VlDocumentFormState *state = form.state();
        const auto typeInto = [&form](const QString &key, const QString &text) {
            auto *input = form.findChild<QLineEdit *>(u"input-"_s + key);
            QVERIFY2(input, qPrintable(key));
            input->clear();
            QTest::keyClicks(input, text);
        };
        if (write == "Document.Close"_L1) {
            state->setValue(u"Referencia"_s, WriteShapes::typed(1));
            state->setValue(u"Observacoes"_s, WriteShapes::typed(2));
        } else if (write == "Document.Payment.Save"_L1) {
            state->setValue(u"Pagamento_Forma"_s, u"MB"_s);
            form.renderNow();
            typeInto(u"Pagamento_Valor"_s, u"12,50"_s);
            typeInto(u"Pagamento_Numero_Deposito"_s, WriteShapes::typed(3));
        } else if (write == "Document.Seal.Save"_L1) {
            typeInto(u"Lacre_Numero"_s, WriteShapes::typed(0));
        } else {
            fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"Guia.PDF"_s, kGuide, -1});
            form.findChild<QPushButton *>(u"file-choose"_s)->click();
            QTRY_VERIFY(state->hasChosenFile());
            form.renderNow();
            typeInto(u"Ficheiro_Descricao"_s, WriteShapes::typed(4));
        }
    }

    // What the server holds of the write on document 57, as the fields the test typed name them
    // (empty when it holds nothing of it).
    QStringList heldOf(const QString &write) const
    {
        if (write == "Document.Close"_L1) {
            const FakeRow header = store->header(u"57"_s);
            if (FakeListData::field(header, u"Estado"_s) != "Fechado"_L1)
                return {};
            return {FakeListData::field(header, u"Referencia"_s), FakeListData::field(header, u"Observacoes"_s)};
        }
        const auto first = [](const QList<FakeRow> &rows, const QStringList &keys) {
            QStringList values;
            for (const QString &key : keys)
                values.append(rows.isEmpty() ? QString() : FakeListData::field(rows.first(), key));
            return rows.isEmpty() ? QStringList() : values;
        };
        if (write == "Document.Payment.Save"_L1)
            return first(store->payments(u"57"_s), {u"Tipo_Pagamento"_s, u"Valor"_s, u"Numero_Deposito"_s});
        if (write == "Document.Seal.Save"_L1)
            return first(store->seals(u"57"_s), {u"Lacres"_s});
        return first(store->files(u"57"_s), {u"Nome_Ficheiro"_s, u"Descricao"_s, u"Tamanho_Ficheiro"_s});
    }

    // How many records of the write the server keeps on document 57.
    qsizetype heldCount(const QString &write) const
    {
        if (write == "Document.Payment.Save"_L1)
            return store->payments(u"57"_s).size();
        if (write == "Document.Seal.Save"_L1)
            return store->seals(u"57"_s).size();
        return store->files(u"57"_s).size();
    }

    // What the test typed for the write, as the server keeps it once saved.
    static QStringList typedFor(const QString &write)
    {
        if (write == "Document.Close"_L1)
            return {WriteShapes::typed(1), WriteShapes::typed(2)};
        if (write == "Document.Payment.Save"_L1)
            return {u"MB"_s, u"12.50"_s, WriteShapes::typed(3)};
        if (write == "Document.Seal.Save"_L1)
            return {WriteShapes::typed(0)};
        return {u"Guia.PDF"_s, WriteShapes::typed(4), QString::number(kGuide.size())};
    }

    // Whether the form still holds what was typed for the write, ready to be sent again.
    static bool keepsTyped(const QString &write, VlDocumentFormState *state)
    {
        if (write == "Document.Close"_L1)
            return state->value(u"Referencia"_s) == WriteShapes::typed(1) &&
                   state->value(u"Observacoes"_s) == WriteShapes::typed(2) && state->hasUnsavedChanges() &&
                   state->value(u"Estado"_s) == "Aberto"_L1;
        if (write == "Document.Payment.Save"_L1)
            return state->value(u"Pagamento_Valor"_s) == "12,50"_L1 &&
                   state->value(u"Pagamento_Numero_Deposito"_s) == WriteShapes::typed(3);
        if (write == "Document.Seal.Save"_L1)
            return state->value(u"Lacre_Numero"_s) == WriteShapes::typed(0);
        return state->hasChosenFile() && state->value(u"Ficheiro_Descricao"_s) == WriteShapes::typed(4);
    }

    // The form on document 57 with its reads done, on the write's tab, its inputs filled as a
    // person fills them; nothing when it does not get there.
    std::unique_ptr<VlDocumentFormDialog> formTypedFor(const QString &write)
    {
        auto form = formOn57(panelOf(write).tab);
        if (!form)
            return nullptr;
        typeFor(write, *form, fakes);
        if (QTest::currentTestFailed())
            return nullptr;
        return form;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() { setUpDocuments(); }

    void cleanup() { tearDownDocuments(); }

    // The form's other writes, each from its own button (FINALIZAR, a payment's "Gravar", a seal's
    // "CRIAR", a file's "ADICIONAR"), against every shape of reply: the server's failure keeps what
    // was typed, unsaved, and shows the server's words; a reply without the write's confirmation
    // (a close's Fechado, a payment's Gravado, a file's Ficheiro) is no save; the record's own
    // values, a negative flag or a neutral message save it, and the server holds what was typed. A
    // seal's reply is not examined: the list read back shows whether it was registered.
    void aDocumentWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Document.Close"_s, u"Document.Payment.Save"_s, u"Document.Seal.Save"_s,
                                         u"Document.File.Save"_s});
    }
    void aDocumentWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const Panel panel = panelOf(write);
        WriteShapes::install(server, write, kind);
        const auto opened = formTypedFor(write);
        QVERIFY(opened);
        VlDocumentFormDialog &form = *opened;
        VlDocumentFormState *state = form.state();
        QPushButton *button = form.findChild<QPushButton *>(panel.button);
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(server.requestsFor(write).size(), 1);
        const std::optional<QString> shown = WriteShapes::shown(kind, panel.notConfirmed);
        if (!shown) {
            if (write == "Document.Close"_L1) {
                // Closed: the A4 report shows, and once it is closed the form leaves.
                QTRY_VERIFY_WITH_TIMEOUT(form.findChild<DocumentPreviewDialog *>(), 5000);
                form.findChild<DocumentPreviewDialog *>()->reject();
                QTRY_VERIFY_WITH_TIMEOUT(!host->panes().document.has_value(), 5000);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000);
            }
            QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
            QVERIFY(!keepsTyped(write, state));
            // A reply without rows saves a seal only as far as the server says: its list.
            const bool held = kind != WriteShapes::Shape::NoRows;
            QCOMPARE(heldOf(write), held ? typedFor(write) : QStringList());
            if (write == "Document.Seal.Save"_L1)
                QCOMPARE(state->seals().size(), held ? 1 : 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000);
        form.renderNow();
        // (No label at all when the form shows no error.)
        const auto *label = form.findChild<QLabel *>(u"document-error"_s);
        const QString error = label ? label->text() : QString();
        QVERIFY2(error.contains(*shown) && !error.contains(u'<'), qPrintable(error));
        QVERIFY(keepsTyped(write, state));
        QCOMPARE(heldOf(write), QStringList());
        QVERIFY(!form.findChild<DocumentPreviewDialog *>());
        QVERIFY(host->panes().document.has_value());
    }

    // A seal or a file whose reply tells nothing (lost after the server kept it, or before it got
    // there) is read back before its panel offers to send it again, so that a repeat never makes a
    // second one; a payment's "Gravar" stays off instead, its text saying to look at the payments.
    void aPanelCreateWithoutAReplyIsReadBack_data()
    {
        WriteShapes::addLostReplyRows(
            QStringList{u"Document.Seal.Save"_s, u"Document.File.Save"_s, u"Document.Payment.Save"_s});
    }
    void aPanelCreateWithoutAReplyIsReadBack()
    {
        QFETCH(QString, write);
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        const Panel panel = panelOf(write);
        const auto opened = formTypedFor(write);
        QVERIFY(opened);
        VlDocumentFormDialog &form = *opened;
        VlDocumentFormState *state = form.state();
        server.failOn(write, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        const QString list = write == "Document.Seal.Save"_L1 ? u"Document.Seal.Query"_s : u"Document.File.Query"_s;
        if (readFails)
            WriteShapes::failTheReadAfter(server, write, list);
        const auto press = [&form, &panel, state] {
            form.renderNow();
            auto *button = form.findChild<QPushButton *>(panel.button);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000);
        };
        press();
        QCOMPARE(server.requestsFor(write).size(), 1);
        const auto held = [this, &write] { return heldOf(write).isEmpty() ? 0 : heldCount(write); };
        if (write == "Document.Payment.Save"_L1) {
            QCOMPARE(held(), made ? 1 : 0);
            QVERIFY(state->paymentPending());
            QVERIFY(state->errorText().value_or(QString()).endsWith(
                u" Não repita o pagamento sem consultar os movimentos gravados."_s));
            form.renderNow();
            QVERIFY(!form.findChild<QPushButton *>(panel.button)->isEnabled());
            return;
        }
        if (made && !readFails) {
            QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
            QVERIFY(!keepsTyped(write, state));
            QCOMPARE(held(), 1);
            return;
        }
        // Not known to be kept: the panel keeps what was typed and says so; sending again reads first.
        const QString said =
            readFails ? VelmoraErrorText::forDisplay(write == "Document.Seal.Save"_L1
                                                         ? VelmoraException::notConfirmed()
                                                         : VelmoraException(panel.notConfirmed, u"SERVICE_ERROR"_s))
                      : VelmoraErrorText::forDisplay(VelmoraException::connection());
        QVERIFY2(state->errorText().value_or(QString()).endsWith(said),
                 qPrintable(state->errorText().value_or(QString())));
        QVERIFY(keepsTyped(write, state));
        press();
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        QCOMPARE(server.requestsFor(write).size(), made ? 1 : 2);
        QCOMPARE(held(), 1);
    }

    // The document's report mailed from its preview ("Enviar e-mail", as A4 opens it on a closed
    // document) against every shape of reply: the server's failure, or a reply without the
    // sending's confirmation, says so in the server's words (else "O servidor não respondeu.")
    // with the address still chosen; the record's own values, a negative flag or a neutral message
    // count as sent.
    void aReportMailIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aReportMailIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        tearDownDocuments();
        FakeRow closed = DocumentTest::document57();
        closed.append({u"Estado"_s, u"Fechado"_s});
        setUpDocuments(closed);
        for (const QString &read : {u"Entity.Read"_s, u"Entity.Contact.Query"_s})
            server.setHandler(read, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        server.setHandler(u"Document.Email.Send"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"Enviado"_s, u"1"_s},
                                         {u"Origem"_s, r.field(u"Origem"_s)},
                                         {u"Quantidade"_s, u"1"_s},
                                         {u"Documentos"_s, r.field(u"Documentos"_s)},
                                         {u"Endereco"_s, r.field(u"Endereco"_s)}}});
        });
        WriteShapes::install(server, u"Document.Email.Send"_s, kind);
        VlDocumentFormDialog form(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form.resize(1280, 900);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.state()->busy() && form.findChild<QPushButton *>(u"action-a4"_s), 5000);
        form.findChild<QPushButton *>(u"action-a4"_s)->click();
        DocumentPreviewDialog *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (preview = form.findChild<DocumentPreviewDialog *>()) && !preview->recipients().isEmpty(), 5000);
        const QString address = preview->recipients().first();
        auto *recipient = preview->findChild<QComboBox *>(u"document-preview-recipient"_s);
        recipient->setCurrentIndex(0);
        Q_EMIT recipient->activated(0);
        QCOMPARE(preview->selectedRecipient(), std::optional<QString>(address));
        preview->findChild<QPushButton *>(u"document-preview-send"_s)->click();
        QTRY_COMPARE(server.requestsFor(u"Document.Email.Send"_s).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->sending(), 5000);
        const FakeSoapRequest sent = server.requestsFor(u"Document.Email.Send"_s).first();
        QCOMPARE(sent.field(u"Documentos"_s), u"57"_s);
        QCOMPARE(sent.field(u"Endereco"_s), address);
        const std::optional<QString> shown = WriteShapes::shown(kind, u"O servidor não respondeu."_s);
        const QString message = preview->message().value_or(QString());
        if (!shown) {
            QCOMPARE(message, u"Pedido de envio registado."_s);
            QVERIFY(!preview->messageIsError());
        } else {
            QVERIFY2(message.contains(*shown) && !message.contains(u'<'), qPrintable(message));
            QVERIFY(preview->messageIsError());
            QCOMPARE(preview->selectedRecipient(), std::optional<QString>(address));
            QVERIFY(preview->findChild<QPushButton *>(u"document-preview-send"_s)->isEnabled());
        }
        preview->findChild<QPushButton *>(u"document-preview-close"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.state()->busy() && !form.findChild<DocumentPreviewDialog *>(), 5000);
    }
};

QTEST_MAIN(TestDocumentPanelWrites)
#include "tst_document_panel_writes.moc"
