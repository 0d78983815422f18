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
    // The window of the program: landscape 1280 x 800 logical pixels, titled "Velmora Desk".
    explicit MainWindow(QWidget *parent = nullptr);
    // Same steps with a chosen registrar provider and first frame (tests record the
    // registrations); an invalid frame means the default size, placed by the desktop.
    MainWindow(ComponentRegistrarProvider *registrars, const QRect &frame = {}, QWidget *parent = nullptr);

    static QSize defaultSize() { return {1280, 800}; }

    VelmoraApplicationView *applicationView() const { return _view; }

protected:
    // A form with unsaved changes asks first, and one that is saving is waited for, as their back
    // keys do; the window closes only on "Continuar", or once the save has kept everything.
    void closeEvent(QCloseEvent *event) override;

private:
    void awakeFromNib(ComponentRegistrarProvider *registrars);
    VelmoraApplicationView *_view = nullptr;
    bool _leaveAnswered = false;
    bool _closing = false; // a close waits for a save or for the answer to the question
};
