#include "app_delegate.h"
#include "component_plugins.h"
#include "foundation/runtime/startup_trace.h"
#include "main_window.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// Diagnostic: "--quit-after-shown-ms N" closes the window N ms after it was first
// shown on screen, which ends the program the same way as the user closing it.
int quitAfterShownMs(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(u"--quit-after-shown-ms"_s);
    if (at < 0 || at + 1 >= arguments.size())
        return -1;
    bool ok = false;
    const int ms = arguments.at(at + 1).toInt(&ok);
    return ok && ms >= 0 ? ms : -1;
}

// Marks the first frame for the start-up trace and, when asked, closes the window after it.
class FirstShown : public QObject
{
public:
    FirstShown(QWidget *window, int ms) : _window(window), _ms(ms) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !_started && static_cast<QWindow *>(watched)->isExposed()) {
            _started = true;
            vlStartupMark("first-frame");
            HostStartup::firstFrameShown();
            if (_ms >= 0)
                QTimer::singleShot(_ms, _window, &QWidget::close);
        }
        return false;
    }

private:
    QWidget *_window;
    int _ms;
    bool _started = false;
};
} // namespace

int main(int argc, char *argv[])
{
    vlStartupMark("libraries");
    QApplication app(argc, argv);
    HostStartup::holdUntilFirstFrame();
    vlStartupMark("application");
    AppDelegate delegate(app);
    MainWindow window;
    vlStartupMark("window");
    window.show();
    FirstShown firstShown(&window, quitAfterShownMs(QCoreApplication::arguments()));
    window.windowHandle()->installEventFilter(&firstShown);
    const int code = app.exec();
    vlStartupMark("event-loop-ended");
    return code;
}
