#pragma once

#include "foundation/service/velmora_row.h"
#include "kanban/kanban_records.h"
#include "kanban/kanban_service.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

// One switch of the permission matrix: the reply column it shows, the code it sends, its label.
struct KanbanPermission
{
    QString column;
    QString code;
    QString label;
};

struct KanbanPermissionGroup
{
    QString title;
    QList<KanbanPermission> permissions;
};

// The permission matrix of one user of one card, without widgets. Every change is one write,
// and the snapshot changes only to a row the server confirmed, so the switches never show a
// value the server has not accepted. The server must still enforce who may change rights:
// these switches are not a security boundary.
class _KanbanPermissionsDialogState : public QObject
{
    Q_OBJECT
public:
    // Answers the fields of a chosen state (State, Observation), or none when cancelled; opens on
    // `last`, the fields of a save the server did not take, so that nothing typed is lost.
    using StateChooser = std::function<QCoro::Task<std::optional<VelmoraFields>>(VelmoraRows rows, bool copy,
                                                                                 std::optional<VelmoraFields> last)>;

    _KanbanPermissionsDialogState(KanbanService api, QString cardId, QString userId, QObject *parent = nullptr);

    static const QList<KanbanPermissionGroup> &groups();
    // Whether a row carries all 21 columns with 0, 1, true or false (any case).
    static bool validRow(const VelmoraRow &row);
    // The options of the state chooser: code State, else Code; label Label, else Name.
    static QList<KanbanOption> stateOptions(const VelmoraRows &rows);

    const QString &cardId() const { return _cardId; }
    const QString &userId() const { return _userId; }
    // Whether the switch of a code shows on (off without a snapshot).
    bool isOn(const QString &code) const;
    bool enabled() const { return snapshot.has_value() && !busy; }

    std::optional<VelmoraRow> snapshot;
    bool busy = false;
    std::optional<QString> error;

    void setStateChooser(StateChooser chooser) { _chooser = std::move(chooser); }

    QCoro::Task<> _load();
    QCoro::Task<> _write(QString action, VelmoraFields fields);
    // Throws the confirmation error unless a row fits.
    VelmoraRow _snapshot(const VelmoraRows &rows, bool confirmed = false, const VelmoraFields &expected = {}) const;
    QCoro::Task<> _stateAction(bool copy);

    // A switch turned on or off, and the three presets.
    QCoro::Task<> toggle(QString code, bool on);
    QCoro::Task<> preset(QString permission, QString value);
    // Replies that arrive after close change nothing.
    void close() { _closed = true; }

Q_SIGNALS:
    void changed();

private:
    KanbanService _api;
    QString _cardId;
    QString _userId;
    StateChooser _chooser;
    // The state and observation of the last "Guardar" that failed, offered again by the next.
    std::optional<VelmoraFields> _unsaved;
    bool _closed = false;
};
