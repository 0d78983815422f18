// The customer form's sub-record writes against the stateful fake back-office over TLS: writes
// that count only when the server confirms them (contact methods and files too), every shape of
// reply through the row editor, removals asked first and never of the server's own rows, and an
// editor that keeps its input while it saves or after a cut reply.
#include "entity_tabs_fixture.h"
#include "write_reply_shapes.h"

#include "entities/entity_address_rules.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/vl_entity_tab_editor.h"

#include <QtTest>
#include <QtWidgets>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace EntityTabs;

class TestEntityTabWrites : public QObject, private EntityTabsFixture
{
    Q_OBJECT

    // A tab whose rows the shapes are run through: its key, the server's kind of row, the field
    // typed, the value of the row edited or removed, and whether a write needs the server's word.
    struct SubRecord
    {
        int tab;
        QString kind;
        QString field;
        QString stored;
        bool confirms;
    };
    static SubRecord subRecordOf(const QString &write)
    {
        if (write.startsWith(u"Entity.Contact."_s))
            return {1, u"Contacto"_s, u"Nome"_s, u"Rui Costa"_s, false};
        if (write.startsWith(u"Entity.Variable."_s))
            return {5, u"Variavel"_s, u"Valor"_s, u"Lisboa Centro"_s, true};
        return {2, u"Morada"_s, u"Morada"_s, u"Rua do Ouro 5"_s, true};
    }

    // What the server holds of the customer's rows of a tab: one field of each row.
    QStringList held(int tab, const QString &field) const
    {
        QStringList values;
        for (const Row &row : book->subRecords(tab == 1   ? u"Contacto"_s
                                               : tab == 5 ? u"Variavel"_s
                                                          : u"Morada"_s,
                                               u"C1"_s))
            for (const auto &[name, value] : row)
                if (name == field)
                    values.append(value);
        return values;
    }

    // Opens the row editor as a person does: "new" for a new row, the row's pencil for a row
    // whose field holds `stored`.
    static void openRowEditor(_EntityFormDialog *form, int tab, const std::optional<QString> &stored,
                              const QString &field)
    {
        if (!stored) {
            QTest::mouseClick(form->findChild<QPushButton *>(u"entity-tab-new-row"_s), Qt::LeftButton);
            return;
        }
        const VlRows rows = form->state()->tabRows(tab).value_or(VlRows());
        const auto at =
            std::find_if(rows.begin(), rows.end(), [&](const VlRow &row) { return row.value(field) == *stored; });
        QVERIFY(at != rows.end());
        QTableWidget *table = form->findChild<QTableWidget *>(u"entity-tab-table"_s);
        QVERIFY(table);
        QWidget *keys = VlTableFit::of(table)->cellWidget(int(at - rows.begin()), table->columnCount() - 1);
        QVERIFY(keys && keys->findChild<QToolButton *>(u"entity-row-edit"_s));
        QTest::mouseClick(keys->findChild<QToolButton *>(u"entity-row-edit"_s), Qt::LeftButton);
    }

    // "Eliminar" in the row editor, then "Sim" to its question.
    static void deleteFromEditor(_VlEntityTabDialog *dialog)
    {
        QVERIFY(dialog->deleteButton());
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QMessageBox *box = confirmBox(dialog);
        QVERIFY(box);
        QTest::mouseClick(box->findChild<QPushButton *>(u"entity-delete-yes"_s), Qt::LeftButton);
    }

    // Makes the write through the row editor against the shape of reply and checks what the
    // user sees and what the server holds.
    void judge(const QString &write, WriteShapes::Shape kind)
    {
        const auto [tab, bookKind, field, stored, confirms] = subRecordOf(write);
        const QString verb = write.section(u'.', 2);
        // A row of the user's own (the server's main contact and address cannot be removed; the
        // customer's first variable is the server's).
        if (verb != "Create"_L1 && tab != 5)
            QVERIFY(book->writeSubRecord(u"Criar"_s, bookKind, u"C1"_s, {{field, stored}, {u"Pais"_s, u"PT"_s}}));
        WriteShapes::install(*server, write, kind);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, tab);
        const QStringList before = held(tab, field);
        const int reads = count(_EntityFormDialogState::tabQueryAction(tab));
        openRowEditor(form, tab, verb == "Create"_L1 ? std::nullopt : std::optional<QString>(stored), field);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        if (verb == "Delete"_L1) {
            deleteFromEditor(dialog);
        } else {
            if (tab == 5 && verb == "Create"_L1)
                dialog->editor()->choose(u"Variavel"_s, u"HORARIO"_s);
            dialog->editor()->setText(field, WriteShapes::typed(1));
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(count(write), 1);
        const std::optional<QString> shown = WriteShapes::shown(kind, confirms ? kNotConfirmed : QString());
        if (!shown) {
            // Saved: the tab is read again and shows what the server holds, which is what was
            // sent (a reply without rows changed nothing on the server).
            QStringList after = before;
            if (kind != WriteShapes::Shape::NoRows) {
                if (verb == "Create"_L1)
                    after.append(WriteShapes::typed(1));
                else if (verb == "Update"_L1)
                    after.replace(after.indexOf(stored), WriteShapes::typed(1));
                else
                    after.removeOne(stored);
            }
            QTRY_VERIFY(!dialog);
            QTRY_COMPARE(count(_EntityFormDialogState::tabQueryAction(tab)), reads + 1);
            QCOMPARE(held(tab, field), after);
            QTRY_COMPARE(form->state()->tabRows(tab).value_or(VlRows()).size(), after.size());
            return;
        }
        QTRY_VERIFY(!dialog || !dialog->editor()->busy());
        QVERIFY2(dialog && dialog->isVisible(), "the editor closed as if the write were saved");
        const QString said = verb == "Delete"_L1 ? dialog->messageText() : dialog->errorLabel()->text();
        QVERIFY2(said.contains(*shown), qPrintable(said));
        if (verb != "Delete"_L1)
            QCOMPARE(dialog->editor()->text(field), WriteShapes::typed(1));
        // A create the server did not confirm is read back once before the editor may send again.
        const bool readBack = verb == "Create"_L1 && kind == WriteShapes::Shape::NoRows;
        QCOMPARE(count(_EntityFormDialogState::tabQueryAction(tab)), reads + (readBack ? 1 : 0));
        QCOMPARE(held(tab, field), before);
    }

    static void addRows(const QString &verb)
    {
        WriteShapes::addRows(
            QStringList{u"Entity.Contact."_s + verb, u"Entity.Address."_s + verb, u"Entity.Variable."_s + verb});
    }
    void judgeRow()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        judge(write, WriteShapes::Shape(shape));
    }

private Q_SLOTS:
    void initTestCase() { EntityTabsFixture::initTestCase(); }
    void cleanupTestCase() { EntityTabsFixture::cleanupTestCase(); }
    void init() { EntityTabsFixture::init(); }
    void cleanup() { EntityTabsFixture::cleanup(); }

    // ---------------------------------------------------------------- writing

    void writesCountOnlyWhenConfirmed_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("confirmedByItsReply");
        // Contacts count on any reply without an error; the other tabs need the server's word,
        // and a create without it is read back: the server kept it, so it counts (one read more).
        QTest::newRow("contact") << 1 << u"Entity.Contact.Create"_s << true;
        QTest::newRow("address") << 2 << u"Entity.Address.Create"_s << false;
        QTest::newRow("variable") << 5 << u"Entity.Variable.Create"_s << false;
    }
    void writesCountOnlyWhenConfirmed()
    {
        QFETCH(int, tab);
        QFETCH(QString, action);
        QFETCH(bool, confirmedByItsReply);
        const bool closes = confirmedByItsReply;
        book->setConfirmWrites(false);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, tab);
        const int reads = count(_EntityFormDialogState::tabQueryAction(tab));
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-tab-new-row"_s), Qt::LeftButton);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        VlEntityTabEditor *editor = dialog->editor();
        if (tab == 1)
            editor->setText(u"Nome"_s, u"Rui Costa"_s);
        else if (tab == 2)
            editor->setText(u"Morada"_s, u"Rua Nova"_s);
        else {
            editor->choose(u"Variavel"_s, u"HORARIO"_s);
            editor->setText(u"Valor"_s, u"08:00-12:00"_s);
        }
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(count(action), 1);
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(count(_EntityFormDialogState::tabQueryAction(tab)), reads + (closes ? 1 : 2));
        QCOMPARE(count(action), 1);
    }

    // Each shape of reply to each write of a contact, an address or a variable, through the row
    // editor: a failure keeps the editor open with the server's words and what was typed, the row
    // as the server holds it; contacts save on a reply without rows, addresses and variables (as
    // every other tab) need the server's word.
    // (One function per verb: each is a test of its own, inside its bound on a busy machine.)
    void aSubRecordCreateIsJudgedByItsReply_data() { addRows(u"Create"_s); }
    void aSubRecordCreateIsJudgedByItsReply() { judgeRow(); }
    void aSubRecordUpdateIsJudgedByItsReply_data() { addRows(u"Update"_s); }
    void aSubRecordUpdateIsJudgedByItsReply() { judgeRow(); }
    void aSubRecordDeleteIsJudgedByItsReply_data() { addRows(u"Delete"_s); }
    void aSubRecordDeleteIsJudgedByItsReply() { judgeRow(); }

    void aSystemAddressIsNeverDeleted()
    {
        server->setHandler(u"Entity.Address.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo_Morada"_s, u"1"_s},
                                         {u"Morada"_s, u"Rua Augusta"_s},
                                         {u"Pais"_s, u"PT"_s},
                                         {u"Sistema"_s, u" TRUE "_s}}});
        });
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        const VlRows rows = selectTab(form, 2);
        QCOMPARE(rows.size(), 1);
        form->tapRow(2, 0);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        QVERIFY(!dialog->deleteButton());
        dialog->reject();
        // Whatever asks, the delete is refused before anything is sent.
        try {
            vlRun(form->state()->_executeTab(2, u"Eliminar"_s, form->state()->_tabDialogFields(2, rows.first())));
            QFAIL("deleted a system address");
        } catch (const VelmoraException &error) {
            QCOMPARE(VelmoraErrorText::forDisplay(error), u"Uma morada de sistema não pode ser eliminada."_s);
        }
        QCOMPARE(count(u"Entity.Address.Delete"_s), 0);
    }

    void aPriceDeleteAsksFirstAndADoubleTapSendsOne()
    {
        server->setHandler(u"Entity.Price.Delete"_s, [](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}}});
            reply.mode = FakeSoapReply::Mode::Delay;
            reply.delayMs = 300;
            return reply;
        });
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        QCOMPARE(selectTab(form, 8).size(), 1);
        auto *remove = form->tabTable()->findChild<QToolButton *>(u"entity-row-delete"_s);
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        QMessageBox *box = confirmBox(form);
        QVERIFY(box);
        QCOMPARE(box->text(), u"Eliminar registo?"_s);
        QCOMPARE(box->informativeText(), u"Confirma a eliminação de Café?"_s);
        // A second tap while the question is open asks nothing more.
        vlRun(form->state()->_deleteEntityTabRow(8, form->state()->tabRows(8)->first()));
        QTest::mouseClick(box->findChild<QPushButton *>(u"entity-delete-yes"_s), Qt::LeftButton);
        QTRY_VERIFY(form->state()->rowDeleting());
        vlRun(form->state()->_deleteEntityTabRow(8, form->state()->tabRows(8).value_or(VlRows{VlRow()}).value(0)));
        QTRY_VERIFY(!form->state()->rowDeleting());
        QCOMPARE(count(u"Entity.Price.Delete"_s), 1);
        QCOMPARE(server->requestsFor(u"Entity.Price.Delete"_s).first().field(u"Referencia"_s), u"CAFE"_s);
        QTRY_COMPARE(count(u"Entity.Price.Query"_s), 2);
    }

    void addressDialogsAreReadOnlyWithoutTheServersRules_data()
    {
        QTest::addColumn<bool>("typeGroup");
        QTest::addColumn<QString>("missingKey");
        QTest::newRow("no address types") << false << QString();
        QTest::newRow("a rule missing") << true << u"Pode_GLN_Entrega"_s;
    }
    void addressDialogsAreReadOnlyWithoutTheServersRules()
    {
        QFETCH(bool, typeGroup);
        QFETCH(QString, missingKey);
        server->setHandler(u"Entity.Address.Options"_s, [typeGroup, missingKey](const FakeSoapRequest &) {
            Row first{{u"Grupo"_s, typeGroup ? u"Tipo_Morada"_s : u"Comissionista"_s},
                      {u"Codigo"_s, u"Se"_s},
                      {u"Descricao"_s, u"Sede"_s}};
            for (const QString &key : {u"Pode_Tipo_Morada"_s, u"Pode_Codigo"_s, u"Pode_GLN"_s, u"Pode_GLN_Entrega"_s})
                if (key != missingKey)
                    first.append({key, u"1"_s});
            return FakeSoapReply::rows({first});
        });
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, 2);
        // "Nova morada" too.
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-tab-new-row"_s), Qt::LeftButton);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        QVERIFY(dialog->editor()->args().readOnly);
        QVERIFY(!dialog->saveButton());
        QVERIFY(!dialog->mapButton()->isEnabled());
        QVERIFY(qobject_cast<QLineEdit *>(dialog->control(u"Morada"_s))->isReadOnly());
    }

    // A create whose reply was cut after the server made it is read back: the editor closes as
    // saved, and no second create goes out.
    void aCutReplyIsReadBackBeforeTheEditorSendsAgain()
    {
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, 1);
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-tab-new-row"_s), Qt::LeftButton);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        QTest::keyClicks(qobject_cast<QLineEdit *>(dialog->control(u"Nome"_s)), u"Rui Costa"_s);
        server->failOn(u"Entity.Contact.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::CutMidReply));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(count(u"Entity.Contact.Create"_s), 1);
    }

    void theEditorCannotBeDismissedWhileSaving()
    {
        server->setHandler(u"Entity.Contact.Create"_s, [](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}}});
            reply.mode = FakeSoapReply::Mode::Delay;
            reply.delayMs = 400;
            return reply;
        });
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        selectTab(form, 1);
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-tab-new-row"_s), Qt::LeftButton);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        dialog->editor()->setText(u"Nome"_s, u"Rui Costa"_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->editor()->busy());
        // A tap outside (or Escape) and a window close do nothing while the write runs.
        dialog->reject();
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->closeButton()->isEnabled());
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(count(u"Entity.Contact.Query"_s), 2);
    }

    // ---------------------------------------------------------------- contact methods and files

    // A contact's new method whose reply tells nothing (lost after the server made it, or before;
    // or a reply without the server's Confirmado) is read back before the editor sends again: a
    // repeated "Gravar" never makes a second method.
    void aContactMethodCreateIsReadBackBeforeItIsSentAgain_data()
    {
        WriteShapes::addLostReplyRows();
        QTest::newRow("made, its reply without Confirmado") << -1 << false << true;
        QTest::newRow("made, its reply without Confirmado, the read-back lost") << -1 << true << true;
    }
    void aContactMethodCreateIsReadBackBeforeItIsSentAgain()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        const QString create = u"Entity.ContactMethod.Create"_s;
        if (lost < 0)
            book->setConfirmWrites(false);
        else
            server->failOn(create, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            WriteShapes::failTheReadAfter(*server, create, u"Entity.ContactMethod.Query"_s);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        const VlRows contacts = selectTab(form, 1);
        QCOMPARE(contacts.size(), 1);
        form->tapRow(1, 0);
        QTRY_VERIFY(!form->state()->contactMethodsLoading() && form->state()->selectedContact());
        const QString owner = u"C1|"_s + contacts.first().value(u"Contacto"_s);
        const auto typedHeld = [this, owner] {
            int held = 0;
            for (const Row &row : book->subRecords(u"FormaContacto"_s, owner))
                held += FakeListData::field(row, u"Numero"_s) == "912 345 678"_L1;
            return held;
        };
        const qsizetype methods = form->state()->contactMethods().size();
        QTest::mouseClick(form->findChild<QPushButton *>(u"entity-contact-method-new"_s), Qt::LeftButton);
        QPointer<_VlEntityTabDialog> dialog = openDialog(form);
        QVERIFY(dialog);
        QCOMPARE(dialog->editor()->lookup(u"Tipo_Contacto"_s)->size(), 3);
        dialog->editor()->choose(u"Tipo_Contacto"_s, u"TLM"_s);
        dialog->editor()->setText(u"Numero"_s, u"912 345 678"_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(count(create), 1);
        const FakeSoapRequest sent = server->requestsFor(create).first();
        QCOMPARE(sent.job.value(u"Query"_s), u"C1"_s);
        QCOMPARE(sent.field(u"Contacto"_s), contacts.first().value(u"Contacto"_s));
        if (made && !readFails) {
            // Found in the contact's methods: saved as it was sent.
            QTRY_VERIFY(!dialog);
            QTRY_COMPARE(form->state()->contactMethods().size(), methods + 1);
            QCOMPARE(count(create), 1);
            QCOMPARE(typedHeld(), 1);
            return;
        }
        // Not known to be made: the editor stays with what was typed and says so.
        QTRY_VERIFY(dialog && !dialog->editor()->busy());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->errorLabel()->text(), readFails  ? VelmoraException::notConfirmed().message()
                                               : lost < 0 ? vlTr(u"O servidor não confirmou a forma de contacto."_s)
                                                          : VelmoraException::connection().message());
        QCOMPARE(dialog->editor()->text(u"Numero"_s), u"912 345 678"_s);
        book->setConfirmWrites(true);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(form->state()->contactMethods().size(), methods + 1);
        // Made once: a method that was made is never sent again.
        QCOMPARE(count(create), made ? 1 : 2);
        QCOMPARE(typedHeld(), 1);
    }

    // A contact's method (new, changed through its row, or removed from its editor after "Sim") and
    // a file (chosen, described and "Carregar") against every shape of reply: a failure keeps what
    // was typed and chosen, with the server's words, and the server holds nothing new; a reply
    // without the server's Confirmado is not saved either; the record's own values, a negative
    // flag or a neutral message save it as typed.
    void aMethodOrFileIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Entity.ContactMethod.Create"_s, u"Entity.ContactMethod.Update"_s,
                                         u"Entity.ContactMethod.Delete"_s, u"Entity.File.Upload"_s});
    }
    void aMethodOrFileIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool method = write.startsWith("Entity.ContactMethod."_L1);
        const QString verb = write.section(u'.', 2);
        WriteShapes::install(*server, write, kind);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        // (The files' tab shows its upload above a list of its own.)
        const VlRows contacts = method ? selectTab(form, 1) : VlRows();
        if (!method) {
            state->_selectTab(6);
            QTRY_VERIFY(!state->tabLoading());
        }
        // What the server holds: the numbers of the contact's methods, or the files' descriptions.
        const QString owner = method ? u"C1|"_s + contacts.first().value(u"Contacto"_s) : u"C1"_s;
        const auto held = [this, method, owner] {
            QStringList values;
            for (const Row &row : book->subRecords(method ? u"FormaContacto"_s : u"Ficheiro"_s, owner))
                values << FakeListData::field(row, method ? u"Numero"_s : u"Descricao"_s);
            return values;
        };
        const QStringList before = held();
        const QString typed = method ? u"912 345 678"_s : WriteShapes::typed(0);
        QStringList after = before + QStringList{typed};
        QPointer<_VlEntityTabDialog> dialog;
        if (method) {
            form->tapRow(1, 0);
            QTRY_VERIFY(!state->contactMethodsLoading() && state->selectedContact());
            if (verb == "Create"_L1) {
                QTest::mouseClick(form->findChild<QPushButton *>(u"entity-contact-method-new"_s), Qt::LeftButton);
            } else {
                // The contact's own method, as its row shows it.
                QCOMPARE(state->contactMethods().size(), 1);
                after = verb == "Update"_L1 ? QStringList{typed} : QStringList();
                form->tapRow(10, 0);
            }
            dialog = openDialog(form);
            QVERIFY(dialog);
            if (verb == "Delete"_L1) {
                deleteFromEditor(dialog);
            } else {
                dialog->editor()->choose(u"Tipo_Contacto"_s, u"TLM"_s);
                dialog->editor()->setText(u"Numero"_s, typed);
                QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
            }
        } else {
            fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"X.PDF"_s, "%PDF-1.4", -1});
            QTest::mouseClick(form->findChild<QPushButton *>(u"entity-file-choose"_s), Qt::LeftButton);
            QTRY_VERIFY(state->chosenFile());
            QTest::keyClicks(form->findChild<QLineEdit *>(u"entity-file-description"_s), typed);
            QTest::mouseClick(form->findChild<QPushButton *>(u"entity-file-upload"_s), Qt::LeftButton);
        }
        QTRY_COMPARE(count(write), 1);
        const std::optional<QString> shown =
            WriteShapes::shown(kind, method ? u"O servidor não confirmou a forma de contacto."_s
                                            : u"O servidor não confirmou o ficheiro. Atualize antes de repetir."_s);
        if (!shown) {
            if (method)
                QTRY_VERIFY(!dialog);
            else
                QTRY_VERIFY(!state->chosenFile());
            QCOMPARE(held(), after);
            if (method) {
                // The contact's methods are read again and show what the server holds.
                QTRY_VERIFY(!state->contactMethodsLoading());
                QTRY_COMPARE(state->contactMethods().size(), after.size());
            }
            QVERIFY2(!state->tabError(), qPrintable(state->tabError().value_or(QString())));
            return;
        }
        QString said;
        if (method) {
            QTRY_VERIFY(!dialog || !dialog->editor()->busy());
            QVERIFY2(dialog && dialog->isVisible(), "the editor closed as if the write were saved");
            said = verb == "Delete"_L1 ? dialog->messageText() : dialog->errorLabel()->text();
            if (verb != "Delete"_L1)
                QCOMPARE(dialog->editor()->text(u"Numero"_s), typed);
        } else {
            QTRY_VERIFY(state->tabError());
            said = *state->tabError();
            QCOMPARE(state->chosenFile()->name, u"X.PDF"_s);
            QCOMPARE(state->fileDescription(), typed);
        }
        QVERIFY2(said.contains(*shown) && !said.contains(u'<'), qPrintable(said));
        QCOMPARE(held(), before);
    }

    // A price made ("Novo", a product picked from the reference's search), changed through its
    // row's pencil ("Gravar") or removed from the table's row ("Sim" to the question) against every
    // shape of reply: it needs the server's word; a failure keeps
    // the editor open on what was typed (a removal says it in the form's message) and the server's
    // prices as they were; a shape that saves leaves the server holding what was sent.
    void aPriceWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Entity.Price.Create"_s, u"Entity.Price.Update"_s, u"Entity.Price.Delete"_s});
    }
    void aPriceWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const QString verb = write.section(u'.', 2);
        const bool update = verb != "Delete"_L1;
        WriteShapes::install(*server, write, kind);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        QSignalSpy messages(body.get(), &VlWorkspaceListBody::messageRequested);
        QCOMPARE(selectTab(form, 8).size(), 1);
        // What the server holds: each price's reference and value.
        const auto held = [this] {
            QStringList values;
            for (const Row &row : book->subRecords(u"Preco"_s, u"C1"_s))
                values << FakeListData::field(row, u"Referencia"_s) + u'=' + FakeListData::field(row, u"Valor"_s);
            return values;
        };
        const QStringList before = held();
        const int reads = count(u"Entity.Price.Query"_s);
        QPointer<_VlEntityTabDialog> dialog;
        if (update) {
            openRowEditor(form, 8, verb == "Create"_L1 ? std::nullopt : std::optional<QString>(u"CAFE"_s),
                          u"Referencia"_s);
            dialog = openDialog(form);
            QVERIFY(dialog);
            if (verb == "Create"_L1)
                dialog->editor()->applyReference({{u"Referencia"_s, u"GALAO"_s}, {u"Descricao"_s, u"Galão"_s}});
            dialog->editor()->setText(u"Valor"_s, u"0.85"_s);
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(form->tabTable()->findChild<QToolButton *>(u"entity-row-delete"_s), Qt::LeftButton);
            QMessageBox *box = confirmBox(form);
            QVERIFY(box);
            QTest::mouseClick(box->findChild<QPushButton *>(u"entity-delete-yes"_s), Qt::LeftButton);
        }
        QTRY_COMPARE(count(write), 1);
        const std::optional<QString> shown = WriteShapes::shown(kind, kNotConfirmed);
        if (!shown) {
            const QString sent = server->requestsFor(write).first().field(u"Valor"_s);
            QTRY_COMPARE(count(u"Entity.Price.Query"_s), reads + 1);
            const QStringList after = verb == "Create"_L1   ? before + QStringList{u"GALAO="_s + sent}
                                      : verb == "Update"_L1 ? QStringList{u"CAFE="_s + sent}
                                                            : QStringList();
            QCOMPARE(held(), after);
            QTRY_COMPARE(form->state()->tabRows(8).value_or(VlRows()).size(), held().size());
            QVERIFY(!dialog);
            QVERIFY(messages.isEmpty());
            return;
        }
        QString said;
        if (update) {
            QTRY_VERIFY(!dialog || !dialog->editor()->busy());
            QVERIFY2(dialog && dialog->isVisible(), "the editor closed as if the write were saved");
            said = dialog->errorLabel()->text();
            QCOMPARE(dialog->editor()->text(u"Valor"_s), u"0.85"_s);
        } else {
            QTRY_COMPARE(messages.size(), 1);
            said = messages.first().first().toString();
            QVERIFY(!form->state()->rowDeleting());
        }
        QVERIFY2(said.contains(*shown) && !said.contains(u'<'), qPrintable(said));
        const bool readBack = verb == "Create"_L1 && kind == WriteShapes::Shape::NoRows;
        QCOMPARE(count(u"Entity.Price.Query"_s), reads + (readBack ? 1 : 0));
        QCOMPARE(held(), before);
    }

    void anUploadSendsBase64AndCountsWhenConfirmed()
    {
        book->setConfirmWrites(false);
        _EntityFormDialog *form = openCustomer();
        QVERIFY(form);
        _EntityFormDialogState *state = form->state();
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"X.PDF"_s, "%PDF-1.4", -1});
        vlRun(state->_chooseEntityFile());
        state->setFileDescription(u" Contrato "_s);
        vlRun(state->_uploadEntityFile());
        // (The service client sends every value trimmed.)
        const FakeSoapRequest sent = server->requestsFor(u"Entity.File.Upload"_s).first();
        QCOMPARE(sent.fields, (QList<QPair<QString, QString>>{{u"Entidade"_s, u"C1"_s},
                                                              {u"Nome_Ficheiro"_s, u"X.PDF"_s},
                                                              {u"Descricao"_s, u"Contrato"_s},
                                                              {u"Tipo_Ficheiro"_s, u"application/pdf"_s},
                                                              {u"Tamanho_Ficheiro"_s, u"8"_s},
                                                              {u"Conteudo"_s, u"JVBERi0xLjQ="_s}}));
        // Not confirmed: the file and its description stay for another try.
        QCOMPARE(state->tabError().value_or(QString()),
                 u"O servidor não confirmou o ficheiro. Atualize antes de repetir."_s);
        QCOMPARE(state->chosenFile()->name, u"X.PDF"_s);
        QCOMPARE(state->fileDescription(), u" Contrato "_s);
        book->setConfirmWrites(true);
        vlRun(state->_uploadEntityFile());
        QVERIFY(!state->chosenFile());
        QVERIFY(state->fileDescription().isEmpty());
        QCOMPARE(vlFileMimeType(u"LEIAME"_s), u"application/octet-stream"_s);
    }
};

QTEST_MAIN(TestEntityTabWrites)
#include "tst_entity_tab_writes.moc"
