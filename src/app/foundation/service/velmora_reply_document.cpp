#include "foundation/service/velmora_reply_document.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cstring>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

VelmoraReplyDocument::VelmoraReplyDocument() : d(std::make_shared<VelmoraReplyData>()) {}

namespace {

// Start tags in the bytes, or a few more (a '<' inside a comment or CDATA): enough room for
// every element without growing the list while reading.
qsizetype startTagsIn(QByteArrayView utf8)
{
    qsizetype count = 0;
    const char *at = utf8.data();
    const char *const end = at + utf8.size();
    while ((at = static_cast<const char *>(memchr(at, '<', size_t(end - at)))) != nullptr) {
        ++at;
        if (at < end && *at != '/' && *at != '?' && *at != '!')
            ++count;
    }
    return count;
}

} // namespace

std::optional<VelmoraReplyDocument> VelmoraReplyDocument::parse(const QByteArray &utf8, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<VelmoraReplyDocument> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!QUtf8StringView(utf8).isValidUtf8())
        return fail(u"the reply is not valid UTF-8"_s);
    // Elements keep their text ranges as int: far more than any reply the client accepts.
    if (utf8.size() > std::numeric_limits<int>::max() / 2)
        return fail(u"the reply is too large"_s);

    auto data = std::make_shared<VelmoraReplyData>();
    data->text.reserve(utf8.size() / 2);
    const qsizetype startTags = startTagsIn(utf8);
    data->elements.reserve(startTags);
    // Room for as many names as elements: a reply of many names never rehashes them.
    data->ids.reserve(startTags);
    QList<int> open;                   // open elements
    QList<int> lastChild;              // last child of each open element
    bool sawRoot = false;

    // The reply is handed to the reader a slice at a time, decoded as UTF-8 (whatever the
    // declaration says): the whole reply is never held a second time as text.
    QXmlStreamReader r;
    QStringDecoder decoder(QStringDecoder::Utf8);
    qsizetype fed = 0;
    const auto feed = [&] {
        if (fed >= utf8.size())
            return false;
        constexpr qsizetype slice = 256 * 1024;
        r.addData(decoder.decode(QByteArrayView(utf8).sliced(fed, std::min(slice, utf8.size() - fed))));
        fed += slice;
        return true;
    };
    feed();
    while (true) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
            continue;
        if (r.atEnd())
            break;
        switch (token) {
        case QXmlStreamReader::StartElement: {
            if (open.isEmpty() && sawRoot)
                return fail(u"more than one root element"_s);
            sawRoot = true;
            const int index = int(data->elements.size());
            Element e;
            const QStringView local = r.name();
            auto it = data->ids.constFind(local);
            if (it == data->ids.constEnd()) {
                // The view keeps pointing at the name's characters when the list grows.
                data->names.append(local.toString());
                it = data->ids.insert(QStringView(data->names.constLast()), int(data->names.size() - 1));
            }
            e.name = it.value();
            e.textBegin = int(data->text.size());
            if (!open.isEmpty()) {
                e.parent = open.last();
                int &last = lastChild.last();
                if (last < 0)
                    data->elements[e.parent].firstChild = index;
                else
                    data->elements[last].nextSibling = index;
                last = index;
            }
            data->elements.append(std::move(e));
            open.append(index);
            lastChild.append(-1);
            break;
        }
        case QXmlStreamReader::EndElement:
            data->elements[open.last()].textEnd = int(data->text.size());
            open.removeLast();
            lastChild.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                data->text += r.text();
            break;
        case QXmlStreamReader::DTD:
            // No document type declarations: they bring entity definitions we never need.
            return fail(u"a DTD is not accepted"_s);
        case QXmlStreamReader::EntityReference:
            return fail(u"undeclared entity"_s);
        default:
            break;
        }
    }
    if (r.hasError())
        return fail(r.errorString());
    if (!sawRoot)
        return fail(u"no root element"_s);
    VelmoraReplyDocument doc;
    doc.d = std::move(data);
    return doc;
}

const QList<VelmoraReplyDocument::Element> &VelmoraReplyDocument::elements() const { return d->elements; }
const QString &VelmoraReplyDocument::text() const { return d->text; }
const QStringList &VelmoraReplyDocument::names() const { return d->names; }

QString VelmoraReplyDocument::nameOf(int element) const
{
    if (element < 0 || element >= d->elements.size())
        return {};
    return d->names[d->elements[element].name];
}

QString VelmoraReplyDocument::innerText(int element) const
{
    if (element < 0 || element >= d->elements.size())
        return {};
    return d->textOf(element).toString();
}

int VelmoraReplyDocument::firstElement(QStringView name) const
{
    const int id = d->idOf(name);
    if (id < 0)
        return -1;
    for (int i = 0; i < d->elements.size(); ++i)
        if (d->elements[i].name == id)
            return i;
    return -1;
}

int VelmoraReplyDocument::firstDescendant(int within, QStringView name) const
{
    const int id = d->idOf(name);
    if (within < 0 || within >= d->elements.size() || id < 0)
        return -1;
    // Descendants follow their ancestor directly in document order.
    for (int i = within + 1; i < d->elements.size(); ++i) {
        int p = d->elements[i].parent;
        while (p > within)
            p = d->elements[p].parent;
        if (p != within)
            break;
        if (d->elements[i].name == id)
            return i;
    }
    return -1;
}

VelmoraRows VelmoraReplyDocument::rows(QStringView name) const
{
    return rowsOfEach({name.toString()});
}

VelmoraRows VelmoraReplyDocument::rowsOfEach(const QStringList &names) const
{
    QHash<int, int> slotOf; // name id -> place in names
    for (int i = 0; i < names.size(); ++i) {
        const int id = d->idOf(names[i]);
        if (id >= 0 && !slotOf.contains(id))
            slotOf.insert(id, i);
    }
    if (slotOf.isEmpty())
        return {};
    const auto &els = d->elements;
    // Counted first, so that the lists never grow (and never hold two copies) while read.
    QList<qsizetype> counts(names.size(), 0);
    for (const Element &e : els)
        if (e.firstChild >= 0)
            if (const auto slot = slotOf.constFind(e.name); slot != slotOf.constEnd())
                ++counts[*slot];
    QList<VelmoraRows> read(names.size());
    for (int i = 0; i < names.size(); ++i)
        read[i].reserve(counts[i]);

    // seen[name id] is the last row that had a field of that name: repeats show in one step.
    QList<int> seen(d->names.size(), -1);
    for (int i = 0; i < els.size(); ++i) {
        const Element &e = els[i];
        if (e.firstChild < 0)
            continue;
        const auto slot = slotOf.constFind(e.name);
        if (slot == slotOf.constEnd())
            continue;
        int fields = 0;
        bool repeats = false;
        for (int c = e.firstChild; c >= 0; c = els[c].nextSibling) {
            int &last = seen[els[c].name];
            if (last == i) {
                repeats = true;
            } else {
                last = i;
                ++fields;
            }
        }
        if (!repeats) {
            read[*slot].append(VelmoraRow(d, i, fields));
            continue;
        }
        // A name given twice: the row keeps its first place and takes the last value.
        VelmoraRow row;
        for (int c = e.firstChild; c >= 0; c = els[c].nextSibling)
            row.insert(d->names[els[c].name], d->textOf(c).toString());
        read[*slot].append(std::move(row));
    }
    if (read.size() == 1)
        return std::move(read[0]);
    VelmoraRows out;
    out.reserve(std::accumulate(counts.cbegin(), counts.cend(), qsizetype(0)));
    for (VelmoraRows &rows : read)
        for (VelmoraRow &row : rows)
            out.append(std::move(row));
    return out;
}

QStringList VelmoraReplyDocument::elementNames() const
{
    return d->names;
}
