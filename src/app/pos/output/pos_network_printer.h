#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Raw ESC/POS over TCP: one connection per print to "host" or "host:port" (port 9100 by
// default), each of connect, flush and close bounded by VlTimings::networkPrint.
class PosNetworkPrinter
{
public:
    struct Address
    {
        QString host;
        quint16 port;
    };
    static constexpr quint16 defaultPort = 9100;

    // Throws PosFormatException ("Endereço da impressora inválido. Use IP ou IP:porta.")
    // for anything but a host with an optional port of 1 to 65535.
    static Address parseAddress(const QString &address);
    // Completes once every byte has been flushed and the connection closed; a failure
    // (refused, unreachable, time-out, dropped) throws PosException with its message.
    [[nodiscard]] static QCoro::Task<> write(QString address, QByteArray bytes);
};
