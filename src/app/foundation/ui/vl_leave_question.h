#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

// The one leave question of every form: "Existem alterações por gravar. Continuar sem as
// guardar?" in a window-modal box over the form, answered "Cancelar" or "Continuar"; true when
// the user chooses to continue without the changes. The box is named "<name>-leave-question",
// its buttons "<name>-leave-cancel" and "<name>-leave-continue". The texts are the catalogue's
// in the interface language, or in the language given (a screen that speaks its own, such as
// the point of sale).
// A form has one question open at most: asked again while it is open (its back key, then the
// window's close), the second caller waits for the same answer instead of opening a second
// box. The question ends unanswered ("Cancelar") when its form is hidden or destroyed, so no
// box outlives the form it asks about.
[[nodiscard]] QCoro::Task<bool> vlAskLeaveUnsaved(QWidget *form, QString name,
                                                  std::optional<QString> languageCode = std::nullopt);

// A form that a screen around it can replace or drop (a module choice, a sign-out, the window
// closing): it tells whether it holds changes no save has sent, whether a save of it is on its
// way, and asks the user, with the same question as its own back key, whether to leave them.
class VlLeaveGuard
{
public:
    virtual bool hasUnsavedChanges() const = 0;
    // A save (or another write of the form) is waiting for the server: until it ends, the form's
    // own back key does nothing, and neither may anything that drops the form.
    virtual bool saving() const = 0;
    // True when the user chose to continue without the changes.
    [[nodiscard]] virtual QCoro::Task<bool> askLeave() = 0;
    // Something that drops the form waits for its save: the form may say so where the user looks.
    virtual void waitingToLeave() {}

protected:
    virtual ~VlLeaveGuard();
};

// The first form under scope (scope itself included) that holds unsaved changes or is saving,
// or nullptr.
QWidget *vlUnsavedForm(const QWidget *scope);

// Whether what scope holds may be dropped: true at once when no form under it holds unsaved
// changes or is saving. A form that is saving is waited for (and told so, to say it), as its back
// key would be: once the save has ended the form is left without a word when it saved everything,
// else its question is asked. While one such question is open a second caller is answered false (the user is still
// deciding). The caller checks its own objects again after the wait: anything may have closed
// meanwhile.
[[nodiscard]] QCoro::Task<bool> vlMayLeaveForms(QPointer<QWidget> scope);
