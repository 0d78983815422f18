/*
 * Holds one user's permissions on one card and changes them through the server. The state shown is
 * the snapshot, a row taken from a reply: _load() fetches it, and toggle(), preset() and the
 * saving or copying of states go through _write(), whose reply replaces it. _snapshot() decides
 * whether a reply is acceptable and throws otherwise, which the callers turn into the error text
 * while the earlier snapshot stays. Since the object may be closed or destroyed during a wait, the
 * coroutines that talk to the server check for both before touching members again.
 */
#include "kanban/kanban_permissions_dialog_state.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

bool isTrue(const QString &value)
{
    const QString lower = value.toLower();
    return lower == "1"_L1 || lower == "true"_L1;
}

} // namespace

_KanbanPermissionsDialogState::_KanbanPermissionsDialogState(KanbanService api, QString cardId, QString userId,
                                                             QObject *parent)
    : QObject(parent), _api(std::move(api)), _cardId(std::move(cardId)), _userId(std::move(userId))
{}

// Each entry gives the reply's column, the code used in requests and the label. validRow() and
// isOn() both walk this table, so a column added here becomes mandatory in permission rows. It is
// built on the first call and lives on, so the returned reference stays valid.
const QList<KanbanPermissionGroup> &_KanbanPermissionsDialogState::groups()
{
    // The server spells the two permission columns "Permisson", the codes "Permission".
    static const QList<KanbanPermissionGroup> table = {
        {u"Requerimento"_s,
         {{u"Change"_s, u"Change"_s, u"Alterar"_s},
          {u"State.Change"_s, u"Move"_s, u"Mover"_s},
          {u"History.View"_s, u"History_View"_s, u"Histórico"_s}}},
        {u"User"_s,
         {{u"User.View"_s, u"User_View"_s, u"Ver"_s},
          {u"User.Insert"_s, u"User_Insert"_s, u"Inserir"_s},
          {u"User.Delete"_s, u"User_Delete"_s, u"Eliminar"_s}}},
        {u"Permissão"_s,
         {{u"Permisson.View"_s, u"Permission_View"_s, u"Ver"_s},
          {u"Permisson.Change"_s, u"Permission_Change"_s, u"Alterar"_s}}},
        {u"Mapas"_s, {{u"Maps.View"_s, u"Maps_View"_s, u"Ver"_s}, {u"Maps.Change"_s, u"Maps_Change"_s, u"Alterar"_s}}},
        {u"Arquivo"_s,
         {{u"File.View"_s, u"File_View"_s, u"Ver"_s},
          {u"File.Insert"_s, u"File_Insert"_s, u"Criar"_s},
          {u"File.Delete"_s, u"File_Delete"_s, u"Eliminar"_s}}},
        {u"Agenda"_s,
         {{u"Agenda.Insert"_s, u"Agenda_Insert"_s, u"Criar"_s},
          {u"Agenda.Delete"_s, u"Agenda_Delete"_s, u"Eliminar"_s}}},
        {u"Nota"_s,
         {{u"Note.View"_s, u"Note_View"_s, u"Ver"_s},
          {u"Note.Insert"_s, u"Note_Insert"_s, u"Criar"_s},
          {u"Note.Delete"_s, u"Note_Delete"_s, u"Eliminar"_s}}},
        {u"Link"_s,
         {{u"Link.View"_s, u"Link_View"_s, u"Ver"_s},
          {u"Link.Insert"_s, u"Link_Insert"_s, u"Criar"_s},
          {u"Link.Delete"_s, u"Link_Delete"_s, u"Eliminar"_s}}},
    };
    return table;
}

// Each column of the table must be present and hold 0, 1, true or false in any case. One missing
// or other value rejects the whole row, so that it cannot pass for a permission that is off.
bool _KanbanPermissionsDialogState::validRow(const VelmoraRow &row)
{
    for (const KanbanPermissionGroup &group : groups())
        for (const KanbanPermission &p : group.permissions) {
            const QString *value = row.find(p.column);
            if (!value)
                return false;
            const QString lower = value->toLower();
            if (lower != "0"_L1 && lower != "1"_L1 && lower != "true"_L1 && lower != "false"_L1)
                return false;
        }
    return true;
}

QList<KanbanOption> _KanbanPermissionsDialogState::stateOptions(const VelmoraRows &rows)
{
    QList<KanbanOption> out;
    for (const VelmoraRow &row : rows) {
        QString code = row.value(u"State");
        if (code.isEmpty())
            code = row.value(u"Code");
        // A row with neither State nor Code could not be referred to later, so it gives no option.
        if (code.isEmpty())
            continue;
        QString label = row.value(u"Label");
        if (label.isEmpty())
            label = row.value(u"Name");
        if (label.isEmpty())
            label = vlTr(u"Sem descrição"_s);
        // A repeated code keeps its first place and takes the last label: A "One", B "Two", A
        // "Three" gives A "Three", B "Two".
        const auto at = std::find_if(out.begin(), out.end(), [&code](const KanbanOption &o) { return o.code == code; });
        if (at != out.end())
            at->label = label;
        else
            out.append({code, label});
    }
    return out;
}

// Takes the code, not the column: "Move" is looked up in the column "State.Change". Without a
// snapshot, or for an unknown code, the answer is off.
bool _KanbanPermissionsDialogState::isOn(const QString &code) const
{
    if (!snapshot)
        return false;
    for (const KanbanPermissionGroup &group : groups())
        for (const KanbanPermission &p : group.permissions)
            if (p.code == code)
                return isTrue(snapshot->value(p.column));
    return false;
}

// Without confirmed, the first valid row that echoes the expected fields is taken. With it, the
// reply must hold exactly one row, which must also have Confirmado set and name this card and this
// user. Anything else, an empty reply included, ends in the exception.
VelmoraRow _KanbanPermissionsDialogState::_snapshot(const VelmoraRows &rows, bool confirmed,
                                                    const VelmoraFields &expected) const
{
    if (!confirmed || rows.size() == 1) {
        for (const VelmoraRow &row : rows) {
            if (!validRow(row))
                continue;
            // The comparison ignores case but is otherwise textual: a Value sent as "1" must come
            // back as "1", and "true" does not match. With no expected fields each valid row
            // passes.
            bool echoes = true;
            for (const auto &[name, value] : expected.entries()) {
                const QString *got = row.find(name);
                echoes = echoes && got && got->toLower() == value.toLower();
            }
            if (!echoes)
                continue;
            if (!confirmed)
                return row;
            if (isTrue(row.value(u"Confirmado")) && row.value(u"IDRequest").toLower() == _cardId.toLower() &&
                row.value(u"User").toLower() == _userId.toLower())
                return row;
            break;
        }
    }
    throw VelmoraException(u"O servidor não confirmou a operação. Atualize antes de repetir."_s,
                           QString(VelmoraErrorCode::ServiceError), false);
}

QCoro::Task<> _KanbanPermissionsDialogState::_load()
{
    QPointer<_KanbanPermissionsDialogState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    try {
        VelmoraFields fields;
        fields.insert(u"User"_s, _userId);
        const VelmoraRows rows = co_await _api.call(u"Permissions"_s, _cardId, std::move(fields));
        // self comes first in the test because _closed is itself a member and cannot be read once
        // the object is gone.
        if (!self || _closed)
            co_return;
        snapshot = _snapshot(rows);
    } catch (...) {
        if (!self || _closed)
            co_return;
        error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    busy = false;
    Q_EMIT changed();
}

// Sends one change and accepts it only on a confirmed reply. The parameters are taken by value so
// that the coroutine owns them across the wait. Failures end up in error and are not thrown, so
// callers must look there for the outcome.
QCoro::Task<> _KanbanPermissionsDialogState::_write(QString action, VelmoraFields fields)
{
    if (busy || _closed)
        co_return;
    QPointer<_KanbanPermissionsDialogState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    try {
        VelmoraFields sent;
        sent.insert(u"User"_s, _userId);
        VelmoraFields expected;
        for (const auto &[name, value] : fields.entries())
            sent.insert(name, value);
        // Only these three fields have to be echoed. For a toggle that means Permission and Value;
        // other fields a chooser supplies are sent but not compared.
        for (const QString &name : {u"Permission"_s, u"Value"_s, u"State"_s})
            if (const QString *value = fields.find(name))
                expected.insert(name, *value);
        const VelmoraRows rows = co_await _api.write(std::move(action), _cardId, std::move(sent));
        if (!self || _closed)
            co_return;
        // If _snapshot() throws, the assignment does not happen and the last accepted permissions
        // remain.
        snapshot = _snapshot(rows, true, expected);
    } catch (...) {
        if (!self || _closed)
            co_return;
        error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    busy = false;
    Q_EMIT changed();
}

// Nothing is switched locally: isOn() keeps giving the old state until the reply has been
// accepted.
QCoro::Task<> _KanbanPermissionsDialogState::toggle(QString code, bool on)
{
    if (!enabled())
        co_return;
    VelmoraFields fields;
    fields.insert(u"Permission"_s, code);
    fields.insert(u"Value"_s, on ? u"1"_s : u"0"_s);
    co_await _write(u"Permissions.Update"_s, std::move(fields));
}

// Uses the same action as toggle(), but the value goes out as given, and the reply must repeat it.
QCoro::Task<> _KanbanPermissionsDialogState::preset(QString permission, QString value)
{
    if (!enabled())
        co_return;
    VelmoraFields fields;
    fields.insert(u"Permission"_s, permission);
    fields.insert(u"Value"_s, value);
    co_await _write(u"Permissions.Update"_s, std::move(fields));
}

// Works in two requests with a choice between them: the list of states is fetched, the chooser
// picks from it, and the answer is written. The flag copy selects the mode of the first request
// and the action of the second.
QCoro::Task<> _KanbanPermissionsDialogState::_stateAction(bool copy)
{
    if (busy || _closed)
        co_return;
    QPointer<_KanbanPermissionsDialogState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    VelmoraRows rows;
    try {
        VelmoraFields fields;
        fields.insert(u"User"_s, _userId);
        fields.insert(u"Mode"_s, copy ? u"Copy"_s : u"Save"_s);
        rows = co_await _api.call(u"Permissions.States"_s, _cardId, std::move(fields));
    } catch (...) {
        if (!self || _closed)
            co_return;
        busy = false;
        error = VelmoraErrorText::forDisplay(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    if (!self || _closed)
        co_return;
    // busy has to be cleared before the choice, because _write() below returns at once while it is
    // set.
    busy = false;
    Q_EMIT changed();
    if (!_chooser)
        co_return;
    // For saving, the chooser also receives the fields of the last save that failed, if there are
    // any; for copying it gets none.
    std::optional<VelmoraFields> last;
    if (!copy)
        last = _unsaved;
    auto choosing = _chooser(std::move(rows), copy, std::move(last));
    std::optional<VelmoraFields> answer = co_await std::move(choosing);
    // No answer from the chooser ends the action without a write and leaves _unsaved as it was.
    if (!self || _closed || !answer)
        co_return;
    const QString action = copy ? u"Permissions.State.Copy"_s : u"Permissions.State.Save"_s;
    // A copy is kept because the answer itself is moved into _write().
    const VelmoraFields sent = *answer;
    auto writing = _write(action, std::move(*answer));
    co_await std::move(writing);
    if (!self || _closed || copy)
        co_return;
    // error was reset when the write began, so a set one belongs to this save: its fields are kept
    // for the next attempt, and a confirmed save clears them.
    _unsaved = error ? std::optional<VelmoraFields>(sent) : std::nullopt;
}
