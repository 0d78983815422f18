/*
 * Lets picture loading be tested over a real socket without an outside network. Each connection is
 * answered with whatever response holds when the request arrives, so a test sets it before
 * starting a load and reads requests afterwards. The server closes the connection after each
 * answer.
 */
#pragma once

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

// A plain HTTP listener on loopback that answers every request with one canned response.
class PictureServer : public QObject
{
public:
    QByteArray response;
    int requests = 0;

    // No port is given, so the system picks a free one; url() is therefore only meaningful after
    // this has returned true.
    bool start() { return _server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path = u"/u.png"_s) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(_server.serverPort()).arg(path));
    }
    PictureServer()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write(response);
                    // Closing waits until the pending bytes are written, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    static QByteArray ok(const QByteArray &body, const QByteArray &type = "image/png")
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    static QByteArray png(int w, int h, QColor color)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private:
    QTcpServer _server;
};

