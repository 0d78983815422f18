#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstring>

// A request body that cannot be rewound: Qt's HTTP client then never quietly sends a POST
// again after a dropped connection, so a request the server may already have carried out
// is not sent twice.
class SendOnceBody : public QIODevice
{
public:
    explicit SendOnceBody(QByteArray bytes, QObject *parent = nullptr) : QIODevice(parent), _bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return _bytes.size() - _position + QIODevice::bytesAvailable(); }
    qint64 size() const override { return _bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, _bytes.size() - _position);
        std::memcpy(data, _bytes.constData() + _position, size_t(count));
        _position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _position = 0;
};
