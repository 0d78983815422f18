#include "foundation/service/velmora_reply_document.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

struct VelmoraReplyDocument::Data
{
    QString text;
    QList<Element> elements;
};

VelmoraReplyDocument::VelmoraReplyDocument() : d(std::make_shared<Data>()) {}

std::optional<VelmoraReplyDocument> VelmoraReplyDocument::parse(const QByteArray &utf8, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<VelmoraReplyDocument> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!QUtf8StringView(utf8).isValidUtf8())
        return fail(u"the reply is not valid UTF-8"_s);

    auto data = std::make_shared<Data>();
    data->text.reserve(utf8.size() / 2);
    data->elements.reserve(utf8.size() / 32);
    QHash<QStringView, QString> names; // one shared copy of each element name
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
            auto it = names.constFind(local);
            if (it == names.constEnd()) {
                const QString copy = local.toString();
                it = names.insert(QStringView(copy), copy);
            }
            e.name = it.value();
            e.textBegin = data->text.size();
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
            data->elements[open.last()].textEnd = data->text.size();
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

QString VelmoraReplyDocument::innerText(int element) const
{
    if (element < 0 || element >= d->elements.size())
        return {};
    const Element &e = d->elements[element];
    return d->text.mid(e.textBegin, e.textEnd - e.textBegin);
}

int VelmoraReplyDocument::firstElement(QStringView name) const
{
    for (int i = 0; i < d->elements.size(); ++i)
        if (d->elements[i].name == name)
            return i;
    return -1;
}

int VelmoraReplyDocument::firstDescendant(int within, QStringView name) const
{
    if (within < 0 || within >= d->elements.size())
        return -1;
    // Descendants follow their ancestor directly in document order.
    for (int i = within + 1; i < d->elements.size(); ++i) {
        int p = d->elements[i].parent;
        while (p > within)
            p = d->elements[p].parent;
        if (p != within)
            break;
        if (d->elements[i].name == name)
            return i;
    }
    return -1;
}

VelmoraRows VelmoraReplyDocument::rows(QStringView name) const
{
    VelmoraRows out;
    const auto &els = d->elements;
    for (const Element &e : els) {
        if (e.firstChild < 0 || e.name != name)
            continue;
        VelmoraRow row;
        for (int c = e.firstChild; c >= 0; c = els[c].nextSibling) {
            const Element &f = els[c];
            row.insert(f.name, d->text.mid(f.textBegin, f.textEnd - f.textBegin));
        }
        out.append(std::move(row));
    }
    return out;
}

QStringList VelmoraReplyDocument::elementNames() const
{
    QStringList out;
    QSet<QString> seen;
    for (const Element &e : d->elements)
        if (!seen.contains(e.name)) {
            seen.insert(e.name);
            out.append(e.name);
        }
    return out;
}
