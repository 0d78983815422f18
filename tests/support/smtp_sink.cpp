/*
 * Runs a Python SMTP server as a child process and reads back the mail it stores. A start first
 * ends any earlier run, then puts the certificate, key and password into the temporary folder,
 * finds a Python that can import aiosmtpd, launches the script and waits for its line naming the
 * port. The script and this class share only files, arguments, that one line and the child's
 * standard input, whose closing asks the server to end.
 */
#include "smtp_sink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A short write counts as a failure too, so the server is not launched on a truncated certificate,
// key or password.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Debian's python3 holds python3-aiosmtpd; another python3 first on the PATH may not.
QString python()
{
    // The absolute path is only checked for being executable, while the bare name is searched on
    // the PATH. Either one must then import aiosmtpd successfully, so an interpreter without the
    // module is passed over.
    for (const QString &candidate : {u"/usr/bin/python3"_s, u"python3"_s}) {
        const QString found = candidate.startsWith(u'/') ? (QFileInfo(candidate).isExecutable() ? candidate : QString())
                                                         : QStandardPaths::findExecutable(candidate);
        if (found.isEmpty())
            continue;
        QProcess probe;
        probe.start(found, {u"-c"_s, u"import aiosmtpd"_s});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return found;
    }
    return {};
}

// The working directory is `dir`, so the relative names key.pem and cert.pem land where start()
// points the script. Merged channels bring what openssl prints on its error output into `error`.
bool selfSigned(const QString &dir, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"openssl"_s,
            {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s,
             u"-keyout"_s, u"key.pem"_s, u"-out"_s, u"cert.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
             u"-addext"_s, u"subjectAltName=IP:127.0.0.1,DNS:localhost"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = u"openssl: "_s + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

} // namespace

SmtpSink::SmtpSink() = default;

SmtpSink::~SmtpSink()
{
    stop();
}

QString SmtpSink::scriptPath()
{
    return QStringLiteral(VELMORA_SMTP_SINK_SCRIPT);
}

bool SmtpSink::start(Tls tls, const QSslConfiguration &serverTls, const QString &user, const QString &password,
                     bool untrusted, const QString &messageFolder)
{
    // Must come before the files are rewritten and `_process` is replaced, so that an earlier
    // server ends in the orderly way.
    stop();
    if (!_dir.isValid()) {
        _error = u"no temporary folder"_s;
        return false;
    }
    const QString d = _dir.path();
    // An untrusted start ignores `serverTls` altogether; otherwise its whole local chain goes into
    // one PEM file, and an empty chain is an error even when `tls` is None.
    if (untrusted) {
        if (!selfSigned(d, &_error))
            return false;
    } else {
        QByteArray chain;
        for (const QSslCertificate &cert : serverTls.localCertificateChain())
            chain += cert.toPem();
        if (chain.isEmpty() || !writeFile(d + u"/cert.pem"_s, chain) ||
            !writeFile(d + u"/key.pem"_s, serverTls.privateKey().toPem())) {
            _error = u"cannot write the server certificate"_s;
            return false;
        }
    }
    if (!writeFile(d + u"/password"_s, password.toUtf8())) {
        _error = u"cannot write the password file"_s;
        return false;
    }
    _messages = messageFolder.isEmpty() ? d + u"/messages"_s : messageFolder;
    const QString interpreter = python();
    if (interpreter.isEmpty()) {
        _error = u"no python3 with aiosmtpd (Debian package python3-aiosmtpd)"_s;
        return false;
    }
    const QString mode = tls == Tls::StartTls ? u"starttls"_s : tls == Tls::Implicit ? u"implicit"_s : u"none"_s;
    _process = std::make_unique<QProcess>();
    // Only the error output is forwarded to the test's own; standard output stays readable here,
    // as the port line arrives on it.
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{scriptPath(),
                          u"--tls"_s,
                          mode,
                          u"--cert"_s,
                          d + u"/cert.pem"_s,
                          u"--key"_s,
                          d + u"/key.pem"_s,
                          u"--user"_s,
                          user,
                          u"--password-file"_s,
                          d + u"/password"_s,
                          u"--out"_s,
                          _messages,
                          u"--stop-on-stdin-eof"_s};
    for (const QString &address : std::as_const(_refused))
        arguments << u"--refuse-recipient"_s << address;
    _process->start(interpreter, arguments);
    // One limit of 30 seconds covers the whole line, even if it arrives in pieces. The loop also
    // ends early when the wait fails, for instance because the script exited.
    QDeadlineTimer deadline(30000);
    QByteArray line;
    while (!deadline.hasExpired() && !line.endsWith('\n')) {
        if (!_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
        line += _process->readLine();
    }
    if (!line.startsWith("listening ")) {
        _error = u"the SMTP sink did not start"_s;
        stop();
        return false;
    }
    // "listening " is 10 characters long, so "listening 40125" gives 40125; text that is no number
    // gives 0, which is reported as not started.
    _port = quint16(line.mid(10).trimmed().toUInt());
    return _port != 0;
}

void SmtpSink::stop()
{
    if (!_process)
        return;
    // Ends the input that --stop-on-stdin-eof watches; terminate and then kill follow only if the
    // process lingers, about 12 seconds of waiting at most. `_messages` is kept, so messages()
    // still works afterwards.
    _process->closeWriteChannel();
    if (!_process->waitForFinished(5000)) {
        _process->terminate();
        if (!_process->waitForFinished(5000))
            _process->kill();
        _process->waitForFinished(2000);
    }
    _process.reset();
    _port = 0;
}

QList<QJsonObject> SmtpSink::messages() const
{
    QList<QJsonObject> out;
    const QDir dir(_messages);
    // The order is that of the file names. A file that cannot be opened is left out, and one that
    // does not parse as a JSON object yields an empty object.
    for (const QString &name : dir.entryList({u"message-*.json"_s}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.append(QJsonDocument::fromJson(f.readAll()).object());
    }
    return out;
}
