#pragma once

#include "kanban/kanban_permissions_dialog_state.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class VlValueList;

// The grid of the matrix's group boxes: 3 in a row from 850 pixels, 2 from 520, else 1,
// 12 pixels apart.
class _KanbanPermissionGrid : public QWidget
{
    Q_OBJECT
public:
    explicit _KanbanPermissionGrid(QWidget *parent = nullptr) : QWidget(parent) {}
    static int boxesPerRow(int width);
    void addBox(QWidget *box) { _boxes.append(box); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool move) const;
    QList<QWidget *> _boxes;
};

// The state chooser of "Copiar" (copy) and "Guardar": a state offered by the server and, for
// "Guardar", an observation. Answers State (and Observation) once "Fazer" or "Salvar" is pressed.
class _PermissionStateDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens on `last` (a state and an observation not yet saved) when given.
    _PermissionStateDialog(const VelmoraRows &rows, bool copy, const std::optional<VelmoraFields> &last = std::nullopt,
                           QWidget *parent = nullptr);

    std::optional<VelmoraFields> answer() const { return _answer; }
    QPushButton *doButton() const { return _do; }
    VlValueList *stateList() const { return _list; }
    QLabel *emptyLabel() const { return _empty; }
    // Chooses a state as the value list does (tests).
    void choose(const QString &code);

private:
    bool _copy;
    std::optional<QString> _chosen;
    std::optional<VelmoraFields> _answer;
    QLabel *_empty;
    VlValueList *_list;
    QPlainTextEdit *_observation = nullptr;
    QPushButton *_do;
};

// The permission matrix of one user of a card: 21 switches in eight groups, the presets and the
// state flows. Cannot be closed while a request runs.
class KanbanPermissionsDialog : public QDialog
{
    Q_OBJECT
public:
    KanbanPermissionsDialog(KanbanService api, QString cardId, QString userId, QWidget *parent = nullptr);
    ~KanbanPermissionsDialog() override;

    _KanbanPermissionsDialogState *state() const { return _state; }
    QPushButton *button(const QString &source) const;
    // The chooser while it is open (tests).
    _PermissionStateDialog *chooser() const { return _chooser; }

protected:
    void reject() override;

private:
    void refresh();
    static QCoro::Task<std::optional<VelmoraFields>>
    chooseState(QPointer<KanbanPermissionsDialog> self, VelmoraRows rows, bool copy, std::optional<VelmoraFields> last);

    _KanbanPermissionsDialogState *_state;
    QProgressBar *_bar;
    QLabel *_error;
    QPushButton *_retry;
    QList<QCheckBox *> _switches;
    QList<QPushButton *> _buttons;
    _PermissionStateDialog *_chooser = nullptr;
};
