#include "foundation/localisation/vl_translations.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_ordered_json.h"

#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Catalogs = QHash<QString, QHash<QString, QString>>;

// A "pt" key usable as a template for composed messages, compiled once per load.
struct Template
{
    QString key;
    QStringList names;
    QStringList literals; // literals.size() == names.size() + 1
    int letters = 0;
    QRegularExpression pattern;
};

using Catalog = QHash<QString, QString>;

struct State
{
    // The asset's bytes (in place for an uncompressed resource) and where each language lies in
    // them: a language is decoded when first asked for, so only the languages in use are held.
    QByteArray source;
    QHash<QString, VlOrderedJson::Span> spans;
    Catalogs catalogs; // the languages decoded so far
    QStringList ptOrder;
    // Built on first use after a load; replaced together with the catalogues.
    std::shared_ptr<const QList<Template>> templates;
};

State &state()
{
    static State s;
    return s;
}

const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression pattern(u"\\{([A-Za-z][A-Za-z0-9_]*)\\}"_s);
    return pattern;
}

// Template matching is lazy-group backtracking; beyond this length a message is no template
// instance worth the time (composed catalogue messages are far shorter).
constexpr qsizetype kMaxTemplateMatchLength = 4000;

bool isTemplateLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0x00C0 && u <= 0x017E);
}

QList<Template> compileTemplates(const QStringList &keys)
{
    QList<Template> result;
    for (const QString &key : keys) {
        Template t;
        t.key = key;
        qsizetype last = 0;
        auto it = placeholderPattern().globalMatch(key);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            t.literals << key.mid(last, m.capturedStart() - last);
            t.names << m.captured(1);
            last = m.capturedEnd();
        }
        if (t.names.isEmpty())
            continue;
        t.literals << key.mid(last);
        for (const QString &literal : std::as_const(t.literals)) {
            for (const QChar c : literal) {
                if (isTemplateLetter(c))
                    ++t.letters;
            }
        }
        QString pattern;
        for (qsizetype i = 0; i < t.names.size(); ++i)
            pattern += QRegularExpression::escape(t.literals.at(i)) + u"([\\s\\S]*?)"_s;
        pattern += QRegularExpression::escape(t.literals.last());
        t.pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
        result << std::move(t);
    }
    return result;
}

std::shared_ptr<const QList<Template>> templates()
{
    State &s = state();
    if (!s.templates)
        s.templates = std::make_shared<const QList<Template>>(compileTemplates(s.ptOrder));
    return s.templates;
}

// Cheap necessary condition of a match: the literal stretches occur in order, the first
// at the start and the last at the end.
bool literalsFit(const Template &t, const QString &message)
{
    if (!message.startsWith(t.literals.first()) || !message.endsWith(t.literals.last()))
        return false;
    if (message.size() < t.literals.first().size() + t.literals.last().size())
        return false;
    qsizetype from = t.literals.first().size();
    for (qsizetype i = 1; i + 1 < t.literals.size(); ++i) {
        const qsizetype at = message.indexOf(t.literals.at(i), from);
        if (at < 0)
            return false;
        from = at + t.literals.at(i).size();
    }
    return from <= message.size() - t.literals.last().size();
}

QString fillPlaceholders(const QString &text, const VlValues &values)
{
    if (values.isEmpty() || !text.contains(u'{'))
        return text;
    QString out;
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        const auto found = std::find_if(values.cbegin(), values.cend(), [&](const auto &p) { return p.first == name; });
        if (found == values.cend())
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += vlValueText(found->second);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// One language's texts; the keys (and the values equal to them) are the "pt" catalogue's own
// strings, held once for all languages.
Catalog decode(const VlOrderedJson::Entries &entries, const Catalog &pt)
{
    Catalog map;
    map.reserve(entries.size());
    for (const auto &[key, value] : entries) {
        const auto shared = pt.constFind(key);
        const QString &k = shared != pt.constEnd() ? shared.key() : key;
        map.insert(k, value == k ? k : value);
    }
    return map;
}

// The catalogue of a language code, decoded on first use; nothing when the asset has none.
// A copy (it shares its data): a later decode may move what the table holds.
std::optional<Catalog> catalog(const QString &code)
{
    State &s = state();
    if (const auto found = s.catalogs.constFind(code); found != s.catalogs.constEnd())
        return *found;
    const auto span = s.spans.constFind(code);
    if (span == s.spans.constEnd())
        return std::nullopt;
    const Catalog decoded = decode(VlOrderedJson::readEntries(s.source, *span), s.catalogs.value(u"pt"_s));
    s.catalogs.insert(code, decoded);
    return decoded;
}

// Replaces everything at once; the index has checked the whole asset, so nothing after it throws.
void assign(const QByteArray &source, const QList<VlOrderedJson::Span> &index)
{
    // A repeated code keeps its last object, as JSON decoding does.
    QHash<QString, VlOrderedJson::Span> spans;
    for (const VlOrderedJson::Span &span : index)
        spans.insert(span.code, span);
    Catalogs catalogs;
    QStringList ptOrder;
    if (const auto pt = spans.constFind(u"pt"_s); pt != spans.constEnd()) {
        const VlOrderedJson::Entries entries = VlOrderedJson::readEntries(source, *pt);
        const Catalog decoded = decode(entries, {});
        catalogs.insert(u"pt"_s, decoded);
        // A repeated key keeps its last value and its first position.
        QSet<QString> seen;
        for (const auto &entry : entries) {
            if (!seen.contains(entry.first)) {
                seen.insert(entry.first);
                ptOrder << decoded.constFind(entry.first).key();
            }
        }
    }
    State &s = state();
    s.source = source;
    s.spans = std::move(spans);
    s.catalogs = std::move(catalogs);
    s.ptOrder = std::move(ptOrder);
    s.templates.reset();
}

} // namespace

QString vlValueText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    return value.toString();
}

const PosLocaleDefinition &VlTranslations::definition(const std::optional<QString> &code)
{
    QString given;
    if (code)
        given = *code;
    else if (const auto configured = PosLocaleController::configuredCode())
        given = *configured;
    else
        given = PosLocaleCatalog::languageTag(PosLocaleController::deviceLocale());

    const QString trimmed = given.trimmed();
    const QString upper = trimmed.toUpper();
    QString candidate = trimmed;
    if (upper == "GB"_L1)
        candidate = u"en-GB"_s;
    else if (upper == "US"_L1)
        candidate = u"en-US"_s;
    else if (upper == "BR"_L1)
        candidate = u"pt-BR"_s;
    else if (upper == "PT"_L1)
        candidate = u"pt-PT"_s;
    if (const PosLocaleDefinition *d = PosLocaleCatalog::tryResolve(candidate))
        return *d;
    return PosLocaleCatalog::enGb();
}

QString VlTranslations::code(const std::optional<QString> &languageCode)
{
    return PosLocaleCatalog::translationCode(definition(languageCode).code);
}

QString VlTranslations::translate(const QString &text, const VlTrOptions &options)
{
    const QString c = code(options.languageCode);
    QString result = text;
    std::optional<Catalog> own = catalog(c);
    if (!own)
        own = catalog(u"en"_s);
    bool found = false;
    if (own) {
        const auto entry = own->constFind(text);
        if (entry != own->constEnd()) {
            result = *entry;
            found = true;
        }
    }
    if (!found) {
        if (const std::optional<Catalog> en = catalog(u"en"_s)) {
            const auto entry = en->constFind(text);
            if (entry != en->constEnd())
                result = *entry;
        }
    }
    return fillPlaceholders(result, options.values);
}

bool VlTranslations::contains(const QString &text)
{
    const std::optional<Catalog> pt = catalog(u"pt"_s);
    return pt && pt->contains(text);
}

bool VlTranslations::hasTranslation(const QString &text, const QString &languageCode)
{
    if (PosLocaleCatalog::isExcludedLanguageCode(languageCode))
        return false;
    const std::optional<Catalog> found = catalog(code(languageCode));
    return found && found->contains(text);
}

std::optional<QString> VlTranslations::translateMessage(const QString &message,
                                                        const std::optional<QString> &languageCode,
                                                        bool allowShortTemplates)
{
    if (contains(message))
        return translate(message, {.languageCode = languageCode, .values = {}});
    if (message.size() > kMaxTemplateMatchLength)
        return std::nullopt;
    const int minimumLetters = allowShortTemplates ? 1 : 8;
    // Hold the compiled list: a load during this call must not pull it away.
    const std::shared_ptr<const QList<Template>> list = templates();
    for (const Template &t : *list) {
        if (t.letters < minimumLetters || !literalsFit(t, message))
            continue;
        const QRegularExpressionMatch m = t.pattern.match(message);
        if (!m.hasMatch())
            continue;
        VlValues values;
        bool consistent = true;
        for (qsizetype i = 0; i < t.names.size() && consistent; ++i) {
            const QString captured = m.captured(int(i + 1));
            const auto previous =
                std::find_if(values.cbegin(), values.cend(), [&](const auto &p) { return p.first == t.names.at(i); });
            if (previous == values.cend())
                values.append({t.names.at(i), captured});
            else if (previous->second.toString() != captured)
                consistent = false;
        }
        if (!consistent)
            continue;
        return translate(t.key, {.languageCode = languageCode, .values = values});
    }
    return std::nullopt;
}

void VlTranslations::loadFromJson(const QByteArray &json)
{
    assign(json, VlOrderedJson::index(json));
}

QCoro::Task<> VlTranslations::load(QString path)
{
    // The shipped asset is stored uncompressed in the library: read in place, never copied.
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0) {
        const QByteArray source =
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
        // The library's own catalogue was checked and indexed when it was built: start-up reads
        // only the languages it shows, not the whole file.
        if (path == assetPath) {
            const VlOrderedJson::ShippedIndex shipped = VlOrderedJson::shippedIndex();
            if (shipped.size == source.size()) {
                assign(source, shipped.spans);
                co_return;
            }
        }
        loadFromJson(source);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VlAssetError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    loadFromJson(file.readAll());
    co_return;
}

void VlTranslations::clear()
{
    State &s = state();
    s.source.clear();
    s.spans.clear();
    s.catalogs.clear();
    s.ptOrder.clear();
    s.templates.reset();
}

const QHash<QString, QHash<QString, QString>> &VlTranslations::catalogs()
{
    // Every language, for the callers that go through them all.
    const QStringList codes = state().spans.keys();
    for (const QString &c : codes)
        catalog(c);
    return state().catalogs;
}

const QStringList &VlTranslations::sourceOrder()
{
    return state().ptOrder;
}

QString vlTr(const QString &text, const VlTrOptions &options)
{
    return VlTranslations::translate(text, options);
}

std::optional<QString> vlTrNullable(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return vlTr(*text);
}
