#pragma once

#include <QCoroTask>

class QDialog;

// Opens a dialog window-modally and completes with its result code once it has ended: the
// dialog's result, or QDialog::Rejected when it went unanswered (its parent was destroyed).
// The dialog is deleted afterwards. Dialogs awaited this way must not use WA_DeleteOnClose:
// that deletion would run before the queued resume of the waiting coroutine and strand it.
[[nodiscard]] QCoro::Task<int> vlRunDialog(QDialog *dialog);
