#include "main_window.h"

#include "foundation/ui/velmora_application_view.h"
#include "native_components.h"

using namespace Qt::StringLiterals;

MainWindow::MainWindow(QWidget *parent) : MainWindow(nullptr, parent) {}

MainWindow::MainWindow(ComponentRegistrarProvider *registrars, QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(u"Velmora Desk"_s);
    resize(1280, 800);   // landscape tablet size in logical pixels
    awakeFromNib(registrars);
}

void MainWindow::awakeFromNib(ComponentRegistrarProvider *registrars)
{
    _view = new VelmoraApplicationView;
    const QRect frame = geometry();
    setCentralWidget(_view);
    setGeometry(frame);
    registerNativeComponents(registrars ? *registrars : static_cast<ComponentRegistrarProvider &>(*_view));
    _view->start();
}
