/*
 * Plays a receipt printer for tests: it takes raw TCP connections, keeps the bytes of each as a
 * job, and renders a job as text or as a picture. While recording, bytes gather on the socket
 * until the client disconnects; _finish then appends the job, writes its files if a directory is
 * set and emits jobReceived. JobReader walks the command bytes and holds the style in force, and
 * the two renderers turn its calls into lines of text or recorded drawing steps. The network side
 * runs on the event loop, so a test must spin it, for example through waitForJobs.
 */
#include "fake_receipt_printer.h"

#include "pos/output/esc_pos_profile.h"
#include "pos/output/pos_qr_code.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;

FakeReceiptPrinter::FakeReceiptPrinter(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &FakeReceiptPrinter::_accept);
}

FakeReceiptPrinter::~FakeReceiptPrinter()
{
    // A socket already deleted reads as null here. Aborting a connected one emits disconnected at
    // once, so a job still being received goes through _finish while the members it fills exist.
    for (const QPointer<QTcpSocket> &socket : std::as_const(_held)) {
        if (socket)
            socket->abort();
    }
}

bool FakeReceiptPrinter::start(quint16 port)
{
    if (!_server.listen(QHostAddress::LocalHost, port))
        return false;
    // With port 0 the system picks the port, so the real one is read back. It is kept because the
    // server loses it on close and setMode must listen again at the same address.
    _port = _server.serverPort();
    return true;
}

QString FakeReceiptPrinter::address() const
{
    return u"127.0.0.1:%1"_s.arg(_port);
}

void FakeReceiptPrinter::setMode(Mode mode)
{
    _mode = mode;
    // Refusing: nothing listens on the port any more, so a connection is refused.
    if (mode == Mode::refuse)
        _server.close();
    else if (!_server.isListening() && _port != 0)
        _server.listen(QHostAddress::LocalHost, _port);
}

void FakeReceiptPrinter::setJobDirectory(const QString &directory, int renderDots)
{
    // Applies to jobs that finish from here on. File numbers follow the total job count, so a
    // directory set after three jobs starts at job-0004.
    _directory = directory;
    _renderDots = renderDots;
    QDir().mkpath(directory);
}

bool FakeReceiptPrinter::waitForJobs(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The count covers the jobs since construction, not since this call. Each pass runs a nested
    // loop for about 20 ms, which lets the sockets deliver their signals in this thread.
    while (_jobs.size() < count && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return _jobs.size() >= count;
}

void FakeReceiptPrinter::_accept()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        ++_connections;
        socket->setParent(this);
        _held.append(socket);
        switch (_mode) {
        case Mode::closeEarly:
            // No handler is connected yet, so this leaves no job, though the connection was
            // counted.
            socket->abort();
            socket->deleteLater();
            break;
        case Mode::silent:
            // Read nothing: the client's bytes pile up until its flush gives up.
            socket->setReadBufferSize(1);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            break;
        case Mode::record:
        case Mode::refuse: {
            // The bytes so far are a property of their own socket, so connections open at the same
            // time do not mix.
            const auto collect = [socket] {
                socket->setProperty("job", QByteArray(socket->property("job").toByteArray() + socket->readAll()));
            };
            connect(socket, &QTcpSocket::readyRead, this, collect);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, collect] {
                // Bytes may still be unread when the client closes. A client that sends nothing
                // yields an empty job, which counts too.
                collect();
                _finish(socket);
            });
            break;
        }
        }
    }
}

void FakeReceiptPrinter::_finish(QTcpSocket *socket)
{
    const QByteArray job = socket->property("job").toByteArray();
    socket->deleteLater();
    _jobs.append(job);
    if (!_directory.isEmpty()) {
        const QString stem = _directory + u"/job-"_s + QString::number(_jobs.size()).rightJustified(4, u'0');
        QFile bin(stem + u".bin"_s);
        if (bin.open(QIODevice::WriteOnly))
            bin.write(job);
        QFile text(stem + u".txt"_s);
        if (text.open(QIODevice::WriteOnly))
            text.write(renderText(job, _renderDots).toUtf8());
    }
    // Emitted last, so a receiver finds the job listed and its files already closed.
    Q_EMIT jobReceived(job);
}

namespace {

// Reads a job command by command and hands what reaches the paper to a renderer: the text in the
// style in force, where it is placed, line ends, feeds, QR codes and the cut.
class JobReader
{
public:
    struct Style
    {
        bool bold = false;
        bool fontB = false;
        int height = 1;
        int width = 1;
        int align = 0; // 0 left, 1 centre, 2 right
    };

    virtual ~JobReader() = default;

    void read(const QByteArray &job)
    {
        // _at and the style are not reset, so a reader serves one job; renderText and
        // renderPicture build a new one for each call.
        _job = job;
        while (_at < _job.size()) {
            const uchar c = next();
            if (c == 0x1B)
                escape();
            else if (c == 0x1D)
                groupSeparator();
            else if (c == 0x1C)
                _at += 1; // FS . : Kanji off
            else if (c == '\n')
                lineEnd();
            else
                text(EscPosProfile::decodeCp1252(QByteArray(1, char(c))));
        }
        finish();
    }

protected:
    const Style &style() const { return _style; }
    static int charWidth(const Style &style) { return (style.fontB ? 9 : 12) * style.width; }
    static int charHeight(const Style &style) { return (style.fontB ? 17 : 24) * style.height; }

    virtual void text(const QString &text) = 0;
    virtual void position(int dot) = 0;
    // The style in force changed (bold, font, size); the alignment applies to the line.
    virtual void restyled() {}
    virtual void lineEnd() = 0;
    virtual void feed(int lines) = 0;
    virtual void qrCode(const QString &data, int module) = 0;
    virtual void cut() = 0;
    // The job has ended: a line begun and not ended is on the paper too.
    virtual void finish() { lineEnd(); }

private:
    // Zero past the end, so a command cut short by the end of the job gets zero parameters.
    uchar next() { return _at < _job.size() ? uchar(_job.at(_at++)) : 0; }

    void escape()
    {
        switch (next()) {
        case '@':
            _style = Style();
            restyled();
            break;
        case '$':
            position(next() | (next() << 8));
            break;
        case 'a':
            // Renderers read the alignment when the line ends, so the last value set before then
            // places the whole line. Values other than 1 and 2 leave it at the left.
            _style.align = next();
            break;
        case 'E':
            _style.bold = next() != 0;
            restyled();
            break;
        case 'M':
            _style.fontB = next() == 1;
            restyled();
            break;
        case 'd':
            feed(next());
            break;
        default:
            // A command without a case of its own is taken to have one parameter byte; one of
            // another length needs its own case, or the reading falls out of step.
            next(); // ESC t n
        }
    }

    void groupSeparator()
    {
        const uchar c = next();
        if (c == '!') {
            // The high half holds the width less one, the low half the height less one: 0x01 is
            // double height only, 0x11 doubles both.
            const uchar size = next();
            _style.width = ((size >> 4) & 0x07) + 1;
            _style.height = (size & 0x07) + 1;
            restyled();
        } else if (c == 'V') {
            next();
            cut();
        } else if (c == '(' && next() == 'k') {
            const int size = next() | (next() << 8);
            // The second byte of the body tells the QR commands apart: C sets the module size, P
            // stores the data from the fourth byte on, Q prints what is stored. Others are skipped
            // by their size.
            const QByteArray body = _job.mid(_at, size);
            _at += size;
            if (body.size() >= 3 && body.at(1) == 'C')
                _module = uchar(body.at(2));
            else if (body.size() >= 2 && body.at(1) == 'P')
                _qr = QString::fromLatin1(body.mid(3));
            else if (body.size() >= 2 && body.at(1) == 'Q')
                qrCode(_qr, _module);
        }
    }

    QByteArray _job;
    qsizetype _at = 0;
    Style _style;
    int _module = 8;
    QString _qr;
};

// The paper as text: columns from the positions, alignment applied, styles dropped.
class TextRenderer : public JobReader
{
public:
    explicit TextRenderer(int dots) : _dots(dots) {}

    QString run(const QByteArray &job)
    {
        read(job);
        return _out.join(u'\n') + u'\n';
    }

private:
    int lineChars() const { return _dots / charWidth(style()); }

    void text(const QString &text) override { _line.append(text); }
    void position(int dot) override
    {
        // Dot 240 in font A is column 20, so a line of five characters gets 15 spaces. Text
        // already that long is kept and set off by one space.
        const int column = dot / charWidth(style());
        if (_line.size() < column)
            _line.append(QString(column - _line.size(), u' '));
        else if (!_line.isEmpty())
            _line.append(u' ');
    }
    void lineEnd() override
    {
        QString line = _line;
        // On 576 dots font A gives 48 columns: a centred line of five characters has 43 to spare
        // and gets 21 spaces in front. A line wider than the paper is left as it is.
        const int room = lineChars() - int(line.size());
        if (room > 0 && style().align == 1)
            line.prepend(QString(room / 2, u' '));
        else if (room > 0 && style().align == 2)
            line.prepend(QString(room, u' '));
        while (line.endsWith(u' '))
            line.chop(1);
        _out.append(line);
        _line.clear();
    }
    void feed(int lines) override
    {
        if (!_line.isEmpty())
            lineEnd();
        for (; lines > 0; --lines)
            _out.append(QString());
    }
    void qrCode(const QString &data, int) override { _out.append(u"[QR "_s + data + u']'); }
    void cut() override
    {
        if (!_line.isEmpty())
            lineEnd();
        _out.append(u"- - - - - - - - - - - - - - - -"_s);
    }
    void finish() override
    {
        // The base version would add an empty line after a job that ends with a line feed.
        if (!_line.isEmpty())
            lineEnd();
    }

    int _dots;
    QStringList _out;
    QString _line;
};

// The paper as a picture, one pixel a dot: each text in its font and style at its place.
class PictureRenderer : public JobReader
{
public:
    explicit PictureRenderer(int dots) : _dots(dots) {}

    QImage run(const QByteArray &job)
    {
        // Reading only records the drawing steps, because the picture's height is not known until
        // _y has passed the last line.
        read(job);
        const int margin = 12;
        QImage picture(_dots + 2 * margin, _y + 2 * margin, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.translate(margin, margin);
        for (const auto &draw : std::as_const(_draws))
            draw(painter);
        return picture;
    }

private:
    struct Piece
    {
        int dot = 0;
        Style style;
        QString text;
    };

    // The piece in progress goes onto the line; a new one starts at `dot` in the style in force.
    void startPiece(int dot)
    {
        // The style has already changed when restyled is called, so each piece carries the copy
        // taken at its start.
        if (!_piece.text.isEmpty())
            _line.append(_piece);
        _piece = Piece{dot, style(), {}};
    }

    void text(const QString &text) override { _piece.text.append(text); }
    void position(int dot) override { startPiece(dot); }
    void restyled() override { startPiece(_piece.dot); }
    void lineEnd() override
    {
        startPiece(0);
        int height = 0;
        int width = 0;
        // The line is as wide as its furthest right edge: ten font A characters at dot 240 end at
        // 360, so centring on 576 dots shifts the line's pieces by 108.
        for (const Piece &piece : std::as_const(_line)) {
            height = std::max(height, charHeight(piece.style));
            width = std::max(width, piece.dot + int(piece.text.size()) * charWidth(piece.style));
        }
        const int align = style().align;
        const int shift = align == 1 ? std::max(0, (_dots - width) / 2) : align == 2 ? std::max(0, _dots - width) : 0;
        const int top = _y;
        for (const Piece &piece : std::as_const(_line)) {
            // Captured by value, since _line is cleared and _y moves on before the step runs.
            _draws.append([piece, shift, top, height](QPainter &painter) {
                QFont font(QStringLiteral("DejaVu Sans Mono"));
                font.setPixelSize(piece.style.fontB ? 15 : 20);
                font.setBold(piece.style.bold);
                font.setStyleHint(QFont::Monospace);
                const QFontMetricsF metrics(font);
                painter.save();
                painter.setFont(font);
                painter.setPen(Qt::black);
                // The font's own advance stretched to the printer's cell, twice as tall when so printed.
                painter.translate(shift + piece.dot, top + height);
                painter.scale(charWidth(piece.style) / metrics.horizontalAdvance(u'0'), piece.style.height);
                painter.drawText(QPointF(0, -metrics.descent()), piece.text);
                painter.restore();
            });
        }
        // An empty line takes 24 + 6 = 30 dots, the same step feed uses for a line.
        _y += (height > 0 ? height : 24) + 6;
        _line.clear();
    }
    void feed(int lines) override
    {
        if (!_line.isEmpty() || !_piece.text.isEmpty())
            lineEnd();
        _y += lines * 30;
    }
    void qrCode(const QString &data, int module) override
    {
        const PosQrCode code = PosQrCode::encode(data);
        const int side = code.size() * module;
        // Centred whatever the alignment in force: a side of 200 dots on 576 starts at dot 188.
        const QRectF square((_dots - side) / 2.0, _y, side, side);
        _draws.append([code, square](QPainter &painter) { code.paint(&painter, square); });
        _y += side + 6;
    }
    void cut() override
    {
        const int top = _y + 12;
        const int dots = _dots;
        _draws.append([top, dots](QPainter &painter) {
            painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
            painter.drawLine(0, top, dots, top);
        });
        _y += 24;
    }
    void finish() override
    {
        if (!_piece.text.isEmpty())
            lineEnd();
    }

    int _dots;
    Piece _piece;
    QList<Piece> _line;
    int _y = 0;
    QList<std::function<void(QPainter &)>> _draws;
};

} // namespace

QString FakeReceiptPrinter::renderText(const QByteArray &job, int dots)
{
    return TextRenderer(dots).run(job);
}

QImage FakeReceiptPrinter::renderPicture(const QByteArray &job, int dots)
{
    return PictureRenderer(dots).run(job);
}
