// The baseline of bench_startup: a bare Qt Widgets program showing one QMainWindow,
// closed the same way as Velmora_Desk's "--quit-after-shown-ms 0".
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

namespace {
class CloseWhenExposed : public QObject
{
public:
    explicit CloseWhenExposed(QWidget *window) : _window(window) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && !_done) {
            _done = true;
            QTimer::singleShot(0, _window, &QWidget::close);
        }
        return false;
    }

private:
    QWidget *_window;
    bool _done = false;
};
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1280, 800);
    window.show();
    CloseWhenExposed closer(&window);
    window.windowHandle()->installEventFilter(&closer);
    return app.exec();
}
