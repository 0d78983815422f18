#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A receipt printer on 127.0.0.1 that speaks raw TCP like a port-9100 printer: the bytes
// of each connection, up to the client's close, are one job. It can also refuse
// connections, accept and never read (a printer that stopped), or close at once.
class FakeReceiptPrinter : public QObject
{
    Q_OBJECT
public:
    enum class Mode { record, refuse, silent, closeEarly };

    explicit FakeReceiptPrinter(QObject *parent = nullptr);
    ~FakeReceiptPrinter() override;

    // Listens on 127.0.0.1 (port 0: a free one).
    bool start(quint16 port = 0);
    quint16 port() const { return _port; }
    // "127.0.0.1:<port>", as the device settings hold it.
    QString address() const;
    void setMode(Mode mode);
    // Keeps each job as job-NNNN.bin and its text rendering as job-NNNN.txt there.
    void setJobDirectory(const QString &directory, int renderDots = 576);

    const QList<QByteArray> &jobs() const { return _jobs; }
    int connections() const { return _connections; }
    // Spins the event loop until that many jobs arrived; false after the time-out.
    bool waitForJobs(int count, int timeoutMs = 5000);

    // What a printer of that many dots across would put on paper, as text: styles dropped,
    // columns from the positions, alignment applied, the QR code as "[QR <data>]" and the
    // cut as a line of "- - -". Bytes are read as CP1252.
    static QString renderText(const QByteArray &job, int dots = 576);
    // The same paper as a picture, one pixel a dot: each text in the font and style the job
    // printed it in (font A 12 x 24 dots, font B 9 x 17, bold, double height), at the place the
    // job put it, the QR code drawn from the data the job sent, the cut as a dashed line.
    static QImage renderPicture(const QByteArray &job, int dots = 576);

Q_SIGNALS:
    void jobReceived(const QByteArray &job);

private:
    void _accept();
    void _finish(QTcpSocket *socket);

    QTcpServer _server;
    quint16 _port = 0;
    Mode _mode = Mode::record;
    QString _directory;
    int _renderDots = 576;
    QList<QByteArray> _jobs;
    QList<QPointer<QTcpSocket>> _held;
    int _connections = 0;
};
