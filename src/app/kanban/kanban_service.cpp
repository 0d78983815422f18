/*
 * Sends kanban actions through the back-office client and turns the reply rows into boards and
 * card fields. Reads and changes share send; a change then has its rows checked for a confirmation
 * before the caller gets them. The two row readers and the saving helpers are static and touch
 * neither client nor session. A field's stamp makes a round trip: fieldsFromRows keeps it from the
 * row, and changedFields sends it back beside the new value.
 */
#include "kanban/kanban_service.h"

#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

KanbanService::KanbanService(VelmoraService *service, VelmoraSession session)
    : _service(service), _session(std::move(session))
{}

QCoro::Task<VelmoraRows> KanbanService::call(QString action, QString id, VelmoraFields fields) const
{
    auto reading = send(std::move(action), std::move(id), std::move(fields), false);
    co_return co_await std::move(reading);
}

QCoro::Task<VelmoraRows> KanbanService::send(QString action, QString id, VelmoraFields fields, bool write) const
{
    // The QPointer turns null when the client is destroyed; the call then fails as a connection
    // error before anything is sent.
    if (!_service)
        throw VelmoraException::connection();
    auto options =
        VelmoraExecuteOptions().withQuery(std::move(id)).withFields(std::move(fields)).withEmptyFields().asWrite(write);
    auto sending = _service->execute(_session, u"Kanban."_s + action, std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<VelmoraRows> KanbanService::write(QString action, QString id, VelmoraFields fields) const
{
    auto writing = send(std::move(action), std::move(id), std::move(fields), true);
    VelmoraRows rows = co_await std::move(writing);
    // A reply that arrives without a confirming row throws here, so its rows do not reach the
    // caller.
    requireConfirmation(rows);
    co_return rows;
}

void KanbanService::requireConfirmation(const VelmoraRows &rows)
{
    // One confirming row is enough, wherever it stands. An empty reply falls through to the throw,
    // and so does "True" or "1 ", because the comparison is exact.
    for (const VelmoraRow &row : rows) {
        const QString *confirmed = row.find(u"Confirmado");
        if (confirmed && (*confirmed == "1"_L1 || *confirmed == "true"_L1))
            return;
    }
    throw VelmoraException(u"O servidor não confirmou a operação. Atualize antes de repetir."_s,
                           QString(VelmoraErrorCode::ServiceError), false);
}

QCoro::Task<QList<KanbanBoard>> KanbanService::boards(VelmoraFields fields) const
{
    const VelmoraRows rows = co_await call(u"Query"_s, QString(), std::move(fields));
    co_return boardsFromRows(rows);
}

QList<KanbanBoard> KanbanService::boardsFromRows(const VelmoraRows &rows)
{
    QStringList payloads;
    for (const VelmoraRow &row : rows) {
        const QString payload = row.value(u"Payload");
        if (!payload.trimmed().isEmpty())
            payloads.append(payload);
    }
    // Payloads {a} and {b} join to {a},{b} and are then wrapped as [{a},{b}]; text that already
    // opens with a bracket is parsed as it stands.
    QString joined = payloads.join(u',');
    if (joined.trimmed().isEmpty())
        return {};
    if (!joined.trimmed().startsWith(u'['))
        joined = u'[' + joined + u']';
    const QVariant value = KanbanLiteral::parse(joined);
    if (value.typeId() != QMetaType::QVariantList)
        throw VlFormatException(u"Resposta do quadro Kanban inválida."_s);
    QList<KanbanBoard> boards;
    // Elements that are not objects are skipped without an error.
    for (const QVariant &element : value.toList())
        if (element.userType() == qMetaTypeId<KanbanObject>())
            boards.append(KanbanBoard(element.value<KanbanObject>()));
    return boards;
}

namespace {

QVariant fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        KanbanObject object;
        const QJsonObject json = value.toObject();
        for (auto it = json.begin(); it != json.end(); ++it)
            object.insert(it.key(), fromJson(it.value()));
        return QVariant::fromValue(object);
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Null:
        // A null stays in the object as a valid variant holding nullptr, distinct from an absent
        // key.
        return QVariant::fromValue(nullptr);
    default:
        return value.toVariant(); // whole numbers stay qint64, others double
    }
}

} // namespace

QCoro::Task<QList<KanbanField>> KanbanService::fields(QString id) const
{
    const VelmoraRows rows = co_await call(u"Read"_s, std::move(id));
    co_return fieldsFromRows(rows);
}

QList<KanbanField> KanbanService::fieldsFromRows(const VelmoraRows &rows)
{
    QList<KanbanField> fields;
    for (const VelmoraRow &row : rows) {
        const QString payload = row.value(u"Payload");
        if (payload.isEmpty())
            continue;
        QJsonParseError error;
        // Each row is a complete JSON document here, not a fragment to be joined as for the
        // boards. One malformed row fails the whole read.
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw VlFormatException(u"Dados Kanban inválidos"_s);
        KanbanObject data = fromJson(document.object()).value<KanbanObject>();
        const QString description = row.value(u"Descricao");
        // The row's description replaces the label inside the payload; a blank one leaves the
        // payload's label in place.
        if (!description.trimmed().isEmpty())
            data.insert(u"label"_s, description);
        fields.append(KanbanField(std::move(data), row.value(u"Stamp")));
    }
    return fields;
}

QString KanbanService::newId()
{
    std::array<quint8, 16> bytes;
    auto *random = QRandomGenerator::system();
    for (quint8 &byte : bytes)
        byte = quint8(random->bounded(256u));
    // These masks set the UUID's version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF
    // in byte 8 becomes 0xBF. The other bits stay random.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

QString KanbanService::changedFields(const QList<KanbanField> &fields, const QMap<QString, QString> &values)
{
    QString out = u"<fields>"_s;
    for (const KanbanField &field : fields) {
        if (field.readOnly() || field.object())
            continue;
        const auto entry = values.constFind(field.id());
        // A field without an entry counts as unchanged. Values are compared as text, so "1.0"
        // against "1" is a change.
        if (entry == values.constEnd() || *entry == field.value())
            continue;
        out += "<field id=\""_L1 + VelmoraService::xmlText(field.id()) + "\" stamp=\""_L1 +
               VelmoraService::xmlText(field.stamp) + "\">"_L1 + VelmoraService::xmlText(*entry) + "</field>"_L1;
    }
    return out + "</fields>"_L1;
}
