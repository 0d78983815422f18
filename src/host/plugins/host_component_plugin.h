#pragma once

#include <QObject>
#include <QtPlugin>

// Root object of a component plugin in velmora-plugins/: creates the one
// component it implements. Keeps heavy Qt modules out of the program's start-up.
class HostComponentPlugin
{
public:
    virtual ~HostComponentPlugin() = default;
    virtual QObject *createComponent(QObject *parent) = 0;
};

#define HostComponentPlugin_iid "org.velmora.desk.HostComponentPlugin/1.0"
Q_DECLARE_INTERFACE(HostComponentPlugin, HostComponentPlugin_iid)
