#include "foundation/localisation/vl_translations.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_ordered_json.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A "pt" key usable as a template for composed messages, compiled once per load.
struct Template
{
    QString key;
    QStringList names;
    QStringList literals; // literals.size() == names.size() + 1
    int letters = 0;
    QRegularExpression pattern;
};

// One language: where each text and its translation lie in the asset, ordered by the text's
// hash. A language costs a few bytes a text instead of two decoded strings; a translation is
// decoded when asked for, and a text is compared with its key in place.
class Catalog
{
public:
    Catalog() = default;
    Catalog(const QByteArray &source, const QList<VlOrderedJson::Place> &places) : _source(source)
    {
        _entries.reserve(places.size());
        for (qsizetype i = 0; i < places.size(); ++i)
            _entries.append(
                {qHash(VlOrderedJson::textAt(source, places.at(i).key)), places.at(i).key, places.at(i).value, i});
        std::sort(_entries.begin(), _entries.end(), [](const Entry &a, const Entry &b) {
            return a.hash != b.hash ? a.hash < b.hash : a.order < b.order;
        });
    }

    // A repeated text keeps its last translation, as JSON decoding does.
    std::optional<QString> find(const QString &text) const
    {
        const Entry *entry = locate(text);
        if (!entry)
            return std::nullopt;
        return VlOrderedJson::textAt(_source, entry->value);
    }
    bool contains(const QString &text) const { return locate(text) != nullptr; }

    // Every text and its translation, decoded (for the callers that go through them all).
    QHash<QString, QString> decoded() const
    {
        QList<Entry> inOrder = _entries;
        std::sort(inOrder.begin(), inOrder.end(), [](const Entry &a, const Entry &b) { return a.order < b.order; });
        QHash<QString, QString> out;
        out.reserve(inOrder.size());
        for (const Entry &e : inOrder)
            out.insert(VlOrderedJson::textAt(_source, e.key), VlOrderedJson::textAt(_source, e.value));
        return out;
    }

private:
    struct Entry
    {
        size_t hash;
        qsizetype key;
        qsizetype value;
        qsizetype order; // in the file
    };

    // The last entry of the text, without decoding its translation.
    const Entry *locate(const QString &text) const
    {
        const size_t hash = qHash(text);
        const auto first = std::lower_bound(_entries.cbegin(), _entries.cend(), hash,
                                            [](const Entry &e, size_t h) { return e.hash < h; });
        auto it = std::upper_bound(first, _entries.cend(), hash, [](size_t h, const Entry &e) { return h < e.hash; });
        while (it != first) {
            --it;
            if (keyIs(it->key, text))
                return &*it;
        }
        return nullptr;
    }

    bool keyIs(qsizetype at, const QString &text) const
    {
        if (const std::optional<QByteArrayView> plain = VlOrderedJson::plainTextAt(_source, at))
            return QAnyStringView::equal(QUtf8StringView(*plain), QStringView(text));
        return VlOrderedJson::textAt(_source, at) == text;
    }

    QByteArray _source;
    QList<Entry> _entries;
};

struct State
{
    // The asset's bytes (in place for an uncompressed resource) and where each language lies in
    // them: a language is indexed when first asked for, so only the languages in use are held.
    QByteArray source;
    QHash<QString, VlOrderedJson::Span> spans;
    QHash<QString, Catalog> catalogs; // the languages indexed so far
    // The "pt" texts in file order, and every language decoded: made only when asked for.
    std::optional<QStringList> ptOrder;
    std::optional<QHash<QString, QHash<QString, QString>>> decoded;
    // Built on first use after a load; replaced together with the catalogues.
    std::shared_ptr<const QList<Template>> templates;
    // A PDF's worker translates too: the languages indexed on first use, and what they are
    // indexed from, are read and changed under this lock.
    QMutex lock;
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
        s.templates = std::make_shared<const QList<Template>>(compileTemplates(VlTranslations::sourceOrder()));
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

// The catalogue of a language code, indexed on first use; nothing when the asset has none.
// A copy (it shares its data): a later index may move what the table holds.
std::optional<Catalog> catalog(const QString &code)
{
    State &s = state();
    const QMutexLocker locked(&s.lock);
    if (const auto found = s.catalogs.constFind(code); found != s.catalogs.constEnd())
        return *found;
    const auto span = s.spans.constFind(code);
    if (span == s.spans.constEnd())
        return std::nullopt;
    const Catalog indexed(s.source, VlOrderedJson::readPlaces(s.source, *span));
    s.catalogs.insert(code, indexed);
    return indexed;
}

// Replaces everything at once; the index has checked the whole asset, so nothing after it throws.
void assign(const QByteArray &source, const QList<VlOrderedJson::Span> &index)
{
    // A repeated code keeps its last object, as JSON decoding does.
    QHash<QString, VlOrderedJson::Span> spans;
    for (const VlOrderedJson::Span &span : index)
        spans.insert(span.code, span);
    State &s = state();
    const QMutexLocker locked(&s.lock);
    s.source = source;
    s.spans = std::move(spans);
    s.catalogs.clear();
    s.ptOrder.reset();
    s.decoded.reset();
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
    std::optional<QString> found = own ? own->find(text) : std::nullopt;
    if (!found) {
        if (const std::optional<Catalog> en = catalog(u"en"_s))
            found = en->find(text);
    }
    if (found)
        result = std::move(*found);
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
    const QMutexLocker locked(&s.lock);
    s.source.clear();
    s.spans.clear();
    s.catalogs.clear();
    s.ptOrder.reset();
    s.decoded.reset();
    s.templates.reset();
}

const QHash<QString, QHash<QString, QString>> &VlTranslations::catalogs()
{
    // Every language decoded, for the callers that go through them all.
    State &s = state();
    if (!s.decoded) {
        QHash<QString, QHash<QString, QString>> all;
        for (auto span = s.spans.cbegin(); span != s.spans.cend(); ++span)
            all.insert(span.key(), catalog(span.key())->decoded());
        s.decoded = std::move(all);
    }
    return *s.decoded;
}

const QStringList &VlTranslations::sourceOrder()
{
    State &s = state();
    if (!s.ptOrder) {
        // A repeated key keeps its first position.
        QStringList order;
        if (const auto pt = s.spans.constFind(u"pt"_s); pt != s.spans.constEnd()) {
            QSet<QString> seen;
            for (const VlOrderedJson::Place &place : VlOrderedJson::readPlaces(s.source, *pt)) {
                QString key = VlOrderedJson::textAt(s.source, place.key);
                if (!seen.contains(key)) {
                    seen.insert(key);
                    order << std::move(key);
                }
            }
        }
        s.ptOrder = std::move(order);
    }
    return *s.ptOrder;
}

QString vlTr(const QString &text, const VlTrOptions &options)
{
    return VlTranslations::translate(text, options);
}

QString vlSourceText(const QString &text, const VlValues &values)
{
    return fillPlaceholders(text, values);
}

std::optional<QString> vlTrNullable(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return vlTr(*text);
}
