// Every way the running program replaces or drops a record form open in the workspace (a module
// choice from the drawer, a section tab or the "Início" shortcut, the quote history's invoice, a
// sign-out from the rail, the top bar or the drawer, a company switch, the window closing) asks
// first when the form holds a change: "Cancelar" keeps the form and what was typed, "Continuar"
// goes on as before, and a form without changes is left without a word. So do the appointment
// editor and the quote screen, with the same one question, however they are left; and a session
// that ends over a changed form says that its changes were not saved and lets the user sign in
// again and save them. The whole program in its window against the demo back-office, signed in
// with the real forms.
#include "fake_components.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "program_window.h"

#include "agenda/ui/agenda_editor.h"
#include "catalogue/catalog_form_state.h"
#include "catalogue/ui/catalog_form_dialog.h"
#include "catalogue/ui/category_form.h"
#include "documents/document_form_state.h"
#include "documents/ui/document_form_dialog.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"
#include "quotes/quote_screen_state.h"
#include "quotes/ui/quote_screen.h"
#include "shell/ui/company_workspace.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/module_table.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_host.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

enum class Form { Customer, Article, Category, Document };

// Where the user goes from the open form.
enum class Entry {
    DrawerModule,
    DrawerSameModule,
    SectionTab,
    HomeShortcut,
    QuoteDocument,
    RailSignOut,
    TopBarSignOut,
    DrawerSignOut,
    CompanySwitch,
    WindowClose,
};

int moduleOf(Form form)
{
    switch (form) {
    case Form::Customer:
        return WorkspaceModules::Customers;
    case Form::Article:
        return WorkspaceModules::Catalogue;
    case Form::Category:
        return WorkspaceModules::Categories;
    case Form::Document:
        return WorkspaceModules::Documents;
    }
    return -1;
}

// Runs a callback when the window is hidden (closed), at that very moment.
class WindowHidden : public QObject
{
public:
    WindowHidden(QWidget *window, std::function<void()> hidden) : _hidden(std::move(hidden))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && _hidden)
            _hidden();
        return false;
    }

private:
    std::function<void()> _hidden;
};

} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Entry)

class TestLeaveForm : public ProgramWindowFixture
{
    Q_OBJECT

    VelmoraRow _invoice; // a document of the list, as the quote history answers one

    void tap(const QString &name)
    {
        auto *button = workspace()->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QTRY_VERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static FakeRow invoiceFields()
    {
        return {{u"Documento"_s, u"9001"_s},
                {u"Numero"_s, u"FT A/9001"_s},
                {u"Estado"_s, u"Aberto"_s},
                {u"Entidade"_s, u"4"_s},
                {u"Nome"_s, u"Café Central"_s}};
    }
    static VelmoraRow openInvoice()
    {
        VelmoraRow row;
        for (const auto &[key, value] : invoiceFields())
            row.insert(key, value);
        return row;
    }

    // Opens the form as its module's list does and waits for it on screen.
    QWidget *openForm(Form form)
    {
        selectModule(moduleOf(form));
        VlRecordHost *records = body()->records();
        switch (form) {
        case Form::Customer:
            records->_newEntity();
            break;
        case Form::Article:
            records->_newCatalog();
            break;
        case Form::Category:
            records->_newCategory();
            break;
        case Form::Document:
            // An invoice still open to changes, on its complementary tab.
            (void)records->_openDocument(openInvoice());
            break;
        }
        QWidget *pane = nullptr;
        const auto shown = [&] {
            pane = body()->openPane();
            return pane && pane->isVisible() && dynamic_cast<VlLeaveGuard *>(pane);
        };
        if (!QTest::qWaitFor(shown, 10000))
            return nullptr;
        if (auto *document = qobject_cast<VlDocumentFormDialog *>(pane)) {
            if (document->state()->locked())
                return nullptr;
            auto *complement = document->findChild<QPushButton *>(u"top-tab-2"_s);
            if (!complement)
                return nullptr;
            if (!QTest::qWaitFor([&] { return !document->state()->busy(); }, 5000))
                return nullptr;
            QTest::mouseClick(complement, Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return typedField(pane, Form::Document) != nullptr; }, 5000))
                return nullptr;
        }
        return pane;
    }

    // A field of the form, typed into as a person would.
    static QLineEdit *typedField(QWidget *form, Form kind)
    {
        QString name;
        switch (kind) {
        case Form::Customer:
            name = u"entity-field-Nome"_s;
            break;
        case Form::Article:
            name = u"catalog-field-Descricao"_s;
            break;
        case Form::Category:
            name = u"category-field-Descricao"_s;
            break;
        case Form::Document:
            name = u"input-Referencia"_s;
            break;
        }
        return form->findChild<QLineEdit *>(name);
    }

    // Starts the entry point; the drawer is opened first where it is the way in.
    void leaveBy(Entry entry, Form form)
    {
        switch (entry) {
        case Entry::DrawerModule:
            tap(u"workspace-menu"_s);
            tap(u"drawer-module-%1"_s.arg(form == Form::Customer ? WorkspaceModules::Catalogue
                                                                 : WorkspaceModules::Customers));
            break;
        case Entry::DrawerSameModule:
            tap(u"workspace-menu"_s);
            tap(u"drawer-module-%1"_s.arg(moduleOf(form) == WorkspaceModules::Categories ? WorkspaceModules::Catalogue
                                                                                         : moduleOf(form)));
            break;
        case Entry::SectionTab:
            tap(u"workspace-tab-%1"_s.arg(form == Form::Category ? WorkspaceModules::Catalogue
                                                                 : WorkspaceModules::Categories));
            break;
        case Entry::HomeShortcut:
            tap(u"workspace-shortcut-0"_s);
            break;
        case Entry::QuoteDocument:
            // What the quote history answers once an invoice was made from a quote.
            workspace()->state()->_openQuoteDocument(_invoice);
            break;
        case Entry::RailSignOut:
            tap(u"workspace-rail-logout"_s);
            break;
        case Entry::TopBarSignOut:
            tap(u"workspace-logout"_s);
            break;
        case Entry::DrawerSignOut:
            tap(u"workspace-menu"_s);
            tap(u"menu-logout"_s);
            break;
        case Entry::CompanySwitch: {
            QComboBox *selector = company()->selector();
            QVERIFY(selector);
            const int other = selector->findData(u"DEMO2"_s);
            QVERIFY(other >= 0);
            // A choice in the drop-down, as its list reports it.
            Q_EMIT selector->activated(other);
            break;
        }
        case Entry::WindowClose:
            QTimer::singleShot(0, _window, &QWidget::close);
            break;
        }
    }

    // Whether the entry point's work was done: the form is gone and what replaces it shows.
    bool left(Entry entry, int moduleBefore, const QString &sessionBefore) const
    {
        switch (entry) {
        case Entry::DrawerModule:
        case Entry::SectionTab:
        case Entry::HomeShortcut:
            return workspace() && workspace()->state()->currentModuleIndex() != moduleBefore;
        case Entry::DrawerSameModule:
            return workspace() && !body()->openPane();
        case Entry::QuoteDocument:
            return workspace() && workspace()->state()->currentModuleIndex() == WorkspaceModules::Documents &&
                   body()->openPaneKey().startsWith(u"document-form-"_s) && body()->openPane()->isVisible();
        case Entry::RailSignOut:
        case Entry::TopBarSignOut:
        case Entry::DrawerSignOut:
            return app()->navigator()->top() == login();
        case Entry::CompanySwitch:
            return company() && company()->current().sessionId() != sessionBefore;
        case Entry::WindowClose:
            return !_window->isVisible();
        }
        return false;
    }

    // The question, wherever it shows (the form's own box, or the document form's dialog).
    static QDialog *question()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // The one leave question, wherever it shows.
    static QMessageBox *leaveQuestion()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(top);
                box && box->isVisible() && box->objectName().endsWith(u"-leave-question"_s))
                return box;
        return nullptr;
    }
    static QAbstractButton *answer(QDialog *box, bool leave)
    {
        for (const QString &name : leave ? QStringList{u"-leave-continue"_s, u"confirm-yes"_s}
                                         : QStringList{u"-leave-cancel"_s, u"confirm-no"_s})
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
                if (button->objectName().endsWith(name))
                    return button;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        setUpProcess();
        // The window closes in some cases; the test goes on.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void init()
    {
        setUpProgram();
        // The invoice the document form opens, as the back-office reads it.
        _server->setHandler(u"Document.Read"_s,
                            [](const FakeSoapRequest &) { return FakeSoapReply::rows({invoiceFields()}); });
        startWindow(u"pt-PT"_s, 1280);
    }
    void cleanup()
    {
        // Whatever a failed case left open goes with the window.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                dialog->reject();
        _view = nullptr;
        delete _window;
        _window = nullptr;
        tearDownProgram();
    }

    void asksBeforeDroppingAChangedForm_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("changed");
        const QList<std::pair<const char *, Entry>> entries{
            {"drawer module", Entry::DrawerModule},
            {"drawer, same module", Entry::DrawerSameModule},
            {"section tab", Entry::SectionTab},
            {"home shortcut", Entry::HomeShortcut},
            {"quote history's invoice", Entry::QuoteDocument},
            {"rail sign-out", Entry::RailSignOut},
            {"top bar sign-out", Entry::TopBarSignOut},
            {"drawer sign-out", Entry::DrawerSignOut},
            {"company switch", Entry::CompanySwitch},
            {"window close", Entry::WindowClose},
        };
        for (const auto &[name, entry] : entries)
            if (entry != Entry::SectionTab)
                QTest::newRow(qPrintable(u"customer, "_s + QLatin1StringView(name))) << Form::Customer << entry << true;
        // Each hosted form answers through the same hook (section tabs join Catálogo and Categorias).
        QTest::newRow("article, section tab") << Form::Article << Entry::SectionTab << true;
        QTest::newRow("article, home shortcut") << Form::Article << Entry::HomeShortcut << true;
        QTest::newRow("category, section tab") << Form::Category << Entry::SectionTab << true;
        QTest::newRow("document, drawer module") << Form::Document << Entry::DrawerModule << true;
        QTest::newRow("document, window close") << Form::Document << Entry::WindowClose << true;
        // Nothing changed: nothing asks.
        QTest::newRow("unchanged customer, drawer sign-out") << Form::Customer << Entry::DrawerSignOut << false;
        QTest::newRow("unchanged article, section tab") << Form::Article << Entry::SectionTab << false;
        QTest::newRow("unchanged category, window close") << Form::Category << Entry::WindowClose << false;
        QTest::newRow("unchanged document, company switch") << Form::Document << Entry::CompanySwitch << false;
    }
    void asksBeforeDroppingAChangedForm()
    {
        QFETCH(Form, form);
        QFETCH(Entry, entry);
        QFETCH(bool, changed);
        if (entry == Entry::QuoteDocument)
            _invoice = openInvoice();
        QPointer<QWidget> pane = openForm(form);
        QVERIFY(pane);
        const QString typed = u"Alterado pela mao"_s;
        if (changed) {
            // The form draws again as its reads answer: the field is taken once it is there.
            QPointer<QLineEdit> field;
            QTRY_VERIFY_WITH_TIMEOUT((field = typedField(pane, form)) && field->isVisible() && !field->isReadOnly(),
                                     5000);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, typed);
            QTRY_VERIFY(dynamic_cast<VlLeaveGuard *>(pane.data())->hasUnsavedChanges());
        } else {
            QVERIFY(!dynamic_cast<VlLeaveGuard *>(pane.data())->hasUnsavedChanges());
        }
        const int moduleBefore = workspace()->state()->currentModuleIndex();
        const QString sessionBefore = company()->current().sessionId();

        if (!changed) {
            leaveBy(entry, form);
            QTRY_VERIFY_WITH_TIMEOUT(left(entry, moduleBefore, sessionBefore), 10000);
            QVERIFY(!question());
            return;
        }

        // Cancelar: still in the form, with what was typed.
        leaveBy(entry, form);
        QDialog *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = question()), 5000);
        QVERIFY(box->findChildren<QWidget *>().size() > 0);
        const QString text = vlTr(u"Existem alterações por gravar. Continuar sem as guardar?"_s);
        const auto labels = box->findChildren<QLabel *>();
        QVERIFY2(std::any_of(labels.cbegin(), labels.cend(), [&](QLabel *l) { return l->text() == text; }) ||
                     (qobject_cast<QMessageBox *>(box) && qobject_cast<QMessageBox *>(box)->text() == text),
                 "the question of the form's own back key");
        // One box and one pair of words for every form.
        QVERIFY2(qobject_cast<QMessageBox *>(box) && box->objectName().endsWith(u"-leave-question"_s),
                 qPrintable(box->objectName()));
        QStringList words;
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
            words.append(button->text());
        words.sort();
        QCOMPARE(words, (QStringList{vlTr(u"Cancelar"_s), vlTr(u"Continuar"_s)}));
        QAbstractButton *stay = answer(box, false);
        QVERIFY(stay);
        QTest::mouseClick(stay, Qt::LeftButton);
        QTRY_VERIFY(!question());
        QTest::qWait(50); // nothing may follow the answer on a later turn
        QVERIFY(!left(entry, moduleBefore, sessionBefore));
        QVERIFY(pane);
        QCOMPARE(body()->openPane(), pane.data());
        QCOMPARE(workspace()->state()->currentModuleIndex(), moduleBefore);
        QCOMPARE(typedField(pane, form)->text(), typed);
        QVERIFY(_window->isVisible());

        // Continuar: the entry point does what it did before.
        leaveBy(entry, form);
        QTRY_VERIFY_WITH_TIMEOUT((box = question()), 5000);
        QAbstractButton *go = answer(box, true);
        QVERIFY(go);
        QTest::mouseClick(go, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(left(entry, moduleBefore, sessionBefore), 10000);
        // A closed window ends the program; here it is only hidden, with what it held.
        if (entry != Entry::WindowClose)
            QTRY_VERIFY(!pane);
        QVERIFY(!question());
    }

    // The session ends while the user reads the question: the workspace closes with its form,
    // and the answer that never came resumes nothing.
    void aQuestionOutlivedByItsWorkspace()
    {
        QPointer<QWidget> pane = openForm(Form::Customer);
        QVERIFY(pane);
        QTest::keyClicks(typedField(pane, Form::Customer), u"Novo nome"_s);
        tap(u"workspace-rail-logout"_s);
        QTRY_VERIFY_WITH_TIMEOUT(question(), 5000);
        QPointer<WorkspaceScreen> screen = workspace();
        screen->state()->_sessionEnded();
        QDialog *ended = nullptr;
        QTRY_VERIFY((ended = screen->findChild<QDialog *>(u"session-ended-dialog"_s)));
        ended->findChild<QPushButton *>(u"session-ended-ok"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen, 5000);
        QTRY_COMPARE(app()->navigator()->top(), static_cast<QWidget *>(login()));
        QTRY_VERIFY(!question());
        QVERIFY(!pane);
        // A later question is asked again: the one that went unanswered holds nothing back.
        QTRY_VERIFY_WITH_TIMEOUT(!login()->controller()->busy() && !login()->controller()->loading(), 5000);
        login()->findChild<QLineEdit *>(u"login-user"_s)->setText(u"demo"_s);
        login()->findChild<QLineEdit *>(u"login-password"_s)->setText(u"demo"_s);
        QTest::mouseClick(login()->findChild<QPushButton *>(u"login-submit"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(workspace(), 10000);
        pane = openForm(Form::Customer);
        QVERIFY(pane);
        QTest::keyClicks(typedField(pane, Form::Customer), u"Outro nome"_s);
        tap(u"workspace-shortcut-0"_s);
        QTRY_VERIFY_WITH_TIMEOUT(question(), 5000);
    }

    // Screens opened over the workspace leave the form where it is: they ask nothing, and the
    // form is there with its change when they close. A language switch relabels the form in place.
    void screensOverTheFormAskNothing()
    {
        QPointer<QWidget> pane = openForm(Form::Customer);
        QVERIFY(pane);
        QLineEdit *field = typedField(pane, Form::Customer);
        QTest::keyClicks(field, u"Novo nome"_s);
        QVERIFY(dynamic_cast<VlLeaveGuard *>(pane.data())->hasUnsavedChanges());
        tap(u"workspace-menu"_s);
        tap(u"menu-help"_s);
        QTRY_VERIFY_WITH_TIMEOUT(workspace()->topRoute(), 5000);
        QVERIFY(!question());
        QCOMPARE(body()->openPane(), pane.data());

        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        QTRY_COMPARE(body()->openPane(), pane.data());
        QVERIFY(!question());
        QCOMPARE(typedField(pane, Form::Customer)->text(), u"Novo nome"_s);
        QVERIFY(dynamic_cast<VlLeaveGuard *>(pane.data())->hasUnsavedChanges());
    }

    // A line typed into the document's line creator and not yet created is a change: leaving
    // asks, and "Cancelar" keeps the line as typed.
    void aLineTypedButNotCreatedIsAChange()
    {
        selectModule(WorkspaceModules::Documents);
        (void)body()->records()->_openDocument(openInvoice());
        QPointer<VlDocumentFormDialog> form;
        QTRY_VERIFY_WITH_TIMEOUT((form = qobject_cast<VlDocumentFormDialog *>(body()->openPane())) &&
                                     form->isVisible() && !form->state()->busy(),
                                 10000);
        QVERIFY(!form->hasUnsavedChanges());
        QLineEdit *product = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (product = form->findChild<QLineEdit *>(u"input-LinhaProduto"_s)) && product->isVisible(), 5000);
        product->setFocus();
        QTest::keyClicks(product, u"PAO"_s);
        QTRY_VERIFY(form->hasUnsavedChanges());
        leaveBy(Entry::DrawerModule, Form::Document);
        QDialog *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = question()), 5000);
        QTest::mouseClick(answer(box, false), Qt::LeftButton);
        QTRY_VERIFY(!question());
        QCOMPARE(body()->openPane(), form.data());
        QCOMPARE(form->state()->value(u"LinhaProduto"_s), u"PAO"_s);
    }

    // The window closed while a form saves answers as the form's own back key does: it waits for
    // the save, both requests of an article's save (Ficha, then Complemento) reach the server
    // before the window goes, nothing is asked while it saves, and the question comes only when
    // the save left changes unsaved, and then it is true.
    void theWindowWaitsForASave_data()
    {
        QTest::addColumn<bool>("secondRefused");
        QTest::newRow("both sections saved") << false;
        QTest::newRow("the second section refused") << true;
    }
    void theWindowWaitsForASave()
    {
        QFETCH(bool, secondRefused);
        FakeListData::RecordBook book;
        book.setArticles({{{u"Referencia"_s, u"CAFE"_s},
                           {u"Descricao"_s, u"Café"_s},
                           {u"Unidade"_s, u"UN"_s},
                           {u"Preco_Venda"_s, u"0.70"_s},
                           {u"Activo"_s, u"1"_s}}});
        FakeListData::installRecords(*_server, book);
        selectModule(WorkspaceModules::Catalogue);
        body()->openRow({{u"Referencia"_s, u"CAFE"_s}});
        QPointer<CatalogFormDialog> form;
        QTRY_VERIFY_WITH_TIMEOUT((form = qobject_cast<CatalogFormDialog *>(body()->openPane())) && form->isVisible() &&
                                     !form->state()->lookupsLoading(),
                                 10000);
        form->state()->setText(u"Descricao"_s, u"Café de saco"_s);
        form->state()->setText(u"Fabricante"_s, u"Torrefação do Porto"_s);
        QVERIFY(form->hasUnsavedChanges());

        // The first request's reply is held; the second is answered, or refused.
        _server->failOn(u"Catalog.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 1500));
        if (secondRefused)
            _server->failOn(u"Catalog.Save"_s, 2,
                            FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Sem permissão."_s}}}));
        int savesWhenClosed = -1;
        WindowHidden hidden(_window, [&] { savesWhenClosed = int(_server->requestsFor(u"Catalog.Save"_s).size()); });
        QTest::mouseClick(form->findChild<QPushButton *>(u"catalog-save"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_server->requestsFor(u"Catalog.Save"_s).size(), 1, 5000);
        QVERIFY(form->state()->busy());

        // Asked to close, twice, while the save waits for its reply: nothing is asked, nothing goes.
        _window->close();
        QTest::qWait(100);
        _window->close();
        QTest::qWait(300);
        QVERIFY(!question());
        QVERIFY(_window->isVisible());

        if (!secondRefused) {
            QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 10000);
            QVERIFY(!question());
        } else {
            QDialog *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = question()), 10000);
            QVERIFY(_window->isVisible());
            QVERIFY(form && form->hasUnsavedChanges() && !form->state()->busy());
            QTest::mouseClick(answer(box, true), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 5000);
        }
        QCOMPARE(savesWhenClosed, 2);
    }

    // A request to close the window while the form's own back key asks joins that question (one
    // box, one answer); once it is answered, the window answers the next request at once.
    void aQuestionAnsweredLeavesTheWindowListening_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<bool>("leave");
        QTest::newRow("document, Continuar") << Form::Document << true;
        QTest::newRow("document, Cancelar") << Form::Document << false;
        QTest::newRow("customer, Continuar") << Form::Customer << true;
        QTest::newRow("customer, Cancelar") << Form::Customer << false;
    }
    void aQuestionAnsweredLeavesTheWindowListening()
    {
        QFETCH(Form, form);
        QFETCH(bool, leave);
        QPointer<QWidget> pane = openForm(form);
        QVERIFY(pane);
        QPointer<QLineEdit> field;
        QTRY_VERIFY_WITH_TIMEOUT((field = typedField(pane, form)) && field->isVisible() && !field->isReadOnly(), 5000);
        field->setFocus();
        QTest::keyClicks(field, u"Alterado"_s);
        QTRY_VERIFY(dynamic_cast<VlLeaveGuard *>(pane.data())->hasUnsavedChanges());

        // The back key asks; the window is asked to close meanwhile.
        tap(form == Form::Document ? u"action-back"_s : u"entity-form-back"_s);
        QDialog *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = question()), 5000);
        _window->close();
        QTest::qWait(100);
        int open = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top) && top->isVisible())
                ++open;
        QCOMPARE(open, 1);
        QVERIFY(_window->isVisible());

        QTest::mouseClick(answer(box, leave), Qt::LeftButton);
        QTRY_VERIFY(!question());
        if (leave) {
            // The answer was the window's too.
            QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 5000);
            QTRY_VERIFY(!pane);
            return;
        }
        QTest::qWait(50);
        QVERIFY(_window->isVisible());
        QVERIFY(pane);
        QCOMPARE(typedField(pane, form)->text().contains(u"Alterado"_s), true);
        // The next request asks afresh, and "Continuar" closes the window. A request that lands
        // while the answer above is still on its way to the window adds nothing (one close at a
        // time), so the window is asked until the question shows; a window left deaf never asks.
        QTRY_VERIFY_WITH_TIMEOUT((_window->close(), box = question()), 5000);
        QTest::mouseClick(answer(box, true), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 5000);
    }

    // The appointment editor keeps what was typed until the user leaves it without it: "Fechar",
    // Escape, the editor's own close and the program's window each ask the one question first.
    void theAppointmentEditorAsksTheOneQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("typed");
        for (const char *way : {"Fechar", "Escape", "the editor's close", "the window's close"})
            QTest::newRow(way) << QString::fromLatin1(way) << true;
        QTest::newRow("Fechar, nothing typed") << u"Fechar"_s << false;
    }
    void theAppointmentEditorAsksTheOneQuestion()
    {
        QFETCH(QString, way);
        QFETCH(bool, typed);
        tap(u"workspace-shortcut-1"_s);
        QPointer<QToolButton> add;
        QTRY_VERIFY_WITH_TIMEOUT((add = workspace()->findChild<QToolButton *>(u"agenda-add"_s)) && add->isVisible() &&
                                     add->isEnabled(),
                                 10000);
        QTest::mouseClick(add, Qt::LeftButton);
        QPointer<_AgendaEditor> editor;
        QTRY_VERIFY_WITH_TIMEOUT((editor = workspace()->findChild<_AgendaEditor *>()) && editor->isVisible(), 10000);
        auto *name = editor->findChild<QLineEdit *>(u"agenda-editor-field-"_s + vlFieldSource(VlField::CustomerName));
        QVERIFY(name);
        if (typed) {
            name->setFocus();
            QTest::keyClicks(name, u"Marta Sousa"_s);
        }
        QCOMPARE(editor->hasUnsavedChanges(), typed);
        const auto leave = [&] {
            if (way == u"Fechar"_s)
                QTest::mouseClick(editor->findChild<QPushButton *>(u"agenda-editor-close"_s), Qt::LeftButton);
            else if (way == u"Escape"_s)
                QTest::keyClick(editor, Qt::Key_Escape);
            else if (way == u"the editor's close"_s)
                editor->close();
            else
                QTimer::singleShot(0, _window, &QWidget::close);
        };
        const auto gone = [&] {
            return way == u"the window's close"_s ? !_window->isVisible() : !editor || !editor->isVisible();
        };
        if (!typed) {
            leave();
            QTRY_VERIFY_WITH_TIMEOUT(gone(), 5000);
            QVERIFY(!leaveQuestion());
            return;
        }
        leave();
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = leaveQuestion()), 5000);
        QCOMPARE(box->objectName(), u"agenda-editor-leave-question"_s);
        QCOMPARE(box->text(), vlTr(u"Existem alterações por gravar. Continuar sem as guardar?"_s));
        QCOMPARE(box->defaultButton(), answer(box, false));
        QTest::mouseClick(answer(box, false), Qt::LeftButton);
        QTRY_VERIFY(!leaveQuestion());
        QTest::qWait(50);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(name->text(), u"Marta Sousa"_s);
        QVERIFY(_window->isVisible());

        leave();
        QTRY_VERIFY_WITH_TIMEOUT((box = leaveQuestion()), 5000);
        QTest::mouseClick(answer(box, true), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(gone(), 5000);
    }

    // The quote screen's "Fechar" and Escape ask the one question when the page holds items not
    // saved (the question of its "Voltar ao histórico"), and leave at once when it holds none.
    void theQuoteScreenAsksTheOneQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("Fechar") << u"Fechar"_s << true;
        QTest::newRow("Escape") << u"Escape"_s << true;
        QTest::newRow("Fechar, nothing changed") << u"Fechar"_s << false;
    }
    void theQuoteScreenAsksTheOneQuestion()
    {
        QFETCH(QString, way);
        QFETCH(bool, unsaved);
        tap(u"workspace-shortcut-3"_s);
        QPointer<QuoteScreen> screen;
        QTRY_VERIFY_WITH_TIMEOUT((screen = workspace()->findChild<QuoteScreen *>()) && screen->isVisible() &&
                                     screen->state()->view(),
                                 10000);
        auto *page = static_cast<FakeWebView *>(screen->state()->view());
        page->results.insert(_QuoteScreenState::unsavedItemsScript(), unsaved);
        const auto leave = [&] {
            if (way == u"Fechar"_s)
                QTest::mouseClick(screen->findChild<QPushButton *>(u"quote-close"_s), Qt::LeftButton);
            else
                QTest::keyClick(screen, Qt::Key_Escape);
        };
        if (!unsaved) {
            leave();
            QTRY_VERIFY_WITH_TIMEOUT(!screen || !screen->isVisible(), 5000);
            QVERIFY(!leaveQuestion());
            return;
        }
        leave();
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = leaveQuestion()), 5000);
        QCOMPARE(box->objectName(), u"quote-leave-question"_s);
        QCOMPARE(box->text(), vlTr(u"Existem alterações por gravar. Continuar sem as guardar?"_s));
        QCOMPARE(box->defaultButton(), answer(box, false));
        QTest::mouseClick(answer(box, false), Qt::LeftButton);
        QTRY_VERIFY(!leaveQuestion());
        QTest::qWait(50);
        QVERIFY(screen && screen->isVisible());

        leave();
        QTRY_VERIFY_WITH_TIMEOUT((box = leaveQuestion()), 5000);
        QTest::mouseClick(answer(box, true), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen || !screen->isVisible(), 5000);
        QVERIFY(!leaveQuestion());
    }

    // A session that ends over a changed form: the user is told that the form's changes were not
    // saved. Signing in again (the sign-in's credentials, as a company change uses them) keeps the
    // form with what was typed, and its save then goes under the new session; leaving without them
    // ends the workspace as before.
    void aSessionEndingOverAChangedForm_data()
    {
        QTest::addColumn<bool>("signInAgain");
        QTest::newRow("signs in again and saves") << true;
        QTest::newRow("signs out without the changes") << false;
    }
    void aSessionEndingOverAChangedForm()
    {
        QFETCH(bool, signInAgain);
        QPointer<QWidget> pane = openForm(Form::Customer);
        QVERIFY(pane);
        auto *form = qobject_cast<_EntityFormDialog *>(pane);
        QVERIFY(form);
        for (const auto &[key, value] : QList<std::pair<QString, QString>>{{u"Morada1"_s, u"Rua Nova"_s},
                                                                           {u"Localidade"_s, u"Lisboa"_s},
                                                                           {u"Codigo_Postal"_s, u"1100-048"_s},
                                                                           {u"Descricao_Postal"_s, u"Lisboa"_s}})
            form->state()->setText(key, value);
        QLineEdit *name = typedField(pane, Form::Customer);
        name->setFocus();
        QTest::keyClicks(name, u"Quinta do Vale"_s);
        // The back-office ends the session at the save; the next sign-in opens new sessions.
        _server->failOn(u"Entity.Create"_s, 1,
                        FakeSoapReply::rows({{{u"Erro"_s, u"1"_s},
                                              {u"Erro_Texto"_s, u"A sessão terminou. Volte a entrar."_s},
                                              {u"Codigo_Erro"_s, u"SESSION_INVALID"_s}}}));
        const QString before = company()->current().sessionId();
        QString renewed;
        for (FakeRow &row : _server->demoData().sessions) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            for (auto &field : row)
                if (field.first == u"Sessao"_s)
                    field.second = id;
            if (FakeListData::field(row, u"Empresa"_s) == company()->current().company())
                renewed = id;
        }
        tap(u"entity-form-save"_s);
        QDialog *ended = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (ended = workspace()->findChild<QDialog *>(u"session-ended-dialog"_s)) && ended->isVisible(), 10000);
        auto *told = ended->findChild<QLabel *>(u"session-ended-unsaved"_s);
        QVERIFY2(told && told->isVisible(), "the user is told that the form's changes were not saved");
        QVERIFY(told->text().startsWith(vlTr(u"As alterações do formulário aberto não foram gravadas."_s).chopped(1)));
        if (!signInAgain) {
            QTest::mouseClick(ended->findChild<QPushButton *>(u"session-ended-ok"_s), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(app()->navigator()->top(), static_cast<QWidget *>(login()), 5000);
            return;
        }
        QTest::mouseClick(ended->findChild<QPushButton *>(u"session-ended-sign-in"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace()->findChild<QDialog *>(u"session-ended-dialog"_s) ||
                                     !workspace()->findChild<QDialog *>(u"session-ended-dialog"_s)->isVisible(),
                                 10000);
        QCOMPARE(_server->requestsFor(u"Access"_s).size(), 2);
        QVERIFY(pane);
        QCOMPARE(body()->openPane(), pane.data());
        QCOMPARE(typedField(pane, Form::Customer)->text(), u"Quinta do Vale"_s);
        QCOMPARE(company()->current().sessionId(), before);
        tap(u"entity-form-save"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_server->requestsFor(u"Entity.Create"_s).size(), 2, 10000);
        QCOMPARE(_server->requestsFor(u"Entity.Create"_s).last().job.value(u"Session"_s), renewed);
        QTRY_VERIFY_WITH_TIMEOUT(!pane, 10000);
        QTRY_COMPARE(workspace()->lastMessage(), vlTr(u"Cliente criado."_s));
    }
};

QTEST_MAIN(TestLeaveForm)
#include "tst_leave_form.moc"
