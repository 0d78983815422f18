/*
 * Gathers possible recipients for an invoice from several sources into one collector, which drops
 * invalid and repeated addresses. The sources are awaited one after another, so the order of the
 * calls sets both the order of the list and the source a shared address is credited to. The
 * helpers that ask the server or the device swallow their own failures, so one of them failing
 * leaves the rest of the list intact. An address typed by hand can be stored under the VAT number
 * from an earlier result, and a later resolve offers it when no customer record matches.
 */
#include "pos_email_suggestion_service.h"

#include "entities/pos_vl_entity_service.h"
#include "foundation/localisation/vl_translations.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_xml_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Local part, "@", then two or more dot-separated labels of 1 to 63 letters, digits or hyphens
// that begin and end with a letter or digit.
const QString addressPattern =
    uR"([A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+)"_s;

// Finds addresses inside a longer text, such as a field holding two of them separated by a
// semicolon.
const QRegularExpression &addressInText()
{
    static const QRegularExpression re(addressPattern);
    return re;
}

// Accepts a text only when all of it is one address; the same field with two addresses fails here.
const QRegularExpression &wholeAddress()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(addressPattern));
    return re;
}

// Escaped documents are followed this many levels below the reply.
constexpr int MaxNestedDepth = 3;

// Appends in order of appearance, repeats included; emailsFromXmlResponse removes those later.
void collectMatches(QStringView text, QStringList &out)
{
    QRegularExpressionMatchIterator it = addressInText().globalMatch(text.toString());
    while (it.hasNext())
        out.append(it.next().captured());
}

// Depth 0 is the reply itself, so escaped documents are parsed at depths 1, 2 and 3, and a leaf at
// depth 3 is not opened further. A parse failure throws: at the top it makes the caller search the
// reply as plain text, in a nested document it is swallowed.
void scanDocument(const QString &text, int depth, QStringList &out)
{
    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const PosXmlTree::Element &e = elements[i];
        if (e.localName.contains("mail"_L1, Qt::CaseInsensitive))
            collectMatches(tree.textView(i).trimmed(), out);
        // Only a leaf holds an escaped document as its own text; reading it at its parents too
        // would parse the same document once per ancestor.
        if (depth < MaxNestedDepth && e.children.isEmpty()) {
            const QStringView inner = tree.textView(i).trimmed();
            // A cheap test that spares ordinary values an attempt at parsing.
            if (inner.startsWith(u'<') && inner.contains(u'>')) {
                try {
                    scanDocument(inner.toString(), depth + 1, out);
                } catch (const std::exception &) {
                    // A text that only looks like XML is passed over.
                }
            }
        }
    }
}

// The value of the first field of a row whose name is one of the names, in any letter case.
QString firstFieldNoCase(const VelmoraRow &row, std::initializer_list<QLatin1StringView> names)
{
    // The order of the row decides, not that of the names. A matching field that is blank ends the
    // search with an empty text, even if a later field would match too.
    for (const auto &[name, value] : row) {
        for (const QLatin1StringView wanted : names)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return value.trimmed();
    }
    return {};
}

// Keeps letter case: "PT 500-100-200" becomes "PT500100200". Both sides of the VAT comparison go
// through it, so punctuation does not matter there.
QString lettersAndDigits(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out.append(c);
    return out;
}

// Throws rather than returning null, so callers use the pointer unchecked. _addLocalVatEmails
// swallows the error; rememberManualEmail passes it on.
PreferencesStore *preferences()
{
    if (auto *store = PlatformRegistry::preferences())
        return store;
    throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::Preferences));
}

} // namespace

void _EmailCandidateCollector::add(const QString &address, const QString &source)
{
    const QString trimmed = address.trimmed();
    if (!PosEmailSuggestionService::isValidEmailAddress(trimmed))
        return;
    // Only the key is lowercased; the candidate keeps the spelling it came with.
    const QString key = trimmed.toLower();
    if (_taken.contains(key))
        return;
    _taken.insert(key);
    _candidates.append({trimmed, source});
}

void _EmailCandidateCollector::addAll(const QStringList &addresses, const QString &source)
{
    for (const QString &address : addresses)
        add(address, source);
}

QString PosEmailSuggestionService::userSource()
{
    return vlTrNoop(u"Utilizador"_s);
}
QString PosEmailSuggestionService::entityZeroSource()
{
    return vlTrNoop(u"Entidade 0"_s);
}
QString PosEmailSuggestionService::customerRecordSource()
{
    return vlTrNoop(u"Ficha do cliente"_s);
}
QString PosEmailSuggestionService::documentHistorySource()
{
    return vlTrNoop(u"Talões do NIF"_s);
}
QString PosEmailSuggestionService::rememberedSource()
{
    return vlTrNoop(u"Guardado no POS"_s);
}

// Expects the output of normalizeVat. A number with its blanks left in would give another key, and
// the stored list would not be found.
QString PosEmailSuggestionService::rememberedKey(const QString &vatNumber)
{
    return u"pos_document_email_by_vat_"_s + vatNumber;
}

QString PosEmailSuggestionService::normalizeVat(const QString &text)
{
    return lettersAndDigits(text);
}

bool PosEmailSuggestionService::isValidEmailAddress(const QString &text)
{
    // Checks a trimmed copy, so a true result says nothing about blanks around the caller's own
    // text.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 254)
        return false;
    for (const QChar c : t)
        if (c.isSpace())
            return false;
    return wholeAddress().match(t).hasMatch();
}

QStringList PosEmailSuggestionService::emailsFromXmlResponse(const QString &reply)
{
    QStringList found;
    try {
        scanDocument(reply, 0, found);
    } catch (const std::exception &) {
        collectMatches(reply, found);
    }
    QStringList out;
    QSet<QString> seen;
    for (const QString &match : std::as_const(found)) {
        const QString address = match.trimmed();
        // Matches already have the shape of an address; this check still drops those longer than
        // 254 characters.
        if (!isValidEmailAddress(address))
            continue;
        const QString key = address.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(address);
    }
    return out;
}

// Looks at digits alone, so "PT999999990" is turned down just like "999999990", and so is a text
// without digits.
bool PosEmailSuggestionService::_hasRealVat(const QString &vatNumber)
{
    QString digits;
    for (const QChar c : vatNumber)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return !digits.isEmpty() && digits != "999999990"_L1;
}

// Returns the code of the first row whose number equals vatNumber in full: "500100200" does not
// match "PT500100200". A failed search looks the same as no match, so resolve then goes on to the
// history and the remembered addresses.
QCoro::Task<QString> PosEmailSuggestionService::_findEntityByVat(GlobalData session, QString vatNumber)
{
    try {
        auto searching = PosService::_searchParties(session, vatNumber);
        const std::optional<QString> reply = co_await std::move(searching);
        if (!reply || reply->trimmed().isEmpty())
            co_return QString();
        for (const VelmoraRow &row : PosVlEntityService::entitySearchRows(*reply)) {
            const QString vat =
                lettersAndDigits(firstFieldNoCase(row, {"Contribuinte"_L1, "VatNumber"_L1, "NIF"_L1, "Nif"_L1}));
            if (vat == vatNumber)
                co_return firstFieldNoCase(row, {"Entidade"_L1, "Entity"_L1, "Numero"_L1});
        }
    } catch (...) {
        // An unreadable reply or a failed request finds nobody.
    }
    co_return QString();
}

// The collector is a bare pointer used after a suspension, so it must outlive the task; resolve
// ensures this by awaiting each source while its own collector is alive. The other arguments are
// copied into the coroutine.
QCoro::Task<> PosEmailSuggestionService::_addEntityEmails(GlobalData session, QString code,
                                                          _EmailCandidateCollector *collector, QString source)
{
    try {
        auto reading = PosService::readEntityDetail(session, code);
        const std::optional<QString> reply = co_await std::move(reading);
        if (reply)
            collector->addAll(emailsFromXmlResponse(*reply), source);
    } catch (...) {
        // A source that fails adds nothing; the next one still runs.
    }
}

QCoro::Task<> PosEmailSuggestionService::_addEntityZeroEmails(GlobalData session, _EmailCandidateCollector *collector)
{
    auto adding = _addEntityEmails(std::move(session), u"0"_s, collector, entityZeroSource());
    co_await std::move(adding);
}

QCoro::Task<> PosEmailSuggestionService::_addDocumentHistoryEmails(GlobalData session, QString vatNumber,
                                                                   _EmailCandidateCollector *collector)
{
    try {
        auto searching = PosService::searchDocumentEmailsByVat(session, vatNumber);
        const std::optional<QString> reply = co_await std::move(searching);
        if (reply)
            collector->addAll(emailsFromXmlResponse(*reply), documentHistorySource());
    } catch (...) {
        // As for every source: nothing added.
    }
}

// The stored value is a JSON array of strings. Malformed JSON yields an empty array and entries of
// another type are skipped, so damaged data reads as nothing remembered. A failing store throws,
// and the caller decides what that means.
QCoro::Task<QStringList> PosEmailSuggestionService::_rememberedList(QString vatNumber)
{
    PreferencesStore *store = preferences();
    auto reading = store->getString(rememberedKey(vatNumber));
    const std::optional<QString> text = co_await std::move(reading);
    QStringList list;
    if (!text)
        co_return list;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    for (const QJsonValue &v : doc.array())
        if (v.isString())
            list.append(v.toString());
    co_return list;
}

QCoro::Task<> PosEmailSuggestionService::_addLocalVatEmails(QString vatNumber, _EmailCandidateCollector *collector)
{
    try {
        auto reading = _rememberedList(std::move(vatNumber));
        collector->addAll(co_await std::move(reading), rememberedSource());
    } catch (...) {
        // A preferences store that cannot be read offers nothing from this device.
    }
}

QCoro::Task<PosEmailSuggestionResult> PosEmailSuggestionService::resolve(GlobalData session, PosInvoice invoice)
{
    PosEmailSuggestionResult result;
    result.vatNumber = normalizeVat(invoice.customer.vatNumber);
    _EmailCandidateCollector collector;
    // A user name that is not an address is dropped by the collector.
    collector.add(session.user(), userSource());
    auto entityZero = _addEntityZeroEmails(session, &collector);
    co_await std::move(entityZero);
    // Without a real VAT number only the user and entity "0" are offered, and customerFound stays
    // false.
    if (_hasRealVat(result.vatNumber)) {
        auto finding = _findEntityByVat(session, result.vatNumber);
        const QString code = (co_await std::move(finding)).trimmed();
        // Code "0" is the entity already read above, so it does not count as a customer record.
        result.customerFound = !code.isEmpty() && code != "0"_L1;
        if (result.customerFound) {
            auto record = _addEntityEmails(session, code, &collector, customerRecordSource());
            co_await std::move(record);
        } else {
            auto history = _addDocumentHistoryEmails(session, result.vatNumber, &collector);
            co_await std::move(history);
            auto local = _addLocalVatEmails(result.vatNumber, &collector);
            co_await std::move(local);
        }
    }
    result.candidates = collector.candidates();
    co_return result;
}

QCoro::Task<> PosEmailSuggestionService::rememberManualEmail(QString address, PosEmailSuggestionResult result)
{
    const QString trimmed = address.trimmed();
    // With a customer record, resolve does not read the remembered list, so storing the address
    // would have no effect.
    if (result.customerFound || !_hasRealVat(result.vatNumber) || !isValidEmailAddress(trimmed))
        co_return;
    auto reading = _rememberedList(result.vatNumber);
    const QStringList old = co_await std::move(reading);
    // The new address goes first and counts towards the limit. With eight stored and none equal to
    // it, seven are kept and the oldest is dropped.
    QJsonArray list{trimmed};
    const QString lower = trimmed.toLower();
    for (const QString &entry : old) {
        if (list.size() >= RememberedLimit)
            break;
        // An address entered again moves to the front instead of appearing twice, with its new
        // spelling.
        if (entry.toLower() != lower)
            list.append(entry);
    }
    PreferencesStore *store = preferences();
    auto writing = store->setString(rememberedKey(result.vatNumber),
                                    QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    co_await std::move(writing);
}
