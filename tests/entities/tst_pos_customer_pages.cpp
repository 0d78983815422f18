/*
 * Opens the customer-facing screens against fake servers, once per shipped language, and gathers
 * the text of their visible labels and buttons to find wording used twice. One helper turns a
 * shown widget into a text-to-controls map and a second reduces that map to the texts with too
 * many holders. The test slot collects these as faults across the screens and fails at the end
 * with the whole list. The fake servers, the chosen language and the timings are shared state, set
 * up before each data row, with the language undone after it. A separate table-driven test checks
 * the example address in the e-mail dialog.
 */
#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_search_model.h"
#include "entities/ui/pos_entity_form.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_customer_book.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/output/ui/pos_email_address_dialog.h"
#include "pos/screens/classic_customer_vat.h"
#include "pos/screens/classic_payment_model.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_delivery_screen.h"
#include "pos/screens/ui/classic_payment_screen.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Filters out texts that need no translation: "10,00" or "+" gives false, "10 kg" gives true, and
// an empty text gives false.
bool holdsALetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// Walks up from the parent, so a row frame itself does not count, only what lies inside it. The
// match is on the object name's prefix, which covers "entity-row-0" and every later index.
bool insideAResultRow(const QWidget *w)
{
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (up->objectName().startsWith(u"entity-row-"_s))
            return true;
    return false;
}

// The texts a cashier reads on a page: every visible label and button, each control once (a
// result row's buttons repeat per row), without the server's data (the rows' names).
QMultiHash<QString, QString> pageTexts(const QWidget *page)
{
    QMultiHash<QString, QString> texts; // text -> where
    QSet<QString> named;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        // isVisible() stays false until the window is shown, so callers must show the page first;
        // an unshown page would yield an empty map and report nothing.
        if (!w->isVisibleTo(page->window()) || !w->isVisible())
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else
            continue;
        text = text.trimmed();
        // Only labels are dropped inside a result row, since they carry records' data. Buttons
        // there go on to the name check below.
        if (!holdsALetter(text) || (qobject_cast<QLabel *>(w) && insideAResultRow(w)))
            continue;
        const QString name = w->objectName();
        // Controls sharing an object name count once, by the first one found. Unnamed controls are
        // never merged, so two unnamed labels with the same text are reported.
        if (!name.isEmpty() && named.contains(name))
            continue;
        named.insert(name);
        texts.insert(text, name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
    }
    return texts;
}

// The texts that two controls of the page share, but for those the page may show twice.
QStringList sharedTexts(const QMultiHash<QString, QString> &texts, const QStringList &twiceAllowed = {})
{
    QStringList shared;
    for (const QString &text : texts.uniqueKeys()) {
        const QStringList where = texts.values(text);
        // The allowance raises the limit by one and does not lift it: an allowed text held by two
        // controls passes, held by three it is reported; any other text is reported from two.
        if (where.size() > (twiceAllowed.contains(text) ? 2 : 1))
            shared << u"\"%1\" (%2)"_s.arg(text, where.join(u", "_s));
    }
    return shared;
}

} // namespace

// The point of sale's customer screens read in every language it ships: the customer search with
// results, the customer form (each of its tabs, new and existing), the delivery page and the
// payment page show no two labels or buttons with one text, and the e-mail example reads as an
// address of the interface's language.
class TestPosCustomerPages : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;

    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, u"ana@loja.pt"_s, _server.baseUrl());
    }

    void useLanguage(const QString &language)
    {
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(PosTestFixture::start(_server)); }

    // QtTest calls this before every data row, so each language starts with a newly built fake
    // back office and customer records.
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->install(_server);
        FakeListData::installCustomerRecords(_server, FakeListData::CustomerBook(FakeListData::customers()));
        // The request limit of 3 s stays below the 5 s waits in the tests, and the 30 ms debounce
        // keeps the typed search from slowing each language's run.
        VlTimings::current().posRequest = 3000ms;
        VlTimings::current().searchDebounce = 30ms;
    }

    // Also runs when a check has returned early from the test, so a failing language does not
    // leave its translations to the next row.
    void cleanup()
    {
        PosLocaleController::followDevice();
        VlTranslations::clear();
        PosTranslationAssets::clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        QCoreApplication::processEvents();
    }

    void customerScreensNameEachThingOnce_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void customerScreensNameEachThingOnce()
    {
        QFETCH(QString, language);
        useLanguage(language);
        const PosText text = PosText::of();
        QStringList faults;
        // Adds to the list instead of failing, so one run names the clashes of all screens
        // reached. A failed wait still ends the row at once, before the list is reported.
        const auto check = [&faults](const QString &page, const QWidget *widget, const QStringList &twiceAllowed = {}) {
            for (const QString &shared : sharedTexts(pageTexts(widget), twiceAllowed))
                faults << page + u": "_s + shared;
        };

        {
            // The braces limit each screen's life, so it is destroyed before the next one is
            // built.
            PosEntitySearchScreen screen(session());
            screen.resize(1100, 700);
            screen.show();
            QTest::keyClicks(screen.findChild<QLineEdit *>(u"entity-search-field"_s), u"Ana"_s);
            // The first row appearing is not enough: the model must also be idle before the texts
            // are read.
            QTRY_VERIFY_WITH_TIMEOUT(screen.findChild<QFrame *>(u"entity-row-0"_s), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!screen.model()->busy(), 5000);
            // The search's heading names what its button does.
            check(u"customer search"_s, &screen, {text.ui(u"search"_s)});

            screen.findChild<QPushButton *>(u"entity-new"_s)->click();
            QTRY_VERIFY_WITH_TIMEOUT(screen.form() && !screen.form()->model()->loadingLookups(), 5000);
            screen.form()->model()->setText(u"Pais"_s, u"BR"_s); // the state and city registrations show too
            QCoreApplication::processEvents();
            check(u"new customer"_s, &screen);
        }
        {
            PosEntitySearchScreen screen(session());
            screen.resize(1100, 700);
            screen.show();
            // The form is checked right after this call without a wait, so it must exist by the
            // time vlRun returns. Its lookups may still be loading, hence the wait that follows.
            vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
            QVERIFY(screen.form());
            PosEntityFormModel *form = screen.form()->model();
            QTRY_VERIFY_WITH_TIMEOUT(!form->loadingLookups(), 5000);
            // The page's title and the record's number are both the entity's, as in Portuguese.
            check(u"customer record"_s, &screen, {text.ui(u"entity"_s)});
            for (int tab : {1, 2, 3, 8, 9}) {
                form->_selectTab(tab);
                // The optional is empty until the tab's rows arrive; a loaded tab with no rows
                // still has a value and so ends the wait.
                QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(tab).has_value(), 5000);
                QCoreApplication::processEvents();
                check(u"customer tab %1"_s.arg(tab), &screen, {text.ui(u"entity"_s)});
            }
        }
        {
            [[maybe_unused]] const FakeComponents fakes = installFakeComponents(); // the map's web view
            QWidget window;
            window.resize(970, 600);
            window.show();
            // The page is inspected while this task is still pending. Clicking the back button
            // comes before vlRun, which then runs the task to its end.
            auto task = ClassicDeliveryScreen::open(
                &window, session(), PosEntitySearchResult{u"123"_s, u"Ana Sousa"_s, u"123456789"_s, {}});
            auto *page = window.findChild<ClassicDeliveryScreen *>();
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(page->canvas()->findChild<QListWidget *>(u"delivery-addresses"_s)->count() > 0,
                                     5000);
            check(u"delivery"_s, page);
            page->canvas()->findChild<QAbstractButton *>(u"delivery-back"_s)->click();
            vlRun(std::move(task));
        }
        for (const bool creditNote : {false, true}) {
            ClassicPaymentInputs in = PosTestFixture::paymentInputs(session(), 1000);
            // Stands in for joining tables with an empty ticket update. The lambda captures
            // nothing, so the coroutine holds no reference to this scope.
            in.onJoinTables = [](QStringList) -> QCoro::Task<ClassicTicketUpdate> { co_return ClassicTicketUpdate{}; };
            ClassicPaymentScreen page(in);
            page.resize(970, 600);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTRY_VERIFY_WITH_TIMEOUT(!page.model()->loadingSeries(), 5000);
            // The first pass keeps the document the page opens with; the second switches to the
            // credit note before reading the texts.
            if (creditNote)
                page.canvas()->findChild<ClassicButton *>(u"document-1"_s)->click();
            QCoreApplication::processEvents();
            check(creditNote ? u"payment, credit note"_s : u"payment"_s, &page);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The e-mail field's example is an address as the interface's language writes one.
    void emailExampleInTheInterfaceLanguage_data()
    {
        // Column names and types must match the QFETCH calls in the test. The two Portuguese rows
        // show that the region matters: pt-PT expects a .pt address, pt-BR a .com.br one.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("example");
        QTest::newRow("pt") << u"pt-PT"_s << u"cliente@empresa.pt"_s;
        QTest::newRow("pt-BR") << u"pt-BR"_s << u"cliente@empresa.com.br"_s;
        QTest::newRow("en") << u"en-GB"_s << u"customer@company.com"_s;
        QTest::newRow("es-419") << u"es-419"_s << u"cliente@empresa.com"_s;
        QTest::newRow("de") << u"de-DE"_s << u"kunde@firma.de"_s;
        QTest::newRow("nl") << u"nl-NL"_s << u"klant@bedrijf.nl"_s;
        QTest::newRow("ga") << u"ga-IE"_s << u"custaimeir@comhlacht.ie"_s;
    }
    void emailExampleInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, example);
        useLanguage(language);
        // Built after the language is chosen and never shown, as the placeholder can be read
        // straight from the field.
        PosEmailAddressDialog dialog(PosEmailSuggestionResult{}, nullptr);
        QCOMPARE(dialog.field()->placeholderText(), example);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPosCustomerPages)
#include "tst_pos_customer_pages.moc"
