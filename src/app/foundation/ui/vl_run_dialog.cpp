#include "vl_run_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

namespace {

// Lives apart from the dialog, so the end is still delivered when the dialog is destroyed.
// Ends once: a dialog that finishes and is destroyed before the waiting coroutine resumes
// would otherwise deliver a second end to a coroutine that is gone.
class DialogEnd : public QObject
{
    Q_OBJECT
public:
    void end(int result)
    {
        if (_ended)
            return;
        _ended = true;
        Q_EMIT ended(result);
    }
Q_SIGNALS:
    void ended(int result);

private:
    bool _ended = false;
};

} // namespace

QCoro::Task<int> vlRunDialog(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    auto *end = new DialogEnd;
    QObject::connect(dialog, &QDialog::finished, end, &DialogEnd::end);
    QObject::connect(dialog, &QObject::destroyed, end, [end] { end->end(QDialog::Rejected); });
    dialog->open();
    auto ending = qCoro(end, &DialogEnd::ended);
    const int result = co_await std::move(ending);
    end->deleteLater();
    if (guard)
        guard->deleteLater();
    co_return result;
}

#include "vl_run_dialog.moc"
