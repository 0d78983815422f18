/*
 * Turns the record of one close into the JSON text the store keeps, and back. Writing joins the
 * top-level members by hand and leaves out those with nothing to say; reading checks only the
 * identity strictly and gives a missing or mistyped member its empty default. The two directions
 * share member names and array positions, so a change to one side needs the same change to the
 * other, and texts already stored must still read.
 */
#include "pos_close_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Indexed by the value of PosCloseNoted in both directions, so its order must follow the
// enumerators. The words themselves are stored: renaming one makes older notes read as nothing.
const QStringList notedNames{u"nothing"_s, u"answered"_s, u"issued"_s, u"refused"_s};

QJsonObject checkJson(const PosCloseCheck &check)
{
    QJsonObject json{{u"partial"_s, check.partial},
                     {u"ticket"_s, check.place.ticket},
                     {u"table"_s, check.place.table},
                     {u"commandCard"_s, check.place.commandCard}};
    // A full close writes no lines at all, which reads back as an empty list.
    if (check.partial) {
        QJsonArray chosen;
        for (const PosCloseCheck::Line &line : check.lines)
            chosen.append(QJsonArray{line.documentLine, line.original, line.selected});
        json.insert(u"lines"_s, chosen);
    }
    return json;
}

PosCloseCheck checkOf(const QJsonObject &json)
{
    PosCloseCheck check;
    check.partial = json.value(u"partial"_s).toBool();
    check.place = {json.value(u"ticket"_s).toString(), json.value(u"table"_s).toString(),
                   json.value(u"commandCard"_s).toBool()};
    for (const QJsonValue &value : json.value(u"lines"_s).toArray()) {
        const QJsonArray line = value.toArray();
        // A row of another length is dropped alone; the rest of the record still loads.
        if (line.size() == 3)
            check.lines.append({line.at(0).toString(), line.at(1).toDouble(), line.at(2).toDouble()});
    }
    return check;
}

QJsonObject saleJson(const PosCloseSale &sale)
{
    QJsonArray lines;
    for (const PosCloseSale::Line &line : sale.lines)
        lines.append(QJsonArray{line.description, line.quantity, line.total});
    return QJsonObject{{u"lines"_s, lines}, {u"total"_s, sale.total}};
}

PosCloseSale saleOf(const QJsonObject &json)
{
    PosCloseSale sale;
    for (const QJsonValue &value : json.value(u"lines"_s).toArray()) {
        const QJsonArray line = value.toArray();
        if (line.size() == 3)
            sale.lines.append({line.at(0).toString(), line.at(1).toString(), line.at(2).toString()});
    }
    sale.total = json.value(u"total"_s).toString();
    return sale;
}

QString compact(const QJsonValue &value)
{
    // QJsonDocument holds only an object or an array at its top, so a plain string is wrapped in
    // an array for the escaping and the brackets are cut off after: A1 becomes ["A1"], then "A1"
    // with its quotes.
    const QByteArray bytes = value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const QString text = QString::fromUtf8(bytes);
    return value.isObject() ? text : text.mid(1, text.size() - 2);
}

} // namespace

QString PosCloseRecord::toText() const
{
    // Written member by member so that the first ones keep their order: fingerprint, comId,
    // response, as every reader of the record has always found them.
    QString text = u"{\"fingerprint\":"_s + compact(fingerprint) + u",\"comId\":"_s + compact(comId);
    if (response)
        text += u",\"response\":"_s + compact(*response);
    if (!request.isEmpty())
        text += u",\"request\":"_s + compact(request);
    text += u",\"check\":"_s + compact(checkJson(check));
    if (!sale.lines.isEmpty() || !sale.total.isEmpty())
        text += u",\"sale\":"_s + compact(saleJson(sale));
    // The issued ticket and the shown mark travel only inside the outcome, so without a note
    // neither is written.
    if (noted != PosCloseNoted::nothing) {
        QJsonObject outcome{{u"noted"_s, notedNames.at(int(noted))}};
        if (!issued.isEmpty())
            outcome.insert(u"issued"_s, issued);
        if (shown)
            outcome.insert(u"shown"_s, true);
        text += u",\"outcome\":"_s + compact(outcome);
    }
    return text + u'}';
}

std::optional<PosCloseRecord> PosCloseRecord::fromText(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    // An empty fingerprint passes but an empty ComId does not.
    if (!json.value(u"fingerprint"_s).isString() || !json.value(u"comId"_s).isString() ||
        json.value(u"comId"_s).toString().isEmpty())
        return std::nullopt;
    PosCloseRecord record;
    record.fingerprint = json.value(u"fingerprint"_s).toString();
    record.comId = json.value(u"comId"_s).toString();
    if (json.value(u"response"_s).isString())
        record.response = json.value(u"response"_s).toString();
    // Empty when the member is absent; the keeper's post then builds the request anew under the
    // kept ComId.
    record.request = json.value(u"request"_s).toString();
    record.check = checkOf(json.value(u"check"_s).toObject());
    record.sale = saleOf(json.value(u"sale"_s).toObject());
    const QJsonObject outcome = json.value(u"outcome"_s).toObject();
    // An absent or unknown word gives -1 and so counts as nothing, while "refused" gives 3, the
    // enumerator's own value.
    const qsizetype noted = notedNames.indexOf(outcome.value(u"noted"_s).toString());
    record.noted = noted < 0 ? PosCloseNoted::nothing : PosCloseNoted(noted);
    record.issued = outcome.value(u"issued"_s).toString();
    record.shown = outcome.value(u"shown"_s).toBool();
    return record;
}
