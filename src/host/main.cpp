#include "app_delegate.h"
#include "main_window.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Diagnostic: "--quit-after-shown-ms N" closes the window N ms after it was shown,
// which ends the program the same way as the user closing it.
int quitAfterShownMs(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(u"--quit-after-shown-ms"_s);
    if (at < 0 || at + 1 >= arguments.size())
        return -1;
    bool ok = false;
    const int ms = arguments.at(at + 1).toInt(&ok);
    return ok && ms >= 0 ? ms : -1;
}
}

int main(int argc, char *argv[])
{
    // The web view plugin is loaded after start; its engine needs shared GL contexts from the outset.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    AppDelegate delegate(app);
    MainWindow window;
    window.show();
    if (const int ms = quitAfterShownMs(QCoreApplication::arguments()); ms >= 0)
        QTimer::singleShot(ms, &window, &QWidget::close);
    return app.exec();
}
