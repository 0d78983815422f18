#pragma once

#include <QObject>
#include <QCoroTask>

// Runtime permission requests (e.g. Bluetooth). The desktop host registers none.
class Permissions : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> request(QString permission) = 0;
};
