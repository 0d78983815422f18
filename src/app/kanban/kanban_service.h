#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"
#include "kanban/kanban_records.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>

class VelmoraService;

// The kanban client: every action leaves as "Kanban.<action>" through the back-office
// client, with the card's id as the query and empty fields included. Holds no state but
// the client and the session, so one instance is shared by the board and its dialogs.
class KanbanService
{
public:
    KanbanService(VelmoraService *service, VelmoraSession session);

    const VelmoraSession &session() const { return _session; }

    // One read; the reply rows unchanged.
    [[nodiscard]] QCoro::Task<VelmoraRows> call(QString action, QString id = {}, VelmoraFields fields = {}) const;
    // A change (a declared write, judged by VlWriteOutcome): some reply row must also carry
    // Confirmado "1" or "true" exactly.
    [[nodiscard]] QCoro::Task<VelmoraRows> write(QString action, QString id = {}, VelmoraFields fields = {}) const;
    // The columns of a board (Kanban.Query).
    [[nodiscard]] QCoro::Task<QList<KanbanBoard>> boards(VelmoraFields fields) const;
    // The fields of a card (Kanban.Read).
    [[nodiscard]] QCoro::Task<QList<KanbanField>> fields(QString id) const;

    // Readers of the two replies, apart from the transport (tests, benchmark).
    static QList<KanbanBoard> boardsFromRows(const VelmoraRows &rows);
    static QList<KanbanField> fieldsFromRows(const VelmoraRows &rows);
    // Throws the confirmation error unless a row confirms.
    static void requireConfirmation(const VelmoraRows &rows);

    // A new card identifier: a version-4 UUID drawn from the system's secure source.
    static QString newId();
    // The Save document of the changed editable fields: "<fields></fields>" when none changed.
    static QString changedFields(const QList<KanbanField> &fields, const QMap<QString, QString> &values);

private:
    [[nodiscard]] QCoro::Task<VelmoraRows> send(QString action, QString id, VelmoraFields fields, bool write) const;

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
};
