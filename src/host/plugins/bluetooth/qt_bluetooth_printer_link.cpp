/*
 * Finds paired printers and sends bytes to one over an RFCOMM socket, turning Qt's signals into
 * awaitable steps. Each wait connects the signals that can end it to a local SignalGate, and the
 * value it is opened with tells success from failure. connectTo() puts a new socket in _socket,
 * write() and isConnected() use it, and disconnectFrom() clears it. Another call may delete the
 * socket during a wait, so the coroutines hold it through a QPointer and test that after resuming.
 */
#include "host_component_plugin.h"
#include "platform/bluetooth_printer_link.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "signal_gate.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
QString component() { return QLatin1String(PlatformComponent::BluetoothPrinter); }

[[noreturn]] void fail(const QString &detail)
{
    throw PlatformError(PlatformError::Kind::Failed, component(), detail);
}

// Called before scanning or connecting, so a machine without an adapter reports Unavailable rather
// than a Failed scan or connection.
void requireAdapter()
{
    if (!QBluetoothLocalDevice().isValid())
        throw PlatformError(PlatformError::Kind::Unavailable, component(), u"no Bluetooth adapter"_s);
}

enum Outcome { Done, Failed };

// How long an inquiry may run while looking for the paired printers that are in range.
constexpr int discoveryMs = 8000;
}

// Serial port profile (RFCOMM) link to a paired thermal printer through BlueZ.
class QtBluetoothPrinterLink : public BluetoothPrinterLink
{
    Q_OBJECT
public:
    explicit QtBluetoothPrinterLink(QObject *parent) : BluetoothPrinterLink(parent) {}

    QCoro::Task<bool> isEnabled() override
    {
        const QBluetoothLocalDevice local;
        // A missing adapter answers false here instead of throwing, just like one that is powered
        // off.
        co_return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    }

    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override
    {
        requireAdapter();
        QBluetoothLocalDevice local;
        QBluetoothDeviceDiscoveryAgent agent;
        agent.setLowEnergyDiscoveryTimeout(discoveryMs);
        SignalGate gate;
        connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, &gate, [&gate] { gate.open(Done); });
        // A cancelled scan counts as done, so the devices found up to then are still listed.
        connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, &gate, [&gate] { gate.open(Done); });
        connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &gate, [&gate] { gate.open(Failed); });
        agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
        if (co_await gate.wait() == Failed)
            fail(agent.errorString());
        QList<BluetoothDevice> devices;
        for (const QBluetoothDeviceInfo &info : agent.discoveredDevices()) {
            // AuthorizedPaired passes as well as Paired; only unpaired devices are dropped.
            if (local.pairingStatus(info.address()) != QBluetoothLocalDevice::Unpaired)
                devices.append({info.name(), info.address().toString()});
        }
        co_return devices;
    }

    QCoro::Task<> connectTo(QString address) override
    {
        requireAdapter();
        // Text that is not a Bluetooth address gives a null one. Testing it before
        // disconnectFrom() means a mistyped address leaves the present link untouched.
        const QBluetoothAddress target(address);
        if (target.isNull())
            fail(u"invalid printer address "_s + address);
        co_await disconnectFrom();
        _socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
        // A disconnectFrom() during the wait clears _socket, so this attempt follows its own
        // socket through a separate guarded pointer.
        QPointer<QBluetoothSocket> socket = _socket;
        SignalGate gate;
        connect(socket, &QBluetoothSocket::connected, &gate, [&gate] { gate.open(Done); });
        connect(socket, &QBluetoothSocket::errorOccurred, &gate, [&gate] { gate.open(Failed); });
        socket->connectToService(target, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        const int outcome = co_await gate.wait();
        if (!socket)
            fail(u"connection closed"_s);
        if (outcome == Failed) {
            const QString error = socket->errorString();
            // Once the socket is deleted, _socket turns null by itself, so no failed socket stays
            // behind as the current link.
            socket->deleteLater();
            fail(error);
        }
    }

    QCoro::Task<> write(QByteArray bytes) override
    {
        QPointer<QBluetoothSocket> socket = _socket;
        if (!socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState)
            fail(u"printer not connected"_s);
        // Covers both -1 for an error and a short count: with 500 bytes given and 300 accepted,
        // the call throws.
        if (socket->write(bytes) != bytes.size())
            fail(socket->errorString());
        // Done once every byte has left the socket.
        while (socket && socket->bytesToWrite() > 0) {
            // One signal may cover only part of the data: if 400 of 1000 bytes have gone, the loop
            // waits again, with a new gate, for the other 600.
            SignalGate gate;
            connect(socket, &QBluetoothSocket::bytesWritten, &gate, [&gate] { gate.open(Done); });
            connect(socket, &QBluetoothSocket::errorOccurred, &gate, [&gate] { gate.open(Failed); });
            // A link that drops may never report more bytes written, so its end must also finish
            // the wait.
            connect(socket, &QBluetoothSocket::disconnected, &gate, [&gate] { gate.open(Failed); });
            if (co_await gate.wait() == Failed)
                fail(socket ? socket->errorString() : u"connection closed"_s);
        }
        if (!socket)
            fail(u"connection closed"_s);
    }

    QCoro::Task<bool> isConnected() override
    {
        co_return _socket && _socket->state() == QBluetoothSocket::SocketState::ConnectedState;
    }

    QCoro::Task<> disconnectFrom() override
    {
        QPointer<QBluetoothSocket> socket = _socket;
        // Cleared before the wait, so isConnected() answers false and write() refuses while the
        // old socket is still closing.
        _socket = nullptr;
        if (!socket)
            co_return;
        if (socket->state() != QBluetoothSocket::SocketState::UnconnectedState) {
            SignalGate gate;
            connect(socket, &QBluetoothSocket::disconnected, &gate, [&gate] { gate.open(Done); });
            // An error ends the wait as Done too: the socket is given up either way, and
            // disconnecting does not throw for it.
            connect(socket, &QBluetoothSocket::errorOccurred, &gate, [&gate] { gate.open(Done); });
            socket->disconnectFromService();
            // The socket may already be unconnected when the call returns, and then there is
            // nothing to wait for.
            if (socket && socket->state() != QBluetoothSocket::SocketState::UnconnectedState)
                co_await gate.wait();
        }
        if (socket)
            socket->deleteLater();
    }

private:
    // Null when there is no link. The socket is a child of this object and is deleted with it at
    // the latest.
    QPointer<QBluetoothSocket> _socket;
};

class BluetoothPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new QtBluetoothPrinterLink(parent); }
};

#include "qt_bluetooth_printer_link.moc"
