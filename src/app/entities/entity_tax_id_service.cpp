/*
 * Checks a tax number in two stages: a local test of its form and, for EU countries, a SOAP
 * question to the VIES service. validate normalises the input, settles what it can without the
 * network, and lets calls for the same number share one request through _inFlight. request sends
 * the question under a time limit, and readReply accepts an answer only if it repeats the country
 * and number sent. Failures of transport or format become unavailable, so they are never mistaken
 * for a verdict on the number.
 */
#include "entity_tax_id_service.h"

#include "foundation/service/reply_size_cap.h"

#include <QCoroSignal>
#include <QDebug>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

#include "foundation/runtime/vl_timings.h"

using namespace Qt::StringLiterals;

namespace {
const auto soapEnvelopeNs = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
const auto xsiNs = u"http://www.w3.org/2001/XMLSchema-instance"_s;

// The setting lives in a function-local static, so it is built on first use and changed through
// the returned reference.
QUrl &endpointSetting()
{
    static QUrl endpoint(u"https://ec.europa.eu/taxation_customs/vies/services/checkVatService"_s);
    return endpoint;
}

bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    // An empty text is not a number, although the loop finds nothing wrong with it.
    return !s.isEmpty();
}

// Valid only after allDigits has passed; other characters would give values outside 0 to 9.
int digit(const QString &s, int i)
{
    return s.at(i).unicode() - u'0';
}

bool ptValid(const QString &n)
{
    if (n.size() != 9 || !allDigits(n))
        return false;
    // These two values are accepted without the checksum, and validate also answers them without
    // asking the service.
    if (n == "999999990"_L1 || n == "999999999"_L1)
        return true;
    if (!u"12356789"_s.contains(n.at(0)))
        return false;
    // Weights 9 down to 2 over the first eight digits, modulo 11. For 123456789 the sum is 156,
    // 156 % 11 is 2, and 11 - 2 = 9 matches the last digit. Results of 10 and 11 both stand for
    // the check digit 0.
    int s = 0;
    for (int i = 0; i < 8; ++i)
        s += digit(n, i) * (9 - i);
    const int r = 11 - (s % 11);
    return digit(n, 8) == (r < 10 ? r : 0);
}

bool itValid(const QString &n)
{
    if (n.size() != 11 || !allDigits(n))
        return false;
    // Every second digit is doubled, less 9 when above 9. For 12345678903 the sum is 47, and (10 -
    // 7) % 10 = 3 is the last digit; the outer % 10 turns 10 into 0.
    int s = 0;
    for (int i = 0; i < 10; ++i) {
        int d = digit(n, i);
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        s += d;
    }
    return digit(n, 10) == (10 - s % 10) % 10;
}

bool beValid(const QString &n)
{
    if (n.size() != 10 || !allDigits(n))
        return false;
    // For 0123456749, 1234567 % 97 is 48 and 97 - 48 = 49, the last two digits. The leading zero
    // counts towards the ten digits.
    return n.right(2).toInt() == 97 - (n.left(8).toLongLong() % 97);
}

bool luValid(const QString &n)
{
    if (n.size() != 8 || !allDigits(n))
        return false;
    // For 12345613, 123456 % 89 is 13, the last two digits.
    return n.left(6).toInt() % 89 == n.right(2).toInt();
}

bool esValid(const QString &n)
{
    static const QRegularExpression dni(u"^[0-9]{8}[A-Z]$"_s);
    if (dni.match(n).hasMatch()) {
        static const QString letters = u"TRWAGMYFPDXBNJZSQVHLCKE"_s;
        // The number modulo 23 picks the letter: 12345678 % 23 is 14, and the letter at index 14
        // is Z, so 12345678Z passes.
        return n.at(8) == letters.at(n.left(8).toLongLong() % 23);
    }
    static const QRegularExpression nie(u"^[XYZ][0-9]{7}[A-Z]$"_s);
    static const QRegularExpression cif(u"^[ABCDEFGHJNPQRSUVW][0-9]{7}[0-9A-J]$"_s);
    // For these two forms only the shape is tested, not the control character.
    return nie.match(n).hasMatch() || cif.match(n).hasMatch();
}

bool matches(const char *pattern, const QString &n)
{
    return QRegularExpression(QLatin1String(pattern)).match(n).hasMatch();
}

QString normalizedField(QString text)
{
    text = text.trimmed();
    // A text made up of dashes, points and blanks, such as "---", counts as no value and becomes
    // empty.
    static const QRegularExpression onlyDashes(u"^[-.\\s]*$"_s);
    return onlyDashes.match(text).hasMatch() ? QString() : text;
}
} // namespace

// The shared state of one running request: the first caller fills it, and later callers for the
// same key wait on its signal. Q_OBJECT in a source file is why the .moc file is included at the
// end.
struct EntityTaxIdService::Pending : QObject
{
    Q_OBJECT
public:
    // A signal is not repeated for those who come late, so a waiter must test this first or it
    // could wait forever.
    bool done = false;
    EntityTaxIdResult result;
Q_SIGNALS:
    void finished();
};

QUrl EntityTaxIdService::defaultEndpoint()
{
    return endpointSetting();
}

// Services copy the endpoint when they are constructed, so this reaches only those created
// afterwards.
void EntityTaxIdService::setDefaultEndpoint(QUrl endpoint)
{
    endpointSetting() = std::move(endpoint);
}

QString EntityTaxIdService::checkVatNamespace()
{
    return u"urn:ec.europa.eu:taxud:vies:services:checkVat:types"_s;
}

EntityTaxIdService::EntityTaxIdService(QObject *parent)
    : EntityTaxIdService(defaultEndpoint(), VlTimings::current().vatCheckService, parent)
{}

EntityTaxIdService::EntityTaxIdService(QUrl endpoint, std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent), _endpoint(std::move(endpoint)), _timeout(timeout)
{}

// VIES knows Greece as EL, so GR is mapped before a code is compared or sent.
QString EntityTaxIdService::countryCode(const QString &country)
{
    const QString code = country.trimmed().toUpper();
    return code == "GR"_L1 ? u"EL"_s : code;
}

QString EntityTaxIdService::normalize(const QString &country, const QString &number)
{
    QString n = number.trimmed().toUpper();
    QString out;
    out.reserve(n.size());
    // Spaces, points, dashes and slashes are dropped before the prefix is looked for: "pt
    // 123.456-789" with country PT becomes "123456789".
    for (QChar c : n)
        if (!c.isSpace() && c != u'.' && c != u'-' && c != u'/')
            out.append(c);
    const QString code = countryCode(country);
    if (!code.isEmpty() && out.startsWith(code))
        out.remove(0, code.size());
    // The country code is already EL here, so a number typed with the prefix GR needs this second
    // step.
    if (code == "EL"_L1 && out.startsWith("GR"_L1))
        out.remove(0, 2);
    return out;
}

bool EntityTaxIdService::isEuCountry(const QString &code)
{
    // The comparison is exact, so the code must come trimmed and in upper case. GR and EL are both
    // listed, and XI stands for Northern Ireland.
    static const QStringList eu = {u"AT"_s, u"BE"_s, u"BG"_s, u"HR"_s, u"CY"_s, u"CZ"_s, u"DK"_s, u"EE"_s,
                                   u"FI"_s, u"FR"_s, u"DE"_s, u"GR"_s, u"EL"_s, u"HU"_s, u"IE"_s, u"IT"_s,
                                   u"LV"_s, u"LT"_s, u"LU"_s, u"MT"_s, u"NL"_s, u"PL"_s, u"PT"_s, u"RO"_s,
                                   u"SK"_s, u"SI"_s, u"ES"_s, u"SE"_s, u"XI"_s};
    return eu.contains(code);
}

std::optional<bool> EntityTaxIdService::locallyValid(const QString &country, const QString &number)
{
    // Blank passes as valid; validate reports it separately as empty.
    if (number.trimmed().isEmpty())
        return true;
    const QString n = normalize(country, number);
    // Input made only of separators, such as "--", is not blank but normalises to nothing, and so
    // is invalid.
    if (n.isEmpty() || !matches("^[A-Z0-9]+$", n))
        return false;
    const QString code = countryCode(country);
    if (code == "PT"_L1)
        return ptValid(n);
    if (code == "IT"_L1)
        return itValid(n);
    if (code == "BE"_L1)
        return beValid(n);
    if (code == "LU"_L1)
        return luValid(n);
    if (code == "FR"_L1)
        return matches("^[A-Z0-9]{2}[0-9]{9}$", n);
    if (code == "ES"_L1)
        return esValid(n);
    if (code == "NL"_L1)
        return matches("^[0-9]{9}B[0-9]{2}$", n);
    if (code == "IE"_L1)
        return matches("^([0-9]{7}[A-Z]{1,2}|[0-9][A-Z][0-9]{5}[A-Z]{2})$", n);
    if (code == "AT"_L1)
        return matches("^U?[0-9]{8}$", n);
    // No rule for this country: neither valid nor invalid. validate stops only on false, so such
    // numbers go on to the service when the country is in the EU.
    return std::nullopt;
}

QCoro::Task<EntityTaxIdResult> EntityTaxIdService::validate(QString country, QString number)
{
    const QString code = countryCode(country);
    QString n = normalize(country, number);
    if (number.trimmed().isEmpty())
        co_return EntityTaxIdResult{EntityTaxIdStatus::empty, {}, {}};
    // The form is tested before the country, so a malformed number is invalid even outside the EU.
    if (locallyValid(country, number) == std::optional<bool>(false))
        co_return EntityTaxIdResult{EntityTaxIdStatus::invalid, {}, {}};
    if (!isEuCountry(code))
        co_return EntityTaxIdResult{EntityTaxIdStatus::unchecked, {}, {}};
    if (code == "PT"_L1 && (n == "999999990"_L1 || n == "999999999"_L1))
        co_return EntityTaxIdResult{EntityTaxIdStatus::checked, {}, {}};
    // The local rule takes Austrian numbers with or without the U. Adding it here gives both
    // spellings the same key and the same request.
    if (code == "AT"_L1 && !n.startsWith(u'U'))
        n.prepend(u'U');

    const QString key = code + u':' + n;
    // No suspension lies between this lookup and the insert below, so on one thread two callers
    // cannot both start a request for a key.
    if (auto pending = _inFlight.value(key)) {
        if (!pending->done)
            co_await qCoro(pending.data(), &Pending::finished);
        // A copy: returning the shared result itself would move it away from the next waiter.
        co_return EntityTaxIdResult(pending->result);
    }
    auto pending = QSharedPointer<Pending>::create();
    _inFlight.insert(key, pending);
    // The service may be destroyed while the request is awaited, so _inFlight is touched
    // afterwards only through this guarded pointer.
    QPointer<EntityTaxIdService> self(this);
    EntityTaxIdResult result;
    try {
        result = co_await request(code, n);
    } catch (...) {
        // Without this catch an exception would leave the entry in _inFlight and its waiters would
        // never be resumed.
        result = EntityTaxIdResult{EntityTaxIdStatus::unavailable, {}, {}};
    }
    // The result and done are set before the signal, because waiters read them as soon as it
    // resumes them. The entry is removed first as well, so a new call from a resumed waiter starts
    // a fresh request; finished results are not kept.
    pending->result = result;
    pending->done = true;
    if (self && self->_inFlight.value(key) == pending)
        self->_inFlight.remove(key);
    Q_EMIT pending->finished();
    co_return result;
}

QCoro::Task<EntityTaxIdResult> EntityTaxIdService::request(QString code, QString number)
{
    QByteArray body;
    {
        // The inner block ends the writer before the bytes it wrote are edited.
        QXmlStreamWriter w(&body);
        w.writeStartDocument(u"1.0"_s);
        // Declares the prefix for the next start element, so Envelope and Body are written with
        // soap.
        w.writeNamespace(soapEnvelopeNs, u"soap"_s);
        w.writeStartElement(soapEnvelopeNs, u"Envelope"_s);
        w.writeStartElement(soapEnvelopeNs, u"Body"_s);
        // As the default namespace it lets checkVat and its children go without a prefix.
        w.writeDefaultNamespace(checkVatNamespace());
        w.writeStartElement(checkVatNamespace(), u"checkVat"_s);
        w.writeTextElement(checkVatNamespace(), u"countryCode"_s, code);
        w.writeTextElement(checkVatNamespace(), u"vatNumber"_s, number);
        w.writeEndDocument();
    }
    // QXmlStreamWriter writes the declaration without an encoding; the service expects it.
    body.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    // The reply may resume this coroutine from inside its own signal: the client (which owns
    // the reply) must outlive that emission, so both go with deleteLater.
    std::unique_ptr<VlNetworkClient, void (*)(VlNetworkClient *)> client(new VlNetworkClient,
                                                                         [](VlNetworkClient *c) { c->deleteLater(); });
    VlHttpRequest req;
    req.method = "POST";
    req.url = _endpoint;
    req.headers = {{"Content-Type", "text/xml; charset=utf-8"_ba},
                   {"Accept", "text/xml"},
                   {"SOAPAction", "\"\""},
                   {"Connection", "close"}};
    req.body = body;
    // A redirect is not followed: its status is not 200, so the number stays unchecked.
    req.redirects = VlHttpRequest::Redirects::Manual;
    VlNetworkReply *reply = nullptr;
    try {
        reply = client->send(req);
    } catch (const VlNetworkUnavailable &e) {
        // Without the network library the check cannot be made: the number stays unchecked.
        qWarning().noquote() << e.message();
        co_return EntityTaxIdResult{EntityTaxIdStatus::unavailable, {}, {}};
    }
    const std::shared_ptr<bool> tooLarge = vlCapReplySize(reply);
    QTimer limit;
    limit.setSingleShot(true);
    // Queued: an abort emits finished at once, which would resume this coroutine and destroy the
    // timer while it is still emitting its time-out.
    QObject::connect(&limit, &QTimer::timeout, reply, &VlNetworkReply::abort, Qt::QueuedConnection);
    limit.start(_timeout);
    auto ending = vlAwaitReply(reply);
    co_await std::move(ending);
    // Reached when the reply has ended by itself or through the abort; stopping the timer keeps it
    // from asking for an abort afterwards.
    limit.stop();
    reply->deleteLater();
    const int status = reply->status().value_or(0);
    // An oversized, failed or timed-out reply says nothing about the number, so none of these
    // becomes invalid. A missing status counts as 0 and fails the test too.
    if (*tooLarge || reply->error() != VlNetError::NoError || status != 200)
        co_return EntityTaxIdResult{EntityTaxIdStatus::unavailable, {}, {}};
    co_return readReply(reply->readAll(), code, number);
}

EntityTaxIdResult EntityTaxIdService::readReply(const QByteArray &body, const QString &sentCountry,
                                                const QString &sentNumber)
{
    const EntityTaxIdResult unavailable{EntityTaxIdStatus::unavailable, {}, {}};
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.namespaceUri() != soapEnvelopeNs || xml.name() != "Envelope"_L1)
        return unavailable;

    QHash<QString, QString> fields;
    bool sawBody = false;
    bool sawResponse = false;
    while (xml.readNextStartElement()) {
        // Headers and other siblings are skipped, and only the first Body is read.
        if (xml.namespaceUri() != soapEnvelopeNs || xml.name() != "Body"_L1 || sawBody) {
            xml.skipCurrentElement();
            continue;
        }
        sawBody = true;
        while (xml.readNextStartElement()) {
            // A fault means the service gave no verdict, even when it arrives with status 200.
            if (xml.namespaceUri() == soapEnvelopeNs && xml.name() == "Fault"_L1)
                return unavailable;
            if (xml.namespaceUri() != checkVatNamespace() || xml.name() != "checkVatResponse"_L1 || sawResponse) {
                xml.skipCurrentElement();
                continue;
            }
            sawResponse = true;
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() != checkVatNamespace()) {
                    xml.skipCurrentElement();
                    continue;
                }
                // Name and nil attribute must be taken before readElementText, which moves the
                // reader on to the end of the element.
                const QString name = xml.name().toString();
                const QString nil = xml.attributes().value(xsiNs, u"nil"_s).toString().trimmed();
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // The first occurrence of a field wins, so a repeated element cannot overwrite it.
                if (!fields.contains(name))
                    fields.insert(name, (nil == "true"_L1 || nil == "1"_L1) ? QString() : normalizedField(text));
            }
        }
    }
    // Checked after the loops, because they also end on broken XML: a reply cut off after its
    // fields would otherwise look complete.
    if (xml.hasError() || !sawBody || !sawResponse)
        return unavailable;
    // The echoed country and number must equal those sent, the Austrian U included, or the answer
    // could belong to another question.
    if (fields.value(u"countryCode"_s) != sentCountry || fields.value(u"vatNumber"_s) != sentNumber)
        return unavailable;
    const QString valid = fields.value(u"valid"_s);
    if (valid == "true"_L1 || valid == "1"_L1)
        return {EntityTaxIdStatus::checked, fields.value(u"name"_s), fields.value(u"address"_s)};
    if (valid == "false"_L1 || valid == "0"_L1)
        return {EntityTaxIdStatus::notRegistered, {}, {}};
    // A missing or unknown valid value is no verdict, so the number is not reported as
    // unregistered.
    return unavailable;
}

#include "entity_tax_id_service.moc"
