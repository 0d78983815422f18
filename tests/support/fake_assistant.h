#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QSslConfiguration>
#include <QSslServer>
#include <functional>

// One request the fake assistant received, byte for byte.
struct FakeAssistantRequest
{
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// What the fake assistant answers to one request.
struct FakeAssistantReply
{
    int status = 200;
    QByteArray contentType = "application/x-ndjson";
    QList<QByteArray> chunks; // written in order
    int pauseMs = 0;          // before each chunk after the first
    bool silent = false;      // never answers, not even the headers
    bool cut = false;         // announces more than it writes, then closes
    qint64 fillTo = 0;        // appends "x" until the body holds this many bytes (one long line)
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    static FakeAssistantReply lines(const QByteArray &contentType, const QList<QByteArray> &lines, int pauseMs = 0);
    static FakeAssistantReply whole(const QByteArray &contentType, const QByteArray &body, int status = 200);
};

// A real HTTPS server on 127.0.0.1 standing in for the company's assistant. It serves with the
// fake back-office's certificate, so clients verify it as they verify that server, records every
// request and answers from a queue of scripted replies, else from its handler.
class FakeAssistant : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeAssistantReply(const FakeAssistantRequest &)>;

    explicit FakeAssistant(QObject *parent = nullptr);
    bool start(const QSslConfiguration &configuration, quint16 port = 0);
    // "https://127.0.0.1:<port>/"
    QString url() const;
    void enqueue(FakeAssistantReply reply);
    void setHandler(Handler handler);
    QList<FakeAssistantRequest> requests() const { return _requests; }
    void clear();
    // Demonstration answers: notes, then an answer with a chart, SQL, sources and a file.
    static FakeAssistantReply demoReply(const FakeAssistantRequest &request);

private:
    void serve(QSslSocket *socket);
    void answer(QSslSocket *socket, const FakeAssistantReply &reply);

    QSslServer _server;
    QQueue<FakeAssistantReply> _queue;
    Handler _handler;
    QList<FakeAssistantRequest> _requests;
};
