/*
 * Runs an HTTPS server on the loopback address that speaks just enough HTTP and SOAP 1.1 to act as
 * a back-office for tests. A connection object per socket gathers bytes, cuts them into requests
 * and parses the envelope. The request is then recorded and signalled, and an answer is chosen
 * from forced faults, reply shapes, registered handlers or the demo data. The chosen reply's mode
 * decides how the answer reaches the wire: whole, late, halved, as a fault or not at all.
 * Handlers, faults, recorded requests and demo data live in one private object shared by the
 * connections, so start() comes first and the setters may be called between requests.
 */
#include "fake_backoffice.h"

#include "fake_backoffice_hostile.h"
#include "fake_write_declarations.h"

#include "foundation/service/velmora_service.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QXmlStreamReader>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// 65536 bytes. The limit is tested while the blank line that ends the headers has not yet been
// found, so it stops a client that sends endless header data from growing the buffer.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;
// 134217728 bytes. It is compared with the announced Content-Length, so an oversized request is
// answered with 413 before its body has been gathered.
constexpr qsizetype MaxBodyBytes = 128 * 1024 * 1024;

const auto SoapNs = "http://schemas.xmlsoap.org/soap/envelope/"_L1;

// ---------------------------------------------------------------- test CA

struct TestPki
{
    QByteArray caPem;
    QByteArray serverCertPem;
    QByteArray serverKeyPem;
    // Empty when the three PEM texts are usable; start() tests this before it reads them.
    QString error;
};

// Runs one openssl command to its end and blocks meanwhile, for at most 10 s to start and 30 s to
// finish. The file names in args are relative, so dir must be the folder that holds the keys and
// certificates. *error is written on failure alone, with openssl's own output in it.
bool runOpenssl(const QString &dir, const QStringList &args, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // With both channels merged, readAll() below also returns what openssl wrote to its error
    // stream, which is where it explains a failure.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"openssl"_s, args);
    if (!p.waitForStarted(10000)) {
        *error = u"openssl could not be started: "_s + p.errorString();
        return false;
    }
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = u"openssl "_s + args.join(u' ') + u" failed: "_s + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// A CA and a server certificate for 127.0.0.1 / localhost, made once per process
// in a temporary folder that disappears right after; only the PEM bytes stay in memory.
TestPki makePki()
{
    TestPki pki;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        pki.error = u"no temporary folder for the test CA"_s;
        return pki;
    }
    const QString p = dir.path();
    QFile ext(p + u"/server.ext"_s);
    if (!ext.open(QIODevice::WriteOnly)) {
        pki.error = u"cannot write the certificate extensions"_s;
        return pki;
    }
    ext.write("basicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // The time in milliseconds serves twice: in the CA's subject, so that CAs made by different
    // runs have different names, and as the serial number of the server certificate.
    const QString serial = QString::number(QDateTime::currentMSecsSinceEpoch());
    // Shared by both key-making commands. -nodes leaves the private keys unencrypted, so the
    // server key can be loaded without a passphrase, and the key type must agree with the QSsl::Ec
    // that start() passes to QSslKey.
    const QStringList ec = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    // The CA has to come first: the last of the three commands signs the server's request with the
    // ca.pem and ca.key written here. A failed step returns at once with pki.error set by
    // runOpenssl().
    if (!runOpenssl(p,
                    QStringList{u"req"_s, u"-x509"_s} + ec +
                        QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"30"_s, u"-subj"_s,
                                    u"/CN=Velmora Test CA "_s + serial, u"-addext"_s,
                                    u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                    u"keyUsage=critical,keyCertSign,cRLSign"_s},
                    &pki.error))
        return pki;
    if (!runOpenssl(
            p,
            QStringList{u"req"_s} + ec +
                QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=127.0.0.1"_s},
            &pki.error))
        return pki;
    if (!runOpenssl(p,
                    {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s, u"ca.key"_s,
                     u"-set_serial"_s, serial, u"-days"_s, u"30"_s, u"-sha256"_s, u"-extfile"_s, u"server.ext"_s,
                     u"-out"_s, u"server.pem"_s},
                    &pki.error))
        return pki;
    // A file that cannot be opened gives an empty array, which the check after the three reads
    // turns into an error. The reads must happen before dir goes out of scope, since that deletes
    // the folder.
    auto slurp = [&](const QString &name) {
        QFile f(p + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    pki.caPem = slurp(u"ca.pem"_s);
    pki.serverCertPem = slurp(u"server.pem"_s);
    pki.serverKeyPem = slurp(u"server.key"_s);
    if (pki.caPem.isEmpty() || pki.serverCertPem.isEmpty() || pki.serverKeyPem.isEmpty())
        pki.error = u"openssl produced no certificate"_s;
    return pki;
}

// The static local is built on the first call and kept for the life of the process, so several
// servers in one test program share one CA and trusting it once is enough. A failure is kept too:
// later calls return the same error without running openssl again.
const TestPki &processPki()
{
    static const TestPki pki = makePki();
    return pki;
}

// ---------------------------------------------------------------- envelope

struct XmlNode
{
    QString name;
    QString ns;
    QXmlStreamAttributes attributes;
    QString text;
    QList<XmlNode> children;
    // The three offsets count characters in the string given to the reader, not bytes of the
    // request, so they may be used only on that same string.
    qint64 endOffset = 0;    // offset just after the end tag
    qint64 endTagStart = 0;  // offset of "</"
    qint64 contentStart = 0; // offset just after the start tag
};

// Fills node from the start element the reader stands on and calls itself for child elements,
// leaving the reader on the matching end tag. The order of children is kept, while the text pieces
// between them are joined into one string. False means that the XML broke somewhere below; node is
// then half filled.
bool readNode(QXmlStreamReader &r, XmlNode &node)
{
    node.name = r.name().toString();
    node.ns = r.namespaceUri().toString();
    node.attributes = r.attributes();
    node.contentStart = r.characterOffset();
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            XmlNode child;
            if (!readNode(r, child))
                return false;
            node.children.append(std::move(child));
        } else if (r.isCharacters()) {
            node.text += r.text();
        } else if (r.isEndElement()) {
            node.endOffset = r.characterOffset();
            // An end tag is the qualified name plus the three characters of "</" and ">". For
            // "</xml>" that is 3 + 3 = 6, so an endOffset of 120 gives 114. The prefix counts as
            // well, which is why qualifiedName() is used rather than name(), and the tag must have
            // no blank before its ">".
            node.endTagStart = node.endOffset - (r.qualifiedName().size() + 3);
            return true;
        }
    }
    return !r.hasError();
}

// Looks at direct children alone, compares the local name without the namespace and returns the
// first match. The pointer leads into n.children, so it is valid as long as that list is left
// unchanged.
const XmlNode *childNamed(const XmlNode &n, const QString &name)
{
    for (const auto &c : n.children)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Takes the operation, the job values and the record fields out of rawBody. It returns nothing: an
// envelope it cannot use leaves a text in parseError, which handle() later turns into a fault, and
// the request is still recorded.
void parseEnvelope(FakeSoapRequest &req)
{
    // Decoding first makes the reader's offsets match positions in text. With the raw bytes, one
    // accented letter before the fields would shift the cut of fieldsXml at the end.
    const QString text = QString::fromUtf8(req.rawBody);
    QXmlStreamReader r(text);
    XmlNode root;
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    if (!r.isStartElement() || !readNode(r, root) || r.hasError()) {
        req.parseError = r.hasError() ? r.errorString() : u"no XML document"_s;
        return;
    }
    // readNode() stops at the end tag of the root. Reading on to the end of the document finds
    // whatever is malformed after it, so that such a request is refused as well.
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError()) {
            req.parseError = r.errorString();
            return;
        }
    }
    if (root.name != "Envelope"_L1 || root.ns != SoapNs) {
        req.parseError = u"not a SOAP 1.1 envelope"_s;
        return;
    }
    const XmlNode *body = childNamed(root, u"Body"_s);
    if (!body || body->ns != SoapNs || body->children.isEmpty()) {
        req.parseError = u"no SOAP body"_s;
        return;
    }
    const XmlNode &op = body->children.first();
    req.operation = op.name;
    req.operationNamespace = op.ns;
    // Elements with these names steer the request instead of belonging to the record, but only
    // while they stand before the first other element.
    static const QStringList fixed = {u"Session"_s, u"Action"_s, u"Version"_s, u"Query"_s, u"Page"_s};
    for (const auto &c : op.children) {
        // Plain children of the operation, beside a job element, go into the same map as the
        // values inside the job, so that later code can look up a name without knowing which of
        // the two forms the client used.
        if (c.children.isEmpty() && c.name != "job"_L1) {
            req.job.insert(c.name, c.text);
            continue;
        }
        if (c.name != "job"_L1)
            continue;
        const XmlNode *xml = childNamed(c, u"xml"_s);
        if (!xml)
            continue;
        for (const auto &a : xml->attributes)
            if (a.name() != "xmlns"_L1)
                req.job.insert(a.name().toString(), a.value().toString());
        qint64 fieldsStart = xml->contentStart;
        bool inFields = false;
        // Once an element outside the fixed names is met, everything after it is a field. With
        // Session, Action, Nome, Query in that order, the first two go to req.job, while Nome and
        // the later Query go to req.fields. A record may thus have a field that is called Query.
        for (const auto &f : xml->children) {
            if (!inFields && fixed.contains(f.name) && f.children.isEmpty()) {
                req.job.insert(f.name, f.text);
                // Moves the start of the field text behind this element, so fieldsXml begins right
                // after the last leading fixed one.
                fieldsStart = f.endOffset;
                continue;
            }
            inFields = true;
            if (f.children.isEmpty()) {
                req.fields.append({f.name, f.text});
            } else {
                // An element with children is a record wrapper: its name is kept in recordElement
                // and its children are added to the same flat list as unwrapped fields. Only one
                // level is opened, so deeper elements contribute no more than their direct text.
                req.recordElement = f.name;
                for (const auto &g : f.children)
                    req.fields.append({g.name, g.text});
            }
        }
        // Cut from the decoded request rather than rebuilt, so tests can compare the exact
        // spelling, blanks and escapes that the client sent. With fieldsStart 80 and an end tag at
        // 114, it is the 34 characters from 80 to 113.
        req.fieldsXml = text.mid(fieldsStart, xml->endTagStart - fieldsStart);
    }
}

// A status outside this table still gets a phrase, so scripted replies may use any number; 418,
// for example, is sent as "418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Time-out";
    default:
        return "Status";
    }
}

// The fault text is escaped here, so callers pass it as plain text; escaping it beforehand would
// show the entities to the client.
QString faultEnvelope(const QString &faultString)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>"_s +
           FakeSoapReply::escape(faultString) + u"</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>"_s;
}

// Wraps inner in the Response and Result elements named after the operation: "Mob" gives
// MobResponse and MobResult. inner goes in unescaped and must already be XML, whereas ns is
// escaped because it comes from the client's request. Without an operation name the elements are
// named as for VL.
QString responseEnvelope(const QString &operation, const QString &ns, const QString &inner)
{
    const QString op = operation.isEmpty() ? u"VL"_s : operation;
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body><"_s +
           op + u"Response xmlns=\""_s + FakeSoapReply::escape(ns) + u"\"><"_s + op + u"Result>"_s + inner + u"</"_s +
           op + u"Result></"_s + op + u"Response></soap:Body></soap:Envelope>"_s;
}

} // namespace

// ---------------------------------------------------------------- replies

QString FakeSoapReply::escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Going through the source one character at a time keeps the ampersands just written from
    // being escaped again, as repeated replacing could do: "a<b & c" becomes "a&lt;b &amp; c".
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += "&amp;"_L1;
            break;
        case '<':
            out += "&lt;"_L1;
            break;
        case '>':
            out += "&gt;"_L1;
            break;
        case '"':
            out += "&quot;"_L1;
            break;
        case '\'':
            out += "&apos;"_L1;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Values are escaped but element and field names are written as they are, so the names must be
// valid XML names. A row with Codigo "BEB" and the element Table gives
// <Table><Codigo>BEB</Codigo></Table>. An empty list gives an empty string, which the client sees
// as a result without rows.
QString FakeSoapReply::rowsXmlOf(const QList<FakeRow> &rows, const QString &rowElement)
{
    QString x;
    for (const auto &row : rows) {
        x += u'<' + rowElement + u'>';
        for (const auto &f : row)
            x += u'<' + f.first + u'>' + escape(f.second) + u"</"_s + f.first + u'>';
        x += u"</"_s + rowElement + u'>';
    }
    return x;
}

FakeSoapReply FakeSoapReply::rows(const QList<FakeRow> &rows, const QString &rowElement)
{
    FakeSoapReply r;
    r.rowsXml = rowsXmlOf(rows, rowElement);
    return r;
}

// When queued with failNext() or failOn(), this answer replaces the handler's and the handler does
// not run, so nothing is changed on the server side.
FakeSoapReply FakeSoapReply::fault(const QString &faultString)
{
    FakeSoapReply r;
    r.mode = Mode::Fault500;
    r.status = 500;
    r.faultString = faultString;
    return r;
}

// As a forced reply this lets the handler run first and then reports the fault anyway: the change
// is made but the client is told that it failed. The text given here wins over one from the
// handler.
FakeSoapReply FakeSoapReply::faultAfterCommit(const QString &faultString)
{
    FakeSoapReply r = fault(faultString);
    r.mode = Mode::Fault500AfterCommit;
    return r;
}

// Forced, it runs the handler for its effect and drops its answer; the client gets these rows with
// this status instead.
FakeSoapReply FakeSoapReply::rowsAfterCommit(int status, const QString &rowsXml)
{
    FakeSoapReply r = xml(rowsXml);
    r.mode = Mode::RowsAfterCommit;
    r.status = status;
    return r;
}

// rowsXml is used as it stands, so the caller does the escaping; rows() is the variant that does
// it itself.
FakeSoapReply FakeSoapReply::xml(const QString &rowsXml)
{
    FakeSoapReply r;
    r.rowsXml = rowsXml;
    return r;
}

// A body that is not empty is sent byte for byte, without a SOAP envelope around it. With an empty
// body deliver() falls back to building an envelope, so this cannot produce an empty response.
FakeSoapReply FakeSoapReply::raw(int status, const QByteArray &contentType, const QByteArray &body)
{
    FakeSoapReply r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

FakeSoapReply FakeSoapReply::sessionExpired()
{
    return withMode(Mode::SessionExpired);
}

// For replies whose whole meaning is in how they are delivered. Forced without a body or rows, the
// Delay, LoseAfterCommit, BlackHoleAfterCommit and CutMidReply modes let the handler run and then
// disturb its answer; NeverAnswer and RequestLost act without calling it.
FakeSoapReply FakeSoapReply::withMode(Mode mode, int delayMs)
{
    FakeSoapReply r;
    r.mode = mode;
    r.delayMs = delayMs;
    return r;
}

// ---------------------------------------------------------------- server

struct FakeConnection : QObject
{
    FakeBackoffice *server;
    // Guarded because the connection reaches the socket again from delayed callbacks; the checks
    // for null before writing rely on it.
    QPointer<QSslSocket> socket;
    // Bytes received but not yet used. It may hold part of a request or several requests in a row,
    // and a request is removed only when its body is complete.
    QByteArray buffer;
    bool busy = false; // a reply is pending (delayed or never); later requests wait
    // Set as soon as this side decides to close; from then on further input is ignored, even
    // though the socket may still be sending the last reply.
    bool closing = false;
    int id = 0;
    int served = 0;            // requests read on this connection
    bool askedToClose = false; // the request being answered said "Connection: close"

    // The socket is the parent, so the connection object is destroyed with it, and a disconnect
    // destroys the socket through deleteLater.
    FakeConnection(FakeBackoffice *s, QSslSocket *sock, int number) : QObject(sock), server(s), socket(sock), id(number)
    {
        connect(sock, &QSslSocket::readyRead, this, &FakeConnection::onReadyRead);
        connect(sock, &QSslSocket::disconnected, sock, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and they would not be signalled
        // again. This first call picks them up.
        onReadyRead();
    }

    void sendStatus(int status, const QByteArray &body, bool close)
    {
        writeResponse(status, "text/plain; charset=utf-8", body, close);
    }

    // Writes one complete response and then closes if asked to. declaredLength replaces the true
    // body length in Content-Length when it is 0 or more, which is how a test announces more or
    // less than is sent; -1 announces the real size.
    void writeResponse(int status, const QByteArray &contentType, const QByteArray &body, bool close,
                       qint64 declaredLength = -1, const QList<QPair<QByteArray, QByteArray>> &extra = {})
    {
        if (!socket)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(declaredLength >= 0 ? declaredLength : body.size()) + "\r\n";
        for (const auto &[name, value] : extra)
            head += name + ": " + value + "\r\n";
        // In this mode the connection closes after the reply without a Connection header to
        // announce it, so the client finds out only when it tries to use the connection again.
        const bool silentClose = closesSilently();
        if (!silentClose)
            head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        socket->write(head + body);
        // A request that said "Connection: close" may be left open on this side, so that the
        // client has to close it. That exception covers only closings the client asked for, and a
        // silent close overrides it.
        if ((close && !(askedToClose && leavesClosingToClient())) || silentClose)
            closeAfterWrite();
    }

    bool closesSilently() const;
    bool leavesClosingToClient() const;

    // disconnectFromHost() lets pending bytes go out before it closes, so the reply just written
    // still arrives; abort(), used for lost replies, would drop them.
    void closeAfterWrite()
    {
        closing = true;
        if (socket)
            socket->disconnectFromHost();
    }

    void onReadyRead();
    void handle(FakeSoapRequest req, bool keepAlive);
    void deliver(const FakeSoapRequest &req, const FakeSoapReply &reply, bool keepAlive);
};

struct FakeBackoffice::Private
{
    QSslServer server;
    QSslCertificate ca;
    QString error;
    QHash<QString, FakeSoapHandler> handlers;
    QHash<QString, FakeSoapRewrite> rewrites;
    struct Shape
    {
        FakeSoapRewrite rewrite;
        // False means the handler is not called and the rewrite starts from an empty reply.
        bool commit = true;
    };
    QHash<QString, Shape> shapes;
    bool checkWrites = true;
    QHash<QByteArray, QPair<QByteArray, QByteArray>> staticFiles;               // path -> (content type, bytes)
    QHash<QByteArray, std::function<QByteArray(const QUrlQuery &)>> fileMakers; // path -> maker
    QList<FakeSoapReply> failNext;
    struct Targeted
    {
        // Compared with both the action and the operation name of a request.
        QString action;
        int left = 0; // requests of the action still to pass before the fault
        FakeSoapReply reply;
    };
    QList<Targeted> failOn;
    QList<FakeSoapRequest> requests;
    int connections = 0;
    bool closeAfterReply = false;
    bool ignoreConnectionClose = false;
    bool leaveClosingToClient = false;
    bool demo = false;
    QString hostile;
    FakeDemoData data;
    QStringList issuedSessions;
    QString servedTextsFile;
    // Texts already written to the file; it lasts as long as the server, so a text that occurs in
    // many replies is written once.
    QSet<QString> served;

    // The texts quoted in a document of JSON or of the relaxed literal the kanban board is read
    // from (single or double quotes).
    static void quotedTexts(const QString &text, QStringList &out)
    {
        static const QRegularExpression quoted(uR"re("((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')re"_s);
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Group 1 is null when the single-quoted half of the pattern matched, and then group 2
            // holds the text. An empty double-quoted string is empty but not null, so it is still
            // taken from group 1.
            const QString value = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
            QString plain = value;
            // Undoes three common escapes, so the kept text resembles what a user would see: a\/b
            // becomes a/b, and an escaped line break becomes a blank. Other escapes stay as they
            // were sent.
            plain.replace(u"\\n"_s, u" "_s).replace(u"\\\""_s, u"\""_s).replace(u"\\/"_s, u"/"_s);
            out << plain;
        }
    }

    // Keeps every text of a reply (its elements' texts, those of the documents escaped in them,
    // its fault) in the file, once each: what the program shows of the server's data.
    void recordServed(const QString &xml, int depth = 0)
    {
        // Depth 0 is the reply itself, and documents nested up to three levels inside it are
        // followed. The limit ends the recursion for texts that keep containing further documents.
        if (servedTextsFile.isEmpty() || depth > 3)
            return;
        QStringList fresh;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::Characters || reader.isWhitespace())
                continue;
            const QString text = reader.text().toString();
            // The full text is kept even when it is a document whose inner texts are gathered as
            // well, since a program might show it unparsed.
            QStringList texts{text};
            if (text.trimmed().startsWith(u'<'))
                recordServed(text, depth + 1);
            else if (text.contains(u'{') || text.contains(u'['))
                quotedTexts(text, texts);
            for (const QString &each : std::as_const(texts))
                if (!served.contains(each)) {
                    served.insert(each);
                    fresh << each;
                }
        }
        // A reply that is not well-formed XML is kept whole, in addition to any texts read before
        // the error. This is done for the outermost reply alone; a nested text that fails to parse
        // is already kept by the level above.
        if (depth == 0 && reader.hasError() && !served.contains(xml)) {
            served.insert(xml);
            fresh << xml;
        }
        if (fresh.isEmpty())
            return;
        QFile out(servedTextsFile);
        if (out.open(QIODevice::Append)) {
            // Line breaks become blanks so that the file holds one text per line. The loop
            // variable is a copy, and the set keeps the text in its original form.
            for (QString text : std::as_const(fresh))
                out.write(text.replace(u'\n', u' ').toUtf8() + '\n');
        }
    }

    FakeSoapReply demoReply(const FakeSoapRequest &req);
};

bool FakeConnection::closesSilently() const
{
    return server->d->closeAfterReply;
}

bool FakeConnection::leavesClosingToClient() const
{
    return server->d->leaveClosingToClient;
}

// Takes as many complete requests out of the buffer as it can. It stops when one is incomplete,
// when a reply is pending or when the connection is closing. Requests sent back to back are
// therefore answered in order, and a delayed reply holds up those behind it until the timer calls
// this method again.
void FakeConnection::onReadyRead()
{
    if (!socket || closing)
        return;
    buffer += socket->readAll();
    while (!busy && !closing && socket) {
        askedToClose = false;
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > MaxHeaderBytes)
                sendStatus(431, "header too large", true);
            return;
        }
        const QByteArray rawHeaders = buffer.left(headerEnd + 4);
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // Exactly three parts are expected, as in "POST /service.asmx HTTP/1.1". A doubled blank
        // gives an extra empty part and so a 400.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            sendStatus(400, "bad request line", true);
            return;
        }
        FakeSoapRequest req;
        req.rawHeaders = rawHeaders;
        req.connection = id;
        req.orderOnConnection = ++served;
        req.method = requestLine[0];
        req.path = requestLine[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            // A colon at position 0 would mean a header without a name; it is refused like a line
            // without a colon.
            if (colon <= 0) {
                sendStatus(400, "bad header line", true);
                return;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A repeated header is joined with a comma, as HTTP allows for lists. Two
            // Content-Length headers of 5 become "5, 5", which the digit check below refuses.
            if (req.headers.contains(name))
                req.headers[name] += ", " + value;
            else
                req.headers.insert(name, value);
        }
        const QByteArray connectionHeader = req.headers.value("connection").toLower();
        askedToClose = connectionHeader.contains("close");
        // HTTP/1.1 keeps the connection unless told to close, while older versions close it unless
        // the client asks for keep-alive.
        bool keepAlive = requestLine[2] == "HTTP/1.1" ? !connectionHeader.contains("close")
                                                      : connectionHeader.contains("keep-alive");
        if (server->d->ignoreConnectionClose)
            keepAlive = true;
        // Without Content-Length the end of a chunked body could not be found here, and its bytes
        // would be taken for the next request.
        if (req.headers.contains("transfer-encoding") &&
            req.headers.value("transfer-encoding").toLower() != "identity") {
            sendStatus(501, "transfer encodings are not supported; send Content-Length", true);
            return;
        }
        qint64 length = 0;
        if (req.headers.contains("content-length")) {
            const QByteArray v = req.headers.value("content-length");
            bool ok = !v.isEmpty();
            // Digits only, because toLongLong() by itself would accept a sign such as "+5". A
            // number too large for 64 bits passes this loop and is then caught by ok from the
            // conversion.
            for (char c : v)
                ok = ok && c >= '0' && c <= '9';
            length = ok ? v.toLongLong(&ok) : -1;
            if (!ok || length < 0) {
                sendStatus(400, "bad Content-Length", true);
                return;
            }
            if (length > MaxBodyBytes) {
                sendStatus(413, "body too large", true);
                return;
            }
        } else if (req.method == "POST") {
            sendStatus(411, "Content-Length required", true);
            return;
        }
        // The headers stay in the buffer until the body is complete, so later data causes them to
        // be parsed again from the start. With 200 header bytes including the blank line and a
        // length of 50, nothing is taken before 250 bytes are there.
        if (buffer.size() < headerEnd + 4 + length) {
            // The interim answer is meant for a client that holds its body back until told to go
            // on; if body bytes have already arrived, there is nothing to ask for.
            if (req.headers.value("expect").toLower() == "100-continue" && buffer.size() == headerEnd + 4) {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                req.headers.remove("expect");
            }
            return; // wait for the rest of the body
        }
        req.rawBody = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        // GET is served only after at least one static file has been registered; until then it
        // gets the 405 below, like other methods than POST.
        if (req.method == "GET" && !server->d->staticFiles.isEmpty()) {
            server->d->requests.append(req);
            Q_EMIT server->requestReceived(req);
            const qsizetype query = req.path.indexOf('?');
            const QByteArray path = query < 0 ? req.path : req.path.left(query);
            const auto file = server->d->staticFiles.constFind(path);
            const auto maker = server->d->fileMakers.constFind(path);
            // A maker runs only for a path that also has a static file. That entry supplies the
            // content type, and its bytes are the fallback when the maker returns nothing. The
            // maker sees the query without its question mark: "/f?id=7" gives it id=7.
            const QByteArray made =
                maker == server->d->fileMakers.constEnd() || file == server->d->staticFiles.constEnd()
                    ? QByteArray()
                    : (*maker)(QUrlQuery(QString::fromUtf8(query < 0 ? QByteArray() : req.path.mid(query + 1))));
            if (file == server->d->staticFiles.constEnd())
                writeResponse(404, "text/plain; charset=utf-8", "not found", !keepAlive);
            else
                writeResponse(200, file->first, made.isEmpty() ? file->second : made, !keepAlive);
            continue;
        }
        if (req.method != "POST") {
            req.parseError = u"method not allowed"_s;
            server->d->requests.append(req);
            Q_EMIT server->requestReceived(req);
            writeResponse(405, "text/plain; charset=utf-8", "only POST", !keepAlive);
            continue;
        }
        // req is moved away, so nothing below may read it. A delayed reply sets busy inside this
        // call, and that ends the loop.
        handle(std::move(req), keepAlive);
    }
}

// Records the request, picks its reply and either delivers it now or starts a timer. The request
// is recorded before any fault is applied, so tests also see requests whose answer is lost.
void FakeConnection::handle(FakeSoapRequest req, bool keepAlive)
{
    parseEnvelope(req);
    auto *d = server->d.get();
    d->requests.append(req);
    Q_EMIT server->requestReceived(req);
    if (!socket)
        return;

    std::optional<FakeSoapReply> forced;
    // Each waiting fault that names this action counts down, even if another has already been
    // chosen. With occurrence 2, the first matching request lowers left from 2 to 1 and is
    // answered normally, and the second lowers it to 0 and gets the fault, which is then removed.
    // i-- makes up for the entry taken out.
    for (qsizetype i = 0; i < d->failOn.size(); ++i) {
        auto &target = d->failOn[i];
        if (target.action != req.action() && target.action != req.operation)
            continue;
        if (--target.left == 0 && !forced) {
            forced = target.reply;
            d->failOn.removeAt(i--);
        }
    }
    // A fault aimed at the action goes before the general queue, which then keeps its entry for
    // the next request.
    if (!forced && !d->failNext.isEmpty())
        forced = d->failNext.takeFirst();

    // The answer without forced faults and shapes. A handler for the action goes before one for
    // the operation, then come the demo data and finally ACTION_UNKNOWN. Rewrites are applied to
    // the answers of action handlers alone.
    auto plainAnswer = [&]() -> FakeSoapReply {
        if (!req.parseError.isEmpty())
            return FakeSoapReply::fault(u"Server was unable to read request. "_s + req.parseError);
        // The back-office knows its operations only in its own namespace (other services that the
        // tests serve here, such as the VAT check, have their own).
        static const QStringList ownOperations{u"VL"_s, u"Access"_s, u"Mob"_s};
        if (ownOperations.contains(req.operation) && req.operationNamespace != VelmoraConfig::serviceNamespace())
            return FakeSoapReply::fault(u"Server did not recognize the namespace "_s + req.operationNamespace +
                                        u" of operation "_s + req.operation + u'.');
        const QString action = req.action();
        if (!action.isEmpty() && d->handlers.contains(action)) {
            const FakeSoapReply answered = d->handlers.value(action)(req);
            return d->rewrites.contains(action) ? d->rewrites.value(action)(req, answered) : answered;
        }
        if (d->handlers.contains(req.operation))
            return d->handlers.value(req.operation)(req);
        if (d->demo)
            return d->demoReply(req);
        return FakeSoapReply::fault(u"ACTION_UNKNOWN"_s);
    };
    auto answerOf = [&]() -> FakeSoapReply {
        // A data-changing request that its caller did not declare a write is a fault of the program.
        const QString meant = req.action() == "Admin"_L1 ? req.field(u"Operation"_s) : req.action();
        // Tested before a handler runs, so an undeclared write is refused without changing
        // anything. Forced replies that skip answerOf() skip this check too.
        if (d->checkWrites && req.parseError.isEmpty() && FakeWriteDeclarations::changesData(meant) &&
            !FakeWriteDeclarations::declared(req.rawBody)) {
            FakeWriteDeclarations::noteUndeclared(meant);
            std::fprintf(stderr, "fake-backoffice: %s changes data but was not declared a write\n", qPrintable(meant));
            std::fflush(stderr);
            return FakeSoapReply::fault(u"UNDECLARED_WRITE "_s + meant);
        }
        // An "Admin" request is shaped by the operation it names, else as its action.
        auto shape = d->shapes.constFind(meant);
        if (shape == d->shapes.constEnd())
            shape = d->shapes.constFind(req.action());
        if (shape == d->shapes.constEnd())
            return plainAnswer();
        // With commit set, the handler has made its change before the rewrite sees the answer.
        // Without it the handler never runs, and the rewrite must build its reply from the
        // request.
        return shape->rewrite(req, shape->commit ? plainAnswer() : FakeSoapReply());
    };

    FakeSoapReply reply;
    if (forced) {
        // These modes describe what happens to the real answer, so the handler must run. A forced
        // reply that brings its own body or rows is sent in place of the handler's answer instead.
        const bool passThrough =
            (forced->mode == FakeSoapReply::Mode::Delay || forced->mode == FakeSoapReply::Mode::LoseAfterCommit ||
             forced->mode == FakeSoapReply::Mode::BlackHoleAfterCommit ||
             forced->mode == FakeSoapReply::Mode::CutMidReply ||
             forced->mode == FakeSoapReply::Mode::Fault500AfterCommit) &&
            forced->body.isEmpty() && forced->rowsXml.isEmpty();
        if (forced->mode == FakeSoapReply::Mode::RowsAfterCommit) {
            (void)answerOf(); // the handler commits; its own answer is replaced
            reply = *forced;
            reply.mode = FakeSoapReply::Mode::Normal;
        } else if (passThrough) {
            reply = answerOf();
            if (forced->mode == FakeSoapReply::Mode::Fault500AfterCommit)
                reply.faultString = forced->faultString;
            // A forced delay must not hide a special mode that the handler chose itself, such as a
            // fault, so it replaces Normal alone. The other forced modes win over whatever the
            // handler chose.
            if (reply.mode == FakeSoapReply::Mode::Normal || forced->mode != FakeSoapReply::Mode::Delay)
                reply.mode = forced->mode;
            reply.delayMs = forced->delayMs;
            // The reply has one mode field, which cannot say both "late" and "fault". The delay is
            // therefore done here, and the handler's mode is applied when the timer fires. For
            // example, a 200 ms delay on an action that answers Fault500 gives that fault after
            // 200 ms.
            if (forced->mode == FakeSoapReply::Mode::Delay && reply.mode != FakeSoapReply::Mode::Delay) {
                // the handler's own fault mode, after the forced delay
                const auto inner = reply;
                busy = true;
                QTimer::singleShot(forced->delayMs, this, [this, req, inner, keepAlive] {
                    busy = false;
                    deliver(req, inner, keepAlive);
                    onReadyRead();
                });
                return;
            }
        } else {
            reply = *forced;
        }
    } else {
        reply = answerOf();
    }

    if (reply.mode == FakeSoapReply::Mode::Delay) {
        busy = true;
        // The timer is bound to this connection, so it does not fire once the connection is gone.
        // busy is cleared before deliver(), because a reply that never comes sets it again there.
        // onReadyRead() then handles requests that arrived meanwhile.
        QTimer::singleShot(reply.delayMs, this, [this, req, reply, keepAlive] {
            busy = false;
            // later, if set, builds the reply when the delay is over, so it can reflect what
            // happened on the server in between.
            FakeSoapReply normal = reply.later ? reply.later() : reply;
            if (normal.mode == FakeSoapReply::Mode::Delay)
                normal.mode = FakeSoapReply::Mode::Normal;
            deliver(req, normal, keepAlive);
            onReadyRead();
        });
        return;
    }
    deliver(req, reply, keepAlive);
}

// Turns the reply's mode into bytes or silence. Modes with a complete answer of their own return
// from the switch; the rest share the code below, which sends the given body or else builds a
// fault or rows envelope.
void FakeConnection::deliver(const FakeSoapRequest &req, const FakeSoapReply &reply, bool keepAlive)
{
    if (!socket)
        return;
    using Mode = FakeSoapReply::Mode;
    const QString ns = req.operationNamespace;
    switch (reply.mode) {
    case Mode::NeverAnswer:
    case Mode::BlackHoleAfterCommit:
        // Staying busy keeps onReadyRead() from handling further requests on this connection, so
        // the client's own timeout has to end the wait.
        busy = true; // the connection stays open and silent
        return;
    case Mode::LoseAfterCommit:
    case Mode::RequestLost:
        closing = true;
        // abort() drops the connection with no response at all. For the client both modes look the
        // same; they differ in whether the handler ran before.
        socket->abort();
        return;
    case Mode::SessionExpired:
        writeResponse(
            500, "text/xml; charset=utf-8",
            faultEnvelope(reply.faultString.isEmpty() ? u"POS_SESSION_EXPIRED: sessão expirada"_s : reply.faultString)
                .toUtf8(),
            !keepAlive);
        return;
    case Mode::Fault500:
    case Mode::Fault500AfterCommit:
        writeResponse(
            500, "text/xml; charset=utf-8",
            faultEnvelope(server->d->hostile.isEmpty() ? reply.faultString : FakeHostile::xmlLegal(server->d->hostile))
                .toUtf8(),
            !keepAlive);
        return;
    case Mode::Html502:
        writeResponse(502, "text/html; charset=utf-8",
                      reply.body.isEmpty() ? QByteArray("<html><head><title>502 Bad Gateway</title></head><body>"
                                                        "<h1>502 Bad Gateway</h1><hr>nginx</body></html>")
                                           : reply.body,
                      !keepAlive);
        return;
    case Mode::GatewayXml504:
        writeResponse(504, "application/xhtml+xml; charset=utf-8",
                      reply.body.isEmpty()
                          ? QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><html "
                                       "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>504 Gateway Time-out"
                                       "</title></head><body><h1>504 Gateway Time-out</h1><p>The upstream server "
                                       "did not answer in time.</p></body></html>")
                          : reply.body,
                      !keepAlive);
        return;
    case Mode::NotXml200:
        writeResponse(200, "text/xml; charset=utf-8",
                      reply.body.isEmpty() ? QByteArray("Service Unavailable: this reply is not XML") : reply.body,
                      !keepAlive);
        return;
    case Mode::Delay:
    case Mode::Normal:
    case Mode::CutMidReply:
    case Mode::RowsAfterCommit:
        break;
    }
    QByteArray body = reply.body;
    if (!reply.body.isEmpty())
        server->d->recordServed(QString::fromUtf8(reply.body));
    // Every reply is written here: the hostile mode puts its text in every text field.
    const QString &hostile = server->d->hostile;
    // A given body wins over faultString, and faultString wins over rowsXml. A fault sent this way
    // keeps reply.status, unlike the Fault500 modes, which send 500.
    if (body.isEmpty()) {
        if (!reply.faultString.isEmpty())
            body = faultEnvelope(hostile.isEmpty() ? reply.faultString : FakeHostile::xmlLegal(hostile)).toUtf8();
        else
            body = responseEnvelope(req.operation, ns,
                                    hostile.isEmpty() ? reply.rowsXml : FakeHostile::rows(reply.rowsXml, hostile))
                       .toUtf8();
        server->d->recordServed(QString::fromUtf8(body));
    }
    // Announces the full length but sends half: for a body of 400 bytes the header says 400 and
    // 200 follow before the close. The head is written here because this response must carry
    // neither a Connection header nor a complete body.
    if (reply.mode == Mode::CutMidReply) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        socket->write(head + body.left(body.size() / 2));
        socket->flush();
        closeAfterWrite();
        return;
    }
    // An announced length other than the body's leaves the connection unusable: close it.
    const bool lying = reply.declaredLength >= 0 && reply.declaredLength != body.size();
    writeResponse(reply.status, reply.contentType, body, !keepAlive || lying, reply.declaredLength, reply.headers);
}

FakeBackoffice::FakeBackoffice(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    FakeWriteDeclarations::listen();
    connect(&d->server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Takes every connection that is waiting, as one signal may stand for several. They are
        // numbered from 1 in the order they are accepted, and tests find that number in the
        // recorded requests.
        while (d->server.hasPendingConnections()) {
            auto *sock = qobject_cast<QSslSocket *>(d->server.nextPendingConnection());
            if (!sock)
                continue;
            ++d->connections;
            new FakeConnection(this, sock, d->connections);
        }
    });
}

FakeBackoffice::~FakeBackoffice()
{
    d->server.close();
    // Open connections are children of the server: they close with it.
}

// Returns false with the reason in errorString(). Port 0 lets the system pick a free port, which
// port() then reports. The first call in a process is slow, since it makes the certificates.
bool FakeBackoffice::start(quint16 port)
{
    const TestPki &pki = processPki();
    if (!pki.error.isEmpty()) {
        d->error = pki.error;
        return false;
    }
    d->ca = QSslCertificate(pki.caPem, QSsl::Pem);
    const QSslCertificate cert(pki.serverCertPem, QSsl::Pem);
    const QSslKey key(pki.serverKeyPem, QSsl::Ec, QSsl::Pem);
    if (d->ca.isNull() || cert.isNull() || key.isNull()) {
        d->error = u"the test certificates could not be loaded"_s;
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificateChain({cert, d->ca});
    conf.setPrivateKey(key);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    d->server.setSslConfiguration(conf);
    if (!d->server.listen(QHostAddress::LocalHost, port)) {
        d->error = d->server.errorString();
        return false;
    }
    return true;
}

QString FakeBackoffice::errorString() const
{
    return d->error;
}
quint16 FakeBackoffice::port() const
{
    return d->server.isListening() ? d->server.serverPort() : 0;
}

QString FakeBackoffice::baseUrl() const
{
    return port() ? u"https://127.0.0.1:%1/"_s.arg(port()) : QString();
}

QString FakeBackoffice::serviceUrl() const
{
    return port() ? baseUrl() + u"service.asmx"_s : QString();
}

// Needs a successful start() before it, as there is no CA until then. It changes the process-wide
// default, which connections with a configuration of their own, made earlier, do not pick up.
// Calling it again adds nothing.
void FakeBackoffice::trustCaForThisProcess() const
{
    if (d->ca.isNull())
        return;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (conf.caCertificates().contains(d->ca))
        return;
    conf.addCaCertificate(d->ca);
    QSslConfiguration::setDefaultConfiguration(conf);
}

QSslCertificate FakeBackoffice::caCertificate() const
{
    return d->ca;
}
QSslConfiguration FakeBackoffice::serverSslConfiguration() const
{
    return d->server.sslConfiguration();
}

bool FakeBackoffice::writeCaCertificate(const QString &path) const
{
    if (d->ca.isNull())
        return false;
    // QSaveFile puts the file in place on commit(), so another process waiting for the path does
    // not read half a certificate. A failed write makes commit() return false.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(d->ca.toPem());
    return f.commit();
}

void FakeBackoffice::setHandler(const QString &actionOrOperation, FakeSoapHandler handler)
{
    d->handlers.insert(actionOrOperation, std::move(handler));
}

// Tells about registered handlers only; an action that the demo data answers gives false.
bool FakeBackoffice::hasHandler(const QString &actionOrOperation) const
{
    return d->handlers.contains(actionOrOperation);
}

// Also drops rewrites and shapes, since they alter what handlers answer. Forced faults have their
// own clearFaults().
void FakeBackoffice::clearHandlers()
{
    d->handlers.clear();
    d->rewrites.clear();
    d->shapes.clear();
}

void FakeBackoffice::setReplyRewrite(const QString &action, FakeSoapRewrite rewrite)
{
    d->rewrites.insert(action, std::move(rewrite));
}

void FakeBackoffice::setReplyShape(const QString &action, FakeSoapRewrite rewrite, bool commit)
{
    d->shapes.insert(action, {std::move(rewrite), commit});
}

void FakeBackoffice::setCheckWriteDeclarations(bool on)
{
    d->checkWrites = on;
}

void FakeBackoffice::setStaticFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType)
{
    d->staticFiles.insert(path.toUtf8(), {contentType, bytes});
}
// Has no effect until setStaticFile() has been called for the same path.
void FakeBackoffice::setFileMaker(const QString &path, std::function<QByteArray(const QUrlQuery &)> maker)
{
    d->fileMakers.insert(path.toUtf8(), std::move(maker));
}

void FakeBackoffice::failNext(FakeSoapReply reply)
{
    d->failNext.append(std::move(reply));
}

void FakeBackoffice::failOn(const QString &action, int occurrence, FakeSoapReply reply)
{
    // The countdown fires when it reaches 0 after being lowered, so a start of 0 or less would
    // never fire; such values are taken as 1.
    d->failOn.append({action, std::max(occurrence, 1), std::move(reply)});
}

void FakeBackoffice::clearFaults()
{
    d->failNext.clear();
    d->failOn.clear();
}
QList<FakeSoapRequest> FakeBackoffice::requests() const
{
    return d->requests;
}

QList<FakeSoapRequest> FakeBackoffice::requestsFor(const QString &actionOrOperation) const
{
    QList<FakeSoapRequest> out;
    for (const auto &r : d->requests)
        if (r.action() == actionOrOperation || r.operation == actionOrOperation)
            out.append(r);
    return out;
}

// The connection count is kept, so a test that measures connections compares it before and after.
void FakeBackoffice::clearRequests()
{
    d->requests.clear();
}
int FakeBackoffice::connectionCount() const
{
    return d->connections;
}
void FakeBackoffice::setCloseAfterReply(bool close)
{
    d->closeAfterReply = close;
}
void FakeBackoffice::setIgnoreConnectionClose(bool ignore)
{
    d->ignoreConnectionClose = ignore;
}
void FakeBackoffice::setLeaveClosingToClient(bool leave)
{
    d->leaveClosingToClient = leave;
}
// A live reference: a change made through it shows in the next demo answer.
FakeDemoData &FakeBackoffice::demoData()
{
    return d->data;
}
void FakeBackoffice::setServedTextsFile(const QString &path)
{
    d->servedTextsFile = path;
}
void FakeBackoffice::setHostileText(const QString &text)
{
    d->hostile = text;
}

// ---------------------------------------------------------------- demo data

void FakeBackoffice::seedDemoData()
{
    d->demo = true;
    FakeDemoData &x = d->data;
    x = FakeDemoData();
    x.userName = u"demo"_s;
    x.password = u"demo"_s;
    x.sessions = {
        {{u"Sessao"_s, u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s},
         {u"Empresa"_s, u"DEMO1"_s},
         {u"Descricao"_s, u"Velmora Demo Restaurante"_s},
         {u"Utilizador"_s, u"demo"_s},
         {u"Codigo_Lingua"_s, u"PT"_s},
         {u"Nivel"_s, u"1"_s},
         {u"POS"_s, u"1"_s},
         {u"Pais"_s, u"PT"_s}},
        {{u"Sessao"_s, u"9a1c7d42-2b6e-4c1f-8e3d-5b7a9c0d1e22"_s},
         {u"Empresa"_s, u"DEMO2"_s},
         {u"Descricao"_s, u"Velmora Demo Comércio"_s},
         {u"Utilizador"_s, u"demo"_s},
         {u"Codigo_Lingua"_s, u"PT"_s},
         {u"Nivel"_s, u"1"_s},
         {u"POS"_s, u"1"_s},
         {u"Pais"_s, u"PT"_s}},
    };
    const QStringList names = {u"Consumidor Final"_s, u"Ana Ferreira"_s,    u"Bruno Costa, Lda."_s,
                               u"Café Central"_s,     u"Duarte & Filhos"_s, u"Estrela do Mar, S.A."_s,
                               u"Fernanda Lopes"_s,   u"Gonçalo Ribeiro"_s, u"Hotel Atlântico"_s,
                               u"Inês Martins"_s,     u"João Pereira"_s,    u"Lúcia Santos"_s};
    const QStringList cities = {u"Lisboa"_s, u"Porto"_s, u"Braga"_s, u"Coimbra"_s, u"Faro"_s, u"Aveiro"_s};
    // Three customers abroad: in Angola, the United Kingdom and Brazil.
    const QHash<int, std::pair<QString, QString>> abroad = {
        {8, {u"AO"_s, u"Angola"_s}}, {9, {u"GB"_s, u"Reino Unido"_s}}, {11, {u"BR"_s, u"Brasil"_s}}};
    // Codes run from 1, so the index is one lower: the entries 8, 9 and 11 of abroad belong to
    // codes 9, 10 and 12. The computed values make each row different without chance: index 1 gets
    // the number 501234567 and the phone 210001001, and index 7 wraps round the six cities to
    // Porto.
    for (int i = 0; i < names.size(); ++i) {
        const QString code = QString::number(i + 1);
        x.customers.append({{u"Codigo"_s, code},
                            {u"Entidade"_s, code},
                            {u"Numero"_s, code},
                            {u"Nome"_s, names[i]},
                            {u"Contribuinte"_s, i == 0 ? u"999999990"_s : QString::number(500000000 + i * 1234567)},
                            {u"Localidade"_s, cities[i % cities.size()]},
                            {u"Pais"_s, abroad.value(i, {u"PT"_s, QString()}).first},
                            {u"Pais_Descricao"_s, abroad.value(i, {u"PT"_s, u"Portugal"_s}).second},
                            {u"Telefone"_s, u"21000%1"_s.arg(1000 + i)},
                            {u"Email"_s, i == 0 ? QString() : u"cliente%1@example.com"_s.arg(i)}});
    }
    x.categories = {
        {{u"Codigo"_s, u"BEB"_s}, {u"Descricao"_s, u"Bebidas"_s}},
        {{u"Codigo"_s, u"CAF"_s}, {u"Descricao"_s, u"Cafetaria"_s}},
        {{u"Codigo"_s, u"PRA"_s}, {u"Descricao"_s, u"Pratos"_s}},
        {{u"Codigo"_s, u"SOB"_s}, {u"Descricao"_s, u"Sobremesas"_s}},
    };
    struct A
    {
        // Prices and rates are kept as text, so "1.20" is served with its final zero; the names
        // are UTF-8 and are decoded when the rows are built.
        const char *ref, *name, *cat, *price, *vat;
    };
    const A articles[] = {
        {"AGUA50", "Água 50 cl", "BEB", "1.20", "23"},
        {"REFRI33", "Refrigerante 33 cl", "BEB", "1.80", "23"},
        {"IMP", "Imperial", "BEB", "1.50", "23"},
        {"CAFE", "Café", "CAF", "0.80", "23"},
        {"GALAO", "Galão", "CAF", "1.40", "23"},
        {"TORRADA", "Torrada", "CAF", "1.90", "13"},
        {"BIFE", "Bife da casa", "PRA", "12.50", "13"},
        {"BACALHAU", "Bacalhau à Brás", "PRA", "11.00", "13"},
        {"SOPA", "Sopa do dia", "PRA", "2.50", "13"},
        {"PUDIM", "Pudim flan", "SOB", "3.00", "13"},
        {"MOUSSE", "Mousse de chocolate", "SOB", "3.20", "13"},
    };
    for (const auto &a : articles)
        x.articles.append({{u"Referencia"_s, QString::fromUtf8(a.ref)},
                           {u"Descricao"_s, QString::fromUtf8(a.name)},
                           {u"Categoria"_s, QString::fromUtf8(a.cat)},
                           {u"Preco"_s, QString::fromUtf8(a.price)},
                           {u"Iva"_s, QString::fromUtf8(a.vat)},
                           {u"Unidade"_s, u"UN"_s},
                           {u"Activo"_s, u"1"_s}});
    for (int t = 1; t <= 10; ++t) {
        // The open tables get the tickets 1002, 1005 and 1007, the numbers used by the lines
        // below. The totals match those lines: table 2 has 12.50 + 2 × 1.50 + 0.80 = 16.30, table
        // 5 has 4 × 0.80 = 3.20 and table 7 has 2 × 11.00 + 3.00 = 25.00.
        const bool open = t == 2 || t == 5 || t == 7;
        x.tables.append({{u"Mesa"_s, QString::number(t)},
                         {u"Descricao"_s, u"Mesa %1"_s.arg(t)},
                         {u"Aberta"_s, open ? u"1"_s : u"0"_s},
                         {u"Talao"_s, open ? QString::number(1000 + t) : QString()},
                         {u"Total"_s, t == 2   ? u"16.30"_s
                                      : t == 5 ? u"3.20"_s
                                      : t == 7 ? u"25.00"_s
                                               : u"0.00"_s}});
    }
    x.ticketLines = {
        {{u"Talao"_s, u"1002"_s},
         {u"Mesa"_s, u"2"_s},
         {u"Linha"_s, u"1"_s},
         {u"Referencia"_s, u"BIFE"_s},
         {u"Descricao"_s, u"Bife da casa"_s},
         {u"Quantidade"_s, u"1"_s},
         {u"Preco"_s, u"12.50"_s}},
        {{u"Talao"_s, u"1002"_s},
         {u"Mesa"_s, u"2"_s},
         {u"Linha"_s, u"2"_s},
         {u"Referencia"_s, u"IMP"_s},
         {u"Descricao"_s, u"Imperial"_s},
         {u"Quantidade"_s, u"2"_s},
         {u"Preco"_s, u"1.50"_s}},
        {{u"Talao"_s, u"1002"_s},
         {u"Mesa"_s, u"2"_s},
         {u"Linha"_s, u"3"_s},
         {u"Referencia"_s, u"CAFE"_s},
         {u"Descricao"_s, u"Café"_s},
         {u"Quantidade"_s, u"1"_s},
         {u"Preco"_s, u"0.80"_s}},
        {{u"Talao"_s, u"1005"_s},
         {u"Mesa"_s, u"5"_s},
         {u"Linha"_s, u"1"_s},
         {u"Referencia"_s, u"CAFE"_s},
         {u"Descricao"_s, u"Café"_s},
         {u"Quantidade"_s, u"4"_s},
         {u"Preco"_s, u"0.80"_s}},
        {{u"Talao"_s, u"1007"_s},
         {u"Mesa"_s, u"7"_s},
         {u"Linha"_s, u"1"_s},
         {u"Referencia"_s, u"BACALHAU"_s},
         {u"Descricao"_s, u"Bacalhau à Brás"_s},
         {u"Quantidade"_s, u"2"_s},
         {u"Preco"_s, u"11.00"_s}},
        {{u"Talao"_s, u"1007"_s},
         {u"Mesa"_s, u"7"_s},
         {u"Linha"_s, u"2"_s},
         {u"Referencia"_s, u"PUDIM"_s},
         {u"Descricao"_s, u"Pudim flan"_s},
         {u"Quantidade"_s, u"1"_s},
         {u"Preco"_s, u"3.00"_s}},
    };
}

namespace {
// The first field of that name wins, and a missing one gives an empty string, so callers cannot
// tell it from a field without a value.
QString rowValue(const FakeRow &row, const QString &name)
{
    for (const auto &f : row)
        if (f.first == name)
            return f.second;
    return {};
}

// A refusal by the application is an ordinary row with Erro set to 1, sent with status 200 and not
// as a SOAP fault.
FakeSoapReply errorRow(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}});
}

// Keeps the rows in which some field contains the text, whatever the case; an empty text or a lone
// "%" keeps them all. As every field is searched, "caf" on the articles finds the coffee by its
// reference and also the other two of category CAF. The break adds a row once, however many fields
// match.
QList<FakeRow> filterRows(const QList<FakeRow> &rows, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == "%"_L1)
        return rows;
    QList<FakeRow> out;
    for (const auto &row : rows)
        for (const auto &f : row)
            if (f.second.contains(t, Qt::CaseInsensitive)) {
                out.append(row);
                break;
            }
    return out;
}
} // namespace

// Answers from the demo data and writes customer changes back into it, so a later read shows what
// was saved. Access must come first: it hands out the session ids that other operations are
// checked against.
FakeSoapReply FakeBackoffice::Private::demoReply(const FakeSoapRequest &req)
{
    if (req.operation == "Access"_L1) {
        // The user name ignores case and outer blanks, while the password must match exactly. A
        // wrong login is answered with no rows rather than with an error.
        if (req.job.value(u"Username"_s).trimmed().compare(data.userName, Qt::CaseInsensitive) != 0 ||
            req.job.value(u"Password"_s) != data.password)
            return FakeSoapReply::rows({});
        for (const auto &s : data.sessions)
            issuedSessions.append(rowValue(s, u"Sessao"_s));
        return FakeSoapReply::rows(data.sessions, u"Session"_s);
    }
    if (!issuedSessions.contains(req.job.value(u"Session"_s)))
        return errorRow(u"SESSION_INVALID"_s, u"A sessão terminou."_s);
    const QString action = req.action();
    const QString query = req.job.value(u"Query"_s);
    if (action == "Entity.Initial.Read"_L1)
        return FakeSoapReply::rows(data.customers.mid(0, 51));
    if (action == "Entity.Query"_L1)
        return FakeSoapReply::rows(filterRows(data.customers, query).mid(0, 50));
    if (action == "Entity.Read"_L1) {
        // The code is compared whole, apart from blanks around the query; an unknown one gives an
        // empty result, not an error row.
        for (const auto &c : data.customers)
            if (rowValue(c, u"Codigo"_s) == query.trimmed())
                return FakeSoapReply::rows({c});
        return FakeSoapReply::rows({});
    }
    if (action == "Entity.Create"_L1) {
        // A second customer of the same name is refused, in the server's own words, so that a
        // refused save can be seen in the demo.
        QString name;
        for (const auto &f : req.fields)
            if (f.first == "Nome"_L1 || f.first == "Name"_L1)
                name = f.second.trimmed();
        for (const auto &c : data.customers)
            if (!name.isEmpty() && rowValue(c, u"Nome"_s).compare(name, Qt::CaseInsensitive) == 0)
                return errorRow(u"ENTITY_DUPLICATE"_s,
                                u"Não foi possível gravar: já existe um cliente com este nome."_s);
    }
    if (action == "Entity.Create"_L1 || action == "Entity.Update"_L1) {
        // With the 12 seeded customers the first new one gets code 13. An update takes its code
        // from the query.
        QString code = action == "Entity.Create"_L1 ? QString::number(data.customers.size() + 1) : query.trimmed();
        FakeRow row{{u"Codigo"_s, code}, {u"Entidade"_s, code}, {u"Numero"_s, code}};
        // The code fields sent by the client are skipped, so a save cannot give a customer another
        // code. The new row replaces the old one whole: fields missing from an update are gone
        // afterwards.
        for (const auto &f : req.fields)
            if (f.first != "Codigo"_L1 && f.first != "Entidade"_L1)
                row.append(f);
        bool replaced = false;
        for (auto &c : data.customers)
            if (rowValue(c, u"Codigo"_s) == code) {
                c = row;
                replaced = true;
            }
        // An update for an unknown code ends up here as well and adds the customer under that
        // code.
        if (!replaced)
            data.customers.append(row);
        return FakeSoapReply::rows({{{u"Codigo"_s, code}, {u"Gravado"_s, u"1"_s}}});
    }
    if (action == "Category.Query"_L1)
        return FakeSoapReply::rows(filterRows(data.categories, query));
    if (action == "Catalog.Query"_L1)
        return FakeSoapReply::rows(filterRows(data.articles, query));
    if (action == "POS.Mesas"_L1)
        return FakeSoapReply::rows(data.tables, u"Table"_s);
    // The walk through the program fails on any request the demo cannot answer: say which.
    std::fprintf(stderr, "fake-backoffice: unknown action %s\n", qPrintable(action.isEmpty() ? req.operation : action));
    std::fflush(stderr);
    return errorRow(u"ACTION_UNKNOWN"_s, u"Ação não disponível no servidor de demonstração."_s);
}
