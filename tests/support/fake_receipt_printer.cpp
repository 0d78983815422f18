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
    for (const QPointer<QTcpSocket> &socket : std::as_const(_held)) {
        if (socket)
            socket->abort();
    }
}

bool FakeReceiptPrinter::start(quint16 port)
{
    if (!_server.listen(QHostAddress::LocalHost, port))
        return false;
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
    _directory = directory;
    _renderDots = renderDots;
    QDir().mkpath(directory);
}

bool FakeReceiptPrinter::waitForJobs(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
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
            const auto collect = [socket] {
                socket->setProperty("job", QByteArray(socket->property("job").toByteArray() + socket->readAll()));
            };
            connect(socket, &QTcpSocket::readyRead, this, collect);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, collect] {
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
    Q_EMIT jobReceived(job);
}

namespace {

// Reads a job command by command, keeping only what reaches the paper.
class Renderer
{
public:
    Renderer(const QByteArray &job, int dots) : _job(job), _dots(dots) {}

    QString run()
    {
        while (_at < _job.size()) {
            const uchar c = uchar(_job.at(_at++));
            if (c == 0x1B)
                escape();
            else if (c == 0x1D)
                groupSeparator();
            else if (c == 0x1C)
                _at += 1; // FS . : Kanji off
            else if (c == '\n')
                endLine();
            else
                _line.append(EscPosProfile::decodeCp1252(QByteArray(1, char(c))));
        }
        if (!_line.isEmpty())
            endLine();
        return _out.join(u'\n') + u'\n';
    }

private:
    uchar next() { return _at < _job.size() ? uchar(_job.at(_at++)) : 0; }
    int charDots() const { return (_fontB ? 9 : 12) * _width; }
    int lineChars() const { return _dots / charDots(); }

    void endLine()
    {
        QString line = _line;
        const int room = lineChars() - int(line.size());
        if (room > 0 && _align == 1)
            line.prepend(QString(room / 2, u' '));
        else if (room > 0 && _align == 2)
            line.prepend(QString(room, u' '));
        while (line.endsWith(u' '))
            line.chop(1);
        _out.append(line);
        _line.clear();
    }

    void escape()
    {
        const uchar c = next();
        switch (c) {
        case '@':
            _align = 0;
            _fontB = false;
            _width = 1;
            break;
        case '$': {
            const int dot = next() | (next() << 8);
            const int column = dot / charDots();
            if (_line.size() < column)
                _line.append(QString(column - _line.size(), u' '));
            else if (!_line.isEmpty())
                _line.append(u' ');
            break;
        }
        case 'a':
            _align = next();
            break;
        case 'M':
            _fontB = next() == 1;
            break;
        case 'd': {
            if (!_line.isEmpty())
                endLine();
            for (int n = next(); n > 0; --n)
                _out.append(QString());
            break;
        }
        default:
            next(); // ESC E n, ESC t n
        }
    }

    void groupSeparator()
    {
        const uchar c = next();
        if (c == '!') {
            _width = ((next() >> 4) & 0x07) + 1;
        } else if (c == 'V') {
            next();
            if (!_line.isEmpty())
                endLine();
            _out.append(u"- - - - - - - - - - - - - - - -"_s);
        } else if (c == '(' && next() == 'k') {
            const int size = next() | (next() << 8);
            const QByteArray body = _job.mid(_at, size);
            _at += size;
            if (body.size() >= 2 && body.at(1) == 'P')
                _qr = QString::fromLatin1(body.mid(3));
            else if (body.size() >= 2 && body.at(1) == 'Q')
                _out.append(u"[QR "_s + _qr + u']');
        }
    }

    const QByteArray &_job;
    int _dots;
    qsizetype _at = 0;
    QStringList _out;
    QString _line;
    QString _qr;
    int _align = 0;
    bool _fontB = false;
    int _width = 1;
};

} // namespace

QString FakeReceiptPrinter::renderText(const QByteArray &job, int dots)
{
    return Renderer(job, dots).run();
}

namespace {

// Reads a job command by command and draws what reaches the paper.
class PictureRenderer
{
public:
    PictureRenderer(const QByteArray &job, int dots) : _job(job), _dots(dots) {}

    QImage run()
    {
        while (_at < _job.size()) {
            const uchar c = uchar(_job.at(_at++));
            if (c == 0x1B)
                escape();
            else if (c == 0x1D)
                groupSeparator();
            else if (c == 0x1C)
                _at += 1; // FS . : Kanji off
            else if (c == '\n')
                endLine();
            else
                _piece.text.append(EscPosProfile::decodeCp1252(QByteArray(1, char(c))));
        }
        endLine();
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
    struct Style
    {
        bool bold = false;
        bool fontB = false;
        int height = 1;
        int width = 1;
    };
    struct Piece
    {
        int dot = 0;
        Style style;
        QString text;
    };

    uchar next() { return _at < _job.size() ? uchar(_job.at(_at++)) : 0; }
    static int charWidth(const Style &style) { return (style.fontB ? 9 : 12) * style.width; }
    static int charHeight(const Style &style) { return (style.fontB ? 17 : 24) * style.height; }

    // A piece in progress goes onto the line; a new one starts at `dot` in the style in force.
    void startPiece(int dot)
    {
        if (!_piece.text.isEmpty())
            _line.append(_piece);
        _piece = Piece{dot, _style, {}};
    }

    void endLine()
    {
        startPiece(0);
        int height = 0;
        int width = 0;
        for (const Piece &piece : std::as_const(_line)) {
            height = std::max(height, charHeight(piece.style));
            width = std::max(width, piece.dot + int(piece.text.size()) * charWidth(piece.style));
        }
        const int shift = _align == 1 ? std::max(0, (_dots - width) / 2) : _align == 2 ? std::max(0, _dots - width) : 0;
        const int top = _y;
        for (const Piece &piece : std::as_const(_line)) {
            _draws.append([piece, shift, top, height](QPainter &painter) {
                QFont font(QStringLiteral("DejaVu Sans Mono"));
                font.setPixelSize(piece.style.fontB ? 15 : 20);
                font.setBold(piece.style.bold);
                font.setStyleHint(QFont::Monospace);
                painter.save();
                painter.setFont(font);
                painter.setPen(Qt::black);
                // The font's own advance stretched to the printer's cell, twice as tall when so printed.
                const double advance = QFontMetricsF(font).horizontalAdvance(u'0');
                painter.translate(shift + piece.dot, top + height);
                painter.scale(charWidth(piece.style) / advance, piece.style.height);
                painter.drawText(QPointF(0, -QFontMetricsF(font).descent()), piece.text);
                painter.restore();
            });
        }
        _y += (height > 0 ? height : 24) + 6;
        _line.clear();
    }

    void escape()
    {
        const uchar c = next();
        switch (c) {
        case '@':
            _align = 0;
            _style = Style();
            break;
        case '$':
            startPiece(next() | (next() << 8));
            break;
        case 'a':
            _align = next();
            break;
        case 'E':
            _style.bold = next() != 0;
            startPiece(_piece.dot);
            break;
        case 'M':
            _style.fontB = next() == 1;
            startPiece(_piece.dot);
            break;
        case 'd':
            if (!_line.isEmpty() || !_piece.text.isEmpty())
                endLine();
            _y += next() * 30;
            break;
        default:
            next(); // ESC t n
        }
    }

    void groupSeparator()
    {
        const uchar c = next();
        if (c == '!') {
            const uchar size = next();
            _style.width = ((size >> 4) & 0x07) + 1;
            _style.height = (size & 0x07) + 1;
            startPiece(_piece.dot);
        } else if (c == 'V') {
            next();
            const int top = _y + 12;
            _draws.append([top, this](QPainter &painter) {
                QPen pen(Qt::black, 2, Qt::DashLine);
                painter.setPen(pen);
                painter.drawLine(0, top, _dots, top);
            });
            _y += 24;
        } else if (c == '(' && next() == 'k') {
            const int size = next() | (next() << 8);
            const QByteArray body = _job.mid(_at, size);
            _at += size;
            if (body.size() >= 3 && body.at(1) == 'C')
                _module = uchar(body.at(2));
            else if (body.size() >= 2 && body.at(1) == 'P')
                _qr = QString::fromLatin1(body.mid(3));
            else if (body.size() >= 2 && body.at(1) == 'Q')
                drawQr();
        }
    }

    void drawQr()
    {
        const PosQrCode code = PosQrCode::encode(_qr);
        const int side = code.size() * _module;
        const QRectF square((_dots - side) / 2.0, _y, side, side);
        _draws.append([code, square](QPainter &painter) { code.paint(&painter, square); });
        _y += side + 6;
    }

    const QByteArray &_job;
    int _dots;
    qsizetype _at = 0;
    Style _style;
    int _align = 0;
    Piece _piece;
    QList<Piece> _line;
    int _y = 0;
    int _module = 8;
    QString _qr;
    QList<std::function<void(QPainter &)>> _draws;
};

} // namespace

QImage FakeReceiptPrinter::renderPicture(const QByteArray &job, int dots)
{
    return PictureRenderer(job, dots).run();
}
