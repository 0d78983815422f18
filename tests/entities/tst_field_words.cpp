// One word per field, in every language the program ships: the customer's fields as the
// workspace's customer form, the point of sale's customer form, their contact and address tables
// and their contact and address editors show them, read off the widgets a user sees. A field that
// reads two words on two of these pages fails, and so do two fields of one page that read one word.
// Fields of other records that share a Portuguese word with one of the customer's keep a word of
// their own (an article's surface is not the customer's zone, the appointment's staff member not
// the customer's contact person), and the walk's label check is proved on pages made up for it.
#include "agenda/ui/agenda_editor.h"
#include "catalogue/ui/catalog_form_dialog.h"
#include "catalogue/ui/catalog_prices_panel.h"
#include "documents/ui/document_filter_panel.h"
#include "documents/ui/document_finder_panels.h"
#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_search_model.h"
#include "entities/ui/pos_entity_form.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "entities/ui/pos_entity_tab_dialog.h"
#include "entities/ui/vl_value_list.h"
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_customer_book.h"
#include "fake_list_data.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "pos/screens/classic_payment_model.h"
#include "pos/screens/ui/classic_payment_screen.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "system/walk_labels.h"
#include "test_helpers.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_document_search_dialog.h"
#include "workspace/ui/vl_entity_tab_dialog.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_document_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_row_details.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000ee"_s;

// What a field is, whatever the page calls its server name: the test's own reading of the
// server's record, so that a page that labels a field by another table is caught.
const QHash<QString, QString> &customerMeanings()
{
    static const QHash<QString, QString> map{
        {u"Entidade"_s, u"customer number"_s},
        {u"Nome"_s, u"customer name"_s},
        {u"Alias"_s, u"trade name"_s},
        {u"Contribuinte"_s, u"tax number"_s},
        {u"Pais"_s, u"country"_s},
        {u"Actividade"_s, u"activity"_s},
        {u"Tipo_Entidade"_s, u"customer type"_s},
        {u"Cor"_s, u"colour"_s},
        {u"Activo"_s, u"active"_s},
        {u"Privado"_s, u"private"_s},
        {u"Suframa"_s, u"identity document"_s},
        {u"Nome_Contacto"_s, u"contact person"_s},
        {u"Telefone"_s, u"phone"_s},
        {u"Telemovel"_s, u"mobile"_s},
        {u"Fax"_s, u"fax"_s},
        {u"E_Mail"_s, u"e-mail"_s},
        {u"Morada1"_s, u"street"_s},
        {u"Numero"_s, u"door number"_s},
        {u"Morada2"_s, u"address complement"_s},
        {u"Localidade"_s, u"locality"_s},
        {u"Estado"_s, u"region"_s},
        {u"Municipio"_s, u"municipality"_s},
        {u"Inscricao_Estadual"_s, u"state registration"_s},
        {u"IE"_s, u"state registration"_s},
        {u"Inscricao_Municipal"_s, u"municipal registration"_s},
        {u"Numero_Estadual"_s, u"municipal registration"_s},
        {u"Codigo_Postal"_s, u"postal code"_s},
        {u"Descricao_Postal"_s, u"postal town"_s},
        {u"Tipo_Preco"_s, u"price type"_s},
        {u"Prazo_Pagamento"_s, u"payment term"_s},
        {u"Desconto1"_s, u"discount 1"_s},
        {u"Desconto2"_s, u"discount 2"_s},
        {u"Codigo_Iva_Empresa"_s, u"company VAT"_s},
        {u"Zona"_s, u"zone"_s},
        {u"Codigo_Regime_Tributario"_s, u"tax regime"_s},
        {u"Limite_Credito"_s, u"credit limit"_s},
        {u"Observacoes"_s, u"notes"_s},
    };
    return map;
}

const QHash<QString, QString> &contactMeanings()
{
    static const QHash<QString, QString> map{
        {u"Entidade"_s, u"customer number"_s},
        {u"Contacto"_s, u"contact number"_s},
        {u"Codigo_Contacto"_s, u"contact number"_s},
        {u"Nome"_s, u"contact name"_s},
        {u"Nome_Contacto"_s, u"contact name"_s},
        {u"Observacoes"_s, u"notes"_s},
        {u"Data"_s, u"date"_s},
        {u"Sistema"_s, u"system row"_s},
    };
    return map;
}

const QHash<QString, QString> &addressMeanings()
{
    static const QHash<QString, QString> map{
        {u"Entidade"_s, u"customer number"_s},
        {u"Codigo_Morada"_s, u"address number"_s},
        {u"Morada"_s, u"street"_s},
        {u"Morada1"_s, u"street"_s},
        {u"Numero"_s, u"door number"_s},
        {u"Morada2"_s, u"address complement"_s},
        {u"Localidade"_s, u"locality"_s},
        {u"Pais"_s, u"country"_s},
        {u"Pais_Descricao"_s, u"country"_s},
        {u"Estado"_s, u"region"_s},
        {u"Municipio"_s, u"municipality"_s},
        {u"Codigo_Postal"_s, u"postal code"_s},
        {u"Descricao_Postal"_s, u"postal town"_s},
        {u"Contribuinte"_s, u"tax number"_s},
        {u"Vendedor"_s, u"seller"_s},
        {u"Correspondencia"_s, u"mailing"_s},
        {u"Data"_s, u"date"_s},
        {u"Sistema"_s, u"system row"_s},
    };
    return map;
}

// With VELMORA_FIELD_WORDS_PICTURES set, each page is also saved there as a picture, to be
// looked at in its language.
void shoot(const QString &page, QWidget *widget)
{
    const QString folder = qEnvironmentVariable("VELMORA_FIELD_WORDS_PICTURES");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    QString name = VlTranslations::code() + u'-' + page;
    name.replace(u", "_s, u"-"_s).replace(u' ', u'-');
    widget->grab().save(folder + u'/' + name + u".png"_s);
}

// One page's labels: field meaning -> the words it reads there.
struct Page
{
    QString name;
    QList<QPair<QString, QString>> labels; // meaning, word
};

// A label as a reader takes it: without the required mark and the sort arrows.
QString word(QString text)
{
    text = text.trimmed();
    for (const QString &tail : {u"*"_s, u"\u2191"_s, u"\u2193"_s, u"\u21c5"_s, u"▲"_s, u"▼"_s})
        if (text.endsWith(tail))
            text = text.chopped(tail.size()).trimmed();
    return text;
}

// The server name behind a control, by the names the pages give their controls.
QString keyOf(const QWidget *control)
{
    if (!control)
        return {};
    const QVariant entityKey = control->property("entityKey");
    if (entityKey.isValid())
        return entityKey.toString();
    const QString name = control->objectName();
    static const QHash<QString, QString> fixed{{u"entity-type"_s, u"Tipo_Entidade"_s},
                                               {u"entity-type-fixed"_s, u"Tipo_Entidade"_s},
                                               {u"entity-colour"_s, u"Cor"_s},
                                               {u"entity-active"_s, u"Activo"_s},
                                               {u"entity-private"_s, u"Privado"_s}};
    if (fixed.contains(name))
        return fixed.value(name);
    for (const QString &prefix :
         {u"entity-tab-field-"_s, u"entity-field-"_s, u"tab-field-"_s, u"field-"_s, u"lookup-"_s})
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    return {};
}

// Every field caption of a page: labels with a buddy, check boxes and value lists.
Page captionsOf(const QString &name, const QWidget *page, const QHash<QString, QString> &meanings)
{
    Page result{name, {}};
    // A field outside the customer's own (an address's EDI code, its latitude) still may not
    // share its page's words: it is named by its server name.
    const auto add = [&](const QString &key, const QString &text) {
        if (!key.isEmpty() && !word(text).isEmpty())
            result.labels.append({meanings.value(key, name + u": "_s + key), word(text)});
    };
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->buddy() && !qobject_cast<VlValueList *>(label->buddy()))
            add(keyOf(label->buddy()), label->text());
    for (const QCheckBox *box : page->findChildren<QCheckBox *>())
        add(keyOf(box), box->text());
    for (const VlValueList *list : page->findChildren<VlValueList *>()) {
        const QList<QLabel *> own = list->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        if (!own.isEmpty())
            add(keyOf(list), own.first()->text());
    }
    return result;
}

// The headings of a sub-record table, by the row keys of its columns.
Page headingsOf(const QString &name, const QTableWidget *table, int tab, const QHash<QString, QString> &meanings)
{
    Page result{name, {}};
    const QList<PosVlColumn> &columns = PosEntityFormModel::columns(tab);
    for (int c = 0; c < table->columnCount() && c < columns.size(); ++c) {
        const QTableWidgetItem *item = table->horizontalHeaderItem(c);
        const QString key = columns.at(c).keys.value(0);
        // "#" is the table's mark for the row's own number, not a word.
        if (item && item->text() != u"#"_s && meanings.contains(key))
            result.labels.append({meanings.value(key), word(item->text())});
    }
    return result;
}

// The faults of one language's pages: a field under two words, two fields under one word.
QStringList faultsOf(const QList<Page> &pages)
{
    QStringList faults;
    QMap<QString, QMap<QString, QStringList>> wordsOfField; // meaning -> word -> pages
    for (const Page &page : pages) {
        QHash<QString, QString> fieldOfWord;
        for (const auto &[meaning, text] : page.labels) {
            wordsOfField[meaning][text].append(page.name);
            const QString folded = text.toCaseFolded();
            if (fieldOfWord.contains(folded) && fieldOfWord.value(folded) != meaning)
                faults << u"%1: \"%2\" names both %3 and %4"_s.arg(page.name, text, fieldOfWord.value(folded), meaning);
            fieldOfWord.insert(folded, meaning);
        }
    }
    for (auto field = wordsOfField.cbegin(); field != wordsOfField.cend(); ++field)
        if (field->size() > 1) {
            QStringList readings;
            for (auto it = field->cbegin(); it != field->cend(); ++it)
                readings << u"\"%1\" (%2)"_s.arg(it.key(), it->join(u", "_s));
            faults << u"%1 reads %2"_s.arg(field.key(), readings.join(u" and "_s));
        }
    return faults;
}

// The word a page shows for a meaning, empty when it shows none.
QString wordOf(const QList<Page> &pages, const QString &page, const QString &meaning)
{
    for (const Page &each : pages)
        if (each.name == page)
            for (const auto &[shown, text] : each.labels)
                if (shown == meaning)
                    return text;
    return {};
}

// The layout that holds a control, within a layout and the layouts it holds.
QLayout *holding(QLayout *layout, const QWidget *control)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == control)
            return layout;
        if (QLayout *inner = holding(item->layout(), control))
            return inner;
    }
    return nullptr;
}

// The caption over a control of a form: the label that opens the control's own box.
QString captionOver(const QWidget *control)
{
    QLayout *own = control && control->parentWidget() ? holding(control->parentWidget()->layout(), control) : nullptr;
    for (int i = 0; own && i < own->count(); ++i)
        if (const auto *caption = qobject_cast<const QLabel *>(own->itemAt(i)->widget()))
            return word(caption->text());
    return {};
}

// The title a page draws over a field, found as a user finds it: the label just above the field,
// over its left edge (the point of sale's payment page places its titles, not lays them out).
QString titleAbove(const QWidget *field)
{
    if (!field || !field->parentWidget())
        return {};
    const QRect box = field->geometry();
    const QLabel *best = nullptr;
    for (const QLabel *label : field->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QRect at = label->geometry();
        if (!label->isVisible() || label->text().isEmpty() || at.bottom() > box.top() || at.bottom() < box.top() - 40 ||
            at.right() < box.left() || at.left() > box.right())
            continue;
        if (!best || at.bottom() > best->geometry().bottom())
            best = label;
    }
    return best ? word(best->text()) : QString();
}

} // namespace

class TestFieldWords : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakeComponents _fakes{};
    FakePlatform _platform{};
    std::unique_ptr<FakeListData::CustomerBook> _book;
    VelmoraService *_service = nullptr;

    GlobalData posSession() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    static VelmoraSession workspaceSession()
    {
        return VelmoraSession::fromRow(
            {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, u"PT"_s}},
            u"demo"_s);
    }

    // The point of sale's customer form: its main tab, both tables and both row editors.
    QList<Page> pointOfSalePages()
    {
        QList<Page> pages;
        PosEntitySearchScreen screen(posSession());
        screen.resize(1280, 800);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        PosEntityForm *formWidget = screen.form();
        if (!formWidget)
            return pages;
        PosEntityFormModel *form = formWidget->model();
        (void)QTest::qWaitFor([form] { return !form->loadingLookups(); }, 5000);
        pages << captionsOf(u"point of sale, main tab"_s, formWidget, customerMeanings());
        shoot(pages.last().name, &screen);
        for (const int tab : {1, 2}) {
            form->_selectTab(tab);
            (void)QTest::qWaitFor([form, tab] { return form->tabRows(tab).has_value(); }, 5000);
            const VelmoraRows rows = form->tabRows(tab).value_or(VelmoraRows());
            QTableWidget *table = formWidget->findChild<QTableWidget *>();
            if (table) {
                QCoreApplication::processEvents();
                pages << headingsOf(tab == 1 ? u"point of sale, contacts table"_s : u"point of sale, addresses table"_s,
                                    table, tab, tab == 1 ? contactMeanings() : addressMeanings());
                shoot(pages.last().name, &screen);
            }
            auto opening = formWidget->_openTabDialog(tab, rows.value(0));
            PosEntityTabDialog *dialog = nullptr;
            (void)QTest::qWaitFor(
                [&] { return (dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr; }, 5000);
            if (dialog) {
                pages << captionsOf(tab == 1 ? u"point of sale, contact editor"_s : u"point of sale, address editor"_s,
                                    dialog, tab == 1 ? contactMeanings() : addressMeanings());
                shoot(pages.last().name, dialog);
                dialog->reject();
            }
            vlRun(std::move(opening));
        }
        return pages;
    }

    // The workspace's customer list and customer form: its main tab and both row editors.
    QList<Page> workspacePages()
    {
        QList<Page> pages;
        std::unique_ptr<VlWorkspaceListBody> body(
            makeWorkspaceListBody(VlModule::Customers, _service, workspaceSession()));
        body->resize(1280, 800);
        body->show();
        (void)QTest::qWaitFor([&body] { return !body->loader()->loading(); }, 5000);
        if (auto *list = body->findChild<VlCustomerList *>()) {
            Page heading{u"workspace, customer list"_s, {}};
            static const QHash<QString, QString> sortKeys{{u"entity-sort-code"_s, u"Entidade"_s},
                                                          {u"entity-sort-name"_s, u"Nome"_s},
                                                          {u"entity-sort-tax"_s, u"Contribuinte"_s},
                                                          {u"entity-sort-address"_s, u"Morada1"_s}};
            for (const QPushButton *header : list->findChildren<QPushButton *>())
                if (sortKeys.contains(header->objectName()))
                    heading.labels.append(
                        {customerMeanings().value(sortKeys.value(header->objectName())), word(header->text())});
            pages << heading;
            shoot(heading.name, body.get());
        }
        vlRun(body->records()->_openEntity(VlRow{{u"Codigo"_s, u"4"_s}}));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        if (!form)
            return pages;
        (void)QTest::qWaitFor([form] { return !form->state()->lookupsLoading(); }, 5000);
        pages << captionsOf(u"workspace, customer form"_s, form, customerMeanings());
        shoot(pages.last().name, form);
        for (const int tab : {1, 2}) {
            form->state()->_selectTab(tab);
            (void)QTest::qWaitFor([form, tab] { return form->state()->tabRows(tab).has_value(); }, 5000);
            // An address of the tab when it has one, else a new row (a tap on a contact picks it).
            if (tab == 2 && !form->state()->tabRows(tab).value_or(VlRows()).isEmpty())
                form->tapRow(tab, 0);
            else if (auto *newRow = form->findChild<QPushButton *>(u"entity-tab-new-row"_s))
                newRow->click();
            _VlEntityTabDialog *dialog = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    dialog = form->findChild<_VlEntityTabDialog *>();
                    return dialog && dialog->isVisible();
                },
                5000);
            if (!dialog)
                continue;
            QCoreApplication::processEvents();
            pages << captionsOf(tab == 1 ? u"workspace, contact editor"_s : u"workspace, address editor"_s, dialog,
                                tab == 1 ? contactMeanings() : addressMeanings());
            shoot(pages.last().name, dialog);
            QPointer<_VlEntityTabDialog> closing(dialog);
            dialog->reject();
            (void)QTest::qWaitFor([&closing] { return !closing || !closing->isVisible(); }, 5000);
        }
        return pages;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(PosTestFixture::start(_server));
        _fakes = installFakeComponents();
        _platform = FakePlatform::install();
        VlRecordFormFactories::setEntityForm([](const VlEntityFormArgs &args) { return new _EntityFormDialog(args); });
        installDocumentFinderPanels();
        FakeListData::install(_server);
        _book = std::make_unique<FakeListData::CustomerBook>(FakeListData::customers());
        FakeListData::installCustomerRecords(_server, *_book);
        _service = new VelmoraService(this);
        _service->setUri(QUrl(_server.serviceUrl()));
        VlTimings::current().posRequest = std::chrono::milliseconds(3000);
    }

    void cleanupTestCase()
    {
        VlRecordFormFactories::clear();
        PosLocaleController::followDevice();
        PosTranslationAssets::clear();
        VlTranslations::clear();
    }

    void oneWordPerFieldOnEveryPage_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void oneWordPerFieldOnEveryPage()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        const QList<Page> pages = pointOfSalePages() + workspacePages();
        // Every page was seen, each with the fields it is known to show.
        QStringList seen;
        for (const Page &page : pages)
            seen << page.name;
        const QStringList expected{
            u"point of sale, main tab"_s,        u"point of sale, contacts table"_s, u"point of sale, contact editor"_s,
            u"point of sale, addresses table"_s, u"point of sale, address editor"_s, u"workspace, customer list"_s,
            u"workspace, customer form"_s,       u"workspace, contact editor"_s,     u"workspace, address editor"_s};
        QVERIFY2(seen == expected, qPrintable(seen.join(u"; "_s)));
        for (const Page &page : pages)
            QVERIFY2(page.labels.size() >= 2, qPrintable(page.name));
        const QStringList faults = faultsOf(pages);
        QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));
    }

    // The customer's zone and an article's surface share the Portuguese word "Área", but not their
    // meaning: translating one never renames the other, so the languages that word them apart show
    // each its own word (in pt, pt-BR and en both read "Área" / "Area").
    void theZoneIsNotTheSurface_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            if (code != u"pt-PT"_s && code != u"pt-BR"_s && code != u"en-GB"_s)
                QTest::newRow(qPrintable(code)) << code;
    }
    void theZoneIsNotTheSurface()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        const QString zone = wordOf(workspacePages(), u"workspace, customer form"_s, u"zone"_s);
        CatalogFormInputs inputs;
        inputs.isNew = true;
        inputs.companyCountry = u"PT"_s;
        inputs.query = [](QString, QString) -> QCoro::Task<VlRows> { co_return VlRows{}; };
        CatalogFormDialog article(std::move(inputs));
        // Its sections take their places once the form has a width.
        article.resize(1280, 800);
        article.show();
        QCoreApplication::processEvents();
        const QString surface = captionOver(article.findChild<QLineEdit *>(u"catalog-field-Area"_s));
        QVERIFY2(!zone.isEmpty() && !surface.isEmpty(), qPrintable(zone + u" | "_s + surface));
        QVERIFY2(zone != surface, qPrintable(u"the article's surface reads the customer's zone \"%1\""_s.arg(zone)));
    }

    // The appointment's staff member and the customer's contact person are two people: no language
    // gives them one word (French had "Interlocuteur" for both).
    void theStaffMemberIsNotTheContactPerson_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void theStaffMemberIsNotTheContactPerson()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        const QString contactPerson = wordOf(workspacePages(), u"workspace, customer form"_s, u"contact person"_s);
        _AgendaEditor editor(_service, VelmoraSession(), {}, std::nullopt, QDateTime(QDate(2027, 1, 27), QTime(9, 0)));
        const QString staff = captionOver(editor.findChild<QComboBox *>(u"agenda-editor-choice-Atendente"_s));
        QVERIFY2(!contactPerson.isEmpty() && !staff.isEmpty(), qPrintable(contactPerson + u" | "_s + staff));
        QVERIFY2(contactPerson.toCaseFolded() != staff.toCaseFolded(),
                 qPrintable(u"\"%1\" names both the staff member and the contact person"_s.arg(staff)));
    }

    // A customer form's heading and its key name one action ("edit customer", "create customer"):
    // one label, on the point of sale's form and on the workspace's (German had "Kunde bearbeiten"
    // over "Kunde ändern").
    void oneActionOneLabel_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void oneActionOneLabel()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        {
            PosEntitySearchScreen screen(posSession());
            vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
            PosEntityForm *form = screen.form();
            QVERIFY(form);
            const auto *title = form->findChild<QLabel *>(u"entity-form-title"_s);
            const auto *save = form->findChild<QPushButton *>(u"entity-form-save"_s);
            QVERIFY(title && save);
            QCOMPARE(WalkLabels::word(save->text()), WalkLabels::word(title->text()));
        }
        std::unique_ptr<VlWorkspaceListBody> body(
            makeWorkspaceListBody(VlModule::Customers, _service, workspaceSession()));
        (void)QTest::qWaitFor([&body] { return !body->loader()->loading(); }, 5000);
        vlRun(body->records()->_openEntity(VlRow{{u"Codigo"_s, u"4"_s}}));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        QVERIFY(form);
        const auto *mode = form->findChild<QLabel *>(u"entity-form-mode"_s);
        const auto *save = form->findChild<QPushButton *>(u"entity-form-save"_s);
        QVERIFY(mode && save);
        QCOMPARE(WalkLabels::word(save->text()), WalkLabels::word(mode->text()));
    }

    // A record is named by what it is: a supplier's form, its heading, its key and its saved
    // message read the supplier's word, a customer's the customer's, a record of another type the
    // word for a business partner; on the workspace's form and on the till's (a supplier opened as
    // "Kunde ändern" and saved as "Kunde geändert.").
    void aRecordIsNamedByWhatItIs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("type");
        for (const QString &code : vlShippedLanguages())
            for (const char *type : {"C", "S", "O"})
                QTest::addRow("%s, %s", qPrintable(code), type) << code << QString::fromLatin1(type);
    }
    void aRecordIsNamedByWhatItIs()
    {
        QFETCH(QString, language);
        QFETCH(QString, type);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        const QString number =
            QHash<QString, QString>{{u"C"_s, u"971"_s}, {u"S"_s, u"972"_s}, {u"O"_s, u"973"_s}}.value(type);
        if (!_book->find(number))
            _book->append({{u"Codigo"_s, number},
                           {u"Entidade"_s, number},
                           {u"Nome"_s, u"Torrefação Atlântica "_s + number},
                           {u"Tipo_Entidade"_s, type},
                           {u"Morada1"_s, u"Rua do Cais"_s},
                           {u"Localidade"_s, u"Porto"_s},
                           {u"Codigo_Postal"_s, u"4000-065"_s},
                           {u"Descricao_Postal"_s, u"Porto"_s},
                           {u"Pais"_s, u"PT"_s},
                           {u"Activo"_s, u"1"_s}});
        const VlParty party = vlPartyOfType(type);
        const QString edit = vlActionLabel(vlEditAction(party));
        const QString saved = vlTr(vlPartySource(VlPartyMessage::Updated, party));
        if (language == u"de-DE"_s) {
            // German says it as a German business user expects.
            const QHash<QString, QPair<QString, QString>> german{
                {u"C"_s, {u"Kunde ändern"_s, u"Kunde geändert."_s}},
                {u"S"_s, {u"Lieferant ändern"_s, u"Lieferant geändert."_s}},
                {u"O"_s, {u"Geschäftspartner ändern"_s, u"Geschäftspartner geändert."_s}}};
            QCOMPARE(edit, german.value(type).first);
            QCOMPARE(saved, german.value(type).second);
        }
        std::unique_ptr<VlWorkspaceListBody> body(
            makeWorkspaceListBody(VlModule::Customers, _service, workspaceSession()));
        (void)QTest::qWaitFor([&body] { return !body->loader()->loading(); }, 5000);
        vlRun(body->records()->_openEntity(VlRow{{u"Codigo"_s, number}}));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        QVERIFY(form);
        QCOMPARE(WalkLabels::word(form->findChild<QLabel *>(u"entity-form-mode"_s)->text()), edit);
        QCOMPARE(WalkLabels::word(form->findChild<QPushButton *>(u"entity-form-save"_s)->text()), edit);
        QSignalSpy messages(body->records(), &VlRecordHost::messageRequested);
        vlRun(form->state()->_save());
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
        QCOMPARE(messages.last().value(0).toString(), saved);

        PosEntitySearchScreen screen(posSession());
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, number}}));
        PosEntityForm *till = screen.form();
        QVERIFY(till);
        QTRY_COMPARE(WalkLabels::word(till->findChild<QLabel *>(u"entity-form-title"_s)->text()), edit);
        QCOMPARE(WalkLabels::word(till->findChild<QPushButton *>(u"entity-form-save"_s)->text()), edit);
        QCOMPARE(PosEntityFormModel::partyText(VlPartyMessage::SaveFailed, party),
                 vlTr(vlPartySource(VlPartyMessage::SaveFailed, party)));
    }

    // Back and the previous page are two actions: the article form's price tab, which offers both,
    // gives them two words (German had "Zurück" for both).
    void backIsNotThePreviousPage_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void backIsNotThePreviousPage()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        CatalogFormInputs inputs;
        inputs.isNew = true;
        inputs.companyCountry = u"PT"_s;
        inputs.query = [](QString, QString) -> QCoro::Task<VlRows> { co_return VlRows{}; };
        CatalogFormDialog article(std::move(inputs));
        const auto *back = article.findChild<QPushButton *>(u"catalog-back"_s);
        auto *prices = article.findChild<CatalogPricesPanel *>();
        QVERIFY(back && prices);
        const QString backWord = WalkLabels::word(back->text()).toCaseFolded();
        for (const QPushButton *key : prices->findChildren<QPushButton *>())
            QVERIFY2(WalkLabels::word(key->text()).toCaseFolded() != backWord,
                     qPrintable(u"\"%1\" reads as the back key"_s.arg(key->text())));
    }

    // A row's details (the read-only pane of a delivery, debt or receipt row; the details dialog)
    // name the customer's fields by the words the customer form gives them: the customer number,
    // the trade name, the tax number and the country (they read "Entidade", "Nome abreviado" and
    // "Contribuinte" beside the form's own words).
    void detailsReadTheFormsWords_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void detailsReadTheFormsWords()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        const QList<Page> pages = workspacePages();
        const auto form = [&pages](const QString &meaning) {
            return wordOf(pages, u"workspace, customer form"_s, meaning);
        };
        QCOMPARE(VlRowDetails::paneLabel(u"Entidade"_s), form(u"customer number"_s));
        QCOMPARE(VlRowDetails::dialogLabel(u"Entidade"_s), form(u"customer number"_s));
        QCOMPARE(VlRowDetails::dialogLabel(u"Alias"_s), form(u"trade name"_s));
        QCOMPARE(VlRowDetails::dialogLabel(u"Contribuinte"_s), form(u"tax number"_s));
        QCOMPARE(VlRowDetails::dialogLabel(u"Pais"_s), form(u"country"_s));
    }

    // The till's payment page asks for the customer's tax number, name and e-mail by the words
    // the till's customer form gives them (it read "Email" beside the forms' "E-mail"), and the
    // pickers of a customer, the till's and the workspace's, hint at the customer number and the
    // tax number by the forms' words (they read "Código"/"Code" beside "N.º de cliente",
    // "Kundennummer", "N° client", and "contribuinte" beside "NIF").
    void theTillAndThePickersReadTheFormsWords_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void theTillAndThePickersReadTheFormsWords()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        const QList<Page> till = pointOfSalePages();
        const QList<Page> workspace = workspacePages();
        const auto tillWord = [&till](const QString &meaning) {
            return wordOf(till, u"point of sale, main tab"_s, meaning);
        };
        const auto formWord = [&workspace](const QString &meaning) {
            return wordOf(workspace, u"workspace, customer form"_s, meaning);
        };
        QStringList faults;
        {
            ClassicPaymentScreen page(PosTestFixture::paymentInputs(posSession(), 1000));
            page.resize(970, 600);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTRY_VERIFY_WITH_TIMEOUT(!page.model()->loadingSeries(), 5000);
            QCoreApplication::processEvents();
            shoot(u"point of sale, payment"_s, &page);
            const std::pair<const char16_t *, const char16_t *> fields[] = {
                {u"payment-tax-id", u"tax number"}, {u"payment-name", u"customer name"}, {u"payment-email", u"e-mail"}};
            for (const auto &[name, meaning] : fields) {
                const QString shown = titleAbove(page.canvas()->findChild<QLineEdit *>(QString::fromUtf16(name)));
                const QString own = tillWord(QString::fromUtf16(meaning));
                if (own.isEmpty() || shown != own)
                    faults << u"payment: %1 reads \"%2\", the till's customer form \"%3\""_s.arg(
                        QString::fromUtf16(meaning), shown, own);
            }
        }
        // A hint names a field when it holds the field's word, in any case ("n.º de cliente").
        const auto hintFaults = [&faults](const QString &where, const QString &hint, const QString &number,
                                          const QString &tax) {
            for (const QString &shown : {number, tax})
                if (shown.isEmpty() || !hint.toCaseFolded().contains(shown.toCaseFolded()))
                    faults << u"%1: the hint \"%2\" does not name \"%3\""_s.arg(where, hint, shown);
        };
        {
            PosEntitySearchScreen screen(posSession());
            const auto *field = screen.findChild<QLineEdit *>(u"entity-search-field"_s);
            QVERIFY(field);
            hintFaults(u"the till's customer search"_s, field->placeholderText(), tillWord(u"customer number"_s),
                       tillWord(u"tax number"_s));
        }
        {
            std::unique_ptr<VlWorkspaceListBody> body(
                makeWorkspaceListBody(VlModule::Documents, _service, workspaceSession()));
            body->resize(1280, 800);
            body->show();
            (void)QTest::qWaitFor([&body] { return !body->loader()->loading(); }, 5000);
            auto *documents = qobject_cast<VlDocumentFilterPanel *>(body->modulePanel(VlModule::Documents));
            QVERIFY(documents && documents->filters()->pick);
            VlDocumentFilters::PickRequest request;
            request.forNewDocument = true;
            request.search = [](QString) -> QCoro::Task<VlRows> { co_return VlRows{}; };
            auto picking = documents->filters()->pick(request);
            VlDocumentSearchDialog *dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = body->findChild<VlDocumentSearchDialog *>()) && dialog->isVisible(),
                                     5000);
            hintFaults(u"the new document's customer picker"_s, dialog->queryField()->placeholderText(),
                       formWord(u"customer number"_s), formWord(u"tax number"_s));
            dialog->reject();
            vlRun(std::move(picking));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));
    }

    // Every action of the label place, in every language, as the catalogue words it: written with
    // its verb, its case variants one word, and no two actions one word (German had "bearbeiten"
    // and "ändern" for one action, "erstellen" and "anlegen" for another, "Zurück" for two).
    void everyActionReadsOneVerb_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &code : vlShippedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyActionReadsOneVerb()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        const QString code = VlTranslations::code(language);
        QList<WalkLabels::Shown> labels;
        for (const VlMeaning &meaning : vlMeanings())
            if (meaning.action)
                for (const QString &source : meaning.sources)
                    labels.append({source, WalkLabels::word(vlTr(source, VlTrOptions{code, {}})), u"catalogue"_s});
        QVERIFY(labels.size() > 10);
        const QStringList faults = WalkLabels::faults(labels, code, false);
        QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));
    }

    // The walk's label check on pages made up for it, by the sources of the label place's own
    // table: each fault it must see, and none on a page that reads one word per meaning.
    void theLabelCheckSeesEveryFault_data()
    {
        using Shown = WalkLabels::Shown;
        QTest::addColumn<QList<Shown>>("labels");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("faults");
        const QString zone = vlFieldSource(VlField::Zone);
        QTest::newRow("one meaning, two words")
            << QList<Shown>{{zone, u"Gebiet"_s, u"customer form"_s}, {zone, u"Zone"_s, u"customer list"_s}} << u"de"_s
            << QStringList{u"zone reads \"Gebiet\" (customer form) and \"Zone\" (customer list)"_s};
        const QString phone = vlFieldSource(VlField::Phone);
        const QString mobile = vlFieldSource(VlField::Mobile);
        QTest::newRow("two meanings, one word on one screen")
            << QList<Shown>{{phone, u"Telefon"_s, u"editor"_s}, {mobile, u"Telefon"_s, u"editor"_s}} << u"de"_s
            << QStringList{u"editor: \"Telefon\" names both phone and mobile"_s};
        QTest::newRow("two meanings, one word on two screens")
            << QList<Shown>{{phone, u"Telefon"_s, u"editor"_s}, {mobile, u"Telefon"_s, u"list"_s}} << u"de"_s
            << QStringList{};
        QTest::newRow("two actions, one word")
            << QList<Shown>{{vlActionSource(VlAction::Back), u"Zurück"_s, u"article"_s},
                            {vlActionSource(VlAction::PreviousPage), u"Zurück"_s, u"prices"_s}}
            << u"de"_s << QStringList{u"\"Zurück\" names the actions back and previous page"_s};
        QTest::newRow("an action not written with its verb")
            << QList<Shown>{{vlActionSource(VlAction::EditCustomer), u"Kunde bearbeiten"_s, u"customer form"_s}}
            << u"de"_s
            << QStringList{u"customer form: the action edit customer reads \"Kunde bearbeiten\", not written with its "
                           u"verb \"ändern\""_s};
        QTest::newRow("a label outside the label place")
            << QList<Shown>{{u"Coisa nenhuma"_s, u"Nichts"_s, u"form"_s}} << u"de"_s
            << QStringList{u"form: \"Nichts\" is labelled outside the label place (its source \"Coisa nenhuma\" has no "
                           u"meaning)"_s};
        QTest::newRow("one word per meaning")
            << QList<Shown>{{zone, u"Gebiet"_s, u"customer form"_s},
                            {zone, u"GEBIET"_s, u"customer list"_s},
                            {phone, u"Telefon"_s, u"customer form"_s},
                            {vlActionSource(VlAction::EditCustomer), u"Kunde ändern"_s, u"customer form"_s}}
            << u"de"_s << QStringList{};
    }
    void theLabelCheckSeesEveryFault()
    {
        QFETCH(QList<WalkLabels::Shown>, labels);
        QFETCH(QString, language);
        QFETCH(QStringList, faults);
        QCOMPARE(WalkLabels::faults(labels, language, false), faults);
    }

    // The checker itself: the faults it must see, on pages made up for it.
    void theCheckerSeesBothFaults()
    {
        const Page main{u"main"_s, {{u"locality"_s, u"Cidade"_s}, {u"municipality"_s, u"Município"_s}}};
        const Page till{u"till"_s, {{u"locality"_s, u"Bairro"_s}, {u"municipality"_s, u"Cidade"_s}}};
        const QStringList twoWords = faultsOf({main, till});
        QCOMPARE(twoWords.size(), 2);
        QVERIFY(twoWords.first().startsWith(u"locality reads \"Bairro\" (till) and \"Cidade\" (main)"_s));
        const Page sameWord{u"editor"_s, {{u"customer number"_s, u"Kontakt"_s}, {u"contact person"_s, u"Kontakt"_s}}};
        QCOMPARE(faultsOf({sameWord}),
                 QStringList{u"editor: \"Kontakt\" names both customer number and contact person"_s});
        QVERIFY(faultsOf({main, main}).isEmpty());
    }
};

QTEST_MAIN(TestFieldWords)
#include "tst_field_words.moc"
