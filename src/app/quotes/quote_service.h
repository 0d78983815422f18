#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>

class VelmoraService;

// The quote screen's client of the back-office: every quote action is "Quote." + an
// operation sent with its empty fields included; structured answers come back as JSON text
// in a Payload column. Keeps nothing between calls.
class QuoteService
{
public:
    QuoteService(VelmoraService *service, VelmoraSession session);

    [[nodiscard]] QCoro::Task<VelmoraRows> call(QString operation, VelmoraFields fields = {}) const;
    // The same for an operation that changes data (a declared write, judged by VlWriteOutcome).
    [[nodiscard]] QCoro::Task<VelmoraRows> write(QString operation, VelmoraFields fields = {}) const;
    // The first non-empty Payload of the reply, decoded; it must be a JSON object.
    [[nodiscard]] QCoro::Task<QJsonObject> payload(QString operation, VelmoraFields fields = {}) const;
    // The same for a write.
    [[nodiscard]] QCoro::Task<QJsonObject> writePayload(QString operation, VelmoraFields fields = {}) const;
    // The first non-empty Payload of rows, decoded (the reading behind payload()).
    static QJsonObject payloadOf(const VelmoraRows &rows);
    // The Linhas document of the editor's tab-separated quote lines.
    static QString linesXml(const QString &lines);

    const VelmoraSession &session() const { return _session; }

private:
    [[nodiscard]] QCoro::Task<VelmoraRows> send(QString operation, VelmoraFields fields, bool write) const;

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
};
