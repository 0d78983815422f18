#include "pos/output/pos_network_printer.h"

#include "foundation/runtime/vl_timings.h"
#include "pos/core/pos_errors.h"

#include <QCoroAbstractSocket>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Why a step failed: the socket's own message when it has one.
QString failure(const QTcpSocket &socket, const QString &timedOut)
{
    if (socket.error() != QAbstractSocket::UnknownSocketError)
        return socket.errorString();
    return timedOut;
}

struct SocketDeleter
{
    void operator()(QTcpSocket *socket) const
    {
        socket->abort();
        socket->deleteLater();
    }
};

} // namespace

PosNetworkPrinter::Address PosNetworkPrinter::parseAddress(const QString &address)
{
    const QUrl url(u"tcp://"_s + address.trimmed(), QUrl::StrictMode);
    const bool ok = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && url.path().isEmpty() &&
                    !url.hasQuery() && !url.hasFragment() && (url.port() == -1 || url.port() >= 1) &&
                    url.port() <= 65535;
    if (!ok)
        throw PosFormatException(u"Endereço da impressora inválido. Use IP ou IP:porta."_s);
    return {url.host(), url.port() == -1 ? defaultPort : quint16(url.port())};
}

QCoro::Task<> PosNetworkPrinter::write(QString address, QByteArray bytes)
{
    const Address target = parseAddress(address);
    const auto limit = VlTimings::current().networkPrint;
    // Destroyed on every way out: nothing stays connected after a print.
    const std::unique_ptr<QTcpSocket, SocketDeleter> socket(new QTcpSocket);
    auto io = qCoro(socket.get());
    auto connecting =
        io.connectToHost(target.host, target.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, limit);
    if (!co_await std::move(connecting))
        throw PosException(failure(*socket, u"Tempo esgotado ao ligar à impressora."_s));
    if (socket->write(bytes) != bytes.size())
        throw PosException(socket->errorString());
    while (socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw PosException(socket->errorString());
        auto flushing = io.waitForBytesWritten(limit);
        if (!co_await std::move(flushing))
            throw PosException(failure(*socket, u"Tempo esgotado ao enviar para a impressora."_s));
    }
    // A connection the printer dropped while taking the bytes is a failed print.
    if (socket->state() != QAbstractSocket::ConnectedState)
        throw PosException(socket->errorString());
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    auto closing = io.waitForDisconnected(limit);
    if (!co_await std::move(closing))
        throw PosException(failure(*socket, u"Tempo esgotado ao fechar a ligação à impressora."_s));
}
