#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "pictures_argument.h"
#include "platform/platform_registry.h"
#include "pos/output/ui/pos_document_paper.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_pending_close_dialog.h"
#include "pos/screens/ui/classic_workspace.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;

namespace {

constexpr auto picturesVariable = "VELMORA_PENDING_CLOSE_PICTURES";

} // namespace

// The question of a close whose answer never came, in the point of sale's own window over the
// fake back-office: another till closed the ticket meanwhile, in a document of another total. The
// dialog shows that document's paper beside this sale and where they differ; the cashier's
// "take" shows the document as the server holds it.
class TestClassicPendingClose : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;

    GlobalData session() const
    {
        return GlobalData(u"PT501234567"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s,
                          u"1"_s, u"Café Central"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    static ClassicPendingCloseDialog *openQuestion()
    {
        ClassicPendingCloseDialog *dialog = nullptr;
        (void)QTest::qWaitFor(
            [&dialog] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *found = top->findChild<ClassicPendingCloseDialog *>(); found && found->isVisible())
                        dialog = found;
                return dialog != nullptr;
            },
            15000);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
        vlLoadShippedTranslations();
    }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        VlTimings::reset();
        VlTimings::current().posRequest = 3000ms;
        VlTimings::current().closeTableRetry = 20ms;
        VlTimings::current().closeFiscalRetry = 20ms;
        _server.clearHandlers();
        _server.clearRequests();
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->addProduct({u"MENU"_s, u"Menu do dia"_s, 1000, 23, {}, u"REF"_s, u"Refeições"_s});
        _pos->install(_server);
    }

    void cleanup() { PosLocaleController::useConfiguredCode(u"pt-PT"_s); }

    void questionShowsTheDocumentFoundBesideThisSale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("take");
        QTest::newRow("pt-PT") << u"pt-PT"_s << u"É desta venda"_s;
        QTest::newRow("de-DE") << u"de-DE"_s << u"Es gehört zu diesem Verkauf"_s;
    }
    void questionShowsTheDocumentFoundBesideThisSale()
    {
        QFETCH(QString, language);
        QFETCH(QString, take);
        PosLocaleController::useConfiguredCode(language);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        auto done = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, ticket, done](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s && !*done) {
                *done = true;
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
                _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
                _pos->closeTicket(ticket, u"FS"_s, u"M"_s);
            }
        });
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        workspace.resize(1280, 800);
        vlRun(workspace.controller()->_changePosition(u"5"_s));
        QCOMPARE(workspace.controller()->lines().size(), 1);
        auto closing = workspace.controller()->_action(u"Quick"_s, QPointer<ClassicKeypad>(), u"05"_s);

        ClassicPendingCloseDialog *dialog = openQuestion();
        QVERIFY(dialog);
        const auto *title = dialog->findChild<QLabel *>(u"pending-close-title"_s);
        QVERIFY(title);
        QVERIFY2(title->text().contains(u"2026A/1"_s) && title->text().contains(u"30,00"_s), qPrintable(title->text()));
        QVERIFY(title->wordWrap());
        auto *paper = dialog->findChild<PosDocumentPaper *>();
        QVERIFY(paper);
        QCOMPARE(dialog->findChildren<QLabel *>(u"pending-close-difference"_s).size(), 2);
        QStringList keys;
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            keys.append(button->objectName());
        QCOMPARE(keys, (QStringList{u"option_take"_s, u"option_notThisSale"_s, u"option_history"_s,
                                    u"option_wait"_s}));
        auto *takeButton = dialog->findChild<QPushButton *>(u"option_take"_s);
        QVERIFY2(takeButton->accessibleName().startsWith(take), qPrintable(takeButton->accessibleName()));
        // Within a tablet's screen, every choice readable whole.
        QVERIFY(dialog->width() <= 1280 && dialog->height() <= 800);
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            QVERIFY(button->findChild<QLabel *>()->wordWrap());
        const QString folder = qEnvironmentVariable(picturesVariable);
        if (!folder.isEmpty())
            QVERIFY(dialog->grab().save(QDir(folder).filePath(u"classic-pending-close-%1.png"_s.arg(language))));

        takeButton->click();
        PosInvoicePreviewScreen *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = workspace.window()->findChild<PosInvoicePreviewScreen *>()) != nullptr,
                                 10000);
        QCOMPARE(preview->invoice().total, u"30,00"_s);
        QCOMPARE(preview->invoice().items.size(), 3);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        preview->findChild<QToolButton *>(u"back"_s)->click();
        vlRun(std::move(closing));
        QVERIFY(workspace.controller()->ticketNumber().isEmpty());
    }
};

// "--pictures DIR" keeps the question in DIR, in Portuguese and in German; the other arguments
// are Qt Test's.
int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    QApplication app(argc, argv);
    TestClassicPendingClose test;
    return QTest::qExec(&test, int(arguments.size()), arguments.data());
}

#include "tst_classic_pending_close.moc"
