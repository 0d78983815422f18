#include "app_delegate.h"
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

class CloseAfterShown : public QObject
{
public:
    CloseAfterShown(QWidget *window, int ms) : _window(window), _ms(ms) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !_started && static_cast<QWindow *>(watched)->isExposed()) {
            _started = true;
            QTimer::singleShot(_ms, _window, &QWidget::close);
        }
        return false;
    }

private:
    QWidget *_window;
    int _ms;
    bool _started = false;
};
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppDelegate delegate(app);
    MainWindow window;
    window.show();
    std::unique_ptr<CloseAfterShown> closer;
    if (const int ms = quitAfterShownMs(QCoreApplication::arguments()); ms >= 0) {
        closer = std::make_unique<CloseAfterShown>(&window, ms);
        window.windowHandle()->installEventFilter(closer.get());
    }
    return app.exec();
}
