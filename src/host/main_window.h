#pragma once

#include <QMainWindow>

class VelmoraApplicationView;
class ComponentRegistrarProvider;

// The program's window: installs the application view, keeps its frame while
// doing so, registers the native components and starts the application.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    // Same steps with a chosen registrar provider (tests record the registrations).
    MainWindow(ComponentRegistrarProvider *registrars, QWidget *parent = nullptr);

    VelmoraApplicationView *applicationView() const { return _view; }

private:
    void awakeFromNib(ComponentRegistrarProvider *registrars);
    VelmoraApplicationView *_view = nullptr;
};
