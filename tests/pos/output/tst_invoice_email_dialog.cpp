/*
 * Runs the e-mail action against a fake back office and a mail client that records messages, so
 * the flow is exercised from its first check to the stored preference. Each test starts the flow's
 * coroutine, waits for the recipient dialog among the screen's children, drives it as a user would
 * and then compares the emitted message, the recorded mail, the server requests and the
 * preferences. The server is started once, while platform, screen, flow and mail client are
 * renewed before each test. The coroutines advance on the event loop, so results after the dialog
 * are awaited with polling checks.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_text.h"
#include "invoice_email_case.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_service.h"
#include "pos/output/pos_email_suggestion_service.h"
#include "pos/output/smtp_mail_client.h"
#include "pos/output/ui/pos_email_address_dialog.h"
#include "pos/output/ui/pos_invoice_email_flow.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the mail server: keeps what it was given, or refuses with a text.
class RecordingMailClient : public SmtpMailClient
{
public:
    QList<MailMessage> sent;
    // Empty means accept; other text becomes the text of the exception.
    QString refusal;

    QCoro::Task<> send(SmtpSettings, MailMessage message) override
    {
        // Thrown before the append, so a refused message never shows up in sent.
        if (!refusal.isEmpty())
            throw SmtpException(refusal);
        sent.append(std::move(message));
        co_return;
    }
};

} // namespace

// The e-mail action of the invoice preview, on a screen offscreen: the id check, the
// recipient dialog with its suggestions and checks, the send and what is remembered.
class TestInvoiceEmailDialog : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;
    std::unique_ptr<QWidget> _screen;
    // Not deleted here; init() builds a new one on the new screen, so the pointer is only for use
    // within one test.
    PosInvoiceEmailFlow *_flow = nullptr;
    RecordingMailClient _mail;

    GlobalData session() const { return InvoiceEmailCase::session(_server); }
    PosInvoiceEmailFlow::Document document(const QString &vat, const QString &internalId)
    {
        PosInvoiceEmailFlow::Document d;
        d.session = session();
        d.invoice.customer.vatNumber = vat;
        d.invoice.internalId = internalId;
        d.secondLanguage = PosDocumentLanguage::esEs;
        // The lambda captures nothing, so the coroutine holds no reference into this helper after
        // it returns. The fixed bytes are compared with the attachment later.
        d.buildPdf = []() -> QCoro::Task<QByteArray> { co_return QByteArray("%PDF-1.4 test"); };
        d.pdfFileName = u"pos_FS_1.pdf"_s;
        return d;
    }
    QString closedTicket() { return InvoiceEmailCase::closedTicket(*_pos, session()); }
    // The dialog appears only some time after the flow starts, so this looks for it every 20 ms
    // while qWait keeps events running. After 10 seconds it returns null, which callers must check
    // before using the result.
    PosEmailAddressDialog *openDialog()
    {
        QDeadlineTimer deadline(10000);
        PosEmailAddressDialog *dialog = nullptr;
        while (!(dialog = _screen->findChild<PosEmailAddressDialog *>()) && !deadline.hasExpired())
            QTest::qWait(20);
        return dialog;
    }
    QString remembered(const QString &vat)
    {
        return _platform.preferences->values.value(PosEmailSuggestionService::rememberedKey(vat));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->install(_server);
        _screen = std::make_unique<QWidget>();
        _screen->resize(1024, 700);
        _screen->show();
        _flow = new PosInvoiceEmailFlow(_screen.get());
        _flow->setMailClient(&_mail);
        // Assigned in place, so the address given to the flow stays valid while recorded mails and
        // any refusal from the previous test or data row are dropped.
        _mail = RecordingMailClient();
    }
    void cleanup() { _screen.reset(); }

    void documentWithoutInternalIdOnlySaysSo()
    {
        QSignalSpy messages(_flow, &PosInvoiceEmailFlow::showMessage);
        // Zero, empty and partly numeric ids must all be refused. takeFirst() empties the spy, so
        // the count of 1 holds again in each round.
        for (const QString &id : {u"0"_s, QString(), u"12a"_s}) {
            auto task = _flow->_sendPdfByEmail(document(u"123456789"_s, id));
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.takeFirst().at(0).toString(), u"Não foi possível enviar: falta o ID interno do talão."_s);
        }
        QVERIFY(!_screen->findChild<PosEmailAddressDialog *>());
        // The refusal comes before any lookup, so the back office sees no request at all.
        QVERIFY(_server.requests().isEmpty());
        QVERIFY(!_flow->busy());
    }

    void dialogChecksAndSendsToTheTrimmedAddress()
    {
        const QString ticket = closedTicket();
        QSignalSpy messages(_flow, &PosInvoiceEmailFlow::showMessage);
        auto task = _flow->_sendPdfByEmail(document(u"123456789"_s, ticket));
        QVERIFY(_flow->busy()); // the control stays disabled while the suggestions resolve
        PosEmailAddressDialog *dialog = openDialog();
        QVERIFY(dialog);
        // An open dialog counts as busy but not yet as sending.
        QVERIFY(!_flow->sending());
        QCOMPARE(dialog->field()->text(), u"ana@cafe-central.pt"_s);
        // The field starts with the first of three suggestions, and the mark follows the text:
        // typing another address below moves it from the first to the third.
        QCOMPARE(dialog->checkMarks(), (QList<bool>{true, false, false}));
        dialog->field()->setText(u"ANA@Example.pt"_s);
        QCOMPARE(dialog->checkMarks(), (QList<bool>{false, false, true}));
        // Spaces alone count as no address, so the text asks for one instead of calling it
        // invalid.
        dialog->field()->setText(u"   "_s);
        dialog->trySend();
        QCOMPARE(dialog->errorText(), PosText::of().ui(u"enterEmail"_s));
        dialog->field()->setText(u"cliente@"_s);
        dialog->trySend();
        QCOMPARE(dialog->errorText(), PosText::of().ui(u"invalidEmail"_s));
        // Both rejected attempts leave the dialog open for correction.
        QVERIFY(dialog->isVisible());
        dialog->field()->setText(u"  cliente@example.pt "_s);
        dialog->trySend();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 15000);
        QCOMPARE(messages.first().at(0).toString(),
                 PosText::of().ui(u"documentSent"_s, {{u"email"_s, u"cliente@example.pt"_s}}));
        QCOMPARE(_mail.sent.size(), 1);
        QCOMPARE(_mail.sent.first().to, u"cliente@example.pt"_s);
        QCOMPARE(_mail.sent.first().attachments.first().data, QByteArray("%PDF-1.4 test"));
        QCOMPARE(_mail.sent.first().attachments.first().fileName, u"pos_FS_1.pdf"_s);
        // The second document language picks the e-mail's language.
        QCOMPARE(_server.requestsFor(u"ReadDocumentEmailPayload"_s).first().field(u"Codigo_Lingua"_s),
                 PosDocumentLanguages::resolveEmailLanguageCode(PosDocumentLanguage::esEs, u"PT"_s));
        QVERIFY(!_flow->busy() && !_flow->sending());
        // The customer has a record: nothing is remembered on the device.
        QCOMPARE(remembered(u"123456789"_s), QString());
    }

    void rememberedOnlyAfterASuccessfulSendWithoutRecord_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("sent") << QString();
        QTest::newRow("refused") << u"Login denied"_s;
    }
    void rememberedOnlyAfterASuccessfulSendWithoutRecord()
    {
        QFETCH(QString, refusal);
        // Set after init() has replaced the client, so it applies to this data row only.
        _mail.refusal = refusal;
        const QString ticket = closedTicket();
        QSignalSpy messages(_flow, &PosInvoiceEmailFlow::showMessage);
        auto task = _flow->_sendPdfByEmail(document(u"501234567"_s, ticket));
        PosEmailAddressDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->field()->setText(u"novo@example.pt"_s);
        dialog->trySend();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 15000);
        if (refusal.isEmpty()) {
            QCOMPARE(remembered(u"501234567"_s), u"[\"novo@example.pt\"]"_s);
        } else {
            // The mail client's own text is carried into the failure message, and the address is
            // not stored.
            QCOMPARE(messages.first().at(0).toString(),
                     PosText::of().ui(u"emailFailed"_s, {{u"error"_s, u"Login denied"_s}}));
            QCOMPARE(remembered(u"501234567"_s), QString());
        }
        QVERIFY(!_flow->busy());
    }

    void cancelSendsNothing()
    {
        const QString ticket = closedTicket();
        QSignalSpy messages(_flow, &PosInvoiceEmailFlow::showMessage);
        auto task = _flow->_sendPdfByEmail(document({}, ticket));
        PosEmailAddressDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->reject();
        // Cancelling emits no message, so the end of the flow is awaited through busy() instead.
        QTRY_VERIFY(!_flow->busy());
        QVERIFY(messages.isEmpty());
        QVERIFY(_mail.sent.isEmpty());
        // The e-mail payload is not even requested unless the dialog is confirmed.
        QVERIFY(_server.requestsFor(u"ReadDocumentEmailPayload"_s).isEmpty());
    }
};

QTEST_MAIN(TestInvoiceEmailDialog)
#include "tst_invoice_email_dialog.moc"
