// The fiscal records view's one write, the mailing of the selected records ("Email"), through the
// view itself against every shape of its reply from the fake back-office.
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_document_print.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "documents/ui/fiscal_view.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

class TestFiscalWrites : public QObject
{
    Q_OBJECT
    FakeBackoffice server;
    VelmoraService *service = nullptr;
    FakeComponents fakes{};

    static VelmoraSession signedIn()
    {
        return VelmoraSession::fromRow({{u"Sessao"_s, u"5c1d2e3f-0000-4000-8000-0000000000dd"_s},
                                        {u"Empresa"_s, u"DEMO1"_s},
                                        {u"Codigo_Lingua"_s, u"PT"_s},
                                        {u"Pais"_s, u"PT"_s}},
                                       u"demo"_s);
    }

    // Taps the grid's row as a person does to select its record.
    static void tapRow(QTableWidget *grid, int row)
    {
        const QRect cell = grid->visualItemRect(grid->item(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(PosTestFixture::start(server), qPrintable(server.errorString()));
        QFile catalogue(VlTranslations::assetPath);
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(catalogue.readAll());
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void init()
    {
        PosTestFixture::reset(server);
        fakes = installFakeComponents();
        FakeDocumentPrint::install(server);
        service = new VelmoraService(this);
        service->setUri(QUrl(server.serviceUrl()));
    }

    void cleanup()
    {
        delete service;
        service = nullptr;
        server.clearFaults();
    }

    // "Email" over two selected records against every shape of reply: the server's failure, or a
    // reply without rows, shows the server's words (else "O servidor não respondeu.") and keeps the
    // selection for another try without searching again; the record's own values, a negative flag
    // or a neutral message send it, and the grid is searched again with the selection cleared.
    void aMailSelectionIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aMailSelectionIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(server, u"Fiscal.Email.Select"_s, kind);
        FiscalView view(
            service, signedIn(), [](VelmoraRow) -> QCoro::Task<> { co_return; },
            [](VelmoraRow) -> QCoro::Task<> { co_return; });
        view.resize(1200, 800);
        view.show();
        FiscalViewState *state = view.state();
        auto *search = view.findChild<QPushButton *>(u"fiscal-search"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy() && search->isEnabled(), 5000);
        search->click();
        auto *grid = view.findChild<QTableWidget *>(u"fiscal-grid"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy() && grid->rowCount() >= 3, 5000);
        tapRow(grid, 2);
        tapRow(grid, 0);
        const QStringList chosen = state->selected();
        QCOMPARE(chosen.size(), 2);
        auto *email = view.findChild<QPushButton *>(u"fiscal-email"_s);
        QTRY_VERIFY(email->isEnabled());
        const qsizetype searches = server.requestsFor(u"Fiscal.Query"_s).size();
        email->click();
        QTRY_COMPARE(server.requestsFor(u"Fiscal.Email.Select"_s).size(), 1);
        QCOMPARE(server.requestsFor(u"Fiscal.Email.Select"_s).first().field(u"Documentos"_s), chosen.join(u','));
        const std::optional<QString> shown = WriteShapes::shown(kind, u"O servidor não respondeu."_s);
        if (!shown) {
            QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor(u"Fiscal.Query"_s).size(), searches + 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 5000);
            QVERIFY2(!state->message(), qPrintable(state->message().value_or(QString())));
            QVERIFY(state->selected().isEmpty());
            QVERIFY(!view.findChild<QLabel *>(u"fiscal-message"_s)->isVisible());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy() && state->message(), 5000);
        auto *message = view.findChild<QLabel *>(u"fiscal-message"_s);
        QTRY_VERIFY(message->isVisible());
        QVERIFY2(message->text().contains(*shown) && !message->text().contains(u'<'), qPrintable(message->text()));
        QCOMPARE(state->selected(), chosen);
        QVERIFY(email->isEnabled());
        QCOMPARE(server.requestsFor(u"Fiscal.Query"_s).size(), searches);
    }
};

QTEST_MAIN(TestFiscalWrites)
#include "tst_fiscal_writes.moc"
