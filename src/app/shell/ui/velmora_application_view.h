#pragma once

#include "platform/platform_registry.h"

#include <QWidget>

// The application view the host installs in its window: it hands out the
// registrars for the native components and then runs the application's entry.
class VelmoraApplicationView : public QWidget, public ComponentRegistrarProvider
{
    Q_OBJECT
public:
    explicit VelmoraApplicationView(QWidget *parent = nullptr);
    ~VelmoraApplicationView() override;

    ComponentRegistrar *registrarFor(const QString &componentName) override;

    // Runs the application's entry inside this view. Call once, after registration.
    void start();
    bool started() const { return _started; }

    // The widget the application shows (replaced as screens change).
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }

private:
    QWidget *_content = nullptr;
    bool _started = false;
};

// The application's entry: builds the frame inside the view. Defined by the frame.
void vlAppMain(VelmoraApplicationView *view);
