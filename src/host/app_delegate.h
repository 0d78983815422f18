#pragma once

class QApplication;

// Application-wide settings of the host: identity, and quit when the last window closes.
class AppDelegate
{
public:
    explicit AppDelegate(QApplication &app);
    static bool shouldTerminateAfterLastWindowClosed() { return true; }
};
