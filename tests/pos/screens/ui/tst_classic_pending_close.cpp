/*
 * Checks what the till does while a close is unanswered or its answer is lost, driving a real
 * workspace against a fake back-office in the same process. A paint device that records runs of
 * text instead of drawing them shows whether the found document's paper clips any of them. The
 * other two tests start the quick close as a coroutine, keep its task, act on the window or dialog
 * that appears, and run the task to its end last. The fake server lives as long as the test class,
 * while the back-office behind it is rebuilt for each data row.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_leave_question.h"
#include "pictures_argument.h"
#include "platform/platform_registry.h"
#include "pos/core/invoice/pos_invoice_amount.h"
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

// main passes this name to the argument parser and the question test reads the variable; when it
// is unset or empty no picture is saved.
constexpr auto picturesVariable = "VELMORA_PENDING_CLOSE_PICTURES";

// A paint device that draws nothing and records every run of glyphs with the clip it is drawn
// under: a run whose ink leaves its clip is drawn cut.
class GlyphRecorder : public QPaintDevice
{
public:
    // Ink and clip are both in the painter's logical coordinates, so cut() can compare them
    // directly. An absent clip means the painter had none, and such a run is never reported.
    struct Run
    {
        QString text;
        QRectF ink;
        std::optional<QRectF> clip;
    };

    // The engine is given this recorder before its construction has finished, which works because
    // the engine's constructor just stores the pointer.
    explicit GlyphRecorder(QSize size) : _size(size), _engine(this) {}
    QPaintEngine *paintEngine() const override { return &_engine; }
    const QList<Run> &runs() const { return _runs; }

    // The runs drawn cut, with where.
    QStringList cut() const
    {
        QStringList found;
        for (const Run &run : _runs) {
            if (!run.clip)
                continue;
            // With a clip whose top is 10, ink starting at 9.98 is reported, being more than 0.01
            // above it; with a clip whose left is 10, ink starting at 8.5 passes, being within the
            // 2 pixels allowed across.
            const QRectF &c = *run.clip;
            const QRectF &i = run.ink;
            // Across, the measure of a glyph's ink (in whole pixels) may overshoot its advance.
            if (i.top() < c.top() - 0.01 || i.bottom() > c.bottom() + 0.01 || i.left() < c.left() - 2 ||
                i.right() > c.right() + 2)
                found.append(u"\"%1\" ink %2,%3 %4x%5, clip %6,%7 %8x%9"_s.arg(run.text)
                                 .arg(i.left(), 0, 'f', 2)
                                 .arg(i.top(), 0, 'f', 2)
                                 .arg(i.width(), 0, 'f', 2)
                                 .arg(i.height(), 0, 'f', 2)
                                 .arg(c.left(), 0, 'f', 2)
                                 .arg(c.top(), 0, 'f', 2)
                                 .arg(c.width(), 0, 'f', 2)
                                 .arg(c.height(), 0, 'f', 2));
        }
        return found;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            // Millimetres that agree with the 96 dpi given below: 254/960 is 25.4/96 in whole
            // numbers, so 960 pixels give 254 mm. Multiplying before dividing keeps the integer
            // division from giving zero.
            return _size.width() * 254 / 960;
        case PdmHeightMM:
            return _size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0xffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The ratio of 1 again, in the fixed-point form by which Qt passes fractional ratios
            // through an integer metric.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Receives what QPainter would draw and keeps the text alone; the empty overrides drop
    // pixmaps, polygons, rectangles and paths, which have no part in the check.
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features leaves QPainter no missing one to emulate by other drawing calls,
        // so text keeps arriving at drawTextItem.
        explicit Engine(GlyphRecorder *recorder) : QPaintEngine(AllFeatures), _recorder(recorder) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            QPainter *p = painter();
            // Measured for the recorder, so that the font is resolved at its 96 dpi and not at
            // that of the screen. The tight rectangle is relative to the baseline origin, hence
            // the move to the drawing position.
            const QFontMetricsF metrics(item.font(), _recorder);
            Run run{item.text(), metrics.tightBoundingRect(item.text()).translated(at), std::nullopt};
            if (p->hasClipping())
                run.clip = p->clipBoundingRect();
            _recorder->_runs.append(run);
        }
        Type type() const override { return User; }

    private:
        GlyphRecorder *_recorder;
    };

    QSize _size;
    // paintEngine() is const but has to return a pointer to a non-const engine, so the member is
    // mutable.
    mutable Engine _engine;
    QList<Run> _runs;
};

// A found document of the given lines (quantity, description, unit price in cents), as the
// question shows it.
PosInvoice paperOf(const QList<std::tuple<int, QString, int>> &lines)
{
    PosInvoice invoice;
    invoice.company.name = u"Café Central"_s;
    invoice.title = u"FATURA SIMPLIFICADA"_s;
    invoice.documentType = u"FS"_s;
    invoice.number = u"FS 2026A/1"_s;
    invoice.date = QDateTime(QDate(2026, 12, 14), QTime(10, 32));
    long total = 0;
    for (const auto &[quantity, description, unit] : lines) {
        // Amounts stay in whole cents until they are formatted: 3 of 4250 give 12750 for the line,
        // which is then added to the document's total.
        const long cents = long(quantity) * unit;
        total += cents;
        PosInvoiceItem item;
        item.reference = u"REF"_s;
        item.description = description;
        // Whole quantities are written with two decimals after a comma, so 12 becomes "12,00".
        item.quantity = QString::number(quantity) + u",00"_s;
        item.price = PosInvoiceAmount::formatCents(mpz_class(long(unit)));
        item.vatRate = u"23,00%"_s;
        item.total = PosInvoiceAmount::formatCents(mpz_class(cents));
        invoice.items.append(item);
    }
    invoice.total = PosInvoiceAmount::formatCents(mpz_class(total));
    return invoice;
}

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

    // Reads the server's address at the time of the call, so it must not be used before
    // initTestCase has started the server.
    GlobalData session() const
    {
        return GlobalData(u"PT501234567"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s,
                          u"1"_s, u"Café Central"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // Runs the event loop for up to 15 seconds until a visible question exists under some
    // top-level window. Gives null when none appears, so callers check the result before using it.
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
        // Sends Qt's standard locations to test directories, away from the user's own settings and
        // data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
        vlLoadShippedTranslations();
    }

    void init()
    {
        // The registry is emptied before the fake platform is installed, since clearing it
        // afterwards would drop what was just registered.
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        // The reset comes before the shorter timings are set, so that they start from the defaults
        // and hold for this row.
        VlTimings::reset();
        VlTimings::current().posRequest = 3000ms;
        VlTimings::current().closeTableRetry = 20ms;
        VlTimings::current().closeFiscalRetry = 20ms;
        _server.clearHandlers();
        _server.clearRequests();
        _pos = std::make_unique<FakePosBackoffice>();
        // One menu costs 1000 cents. The question test counts on this: one menu is 10,00 and three
        // are 30,00.
        _pos->addProduct({u"MENU"_s, u"Menu do dia"_s, 1000, 23, {}, u"REF"_s, u"Refeições"_s});
        _pos->install(_server);
    }

    // Runs after a failed test too, so a row in German does not leave its language to the next
    // one.
    void cleanup() { PosLocaleController::useConfiguredCode(u"pt-PT"_s); }

    // The found document's paper draws every glyph of every line whole: repeated lines, long
    // lines that wrap and short ones, in two languages of the point of sale.
    void foundPaperDrawsEveryGlyphWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        const QStringList kinds{u"three identical lines"_s, u"repeated among others"_s, u"long lines"_s,
                                u"short lines"_s};
        // Crosses 2 languages with 4 kinds of lines into 8 rows; the kind travels as an index,
        // which the test turns back into its lines.
        for (const QString &language : {u"pt-PT"_s, u"de-DE"_s})
            for (int kind = 0; kind < kinds.size(); ++kind)
                QTest::newRow(qPrintable(language + u", "_s + kinds.at(kind))) << language << kind;
    }
    // Builds the paper for one kind of lines, renders it into the recorder and expects cut() to
    // find nothing. The failure message lists each cut run with its ink and clip.
    void foundPaperDrawsEveryGlyphWhole()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        PosLocaleController::useConfiguredCode(language);
        const QString menu = u"Menu do dia"_s;
        const QString longText = u"Menu de degustação do chef com entrada, prato principal, sobremesa e café"_s;
        QList<std::tuple<int, QString, int>> lines;
        if (kind == 0)
            lines = {{1, menu, 1000}, {1, menu, 1000}, {1, menu, 1000}};
        else if (kind == 1)
            lines = {{2, u"Imperial"_s, 150}, {1, menu, 1000},    {1, u"Água 50cl"_s, 100},
                     {1, menu, 1000},         {12, u"Pão"_s, 15}, {1, menu, 1000}};
        else if (kind == 2)
            lines = {{1, longText, 4250}, {3, longText, 4250}, {1, longText + u" " + longText, 99999}};
        else
            lines = {{1, u"Pão"_s, 15}, {1, u"Pão"_s, 15}, {9, u"X"_s, 1}};
        PosDocumentPaper paper(paperOf(lines), true, PosDocumentLanguage::none);
        // An effect takes over the painting of its widget and may do it through a pixmap, in which
        // case the text would not reach the recorder as runs.
        paper.setGraphicsEffect(nullptr);
        GlyphRecorder recorder(paper.size());
        paper.render(&recorder);
        // Guards against an empty pass: a paper that drew nothing would have no cut run either.
        // Three lines must give more than 9 runs, six more than 18.
        QVERIFY(recorder.runs().size() > lines.size() * 3);
        const QStringList cut = recorder.cut();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"\n"_s)));
    }

    // Closing the window while a close is with the server waits for its answer, as it waits for a
    // form that is saving, and the till says so; once the answer is in, the window may close.
    void windowWaitsForACloseInFlight()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        // Holding the commit for 700 ms leaves time to ask for the window to close while the
        // answer is still outstanding.
        _pos->setCloseCommitDelay(700);
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        workspace.resize(1280, 800);
        vlRun(workspace.controller()->_changePosition(u"5"_s));
        // The task is kept, not run to its end here, because everything below happens while the
        // action is still under way.
        auto closing = workspace.controller()->_action(u"Quick"_s, QPointer<ClassicKeypad>(), u"05"_s);
        // Until the request has arrived, the count of closes in hand checked next could still be
        // 0.
        QTRY_VERIFY_WITH_TIMEOUT(!_server.requestsFor(u"POS.Close"_s).isEmpty(), 10000);
        QCOMPARE(_pos->closesInHand(), 1);

        // Empty means that the question of leaving is still unanswered, which is a different state
        // from an answer of false.
        std::optional<bool> leave;
        // A coroutine's frame copies its parameters but not the captures of its lambda, so scope
        // and answer are passed in. The answer is written through a pointer to a local, which must
        // outlive the detached task.
        auto asking = [](QPointer<QWidget> scope, std::optional<bool> *answer) -> QCoro::Task<> {
            *answer = co_await vlMayLeaveForms(scope);
        };
        // While the close is in flight the workspace itself counts as the unsaved form; after the
        // answer the same call gives null.
        QCOMPARE(vlUnsavedForm(&workspace), static_cast<QWidget *>(&workspace));
        vlDetach(asking(&workspace, &leave));
        // The detached task has run as far as its first wait and must be held there, with the
        // status already naming the ticket.
        QVERIFY(!leave.has_value());
        QCOMPARE(workspace.controller()->status().value_or(QString()),
                 u"A janela fecha assim que o servidor responder ao fecho do talão %1."_s.arg(ticket));
        QTRY_VERIFY_WITH_TIMEOUT(leave.has_value(), 10000);
        QVERIFY(*leave);
        // Leave was granted because the close was committed, not because the wait was given up:
        // the ticket is closed and none is in hand.
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(_pos->closesInHand(), 0);
        QCOMPARE(vlUnsavedForm(&workspace), nullptr);

        PosInvoicePreviewScreen *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = workspace.window()->findChild<PosInvoicePreviewScreen *>()) != nullptr,
                                 10000);
        // The preview is left before the action is awaited, so that vlRun does not wait on a page
        // nobody closes.
        preview->findChild<QToolButton *>(u"back"_s)->click();
        vlRun(std::move(closing));
    }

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
        // The connection below lasts as long as the test object, so the handler of the first row
        // is still called in the second. Sharing the flag keeps it alive past this function, and
        // as it is already true there, the old handler does nothing.
        auto done = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, ticket, done](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s && !*done) {
                *done = true;
                // The till's own close is lost while the other till adds two menus and closes the
                // ticket. The document therefore holds 1 + 2 = 3 menus, 30,00, against the 10,00
                // of this sale.
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
                _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
                _pos->closeTicket(ticket, u"FS"_s, u"M"_s);
            }
        });
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        workspace.resize(1280, 800);
        vlRun(workspace.controller()->_changePosition(u"5"_s));
        // The till has read a single line, and it is this state that the question sets against the
        // document found.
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
        // Exactly two differences are expected between the sale and the document.
        QCOMPARE(dialog->findChildren<QLabel *>(u"pending-close-difference"_s).size(), 2);
        QStringList keys;
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            keys.append(button->objectName());
        // The comparison fixes the order of the choices as well as their names, since findChildren
        // keeps the order of the children.
        QCOMPARE(keys, (QStringList{u"option_take"_s, u"option_notThisSale"_s, u"option_history"_s,
                                    u"option_wait"_s}));
        auto *takeButton = dialog->findChild<QPushButton *>(u"option_take"_s);
        QVERIFY2(takeButton->accessibleName().startsWith(take), qPrintable(takeButton->accessibleName()));
        // Within a tablet's screen, every choice readable whole.
        QVERIFY(dialog->width() <= 1280 && dialog->height() <= 800);
        // A QPushButton does not wrap its own text, so each choice must hold a label that does;
        // the call relies on that label being there.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            QVERIFY(button->findChild<QLabel *>()->wordWrap());
        // The picture is taken before the click on "take", while the question is still open.
        const QString folder = qEnvironmentVariable(picturesVariable);
        if (!folder.isEmpty())
            QVERIFY(dialog->grab().save(QDir(folder).filePath(u"classic-pending-close-%1.png"_s.arg(language))));

        takeButton->click();
        PosInvoicePreviewScreen *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = workspace.window()->findChild<PosInvoicePreviewScreen *>()) != nullptr,
                                 10000);
        // The preview shows the three menus of the other till's document, not the one line this
        // till had.
        QCOMPARE(preview->invoice().total, u"30,00"_s);
        QCOMPARE(preview->invoice().items.size(), 3);
        // Taking the document commits no further close: the sale is settled by the one already on
        // the server.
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
    // The picture option is taken out before Qt Test sees the arguments, as it would reject an
    // option it does not know. The list must live until qExec returns, which reads it through
    // data().
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    QApplication app(argc, argv);
    TestClassicPendingClose test;
    return QTest::qExec(&test, int(arguments.size()), arguments.data());
}

#include "tst_classic_pending_close.moc"
