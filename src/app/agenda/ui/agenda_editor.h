#pragma once

#include "agenda/agenda_editor_state.h"
#include "foundation/ui/vl_leave_question.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The appointment editor: a modal dialog over the agenda with the appointment's fields and
// "Gravar" / "Fechar". Escape (the desktop's tap outside) and the window's close end it with no
// answer, except while a save runs: the write could land unseen and invite a second booking.
// However it is left, something typed and not saved is asked about first (the one leave question).
class _AgendaEditor : public QDialog, public VlLeaveGuard
{
    Q_OBJECT
public:
    _AgendaEditor(VelmoraService *service, VelmoraSession session, VelmoraRows lookups,
                  std::optional<VelmoraRow> appointment, QDateTime slot, QWidget *parent = nullptr);

    _AgendaEditorState *state() const { return _state; }

    // Shows the editor modally: true after a confirmed save, false from "Fechar", nothing when
    // dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<bool>> run(QWidget *parent, VelmoraService *service,
                                                              VelmoraSession session, VelmoraRows lookups,
                                                              std::optional<VelmoraRow> appointment, QDateTime slot);

    // "Gravar".
    void startSave();

    bool hasUnsavedChanges() const override;
    bool saving() const override;
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    void answered(bool saved);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *field(const QString &label, QString *target, int maxLength, QLayout *into, int lines = 1);
    QComboBox *choice(const QString &label, const QString &kind, QString *value, QLayout *into);
    QLayout *pair(QLayout *left, QLayout *right);
    QCoro::Task<> pickDate();
    void render();
    // "Fechar" (answered false) or a dismissal (no answer), once the question allows it.
    [[nodiscard]] QCoro::Task<> leave(bool answered);

    _AgendaEditorState *_state;
    QLineEdit *_date = nullptr;
    QToolButton *_datePick = nullptr;
    QComboBox *_time = nullptr;
    QList<QComboBox *> _choices;
    QLabel *_error = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_close = nullptr;
    bool _asking = false;
};
