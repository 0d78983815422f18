#include "velmora_application_view.h"

#include <QVBoxLayout>

VelmoraApplicationView::VelmoraApplicationView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
