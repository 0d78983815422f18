/*
 * Builds a modal calendar and hands its date to a coroutine caller. The constructor ties the
 * buttons and a day's activation to accept or reject. pick() runs the dialog through vlRunDialog
 * and answers a value when the dialog was accepted.
 */
#include "foundation/ui/vl_date_dialog.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VlDateDialog::VlDateDialog(const QDate &initial, const QDate &first, const QDate &last, QWidget *parent)
    : QDialog(parent), _calendar(new QCalendarWidget(this))
{
    setObjectName(u"date-dialog"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    _calendar->setObjectName(u"date-calendar"_s);
    _calendar->setLocale(QLocale());
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Finger-sized days.
    _calendar->setMinimumSize(420, 380);
    QFont font = _calendar->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    _calendar->setFont(font);
    if (first.isValid())
        _calendar->setMinimumDate(first);
    if (last.isValid())
        _calendar->setMaximumDate(last);
    // Set after the range, because the calendar holds its selection to it; an invalid initial date
    // falls back to today.
    _calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
    layout->addWidget(_calendar);
    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"date-cancel"_s);
    auto *ok = buttons->addButton(vlTr(u"OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"date-ok"_s);
    for (auto *button : {cancel, ok})
        button->setMinimumHeight(44);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // A double tap on a day chooses it at once.
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QDate VlDateDialog::selectedDate() const
{
    return _calendar->selectedDate();
}

// The dates come by value: a reference could dangle once the coroutine suspends and its caller
// goes on.
QCoro::Task<std::optional<QDate>> VlDateDialog::pick(QWidget *parent, QDate initial, QDate first, QDate last)
{
    auto *dialog = new VlDateDialog(initial, first, last, parent);
    std::optional<QDate> chosen;
    // The date is read at the moment of acceptance, so nothing here touches the dialog after the
    // wait. Rejecting leaves chosen empty. It lives in the coroutine's frame, so the captured
    // reference holds across the co_await.
    connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] { chosen = dialog->selectedDate(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return chosen;
}
