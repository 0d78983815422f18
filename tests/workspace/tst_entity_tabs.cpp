// The customer form's sub-record tabs against the stateful fake back-office over TLS: reads kept
// until a write drops them, the row editor and its address form, the position picker's page and
// handler, the contact methods and the files (their writes: tst_entity_tab_writes).
#include "entity_tabs_fixture.h"
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_components.h"
#include "fake_customer_book.h"
#include "fake_list_data.h"
#include "language_check.h"
#include "outside_shown.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "documents/document_print.h"
#include "entities/address_location.h"
#include "entities/entity_address_rules.h"
#include "entities/ui/address_location_picker.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_document_search_dialog.h"
#include "workspace/ui/vl_entity_tab_dialog.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_entity_tab_editor.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"

#include <QScopeGuard>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

using namespace EntityTabs;

namespace {

// One text serves both refusals, the empty file and the one over the limit. It is compared word
// for word, so it must change together with the text the form shows.
const QString kFileRefused = u"Escolha um ficheiro não vazio até 25 MB."_s;

// The keys come in the order the map holds them, which is not alphabetical (Entidade, Contacto,
// Nome, ...). Tests that compare them with a list therefore check the order of the fields sent as
// well as which ones are there.
QStringList keysOf(const VelmoraFields &fields)
{
    return fields.keys();
}

// An existing address as the address tab hands it to the editor.
VelmoraFields existingAddress()
{
    // vlRow takes keys and values in turn, so each key needs its value beside it, blank ones
    // included. The address tests lean on these values: X 38.7 and Y -9.14 form a full position,
    // and Codigo_Morada is what makes the address an existing one.
    return vlRow({u"Entidade"_s,
                  u"C1"_s,
                  u"Codigo_Morada"_s,
                  u"4"_s,
                  u"Nome"_s,
                  u"Armazém"_s,
                  u"Tipo_Morada"_s,
                  u"En"_s,
                  u"Codigo"_s,
                  u""_s,
                  u"GLN"_s,
                  u""_s,
                  u"GLN_Entrega"_s,
                  u""_s,
                  u"Correspondencia"_s,
                  u"1"_s,
                  u"Morada"_s,
                  u"Rua do Ouro"_s,
                  u"Pais"_s,
                  u"PT"_s,
                  u"Vendedor_Percentagem"_s,
                  u""_s,
                  u"Comissionista_Percentagem"_s,
                  u"0"_s,
                  u"X"_s,
                  u"38.7"_s,
                  u"Y"_s,
                  u"-9.14"_s,
                  u"Data"_s,
                  u"2026-01-15"_s,
                  u"Sistema"_s,
                  u""_s});
}

// The editor gets these under the lookup _AddressCapabilities. Without that lookup fields such as
// Tipo_Morada and GLN_Entrega are locked, which the new address test below relies on.
QList<VlLookupValue> allCapabilities()
{
    return {{u"Tipo_Morada"_s, u"Tipo_Morada"_s}, {u"Codigo"_s, u"Codigo"_s}};
}

// An editor's save that keeps what it was given.
std::function<QCoro::Task<>(VelmoraFields)> keepSaved(std::optional<VelmoraFields> &saved)
{
    // The optional is captured by reference, so it must outlive the editor that holds this
    // function. While it stays empty the editor has not called its save, which is how a test tells
    // a refused row from an accepted one, even from one with no fields.
    return [&saved](VelmoraFields values) -> QCoro::Task<> {
        saved = values;
        // There is nothing to wait for; co_return is what makes the lambda a coroutine, as the
        // editor's onSave expects.
        co_return;
    };
}

// The existing address, every field editable, its save kept in saved.
VlEntityTabDialogArgs addressArgs(std::optional<VelmoraFields> &saved)
{
    // The label matters beyond the title: the editor picks its rules by it, and "Morada" brings
    // the number ranges and the sending of changed fields alone that the address tests check.
    VlEntityTabDialogArgs args;
    args.label = u"Morada"_s;
    args.fields = existingAddress();
    args.lookups.insert(u"_AddressCapabilities"_s, allCapabilities());
    args.onSave = keepSaved(saved);
    return args;
}

// A cell's text, or nothing while the table has no such cell.
QString cellText(const QTableWidget *table, int row, int column)
{
    // QTableWidget::item gives null for a row or column outside the table and for a cell never
    // set. Returning an empty text lets a QTRY_COMPARE keep polling through the moment the table
    // is empty instead of crashing on it.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// QObject has to be the first base for moc. The fixture brings the fake server, the form's window
// (body), the other fakes and the helpers openCustomer and selectTab; each test opens its own form
// or builds the state or the editor alone when it needs no window.
class TestEntityTabs : public QObject, private EntityTabsFixture
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds these four by name among the private slots of this class. The fixture's methods
    // of the same names are not slots here, so without the forwarders the fixture would never be
    // set up. The first two run once around the whole class, init and cleanup around each test and
    // each data row.
    void initTestCase() { EntityTabsFixture::initTestCase(); }
    void cleanupTestCase() { EntityTabsFixture::cleanupTestCase(); }
    void init() { EntityTabsFixture::init(); }
    void cleanup() { EntityTabsFixture::cleanup(); }

    // ---------------------------------------------------------------- reading

    void aTabIsReadOnceAndAgainAfterASuccessfulDialog()
    {
        // openCustomer may give null, and QVERIFY leaves the test before the pointer is used. The
        // customer it opens is C1, which the first query must name.
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        QCOMPARE(selectTab(form, 5).size(), 1);
        QCOMPARE(server->requestsFor(u"Entity.Variable.Query"_s).first().job.value(u"Query"_s), u"C1"_s);
        // Leaving the tab and coming back must be served from the rows kept by the first read.
        form->state()->_selectTab(0);
        form->state()->_selectTab(5);
        // A second read would come a moment later, not at once. Without this wait the count of 1
        // would hold even if a query were on its way.
        QTest::qWait(100);
        QCOMPARE(count(u"Entity.Variable.Query"_s), 1);
        QCOMPARE(form->tabTable()->rowCount(), 1);
        QCOMPARE(form->tabTable()->item(0, 0)->text(), u"Rota de entrega"_s);

        // A tap on the row opens its editor; an existing variable keeps its code.
        form->tapRow(5, 0);
        // The QPointer turns null once the dialog is destroyed, so the QTRY_VERIFY after the save
        // can wait for the closing without touching a dead object.
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        QVERIFY(dialog->editor()->locked(u"Variavel"_s));
        // The suggestions are waited for, as they may not be there yet when the dialog appears.
        QTRY_COMPARE(dialog->editor()->suggestions(),
                     (QStringList{u"Lisboa Centro"_s, u"Lisboa Oriental"_s, u"Oeiras"_s}));
        auto *value = qobject_cast<QLineEdit *>(dialog->control(u"Valor"_s));
        QVERIFY(value);
        // The value is typed into the real field and saved with a click, so the path from widget
        // to editor to server is tested, not just the editor's own methods.
        value->clear();
        QTest::keyClicks(value, u"Oeiras"_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(server->requestsFor(u"Entity.Variable.Update"_s).size(), 1);
        QCOMPARE(server->requestsFor(u"Entity.Variable.Update"_s).first().field(u"Valor"_s), u"Oeiras"_s);
        // The successful write drops the kept rows, and the tab in view is read again without the
        // user doing anything: one query from opening the tab, one after the write, two in all.
        QTRY_COMPARE(count(u"Entity.Variable.Query"_s), 2);
        // The table is emptied while the tab is read again: wait for the cell, not on it.
        QTRY_COMPARE(cellText(form->tabTable(), 0, 1), u"Oeiras"_s);
    }

    void aNewRecordOrOneWithoutCodeReadsNoTab()
    {
        // Counts the lookups of both states, which share the lambda below through args.
        int reads = 0;
        VlEntityFormArgs args;
        args.row = vlRow({u"Nome"_s, u"Sem código"_s});
        args.lookup = [&reads](QString, QString) -> QCoro::Task<VlRows> {
            ++reads;
            co_return VlRows();
        };
        _EntityFormDialogState blank(args);
        // Set back after the constructor, so that a lookup made while the state is built does not
        // count as a read of the tab.
        reads = 0;
        vlRun(blank._loadTab(2));
        // The second case has a code but is marked new: having a code is not enough for a tab to
        // be read.
        args.row = vlRow({u"Codigo"_s, u"C1"_s});
        args.isNew = true;
        _EntityFormDialogState fresh(args);
        reads = 0;
        vlRun(fresh._loadTab(2));
        vlRun(fresh._loadTab(6)); // refused by the layout whatever the record
        QCOMPARE(reads, 0);
        // A tab that was not read holds no rows at all, which is not the same as a tab read and
        // found empty.
        QVERIFY(!blank.tabRows(2) && !fresh.tabRows(2));
    }

    // The record's address is its main (system) address row: a change of that row read by the
    // addresses tab reaches the Ficha fields the user has not touched, so that saving the Ficha
    // does not write the old address back; a field the user typed in keeps what was typed.
    void theFichaFollowsTheMainAddressRow()
    {
        // No window is needed here: the state alone reads the tab and carries the row over to the
        // Ficha.
        VlEntityFormArgs args;
        args.row = vlRow({u"Codigo"_s, u"C1"_s, u"Nome"_s, u"Padaria Lisboeta"_s, u"Pais"_s, u"PT"_s, u"Morada1"_s,
                          u"Rua Augusta"_s, u"Numero"_s, u"24"_s, u"Localidade"_s, u"Lisboa"_s});
        // Reads other than that of the addresses answer with no rows, so whatever changes in the
        // Ficha can come from the address rows alone.
        args.lookup = [](QString action, QString) -> QCoro::Task<VlRows> {
            if (action != u"Entity.Address.Query"_s)
                co_return VlRows();
            // The main row, the one with Sistema "1", is put second on purpose. Code that took the
            // first row would show "Rua do Ouro" and fail.
            co_return VlRows{vlRow({u"Codigo_Morada"_s, u"4"_s, u"Morada"_s, u"Rua do Ouro"_s, u"Localidade"_s,
                                    u"Lisboa"_s, u"Sistema"_s, u"0"_s}),
                             vlRow({u"Codigo_Morada"_s, u"1"_s, u"Morada"_s, u"Rua Augusta Nova"_s, u"Numero"_s,
                                    u"26"_s, u"Localidade"_s, u"Porto"_s, u"Sistema"_s, u"1"_s})};
        };
        _EntityFormDialogState untouched(args);
        vlRun(untouched._loadTab(2));
        QCOMPARE(untouched.text(u"Morada1"_s), u"Rua Augusta Nova"_s);
        QCOMPARE(untouched.text(u"Numero"_s), u"26"_s);
        QCOMPARE(untouched.text(u"Localidade"_s), u"Porto"_s);
        // The value to be saved must follow too, under the name the write uses: the field Morada1
        // goes out as Address.
        QCOMPARE(untouched._values().value(u"Address"_s), u"Rua Augusta Nova"_s);
        // What the server holds is nothing to lose.
        QVERIFY(!untouched.hasUnsavedChanges());

        _EntityFormDialogState typed(args);
        // Typed before the tab is read, as the order decides the case: by the time the main row
        // brings "Porto", Localidade is already the user's. Morada1 was not touched and still
        // takes the new street.
        typed.setText(u"Localidade"_s, u"Sintra"_s);
        vlRun(typed._loadTab(2));
        QCOMPARE(typed.text(u"Morada1"_s), u"Rua Augusta Nova"_s);
        QCOMPARE(typed.text(u"Localidade"_s), u"Sintra"_s);
        // "Sintra" is still the user's own change, so the form must go on warning about it after
        // the read.
        QVERIFY(typed.hasUnsavedChanges());
    }

    void cellsShowDescriptionsBulletsAndFlags_data()
    {
        // The column is found by its Portuguese label, and row is a flat list of key and value as
        // vlRow takes it. A row need hold just the keys its column reads.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("country described") << 2 << u"País"_s << QStringList{u"Pais"_s, u"ES"_s} << u"Espanha"_s;
        // An unknown code says that it has no description, while a code of spaces alone counts as
        // no code and leaves the cell empty.
        QTest::newRow("country unknown") << 2 << u"País"_s << QStringList{u"Pais"_s, u"ZZ"_s} << u"Sem descrição"_s;
        QTest::newRow("country blank") << 2 << u"País"_s << QStringList{u"Pais"_s, u" "_s} << QString();
        // The row has no password at all and still shows eight bullets: the cell tells neither
        // whether there is one nor how long it is.
        QTest::newRow("password") << 7 << u"Palavra-passe"_s << QStringList{u"User"_s, u"ana"_s} << u"••••••••"_s;
        QTest::newRow("active sim") << 7 << u"Ativo"_s << QStringList{u"Activo"_s, u"SIM"_s} << u"Sim"_s;
        QTest::newRow("mail no") << 2 << u"Correspondência"_s << QStringList{u"Correspondencia"_s, u"0"_s} << u"Não"_s;
        // The spaces go and the point becomes the comma of pt-PT: " 1.20 " shows as "1,20".
        QTest::newRow("price trimmed") << 8 << u"Valor"_s << QStringList{u"Preco"_s, u" 1.20 "_s} << u"1,20"_s;
    }
    void cellsShowDescriptionsBulletsAndFlags()
    {
        QFETCH(int, tab);
        QFETCH(QString, column);
        QFETCH(QStringList, row);
        QFETCH(QString, shown);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        // The row goes straight to cellText, so the tab need not be selected. The loop returns at
        // the first matching label, and QFAIL is reached when a label was renamed or removed, so
        // that such a row cannot pass without comparing anything.
        for (const PosVlColumn &each : _EntityFormDialogState::_tableColumns(tab))
            if (each.label == column) {
                QCOMPARE(form->state()->cellText(tab, each, vlRow(row)), shown);
                return;
            }
        QFAIL("no such column");
    }

    // The prices tab shows its amounts and quantities in the number format of the interface
    // language, exactly as the server wrote them (their own decimals, at least two for money);
    // a text that is no number shows as it came.
    void pricesFollowTheLanguagesNumberFormat_data()
    {
        // Each row names its own language, since the same value must come out differently: 0.65
        // becomes "0,65" in Italian, and "0,65" becomes "0.65" in English. Both the point and the
        // comma are read as the decimal sign.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("it value") << u"it-IT"_s << u"Valor"_s << u"0.65"_s << u"0,65"_s;
        QTest::newRow("en value with a comma") << u"en-GB"_s << u"Valor"_s << u"0,65"_s << u"0.65"_s;
        QTest::newRow("de grouped, two decimals") << u"de-DE"_s << u"Valor"_s << u"1234.5"_s << u"1.234,50"_s;
        // Money has at least two decimals, not exactly two: 0.6543 keeps its four, 1234.5 is
        // filled up to "1.234,50", and 12.5000 loses the zeros beyond the second decimal.
        QTest::newRow("en four decimals kept") << u"en-GB"_s << u"Valor"_s << u"0.6543"_s << u"0.6543"_s;
        QTest::newRow("de trailing zeros") << u"de-DE"_s << u"Valor"_s << u"12.5000"_s << u"12,50"_s;
        QTest::newRow("de negative") << u"de-DE"_s << u"Valor"_s << u"-3.1"_s << u"-3,10"_s;
        QTest::newRow("fr discount") << u"fr-FR"_s << u"Desconto"_s << u"7.5"_s << u"7,50"_s;
        // Quantities have no least number of decimals: 1000 stays whole and is only grouped, and
        // "2.500" is two and a half, shown as "2,5", not two thousand five hundred.
        QTest::newRow("de quantity grouped") << u"de-DE"_s << u"Quantidade inicial"_s << u"1000"_s << u"1.000"_s;
        QTest::newRow("it quantity decimals") << u"it-IT"_s << u"Quantidade final"_s << u"2.500"_s << u"2,5"_s;
        QTest::newRow("it not a number") << u"it-IT"_s << u"Valor"_s << u"sob consulta"_s << u"sob consulta"_s;
        // A reference that looks like a number is still a text. The format goes by the column, not
        // by what the value looks like.
        QTest::newRow("it reference untouched") << u"it-IT"_s << u"Referência"_s << u"0.65"_s << u"0.65"_s;
    }
    void pricesFollowTheLanguagesNumberFormat()
    {
        QFETCH(QString, language);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // The language is set for the whole program. The guard also runs when a QCOMPARE returns
        // early, so a failing row does not leave its language to the tests after it.
        const auto back = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        PosLocaleController::useConfiguredCode(language);
        for (const PosVlColumn &each : _EntityFormDialogState::_tableColumns(8))
            if (each.label == column) {
                _EntityFormDialogState state{VlEntityFormArgs()};
                // A column lists the keys it may read from; the value goes under the first of
                // them, so the test needs no key names of its own. The state is built from empty
                // arguments, as formatting a price needs no record.
                QCOMPARE(state.cellText(8, each, vlRow({each.keys.first(), value})), shown);
                return;
            }
        QFAIL("no such column");
    }

    // The price a customer has, as the Italian table draws it.
    void pricesTableInItalian()
    {
        // The language is changed before the form is opened, so this covers the first drawing of
        // the table; the change on an open form has its own test below.
        const auto back = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        PosLocaleController::useConfiguredCode(u"it-IT"_s);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        QCOMPARE(selectTab(form, 8).size(), 1);
        QTRY_VERIFY(form->tabTable() && form->tabTable()->rowCount() == 1);
        QTableWidget *table = form->tabTable();
        QStringList cells;
        // The last column is left out: it holds the row's buttons, not a text. The discount comes
        // out as "0,00" since it is money, the quantities 1 and 99 without decimals.
        for (int c = 0; c + 1 < table->columnCount(); ++c)
            cells << table->item(0, c)->text();
        QCOMPARE(cells, (QStringList{u"CAFE"_s, u"Café"_s, u"1"_s, u"99"_s, u"0,65"_s, u"0,00"_s, u"FT"_s, QString(),
                                     u"2026-01-02"_s}));
    }

    // An open customer form speaks a newly chosen language at once, tables included, and the field
    // being typed in keeps its text, focus and cursor.
    void followsALanguageChangeAtOnce_data()
    {
        // Tab 0 is the Ficha, which has fields and no table, so it checks the field being typed
        // in; the other two check the table's headers and row buttons.
        QTest::addColumn<int>("tab");
        QTest::newRow("Ficha") << 0;
        QTest::newRow("Contactos") << 1;
        QTest::newRow("Preços") << 8;
    }
    void followsALanguageChangeAtOnce()
    {
        QFETCH(int, tab);
        const ShippedCatalogue catalogue(u"pt-PT"_s);
        QVERIFY(catalogue.loaded());
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        // QApplication::focusWidget gives nothing while no window of the program is active, so the
        // window must be active before the focus can be checked further down.
        QApplication::setActiveWindow(body.get());
        QVERIFY(QTest::qWaitForWindowActive(body.get()));
        if (tab != 0) {
            QVERIFY(!selectTab(form, tab).isEmpty());
            QTRY_VERIFY(form->tabTable() && form->tabTable()->rowCount() > 0);
        }
        // Null on the tabs with a table; the typing and its checks are skipped there.
        QLineEdit *field = tab == 0 ? form->findChild<QLineEdit *>(u"entity-field-Nome"_s) : nullptr;
        if (field) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClicks(field, u" Nova"_s);
            // The cursor goes one step back from the end, to 20 of the 21 characters of "Padaria
            // Lisboeta Nova". Setting a line edit's text moves its cursor to the end, so a cursor
            // still at 20 shows that the text was not simply set again.
            QTest::keyClick(field, Qt::Key_Left);
        }
        const int cursor = field ? field->cursorPosition() : -1;

        const LanguageCheck languages({u"pt-PT"_s, u"de-DE"_s});
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        // No event is processed in between: what shows now is what the user sees at once.
        // The choice of a list read from the server ("Cliente" as the entity type) is its data.
        const auto serverChoice = [](const QWidget *w) {
            // The choice's label is a child of its list, and the list carries the field's key in
            // the property entityKey. Keys that listOfKey knows, and Tipo_Entidade, are left out
            // of the language check; other lists must be translated.
            const QWidget *list = w->parentWidget();
            return w->objectName() == u"value-list-text"_s && list &&
                   (_EntityFormDialogState::listOfKey(list->property("entityKey").toString()) ||
                    list->property("entityKey").toString() == u"Tipo_Entidade"_s);
        };
        // Gathers the texts in the form that are not German, leaving out the server's own. They
        // are joined into the failure message, so one run shows them all.
        const QStringList foreign = languages.foreignTexts(form, u"de-DE"_s, serverChoice);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
        // The expected texts come from the catalogue by their Portuguese source, so a better
        // German translation does not break the test.
        const auto in = [](const QString &source) { return vlTr(source, {.languageCode = u"de-DE"_s, .values = {}}); };
        QCOMPARE(form->findChild<QPushButton *>(u"entity-form-save"_s)->text(), in(u"Alterar cliente"_s));
        QCOMPARE(form->findChild<QPushButton *>(u"entity-form-back"_s)->text(), in(u"Voltar"_s));
        if (tab != 0) {
            // The table's headers and its row buttons are the new language's too.
            QTableWidget *table = form->tabTable();
            // The data columns come first and in this order, so the index of a column is also that
            // of its header.
            const QList<PosVlColumn> &columns = _EntityFormDialogState::_tableColumns(tab);
            for (int c = 0; c < columns.size(); ++c)
                QCOMPARE(table->horizontalHeaderItem(c)->text(), in(columns.at(c).label));
            // The row buttons sit in the column after the last data column, hence columns.size()
            // as the index, and they are reached through VlTableFit::of rather than through the
            // table itself.
            auto *edit = VlTableFit::of(table)
                             ->cellWidget(0, int(columns.size()))
                             ->findChild<QToolButton *>(u"entity-row-edit"_s);
            QCOMPARE(edit->toolTip(), in(u"Alterar registo"_s));
        }
        if (field) {
            auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            // It must be the very same widget. A form that built its fields anew for the new
            // language would lose the focus even with the text copied over.
            QCOMPARE(focused, field);
            QCOMPARE(field->text(), u"Padaria Lisboeta Nova"_s);
            QCOMPARE(field->cursorPosition(), cursor);
            // The state has to hold the typed text as well, since it is what gets saved, not the
            // widget.
            QCOMPARE(form->state()->text(u"Nome"_s), u"Padaria Lisboeta Nova"_s);
        }
    }

    void fieldMapsFollowTheirCandidates()
    {
        // The form's country is ES, not PT, so that the new address further down shows the country
        // was taken from the form and is not a fixed default.
        VlEntityFormArgs args;
        args.row = vlRow({u"Codigo"_s, u"C1"_s, u"Pais"_s, u"ES"_s});
        _EntityFormDialogState state(args);
        // A brand row holding "brand : model" opens with the brand alone.
        const VelmoraFields brand =
            state._tabDialogFields(3, vlRow({u"Marca"_s, u"DELTA : Qool"_s, u"Codigo"_s, u"QOOL"_s}));
        QCOMPARE(brand.value(u"Marca"_s), u"DELTA"_s);
        // The code the row came with is kept apart under Original_Codigo_MM, so it is still known
        // after the user changes Codigo in the dialog.
        QCOMPARE(brand.value(u"Original_Codigo_MM"_s), u"QOOL"_s);
        // Spaces around a value stay; only spaces count as nothing, and the next candidate wins.
        const VelmoraFields contact = state._tabDialogFields(
            1, vlRow({u"Contacto"_s, u"7"_s, u"Nome"_s, u"  "_s, u"Nome_Contacto"_s, u" Rui "_s}));
        QCOMPARE(contact.value(u"Nome"_s), u" Rui "_s);
        // The row had no Observacoes, Sistema or Data, yet the fields are there: the dialog gets
        // the full set of its kind, in this order, whatever the row holds.
        QCOMPARE(keysOf(contact),
                 (QStringList{u"Entidade"_s, u"Contacto"_s, u"Nome"_s, u"Observacoes"_s, u"Sistema"_s, u"Data"_s}));
        // A new address takes the form's country and the defaults; a new access its passwords.
        const VelmoraFields address = state._tabDialogFields(2, {});
        // An empty row asks for a new address. It must have no Codigo_Morada, since that key is
        // what tells an existing address from a new one.
        QVERIFY(!address.contains(u"Codigo_Morada"_s));
        QCOMPARE(address.value(u"Pais"_s), u"ES"_s);
        QCOMPARE(address.value(u"Tipo_Morada"_s), u"Se"_s);
        QCOMPARE(address.value(u"Correspondencia"_s), u"true"_s);
        QVERIFY(state._tabDialogFields(7, {}).contains(u"Password"_s));
        // An existing access opens without password fields, so changing its other values does not
        // ask for a password. Its Activo "1" becomes "Sim", the form of the value that the list
        // offers.
        const VelmoraFields access = state._tabDialogFields(7, vlRow({u"User"_s, u"ana"_s, u"Activo"_s, u"1"_s}));
        QVERIFY(!access.contains(u"Password"_s));
        QCOMPARE(access.value(u"Activo"_s), u"Sim"_s);
        // A new price starts with 99 as its last quantity.
        QCOMPARE(state._tabDialogFields(8, {}).value(u"Fim"_s), u"99"_s);
    }

    // ---------------------------------------------------------------- the row editor

    void priceNumbersPasswordsAndRequiredFields_data()
    {
        // The label decides which rules the editor applies, and an empty error means that the row
        // is expected to be saved.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("sent");
        // Ends with the key Valor and no value: each row below adds the value first and then the
        // discount, so that keys and values pair up again.
        const QStringList price{u"Referencia"_s, u"CAFE"_s, u"Inicio"_s, u" 1 "_s, u"Fim"_s, u"99"_s, u"Valor"_s};
        // The spaces are cut and the decimal comma becomes a point: " 1 " goes out as "1" and "
        // 1,5 " as "1.5".
        QTest::newRow("price normalised")
            << u"Preço"_s << (price + QStringList{u" 1,5 "_s, u"Desconto"_s, u"0"_s}) << QString()
            << QStringList{u"Referencia"_s, u"CAFE"_s,  u"Inicio"_s, u"1"_s,        u"Fim"_s,
                           u"99"_s,         u"Valor"_s, u"1.5"_s,    u"Desconto"_s, u"0"_s};
        QTest::newRow("letters in a discount") << u"Preço"_s << (price + QStringList{u"1,5"_s, u"Desconto"_s, u"dez"_s})
                                               << u"Indique um número válido em Desconto."_s << QStringList{};
        // The level is filled in, so the differing passwords are the one thing left to refuse.
        QTest::newRow("passwords differ")
            << u"Acesso"_s << QStringList{u"User"_s, u"ana"_s,   u"Password"_s, u"a1"_s, u"ConfirmPassword"_s,
                                          u"a2"_s,   u"Nivel"_s, u"8"_s}
            << u"As palavras-passe não coincidem."_s << QStringList{};
        // Spaces alone do not fill a required field.
        QTest::newRow("required blank") << u"Contacto"_s << QStringList{u"Nome"_s, u"  "_s}
                                        << u"Preencha os campos e escolha um valor válido das listas."_s
                                        << QStringList{};
    }
    void priceNumbersPasswordsAndRequiredFields()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        QFETCH(QStringList, sent);
        VlEntityTabDialogArgs args;
        args.label = label;
        args.fields = vlRow(fields);
        std::optional<VelmoraFields> saved;
        args.onSave = keepSaved(saved);
        VlEntityTabEditor editor(args);
        // _save tells by its result whether the row was accepted. On a refusal three things go
        // together: false, an error text and no call of onSave.
        const bool done = vlRun(editor._save());
        QCOMPARE(done, error.isEmpty());
        QCOMPARE(editor.errorText().value_or(QString()), error);
        QCOMPARE(saved.has_value(), error.isEmpty());
        // The whole row is compared, so a field added, lost or left untrimmed on the way to the
        // save shows up here.
        if (saved)
            QCOMPARE(*saved, vlRow(sent));
        else if (label == u"Preço"_s)
            QCOMPARE(editor.text(u"Valor"_s), u"1.5"_s); // normalised before the field that failed
    }

    void theReferencePickerOpensAfterThreeCharacters()
    {
        VlEntityTabDialogArgs args;
        args.label = u"Preço"_s;
        args.fields = vlRow({u"Entidade"_s, u"C1"_s, u"Referencia"_s, u""_s, u"Descricao"_s, u""_s, u"Inicio"_s, u"1"_s,
                             u"Fim"_s, u"99"_s, u"Valor"_s, u"0"_s, u"Desconto"_s, u"0"_s, u"Data"_s, u""_s});
        // Descricao is hidden but still part of the row: the picker fills it along with the
        // reference.
        args.hiddenFields = {u"Entidade"_s, u"Descricao"_s, u"Data"_s};
        QStringList searched;
        // Answers every search with the same row and notes the text, so the test can tell when the
        // searching began and with what.
        args.searchReference = [&searched](QString text) -> QCoro::Task<VlRows> {
            searched.append(text);
            co_return VlRows{vlRow({u"Referencia"_s, u"GALAO"_s, u"Descricao"_s, u"Galão"_s})};
        };
        _VlEntityTabDialog dialog(args);
        dialog.show();
        auto *field = qobject_cast<QLineEdit *>(dialog.control(u"Referencia"_s));
        QVERIFY(field);
        QTest::keyClicks(field, u"ga"_s);
        // Two characters do not start the timer, so no search goes out while the text is too
        // short.
        QVERIFY(!dialog.referenceTimer()->isActive());
        // The button is held to the same three characters as typing, but says so, since the user
        // asked for the search outright.
        QTest::mouseClick(dialog.findChild<QToolButton *>(u"entity-tab-search-Referencia"_s), Qt::LeftButton);
        QCOMPARE(dialog.messageText(), u"Digite pelo menos 3 caracteres."_s);
        QTest::keyClicks(field, u"l"_s);
        QVERIFY(dialog.referenceTimer()->isActive());
        // The search waits for 300 ms, so quick typing need not send one for each key.
        QCOMPARE(dialog.referenceTimer()->interval(), 300);
        VlDocumentSearchDialog *picker = nullptr;
        // The child is looked up again at each try, because the picker does not exist until the
        // timer has run out and the search has been started.
        QTRY_VERIFY((picker = dialog.findChild<VlDocumentSearchDialog *>()) && picker->isVisible());
        QTRY_COMPARE(picker->rows().size(), 1);
        picker->tapRow(0);
        QTRY_COMPARE(dialog.editor()->text(u"Referencia"_s), u"GALAO"_s);
        QCOMPARE(dialog.editor()->text(u"Descricao"_s), u"Galão"_s);
        // The field shows the description, while the editor holds the code: "Galão" is what the
        // user reads, GALAO is what is sent.
        QCOMPARE(field->text(), u"Galão"_s);
        // The first text searched is already "gal"; nothing was asked for "g" or "ga", nor by the
        // click on the button.
        QCOMPARE(searched.first(), u"gal"_s);
    }

    // ---------------------------------------------------------------- the address form

    void addressNumbersAndTheRowSent_data()
    {
        // typed is a flat list of field and text. sent lists the keys in order and not their
        // values; for an existing address those are the two that identify it, the changed fields
        // and Data.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QStringList>("sent");
        // Latitude ends at 90 and longitude at 180. The "edges" row takes -90 and 180 exactly, so
        // the limits themselves are allowed.
        QTest::newRow("latitude 95") << QStringList{u"X"_s, u"95"_s} << false << QStringList{};
        QTest::newRow("commission 90,5") << QStringList{u"Vendedor_Percentagem"_s, u"90,5"_s} << false << QStringList{};
        QTest::newRow("commission -1") << QStringList{u"Comissionista_Percentagem"_s, u"-1"_s} << false
                                       << QStringList{};
        QTest::newRow("edges") << QStringList{u"X"_s, u"-90"_s, u"Y"_s, u"180,0"_s} << true
                               << QStringList{u"Entidade"_s, u"Codigo_Morada"_s, u"X"_s, u"Y"_s, u"Data"_s};
        QTest::newRow("only the name") << QStringList{u"Nome"_s, u"Loja"_s} << true
                                       << QStringList{u"Entidade"_s, u"Codigo_Morada"_s, u"Nome"_s, u"Data"_s};
        // "38,70" is the same number as the stored 38.7, so nothing has changed and X stays out of
        // the row. Comparing the texts would have sent it.
        QTest::newRow("same latitude typed otherwise")
            << QStringList{u"X"_s, u"38,70"_s} << true << QStringList{u"Entidade"_s, u"Codigo_Morada"_s, u"Data"_s};
        // Only Y is typed, but X goes with it: a position is sent as a pair, so the server is
        // never given one half of it.
        QTest::newRow("one half of the position")
            << QStringList{u"Y"_s, u"-9.2"_s} << true
            << QStringList{u"Entidade"_s, u"Codigo_Morada"_s, u"X"_s, u"Y"_s, u"Data"_s};
    }
    void addressNumbersAndTheRowSent()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, saves);
        QFETCH(QStringList, sent);
        std::optional<VelmoraFields> saved;
        VlEntityTabEditor editor(addressArgs(saved));
        // Steps by two through the pairs; the bound i + 1 keeps a list of odd length from being
        // read past its end.
        for (qsizetype i = 0; i + 1 < typed.size(); i += 2)
            editor.setText(typed.at(i), typed.at(i + 1));
        // The save must succeed for the accepted rows too, even where no field has really changed.
        QCOMPARE(vlRun(editor._save()), saves);
        if (!saves) {
            QCOMPARE(editor.errorText().value_or(QString()), u"Indique um número válido."_s);
            return;
        }
        QVERIFY(saved);
        QCOMPARE(keysOf(*saved), sent);
        if (typed.first() == "X"_L1 && typed.at(1) == "-90"_L1) {
            // The numbers are written anew rather than passed on as typed: "-90" becomes "-90.0"
            // and "180,0" becomes "180.0".
            QCOMPARE(saved->value(u"X"_s), u"-90.0"_s);
            QCOMPARE(saved->value(u"Y"_s), u"180.0"_s);
        }
        if (typed.first() == "Y"_L1)
            QCOMPARE(saved->value(u"X"_s), u"38.7"_s);
    }

    // Numbers go out as plain decimals, never in exponent form, which the server does not read.
    void addressNumbersGoOutAsPlainDecimals_data()
    {
        // Small values are the ones at risk: the usual short form of a double turns 0.00005 into
        // 5e-05.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("tiny latitude") << u"X"_s << u"0,00005"_s << u"0.00005"_s;
        QTest::newRow("tiny negative longitude") << u"Y"_s << u"-0.0000123"_s << u"-0.0000123"_s;
        // A whole number keeps one decimal, so 12 goes out as "12.0".
        QTest::newRow("whole commission") << u"Vendedor_Percentagem"_s << u"12"_s << u"12.0"_s;
        QTest::newRow("tiny commission") << u"Comissionista_Percentagem"_s << u"0,0001"_s << u"0.0001"_s;
    }
    void addressNumbersGoOutAsPlainDecimals()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        std::optional<VelmoraFields> saved;
        VlEntityTabEditor editor(addressArgs(saved));
        editor.setText(field, typed);
        QVERIFY(vlRun(editor._save()));
        QVERIFY(saved);
        // The text itself is compared, not the number, since the form in which it is written is
        // the point here.
        QCOMPARE(saved->value(field), sent);
    }

    void aNewAddressSendsAPairOrNoPositionAndNoClosedField()
    {
        // Without Codigo_Morada the address counts as new. The other two changes each set up a
        // field that must not be sent: X is left without its Y, and GLN has a value but is locked.
        VelmoraFields fields = existingAddress();
        fields.remove(u"Codigo_Morada"_s);
        fields.insert(u"Y"_s, QString());
        fields.insert(u"GLN"_s, u"5601234567890"_s);
        VlEntityTabDialogArgs args;
        args.label = u"Morada"_s;
        args.fields = fields;
        VlEntityTabEditor editor(args); // no capabilities: the four closable fields are locked
        QVERIFY(editor.locked(u"Tipo_Morada"_s) && editor.locked(u"GLN_Entrega"_s));
        // rowToSave is asked directly, without a save, as what matters is the row that would go
        // out.
        const VelmoraFields row = editor.rowToSave();
        // X is absent although it holds 38.7, because a new address has no stored half to complete
        // the pair. GLN is absent although it is filled in, because a locked field is not sent.
        for (const QString &key : {u"X"_s, u"Y"_s, u"Tipo_Morada"_s, u"Codigo"_s, u"GLN"_s, u"GLN_Entrega"_s})
            QVERIFY2(!row.contains(key), qPrintable(key));
        QVERIFY(row.contains(u"Vendedor_Percentagem"_s)); // empty, but a new address sends it

        _VlEntityTabDialog dialog(args);
        // The dialog is never shown, so isVisible would be false for any of its children. isHidden
        // tells whether the note itself was hidden.
        QVERIFY(!dialog.findChild<QLabel *>(u"entity-address-note"_s)->isHidden());
    }

    void aMapPositionTakesSevenDecimals()
    {
        VlEntityTabDialogArgs args;
        args.label = u"Morada"_s;
        args.fields = existingAddress();
        args.lookups.insert(u"_AddressBackend"_s, {{u"complete"_s, u"complete"_s}});
        _VlEntityTabDialog dialog(args);
        dialog.resize(900, 700);
        dialog.show();
        // The same button shows the map and, clicked again at the end of the test, hides it.
        QTest::mouseClick(dialog.mapButton(), Qt::LeftButton);
        QVERIFY(dialog.picker());
        // The fake keeps the web views it made, and the last one is the map's. It is checked
        // before use, as it may be gone.
        FakeWebView *view = fakes.webViews->last();
        QVERIFY(view);
        QCOMPARE(view->userAgent,
                 u"Nuvexa-Velmora-Pardeno/1.0 (+https://www.velmora.example; suporte@velmora.example)"_s);
        QCOMPARE(view->baseUrls.last(), QUrl(u"https://www.velmora.example/mapa/"_s));
        // The page starts at the latitude the address already has, not at a default place.
        QVERIFY(view->htmls.last().contains(u"const latitude = 38.7;"_s));
        // Stands for the page telling the program that a position was chosen. The numbers have
        // more and fewer than seven decimals on purpose: 38.72231234567 is cut to 38.7223123 and
        // -9.1393 is filled up to -9.1393000.
        QVERIFY(view->post(
            u"addressPosition"_s,
            QJsonObject{{u"kind"_s, u"vl-address-position"_s}, {u"lat"_s, 38.72231234567}, {u"lon"_s, -9.1393}}));
        QCOMPARE(dialog.editor()->text(u"X"_s), u"38.7223123"_s);
        QCOMPARE(dialog.editor()->text(u"Y"_s), u"-9.1393000"_s);
        // The visible field must follow the editor, or the user would save a position other than
        // the one on the screen.
        QCOMPARE(qobject_cast<QLineEdit *>(dialog.control(u"X"_s))->text(), u"38.7223123"_s);
        // Hiding the map drops its page.
        QTest::mouseClick(dialog.mapButton(), Qt::LeftButton);
        // Waited for, as the picker may go away only once pending events have run.
        QTRY_VERIFY(!dialog.picker());
    }

    void narrowDialogsStackTheAddressFields()
    {
        VlEntityTabDialogArgs args;
        args.label = u"Morada"_s;
        args.fields = existingAddress();
        _VlEntityTabDialog dialog(args);
        // One dialog goes through both widths, the wide one first, so the fields have to move when
        // the width shrinks and not just be placed well at the start.
        for (const int width : {900, 520}) {
            dialog.setFixedWidth(width);
            dialog.show();
            // Lets the layout settle; the positions read right after the resize could still be the
            // old ones.
            QTest::qWait(30);
            QWidget *name = dialog.findChild<QWidget *>(u"entity-tab-box-Codigo_Morada"_s);
            QWidget *vat = dialog.findChild<QWidget *>(u"entity-tab-box-Codigo"_s);
            QVERIFY(name && vat);
            // The limit of 560 applies to the width of the box around the fields, not to that of
            // the dialog, which is larger by its margins.
            const bool sideBySide = name->parentWidget()->width() >= 560;
            QCOMPARE(name->y() == vat->y(), sideBySide);
            // Makes sure that each width falls on its own side of the limit. Otherwise both could
            // end up in the same layout and the line above would check just one of the two.
            QCOMPARE(sideBySide, width == 900);
        }
    }

    // ---------------------------------------------------------------- the picker

    void thePickerPageIsFixed_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("golden");
        // The last value names the file with the expected page; the two bad positions share one,
        // as both must give the page without a position.
        QTest::newRow("position") << 38.7071 << -9.13549 << u"address_location_position"_s;
        QTest::newRow("latitude 91") << 91.0 << -9.1 << u"address_location_none"_s;
        // A NaN makes every comparison false, so a check that asks whether the latitude is below
        // -90 or above 90 would let it through.
        QTest::newRow("not a number") << qQNaN() << -9.1 << u"address_location_none"_s;
    }
    void thePickerPageIsFixed()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, golden);
        const QString html = addressLocationHtml(latitude, longitude);
        // The directory comes as a macro set by the build, so the test finds its files from
        // whatever directory it is run in.
        const QString path = QStringLiteral(VELMORA_TEST_DATA_DIR "/workspace/") + golden + u".expected.html"_s;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString expected = QString::fromUtf8(file.readAll());
        // On a difference the page made is written beside the expected one, with ".actual" added,
        // for the two to be compared. If it cannot be written the test still fails at the
        // comparison below.
        if (html != expected) {
            QFile actual(path + u".actual"_s);
            if (actual.open(QIODevice::WriteOnly))
                actual.write(html.toUtf8());
        }
        // Compared line by line, so the failure names the first line that differs instead of
        // printing two whole pages.
        QCOMPARE(html.split(u'\n'), expected.split(u'\n'));
        // A missing latitude and one out of range give the same page: half a position is no
        // position.
        QCOMPARE(addressLocationHtml(std::nullopt, 1.0), addressLocationHtml(91.0, 1.0));
        QCOMPARE(addressScriptValue(u"</script>"_s), u"\"\\u003c/script>\""_s);
    }

    void thePickerHandlerTakesOnlyPositionsInRange_data()
    {
        QTest::addColumn<QJsonValue>("message");
        QTest::addColumn<bool>("taken");
        // Takes QJsonValue rather than double, so that a row can also put a text where a number
        // belongs.
        const auto at = [](QJsonValue lat, QJsonValue lon) {
            return QJsonValue(QJsonObject{{u"kind"_s, u"vl-address-position"_s}, {u"lat"_s, lat}, {u"lon"_s, lon}});
        };
        QTest::newRow("position") << at(38.7, -9.1) << true;
        QTest::newRow("edges") << at(-90, 180) << true;
        // A number written as a text is refused, not converted, even though it would be in range.
        QTest::newRow("latitude as text") << at(u"38.7"_s, -9.1) << false;
        QTest::newRow("longitude 181") << at(38.7, 181) << false;
        QTest::newRow("latitude missing") << QJsonValue(QJsonObject{{u"lon"_s, 1}}) << false;
        // The handler must bear a message that is no object at all, be it null or a list, and not
        // just objects with wrong values.
        QTest::newRow("no argument") << QJsonValue() << false;
        QTest::newRow("a list") << QJsonValue(QJsonArray{38.7, -9.1}) << false;
    }
    void thePickerHandlerTakesOnlyPositionsInRange()
    {
        QFETCH(QJsonValue, message);
        QFETCH(bool, taken);
        QList<QPair<double, double>> positions;
        // Starts without a position, so whatever ends up in positions came from the message.
        AddressLocationPicker picker(std::nullopt, std::nullopt, [&positions](double lat, double lon) {
            positions.append({lat, lon});
        });
        FakeWebView *view = fakes.webViews->last();
        QVERIFY(view);
        // The page can reach the program through this one name and no other.
        QCOMPARE(view->handlers.keys(), QStringList{u"addressPosition"_s});
        // The post succeeds for the refused messages too: they do reach the handler, and it is the
        // handler that drops them without calling back.
        QVERIFY(view->post(u"addressPosition"_s, message));
        QCOMPARE(positions.size(), taken ? 1 : 0);
    }

    void withoutAWebViewThePickerSaysSo()
    {
        // Set before the picker is made, since the picker asks for its web view while being built.
        fakes.webViews->unavailable = true;
        AddressLocationPicker picker(38.7, -9.1, [](double, double) {});
        QVERIFY(!picker.webView());
        QCOMPARE(picker.messageText(), u"O mapa não está disponível neste dispositivo."_s);
    }

    // ---------------------------------------------------------------- contact methods

    void aLaterContactsMethodsReplaceAnEarlierOnes()
    {
        // Each reply carries the query it answers as its number, so the rows shown tell which
        // contact they belong to. The query joins the customer and the contact: "C1|A".
        server->setHandler(u"Entity.ContactMethod.Query"_s, [](const FakeSoapRequest &request) {
            const QString query = request.job.value(u"Query"_s);
            FakeSoapReply reply = FakeSoapReply::rows(
                {{{u"Tipo_Contacto"_s, u"TEL"_s}, {u"Descricao"_s, u"Telefone"_s}, {u"Numero"_s, query}}});
            if (query == "C1|A"_L1) {
                // The reply for A comes 400 ms late, so the contact chosen first is answered last.
                reply.mode = FakeSoapReply::Mode::Delay;
                reply.delayMs = 400;
            }
            return reply;
        });
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, 1);
        QCOMPARE(form->findChild<QLabel *>(u"entity-contact-methods-heading"_s)->text(),
                 u"Formas de contacto — selecione um contacto"_s);
        // A contact method belongs to a contact, so none can be added until one has been chosen.
        QVERIFY(!form->findChild<QPushButton *>(u"entity-contact-method-new"_s)->isEnabled());
        // Both selections are started before either is waited for; a QCoro task runs at once up to
        // its first wait. So B is chosen while the answer for A is still on its way.
        auto a = form->state()->_selectContact(vlRow({u"Contacto"_s, u"A"_s, u"Nome"_s, u"Ana"_s}));
        auto b = form->state()->_selectContact(vlRow({u"Contacto"_s, u"B"_s, u"Nome"_s, u"Bruno"_s}));
        vlRun(std::move(b));
        // A must be waited for as well, and last. Stopping after B would end the checks before the
        // late reply had a chance to overwrite its rows.
        vlRun(std::move(a));
        QCOMPARE(form->state()->contactMethods().size(), 1);
        // The late rows of A are dropped: the number is that of B's query, and the heading names
        // Bruno.
        QCOMPARE(form->state()->contactMethods().first().value(u"Numero"_s), u"C1|B"_s);
        QCOMPARE(form->findChild<QLabel *>(u"entity-contact-methods-heading"_s)->text(),
                 u"Formas de contacto — Bruno"_s);
        QVERIFY(form->findChild<QPushButton *>(u"entity-contact-method-new"_s)->isEnabled());
        QTRY_COMPARE(form->methodsTable()->rowCount(), 1);
        QCOMPARE(form->methodsTable()->item(0, 1)->text(), u"C1|B"_s);
    }

    // The heading names the contact chosen: its name is the server's, a line isolated inside the
    // program's sentence and fitted to the heading's width with "…".
    void theContactHeadingHoldsTheServersName_data()
    {
        // Besides a long ordinary name the rows take difficult texts from FakeHostile by their
        // slug, among them one that cannot be broken into words and one that overrides the writing
        // direction.
        QTest::addColumn<QString>("name");
        QTest::newRow("a long ordinary name")
            << u"Ana Maria da Conceição Silva Pereira dos Santos e Albuquerque Menezes"_s;
        for (const QString &slug : {u"words"_s, u"unbroken"_s, u"cjk"_s, u"override"_s})
            QTest::newRow(qPrintable(slug)) << FakeHostile::kind(slug)->text;
    }
    void theContactHeadingHoldsTheServersName()
    {
        // The name goes in as the server would give it. When the heading holds U+202E, the
        // right-to-left override, it must also hold U+2068, which opens an isolate, so that the
        // override cannot reach the words before the name.
        QFETCH(QString, name);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, 1);
        vlRun(form->state()->_selectContact(vlRow({u"Contacto"_s, u"A"_s, u"Nome"_s, name})));
        auto *heading = form->findChild<QLabel *>(u"entity-contact-methods-heading"_s);
        QTRY_VERIFY(heading->text().startsWith(u"Formas de contacto — "_s));
        // A name too long for the heading is shortened; it must not push the window wider.
        QVERIFY(form->window()->width() <= 1400);
        // Gives an empty text when the heading shows the expected sentence properly, and otherwise
        // says what is wrong, which then becomes the failure message.
        const QString fault = OutsideShown::fault(heading, u"Formas de contacto — "_s + name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The name's direction never turns the program's words before it.
        QVERIFY(!heading->text().contains(QChar(0x202E)) || heading->text().contains(QChar(0x2068)));
    }

    // ---------------------------------------------------------------- files

    void filesAreChosenUpToTwentyFiveMegabytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        // 25 MiB is 25 x 1024 x 1024 = 26,214,400 bytes. That size is still accepted, and one byte
        // more is not.
        QTest::newRow("exactly 25 MiB") << qint64(26'214'400) << true;
        QTest::newRow("one byte more") << qint64(26'214'401) << false;
        QTest::newRow("empty") << qint64(0) << false;
    }
    void filesAreChosenUpToTwentyFiveMegabytes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        // A small file is chosen first, so that a refusal has something to lose: the second choice
        // must replace it or leave it as it was.
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"antes.txt"_s, "ok", -1});
        vlRun(state->_chooseEntityFile());
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"grande.bin"_s, QByteArray(size, 'x'), -1});
        vlRun(state->_chooseEntityFile());
        // The file dialog is given the same limit as the form checks.
        QCOMPARE(fakes.fileDialogs->openLimits.last(), qint64(26'214'400));
        // A refused file does not clear the earlier choice: "antes.txt" stays chosen while the
        // error is shown.
        QCOMPARE(state->chosenFile()->name, taken ? u"grande.bin"_s : u"antes.txt"_s);
        QCOMPARE(state->tabError().value_or(QString()), taken ? QString() : kFileRefused);
    }

    void fileLinksOpenOnlyAsHttps_data()
    {
        // An empty opened means that nothing may reach the browser. browserAnswers is what the
        // fake opener reports back when it is asked to open a link.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("browserAnswers");
        QTest::addColumn<QString>("error");
        const QString bad = u"O servidor não devolveu uma ligação HTTPS válida para o ficheiro."_s;
        // A link without a scheme gets https in front of it, but one that says http is refused and
        // not turned into https.
        QTest::newRow("without a scheme")
            << u"files.velmora.example/a.pdf"_s << u"https://files.velmora.example/a.pdf"_s << true << QString();
        QTest::newRow("http") << u"http://files.velmora.example/a.pdf"_s << QString() << true << bad;
        // A user name before the host is refused even over https, as it can make a link look as if
        // it led to another host.
        QTest::newRow("with a user") << u"https://eu@files.velmora.example/a.pdf"_s << QString() << true << bad;
        QTest::newRow("empty") << u" "_s << QString() << true << bad;
        // The link itself is good and is handed over, so it appears as opened; the error then
        // comes from the browser's refusal and has its own text.
        QTest::newRow("browser refuses") << u"https://files.velmora.example/a.pdf"_s
                                         << u"https://files.velmora.example/a.pdf"_s << false
                                         << u"Não foi possível abrir o navegador para a impressão."_s;
    }
    void fileLinksOpenOnlyAsHttps()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QFETCH(bool, browserAnswers);
        QFETCH(QString, error);
        // Set before the link is opened, since the form decides on its error by this answer.
        fakes.urlOpener->answer = browserAnswers;
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        vlRun(form->state()->_openEntityFile(vlRow({u"HL"_s, link})));
        // first() must not be called on an empty list, so the case of nothing opened is turned
        // into an empty text before comparing.
        QCOMPARE(fakes.urlOpener->opened.isEmpty() ? QString() : fakes.urlOpener->opened.first().toString(), opened);
        QCOMPARE(form->state()->tabError().value_or(QString()), error);
    }
};

// As QtWidgets is included, this main creates a QApplication, which the forms need. The .moc file
// has to be included after it because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestEntityTabs)
#include "tst_entity_tabs.moc"
