#pragma once

#include "foundation/runtime/vl_next_turn.h"
#include "foundation/ui/vl_kept_focus.h"
#include "foundation/ui/vl_leave_question.h"
#include "kanban/kanban_card_dialog_state.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class QToolButton;
class QVBoxLayout;

// The card dialog: a header with CANCELAR and GRAVAR, seven tabs, and the Data tab's field
// editors. It renders _KanbanCardDialogState; its result is the changed flag (Accepted) when
// CANCELAR or the close button ends it.
class KanbanCardDialog : public QDialog, public VlLeaveGuard
{
    Q_OBJECT
public:
    KanbanCardDialog(KanbanService api, KanbanCard card, VelmoraRows lookup, QWidget *parent = nullptr);
    ~KanbanCardDialog() override;

    _KanbanCardDialogState *state() const { return _state; }
    // The header's GRAVAR (tests press it).
    QPushButton *saveButton() const { return _save; }
    // Closes with the changed flag at once.
    void finishWithChanged();
    // CANCELAR and the close button: asks first when something typed is not saved, then
    // closes with the changed flag (or, for the system's back action, without an answer).
    [[nodiscard]] QCoro::Task<> leave(bool withChanged = true);
    // The window closing asks as CANCELAR does.
    bool hasUnsavedChanges() const override;
    bool saving() const override;
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

    // What the tabs build their pages with.
    // A question titled "Confirmar" with "Cancelar" (no) and "Confirmar" (yes); any other close is no.
    [[nodiscard]] QCoro::Task<bool> confirm(QString message);
    // A labelled text input bound to one of the state's texts; read-only while busy.
    QWidget *input(const QString &label, QString *editor, int lines = 1, int width = -1, QWidget *parent = nullptr);
    // The drop-down of the lookup users, labelled.
    QWidget *userSelect(const QString &label, const QString &value, std::function<void(QString)> change,
                        QWidget *parent);
    using RowTap = std::function<void(const VelmoraRow &row)>;
    using RowActions = std::function<QList<QWidget *>(const VelmoraRow &row, QWidget *parent)>;
    // The table of a tab's rows: (reply column, header) pairs; compact for users, notes and
    // history; "Sem registos para apresentar." without rows.
    QWidget *table(int tab, const QList<QPair<QString, QString>> &columns, RowTap onTap = {},
                   RowActions rowActions = {}, bool compact = true, QWidget *parent = nullptr);
    // Opens the permission matrix of a user of the card over the dialog, without waiting for it.
    void openPermissions(const QString &userId);

protected:
    void reject() override;

private:
    void scheduleRender();
    void render();
    void renderPage();
    void refreshControls();
    QWidget *dataTab();
    QWidget *usersTab();
    QWidget *notesTab();
    QWidget *linksTab();
    QWidget *filesTab();
    QWidget *mapsTab();
    using RemoveRow = QCoro::Task<> (_KanbanCardDialogState::*)(VelmoraRow);
    // Asks the question, then removes the row; a row without its key asks nothing.
    [[nodiscard]] QCoro::Task<> removeRow(VelmoraRow row, QString key, QString question, RemoveRow remove);
    // The open and delete buttons of a Files or Links row ("kanban-<name>-open", "-delete").
    RowActions openAndDelete(const QString &name, const QString &addressColumn, const QString &openTip,
                             const QString &deleteTip, const QString &key, const QString &question, RemoveRow remove);
    // A button that writes: enabled while nothing runs and, when given, ready() holds.
    QPushButton *writeButton(const QString &label, const QString &objectName, std::function<void()> run,
                             std::function<bool()> ready, QWidget *parent);
    QToolButton *rowButton(const QString &objectName, const QIcon &icon, const QString &tooltip, bool writes,
                           QWidget *parent);
    QWidget *fieldWidget(const KanbanField &field, QWidget *parent);
    QWidget *select(const QString &label, const std::optional<QString> &value, const QList<KanbanOption> &options,
                    std::function<void(QString)> change, int width, bool enabled, QWidget *parent);

    _KanbanCardDialogState *_state;
    bool _asking = false;
    VlNextTurn _render{[this] { render(); }};
    QString _pageKey;
    // The user's place in a page that a reading of its tab took away, until the page is back.
    VlKeptFocus _keptFocus;
    int _keptTab = -1;
    QLabel *_user;
    QPushButton *_cancel;
    QPushButton *_save;
    QToolButton *_close;
    QProgressBar *_bar;
    QLabel *_banner;
    QTabBar *_tabs;
    QScrollArea *_page;
    // Controls refreshed without rebuilding the page (busy, waiting, messages).
    QList<std::function<void()>> _refreshers;
};
