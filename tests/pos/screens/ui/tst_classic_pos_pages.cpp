/*
 * Exercises the smaller dialogs and pages around the sales screen, from their plain rules up to
 * the widgets and the requests they cause. Plain functions and controllers are called directly
 * with tables of cases. Dialogs and pages are opened as coroutines whose task is kept: the test
 * finds the widget, fills and clicks it, and then runs the task to collect the answer. Requests go
 * to one fake server shared by the class, with its state reset and a new fake back-office
 * installed before each row, so the request counts belong to that row alone.
 */
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/screens/classic_article_search.h"
#include "pos/screens/classic_calculator.h"
#include "pos/screens/classic_delivery.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/copy_document_types.h"
#include "pos/screens/ui/classic_article_search_dialog.h"
#include "pos/screens/ui/classic_calculator_dialog.h"
#include "pos/screens/ui/classic_copy_document_dialog.h"
#include "pos/screens/ui/classic_delivery_screen.h"
#include "pos/screens/ui/classic_entry_review_screen.h"
#include "pos/screens/ui/classic_workspace.h"
#include "pos/screens/ui/pos_barcode_scanner_screen.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QUrlQuery>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;

namespace {

// Looks the text up in the language in force at the call, so expected texts follow the same
// language as the page under test.
QString ui(const QString &key)
{
    return PosText::of().ui(key);
}

// The records of the screen side that the entry finish reaches.
class EntryHost : public ClassicWorkspaceHost
{
public:
    // Keeps the arguments of one review as they were passed, so they can still be checked after
    // the controller has cleared its own lines.
    struct Review
    {
        QString number;
        QString user;
        bool commandCard = false;
        QList<ClassicTicketLine> lines;
    };
    QList<Review> reviews;
    QStringList snacks;
    int tableChoices = 0;
    QString mesaDuringReview;

    void showSnackBar(const QString &text) override { snacks.append(text); }
    QCoro::Task<> reviewEntry(QString number, QString user, bool commandCard, QList<ClassicTicketLine> lines) override
    {
        // Records and returns at once, so finishing an entry is not held up by a page waiting for
        // a click.
        reviews.append({number, user, commandCard, lines});
        co_return;
    }
    QCoro::Task<std::optional<QString>> chooseTable(GlobalData, PosTerminal, QString, QString, int) override
    {
        // Counts the question and answers that no table was chosen, which is why the controller is
        // left without a table after a finished entry.
        ++tableChoices;
        co_return std::nullopt;
    }
};

// The entry acknowledgement of a POS.Entry request, naming another operation than the one asked.
QString entryAckWithout(const FakeSoapRequest &req)
{
    // The request's own ComId is echoed and the status is OK, so the operation "Read" is the one
    // thing that sets this reply apart from a confirmed commit.
    return u"<PosEntry><Entry_Contract>1</Entry_Contract><Status>OK</Status><ComId>"_s + req.job.value(u"ComId"_s) +
           u"</ComId><Entry_Operation>Read</Entry_Operation><Table>5</Table><Lines></Lines></PosEntry>"_s;
}

// Numbers the rows from 1: a count of 1 with the prefix "lento-" gives the reference "lento-1",
// and a count of 0 gives no rows.
QList<FakeRow> productRows(int count, const QString &prefix = u"ART"_s)
{
    QList<FakeRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({{u"Referencia"_s, prefix + QString::number(i)},
                     {u"Descricao"_s, u"Artigo "_s + QString::number(i)},
                     {u"Preco_Venda"_s, u"1.00"_s}});
    return rows;
}

// Runs the event loop for up to 5 seconds until a visible top-level widget of type T exists. Gives
// null on a timeout, so callers check it first.
template <typename T> T *waitForTopLevel()
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                    found = t;
            }
            return found != nullptr;
        },
        5000);
    return found;
}

} // namespace

// The smaller pages of the sales screen: copy document, calculator, article search, barcode
// scanner, entry finish and review, delivery addresses and map.
class TestClassicPosPages : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    std::unique_ptr<FakePosBackoffice> _pos;
    FakePlatform _platform{};

    // Built anew for each use, because the server's address is known only after initTestCase has
    // started it.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(PosTestFixture::start(_server)); }

    void init()
    {
        _platform = PosTestFixture::reset(_server);
        // The maps settings are shared by the process, and the URL test changes their host;
        // without the reset the later tests would inherit it.
        ClassicMapsSettings::reset();
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->install(_server);
    }

    void cleanup()
    {
        // A failed check leaves its test at once and may leave a dialog open, so remaining dialogs
        // are marked for deletion here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        QCoreApplication::processEvents();
    }

    // --- copy document

    void copyTypesOfferOnlyActiveNonDocuments()
    {
        // One row for each reason to keep or drop a type: VD is inactive, RC is a document and XX
        // has a blank description. The fifth row shows that Tipo_Documento goes before Codigo and
        // that codes and flags are trimmed, and the last one repeats FS.
        const QList<PosRow> rows{
            {{u"Codigo"_s, u"FS"_s},
             {u"Descricao"_s, u"Fatura simplificada"_s},
             {u"Activo"_s, u"1"_s},
             {u"Documento"_s, u"0"_s}},
            {{u"Codigo"_s, u"VD"_s}, {u"Descricao"_s, u"Venda"_s}, {u"Activo"_s, u"0"_s}, {u"Documento"_s, u"0"_s}},
            {{u"Codigo"_s, u"RC"_s}, {u"Descricao"_s, u"Recibo"_s}, {u"Activo"_s, u"1"_s}, {u"Documento"_s, u"1"_s}},
            {{u"Codigo"_s, u"XX"_s}, {u"Descricao"_s, u" "_s}, {u"Activo"_s, u"1"_s}, {u"Documento"_s, u"0"_s}},
            {{u"Tipo_Documento"_s, u" FT "_s},
             {u"Codigo"_s, u"ZZ"_s},
             {u"Descricao"_s, u"Fatura"_s},
             {u"Activo"_s, u" 1"_s},
             {u"Documento"_s, u"0 "_s}},
            {{u"Codigo"_s, u"FS"_s},
             {u"Descricao"_s, u"Fatura simpl."_s},
             {u"Activo"_s, u"1"_s},
             {u"Documento"_s, u"0"_s}},
        };
        // FS keeps the description of its later row, and FT comes from " FT ", not from the "ZZ"
        // beside it.
        const CopyDocumentTypes expected{{u"FS"_s, u"Fatura simpl."_s}, {u"FT"_s, u"Fatura"_s}};
        QCOMPARE(copyDocumentTypesFromRows(rows), expected);
    }

    void copyChecks_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("answer");
        // 2147483647 is the largest signed 32-bit number and passes after trimming; one more is
        // refused further down.
        QTest::newRow("accepted, trimmed")
            << u"FS"_s << u" A "_s << u" 2147483647 "_s << QStringList{} << u"FS|A|2147483647"_s;
        QTest::newRow("zero") << u"FS"_s << u"A"_s << u"0"_s << QStringList{u"enterNumber"_s} << QString();
        QTest::newRow("sign") << u"FS"_s << u"A"_s << u"+1"_s << QStringList{u"enterNumber"_s} << QString();
        QTest::newRow("decimal point") << u"FS"_s << u"A"_s << u"1.0"_s << QStringList{u"enterNumber"_s} << QString();
        QTest::newRow("past 32 bits") << u"FS"_s << u"A"_s << u"2147483648"_s << QStringList{u"enterNumber"_s}
                                      << QString();
        // The limit is on the value, not on the length: eleven characters worth 7 pass, and the
        // zeros are kept in the request.
        QTest::newRow("leading zeros") << u"FS"_s << u"A"_s << u"00000000007"_s << QStringList{}
                                       << u"FS|A|00000000007"_s;
        QTest::newRow("blank series") << u"FS"_s << u"   "_s << u"12"_s << QStringList{u"enterSeries"_s} << QString();
        // NC is a well-formed choice that is not among the types on offer, so it counts as no
        // choice.
        QTest::newRow("type gone") << u"NC"_s << u"A"_s << u"12"_s << QStringList{u"selectDocumentType"_s} << QString();
        // All three errors come back together, so the check does not stop at the first one.
        QTest::newRow("nothing") << QString() << QString() << QString()
                                 << QStringList{u"selectDocumentType"_s, u"enterSeries"_s, u"enterNumber"_s}
                                 << QString();
    }

    void copyChecks()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, series);
        QFETCH(QString, number);
        QFETCH(QStringList, errors);
        QFETCH(QString, answer);
        const CopyDocumentTypes types{{u"FS"_s, u"Fatura simplificada"_s}};
        const CopyDocumentCheck check =
            checkCopyDocument(types, chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen), series, number);
        QStringList got;
        // Collected in the order type, series, number, which is the order the expected lists are
        // written in.
        for (const QString &e : {check.typeError, check.seriesError, check.numberError})
            if (!e.isEmpty())
                got.append(e);
        QCOMPARE(got, errors);
        // An empty expected answer stands for a refused copy; a request may exist only when there
        // is no error.
        QCOMPARE(check.request.has_value(), !answer.isEmpty());
        if (check.request)
            QCOMPARE(check.request->documentType + u'|' + check.request->series + u'|' + check.request->number, answer);
    }

    void copyDialogRetriesAFailedLoadAndDropsAVanishedType()
    {
        int loads = 0;
        // Answers differently on each load: the first fails, the second offers FS and FT, the
        // third FT alone. The counter is captured by reference and the loader outlives the dialog,
        // so the lambda's captures stay valid while its coroutines run.
        const _CopyDocumentDialog::Loader loader = [&loads]() -> QCoro::Task<CopyDocumentTypes> {
            ++loads;
            if (loads == 1)
                throw std::runtime_error("falhou");
            if (loads == 2)
                co_return CopyDocumentTypes{{u"FS"_s, u"Fatura simplificada"_s}, {u"FT"_s, u"Fatura"_s}};
            co_return CopyDocumentTypes{{u"FT"_s, u"Fatura"_s}};
        };
        _CopyDocumentDialog dialog(loader);
        dialog.show();
        QTRY_VERIFY(!dialog.loading());
        QVERIFY(dialog.failed());
        auto *copy = dialog.findChild<QPushButton *>(u"copy-submit"_s);
        auto *retry = dialog.findChild<QPushButton *>(u"copy-retry"_s);
        // After a failed load there is nothing to choose from, so copying is disabled and retrying
        // is the way on.
        QVERIFY(!copy->isEnabled());
        QVERIFY(retry->isVisible());
        QCOMPARE(dialog.findChild<QLabel *>(u"copy-state"_s)->text(), ui(u"serverError"_s));

        retry->click();
        QTRY_VERIFY(!dialog.loading() && !dialog.failed());
        QVERIFY(copy->isEnabled());
        auto *type = dialog.findChild<QComboBox *>(u"copy-type"_s);
        QCOMPARE(type->count(), 2);
        type->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt keeps for choices made by
        // the user, so it is emitted by hand for the dialog to take note.
        Q_EMIT type->activated(0);
        QCOMPARE(dialog.chosen(), std::optional<QString>(u"FS"_s));

        // Reloaded without FS: no choice shown, and the copy is refused for the type.
        vlRun(dialog._loadDocumentTypes());
        QCOMPARE(type->currentIndex(), -1);
        // Series and number are filled in correctly, so the vanished type is the one reason left
        // for refusing the copy.
        dialog.findChild<QLineEdit *>(u"copy-series"_s)->setText(u"A"_s);
        dialog.findChild<QLineEdit *>(u"copy-number"_s)->setText(u"7"_s);
        copy->click();
        QVERIFY(!dialog.answer());
        QCOMPARE(dialog.findChild<QLabel *>(u"copy-type-error"_s)->text(), ui(u"selectDocumentType"_s));
        // One load on opening, one by the retry and one called directly; the refused copy caused
        // no other.
        QCOMPARE(loads, 3);
    }

    void copyFromTheSalesScreenSendsTheChosenDocument()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s});
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        ClassicWorkspaceController *c = workspace.controller();
        c->setLocaleCode(u"pt-PT"_s);
        c->setMesa(u"5"_s);
        workspace.resize(970, 600);
        // Reads table 5's ticket before the action starts, so the copy is asked for from a screen
        // that has a ticket.
        vlRun(c->_run([c] { return c->_ticket(); }));
        ClassicKeypad keypad;
        // The action waits for its dialog, so it is run to its end only after the submit button
        // has been clicked; awaiting it here would wait for a click that never comes.
        auto action = c->_action(u"Copiar"_s, &keypad, u"05"_s);
        auto *dialog = waitForTopLevel<_CopyDocumentDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->loading());
        // The demo's Lookup.DocumentType: five active types that are not documents.
        auto *type = dialog->findChild<QComboBox *>(u"copy-type"_s);
        QCOMPARE(type->count(), 5);
        // Looks the type up by its code, which the combo box holds as item data, so the test does
        // not depend on the order of the list.
        const int ft = type->findData(u"FT"_s);
        type->setCurrentIndex(ft);
        Q_EMIT type->activated(ft);
        dialog->findChild<QLineEdit *>(u"copy-series"_s)->setText(u" A "_s);
        dialog->findChild<QLineEdit *>(u"copy-number"_s)->setText(u"12"_s);
        dialog->findChild<QPushButton *>(u"copy-submit"_s)->click();
        vlRun(std::move(action));
        const auto copies = _server.requestsFor(u"POS.Copy"_s);
        // One click sends one request, with the series " A " trimmed to "A".
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().field(u"Doc_Type"_s), u"FT"_s);
        QCOMPARE(copies.first().field(u"Serie"_s), u"A"_s);
        QCOMPARE(copies.first().field(u"Number"_s), u"12"_s);
    }

    // --- calculator

    void calculator_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("factor");
        // The 3 already on display becomes the factor when × is pressed, then 2 and 5 make 25, and
        // = shows 3 × 25 = 75.
        QTest::newRow("3 x 25") << u"3"_s << QStringList{u"×"_s, u"2"_s, u"5"_s, u"="_s} << u"75"_s << QString();
        QTest::newRow("1,5 x 3") << QString() << QStringList{u"1"_s, u","_s, u"5"_s, u"×"_s, u"3"_s, u"="_s} << u"4,5"_s
                                 << QString();
        // After = the 4,5 is a finished result, so the 7 starts a new number instead of making
        // 4,57.
        QTest::newRow("next digit replaces")
            << QString() << QStringList{u"1"_s, u","_s, u"5"_s, u"×"_s, u"3"_s, u"="_s, u"7"_s} << u"7"_s << QString();
        // The product 5,0 is shown as "5", without a useless decimal.
        QTest::newRow("2 x 2,5") << QString() << QStringList{u"2"_s, u"×"_s, u"2"_s, u","_s, u"5"_s, u"="_s} << u"5"_s
                                 << QString();
        // In binary floating point 0,1 × 3 comes out slightly above 0,3; the display must not show
        // that.
        QTest::newRow("0,1 x 3") << QString() << QStringList{u"0"_s, u","_s, u"1"_s, u"×"_s, u"3"_s, u"="_s} << u"0,3"_s
                                 << QString();
        QTest::newRow("= without factor") << u"42"_s << QStringList{u"="_s} << u"42"_s << QString();
        // After × the display still shows 1,5, and the factor line repeats it with the sign until
        // the multiplication is done or cleared.
        QTest::newRow("factor shown") << QString() << QStringList{u"1"_s, u","_s, u"5"_s, u"×"_s} << u"1,5"_s
                                      << u"1,5 ×"_s;
        QTest::newRow("C clears both") << u"8"_s << QStringList{u"×"_s, u"C"_s} << u"0"_s << QString();
        QTest::newRow("backspace") << u"123"_s << QStringList{u"⌫"_s} << u"12"_s << QString();
    }

    void calculator()
    {
        QFETCH(QString, initial);
        QFETCH(QStringList, keys);
        QFETCH(QString, display);
        QFETCH(QString, factor);
        ClassicCalculator calculator(initial);
        for (const QString &key : keys)
            calculator.press(key);
        QCOMPARE(calculator.display(), display);
        // The factor line must be empty whenever no multiplication is pending, including after =
        // and after C.
        QCOMPARE(calculator.factorLine(), factor);
    }

    void calculatorDialogAnswersTheDisplayedText()
    {
        QWidget parent;
        {
            // Calling the function already opens the dialog; its task is kept and gives the answer
            // once the dialog has been used.
            auto task = showMultiplicationDialog(&parent, u"3"_s);
            auto *dialog = waitForTopLevel<ClassicCalculatorDialog>();
            QVERIFY(dialog);
            const QStringList &keys = ClassicCalculator::keys();
            // The buttons are named by their place in keys(), so each key is turned into its index
            // before its button is looked up.
            for (const QString &key : {u"×"_s, u"2"_s, u"5"_s, u"="_s})
                dialog->findChild<QPushButton *>(u"calculator-key-"_s + QString::number(keys.indexOf(key)))->click();
            QCOMPARE(dialog->findChild<QLabel *>(u"calculator-display"_s)->text(), u"75"_s);
            dialog->findChild<QPushButton *>(u"calculator-use"_s)->click();
            QCOMPARE(vlRun(std::move(task)), std::optional<QString>(u"75"_s));
        }
        {
            // An empty display answers an empty text, which clears the field it is typed into.
            auto task = showMultiplicationDialog(&parent, QString());
            auto *dialog = waitForTopLevel<ClassicCalculatorDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>(u"calculator-display"_s)->text(), u"0"_s);
            dialog->findChild<QPushButton *>(u"calculator-use"_s)->click();
            // The display shows 0, yet the answer is the empty text it stands for, which is
            // neither "0" nor a missing answer.
            QCOMPARE(vlRun(std::move(task)), std::optional<QString>(QString()));
        }
    }

    // --- article search

    void articleSearchKeepsOnlyTheLatestAnswer()
    {
        int searches = 0;
        // Names its one article after the query, so the listed reference tells which search it
        // came from. Seeing "lento" for the text " lento " also shows that the query was trimmed
        // before it was sent.
        _server.setHandler(u"POS.ReadProduct"_s, [&searches](const FakeSoapRequest &req) {
            ++searches;
            auto reply = Reply::rows(productRows(1, req.job.value(u"Query"_s) + u"-"_s), u"Table"_s);
            if (req.job.value(u"Query"_s) == u"lento"_s) {
                // The slow answer is held for 600 ms so that the second search can overtake it.
                reply.mode = Reply::Mode::Delay;
                reply.delayMs = 600;
            }
            return reply;
        });
        ClassicArticleSearch search(session(), QString());
        auto first = search.runSearch(u" lento "_s);
        // The second search starts only after the first has reached the server; otherwise the two
        // requests could arrive in the other order.
        QTRY_COMPARE(searches, 1);
        auto second = search.runSearch(u"rapido"_s);
        vlRun(std::move(second));
        QCOMPARE(search.results().size(), 1);
        QCOMPARE(search.results().first().reference, u"rapido-1"_s);
        // The search already counts as finished although the first request is still out, because
        // the state follows the latest search.
        QVERIFY(!search.searching());
        vlRun(std::move(first));
        // The slow answer came last and changed nothing.
        QCOMPARE(search.results().first().reference, u"rapido-1"_s);
        QVERIFY(!search.message());
        QVERIFY(!search.searching());
    }

    void articleSearchMessages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("message");
        // The list is cut at 100 articles without any message about the 50 left out.
        QTest::newRow("150 list 100") << 150 << true << 100 << QString();
        QTest::newRow("none") << 0 << true << 0 << ui(u"noProductsFound"_s);
        // The expected text is put together as the search does it: the reason for the failure
        // takes the place of {error} in the general message.
        QTest::newRow("no reply") << 0 << false << 0
                                  << ui(u"productSearchError"_s).replace(u"{error}"_s, ui(u"serverNoResponse"_s));
    }

    void articleSearchMessages()
    {
        QFETCH(int, rows);
        QFETCH(bool, answered);
        QFETCH(int, listed);
        QFETCH(QString, message);
        if (answered)
            _server.setHandler(u"POS.ReadProduct"_s,
                               [rows](const FakeSoapRequest &) { return Reply::rows(productRows(rows), u"Table"_s); });
        else
            _server.setHandler(u"POS.ReadProduct"_s,
                               [](const FakeSoapRequest &) { return Reply::withMode(Reply::Mode::CutMidReply); });
        // Created with the text "123" but asked for "artigo"; the request checked at the end must
        // carry the text given to runSearch.
        ClassicArticleSearch search(session(), u"123"_s);
        vlRun(search.runSearch(u"artigo"_s));
        QCOMPARE(search.results().size(), listed);
        QCOMPARE(search.message().value_or(QString()), message);
        QCOMPARE(_server.requestsFor(u"POS.ReadProduct"_s).first().job.value(u"Query"_s), u"artigo"_s);
    }

    // A search the server did not answer says so in the point of sale's own words, in every
    // language it speaks.
    void articleSearchWithoutAnswerInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        // Takes the languages from the program's own list, so a language added there is tested
        // without any change here.
        for (const QString &language : vlPosLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void articleSearchWithoutAnswerInEveryLanguage()
    {
        QFETCH(QString, language);
        const auto restore = vlShippedTextsIn(language);
        // An HTTP 500 whose body is a single blank holds no message to show, so it has to read as
        // a server that did not respond.
        _server.setHandler(u"POS.ReadProduct"_s,
                           [](const FakeSoapRequest &) { return Reply::raw(500, "text/xml", QByteArray(" ")); });
        ClassicArticleSearch search(session(), u"123"_s);
        vlRun(search.runSearch(u"artigo"_s));
        // The expected text is looked up by the language's code, independently of the language the
        // search itself used.
        const PosText text = PosText::fromCode(language);
        QCOMPARE(search.message().value_or(QString()),
                 text.ui(u"productSearchError"_s, {{u"error"_s, text.ui(u"serverNoResponse"_s)}}));
        QVERIFY(search.results().isEmpty());
    }

    void articleSearchDialogListsAndAnswersTheTappedArticle()
    {
        // The underscore in the description and the point in the price are there to be rewritten
        // by the list.
        _server.setHandler(u"POS.ReadProduct"_s, [](const FakeSoapRequest &) {
            return Reply::rows(
                {{{u"Referencia"_s, u"CC33"_s}, {u"Descricao"_s, u"COCA_COLA"_s}, {u"Preco_Venda"_s, u"1.50"_s}}},
                u"Table"_s);
        });
        QWidget parent;
        auto task = ClassicArticleSearchDialog::choose(&parent, session(), QString());
        auto *dialog = waitForTopLevel<ClassicArticleSearchDialog>();
        QVERIFY(dialog);
        auto *query = dialog->findChild<QLineEdit *>(u"article-query"_s);
        // Focus arrives through the event loop after the dialog is shown, so it is waited for and
        // not read at once.
        QTRY_VERIFY(query->hasFocus());
        // A blank query sends nothing and asks for a text.
        query->setText(u"   "_s);
        QTest::keyClick(query, Qt::Key_Return);
        QCOMPARE(dialog->findChild<QLabel *>(u"article-message"_s)->text(), ui(u"articleSearchRequired"_s));
        QVERIFY(_server.requestsFor(u"POS.ReadProduct"_s).isEmpty());

        query->setText(u"coca"_s);
        QTest::keyClick(query, Qt::Key_Return);
        auto *list = dialog->findChild<QListWidget *>(u"article-results"_s);
        // The search runs after the key press returns, so the list fills a little later.
        QTRY_COMPARE(list->count(), 1);
        QWidget *cell = list->itemWidget(list->item(0));
        QStringList texts;
        for (QLabel *label : cell->findChildren<QLabel *>())
            texts.append(label->text());
        // The underscore has become a blank and 1.50 is written with a decimal comma; the order of
        // the labels is fixed too.
        QCOMPARE(texts, (QStringList{u"COCA COLA"_s, u"CC33"_s, u"1,50"_s}));
        // Emitting the signal stands for a tap without depending on where the row lies on the
        // screen.
        Q_EMIT list->itemClicked(list->item(0));
        const auto chosen = vlRun(std::move(task));
        QVERIFY(chosen);
        QCOMPARE(chosen->reference, u"CC33"_s);
    }

    // --- barcode scanner

    void scannerAnswersTheFirstCodeTrimmed()
    {
        // The fake scanner has to be in place before the page opens, because the page starts its
        // session while opening.
        FakeCameraScanner *scanner = FakePlatformScanner::install();
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto task = PosBarcodeScannerScreen::scan(&window);
        auto *page = window.findChild<PosBarcodeScannerScreen *>();
        QVERIFY(page);
        QVERIFY(scanner->session);
        // QR codes are left out and the six article barcode formats are asked for. Comparing with
        // formats() covers the whole set, and the loop below makes sure that the set itself holds
        // the six.
        QVERIFY(!scanner->formats.testFlag(BarcodeScanner::Format::Qr));
        QCOMPARE(scanner->formats, PosBarcodeScannerScreen::formats());
        for (auto f : {BarcodeScanner::Format::Ean13, BarcodeScanner::Format::Ean8, BarcodeScanner::Format::Code39,
                       BarcodeScanner::Format::Code128, BarcodeScanner::Format::UpcA, BarcodeScanner::Format::UpcE})
            QVERIFY(scanner->formats.testFlag(f));
        QCOMPARE(page->hintText(), ui(u"scanBarcodeHelp"_s));
        QCOMPARE(page->findChild<QWidget *>(u"scanner-frame"_s)->size(), QSize(280, 150));
        // The page may delete its session when it closes. A QPointer turns null then, so the last
        // check accepts a session that is gone or one that was stopped.
        QPointer<FakeScanSession> session = scanner->session;
        // The empty first code must be passed over, and the second is answered without its blanks.
        session->detect({u""_s, u" 5601234567890 "_s});
        page->_onDetect({u"9999999999999"_s}); // a second capture while closing
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>(u"5601234567890"_s));
        QVERIFY(!session || session->stopped);
    }

    void scannedBarcodeInsertsASingleMatch_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<QString>("notice");
        // This barcode belongs to an article the fake already has, CAFE, as the inserted reference
        // shows.
        QTest::newRow("one article") << u"5601234000011"_s << 1 << QString();
        QTest::newRow("two articles") << u"DUPLO"_s << 0
                                      << u"Existe mais do que um artigo para este código de barras."_s;
    }

    void scannedBarcodeInsertsASingleMatch()
    {
        QFETCH(QString, code);
        QFETCH(int, inserts);
        QFETCH(QString, notice);
        // Both articles carry the barcode DUPLO, so the search finds two and neither may be
        // inserted.
        _pos->addProduct({u"D1"_s, u"Duplo um"_s, 100, 23, u"DUPLO"_s});
        _pos->addProduct({u"D2"_s, u"Duplo dois"_s, 100, 23, u"DUPLO"_s});
        FakeCameraScanner *scanner = FakePlatformScanner::install();
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        ClassicWorkspaceController *c = workspace.controller();
        c->setLocaleCode(u"pt-PT"_s);
        c->setMesa(u"5"_s);
        workspace.resize(970, 600);
        workspace.show();
        QTRY_VERIFY(!c->busy()); // the start-up has run
        // The start-up may have changed the table since it was first set, so it is set again
        // before the action.
        c->setMesa(u"5"_s);
        ClassicKeypad keypad;
        auto action = c->_action(u"Ler código de barras"_s, &keypad, u"05"_s);
        QTRY_VERIFY(scanner->session);
        scanner->session->detect({code});
        // The action waits for the message box, so the box has to be accepted before the action is
        // run to its end.
        if (!notice.isEmpty()) {
            auto *box = waitForTopLevel<QMessageBox>();
            QVERIFY(box);
            QCOMPARE(box->text(), notice);
            box->accept();
        }
        vlRun(std::move(action));
        // An expected insert may still be on its way when the action ends, so the count is waited
        // for. An expected 0 already matches and passes at once.
        QTRY_COMPARE(_server.requestsFor(u"POS.Insert"_s).size(), inserts);
        if (inserts)
            QCOMPARE(_server.requestsFor(u"POS.Insert"_s).first().field(u"Reference"_s), u"CAFE"_s);
    }

    // --- entry finish and review

    void entryFinish_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("tableChoices");
        // After the entry a table terminal asks for the next table, here once, and commits at
        // position "00"; a command-card terminal commits at "-1" and does not ask.
        QTest::newRow("table terminal") << int(PosTerminal::restaurante2) << u"00"_s << 1;
        QTest::newRow("command-card terminal") << int(PosTerminal::varejo) << u"-1"_s << 0;
    }

    void entryFinish()
    {
        QFETCH(int, terminal);
        QFETCH(QString, position);
        QFETCH(int, tableChoices);
        EntryHost host;
        ClassicWorkspaceController c(session(), PosTerminal(terminal), &host);
        c.setLocaleCode(u"pt-PT"_s);
        c.setMesa(u"5"_s);
        ClassicKeypad keypad;
        // Nothing entered: "Fechar" does nothing.
        vlRun(c._finishEntry());
        // With no lines there is nothing to commit, so not even a request for the state of the
        // entry is sent.
        QVERIFY(_server.requestsFor(u"POS.Entry"_s).isEmpty());

        // The three inserts are started without waiting in between, so they also have to reach the
        // ticket in the order given, CAFE first.
        for (const QString &code : {u"CAFE"_s, u"AGUA"_s, u"PAO01"_s}) {
            ClassicArticle a;
            a.code = code;
            a.description = code;
            c._insert(a, &keypad, QString());
        }
        // Each insert returns before the server has answered; the entry is finished only when none
        // is pending and all three lines are on screen.
        QTRY_COMPARE(c.pendingMutations(), 0);
        QTRY_COMPARE(c.lines().size(), 3);
        vlRun(c._finishEntry());

        // POS.Entry serves other queries as well as the commit, so the commits are picked out
        // before they are counted.
        QList<FakeSoapRequest> commits;
        for (const auto &r : _server.requestsFor(u"POS.Entry"_s))
            if (r.job.value(u"Query"_s) == u"Commit"_s)
                commits.append(r);
        QCOMPARE(commits.size(), 1);
        QCOMPARE(commits.first().field(u"Position"_s), position);
        QCOMPARE(host.reviews.size(), 1);
        QCOMPARE(host.reviews.first().number, u"5"_s);
        QCOMPARE(host.reviews.first().user, u"ana"_s);
        QCOMPARE(host.reviews.first().commandCard, PosTerminal(terminal) == PosTerminal::varejo);
        QCOMPARE(host.reviews.first().lines.size(), 3);
        QCOMPARE(host.reviews.first().lines.first().reference, u"CAFE"_s);
        QCOMPARE(host.reviews.first().lines.first().quantity, u"1"_s);
        // After a confirmed commit the controller drops its lines, table and status, while the
        // review has kept its own copy of the lines.
        QVERIFY(c.lines().isEmpty());
        QVERIFY(c.mesa().isEmpty());
        QVERIFY(!c.status());
        QCOMPARE(host.tableChoices, tableChoices);
        // Clearing the screen leaves the server's ticket alone: it stays open at table 5 with its
        // three lines.
        QCOMPARE(_pos->openTicketOf(u"5"_s)->lines.size(), 3);
    }

    void entryNotConfirmedShowsNoReview()
    {
        EntryHost host;
        ClassicWorkspaceController c(session(), PosTerminal::restaurante2, &host);
        c.setLocaleCode(u"pt-PT"_s);
        c.setMesa(u"5"_s);
        ClassicKeypad keypad;
        ClassicArticle a;
        a.code = u"CAFE"_s;
        c._insert(a, &keypad, QString());
        // The article is fully registered before the handler is replaced below, so the odd
        // acknowledgement meets the finish alone.
        QTRY_COMPARE(c.lines().size(), 1);
        QTRY_COMPARE(c.pendingMutations(), 0);
        _server.setHandler(u"POS.Entry"_s, [](const FakeSoapRequest &req) { return Reply::xml(entryAckWithout(req)); });
        vlRun(c._finishEntry());
        QVERIFY(host.reviews.isEmpty());
        // This very request answered as another operation: the commit was not made.
        const QString notRegistered = u"A entrada ainda não foi registada."_s;
        // The text "(none)" makes a missing status recognisable in the failure message, where an
        // empty one would look the same as a blank text.
        QCOMPARE(c.status().value_or(u"(none)"_s), notRegistered);
        QCOMPARE(host.snacks, QStringList{notRegistered});
        // An unconfirmed entry keeps its line and its table and does not ask for another one, so
        // finishing can be tried again.
        QCOMPARE(c.lines().size(), 1);
        QCOMPARE(c.mesa(), u"5"_s);
        QCOMPARE(host.tableChoices, 0);
    }

    void reviewScreenShowsWhatWasRegistered_data()
    {
        QTest::addColumn<bool>("commandCard");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        // The same page serves tables and command cards; the flag decides which word stands before
        // the number.
        QTest::newRow("table") << false << u"5"_s << ui(u"table"_s) + u" 5 · "_s + ui(u"entryRegistered"_s);
        QTest::newRow("card") << true << u"12"_s << ui(u"command"_s) + u" 12 · "_s + ui(u"entryRegistered"_s);
    }

    void reviewScreenShowsWhatWasRegistered()
    {
        QFETCH(bool, commandCard);
        QFETCH(QString, number);
        QFETCH(QString, title);
        QWidget window;
        window.resize(970, 600);
        window.show();
        // The first line has details and the second has none, which gives the page one row of each
        // shape.
        const QList<ClassicTicketLine> lines{{u"CAFE"_s, u"Café"_s, u"Sem açúcar"_s, u"2"_s, 160},
                                             {u"AGUA"_s, u"Água"_s, QString(), u"1"_s, 100}};
        // The page opens as a child of the window at once, and the task ends when the button for a
        // new entry is clicked.
        auto task = ClassicEntryReviewScreen::review(&window, number, u"ana"_s, commandCard, lines);
        auto *page = window.findChild<ClassicEntryReviewScreen *>();
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(u"entry-review-title"_s)->text(), title);
        QCOMPARE(page->findChild<QLabel *>(u"entry-review-user"_s)->text(), u"ana"_s);
        QCOMPARE(page->list()->count(), 2);
        QVERIFY(page->list()->itemWidget(page->list()->item(0))->findChild<QLabel *>(u"entry-line-details"_s));
        // A line without details shows no second text line.
        QVERIFY(!page->list()->itemWidget(page->list()->item(1))->findChild<QLabel *>(u"entry-line-details"_s));
        page->findChild<QAbstractButton *>(u"entry-review-new"_s)->click();
        vlRun(std::move(task));
    }

    // --- delivery

    void deliveryAddressesAreRead_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expected");
        // A single row is a whole XML document by itself, whereas the twenty need an element
        // around them to have one root.
        const auto row = [](const QString &inner) -> QString { return u"<Table>"_s + inner + u"</Table>"_s; };
        QString twenty;
        // arg() replaces both places of %1, so for 7 the code is 7 and the street is "Rua 7".
        for (int i = 1; i <= 20; ++i)
            twenty += row(u"<Codigo_Morada>%1</Codigo_Morada><Morada>Rua %1</Morada>"_s.arg(i));
        QStringList fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen.append(u"%1|Rua %1"_s.arg(i));
        // The first fifteen addresses are kept in the order of the reply and the rest are dropped.
        QTest::newRow("twenty list fifteen") << u"<Rows>"_s + twenty + u"</Rows>"_s << fifteen;
        // Codigo is present but empty and still goes before Codigo_Morada, so the address is
        // listed without a code, not with 7.
        QTest::newRow("empty Codigo first")
            << row(u"<Codigo></Codigo><Codigo_Morada>7</Codigo_Morada><Morada>Rua A</Morada>"_s)
            << QStringList{u"|Rua A"_s};
        // Morada1 fills in for a missing Morada and is trimmed.
        QTest::newRow("only Morada1") << row(u"<Codigo_Morada>2</Codigo_Morada><Morada1> Rua B </Morada1>"_s)
                                      << QStringList{u"2|Rua B"_s};
        // Element names are matched in any case, and English names are taken as well as Portuguese
        // ones.
        QTest::newRow("case ignored") << row(u"<addresscode>3</addresscode><ADDRESS>Rua C</ADDRESS>"_s)
                                      << QStringList{u"3|Rua C"_s};
        // An address with no text is left out even though it has a code.
        QTest::newRow("all blank") << row(u"<Codigo_Morada>4</Codigo_Morada><Morada> </Morada><Morada1/>"_s)
                                   << QStringList{};
        // A reply that cannot be parsed gives an empty list and does not throw.
        QTest::newRow("not XML") << u"<<nao"_s << QStringList{};
    }

    void deliveryAddressesAreRead()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const ClassicDeliveryAddress &a : parseDeliveryAddresses(reply))
            got.append(a.code + u'|' + a.address);
        QCOMPARE(got, expected);
    }

    void deliveryLoadsTheCustomersAddresses()
    {
        {
            // The fake's first customer has twenty addresses: fifteen are listed.
            ClassicDeliveryController delivery(session(), PosEntitySearchResult{u"123"_s, u"Ana Sousa"_s, u" "_s, {}});
            // The tax id is a blank, so the name stands alone, without the separator that would
            // come before a tax id.
            QCOMPARE(delivery._entityText(), u"Ana Sousa"_s);
            vlRun(delivery._load());
            QCOMPARE(delivery.addresses().size(), 15);
            QCOMPARE(delivery.addresses().first().code, u"1"_s);
            QVERIFY(delivery.message().isEmpty());
            QCOMPARE(_server.requestsFor(u"ReadAddress"_s).first().field(u"Entity"_s), u"123"_s);
        }
        {
            // No customer: nothing is read and no message shows.
            ClassicDeliveryController delivery(session(), std::nullopt);
            vlRun(delivery._load());
            QVERIFY(delivery._entityText().isEmpty());
            QVERIFY(delivery.addresses().isEmpty());
            QVERIFY(delivery.message().isEmpty());
            // The one request is that of the first customer above; loading without a customer has
            // added none.
            QCOMPARE(_server.requestsFor(u"ReadAddress"_s).size(), 1);
        }
        {
            // A customer without addresses, with blank name and tax id, shows its code.
            ClassicDeliveryController delivery(session(), PosEntitySearchResult{u"999"_s, {}, {}, {}});
            // With neither name nor tax id the code is what is left to show.
            QCOMPARE(delivery._entityText(), u"999"_s);
            vlRun(delivery._load());
            QCOMPARE(delivery.message(), u"Sem moradas para este cliente."_s);
        }
    }

    void mapAddressReachesTheUrlsIntact()
    {
        // Holds the characters that HTML or a URL gives a meaning of its own: quotes, &, angle
        // brackets, #, + and %.
        const QString address = u"Rua \"Velha\" & Filhos <3>, 4000 Porto #1 + 50%"_s;
        const ClassicMapsSettings &maps = ClassicMapsSettings::current();
        const QString html = maps.mapHtml(address);
        // The capture ends at the first quote, so a quote of the address left as it is would cut
        // the source short and the comparison below would fail.
        const QRegularExpressionMatch src = QRegularExpression(u"<iframe [^>]*src=\"([^\"]*)\""_s).match(html);
        QVERIFY(src.hasMatch());
        QVERIFY(!src.captured(1).contains(u'<'));
        // The HTML entity decoding a browser does, then the URL's own.
        QTextDocument decoder;
        decoder.setHtml(src.captured(1));
        // Strict parsing refuses characters that ought to be percent-encoded, where the tolerant
        // mode would quietly correct them.
        const QUrl embedded(decoder.toPlainText(), QUrl::StrictMode);
        QVERIFY(embedded.isValid());
        QCOMPARE(embedded.scheme(), u"https"_s);
        QCOMPARE(embedded.host(), u"www.google.com"_s);
        QCOMPARE(embedded.path(), u"/maps"_s);
        QUrlQuery embedQuery(embedded);
        QCOMPARE(embedQuery.queryItemValue(u"q"_s, QUrl::FullyDecoded), address);
        QCOMPARE(embedQuery.queryItemValue(u"output"_s), u"embed"_s);
        // An & of the address that was not encoded would start another item, so the count shows
        // that it stayed inside q.
        QCOMPARE(embedQuery.queryItems().size(), 2);

        // Changes the settings shared by the process; init() puts them back for the next test.
        ClassicMapsSettings::current().host = u"maps.example.org"_s;
        const QUrl search = ClassicMapsSettings::current().searchUrl(address);
        // These 40 characters cover the scheme, the changed host, the path and the beginning of
        // the first query item.
        QCOMPARE(search.toString(QUrl::FullyEncoded).left(40), u"https://maps.example.org/maps/search/?ap"_s);
        QUrlQuery searchQuery(search);
        QCOMPARE(searchQuery.queryItemValue(u"query"_s, QUrl::FullyDecoded), address);
        QCOMPARE(searchQuery.queryItemValue(u"api"_s), u"1"_s);
        QCOMPARE(searchQuery.queryItems().size(), 2);
    }

    void typingLocatesOnceAfterThePause()
    {
        VlTimings::current().deliveryMapDebounce = 150ms;
        ClassicDeliveryController delivery(session(), std::nullopt);
        QSignalSpy located(&delivery, &ClassicDeliveryController::mapAddressChanged);
        // Each change starts the wait again, so three quick changes lead to one locate with the
        // last text.
        for (const QString &text : {u"R"_s, u"Ru"_s, u"Rua"_s})
            delivery._addressChanged(text);
        QVERIFY(delivery.locatePending());
        // 50 ms is well inside the pause of 150 ms, so nothing may have been located yet.
        QTest::qWait(50);
        QCOMPARE(located.count(), 0);
        QTRY_COMPARE(located.count(), 1);
        QCOMPARE(delivery.mapAddress(), u"Rua"_s);

        // The locate button during the wait locates at once, and no second locate follows.
        delivery._addressChanged(u"Rua B "_s);
        delivery._locate();
        QCOMPARE(located.count(), 2);
        // The address is trimmed before it is used for the map.
        QCOMPARE(delivery.mapAddress(), u"Rua B"_s);
        QVERIFY(!delivery.locatePending());
        // Waits longer than the pause of 150 ms: a timer left running by the typing would have
        // fired and made the count 3.
        QTest::qWait(250);
        QCOMPARE(located.count(), 2);
    }

    void openingMapsOutside_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("snack");
        QTest::newRow("opened") << u" Rua A "_s << true << 1 << QString();
        // A blank address is not worth an attempt: nothing is opened and no message appears.
        QTest::newRow("blank") << u"   "_s << true << 0 << QString();
        // The attempt is made and counted, and the message appears because the opener reports
        // failure.
        QTest::newRow("refused") << u"Rua A"_s << false << 1 << ui(u"mapsOpenFailed"_s);
    }

    void openingMapsOutside()
    {
        QFETCH(QString, address);
        QFETCH(bool, answer);
        QFETCH(int, opened);
        QFETCH(QString, snack);
        const FakeComponents fakes = installFakeComponents();
        // Decides what the fake opener reports back for the attempt.
        fakes.urlOpener->answer = answer;
        ClassicDeliveryController delivery(session(), std::nullopt);
        QSignalSpy snacks(&delivery, &ClassicDeliveryController::snackBar);
        vlRun(delivery._openMaps(address));
        QCOMPARE(fakes.urlOpener->opened.size(), opened);
        if (opened)
            QCOMPARE(QUrlQuery(fakes.urlOpener->opened.first()).queryItemValue(u"query"_s, QUrl::FullyDecoded),
                     u"Rua A"_s);
        // With no message the comparison is against an empty text, so one check serves all the
        // rows.
        QCOMPARE(snacks.isEmpty() ? QString() : snacks.first().first().toString(), snack);
    }

    void deliveryScreenListsPicksAndMaps()
    {
        // The fakes are installed before the screen opens, so that the map it creates later is a
        // fake web view that can be inspected.
        const FakeComponents fakes = installFakeComponents();
        QWidget window;
        window.resize(970, 600);
        window.show();
        auto task = ClassicDeliveryScreen::open(&window, session(),
                                                PosEntitySearchResult{u"123"_s, u"Ana Sousa"_s, u"123456789"_s, {}});
        auto *page = window.findChild<ClassicDeliveryScreen *>();
        QVERIFY(page);
        QCOMPARE(page->canvas()->findChild<QLabel *>(u"delivery-entity"_s)->text(), u"Ana Sousa · 123456789"_s);
        auto *list = page->canvas()->findChild<QListWidget *>(u"delivery-addresses"_s);
        // The screen loads the addresses by itself after opening, so the list is waited for.
        QTRY_COMPARE(list->count(), 15);
        QCOMPARE(page->map()->findChild<QLabel *>(u"delivery-map-hint"_s)->text(), ui(u"addressMapHint"_s));
        // The rows of the list match the controller's addresses by position, so row 1 is compared
        // with address 1.
        Q_EMIT list->itemClicked(list->item(1));
        const QString picked = page->controller()->addresses().at(1).address;
        QCOMPARE(page->canvas()->findChild<QLineEdit *>(u"delivery-address"_s)->text(), picked);
        QVERIFY(page->map()->webView());
        FakeWebView *view = fakes.webViews->last();
        QCOMPARE(view->keptOnHost, u"www.google.com"_s);
        // Picking an address loads the map once; it does not go through the typing pause and load
        // it again.
        QCOMPARE(view->htmls.size(), 1);
        QVERIFY(view->htmls.first().contains(u"<iframe title=\"Morada de entrega\""_s));
        QVERIFY(view->handlers.isEmpty()); // the map page reaches no script handler

        page->canvas()->findChild<QAbstractButton *>(u"delivery-clear"_s)->click();
        QVERIFY(page->canvas()->findChild<QLineEdit *>(u"delivery-address"_s)->text().isEmpty());
        // Without an address there is no web view at all, and the hint takes its place.
        QVERIFY(!page->map()->webView());
        QVERIFY(page->map()->findChild<QLabel *>(u"delivery-map-hint"_s)->isVisible());
        // Going back is what ends the page's task, so it is clicked before the task is awaited.
        page->canvas()->findChild<QAbstractButton *>(u"delivery-back"_s)->click();
        vlRun(std::move(task));
    }
};

// Supplies main with a QApplication, because the widgets module is included. The .moc below is
// needed as the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestClassicPosPages)
#include "tst_classic_pos_pages.moc"
