// Messages where the user's eye is, in the running program against the demo back-office: the
// document form's product search hint shows in view at the line creator that caused it, not at
// the foot of the tall form below the fold; saving an existing document says that it was saved,
// in view; Enter in the debts view's customer picker takes the one customer "Merc" leaves.
#include "fake_debt_receipt.h"
#include "fake_document_store.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "program_window.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_snack_bar.h"
#include "workspace/module_table.h"
#include "workspace/vl_record_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestMessagePlaces : public ProgramWindowFixture
{
    Q_OBJECT

    // The part of the window the workspace's page shows, in the window's coordinates.
    QRect pageInView() const
    {
        auto *page = workspace()->findChild<QScrollArea *>(u"workspace-body-scroll"_s);
        return {page->viewport()->mapTo(_window, QPoint()), page->viewport()->size()};
    }

    // The message bar shown now (nullptr when none is).
    VlSnackBar *shownBar() const
    {
        for (VlSnackBar *bar : _window->findChildren<VlSnackBar *>())
            if (bar->isVisible())
                return bar;
        return nullptr;
    }

    // Opens document 1000 as a tap on its row does.
    QWidget *openDocument()
    {
        selectModule(WorkspaceModules::Documents);
        VlRow invoice;
        invoice.insert(u"Documento"_s, u"1000"_s);
        (void)body()->records()->_openDocument(invoice);
        QWidget *form = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                form = _window->findChild<QWidget *>(u"document-form"_s);
                return form && form->isVisible() && _window->findChild<QPushButton *>(u"action-save"_s) &&
                       _window->findChild<QPushButton *>(u"action-save"_s)->isEnabled();
            },
            10000);
        return shown ? form : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }
    void init()
    {
        setUpProgram();
        FakeListData::RecordBook records;
        FakeListData::installRecords(*_server, records);
        FakeDocumentStore(records).install(*_server);
        FakeDebtReceipt().install(*_server);
    }
    void cleanup()
    {
        _view = nullptr; // the window's
        delete _window;
        _window = nullptr;
        tearDownProgram();
    }

    // The page scrolled to the line creator, two letters in the product field and its search key:
    // the hint shows in the part of the page in view.
    void theProductHintShowsInView()
    {
        startWindow(u"de-DE"_s, 1280);
        QVERIFY(openDocument());
        // The form is drawn anew as replies come: the field is looked up where it stands now.
        const auto product = [this] { return _window->findChild<QLineEdit *>(u"input-LinhaProduto"_s); };
        QVERIFY(product());
        workspace()->findChild<QScrollArea *>(u"workspace-body-scroll"_s)->ensureWidgetVisible(product(), 20, 120);
        QTest::qWait(50);
        QTest::mouseClick(product(), Qt::LeftButton);
        // The form redraws as it is typed in, the field keeping its focus: each key goes to it.
        for (const QChar c : u"ab"_s) {
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
        QToolButton *search = nullptr;
        QTRY_VERIFY((search = _window->findChild<QToolButton *>(u"line-product-search"_s)) && search->isVisible());
        QTest::mouseClick(search, Qt::LeftButton);
        VlSnackBar *bar = nullptr;
        QTRY_VERIFY((bar = shownBar()));
        QVERIFY2(bar->text().contains(u"3"_s), qPrintable(bar->text()));
        const QRect place(bar->mapTo(_window, QPoint()), bar->size());
        QVERIFY2(pageInView().contains(place),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())));
    }

    // GRAVAR on an existing document: once the server's record is read back, the form says so
    // in view.
    void aSavedDocumentSaysSo()
    {
        startWindow(u"de-DE"_s, 1280);
        QVERIFY(openDocument());
        auto *save = _window->findChild<QPushButton *>(u"action-save"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        VlSnackBar *bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = shownBar()), 10000);
        QCOMPARE(bar->text(), u"Dokument gespeichert."_s);
        QVERIFY(pageInView().contains(QRect(bar->mapTo(_window, QPoint()), bar->size())));
    }

    // "Merc" in the debts view's customer picker, then Enter: the one customer left is taken.
    void enterTakesTheOnlyCustomerLeft()
    {
        startWindow(u"pt-PT"_s, 1280);
        workspace()->state()->_select(WorkspaceModules::DebtReceipt);
        VlValueList *customer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((customer = _window->findChild<VlValueList *>(u"debt-customer"_s)) &&
                                     customer->isVisible() && customer->isEnabled(),
                                 10000);
        QTRY_VERIFY(customer->choicesWidth(false) > 100);
        QTest::mouseClick(customer, Qt::LeftButton);
        QTRY_VERIFY(customer->openDialog() && customer->openDialog()->isVisible());
        // The start of a customer's name that no other name shares ("Merc" in the demo's books).
        const QStringList names = customer->openDialog()->visibleLabels();
        QString start;
        for (const QString &name : names)
            if (start.isEmpty() &&
                std::all_of(name.cbegin(), name.cbegin() + std::min<qsizetype>(4, name.size()),
                            [](QChar c) { return c.isLetter() && c.unicode() < 128; }) &&
                names.filter(name.left(4), Qt::CaseInsensitive).size() == 1)
                start = name.left(4);
        QVERIFY2(!start.isEmpty(), qPrintable(names.join(u", "_s)));
        QLineEdit *filter = customer->openDialog()->filterField();
        QTest::keyClicks(filter, start);
        QCOMPARE(customer->openDialog()->visibleLabels().size(), 1);
        const QString only = customer->openDialog()->visibleLabels().first();
        QTest::keyClick(filter, Qt::Key_Return);
        QTRY_VERIFY(!customer->openDialog());
        QCOMPARE(customer->shownText(), only);
    }
};

QTEST_MAIN(TestMessagePlaces)
#include "tst_message_places.moc"
