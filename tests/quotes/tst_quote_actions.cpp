#include "entities/ui/vl_value_list.h"
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_components.h"
#include "fake_quote_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_snack_bar.h"
#include "quotes/ui/quote_email_dialog.h"
#include "quotes/ui/quote_invoice_dialog.h"
#include "quotes/ui/quote_pdf_preview.h"
#include "quotes/ui/quote_screen.h"
#include "test_helpers.h"
#include "workspace/screen_factories.h"
#include "write_reply_shapes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {
VelmoraSession session()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, u"S-QUOTE-44"_s},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

// Watchers of whenShown not fired yet; a test's cleanup drops them.
QList<QPointer<QTimer>> &watchers()
{
    static QList<QPointer<QTimer>> list;
    return list;
}

// Acts on the next shown dialog of a type, from the event loop that awaits it.
template <typename Dialog> void whenShown(std::function<void(Dialog *)> act)
{
    auto *timer = new QTimer;
    watchers().append(timer);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<Dialog *>(widget);
            if (dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

QString errorOf(QCoro::Task<> task)
{
    try {
        vlRun(std::move(task));
    } catch (...) {
        return VelmoraErrorText::forDisplay(std::current_exception());
    }
    return {};
}

QString pdfText(const QByteArray &pdf)
{
    auto document = Poppler::Document::loadFromData(pdf);
    if (!document)
        return {};
    QString text;
    for (int page = 0; page < document->numPages(); ++page) {
        std::unique_ptr<Poppler::Page> one(document->page(page));
        text += one->text(QRectF()).simplified();
    }
    return text;
}
} // namespace

// The actions on a saved quote against the fake back-office over TLS: the PDF shown, mailed,
// the cut sheet opened and the invoice made, with the screen's real dialogs.
class TestQuoteActions : public QObject
{
    Q_OBJECT
    FakeBackoffice *_server = nullptr;
    FakeQuoteBackoffice _quotes;
    VelmoraService *_service = nullptr;
    FakeComponents _fakes{};
    std::unique_ptr<QuoteScreen> _screen;

    FakeWebView *view() const { return static_cast<FakeWebView *>(_screen->state()->view()); }

    QJsonObject ask(const QString &action, const QJsonObject &params)
    {
        return vlRun(view()->call(u"vlQuote"_s, QJsonArray{action, params})).toObject();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
        _fakes = installFakeComponents();
    }

    void init()
    {
        _quotes = FakeQuoteBackoffice();
        _server = new FakeBackoffice;
        _quotes.install(*_server);
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
        _fakes.pdfPrinting->calls.clear();
        _fakes.pdfPrinting->renderedPages.clear();
        _fakes.urlOpener->opened.clear();
        _screen = std::make_unique<QuoteScreen>(_service, session(), true);
        _screen->resize(1024, 700);
        _screen->show();
        _screen->start();
        QTRY_VERIFY_WITH_TIMEOUT(_screen->state()->view() != nullptr, 5000);
    }

    void cleanup()
    {
        for (const QPointer<QTimer> &timer : std::as_const(watchers()))
            delete timer.data();
        watchers().clear();
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(30000);
        _screen.reset();
        delete _service;
        delete _server;
    }

    // The page's PDF: the page's drawings and details by item, the preview with the pages,
    // print and share under the quote's file name; the page's call ends when it is closed.
    void pdfPreview()
    {
        const QString items = QString::fromUtf8(
            QJsonDocument(QJsonDocument::fromJson(_quotes.quote(u"1036"_s)->json.toUtf8())[u"items"_s].toArray())
                .toJson(QJsonDocument::Compact));
        const QString drawScript = u"vlQuoteDrawSaved("_s + items + u")"_s;
        view()->results.insert(drawScript, QVariantList{u"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 "
                                                        "10 10\"><rect width=\"10\" height=\"10\"/></svg>"_s});
        // Not a list: the saved items serve as details.
        view()->results.insert(u"vlQuoteSavedDetails("_s + items + u")"_s, u"nothing"_s);
        QByteArray shown;
        whenShown<QuotePdfPreview>([&](QuotePdfPreview *preview) {
            QCOMPARE(preview->windowTitle(), u"Orçamento"_s);
            QTRY_VERIFY_WITH_TIMEOUT(preview->shownPages() > 0, 5000);
            preview->printButton()->click();
            preview->shareButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(_fakes.pdfPrinting->calls.size(), 2, 5000);
            shown = _fakes.pdfPrinting->calls.first().pdf;
            preview->closeButton()->click();
        });
        QCOMPARE(ask(u"PDF"_s, {{u"Documento"_s, u"1036"_s}}), (QJsonObject{{u"ok"_s, true}}));
        QCOMPARE(view()->evaluated.mid(0, 2), (QStringList{drawScript, u"vlQuoteSavedDetails("_s + items + u")"_s}));
        // Every page drawn, in order (the three lines and the totals take two pages).
        QCOMPARE(Poppler::Document::loadFromData(shown)->numPages(), 2);
        QCOMPARE(_fakes.pdfPrinting->renderedPages, (QList<int>{0, 1}));
        QCOMPARE(_fakes.pdfPrinting->calls.at(0).kind, u"print"_s);
        QCOMPARE(_fakes.pdfPrinting->calls.at(0).name, u"Orcamento_1036.pdf"_s);
        QCOMPARE(_fakes.pdfPrinting->calls.at(1).kind, u"share"_s);
        QCOMPARE(_fakes.pdfPrinting->calls.at(1).name, u"Orcamento_1036.pdf"_s);
        const QString text = pdfText(shown);
        QVERIFY2(text.contains(u"ORC 2026/1036"_s) && text.contains(u"Janela fixa da casa de banho"_s),
                 qPrintable(text));
        // One drawing for three items; the details come from the saved items.
        QCOMPARE(text.count(u"Sem imagem"_s), 2);
        QVERIFY(text.contains(u"branco · oscilobatente · esquerda"_s));
        QCOMPARE(_server->requestsFor(u"Quote.Report"_s).first().fields,
                 (QList<QPair<QString, QString>>{{u"Documento"_s, u"1036"_s}}));
    }

    // The screen closed while its PDF is made: the worker reads only its own copies (the
    // report, the drawings, the texts in the screen's language), so the PDF ends whole and
    // nothing of the screen is read after it is gone.
    void pdfOutlivesItsScreen()
    {
        QJsonObject report = FakeQuoteBackoffice::reportOf(*_quotes.quote(u"1036"_s));
        QJsonArray lines = report.value(u"Linhas"_s).toArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonObject line = lines.at(i).toObject();
            line.insert(u"Descricao"_s, FakeHostile::kind(u"words"_s)->text);
            lines.replace(i, line);
        }
        report.insert(u"Linhas"_s, lines);
        auto building = _screen->state()->pdf(report);
        QVERIFY(QThreadPool::globalInstance()->activeThreadCount() > 0);
        _screen.reset();
        const QString text = pdfText(vlRun(std::move(building), 60000));
        QVERIFY2(text.contains(u"ORC 2026/1036"_s) && text.contains(u"palavra palavra"_s) &&
                     text.contains(u"Sem imagem"_s) && text.contains(u"…"_s),
                 qPrintable(text.left(2000)));
    }

    // "Ver PDF" of the history waits for the page, whose drawings it needs.
    void historyPdfWaitsForThePage()
    {
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(200);
        const VelmoraRow row{{u"Documento"_s, u"1040"_s}, {u"Entidade"_s, u"3"_s}};
        QCOMPARE(errorOf(_screen->state()->_historyPdf(row)), u"Não foi possível carregar o editor."_s);
        QVERIFY(_server->requestsFor(u"Quote.Report"_s).isEmpty());
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(30000);
        QCOMPARE(ask(u"Editor_Pronto"_s, {}), (QJsonObject{{u"ok"_s, true}}));
        whenShown<QuotePdfPreview>([](QuotePdfPreview *preview) { preview->closeButton()->click(); });
        QCOMPARE(errorOf(_screen->state()->_historyPdf(row)), QString());
        QCOMPARE(_server->requestsFor(u"Quote.Report"_s).size(), 1);
    }

    void emailAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("name, at sign, dotted domain") << u"  ana.sousa@cafe-central.pt "_s << true;
        QTest::newRow("no dot after the at sign") << u"ana@cafe"_s << false;
        QTest::newRow("two by semicolon") << u"ana@cafe.pt;rui@cafe.pt"_s << false;
        QTest::newRow("two by comma") << u"ana@cafe.pt,rui@cafe.pt"_s << false;
        QTest::newRow("blank inside") << u"ana sousa@cafe.pt"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    // A registered mail carries the very PDF in standard Base64; a bad address sends nothing.
    void emailAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        whenShown<QuoteEmailDialog>([typed](QuoteEmailDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), u"Enviar por email"_s);
            dialog->field()->setText(typed);
            dialog->sendButton()->click();
        });
        const QJsonObject answer = ask(u"Email"_s, {{u"Documento"_s, u"1036"_s}});
        if (!valid) {
            QCOMPARE(answer, (QJsonObject{{u"error"_s, u"Indique um email válido."_s}}));
            QVERIFY(_server->requestsFor(u"Quote.Report"_s).isEmpty());
            QVERIFY(_server->requestsFor(u"Quote.Email"_s).isEmpty());
            return;
        }
        QCOMPARE(answer, (QJsonObject{{u"ok"_s, true}, {u"bloqueado"_s, true}}));
        const FakeSoapRequest sent = _server->requestsFor(u"Quote.Email"_s).value(0);
        QCOMPARE(sent.fields.size(), 4);
        QCOMPARE(sent.fields.at(0), (QPair<QString, QString>(u"Documento"_s, u"1036"_s)));
        QCOMPARE(sent.fields.at(1), (QPair<QString, QString>(u"Email"_s, typed.trimmed())));
        QCOMPARE(sent.fields.at(2).first, u"Pdf"_s);
        QCOMPARE(sent.fields.at(3),
                 (QPair<QString, QString>(u"ReportStamp"_s, u"R-"_s + _quotes.quote(u"1036"_s)->stamp)));
        const QString base64 = sent.fields.at(2).second;
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9+/]+={0,2}$"_s).match(base64).hasMatch());
        const QByteArray pdf = QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QCOMPARE(pdf.toBase64(), base64.toLatin1());
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(pdfText(pdf).contains(u"ATCUD:JFR7KX2M-1036"_s));
        QCOMPARE(_quotes.mails().value(0).pdf, pdf);
        QCOMPARE(_screen->snackBar()->text(), u"Pedido de envio registado."_s);
    }

    void emailCancelled()
    {
        whenShown<QuoteEmailDialog>([](QuoteEmailDialog *dialog) {
            dialog->field()->setText(u"ana@cafe.pt"_s);
            dialog->reject();
        });
        QCOMPARE(ask(u"Email"_s, {{u"Documento"_s, u"1036"_s}}),
                 (QJsonObject{{u"ok"_s, true}, {u"bloqueado"_s, false}}));
        QVERIFY(_server->requestsFor(u"Quote.Report"_s).isEmpty());
        QVERIFY(_server->requestsFor(u"Quote.Email"_s).isEmpty());
    }

    void emailConfirmation_data()
    {
        QTest::addColumn<QStringList>("confirmations");
        QTest::addColumn<bool>("registered");
        QTest::newRow("1 in the second row") << QStringList{u"0"_s, u"1"_s} << true;
        QTest::newRow("0 and empty") << QStringList{u"0"_s, QString()} << false;
        QTest::newRow("true is not 1") << QStringList{u"true"_s} << false;
        QTest::newRow("no rows") << QStringList() << false;
    }

    void emailConfirmation()
    {
        QFETCH(QStringList, confirmations);
        QFETCH(bool, registered);
        _server->setHandler(u"Quote.Email"_s, [confirmations](const FakeSoapRequest &) {
            QList<FakeRow> rows;
            for (const QString &value : confirmations)
                rows.append({{u"Confirmado"_s, value}});
            return FakeSoapReply::rows(rows);
        });
        whenShown<QuoteEmailDialog>([](QuoteEmailDialog *dialog) {
            dialog->field()->setText(u"ana@cafe.pt"_s);
            dialog->sendButton()->click();
        });
        const QJsonObject answer = ask(u"Email"_s, {{u"Documento"_s, u"1038"_s}});
        const QJsonObject expected = registered ? QJsonObject{{u"ok"_s, true}, {u"bloqueado"_s, true}}
                                                : QJsonObject{{u"error"_s, u"O envio não foi confirmado."_s}};
        QCOMPARE(answer, expected);
    }

    // The mail's registration against every shape of reply: the server's failure reaches the page
    // as the error in the server's words; a reply without its confirmation is not registered; the
    // record's own values, a negative flag or a neutral message beside it are.
    void emailIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void emailIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(*_server, u"Quote.Email"_s, kind);
        whenShown<QuoteEmailDialog>([](QuoteEmailDialog *dialog) {
            dialog->field()->setText(u"ana@cafe.pt"_s);
            dialog->sendButton()->click();
        });
        const QJsonObject answer = ask(u"Email"_s, {{u"Documento"_s, u"1038"_s}});
        QCOMPARE(_server->requestsFor(u"Quote.Email"_s).size(), 1);
        const std::optional<QString> shown = WriteShapes::shown(kind, u"O envio não foi confirmado."_s);
        if (!shown) {
            QCOMPARE(answer, (QJsonObject{{u"ok"_s, true}, {u"bloqueado"_s, true}}));
            return;
        }
        const QString error = answer.value(u"error"_s).toString();
        QVERIFY2(error.contains(*shown) && !error.contains(u'<'), qPrintable(error));
    }

    // A report reply cut short and an expired session reach the page as its error.
    void reportFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut reply") << int(FakeSoapReply::Mode::CutMidReply)
                                   << u"Não foi possível contactar o servidor. Verifique a ligação à Internet."_s;
        QTest::newRow("expired session") << int(FakeSoapReply::Mode::SessionExpired)
                                         << u"A sessão terminou. Volte a entrar."_s;
    }

    void reportFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        // The back-office ends a session with an error row coded SESSION_INVALID.
        _server->failOn(u"Quote.Report"_s, 1,
                        mode == int(FakeSoapReply::Mode::SessionExpired)
                            ? FakeSoapReply::rows({{{u"Erro"_s, u"1"_s},
                                                    {u"Erro_Texto"_s, u"A sessão terminou. Volte a entrar."_s},
                                                    {u"Codigo_Erro"_s, u"SESSION_INVALID"_s}}})
                            : FakeSoapReply::withMode(FakeSoapReply::Mode(mode)));
        const QJsonObject answer = ask(u"PDF"_s, {{u"Documento"_s, u"1036"_s}});
        QVERIFY2(answer.contains(u"error"_s), QJsonDocument(answer).toJson().constData());
        QCOMPARE(answer.value(u"error"_s).toString(), text);
        QVERIFY(_fakes.pdfPrinting->calls.isEmpty());
    }

    // A saved state that is not an object, or items that are no list, stop the PDF.
    void badSavedState_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("a list") << u"[1]"_s << u"O estado gravado do orçamento não é um objeto."_s;
        QTest::newRow("items not a list")
            << u"{\"items\":5}"_s << u"Os itens gravados do orçamento não são uma lista."_s;
        QTest::newRow("not JSON") << u"{items"_s << QString();
    }

    void badSavedState()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        _server->setHandler(u"Quote.Report"_s, [json](const FakeSoapRequest &) {
            QJsonObject report = FakeQuoteBackoffice::reportOf(*FakeQuoteBackoffice().quote(u"1038"_s));
            report.insert(u"json"_s, json);
            return FakeSoapReply::rows(
                {{{u"Payload"_s, QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact))}}});
        });
        const QJsonObject answer = ask(u"PDF"_s, {{u"Documento"_s, u"1038"_s}});
        QVERIFY(answer.contains(u"error"_s));
        if (!error.isEmpty())
            QCOMPARE(answer.value(u"error"_s).toString(), error);
        QVERIFY(view()->evaluated.isEmpty());
        QVERIFY(_fakes.pdfPrinting->calls.isEmpty());
    }

    void cutSheet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("error");
        const QString notFound = u"Ficheiro não encontrado."_s;
        const QString notHttps = u"O servidor não devolveu uma ligação HTTPS válida para o ficheiro."_s;
        QTest::newRow("one link") << u"Corte_1038.PDF"_s
                                  << QStringList{u"https://files.example/c/corte_1038.pdf"_s,
                                                 u"https://files.example/c/planta.pdf"_s}
                                  << u"https://files.example/c/corte_1038.pdf"_s << QString();
        QTest::newRow("two different") << u"corte_1038"_s
                                       << QStringList{u"https://files.example/c/CORTE_1038.pdf"_s,
                                                      u"https://files.example/c/corte_1038.pdf.bak"_s}
                                       << QString() << notFound;
        QTest::newRow("one repeated") << u"corte_1038"_s
                                      << QStringList{u"https://files.example/c/corte_1038.pdf"_s,
                                                     u"https://files.example/c/corte_1038.pdf"_s}
                                      << u"https://files.example/c/corte_1038.pdf"_s << QString();
        QTest::newRow("plain http") << u"corte_1038"_s << QStringList{u"http://files.example/c/corte_1038.pdf"_s}
                                    << QString() << notHttps;
        QTest::newRow("no scheme") << u"corte_1038"_s << QStringList{u"files.example/c/corte_1038.pdf"_s}
                                   << u"https://files.example/c/corte_1038.pdf"_s << QString();
        QTest::newRow("user information")
            << u"corte_1038"_s << QStringList{u"https://ana:segredo@files.example/c/corte_1038.pdf"_s} << QString()
            << notHttps;
        QTest::newRow("no match") << u"corte_1038"_s << QStringList{u"https://files.example/c/planta.pdf"_s}
                                  << QString() << notFound;
        QTest::newRow("no name") << QString() << QStringList{u"https://files.example/c/corte.pdf"_s} << QString()
                                 << notFound;
    }

    void cutSheet()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, links);
        QFETCH(QString, opened);
        QFETCH(QString, error);
        _server->setHandler(u"Entity.File.Query"_s, [links](const FakeSoapRequest &) {
            QList<FakeRow> rows;
            for (const QString &link : links)
                rows.append({{u"HL"_s, link}});
            return FakeSoapReply::rows(rows);
        });
        _screen->state()->chosenClient = u"3"_s;
        const VelmoraRow row{{u"Documento"_s, u"1038"_s}, {u"Corte_Ficheiro"_s, name}};
        QCOMPARE(errorOf(_screen->state()->_historyCut(row)), error);
        QCOMPARE(_fakes.urlOpener->opened,
                 opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened, QUrl::StrictMode)});
        if (!name.isEmpty())
            QCOMPARE(_server->requestsFor(u"Entity.File.Query"_s).value(0).job.value(u"Query"_s), u"3"_s);
    }

    // The fake's own files: the row's client is asked, and its served HTTPS link opened.
    void cutSheetOfTheRowsClient()
    {
        const VelmoraRow row{
            {u"Documento"_s, u"1038"_s}, {u"Entidade"_s, u"1"_s}, {u"Corte_Ficheiro"_s, u"corte_1038"_s}};
        QCOMPARE(errorOf(_screen->state()->_historyCut(row)), QString());
        QCOMPARE(_server->requestsFor(u"Entity.File.Query"_s).value(0).job.value(u"Query"_s), u"1"_s);
        QCOMPARE(_fakes.urlOpener->opened, (QList<QUrl>{QUrl(_server->baseUrl() + u"ficheiros/corte_1038.pdf"_s)}));
        _fakes.urlOpener->answer = false;
        QCOMPARE(errorOf(_screen->state()->_historyCut(row)),
                 u"Não foi possível abrir o navegador para a impressão."_s);
        _fakes.urlOpener->answer = true;
    }

    // Only the active FT, FR and FS types are offered; a confirmed invoice ends the screen with
    // the created document's row.
    void invoice()
    {
        QSignalSpy invoiced(_screen.get(), &QuoteScreen::invoiced);
        QStringList offered;
        whenShown<QuoteInvoiceDialog>([&offered](QuoteInvoiceDialog *dialog) {
            QVERIFY(!dialog->createButton()->isEnabled());
            QCOMPARE(dialog->typeField()->shownText(), QString());
            whenShown<VlValueListDialog>([&offered](VlValueListDialog *list) {
                offered = list->visibleLabels();
                list->pick(1);
            });
            vlRun(dialog->typeField()->choose());
            QVERIFY(dialog->createButton()->isEnabled());
            dialog->createButton()->click();
        });
        const VelmoraRow row{{u"Documento"_s, u"1036"_s}, {u"Entidade"_s, u"2"_s}, {u"ReportStamp"_s, u"R-S9"_s}};
        QCOMPARE(errorOf(_screen->state()->_historyInvoice(row)), QString());
        QCOMPARE(offered, (QStringList{u"Fatura"_s, u"Fatura-recibo"_s, u"Fatura simplificada"_s}));
        QCOMPARE(_server->requestsFor(u"Quote.Query"_s).value(0).fields,
                 (QList<QPair<QString, QString>>{{u"Entidade"_s, u"2"_s}, {u"Opcoes"_s, u"Facturar"_s}}));
        QCOMPARE(_server->requestsFor(u"Quote.Save"_s).value(0).fields,
                 (QList<QPair<QString, QString>>{{u"Accao"_s, u"Facturar"_s},
                                                 {u"Documento"_s, u"1036"_s},
                                                 {u"Tipo_Documento"_s, u"FR"_s},
                                                 {u"ReportStamp"_s, u"R-S9"_s}}));
        QCOMPARE(invoiced.size(), 1);
        const VelmoraRow result = invoiced.first().first().value<VelmoraRow>();
        QCOMPARE(result.value(u"Documento"_s), _quotes.invoices().value(0).value(2));
        QCOMPARE(result.value(u"Tipo_Documento"_s), u"FR"_s);
        QVERIFY(!_screen->state()->busy);
    }

    // The invoice's creation from the quote history against every shape of reply: the server's
    // failure stays on the screen in the server's words and makes no invoice; a reply without its
    // one confirming row is none; the record's own values, a negative flag or a neutral message
    // beside it end the screen with the invoice the server made.
    void anInvoiceIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void anInvoiceIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(*_server, u"Quote.Save"_s, kind);
        QSignalSpy invoiced(_screen.get(), &QuoteScreen::invoiced);
        whenShown<QuoteInvoiceDialog>([](QuoteInvoiceDialog *dialog) {
            whenShown<VlValueListDialog>([](VlValueListDialog *list) { list->pick(0); });
            vlRun(dialog->typeField()->choose());
            dialog->createButton()->click();
        });
        const VelmoraRow row{{u"Documento"_s, u"1036"_s}, {u"Entidade"_s, u"2"_s}, {u"ReportStamp"_s, u"R-S9"_s}};
        const QString error = errorOf(_screen->state()->_historyInvoice(row));
        QCOMPARE(_server->requestsFor(u"Quote.Save"_s).size(), 1);
        QVERIFY(!_screen->state()->busy);
        const std::optional<QString> shown = WriteShapes::shown(kind, u"O servidor não confirmou a operação."_s);
        if (!shown) {
            QCOMPARE(error, QString());
            QCOMPARE(invoiced.size(), 1);
            QCOMPARE(_quotes.invoices().size(), 1);
            QCOMPARE(invoiced.first().first().value<VelmoraRow>().value(u"Documento"_s),
                     _quotes.invoices().first().value(2));
            return;
        }
        QVERIFY2(error.contains(*shown) && !error.contains(u'<'), qPrintable(error));
        QCOMPARE(invoiced.size(), 0);
        QVERIFY(_quotes.invoices().isEmpty());
    }

    // The workspace's route ends with the created document's row, which it opens in Documents.
    void invoiceEndsTheRoute()
    {
        QuoteScreen::installWorkspaceRoute();
        WorkspaceScreenArgs args;
        args.service = _service;
        args.session = session();
        args.history = true;
        std::unique_ptr<WorkspaceRoute> route(WorkspaceScreenFactories::screen(WorkspaceScreenKind::Quote)(args));
        std::unique_ptr<QuoteScreen> screen(qobject_cast<QuoteScreen *>(route->view()));
        QVERIFY(screen);
        whenShown<QuoteInvoiceDialog>([](QuoteInvoiceDialog *dialog) {
            whenShown<VlValueListDialog>([](VlValueListDialog *list) { list->pick(0); });
            vlRun(dialog->typeField()->choose());
            dialog->createButton()->click();
        });
        const VelmoraRow row{{u"Documento"_s, u"1038"_s}, {u"Entidade"_s, u"1"_s}};
        QCOMPARE(errorOf(screen->state()->_historyInvoice(row)), QString());
        QVERIFY(route->isFinished());
        const VelmoraRow result = route->answer().value<VelmoraRow>();
        QCOMPARE(result.value(u"Documento"_s), _quotes.invoices().value(0).value(2));
        QCOMPARE(_quotes.invoices().value(0), (QStringList{u"1038"_s, u"FT"_s, result.value(u"Documento"_s)}));
        WorkspaceScreenFactories::clear();
    }

    void invoiceRefused_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("error");
        QTest::newRow("two confirming rows") << u"two"_s << u"O servidor não confirmou a operação."_s;
        QTest::newRow("created number 0") << u"zero"_s << u"O servidor não confirmou a operação."_s;
        QTest::newRow("no types") << u"none"_s << u"Não existem tipos de faturação ativos para esta empresa."_s;
        QTest::newRow("cancelled") << u"cancel"_s << QString();
    }

    // Refused or cancelled: the screen stays open, not busy; a cancel sends nothing.
    void invoiceRefused()
    {
        QFETCH(QString, case_);
        QFETCH(QString, error);
        QSignalSpy invoiced(_screen.get(), &QuoteScreen::invoiced);
        _server->setHandler(u"Quote.Save"_s, [case_](const FakeSoapRequest &) {
            if (case_ == "zero"_L1)
                return FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}, {u"Documento_Criado"_s, u"0"_s}}});
            return FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}, {u"Documento_Criado"_s, u"77"_s}},
                                        {{u"Confirmado"_s, u"1"_s}, {u"Documento_Criado"_s, u"78"_s}}});
        });
        if (case_ == "none"_L1)
            _server->setHandler(u"Quote.Query"_s, [](const FakeSoapRequest &) {
                return FakeSoapReply::rows(
                    {{{u"Quote_Invoice"_s, u"0"_s}, {u"InvoiceType"_s, u"FT"_s}, {u"Tipo_Documento"_s, u"FT"_s}}});
            });
        if (case_ != "none"_L1)
            whenShown<QuoteInvoiceDialog>([case_](QuoteInvoiceDialog *dialog) {
                if (case_ == "cancel"_L1) {
                    dialog->reject();
                    return;
                }
                whenShown<VlValueListDialog>([](VlValueListDialog *list) { list->pick(0); });
                vlRun(dialog->typeField()->choose());
                dialog->createButton()->click();
            });
        const VelmoraRow row{{u"Documento"_s, u"1036"_s}, {u"Entidade"_s, u"2"_s}};
        QCOMPARE(errorOf(_screen->state()->_historyInvoice(row)), error);
        QCOMPARE(invoiced.size(), 0);
        QVERIFY(!_screen->state()->busy);
        if (case_ == "cancel"_L1 || case_ == "none"_L1)
            QVERIFY(_server->requestsFor(u"Quote.Save"_s).isEmpty());
    }
};

QTEST_MAIN(TestQuoteActions)
#include "tst_quote_actions.moc"
