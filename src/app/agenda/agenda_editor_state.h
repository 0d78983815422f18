#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

// The appointment editor without its widgets: the fields filled once from the appointment row
// (or the slot for a new one), the lookup drop-downs' items, and the one write of a save,
// counted only when the server confirms it.
class _AgendaEditorState : public QObject
{
    Q_OBJECT
public:
    struct Item
    {
        QString value;
        QString label;
    };

    _AgendaEditorState(VelmoraService *service, VelmoraSession session, VelmoraRows lookups,
                       std::optional<VelmoraRow> appointment, QDateTime slot, QObject *parent = nullptr);

    bool isNew() const { return !_appointment; }
    QString title() const;
    // The appointment's key as shown: "0" for a new one.
    QString agendaKey() const;

    // The fields; every change of saving or error is followed by changed().
    QString date;
    QString time;
    QString attendant;
    QString position;
    QString name;
    QString phone;
    QString mobile;
    QString email;
    QString card;
    QString keyId;
    QString state;
    QString notes;
    bool saving = false;
    std::optional<QString> error;

    // A lookup code in its normal form: a whole number without sign or zeros ("007" is "7"),
    // else the text trimmed, else the fallback.
    static QString code(const std::optional<QString> &value, const QString &fallback);
    // A new appointment's attendant or position: "0" unless the kind's lookups lack a 0.
    QString firstCode(const QString &kind) const;
    // The drop-down of a kind: one item per code, the current value first when no row has it.
    QList<Item> choice(const QString &kind, const QString &value) const;
    // 00:00, 00:30 ... 23:30 and the current time when it is none of them, sorted.
    QStringList hourChoices() const;

    // The time a stored Hora_Agenda (or the slot) starts the editor at.
    static QString initialTime(const std::optional<QString> &stored, const QDateTime &slot);

    // Agenda.Create or Agenda.Update; true only when the first reply row confirms it.
    [[nodiscard]] QCoro::Task<bool> save();
    // Something typed or chosen differs from what the editor opened with (a confirmed save
    // closes the editor, so nothing saved is ever counted).
    bool hasUnsavedChanges() const;

Q_SIGNALS:
    void changed();

private:
    QStringList values() const;

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    VelmoraRows _lookups;
    std::optional<VelmoraRow> _appointment;
    QStringList _opened;
};
