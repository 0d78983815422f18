#pragma once

#include <QLocale>
#include <QSize>
#include <QString>

// Whether this device may run the application, and the texts of the tablet-only screen.
class VelmoraDevicePolicy
{
public:
    static QString title(const QLocale &locale);
    static QString message(const QLocale &locale);
    // Every window size is admitted; the check stays so a stricter policy has one place to live.
    static bool allows(const QSizeF &logicalSize)
    {
        Q_UNUSED(logicalSize);
        return true;
    }
};
