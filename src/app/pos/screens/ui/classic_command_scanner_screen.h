#pragma once

#include "classic_camera_page.h"

// The camera page that reads a command card's code: it takes the first code of 1 to 6 digits,
// tells the user when a code of another form was read, and closes answering the code (or
// nothing when the user leaves with the back button).
class ClassicCommandScannerScreen : public ClassicCameraPage
{
    Q_OBJECT
public:
    explicit ClassicCommandScannerScreen(QWidget *parent = nullptr);

    // Shows the page over the whole window of host and answers the code read, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> scan(QWidget *host);

    void _onDetect(const QStringList &codes) override;
    // The value of the last code refused, empty when none.
    QString rejected() const { return _rejected; }

private:
    QString _rejected;
};
