#pragma once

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
class KanbanCardDialog : public QDialog
{
    Q_OBJECT
public:
    KanbanCardDialog(KanbanService api, KanbanCard card, VelmoraRows lookup, QWidget *parent = nullptr);
    ~KanbanCardDialog() override;

    _KanbanCardDialogState *state() const { return _state; }
    // The header's GRAVAR (tests press it).
    QPushButton *saveButton() const { return _save; }
    QWidget *iconBar() const { return _iconBar; }
    // Closes with the changed flag, as CANCELAR does.
    void finishWithChanged();

    // What the tabs build their pages with.
    // A question titled "Confirmar" with "Cancelar" (no) and "Confirmar" (yes); any other close is no.
    [[nodiscard]] QCoro::Task<bool> confirm(QString message);
    // A labelled text input bound to one of the state's texts; read-only while busy.
    QWidget *input(const QString &label, QString *editor, int lines = 1, int width = -1, QWidget *parent = nullptr);

protected:
    void reject() override;

private:
    void scheduleRender();
    void render();
    void renderPage();
    void refreshControls();
    QWidget *dataTab();
    QWidget *rowsTab(int tab);
    QWidget *fieldWidget(const KanbanField &field, QWidget *parent);
    QWidget *select(const QString &label, const std::optional<QString> &value, const QList<KanbanOption> &options,
                    std::function<void(QString)> change, int width, bool enabled, QWidget *parent);

    _KanbanCardDialogState *_state;
    bool _renderPending = false;
    QString _pageKey;
    QLabel *_user;
    QPushButton *_cancel;
    QPushButton *_save;
    QToolButton *_close;
    QProgressBar *_bar;
    QLabel *_banner;
    QTabBar *_tabs;
    QScrollArea *_page;
    QWidget *_iconBar = nullptr;
    // Controls refreshed without rebuilding the page (busy, waiting, messages).
    QList<std::function<void()>> _refreshers;
};
