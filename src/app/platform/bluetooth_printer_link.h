#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QCoroTask>

struct BluetoothDevice
{
    QString name;
    QString address;   // hardware address, "AA:BB:CC:DD:EE:FF"
};

// Serial (RFCOMM) link to a paired thermal printer.
class BluetoothPrinterLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether Bluetooth is switched on (the local adapter powered); false without an adapter.
    virtual QCoro::Task<bool> isEnabled() = 0;
    virtual QCoro::Task<QList<BluetoothDevice>> pairedDevices() = 0;
    virtual QCoro::Task<> connectTo(QString address) = 0;
    virtual QCoro::Task<> write(QByteArray bytes) = 0;
    virtual QCoro::Task<bool> isConnected() = 0;
    virtual QCoro::Task<> disconnectFrom() = 0;
};
