#pragma once

#include "foundation/service/entity_search.h"
#include "foundation/service/reply_size_cap.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_reply_document.h"
#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <optional>

class VlNetworkClient;

// Deployment values of the back-office service.
namespace VelmoraConfig {
// The default server's service address (https, path "/service.asmx"). The build sets it;
// the environment variable VELMORA_DEFAULT_API (an https address) replaces it for one run,
// which is how a local demonstration server is reached.
QUrl api();
// Replaces the default address for the rest of the run (tests, demonstration).
void setApi(const QUrl &address);
// The service namespace: default namespace of the operation element and prefix of SOAPAction.
QString serviceNamespace();
} // namespace VelmoraConfig

// The article fields kept in the catalogue's extension record (an Extended save sends them; a
// read merges them into the article's row).
const QStringList &catalogExtensionKeys();

// Optional parts of an execute request:
//   VelmoraExecuteOptions().withFields(f).withQuery(u"12"_s).withPage(1)
// A call that changes the server's data says so where it is made (asWrite): its reply is then
// judged by the one reader of a write's outcome (VlWriteOutcome).
struct VelmoraExecuteOptions
{
    VelmoraFields fields; // in the caller's order
    bool includeEmptyFields = false;
    int page = 0;
    QString query;
    bool write = false;

    VelmoraExecuteOptions withFields(VelmoraFields f) const
    {
        auto o = *this;
        o.fields = std::move(f);
        return o;
    }
    VelmoraExecuteOptions withEmptyFields(bool on = true) const
    {
        auto o = *this;
        o.includeEmptyFields = on;
        return o;
    }
    VelmoraExecuteOptions withPage(int p) const
    {
        auto o = *this;
        o.page = p;
        return o;
    }
    VelmoraExecuteOptions withQuery(QString q) const
    {
        auto o = *this;
        o.query = std::move(q);
        return o;
    }
    VelmoraExecuteOptions asWrite(bool on = true) const
    {
        auto o = *this;
        o.write = on;
        return o;
    }
};

// The one client through which the workspace talks to the back-office server: SOAP 1.1
// over HTTPS, operation VL for actions and Access for sign-in. Every failure is a
// VelmoraException. All operations run on the event loop that owns the object.
class VelmoraService : public QObject
{
    Q_OBJECT
public:
    explicit VelmoraService(QObject *parent = nullptr);
    ~VelmoraService() override;

    // Address every request is posted to; an http address is sent as https.
    QUrl uri() const { return _uri; }
    void setUri(const QUrl &uri)
    {
        _uri = uri;
        _uriText.clear();
    }
    // The address as its saved connection writes it: the host keeps the letter case that QUrl
    // folds, and the credentials remembered for the connection are kept under this text.
    QString uriText() const { return _uriText.isEmpty() ? _uri.toString() : _uriText; }
    void setUriText(const QString &text)
    {
        _uri = QUrl(text);
        _uriText = text;
    }
    quint64 requestCounter() const { return _requestCounter; }
    EntitySessionSearch &entitySearch() { return _entitySearch; }

    // One named action of a session; answers the reply's rows.
    QCoro::Task<VelmoraRows> execute(VelmoraSession session, QString action, VelmoraExecuteOptions options = {});
    // The same request with a query text and page only.
    QCoro::Task<VelmoraRows> query(VelmoraSession session, QString action, QString text, int page = 0);

    // The text escaped for an element or an attribute. Tab and line breaks go as they are; a
    // character that XML 1.0 cannot carry at all, not even as a character reference (the other
    // control characters, U+FFFE, U+FFFF, a lone surrogate), would make the request ill-formed:
    // it throws VelmoraException INVALID_REQUEST naming the character, before anything is sent.
    static QString xmlText(const QString &text);
    // The first such character of the text ("U+001D"); nothing when the text can be sent.
    static std::optional<QString> unsendableCharacter(QStringView text);
    // Codigo_Lingua for the language-dependent actions; nullopt for the others.
    static std::optional<QString> entityLookupLanguage(const QString &action, const QString &fallbackCode);
    static bool _validAction(const QString &action);
    // True when key may be written as an element name (XML Name: a letter or "_",
    // then letters, digits, "_", "." or "-").
    static bool isXmlName(const QString &key);

    // Wraps body in the envelope of operation, posts it and answers the reply document. A write's
    // fault without words says the write was refused.
    QCoro::Task<VelmoraReplyDocument> _post(QString operation, QString body, bool write = false);
    // Drops the entity caches; the client is not used afterwards.
    void close();

    // Sign-in: the accepted sessions in reply order (never empty).
    QCoro::Task<QList<VelmoraSession>> loginSessions(QString userName, QString password);
    // Demonstration sign-in: the session of the demonstration company.
    QCoro::Task<VelmoraSession> login();

    // A session that ended and was opened again by signing in with the same credentials: what the
    // screens still hold under the ended session (an open form's save) goes under the new one.
    void renewSession(const QString &endedId, const QString &renewedId);
    // The session identifier a request of this session is sent under.
    QString liveSessionId(const QString &sessionId) const;

    QCoro::Task<EntitySearchResult> searchEntities(VelmoraSession session, bool refresh, QString text);
    QCoro::Task<> saveEntity(VelmoraSession session, VelmoraFields fields, bool isNew);
    void clearEntitySessionLists();

    // Reply readers.
    static VelmoraRows rows(const VelmoraReplyDocument &document, const QString &elementName);
    static VelmoraRows _actionRows(const VelmoraReplyDocument &document, const QString &action);
    static void _checkErrors(const VelmoraRows &rows, bool fiscalStatus = false);
    static VelmoraException _faultError(const VelmoraReplyDocument &document, int faultElement);
    QCoro::Task<std::optional<QString>> _documentCloseReason(VelmoraSession session, QString number);

    // Largest reply body read into memory.
    static constexpr qint64 MaxReplyBytes = VlMaxReplyBytes;

private:
    QString nextComId();
    VlNetworkClient *client();
    QString jobElement(const VelmoraSession &session, const QString &action, const QString &query, int page,
                       const QString &inner);

    VlNetworkClient *_client = nullptr;
    QUrl _uri;
    QString _uriText;
    quint64 _requestCounter = 0;
    EntitySessionSearch _entitySearch;
    QHash<QString, QString> _renewed; // ended session -> the session that replaced it
    bool _closed = false;
};
