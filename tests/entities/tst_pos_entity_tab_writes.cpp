// The till's customer form's sub-record writes against the stateful fake back-office over TLS:
// its contacts, addresses and map rows, made, changed and removed through the tab's row editor,
// against every shape of reply. A failure keeps the editor open on what was typed with the
// server's words and the server holds nothing new; a shape that saves closes it and the tab, read
// again, shows what the server holds: what was sent.
#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_search_model.h"
#include "entities/ui/pos_entity_form.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "entities/ui/pos_entity_tab_dialog.h"
#include "fake_backoffice.h"
#include "fake_customer_book.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QtTest>
#include <QtWidgets>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Row = QList<QPair<QString, QString>>;

class TestPosEntityTabWrites : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakeListData::CustomerBook> _book;

    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // The tab a write is made from, the server's kind of row, the field typed, and the value of
    // the row changed or removed (a row of the user's own: the server's main ones cannot be).
    struct SubRecord
    {
        int tab;
        QString kind;
        QString field;
        QString stored;
    };
    static SubRecord subRecordOf(const QString &write)
    {
        if (write.endsWith("_Contacto"_L1))
            return {1, u"Contacto"_s, u"Nome"_s, u"Rui Costa"_s};
        // The map rows are the addresses the server holds.
        return {write.endsWith("_Maps"_L1) ? 9 : 2, u"Morada"_s, u"Morada"_s, u"Rua do Ouro 5"_s};
    }

    // What the server holds of customer 4's rows of a kind: one field of each row.
    QStringList held(const QString &kind, const QString &field) const
    {
        QStringList values;
        for (const auto &row : _book->subRecords(kind, u"4"_s))
            values << FakeListData::field(row, field);
        return values;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(PosTestFixture::start(_server));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        vlRun(VlTranslations::load());
    }

    void init()
    {
        _platform = PosTestFixture::reset(_server);
        VlTimings::current().posRequest = 3000ms;
        _book = std::make_unique<FakeListData::CustomerBook>(FakeListData::customers());
        FakeListData::installCustomerRecords(_server, *_book);
    }

    // A contact changed or removed, an address made, changed or removed, and a map row made
    // ("+ Alterar maps") or removed, each through the row editor a tap on the tab opens, "Gravar"
    // or "Eliminar" then "Eliminar" again: the till's writes carry nothing it must read, so a
    // reply without rows saves too (and the tab shows that the server kept nothing).
    void aSubRecordWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Alterar_Contacto"_s, u"Eliminar_Contacto"_s, u"Criar_Morada"_s,
                                         u"Alterar_Morada"_s, u"Eliminar_Morada"_s, u"Criar_Maps"_s,
                                         u"Eliminar_Maps"_s});
    }
    void aSubRecordWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const auto [tab, bookKind, field, stored] = subRecordOf(write);
        const QString verb = write.section(u'_', 0, 0);
        if (verb != "Criar"_L1)
            QVERIFY(_book->writeSubRecord(u"Criar"_s, bookKind, u"4"_s, {{field, stored}, {u"Pais"_s, u"PT"_s}}));
        WriteShapes::install(_server, write, kind);
        const std::optional<QString> shown = WriteShapes::shown(kind);

        PosEntitySearchScreen screen(session());
        screen.resize(1100, 700);
        screen.show();
        vlRun(screen.model()->_edit(VelmoraRow{{u"Entidade"_s, u"4"_s}}));
        QPointer<PosEntityForm> formWidget = screen.form();
        QVERIFY(formWidget);
        PosEntityFormModel *form = formWidget->model();
        form->_selectTab(tab);
        QTRY_VERIFY_WITH_TIMEOUT(form->tabRows(tab).has_value() && !form->tabLoading(), 3000);
        const QStringList before = held(bookKind, field);
        QStringList after = before;
        if (verb == "Criar"_L1) {
            after.append(WriteShapes::typed(1));
            QTest::mouseClick(screen.findChild<QPushButton *>(u"entity-tab-new"_s), Qt::LeftButton);
        } else {
            after.removeOne(stored);
            if (verb == "Alterar"_L1)
                after.insert(before.indexOf(stored), WriteShapes::typed(1));
            // A tap on the row's cell, as the table shows it.
            const VelmoraRows rows = *form->tabRows(tab);
            const auto at = std::find_if(rows.begin(), rows.end(),
                                         [&](const VelmoraRow &row) { return row.value(field) == stored; });
            QVERIFY(at != rows.end());
            auto *table = formWidget->findChild<QTableWidget *>(u"entity-tab-table"_s);
            QTRY_VERIFY(table->isVisible() && table->rowCount() == rows.size());
            const QRect cell = table->visualRect(table->model()->index(int(at - rows.begin()), 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        }
        QPointer<PosEntityTabDialog> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = formWidget->window()->findChild<PosEntityTabDialog *>()) != nullptr, 3000);
        if (verb == "Eliminar"_L1) {
            dialog->findChild<QPushButton *>(u"tab-delete"_s)->click();
            QMessageBox *ask = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((ask = dialog->findChild<QMessageBox *>(u"tab-delete-confirm"_s)) != nullptr,
                                     3000);
            ask->findChild<QPushButton *>(u"tab-delete-yes"_s)->click();
        } else {
            auto *input = dialog->findChild<QLineEdit *>(u"tab-field-"_s + field);
            QVERIFY(input);
            input->setText(WriteShapes::typed(1));
            dialog->findChild<QPushButton *>(u"tab-save"_s)->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(write).size(), 1, 3000);
        if (!shown) {
            // Saved: the editor closes and the tab, read again, shows what the server holds (a
            // reply without rows changed nothing on the server).
            if (kind == WriteShapes::Shape::NoRows)
                after = before;
            QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3000);
            QCOMPARE(held(bookKind, field), after);
            QTRY_COMPARE_WITH_TIMEOUT(form->tabRows(tab).value_or(VelmoraRows()).size(), after.size(), 3000);
            return;
        }
        auto *message = dialog->findChild<QLabel *>(u"entity-tab-dialog-message"_s);
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 3000);
        QVERIFY2(message->text().contains(*shown) && !message->text().contains(u'<'), qPrintable(message->text()));
        QVERIFY(dialog->isVisible());
        if (verb != "Eliminar"_L1)
            QCOMPARE(dialog->findChild<QLineEdit *>(u"tab-field-"_s + field)->text(), WriteShapes::typed(1));
        QCOMPARE(held(bookKind, field), before);
        dialog->reject();
    }
};

QTEST_MAIN(TestPosEntityTabWrites)
#include "tst_pos_entity_tab_writes.moc"
