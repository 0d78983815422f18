// The report preview, the finance row cell, the workspace's print routines and the fiscal view,
// offscreen, against the fake back-office over TLS and the fake web view and URL opener.
#include "document_form_fixture.h"
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_customer_book.h"
#include "fake_document_print.h"
#include "fake_list_data.h"
#include "fake_pos_documents.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include "documents/fiscal_print.h"
#include "documents/report_copy.h"
#include "documents/ui/document_preview_dialog.h"
#include "documents/ui/document_screens.h"
#include "documents/ui/finance_row_actions.h"
#include "documents/ui/fiscal_view.h"
#include "documents/ui/workspace_print_routines.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000cc"_s;

// Builds a session without a sign-in request. Only the language varies: the default gives the
// Portuguese texts, and fiscalView() passes EN to see the view's messages follow the session.
VelmoraSession signedIn(const QString &language = u"PT"_s)
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, language}, {u"Pais"_s, u"PT"_s}},
        u"demo"_s);
}

// Finds a child only when exactly one matches; none and several both give null. With no name, any
// child of type T counts. Waiting on the result, as printRoutines() does, thus waits for a single
// dialog, and tests that use it at once rely on the object name being unique.
template <typename T> T *only(QWidget *root, const QString &name = {})
{
    const auto found = root->findChildren<T *>(name);
    return found.size() == 1 ? found.first() : nullptr;
}

// One value per request in the order received, so a test can check both order and repeats.
QStringList fieldValues(const QList<FakeSoapRequest> &requests, const QString &field)
{
    QStringList values;
    for (const auto &r : requests)
        values.append(r.field(field));
    return values;
}

} // namespace

// A door the test opens: a route or a loader waits on it.
class Gate : public QObject
{
    Q_OBJECT
public:
    // The signal is not remembered: a coroutine that starts to wait after open() would wait for
    // ever. Tests therefore see the waiting begin, for example through sending(), before they open
    // the gate.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// One fake server runs for the whole class and is reset before each test, while the service and
// the components are made anew. Widgets are found by their object names; state objects are driven
// through their own methods.
class TestDocumentScreens : public QObject
{
    Q_OBJECT
    FakeBackoffice server;
    VelmoraService *service = nullptr;
    FakeComponents fakes{};

    // pushRoute and showMessage stay unset; printRoutines() sets both, and the fiscal tests do
    // without them.
    WorkspacePrinterContext contextOn(QWidget *screen) const
    {
        WorkspacePrinterContext context;
        context.screen = screen;
        context.service = service;
        context.session = signedIn();
        return context;
    }

    // Plays a pushed route that stays open until the gate does. The empty QVariant is a route that
    // closes without a result. The gate must outlive the task.
    static QCoro::Task<QVariant> waitFor(Gate *gate)
    {
        co_await qCoro(gate, &Gate::opened);
        co_return QVariant();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The expected texts below are mainly Portuguese, so the language is fixed here and not
        // taken from the machine.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    // The reset comes first; printRoutines(), for one, counts on a request list that starts empty.
    void init()
    {
        PosTestFixture::reset(server);
        fakes = installFakeComponents();
        service = new VelmoraService(this);
        service->setUri(QUrl(server.serviceUrl()));
    }

    // The clock, the screen factories and the printer factory are process-wide, so what one test
    // installs would reach the next. fiscalView() installs a clock that lives on its own stack,
    // and that pointer must not stay behind.
    void cleanup()
    {
        delete service;
        VlClock::install(nullptr);
        WorkspaceScreenFactories::clear();
        WorkspacePrinter::setFactory({});
    }

    // The frame page reaches the web view escaped, scripts off; recipients cleaned; a send needs a
    // chosen address and counts on the sender's answer.
    void previewSends()
    {
        QStringList sent;
        bool failSend = false;
        auto *dialog = new DocumentPreviewDialog(
            QUrl(u"https://print.example.pt/doc.aspx?s=1&d=2"_s),
            []() -> QCoro::Task<QStringList> {
                // Four raw entries give two recipients: the dialog trims, drops the empty one and
                // keeps the first spelling of a repeated address.
                co_return QStringList{u" Ana@Cafe.pt"_s, u"ana@cafe.pt"_s, u""_s, u"rui@cafe.pt"_s};
            },
            [&sent, &failSend](QString address) -> QCoro::Task<> {
                // The flag is read at each send, so one dialog can first succeed and then fail.
                if (failSend)
                    throw VelmoraException(u"O servidor não respondeu."_s, u"SERVICE_ERROR"_s);
                sent.append(address);
                co_return;
            });
        // Declared after sent and failSend, so it is destroyed before them; the sender's coroutine
        // refers to both.
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->resize(1000, 700);
        dialog->show();
        FakeWebView *view = fakes.webViews->last();
        QVERIFY(view);
        QVERIFY(view->documentOnly);
        // The page arrives as HTML that frames the report; the view itself is not sent to the
        // address.
        QVERIFY(view->loads.isEmpty());
        QCOMPARE(view->htmls.size(), 1);
        QVERIFY(view->htmls.first().contains(u"doc.aspx?s=1&amp;d=2"_s));
        QTRY_COMPARE(dialog->recipients(), (QStringList{u"Ana@Cafe.pt"_s, u"rui@cafe.pt"_s}));

        // Sending is enabled although nobody is chosen; the click then answers with a message and
        // the sender is not called.
        auto *send = only<QPushButton>(dialog, u"document-preview-send"_s);
        QVERIFY(send->isEnabled());
        send->click();
        QTRY_COMPARE(dialog->message(), std::optional<QString>(u"Indique um endereço de e-mail válido."_s));
        QVERIFY(dialog->messageIsError());
        QVERIFY(sent.isEmpty());

        auto *box = only<QComboBox>(dialog, u"document-preview-recipient"_s);
        QCOMPARE(box->count(), 2);
        dialog->chooseRecipient(u"rui@cafe.pt"_s);
        // Choosing a recipient clears the earlier message.
        QVERIFY(!dialog->message());
        send->click();
        QTRY_COMPARE(sent, QStringList{u"rui@cafe.pt"_s});
        QCOMPARE(dialog->message(), std::optional<QString>(u"Pedido de envio registado."_s));
        QVERIFY(!dialog->messageIsError());
        QVERIFY(only<QLabel>(dialog, u"document-preview-no-sender"_s)->isHidden());

        failSend = true;
        send->click();
        QTRY_VERIFY(dialog->messageIsError());
        QCOMPARE(dialog->message(), std::optional<QString>(u"O servidor não respondeu."_s));
        // The sending state must end on failure as well, or the dialog could not be closed; see
        // previewHoldsWhileSending().
        QVERIFY(!dialog->sending());
    }

    // The recipient list: the bar less 480 from 800 wide, else the whole bar, the buttons then
    // wrapping under it without widening the dialog.
    void previewRecipientWidth_data()
    {
        // The first column is the inner width of the bar: 1000 - 480 = 520 and 800 - 480 = 320,
        // while 799 is just under the limit and gives the field the full 799.
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("buttonsBelow");
        QTest::newRow("1000") << 1000 << 520 << false;
        QTest::newRow("800") << 800 << 320 << false;
        QTest::newRow("799") << 799 << 799 << true;
        QTest::newRow("700") << 700 << 700 << true;
    }
    void previewRecipientWidth()
    {
        QFETCH(int, bar);
        QFETCH(int, expected);
        QFETCH(bool, buttonsBelow);
        auto *dialog = new DocumentPreviewDialog(
            QUrl(u"https://print.example.pt/doc.aspx"_s),
            []() -> QCoro::Task<QStringList> { co_return QStringList{u"ana@cafe.pt"_s}; },
            [](QString) -> QCoro::Task<> { co_return; });
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        // The bar has a margin of 8 on each side.
        dialog->resize(bar + 16, 700);
        dialog->show();
        auto *box = only<QComboBox>(dialog, u"document-preview-recipient"_s);
        auto *send = only<QPushButton>(dialog, u"document-preview-send"_s);
        // The layout settles with the event loop, so the width is waited for. The bar widget
        // includes its two margins: 1000 + 16 = 1016 for the first row.
        QTRY_COMPARE(dialog->findChild<QWidget *>(u"document-preview-bar"_s)->width(), bar + 16);
        QTRY_COMPARE(box->width(), expected);
        QCOMPARE(dialog->width(), bar + 16);
        // The buttons have wrapped when the send button's top lies below that of the field.
        QTRY_COMPARE(send->y() > box->y(), buttonsBelow);
    }

    // The recipient list changes only by the user's choice. Its open list drops below the field
    // and never covers it: a tap on the field, as on what the user typed there, closes the list
    // and picks nothing (over the field, the tap landed on the first address, the customer's);
    // a send then asks for an address. A pick from the list is what the field shows and is sent.
    void previewRecipientOnlyByChoice()
    {
        QStringList sent;
        auto *dialog = new DocumentPreviewDialog(
            QUrl(u"https://print.example.pt/doc.aspx"_s),
            []() -> QCoro::Task<QStringList> {
                co_return QStringList{u"ana@cafe.pt"_s, u"rui@cafe.pt"_s};
            },
            [&sent](QString address) -> QCoro::Task<> {
                sent.append(address);
                co_return;
            });
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->resize(1000, 700);
        dialog->show();
        // Mouse events and the popup's place on the screen need a window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(dialog->recipients().size(), 2);
        auto *box = only<QComboBox>(dialog, u"document-preview-recipient"_s);
        QTRY_VERIFY(box->isEnabled());
        QAbstractItemView *list = box->view();
        const QPoint onField = box->rect().center();
        QTest::mouseClick(box, Qt::LeftButton, {}, onField);
        QTRY_VERIFY(list->isVisible());
        // The popup is a window of its own, so it and the field are compared in global
        // coordinates.
        const QRect popup(list->window()->mapToGlobal(QPoint(0, 0)), list->window()->size());
        QVERIFY2(!popup.contains(box->mapToGlobal(onField)), "the open list covers the recipient field");
        // The pointer rests where the user tapped, and the tap that closes the list lands there,
        // a moment later (the list ignores a release straight after it opened).
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QPoint global = box->mapToGlobal(onField);
        // Looks up what is on the screen under the tap. If the list lies there, the click goes to
        // the list, as a user's would, and a wrong pick would show in the checks below; otherwise
        // the tap is outside the list and the closing is done directly.
        QWidget *under = QApplication::widgetAt(global);
        if (under && under->window() == list->window()) {
            const QPoint local = under->mapFromGlobal(global);
            QTest::mouseMove(under, local);
            QTest::mouseClick(under, Qt::LeftButton, {}, local);
        } else {
            box->hidePopup();
        }
        QTRY_VERIFY(!list->isVisible());
        // An index of -1 is the combo box's state with nothing chosen, although the list holds two
        // addresses.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(dialog->selectedRecipient(), std::nullopt);
        only<QPushButton>(dialog, u"document-preview-send"_s)->click();
        QTRY_COMPARE(dialog->message(), std::optional<QString>(u"Indique um endereço de e-mail válido."_s));
        QVERIFY(sent.isEmpty());

        // The user's own pick, by the keyboard in the open list.
        QTest::mouseClick(box, Qt::LeftButton, {}, onField);
        QTRY_VERIFY(list->isVisible());
        // Moving the current index only highlights the row; the Return key makes it the choice.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->currentText(), u"rui@cafe.pt"_s);
        QCOMPARE(dialog->selectedRecipient(), std::optional<QString>(u"rui@cafe.pt"_s));
        only<QPushButton>(dialog, u"document-preview-send"_s)->click();
        QTRY_COMPARE(sent, QStringList{u"rui@cafe.pt"_s});
    }

    // A failed load offers the retry; a retry that succeeds fills the list and enables sending.
    void previewRetriesRecipients()
    {
        int calls = 0;
        auto *dialog = new DocumentPreviewDialog(
            QUrl(u"https://print.example.pt/doc.aspx"_s),
            [&calls]() -> QCoro::Task<QStringList> {
                // Counts the calls: the first load throws, and the second, started by the retry,
                // answers.
                if (++calls == 1)
                    throw VelmoraException(u"O servidor não devolveu a entidade do documento."_s, QString());
                co_return QStringList{u"ana@cafe.pt"_s};
            },
            [](QString) -> QCoro::Task<> { co_return; });
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->show();
        QTRY_VERIFY(dialog->recipientsError().has_value());
        auto *retry = only<QPushButton>(dialog, u"document-preview-retry"_s);
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), vlTr(PosText::of().ui(u"retry"_s)));
        // Without a list there is nobody to send to, so sending waits for the retry.
        QVERIFY(!only<QPushButton>(dialog, u"document-preview-send"_s)->isEnabled());
        retry->click();
        QTRY_COMPARE(dialog->recipients(), QStringList{u"ana@cafe.pt"_s});
        QVERIFY(!dialog->recipientsError());
        QVERIFY(!retry->isVisible());
        QVERIFY(only<QPushButton>(dialog, u"document-preview-send"_s)->isEnabled());
        // Filling the list chooses nobody, even when it holds a single address.
        QVERIFY(!dialog->selectedRecipient());
    }

    // A statement: no sender, the notice, and a browser that refuses.
    void previewWithoutSender()
    {
        fakes.urlOpener->answer = false;
        // An empty loader and an empty sender make a preview that can show and open the report but
        // not mail it.
        auto *dialog = new DocumentPreviewDialog(QUrl(u"https://print.example.pt/debt.aspx?m=debt"_s), {}, {});
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->show();
        QVERIFY(!only<QPushButton>(dialog, u"document-preview-send"_s)->isEnabled());
        QVERIFY(only<QLabel>(dialog, u"document-preview-no-sender"_s)->isVisible());
        QCOMPARE(only<QLabel>(dialog, u"document-preview-no-sender"_s)->text(),
                 u"Envio de e-mail ainda não disponível nesta ligação."_s);
        // Cuts the request time to 3 seconds, inside the 10 seconds the check below allows,
        // because the dialog tries to fetch a copy after the browser refuses.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
        only<QToolButton>(dialog, u"document-preview-browser"_s)->click();
        // No copy could be fetched from that address: what to do instead.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->message().has_value(), 10000);
        QCOMPARE(*dialog->message(), u"Não foi possível abrir o navegador para a impressão. "
                                     "Escolha um navegador predefinido no sistema e tente de novo."_s);
        QVERIFY(dialog->messageIsError());
        // The opener was asked exactly once, with the unchanged report address.
        QCOMPARE(fakes.urlOpener->opened, QList<QUrl>{QUrl(u"https://print.example.pt/debt.aspx?m=debt"_s)});
        // The timings are shared by the process, so the defaults are put back for the tests that
        // follow.
        VlTimings::reset();
    }

    // Without a browser the report is still to be had: a copy of its PDF goes to the user's
    // documents, and the message says where it is and how to print it, in the user's language;
    // an answer that is not a PDF is never kept under that name.
    void previewWithoutBrowserKeepsACopy_data()
    {
        // The path differs on each run, so the expected text holds a {path} mark that the test
        // fills in. The third row has no such mark, as nothing is kept.
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("said");
        QTest::newRow("pt, a PDF") << u"pt-PT"_s << true
                                   << u"Não foi possível abrir o navegador para a impressão. Foi guardada uma cópia do "
                                      "PDF em {path}: abra-a com um leitor de PDF e imprima-a a partir dele."_s;
        QTest::newRow("de, a PDF")
            << u"de-DE"_s << true
            << u"Der Browser konnte für den Druck nicht geöffnet werden. Eine Kopie der PDF-Datei "
               "wurde unter {path} gespeichert: Öffnen Sie sie mit einem PDF-Programm und drucken "
               "Sie sie von dort aus."_s;
        QTest::newRow("nl, a page that is not a PDF")
            << u"nl-NL"_s << false
            << u"De browser kon niet worden geopend om af te drukken. Kies in het systeem een standaardbrowser en "
               "probeer het opnieuw."_s;
    }
    void previewWithoutBrowserKeepsACopy()
    {
        QFETCH(QString, language);
        QFETCH(bool, pdf);
        QFETCH(QString, said);
        // A home of the test's own, whose documents folder the copy goes to.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(u"Documents"_s));
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // The guard runs on each way out, including a failed check, which returns at once. It is
        // declared after home, so HOME points back to the real folder before the temporary one is
        // deleted. The language is put back too, as later tests expect Portuguese.
        const auto restore = qScopeGuard([&realHome] {
            qputenv("HOME", realHome);
            PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        });
        PosLocaleController::useConfiguredCode(language);
        const QByteArray report = FakeDocumentPrint::smallPdf({u"Fatura FT A/1000"_s});
        // Body and content type change together, so the second case is an ordinary web page and
        // not a damaged PDF.
        server.setStaticFile(u"/relatorios/copia.aspx"_s,
                             pdf ? report : QByteArray("<html><body>Sem sessão</body></html>"),
                             pdf ? "application/pdf" : "text/html");
        fakes.urlOpener->answer = false;
        // The copy's name comes from this address: t=FT and d=1000 give FT_1000.pdf.
        const QUrl address(server.baseUrl() + u"relatorios/copia.aspx?s=1&e=DEMO1&t=FT&d=1000&p=PT&c=PT&r=A4"_s);
        auto *dialog = new DocumentPreviewDialog(address, {}, {});
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->show();
        only<QToolButton>(dialog, u"document-preview-browser"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->message().has_value(), 10000);
        // ReportCopy::folder() is asked only after HOME has changed, and the next check makes sure
        // that the folder lies inside the temporary home.
        const QString copy = QDir(ReportCopy::folder()).filePath(u"FT_1000.pdf"_s);
        QVERIFY(copy.startsWith(home.path()));
        QCOMPARE(*dialog->message(), QString(said).replace(u"{path}"_s, QDir::toNativeSeparators(copy)));
        // Even with a copy saved the message counts as an error: the browser still did not open.
        QVERIFY(dialog->messageIsError());
        QFile kept(copy);
        QCOMPARE(kept.exists(), pdf);
        if (pdf) {
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), report);
        }
    }

    // The report takes seconds to come: until the page has loaded a sign says it is coming, and a
    // refused page replaces it with what went wrong.
    void previewShowsItIsLoading()
    {
        auto *dialog = new DocumentPreviewDialog(QUrl(u"https://print.example.pt/doc.aspx?s=1&d=2"_s), {}, {});
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->resize(1000, 700);
        dialog->show();
        auto *sign = only<QWidget>(dialog, u"document-preview-loading"_s);
        QVERIFY(sign && sign->isVisible());
        QCOMPARE(only<QLabel>(dialog, u"document-preview-loading-text"_s)->text(), u"A carregar…"_s);
        // The sign covers the whole of its parent, so no empty page shows beside it.
        QCOMPARE(sign->geometry(), sign->parentWidget()->rect());
        // The fake view reports a loaded page only when told to, so the test decides how long the
        // sign stays.
        fakes.webViews->last()->finishLoading();
        QVERIFY(!sign->isVisible());
        QVERIFY(!dialog->loadingShown());

        // A second dialog, because the first has finished loading. From here on webViews->last()
        // is the view of this one.
        auto *refused = new DocumentPreviewDialog(QUrl(u"https://print.example.pt/doc.aspx?s=1&d=3"_s), {}, {});
        std::unique_ptr<DocumentPreviewDialog> refusedOwner(refused);
        refused->show();
        QVERIFY(refused->loadingShown());
        Q_EMIT fakes.webViews->last()->refused(WebView::Refusal::Page, QUrl());
        QVERIFY(!only<QWidget>(refused, u"document-preview-loading"_s)->isVisible());
        QVERIFY(only<QLabel>(refused, u"document-preview-refused"_s)->isVisible());
    }

    // While a sending runs the preview cannot be closed.
    void previewHoldsWhileSending()
    {
        // The sender waits on this gate, which holds the dialog in its sending state as long as
        // the test needs.
        Gate gate;
        auto *dialog = new DocumentPreviewDialog(
            QUrl(u"https://print.example.pt/doc.aspx"_s),
            []() -> QCoro::Task<QStringList> { co_return QStringList{u"ana@cafe.pt"_s}; },
            [&gate](QString) -> QCoro::Task<> { co_await qCoro(&gate, &Gate::opened); });
        std::unique_ptr<DocumentPreviewDialog> owner(dialog);
        dialog->show();
        QTRY_COMPARE(dialog->recipients().size(), 1);
        dialog->chooseRecipient(u"ana@cafe.pt"_s);
        only<QPushButton>(dialog, u"document-preview-send"_s)->click();
        QTRY_VERIFY(dialog->sending());
        QVERIFY(!only<QPushButton>(dialog, u"document-preview-close"_s)->isEnabled());
        QVERIFY(!only<QComboBox>(dialog, u"document-preview-recipient"_s)->isEnabled());
        // The Escape key ends in reject(), so a disabled close button is not enough; the dialog
        // has to ignore this call too.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        // Opened only after sending() was seen true, since the gate does not remember an earlier
        // signal.
        gate.open();
        QTRY_VERIFY(!dialog->sending());
        only<QPushButton>(dialog, u"document-preview-close"_s)->click();
        QVERIFY(!dialog->isVisible());
    }

    void financeCell()
    {
        // The two flags after the row stand for the wider cell with a status and for a print in
        // progress. A cancelled document keeps its print button enabled.
        FinanceRowActions cancelled(
            VelmoraRow{{u"Documento"_s, u"12"_s}, {u"Anulado"_s, u"1"_s}, {u"Motivo_Estado"_s, u" Duplicado "_s}}, true,
            false, [] {});
        QCOMPARE(cancelled.width(), FinanceRowActions::statusWidth);
        QVERIFY(cancelled.dot());
        // The reason is the server's text: its tooltip shows the characters, never markup.
        QCOMPARE(cancelled.dot()->toolTip(), vlPlainToolTip(u"Anulado: Duplicado"_s));
        FinanceRowActions marked(
            VelmoraRow{{u"Documento"_s, u"13"_s}, {u"Anulado"_s, u"1"_s}, {u"Motivo_Estado"_s, u"<b>Erro</b>"_s}}, true,
            false, [] {});
        QVERIFY(marked.dot()->toolTip().contains(u"&lt;b&gt;Erro&lt;/b&gt;"_s));
        QVERIFY(cancelled.printButton()->isEnabled());
        FinanceRowActions printing(VelmoraRow{{u"Documento"_s, u"12"_s}, {u"Abatido"_s, u"true"_s}}, true, true, [] {});
        QCOMPARE(FinanceRowActions::statusText(VelmoraRow{{u"Abatido"_s, u"true"_s}}), u"Pago"_s);
        QVERIFY(!printing.printButton()->isEnabled());
        // A system record has neither dot nor button, while the row without a callback, below,
        // keeps its button but disabled.
        FinanceRowActions system(VelmoraRow{{u"Documento"_s, u"12"_s}, {u"Sistema"_s, u"TRUE"_s}}, false, false, [] {});
        QCOMPARE(system.width(), FinanceRowActions::plainWidth);
        QVERIFY(!system.dot() && !system.printButton());
        FinanceRowActions noCallback(VelmoraRow{{u"Documento"_s, u"3"_s}}, false, false, {});
        QVERIFY(!noCallback.printButton()->isEnabled());
    }

    // One print at a time; a ticket row rebuilds its ticket and opens the invoice preview; a
    // failure shows the message and frees the next print.
    void printRoutines()
    {
        FakePosDocuments documents;
        documents.add(FakePosDocuments::simplifiedInvoice(u"15"_s));
        documents.install(server);
        QWidget screen;
        screen.resize(1200, 800);
        Gate routeClosed;
        QList<WorkspaceScreenKind> routes;
        QList<WorkspaceScreenArgs> routeArgs;
        QStringList messages;
        WorkspacePrinterContext context = contextOn(&screen);
        // The route's task ends only when the gate opens, so the print counts as running for as
        // long as the test wants. The lambda refers to locals declared before the printer, which
        // therefore outlive it.
        context.pushRoute = [&](WorkspaceScreenKind kind, WorkspaceScreenArgs args) {
            routes.append(kind);
            routeArgs.append(args);
            return waitFor(&routeClosed);
        };
        context.showMessage = [&messages](QString text) { messages.append(text); };
        WorkspacePrintRoutines printer(context);

        // Not printable: nothing at all.
        vlRun(printer._printFinanceDocument({{u"Documento"_s, u"0"_s}}));
        vlRun(printer._printFinanceDocument({{u"Documento"_s, u"9"_s}, {u"Sistema"_s, u"TRUE"_s}}));
        // Rows that cannot print stop before the server is asked.
        QCOMPARE(server.requests().size(), 0);

        // The task is not awaited yet: a QCoro task runs at once up to its first wait, so the key
        // is set by the time the call returns.
        auto ticket = printer._printFinanceDocument(
            {{u"Origem"_s, u" Talao "_s}, {u"Talao"_s, u"15"_s}, {u"Documento"_s, u"0"_s}, {u"Mesa"_s, u"4"_s}});
        QCOMPARE(printer.printKeyInProgress(), std::optional<QString>(u"Talao:15"_s));
        QTRY_COMPARE(routes.size(), 1);
        QCOMPARE(routes.first(), WorkspaceScreenKind::InvoicePreview);
        QVERIFY(routeArgs.first().invoice.has_value());
        QVERIFY(routeArgs.first().posData.has_value());
        // The ticket is read back through POS.Get; the report query is not used for it.
        QCOMPARE(server.requestsFor(u"POS.Get"_s).first().job.value(u"Query"_s).trimmed(), u"15"_s);

        // A second print while the preview is open does nothing.
        vlRun(printer._printFinanceDocument({{u"Documento"_s, u"77"_s}}));
        // The call came back at once instead of waiting in line: the print of 77 was dropped, not
        // queued.
        QCOMPARE(server.requestsFor(u"Document.Print.Query"_s).size(), 0);
        routeClosed.open();
        vlRun(std::move(ticket));
        QVERIFY(!printer.printKeyInProgress());
        QVERIFY(messages.isEmpty());

        // No report: the message, and the next print may start.
        server.setHandler(u"Document.Print.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // The error ends in a message, not in an exception, so vlRun() returns normally. The fixed
        // beginning is joined to the reason with a colon.
        vlRun(printer._printFinanceDocument({{u"Documento"_s, u"77"_s}}));
        QCOMPARE(messages.value(0),
                 u"Não foi possível abrir a impressão: O servidor não devolveu o relatório do documento."_s);
        QVERIFY(!printer.printKeyInProgress());
        const auto query = server.requestsFor(u"Document.Print.Query"_s).first();
        // The number goes out twice, as the query text and as a field.
        QCOMPARE(query.job.value(u"Query"_s), u"77"_s);
        QCOMPARE(query.field(u"Documento"_s), u"77"_s);
        server.setHandler(u"Document.Print.Query"_s,
                          [](const FakeSoapRequest &) { return FakeSoapReply::fault(u"Relatório em falta"_s); });
        vlRun(printer._printFinanceDocument({{u"Documento"_s, u"78"_s}}));
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages.at(1).startsWith(u"Não foi possível abrir a impressão: "_s));
        QVERIFY(!printer.printKeyInProgress());

        // A report: the preview opens over the screen and the print ends when it closes.
        server.setHandler(u"Document.Print.Query"_s, [](const FakeSoapRequest &r) {
            // Servidor has no scheme, which the address builder adds. Entity "0" brings no
            // customer address, so the user's is the only recipient.
            return FakeSoapReply::rows({{{u"Servidor"_s, u"print.example.pt/r.aspx"_s},
                                         {u"Relatorio"_s, u"FT"_s},
                                         {u"Empresa"_s, u"DEMO1"_s},
                                         {u"Documento"_s, r.field(u"Documento"_s)},
                                         {u"Tipo_Documento"_s, u"FT"_s},
                                         {u"Pais"_s, u"PT"_s},
                                         {u"Sessao"_s, kSession},
                                         {u"Entidade"_s, u"0"_s},
                                         {u"E_Mail_Utilizador"_s, u"demo@velmora.pt"_s}}});
        });
        server.setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        server.setHandler(u"Entity.Contact.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // The reply repeats the request's documents and address with a matching count of 1;
        // sendDocumentEmail() accepts nothing less as a confirmation.
        server.setHandler(u"Document.Email.Send"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"Enviado"_s, u"1"_s},
                                         {u"Origem"_s, u"Documento"_s},
                                         {u"Quantidade"_s, u"1"_s},
                                         {u"Documentos"_s, r.field(u"Documentos"_s)},
                                         {u"Endereco"_s, r.field(u"Endereco"_s)}}});
        });
        auto report = printer._printFinanceDocument({{u"Documento"_s, u"123"_s}});
        QTRY_VERIFY(only<DocumentPreviewDialog>(&screen));
        auto *dialog = only<DocumentPreviewDialog>(&screen);
        QVERIFY(dialog->uri().toString().contains(u"d=123"_s));
        QTRY_COMPARE(dialog->recipients(), QStringList{u"demo@velmora.pt"_s});
        dialog->chooseRecipient(u"demo@velmora.pt"_s);
        // Calls the send step directly and runs it to its end, which spares waiting after a click.
        vlRun(dialog->_send());
        QCOMPARE(dialog->message(), std::optional<QString>(u"Pedido de envio registado."_s));
        QCOMPARE(server.requestsFor(u"Document.Email.Send"_s).first().field(u"Documentos"_s), u"123"_s);
        // A send does not end the print; the key is held until the preview closes.
        QCOMPARE(printer.printKeyInProgress(), std::optional<QString>(u"123"_s));
        only<QPushButton>(dialog, u"document-preview-close"_s)->click();
        vlRun(std::move(report));
        QVERIFY(!printer.printKeyInProgress());
    }

    // A selection reads its records' print data in turn, then shows them one after another.
    void fiscalSelection()
    {
        QWidget screen;
        WorkspacePrinterContext context = contextOn(&screen);
        WorkspacePrintRoutines printer(context);
        server.setHandler(u"Fiscal.Document.Print.Query"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"Servidor"_s, u"https://print.example.pt/"_s},
                                         {u"Documento"_s, r.field(u"Documento"_s)},
                                         {u"Sessao"_s, kSession},
                                         {u"Empresa"_s, u"DEMO1"_s},
                                         {u"Utilizador"_s, u"demo"_s},
                                         {u"Pais"_s, u"PT"_s},
                                         {u"Codigo_Lingua"_s, u"PT"_s},
                                         {u"Relatorio"_s, u"EFATURA"_s},
                                         {u"Entidade"_s, u"0"_s}}});
        });
        // The list reads as 12, 7, 9: spaces, the gap and the second 12 are dropped and the order
        // is kept.
        auto run = printer._openFiscalSelection({{u"Documentos"_s, u"12, 7,12,,9"_s}});
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY(only<DocumentPreviewDialog>(&screen));
            auto *dialog = only<DocumentPreviewDialog>(&screen);
            shown.append(QUrlQuery(dialog->uri()).queryItemValue(u"d"_s));
            // Holds on the first pass already: all three records are read before the first preview
            // is answered.
            QCOMPARE(fieldValues(server.requestsFor(u"Fiscal.Document.Print.Query"_s), u"Documento"_s).mid(0, 3),
                     (QStringList{u"12"_s, u"7"_s, u"9"_s}));
            dialog->done(QDialog::Accepted);
            // Deleted at once, since only() gives null while two dialogs are children of the
            // screen, and the next pass looks for exactly one.
            delete dialog;
        }
        vlRun(std::move(run));
        QCOMPARE(shown, (QStringList{u"12"_s, u"7"_s, u"9"_s}));

        server.setHandler(u"Fiscal.Document.Print.Query"_s,
                          [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Unlike _printFinanceDocument(), this call lets the error through to its caller, so the
        // test catches it. The QFAIL line is reached only when nothing is thrown.
        try {
            vlRun(printer._openFiscalRecord({{u"Documento"_s, u"5"_s}}));
            QFAIL("an empty metadata reply must fail");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.text(), u"O servidor não respondeu."_s);
        }
    }

    // Dates from the clock, the entity list, the filters, stale replies, selection actions.
    void fiscalView()
    {
        // The fixed day makes the default dates known: from the day before, 2026-03-09, to the day
        // itself, 2026-03-10.
        VlFixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        VlClock::install(&clock);
        // Of these four rows one remains: the entries for "0" and for a blank code are dropped,
        // and the two for 12 are the same once trimmed, the later name winning.
        server.setHandler(u"Fiscal.Entity.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u" 12 "_s}, {u"Nome"_s, u"Primeiro"_s}},
                                        {{u"Entidade"_s, u"0"_s}, {u"Nome"_s, u"Todos"_s}},
                                        {{u"Entidade"_s, u""_s}, {u"Nome"_s, u"Vazio"_s}},
                                        {{u"Entidade"_s, u"12"_s}, {u"Nome"_s, u"Último"_s}}});
        });
        int delayMs = 0;
        // The handler reads delayMs at each request, so the test can slow down the search later
        // without a new handler. The last row has no Documento: it is shown but cannot be
        // selected.
        server.setHandler(u"Fiscal.Query"_s, [&delayMs](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows(
                {{{u"Documento"_s, u"7"_s}, {u"Numero_Documento"_s, u"FT A/7"_s}, {u"Column26"_s, u"TRUE "_s}},
                 {{u"Documento"_s, u"3"_s}, {u"Numero_Documento"_s, u"FT A/3"_s}},
                 {{u"Documento"_s, u"9"_s}, {u"Numero_Documento"_s, u"FT A/9"_s}},
                 {{u"Numero_Documento"_s, u"sem número"_s}}});
            reply.mode = delayMs ? FakeSoapReply::Mode::Delay : FakeSoapReply::Mode::Normal;
            reply.delayMs = delayMs;
            return reply;
        });
        QStringList prepared;
        // Documentos in the reply differs from the selection; the hook above the view's print
        // action must still receive the numbers that were sent.
        server.setHandler(u"Fiscal.Print.Prepare"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"Documentos"_s, u"ignored"_s}, {u"Ok"_s, r.field(u"Documentos"_s)}}});
        });
        server.setHandler(u"Fiscal.Email.Select"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Ok"_s, u"1"_s}}});
        });
        FiscalView view(
            service, signedIn(), [](VelmoraRow) -> QCoro::Task<> { co_return; },
            [&prepared](VelmoraRow row) -> QCoro::Task<> {
                prepared.append(row.value(u"Documentos"_s));
                co_return;
            });
        view.resize(1200, 800);
        view.show();
        FiscalViewState *state = view.state();
        QCOMPARE(state->startDate(), u"2026-03-09"_s);
        QCOMPARE(state->endDate(), u"2026-03-10"_s);
        QCOMPARE(state->entity(), u"0"_s);
        QTRY_VERIFY(!state->busy());
        QCOMPARE(state->entityRows().size(), 1);
        QCOMPARE(state->entityRows().first().value(u"Nome"_s), u"Último"_s);
        auto *entity = only<VlValueList>(&view, u"fiscal-entity"_s);
        QVERIFY(entity);
        // Drawn again once the list is read: enabled, the search button too.
        QTRY_VERIFY(entity->isEnabled() && only<QPushButton>(&view, u"fiscal-search"_s)->isEnabled());
        // The view supplies this name for entity "0" itself: the server's own row for it was
        // dropped.
        QCOMPARE(entity->shownText(), u"Todos"_s);

        only<QPushButton>(&view, u"fiscal-search"_s)->click();
        QTRY_COMPARE(state->rows().size(), 4);
        const auto search = server.requestsFor(u"Fiscal.Query"_s).first();
        QCOMPARE(search.fields,
                 (QList<QPair<QString, QString>>{
                     {u"Entidade"_s, u"0"_s}, {u"Inicio"_s, u"2026-03-09"_s}, {u"Fim"_s, u"2026-03-10"_s}}));
        QTRY_COMPARE(only<QTableWidget>(&view, u"fiscal-grid"_s)->rowCount(), 4);
        QVERIFY(!only<QTableWidget>(&view, u"fiscal-grid"_s)->item(0, 4)->icon().isNull());

        // All four rows are toggled, but the one without a number is left out, and the selection
        // keeps the order of the toggles.
        for (int row : {0, 1, 2, 3})
            state->toggle(state->rows().at(row));
        QCOMPARE(state->selected(), (QStringList{u"7"_s, u"3"_s, u"9"_s}));
        vlRun(state->_selectionAction(false));
        QCOMPARE(server.requestsFor(u"Fiscal.Print.Prepare"_s).first().field(u"Documentos"_s), u"7,3,9"_s);
        QCOMPARE(prepared, QStringList{u"7,3,9"_s});
        QCOMPARE(server.requestsFor(u"Fiscal.Query"_s).size(), 1); // printing does not search again
        // Off and on again moves a record to the end: 7,3,9 becomes 7,9 and then 7,9,3, which is
        // the order sent to the server.
        state->toggle(state->rows().at(1));
        state->toggle(state->rows().at(1));
        vlRun(state->_selectionAction(true));
        QCOMPARE(server.requestsFor(u"Fiscal.Email.Select"_s).first().field(u"Documentos"_s), u"7,9,3"_s);
        QCOMPARE(server.requestsFor(u"Fiscal.Query"_s).size(), 2); // e-mail refreshes the grid
        // The e-mail action empties the selection, which the print action above left in place.
        QVERIFY(state->selected().isEmpty());

        // A date typed after a search empties the grid and the selection.
        state->toggle(state->rows().at(0));
        auto *start = only<QLineEdit>(&view, u"fiscal-start"_s);
        QTRY_VERIFY(start->isEnabled());
        // The date is typed key by key rather than set through the state, so the link from the
        // field to the state is tested as well.
        start->clear();
        QTest::keyClicks(start, u"2026-03-11"_s);
        QVERIFY(state->rows().isEmpty());
        QVERIFY(state->selected().isEmpty());
        QTRY_VERIFY(!only<QPushButton>(&view, u"fiscal-print"_s)->isEnabled());

        // Start after end: invalid under both fields, nothing sent.
        vlRun(state->search());
        // Still two searches: 2026-03-11 lies after 2026-03-10, and the check stops the third
        // before it is sent.
        QCOMPARE(server.requestsFor(u"Fiscal.Query"_s).size(), 2);
        QCOMPARE(state->startError(), u"Data inválida."_s);
        QCOMPARE(state->endError(), u"Data inválida."_s);
        QTRY_VERIFY(only<QLabel>(&view, u"fiscal-start-error"_s)->isVisible());
        // February has no 30th day, so a well-formed text is not enough; it has to be a real date.
        state->setStartDate(u"2026-02-30"_s);
        QVERIFY(!state->validate());
        state->setStartDate(u"2026-03-01"_s);

        // A reply overtaken by a reset is dropped.
        delayMs = 400;
        // Started but not awaited. Once busy() shows that the request is under way, _clear()
        // overtakes it; the reply, 400 ms later, must leave the grid empty, and the busy state
        // must end too.
        auto slow = state->search();
        QTRY_VERIFY(state->busy());
        state->_clear();
        vlRun(std::move(slow));
        QVERIFY(state->rows().isEmpty());
        QVERIFY(!state->busy());

        // The configuration errors read as the view's own text, in the session's language.
        delayMs = 0;
        // An error can also come as an ordinary row with Erro set to 1. Its text is a code with a
        // trailing space, which the view trims and shows as a sentence.
        server.setHandler(u"Fiscal.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows(
                {{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"OFFICIAL_UNAVAILABLE "_s}, {u"Codigo_Erro"_s, u""_s}}});
        });
        vlRun(state->search());
        QCOMPARE(state->message(), std::optional<QString>(u"A configuração fiscal deste servidor está incompleta."_s));
        // A second state without hooks, used only for its texts. _message() takes an exception
        // pointer, and another code, with a leading space, has to give the same sentence, here in
        // English.
        FiscalViewState english(service, signedIn(u"EN"_s), {}, {});
        QCOMPARE(english._message(std::make_exception_ptr(VelmoraException(u" PRINT_CONFIGURATION"_s, QString()))),
                 u"The fiscal configuration of this server is incomplete."_s);
    }

    // The entity is chosen from the searchable list of the other finance views: typing narrows
    // it, accents and letter case aside; the choice empties the grid and is what the search sends.
    void fiscalEntityIsChosenFromASearchableList()
    {
        server.setHandler(u"Fiscal.Entity.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u"3"_s}, {u"Nome"_s, u"Café Central"_s}},
                                        {{u"Entidade"_s, u"7"_s}, {u"Nome"_s, u"Hotel Atlântico"_s}},
                                        {{u"Entidade"_s, u"9"_s}, {u"Nome"_s, u"Bruno Costa, Lda."_s}}});
        });
        server.setHandler(u"Fiscal.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Documento"_s, u"1"_s}, {u"Numero_Documento"_s, u"FT A/1"_s}}});
        });
        FiscalView view(
            service, signedIn(), [](VelmoraRow) -> QCoro::Task<> { co_return; },
            [](VelmoraRow) -> QCoro::Task<> { co_return; });
        view.resize(1200, 800);
        view.show();
        FiscalViewState *state = view.state();
        QTRY_VERIFY(!state->busy());
        // A first search fills the grid, so that the choice of an entity has rows to clear.
        vlRun(state->search());
        QCOMPARE(state->rows().size(), 1);

        auto *entity = only<VlValueList>(&view, u"fiscal-entity"_s);
        QVERIFY(entity);
        QTRY_VERIFY(entity->isEnabled());
        QCOMPARE(entity->shownText(), u"Todos"_s);
        QTest::mouseClick(entity, Qt::LeftButton);
        VlValueListDialog *list = nullptr;
        // The assignment inside the check is repeated until the dialog exists, so list is not null
        // afterwards.
        QTRY_VERIFY((list = entity->openDialog()) && list->isVisible());
        QCOMPARE(list->filterField()->placeholderText(), u"Filtrar lista"_s);
        QCOMPARE(list->visibleLabels(),
                 (QStringList{u"Todos"_s, u"Café Central"_s, u"Hotel Atlântico"_s, u"Bruno Costa, Lda."_s}));
        QTest::keyClicks(list->filterField(), u"ATLAN"_s);
        QCOMPARE(list->visibleLabels(), QStringList{u"Hotel Atlântico"_s});
        list->pick(0);
        QTRY_COMPARE(state->entity(), u"7"_s);
        QVERIFY(state->rows().isEmpty());
        QTRY_COMPARE(entity->shownText(), u"Hotel Atlântico"_s);
        vlRun(state->search());
        QCOMPARE(server.requestsFor(u"Fiscal.Query"_s).last().field(u"Entidade"_s), u"7"_s);

        // Busy: the list cannot be opened.
        server.setHandler(u"Fiscal.Query"_s, [](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows({});
            reply.mode = FakeSoapReply::Mode::Delay;
            // The delay keeps the view busy long enough for the disabled list to be seen before
            // the reply.
            reply.delayMs = 800;
            return reply;
        });
        auto searching = state->search();
        QTRY_VERIFY(!entity->isEnabled());
        vlRun(std::move(searching));
        QTRY_VERIFY(entity->isEnabled());
    }

    // The demo's print side: a record's report address on the server itself, and recipients
    // gathered from the customer's contact methods and the user.
    void demoPrintSide()
    {
        server.seedDemoData();
        // The customer book is built from the seeded data, so the seeding has to come first.
        FakeListData::installCustomerRecords(server, FakeListData::CustomerBook(server.demoData().customers));
        FakeDocumentPrint::install(server);
        QWidget screen;
        WorkspacePrinterContext context = contextOn(&screen);
        WorkspacePrintRoutines printer(context);
        const VelmoraRow metadata = vlRun(printer._fiscalPrintMetadata(u"7101"_s));
        QVERIFY(fiscalPrintUri(metadata).toString().startsWith(server.baseUrl() + u"relatorios/fiscal.aspx?"_s));
        // The printer's own _queryFiscalPrint() serves as the loader's callback, so its requests
        // are tested here too. The lambda refers to the local printer, which is fine because
        // vlRun() finishes the load first.
        const QStringList recipients = vlRun(loadFiscalEmailRecipients(
            metadata, [&printer](QString action, QString text) { return printer._queryFiscalPrint(action, text); }));
        // The customer's own contact methods (the book's main contact has a phone only).
        QCOMPARE(recipients, (QStringList{u"demo@velmora-demo.pt"_s, u"cliente3@example.com"_s}));
    }

    // The workspace shows the fiscal view for "EFactura" and hands it the print hooks.
    void workspaceHostsFiscalView()
    {
        // Registers the document screens in the process-wide factories, which cleanup() empties
        // again. It comes before the workspace that looks them up.
        installDocumentScreens();
        server.setHandler(u"Fiscal.Entity.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        server.setHandler(u"Home.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        WorkspaceScreen screen(service, signedIn(), nullptr);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(screen.printer());
        screen.state()->_select(WorkspaceModules::_fiscalModuleIndex());
        QTRY_VERIFY(only<FiscalView>(&screen));
        // One entity query means that selecting the module built one view and loaded it once.
        QTRY_COMPARE(server.requestsFor(u"Fiscal.Entity.Query"_s).size(), 1);
    }
};

// Widgets need a full QApplication, unlike the guiless main of the document logic tests.
QTEST_MAIN(TestDocumentScreens)
#include "tst_document_screens.moc"
