#include "velmora_application_view.h"

#include <QVBoxLayout>

VelmoraApplicationView::VelmoraApplicationView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view takes the window's size and never asks it for more: a screen whose content grows
    // (a key whose text lengthens) lays itself out within the window instead of growing it past
    // the screen, and a dialog that needs more room scrolls inside the screen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

VelmoraApplicationView::~VelmoraApplicationView() = default;

ComponentRegistrar *VelmoraApplicationView::registrarFor(const QString &componentName)
{
    return PlatformRegistry::instance().registrarFor(componentName);
}

void VelmoraApplicationView::start()
{
    if (_started)
        return;
    _started = true;
    vlAppMain(this);
}

void VelmoraApplicationView::setContent(QWidget *content)
{
    if (_content == content)
        return;
    if (_content) {
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    _content = content;
    if (_content)
        layout()->addWidget(_content);
}
