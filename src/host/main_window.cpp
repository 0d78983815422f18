#include "main_window.h"

#include "foundation/ui/vl_leave_question.h"
#include "native_components.h"
#include "shell/ui/velmora_application_view.h"

#include <QCloseEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(QWidget *parent) : MainWindow(nullptr, QRect(), parent) {}

MainWindow::MainWindow(ComponentRegistrarProvider *registrars, const QRect &frame, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(u"Velmora Desk"_s);
    if (frame.isValid())
        setGeometry(frame);
    else
        resize(defaultSize());
    awakeFromNib(registrars);
}

void MainWindow::awakeFromNib(ComponentRegistrarProvider *registrars)
{
    _view = new VelmoraApplicationView;
    // Installing the view must not move or resize the window.
    const QRect frame = geometry();
    setCentralWidget(_view);
    setGeometry(frame);
    registerNativeComponents(registrars ? *registrars : static_cast<ComponentRegistrarProvider &>(*_view));
    _view->start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (_leaveAnswered || !vlUnsavedForm(this)) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // One close at a time: a request while a save is waited for or the question is open adds
    // nothing; once they end, the next request is answered afresh.
    if (_closing)
        return;
    _closing = true;
    [](QPointer<MainWindow> self) -> QCoro::Task<> {
        bool leave = false;
        try {
            auto asking = vlMayLeaveForms(QPointer<QWidget>(self.data()));
            leave = co_await std::move(asking);
        } catch (...) {
            leave = false;
        }
        if (!self)
            co_return;
        self->_closing = false;
        if (!leave)
            co_return;
        self->_leaveAnswered = true;
        self->close();
        if (self)
            self->_leaveAnswered = false;
    }(this);
}
