// The demo back-office as scripts/run --demo starts it (its own process, over TLS), met by the
// document form: a document of its Documento list opens with every read-only field of its header
// described, as a user trying the program sees it.
#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"
#include "test_helpers.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_host.h"

#include <QLabel>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDemoDocuments : public QObject
{
    Q_OBJECT

    QTemporaryDir _work;
    QProcess _server;
    QString _address;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        vlRun(VlTranslations::load());
        QVERIFY(_work.isValid());
        const QString ca = _work.filePath(u"demo-ca.pem"_s);
        _server.start(QCoreApplication::applicationDirPath() + u"/fake-backoffice"_s,
                      {u"--port"_s, u"0"_s, u"--ca-out"_s, ca});
        QVERIFY2(_server.waitForStarted(10000), qPrintable(_server.errorString()));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += _server.readAllStandardOutput()).contains("listening "), 20000);
        const QByteArray line = out.mid(out.indexOf("listening ") + 10);
        _address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromPath(ca));
        QSslConfiguration::setDefaultConfiguration(conf);
    }

    void cleanupTestCase()
    {
        _server.terminate();
        if (!_server.waitForFinished(5000))
            _server.kill();
    }

    // The type, the series, the seller and the customer's address by their names, never
    // "Sem descrição".
    void headerIsDescribed_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        QTest::newRow("an open invoice") << u"1000"_s << u"C0300"_s << u"Fatura"_s << u"Série A 2026 (FT)"_s;
        QTest::newRow("a closed invoice-receipt")
            << u"999"_s << u"C0299"_s << u"Fatura-recibo"_s << u"Série A 2026 (FR)"_s;
        QTest::newRow("a delivery note") << u"997"_s << u"C0300"_s << u"Guia de transporte"_s << u"Série A 2026 (GT)"_s;
    }
    void headerIsDescribed()
    {
        QFETCH(QString, document);
        QFETCH(QString, customer);
        QFETCH(QString, type);
        QFETCH(QString, series);
        VelmoraService service;
        service.setUri(QUrl(_address));
        const VelmoraSession session = vlRun(service.login());
        VlListLoader loader(nullptr);
        loader.setModule(VlModule::Documents);
        VlRecordHost host(&service, session, &loader);
        // A tap on its row of the Documento list: read, then opened.
        vlRun(host._openDocument({{u"Documento"_s, document}, {u"Entidade"_s, customer}}));
        QVERIFY(host.paneKey() == u"document-form-"_s + document);
        VlDocumentFormDialog form(host.documentArgs());
        form.resize(1280, 800);
        form.show();
        VlDocumentFormState *state = form.state();
        QTRY_VERIFY_WITH_TIMEOUT(state->companyHeader().has_value() && !state->contextRows().isEmpty() &&
                                     !state->value(u"Serie"_s).isEmpty(),
                                 10000);
        // Drawn afresh at each look: the customer's addresses may still be on their way.
        const auto shown = [&form](const QString &key) {
            form.renderNow();
            auto *box = form.findChild<QLabel *>(u"lookup-"_s + key);
            return box ? box->text() : u"(no %1)"_s.arg(key);
        };
        QCOMPARE(shown(u"Tipo"_s), type);
        QCOMPARE(shown(u"Serie"_s), series);
        QCOMPARE(shown(u"Vendedor"_s), u"demo"_s);
        QTRY_COMPARE(shown(u"Morada"_s), u"Loja principal"_s);
    }

    // Each line of a demo document opens in the line editor: the demo reads the article the way
    // the form asks for it (Catalog.Read by the query text).
    void everyLineOpensItsEditor()
    {
        VelmoraService service;
        service.setUri(QUrl(_address));
        const VelmoraSession session = vlRun(service.login());
        VlListLoader loader(nullptr);
        loader.setModule(VlModule::Documents);
        VlRecordHost host(&service, session, &loader);
        vlRun(host._openDocument({{u"Documento"_s, u"1000"_s}, {u"Entidade"_s, u"C0300"_s}}));
        VlDocumentFormDialog form(host.documentArgs());
        form.resize(1280, 800);
        form.show();
        VlDocumentFormState *state = form.state();
        QTRY_VERIFY_WITH_TIMEOUT(state->companyHeader().has_value() && state->lines().size() >= 2, 10000);
        QStringList opened;
        state->setLineEditor([&opened](VlRow line, bool) -> QCoro::Task<std::optional<VlRow>> {
            opened.append(line.value(u"Referencia"_s));
            co_return std::nullopt;
        });
        for (const VlRow &line : state->lines()) {
            vlRun(state->_openLine(line));
            QVERIFY2(!state->errorText(), qPrintable(line.value(u"Referencia"_s) + u": "_s +
                                                     state->errorText().value_or(QString())));
        }
        QCOMPARE(opened.size(), state->lines().size());
    }
};

QTEST_MAIN(TestDemoDocuments)
#include "tst_demo_documents.moc"
