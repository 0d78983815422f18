#include "vl_run_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

namespace {

// Lives apart from the dialog, so the end is still delivered when the dialog is destroyed.
class DialogEnd : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ended(int result);
};

} // namespace

QCoro::Task<int> vlRunDialog(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    auto *end = new DialogEnd;
    QObject::connect(dialog, &QDialog::finished, end, &DialogEnd::ended);
    QObject::connect(dialog, &QObject::destroyed, end, [end] { Q_EMIT end->ended(QDialog::Rejected); });
    dialog->open();
    auto ending = qCoro(end, &DialogEnd::ended);
    const int result = co_await std::move(ending);
    end->deleteLater();
    if (guard)
        guard->deleteLater();
    co_return result;
}

#include "vl_run_dialog.moc"
