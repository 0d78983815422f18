#pragma once

#include <QCoroTask>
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
