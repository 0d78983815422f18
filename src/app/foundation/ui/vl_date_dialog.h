#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;

// The touch calendar of the workspace's panels and forms: a large month grid in the interface
// language, "Cancelar" and "OK". Dates outside [first, last] (when given) cannot be chosen.
class VlDateDialog : public QDialog
{
    Q_OBJECT
public:
    VlDateDialog(const QDate &initial, const QDate &first = {}, const QDate &last = {}, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return _calendar; }
    QDate selectedDate() const;

    // Shows the calendar modally and answers the chosen date, or nothing when cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<QDate>> pick(QWidget *parent, QDate initial, QDate first = {},
                                                                QDate last = {});

private:
    QCalendarWidget *_calendar;
};
