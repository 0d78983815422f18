#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

// Asks, in a window-modal box over the form, whether to leave changes that are not saved:
// true when the user chooses to continue without them. The box's buttons are named
// "<name>-leave-continue" and "<name>-leave-cancel", the box "<name>-leave-question".
// The texts are the workspace's catalogue's, unless a screen in another language (the point
// of sale) hands its own.
struct VlLeaveTexts
{
    QString question, cancel, leave;
};
[[nodiscard]] QCoro::Task<bool> vlAskLeaveUnsaved(QWidget *form, QString name, VlLeaveTexts texts = {});

// A form that a screen around it can replace or drop (a module choice, a sign-out, the window
// closing): it tells whether it holds changes no save has sent, and asks the user, with the
// same question as its own back key, whether to leave them.
class VlLeaveGuard
{
public:
    virtual bool hasUnsavedChanges() const = 0;
    // True when the user chose to continue without the changes.
    [[nodiscard]] virtual QCoro::Task<bool> askLeave() = 0;

protected:
    virtual ~VlLeaveGuard();
};

// The first form under scope (scope itself included) that holds unsaved changes, or nullptr.
QWidget *vlUnsavedForm(const QWidget *scope);

// Whether what scope holds may be dropped: true at once when no form under it holds unsaved
// changes, else the answer of that form's question. While one question is open a second caller
// is answered false (the user is still deciding). The caller checks its own objects again
// after the wait: anything may have closed meanwhile.
[[nodiscard]] QCoro::Task<bool> vlMayLeaveForms(QPointer<QWidget> scope);
