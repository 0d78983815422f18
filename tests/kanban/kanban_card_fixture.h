#pragma once

#include "foundation/ui/vl_table_fit.h"
#include "kanban/ui/kanban_card_dialog.h"
#include "kanban_fixture.h"
#include "platform/platform_registry.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

// The kanban card dialog of a demo card, opened on one of its tabs against the fake back-office,
// and what a person reaches in it: the tab's table, a row's keys, the "Confirmar" question.
struct KanbanCardFixture : KanbanFixture
{

    std::unique_ptr<KanbanCardDialog> dialog;

    void cleanup()
    {
        dialog.reset();
        PlatformRegistry::instance().clear();
        KanbanFixture::cleanup();
    }

    // Read while a tab may be drawn again on a later turn, when its fields are briefly gone.
    QString fieldText(const QString &name) const
    {
        auto *field = dialog->findChild<QLineEdit *>(name);
        return field ? field->text() : QString();
    }

    static VelmoraRows lookup()
    {
        return {{{QStringLiteral("Kind"), QStringLiteral("User")},
                 {QStringLiteral("Code"), QStringLiteral("demo")},
                 {QStringLiteral("Label"), QStringLiteral("Demo")}},
                {{QStringLiteral("Kind"), QStringLiteral("User")},
                 {QStringLiteral("Code"), QStringLiteral("ana")},
                 {QStringLiteral("Label"), QStringLiteral("Ana Sousa")}}};
    }

    // Opens the card dialog of Email on a tab and waits for its rows.
    void open(int tab, VelmoraRows users = lookup())
    {
        KanbanObject data;
        data.insert(QStringLiteral("id"), Email);
        dialog = std::make_unique<KanbanCardDialog>(KanbanService(service, session()),
                                                    KanbanCard(data, QStringLiteral("todo")), std::move(users));
        dialog->resize(1100, 760);
        dialog->show();
        dialog->findChild<QTabBar *>()->setCurrentIndex(tab);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->tabRows.contains(tab) && !dialog->state()->reading.contains(tab),
                                 5000);
        QTest::qWait(20); // the page is drawn on the next turn of the event loop
    }

    QTableWidget *table() const { return dialog->findChild<QTableWidget *>(QStringLiteral("kanban-table")); }

    // The row of a table whose first cell holds the text.
    int rowOf(const QString &first) const
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 0)->text() == first)
                return r;
        return -1;
    }

    QToolButton *rowButton(int row, const QString &name) const
    {
        // (The row's keys stand in the table's pinned part.)
        QWidget *cell = VlTableFit::of(table())->cellWidget(row, table()->columnCount() - 1);
        return cell ? cell->findChild<QToolButton *>(name) : nullptr;
    }

    // The open "Confirmar" question, if any.
    QDialog *question() const
    {
        for (QDialog *d : dialog->findChildren<QDialog *>())
            if (d->isVisible() && d->windowTitle() == vlTr(QStringLiteral("Confirmar")))
                return d;
        return nullptr;
    }

    // Answers the open "Confirmar" question.
    void answer(bool yes)
    {
        QDialog *shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shown = question()), 5000);
        for (QPushButton *b : shown->findChildren<QPushButton *>())
            if (b->text() == vlTr(yes ? QStringLiteral("Confirmar") : QStringLiteral("Cancelar")))
                b->click();
    }
};
