#pragma once

#include "catalogue/category_form_state.h"
#include "foundation/runtime/vl_next_turn.h"
#include "foundation/ui/vl_leave_question.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class VlValueList;

// The category form shown in place of the Categorias list: code and description, the Activo
// and POS boxes, the order and the POS name, the parent box, the four lookups, the notes, the
// loading bar or the error with "Tentar novamente", then VOLTAR and CRIAR / SALVAR. It renders
// its state after every change (queued, so no control is rebuilt inside its own callback).
class VlCategoryForm : public QWidget, public VlLeaveGuard
{
    Q_OBJECT
public:
    explicit VlCategoryForm(VlCategoryFormInputs inputs, QWidget *parent = nullptr);

    // VOLTAR, and the workspace before it drops the form, ask first when a field changed.
    bool hasUnsavedChanges() const override { return _state->hasUnsavedChanges(); }
    bool saving() const override { return _state->saving(); }
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

    VlCategoryFormState *state() const { return _state; }
    // The controls (tests and the demo).
    QLineEdit *lineEdit(const QString &field) const { return _lines.value(field); }
    VlValueList *lookupField(const QString &field) const { return _lookups.value(field); }
    VlValueList *orderField() const { return _order; }
    QCheckBox *activeBox() const { return _active; }
    QCheckBox *posBox() const { return _pos; }
    QLabel *parentLabel() const { return _parent; }
    QLabel *errorLabel() const { return _error; }
    QPushButton *retryButton() const { return _retry; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *backButton() const { return _back; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *input(const QString &field, const QString &label, int maxLength, bool readOnly);
    void queueRender();
    void render();
    void placeWidths();
    [[nodiscard]] QCoro::Task<> leave();

    VlCategoryFormState *_state = nullptr;
    QHash<QString, QLineEdit *> _lines;
    QHash<QString, QWidget *> _boxes;
    QHash<QString, QLabel *> _fieldErrors;
    QHash<QString, VlValueList *> _lookups;
    QPlainTextEdit *_notes = nullptr;
    VlValueList *_order = nullptr;
    QCheckBox *_active = nullptr;
    QCheckBox *_pos = nullptr;
    QWidget *_parentBox = nullptr;
    QLabel *_parent = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_retry = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
    VlNextTurn _render{[this] { render(); }};
};
