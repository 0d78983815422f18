/*
 * Serves canned answers over HTTPS on the loopback address, standing in for the assistant. Each
 * connection gathers bytes until a request is complete, records it and picks a reply: the next
 * queued one, else the handler's, else a small default. The reply then goes out chunk by chunk on
 * timers, and the connection closes after the last one. Because everything runs on the event loop,
 * a test has to keep that loop turning while it waits.
 */
#include "fake_assistant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

// Each line becomes a chunk of its own with its newline, so the pause falls between lines and a
// client sees them arrive one at a time.
FakeAssistantReply FakeAssistantReply::lines(const QByteArray &contentType, const QList<QByteArray> &lines, int pauseMs)
{
    FakeAssistantReply r;
    r.contentType = contentType;
    for (const QByteArray &line : lines)
        r.chunks.append(line + '\n');
    r.pauseMs = pauseMs;
    return r;
}

// The body is a single chunk, and the caller chooses the status, which lines() leaves at its
// default.
FakeAssistantReply FakeAssistantReply::whole(const QByteArray &contentType, const QByteArray &body, int status)
{
    FakeAssistantReply r;
    r.status = status;
    r.contentType = contentType;
    r.chunks = {body};
    return r;
}

FakeAssistant::FakeAssistant(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be waiting when the signal comes, so the loop takes them all.
        while (_server.hasPendingConnections())
            if (auto *socket = qobject_cast<QSslSocket *>(_server.nextPendingConnection()))
                serve(socket);
    });
}

bool FakeAssistant::start(const QSslConfiguration &configuration, quint16 port)
{
    // Set before listening, so that the first connection already finds the certificate and key in
    // place.
    _server.setSslConfiguration(configuration);
    return _server.listen(QHostAddress::LocalHost, port);
}

// The port is read from the running server, so call this after start() has succeeded. That also
// gives the real port when start() was passed 0 and the system chose one.
QString FakeAssistant::url() const
{
    return u"https://127.0.0.1:%1/"_s.arg(_server.serverPort());
}

void FakeAssistant::enqueue(FakeAssistantReply reply)
{
    _queue.enqueue(std::move(reply));
}

// The handler is asked only while the queue is empty, so a test can queue a few special replies in
// front of its general behaviour.
void FakeAssistant::setHandler(Handler handler)
{
    _handler = std::move(handler);
}

// Forgets replies, recorded requests and handler, but the server goes on listening and replies
// already under way are finished.
void FakeAssistant::clear()
{
    _queue.clear();
    _requests.clear();
    _handler = {};
}

void FakeAssistant::serve(QSslSocket *socket)
{
    // One buffer per connection, held by the lambda below, because a request may arrive over
    // several reads.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // The blank line ends the headers; until it is there, wait for more bytes.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeAssistantRequest request;
        // Splitting at the newline leaves a carriage return on each line, which trimmed() removes.
        // value() gives an empty text where a malformed first line has too few parts.
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            // Header names are compared without case. Without this header the length stays 0 and
            // the request counts as complete after its headers.
            if (line.left(colon).compare("content-length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The 4 is the length of the blank line's marker. With headers ending at 100 and a length
        // of 20, nothing happens before 124 bytes are in; the next read parses the headers again
        // from the start.
        if (buffer->size() < end + 4 + length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->remove(0, end + 4 + length);
        // Recorded before a reply is chosen, so a request that gets a silent reply is still on
        // record.
        _requests.append(request);
        FakeAssistantReply reply;
        if (!_queue.isEmpty())
            reply = _queue.dequeue();
        else if (_handler)
            reply = _handler(request);
        else
            reply = FakeAssistantReply::whole("application/json", R"({"resposta":"ok"})");
        answer(socket, reply);
    });
}

void FakeAssistant::answer(QSslSocket *socket, const FakeAssistantReply &reply)
{
    // Nothing is written and the socket stays open, which leaves the client waiting as if the
    // assistant hung.
    if (reply.silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &h : reply.extraHeaders)
        head += h.first + ": " + h.second + "\r\n";
    // Counts the given chunks only, not the filling. A cut reply announces 100 bytes more than
    // this, so a body of 20 is declared as 120 and the close comes too early for the client.
    qint64 total = 0;
    for (const QByteArray &c : reply.chunks)
        total += c.size();
    // Paused or oversized bodies go without a length and end when the connection closes.
    if (reply.cut)
        head += "Content-Length: " + QByteArray::number(total + 100) + "\r\n";
    else if (reply.pauseMs == 0 && reply.fillTo == 0)
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // The socket deletes itself on disconnection, which can happen between two chunks; the guard
    // then turns null.
    QPointer<QSslSocket> guard(socket);
    // The timers outlive the caller's reply, so the chunks are copied, and the copy is used up as
    // they are sent.
    auto chunks = std::make_shared<QList<QByteArray>>(reply.chunks);
    if (reply.fillTo > total) {
        // Filling is added in blocks of at most 1 MiB: 2,500,000 bytes with no chunks of its own
        // become two blocks of 1,048,576 and one of 402,848.
        qint64 left = reply.fillTo - total;
        while (left > 0) {
            const qint64 n = qMin<qint64>(left, 1 << 20);
            chunks->append(QByteArray(n, 'x'));
            left -= n;
        }
    }
    // Sends one chunk and schedules itself for the next. It is held by a shared pointer because
    // the timers call it after answer() has returned.
    auto step = std::make_shared<std::function<void()>>();
    *step = [guard, chunks, step, pause = reply.pauseMs]() {
        if (!guard)
            return;
        // disconnectFromHost() still sends what is waiting to be written before it closes.
        if (chunks->isEmpty()) {
            guard->disconnectFromHost();
            *step = nullptr;
            return;
        }
        guard->write(chunks->takeFirst());
        // The pause applies only between chunks; after the last one the close follows without
        // delay. With the socket as context, the timer does not fire once the socket is gone.
        QTimer::singleShot(chunks->isEmpty() ? 0 : pause, guard, [step] {
            if (*step)
                (*step)();
        });
    };
    (*step)();
}

// Chooses the answer by the prompt in the JSON body. Any other prompt, and a body that is no JSON
// object, ends at the sales answer with chart and file.
FakeAssistantReply FakeAssistant::demoReply(const FakeAssistantRequest &request)
{
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
    const QString prompt = asked.value(u"prompt"_s).toString();
    // The three options differ in shape: a value with another label, a label without a value, and
    // a value with an empty label. This exact prompt has to be tested before the general "command
    // " prefix below, which would also match it.
    if (prompt == "command select_top_perguntas"_L1)
        return FakeAssistantReply::whole(
            "application/json",
            QJsonDocument(QJsonObject{{u"resposta"_s,
                                       u"<select><option value=\"Vendas por mês em 2026\">Vendas</option>"
                                       "<option>Clientes com dívida acima de 500 €</option>"
                                       "<option value=\"Artigos mais vendidos esta semana\"></option></select>"_s}})
                .toJson(QJsonDocument::Compact));
    if (prompt.startsWith("command "_L1))
        return FakeAssistantReply::whole("application/json", R"({"resposta":"ok"})");
    // An answer written as HTML, as the assistant writes some: paragraphs, a list and a table of
    // figures, shown through the sealed view.
    if (prompt == "Artigos mais vendidos esta semana"_L1)
        return FakeAssistantReply::whole(
            "application/json",
            QJsonDocument(
                QJsonObject{
                    {u"resposta"_s,
                     u"<p>Esta semana vendeu <b>1 042 unidades</b> dos cinco artigos mais vendidos, "
                     "no valor de <b>1 135,15 €</b>.</p>"
                     "<ul><li>O café lidera em unidades (412).</li>"
                     "<li>A tosta mista lidera em valor por unidade (2,80 €).</li></ul>"
                     "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                     "<tr><th>Artigo</th><th align=\"right\">Unidades</th><th align=\"right\">Valor</th></tr>"
                     "<tr><td>Café</td><td align=\"right\">412</td><td align=\"right\">288,40 €</td></tr>"
                     "<tr><td>Pastel de nata</td><td align=\"right\">236</td><td align=\"right\">259,60 €</td></tr>"
                     "<tr><td>Água 0,5 l</td><td align=\"right\">175</td><td align=\"right\">131,25 €</td></tr>"
                     "<tr><td>Galão</td><td align=\"right\">121</td><td align=\"right\">181,50 €</td></tr>"
                     "<tr><td>Tosta mista</td><td align=\"right\">98</td><td align=\"right\">274,40 €</td></tr>"
                     "</table>"_s},
                    {u"took_ms"_s, 920},
                    {u"request_id"_s, u"demo-8c21"_s}})
                .toJson(QJsonDocument::Compact));
    // The six totals add up to the 125 282,60 quoted in the answer's text, and June is the
    // highest. Change a figure here and the text and the CSV, which repeat it by hand, must change
    // too.
    const QList<std::pair<QString, double>> months = {{u"Jan"_s, 18250.4}, {u"Fev"_s, 16980.0}, {u"Mar"_s, 21430.75},
                                                      {u"Abr"_s, 19870.2}, {u"Mai"_s, 23110.9}, {u"Jun"_s, 25640.35}};
    QJsonArray data;
    for (const auto &[month, total] : months)
        data.append(QJsonObject{{u"mes"_s, month}, {u"total"_s, total}, {u"anterior"_s, total * 0.88}});
    // x_field and the field of each series name keys of the data rows above, so they have to be
    // renamed together.
    const QJsonObject chart{
        {u"type"_s, u"bar"_s},
        {u"x_field"_s, u"mes"_s},
        {u"data"_s, data},
        {u"series"_s, QJsonArray{QJsonObject{{u"field"_s, u"total"_s}, {u"name"_s, u"2026"_s}},
                                 QJsonObject{{u"field"_s, u"anterior"_s}, {u"name"_s, u"2025"_s}}}}};
    const QByteArray csv = "mes;total\nJan;18250.40\nFev;16980.00\nMar;21430.75\nAbr;19870.20\nMai;23110.90\n"
                           "Jun;25640.35\n";
    // The file travels inside the JSON as Base64, with its name and type beside it.
    const QJsonObject answer{
        {u"resposta"_s, u"As vendas do primeiro semestre somam 125 282,60 €, com o melhor mês em junho "
                        "(25 640,35 €) e uma subida de 12% face a 2025.\n\nFontes: Documentos de venda (FT, FS, FR) "
                        "de 2026; relevância 0,94"_s},
        {u"sql"_s, u"SELECT MONTH(Data) AS mes, SUM(Total) AS total FROM Documentos WHERE YEAR(Data) = 2026 "
                   "AND Tipo IN ('FT','FS','FR') GROUP BY MONTH(Data) ORDER BY mes"_s},
        {u"took_ms"_s, 1840},
        {u"request_id"_s, u"demo-7f3a"_s},
        {u"chart_spec"_s, chart},
        {u"file_name"_s, u"vendas-por-mes.csv"_s},
        {u"file_bytes"_s, QString::fromLatin1(csv.toBase64())},
        {u"mime_type"_s, u"text/csv"_s}};
    // Three progress lines with "fim" at "0" come first, then the answer, about 2.1 seconds after
    // the first. It has to be compact JSON, since a line break inside it would split it into
    // several lines of the stream.
    return FakeAssistantReply::lines("application/x-ndjson",
                                     {R"({"fim":"0","texto":"A interpretar a pergunta..."})",
                                      R"({"fim":"0","texto":"A consultar os documentos de venda..."})",
                                      R"({"fim":"0","texto":"A preparar o gráfico..."})",
                                      QJsonDocument(answer).toJson(QJsonDocument::Compact)},
                                     700);
}
