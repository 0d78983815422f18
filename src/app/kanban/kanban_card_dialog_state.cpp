/*
 * Holds what the dialog of one kanban card shows and edits, and carries its reads and writes to
 * the service. load reads a tab the first time it is needed and keeps the result; perform sends a
 * write, then forces a fresh read of the tab it touched, so the screen ends on the server's
 * values. The methods that write build their fields and go through perform, whose busy flag lets
 * one write run at a time. After each wait the coroutines check first that the object still exists
 * and then that close() was not called, before they touch any member. Views follow the changed()
 * signal and find failures in error, tabErrors, fieldErrors or sectionErrors.
 */
#include "kanban/kanban_card_dialog_state.h"

#include "documents/document_print.h"
#include "entities/entity_address_rules.h"
#include "foundation/colours/kanban_colors.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The signed-in user is preselected for adding only when the lookup lists that code; otherwise
// userToAdd stays as it was. As a note's recipient the user is taken without that check.
_KanbanCardDialogState::_KanbanCardDialogState(KanbanService api, KanbanCard card, VelmoraRows lookup, QObject *parent)
    : QObject(parent), _api(std::move(api)), _card(std::move(card)), _lookup(std::move(lookup))
{
    const QString user = _api.session().user();
    for (const KanbanOption &option : users())
        if (option.code == user)
            userToAdd = user;
    noteRecipient = user;
    waiting = _card.text(u"Wait").toLower() == "yes"_L1;
}

QList<KanbanOption> _KanbanCardDialogState::users() const
{
    QList<KanbanOption> out;
    for (const VelmoraRow &row : _lookup)
        if (row.value(u"Kind") == "User"_L1)
            out.append({row.value(u"Code"), row.value(u"Label")});
    return out;
}

// The flag comes as text, so "Yes" and "YES" count alike, and any other text, an empty one
// included, means not canceled.
bool _KanbanCardDialogState::canceled() const
{
    return _card.text(u"Canceled").toLower() == "yes"_L1;
}

// A waiting or canceled card locks every field, whatever the field itself allows.
bool _KanbanCardDialogState::locked(const KanbanField &field) const
{
    return field.readOnly() || waiting || canceled();
}

// Looks at the fields alone: waiting and canceled, which locked() adds, play no part here.
bool _KanbanCardDialogState::anyEditable() const
{
    return std::any_of(fields.begin(), fields.end(), [](const KanbanField &f) { return f.editable(); });
}

// The test for empty fields is needed because none_of is true on an empty list: without it the row
// would show before the Data tab has been read.
bool _KanbanCardDialogState::showsWaitRow() const
{
    return !fields.isEmpty() &&
           std::none_of(fields.begin(), fields.end(), [](const KanbanField &f) { return f.type() == "progress"_L1; });
}

QList<KanbanField> _KanbanCardDialogState::shownFields() const
{
    QList<KanbanField> out;
    for (const KanbanField &field : fields)
        if (!field.object())
            out.append(field);
    return out;
}

// Reads the editors, not the saved values, so a colour just picked shows before it is saved. A
// colour field whose text is no colour is passed over, and the next one is tried.
QColor _KanbanCardDialogState::headerColor() const
{
    for (const KanbanField &field : fields)
        if (field.type() == "color"_L1 && !field.object())
            if (const auto color = kanbanColorValue(editors.value(field.id())))
                return *color;
    // The card's own colour, as the board draws the card: one colour in both places.
    return kanbanColor(_card.text(u"color"));
}

// The signal goes out first so that the tab switches at once, since load emits nothing for a tab
// it already has. The task may be dropped: a QCoro task runs on without its handle, and load keeps
// its failures in tabErrors.
void _KanbanCardDialogState::selectTab(int tab)
{
    currentTab = tab;
    Q_EMIT changed();
    [[maybe_unused]] auto task = load(tab);
}

void _KanbanCardDialogState::setEditor(const QString &fieldId, const QString &text)
{
    editors.insert(fieldId, text);
    Q_EMIT changed();
}

// Coroutines still waiting see the flag when they resume and stop there; a write already sent is
// not called back.
void _KanbanCardDialogState::close()
{
    _closed = true;
}

// Reads one tab, unless a read of it is under way. Without force a tab already read is left alone:
// an empty answer counts as read for the row tabs, while Data is read again as long as it has no
// fields.
QCoro::Task<> _KanbanCardDialogState::load(int tab, bool force)
{
    if (reading.contains(tab) || _closed)
        co_return;
    if (!force && ((tab == Data && !fields.isEmpty()) || (tab != Data && tabRows.contains(tab))))
        co_return;
    // Lives in the coroutine's own frame, so it can be asked after the object is gone. It must be
    // tested before _closed, which is a member.
    QPointer<_KanbanCardDialogState> self(this);
    reading.insert(tab);
    tabErrors.remove(tab);
    Q_EMIT changed();
    // Indexed by the tab's number, so the order must follow the tab values. The Data branch does
    // not use the table.
    static const char *const actions[] = {"Read", "Users", "Notes", "Files", "History", "Maps", "Links"};
    try {
        if (tab == Data) {
            QList<KanbanField> read = co_await _api.fields(_card.id());
            if (!self || _closed)
                co_return;
            // A read-back after another write (the Wait check) keeps what the user typed;
            // only the Data save's own read-back takes the server's values.
            QMap<QString, QString> typed;
            if (!_takeSavedData)
                for (const QString &id : pendingDataEdits())
                    typed.insert(id, editors.value(id));
            // The typed values had to be gathered before this point, because pendingDataEdits
            // compares the editors with the old fields.
            editors.clear();
            fieldErrors.clear();
            fields = std::move(read);
            // A typed value comes back only if its field is still editable. With "A" read, "B"
            // typed and "C" now on the server, the editor keeps "B" while field.value() is "C", so
            // the edit still counts as pending.
            for (const KanbanField &field : std::as_const(fields))
                if (!field.object())
                    editors.insert(field.id(), field.editable() && typed.contains(field.id()) ? typed.value(field.id())
                                                                                              : field.value());
        } else {
            VelmoraRows rows = co_await _api.call(QString::fromLatin1(actions[tab]), _card.id());
            if (!self || _closed)
                co_return;
            // Each read of this tab replaces the address and coordinates being edited, and sets
            // the _read values mapPending compares against. A coordinate missing from the row
            // becomes "0". An address of "-" is shown as empty but kept as "-", so showing it does
            // not make it a change.
            if (tab == Maps) {
                const VelmoraRow first = rows.value(0);
                mapAddress = first.value(u"Morada");
                latitude = first.value(u"X", u"0"_s);
                longitude = first.value(u"Y", u"0"_s);
                mapAddressShown = mapAddress == "-"_L1 ? QString() : mapAddress;
                _readMapAddress = mapAddress;
                _readLatitude = latitude;
                _readLongitude = longitude;
                _mapRead = true;
            }
            tabRows.insert(tab, std::move(rows));
        }
    } catch (...) {
        if (!self || _closed)
            co_return;
        tabErrors.insert(tab, VelmoraErrorText::forDisplay(std::current_exception()));
    }
    if (!self || _closed)
        co_return;
    reading.remove(tab);
    Q_EMIT changed();
}

// Returns true once the service has accepted the write, even if the dialog closed during the
// read-back. A call while another write runs returns false and leaves error alone. The parameters
// are taken by value because the coroutine outlives the caller's expression.
QCoro::Task<bool> _KanbanCardDialogState::perform(QString action, VelmoraFields fields_, int tab)
{
    if (busy || _closed)
        co_return false;
    QPointer<_KanbanCardDialogState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    try {
        co_await _api.write(std::move(action), _card.id(), std::move(fields_));
        if (!self || _closed)
            co_return false;
        // Set before the read-back: the card has changed on the server even if reading it again
        // fails. Such a failure goes to tabErrors, not to the catch below, so the write still
        // counts as done.
        changedFlag = true;
        // busy stays set through the read-back, so no second write starts on values about to be
        // replaced.
        co_await load(tab, true);
        if (!self || _closed)
            co_return true;
        busy = false;
        Q_EMIT changed();
        co_return true;
    } catch (...) {
        if (!self || _closed)
            co_return false;
        error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    busy = false;
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<> _KanbanCardDialogState::addUser()
{
    if (userToAdd.isEmpty())
        co_return;
    VelmoraFields fields_;
    fields_.insert(u"User"_s, userToAdd);
    fields_.insert(u"CoOwner"_s, coOwner ? u"1"_s : u"0"_s);
    co_await perform(u"User.Add"_s, std::move(fields_), Users);
}

QCoro::Task<> _KanbanCardDialogState::addLink()
{
    QPointer<_KanbanCardDialogState> self(this);
    VelmoraFields fields_;
    fields_.insert(u"URL"_s, linkAddress);
    fields_.insert(u"Observacao"_s, linkRemark);
    const bool confirmed = co_await perform(u"Link.Add"_s, std::move(fields_), Links);
    // After a failed write the typed address and remark stay, ready for another try.
    if (!self || _closed || !confirmed)
        co_return;
    linkAddress.clear();
    linkRemark.clear();
    Q_EMIT changed();
}

QCoro::Task<> _KanbanCardDialogState::deleteLink(VelmoraRow row)
{
    if (!row.contains(u"Link"))
        co_return;
    VelmoraFields fields_;
    fields_.insert(u"Link"_s, row.value(u"Link"));
    co_await perform(u"Link.Delete"_s, std::move(fields_), Links);
}

std::optional<QUrl> _KanbanCardDialogState::checkedUrl(const QString &text)
{
    QString address = text.trimmed();
    if (!address.contains("://"_L1))
        address.prepend(u"https://"_s);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http"_L1 && scheme != "https"_L1) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<> _KanbanCardDialogState::openUrl(QString text)
{
    QPointer<_KanbanCardDialogState> self(this);
    try {
        const std::optional<QUrl> url = checkedUrl(text);
        // Thrown inside the try so that a refused address is shown the same way as a failure to
        // open one.
        if (!url)
            throw VelmoraException(u"Endereço de ficheiro/link inválido."_s, QString(VelmoraErrorCode::ServiceError),
                                   false);
        co_await openPrintUri(*url, true);
        if (!self || _closed)
            co_return;
    } catch (...) {
        if (!self || _closed)
            co_return;
        error = VelmoraErrorText::forDisplay(std::current_exception());
        Q_EMIT changed();
    }
}

QCoro::Task<> _KanbanCardDialogState::chooseFile()
{
    if (busy || _closed)
        co_return;
    QPointer<_KanbanCardDialogState> self(this);
    try {
        FileDialogs *dialogs = PlatformRegistry::fileDialogs();
        if (!dialogs)
            throw PlatformError(PlatformError::Kind::MissingComponent, u"FileDialogs"_s);
        // The limit goes to the dialog so that a huge file is never read into memory.
        auto picking = dialogs->openFile({}, maxFileBytes);
        std::optional<PickedFile> picked = co_await std::move(picking);
        // A dialog left without a choice changes nothing: the file chosen before and the error
        // shown both stay.
        if (!self || _closed || !picked)
            co_return;
        // Checked again after the dialog, which is given only the upper limit: an empty file is
        // refused here.
        if (picked->byteSize() <= 0 || picked->oversized(maxFileBytes))
            throw VelmoraException(u"Escolha um ficheiro não vazio até 4 MB."_s,
                                   QString(VelmoraErrorCode::ServiceError), false);
        chosenFile = std::move(picked);
        error.reset();
    } catch (...) {
        if (!self || _closed)
            co_return;
        error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    Q_EMIT changed();
}

QCoro::Task<> _KanbanCardDialogState::addFile()
{
    if (!chosenFile)
        co_return;
    QPointer<_KanbanCardDialogState> self(this);
    VelmoraFields fields_;
    fields_.insert(u"Nome_Ficheiro"_s, chosenFile->name);
    fields_.insert(u"Descricao"_s, fileDescription);
    fields_.insert(u"Tipo"_s, contentType(chosenFile->name));
    // The bytes travel as text in Base64, four characters for every three bytes: a file of
    // 3,000,000 bytes is sent as 4,000,000 characters.
    fields_.insert(u"Conteudo"_s, QString::fromLatin1(chosenFile->bytes.toBase64()));
    const bool confirmed = co_await perform(u"File.Add"_s, std::move(fields_), Files);
    if (!self || _closed || !confirmed)
        co_return;
    // Let go only once the write is confirmed, so a failed upload can be repeated without choosing
    // the file again.
    chosenFile.reset();
    fileDescription.clear();
    Q_EMIT changed();
}

QCoro::Task<> _KanbanCardDialogState::deleteFile(VelmoraRow row)
{
    if (!row.contains(u"Ficheiro"))
        co_return;
    VelmoraFields fields_;
    fields_.insert(u"Ficheiro"_s, row.value(u"Ficheiro"));
    fields_.insert(u"Data"_s, row.value(u"Data"));
    co_await perform(u"File.Delete"_s, std::move(fields_), Files);
}

QCoro::Task<bool> _KanbanCardDialogState::saveMapOnly()
{
    VelmoraFields fields_;
    fields_.insert(u"Morada"_s, mapAddress);
    fields_.insert(u"X"_s, latitude);
    fields_.insert(u"Y"_s, longitude);
    co_return co_await perform(u"Maps.Save"_s, std::move(fields_), Maps);
}

// Saves the map and, with it, any Data edits that can be saved. The map goes first, and its
// failure does not stop the Data save.
QCoro::Task<> _KanbanCardDialogState::saveMap()
{
    if (busy || _closed)
        co_return;
    QPointer<_KanbanCardDialogState> self(this);
    // Decided before the first write. With no Data to save, the method ends after the map, and a
    // map failure stays in error without a tab's name.
    const bool data = formShown() && saveEnabled() && !pendingDataEdits().isEmpty();
    sectionErrors.clear();
    const bool mapSaved = co_await saveMapOnly();
    if (!self || _closed || !data)
        co_return;
    // Copied now, because the Data save can reset or replace error.
    const std::optional<QString> mapError = error;
    const bool dataSaved = co_await saveData();
    if (!self || _closed)
        co_return;
    // Two sections in one save: each failure is named by its tab.
    if (!mapSaved && mapError)
        sectionErrors.append(u"Maps: "_s + *mapError);
    if (!dataSaved) {
        QString text = error.value_or(QString());
        if (text.isEmpty() && !fieldErrors.isEmpty())
            text = vlTr(fieldErrors.first());
        sectionErrors.append(u"Data: "_s + text);
    }
    if (!sectionErrors.isEmpty()) {
        // The messages now stand in sectionErrors under their tabs' names; left in error as well,
        // one of them would show twice.
        error.reset();
        Q_EMIT changed();
    }
}

// Compares trimmed text, so "5 " against a saved "5" is no edit. The comparison is of text, not of
// numbers: "1,5" against "1.5" counts as one.
QStringList _KanbanCardDialogState::pendingDataEdits() const
{
    QStringList out;
    for (const KanbanField &field : fields)
        if (field.editable() && !field.object() && editors.contains(field.id()) &&
            editors.value(field.id()).trimmed() != field.value().trimmed())
            out.append(field.id());
    return out;
}

// Before the first read there is nothing to compare with, so _mapRead keeps an unread map from
// counting as changed.
bool _KanbanCardDialogState::mapPending() const
{
    return _mapRead && (mapAddress != _readMapAddress || latitude != _readLatitude || longitude != _readLongitude);
}

bool _KanbanCardDialogState::hasUnsavedChanges() const
{
    return !pendingDataEdits().isEmpty() || mapPending();
}

// The shown address follows the typed one only on this call or a read, not with every change to
// mapAddress.
void _KanbanCardDialogState::showMap()
{
    mapAddressShown = mapAddress;
    Q_EMIT changed();
}

QString _KanbanCardDialogState::contentType(const QString &fileName)
{
    return vlFileMimeType(fileName);
}

// The row whose UserID is "All" stands for no one user, so deleteUser sends nothing for it.
bool _KanbanCardDialogState::singleUser(const VelmoraRow &row)
{
    return row.contains(u"UserID") && row.value(u"UserID") != "All"_L1;
}

QCoro::Task<> _KanbanCardDialogState::deleteUser(VelmoraRow row)
{
    if (!singleUser(row))
        co_return;
    VelmoraFields fields_;
    fields_.insert(u"User"_s, row.value(u"UserID"));
    co_await perform(u"User.Delete"_s, std::move(fields_), Users);
}

QCoro::Task<> _KanbanCardDialogState::addNote()
{
    if (noteText.trimmed().isEmpty())
        co_return;
    QPointer<_KanbanCardDialogState> self(this);
    VelmoraFields fields_;
    fields_.insert(u"To"_s, noteRecipient);
    fields_.insert(u"Message"_s, noteText);
    const bool confirmed = co_await perform(u"Note.Add"_s, std::move(fields_), Notes);
    if (!self || _closed || !confirmed)
        co_return;
    noteText.clear();
    Q_EMIT changed();
}

// Both flags are sent each time, one the opposite of the other: a like goes as Like "1" and
// Dislike "0".
QCoro::Task<> _KanbanCardDialogState::reactNote(VelmoraRow row, bool like)
{
    if (!row.contains(u"IDMessage"))
        co_return;
    VelmoraFields fields_;
    fields_.insert(u"IDMessage"_s, row.value(u"IDMessage"));
    fields_.insert(u"Like"_s, like ? u"1"_s : u"0"_s);
    fields_.insert(u"Dislike"_s, like ? u"0"_s : u"1"_s);
    fields_.insert(u"Data"_s, row.value(u"Data"));
    co_await perform(u"Note.React"_s, std::move(fields_), Notes);
}

// Takes "12", "12.", ".5" and "-1.5e3"; a lone "." or empty text is no number. The decimal sign
// must be a point, so callers turn a comma into one first.
bool _KanbanCardDialogState::isNumber(const QString &text)
{
    static const QRegularExpression number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    return number.match(text.trimmed()).hasMatch();
}

std::optional<QString> _KanbanCardDialogState::check(const KanbanField &field) const
{
    const QString text = editors.value(field.id());
    if (field.required() && text.trimmed().isEmpty())
        return u"Campo obrigatório"_s;
    // "1,5" is read as "1.5" and passes. A thousands point does not: "1.234,5" becomes "1.234.5"
    // and is refused.
    if (field.numeric() && !text.isEmpty() && !isNumber(QString(text).replace(u',', u'.')))
        return u"Número inválido"_s;
    return std::nullopt;
}

// Saves Data first, then the map if it had changes when the save began.
QCoro::Task<> _KanbanCardDialogState::save()
{
    if (!formShown() || busy || _closed)
        co_return;
    QPointer<_KanbanCardDialogState> self(this);
    const bool map = mapPending();
    sectionErrors.clear();
    const bool dataSaved = co_await saveData();
    // Fields refused by their own check stop the map save too. Any other Data failure lets it go
    // ahead, and both results are reported below.
    if (!self || _closed || !map || !fieldErrors.isEmpty())
        co_return;
    // Copied now, because perform clears error when the map save starts.
    const std::optional<QString> dataError = error;
    const bool mapSaved = co_await saveMapOnly();
    if (!self || _closed)
        co_return;
    // Two sections in one save: each failure is named by its tab.
    if (!dataSaved && dataError)
        sectionErrors.append(u"Data: "_s + *dataError);
    if (!mapSaved)
        sectionErrors.append(u"Maps: "_s + error.value_or(QString()));
    if (!sectionErrors.isEmpty()) {
        error.reset();
        Q_EMIT changed();
    }
}

// Checks in two passes, then sends only what changed. The first pass gathers a message for every
// field it refuses; the second stops at the first required field left empty and names it in error.
QCoro::Task<bool> _KanbanCardDialogState::saveData()
{
    if (!formShown() || busy || _closed)
        co_return false;
    fieldErrors.clear();
    for (const KanbanField &field : shownFields()) {
        const QString type = field.type();
        // These types are not checked here; where they are editable, the second pass still catches
        // a required one left empty.
        if (type == "lov"_L1 || type == "color"_L1 || type == "progress"_L1)
            continue;
        if (const auto message = check(field))
            fieldErrors.insert(field.id(), *message);
    }
    if (!fieldErrors.isEmpty()) {
        Q_EMIT changed();
        co_return false;
    }
    for (const KanbanField &field : std::as_const(fields)) {
        if (!field.editable())
            continue;
        const QString trimmed = editors.value(field.id()).trimmed();
        // A lone "." counts as empty in a required field.
        if (field.required() && (trimmed.isEmpty() || trimmed == "."_L1)) {
            error = VelmoraErrorText::localize(u"Preencha o campo "_s + field.label() + u"."_s,
                                               QString(VelmoraErrorCode::InvalidRequest));
            Q_EMIT changed();
            co_return false;
        }
        // The editor itself is rewritten, since changedFields reads from it: " 1,5 " becomes
        // "1.5". Other fields keep their text as typed.
        if (field.numeric())
            editors.insert(field.id(), QString(trimmed).replace(u',', u'.'));
    }
    QString document;
    try {
        // A value with a character that cannot be sent is refused here, before anything is sent.
        document = KanbanService::changedFields(fields, editors);
    } catch (...) {
        error = VelmoraErrorText::forDisplay(std::current_exception());
        Q_EMIT changed();
        co_return false;
    }
    // No field changed, so nothing is sent and the save counts as done; save() then goes on to the
    // map. The text must match what changedFields gives for no changes.
    if (document == "<fields></fields>"_L1) {
        Q_EMIT changed();
        co_return true;
    }
    VelmoraFields values;
    values.insert(u"Values"_s, document);
    QPointer<_KanbanCardDialogState> self(this);
    // Stands through perform's read-back, where load would otherwise put the typed text back over
    // the values just saved.
    _takeSavedData = true;
    const bool saved = co_await perform(u"Save"_s, std::move(values), Data);
    // Cleared after a failure as well, or the next read-back, such as the one after setWait, would
    // drop what the user typed.
    if (self)
        _takeSavedData = false;
    co_return saved;
}

QCoro::Task<> _KanbanCardDialogState::setWait(bool on)
{
    QPointer<_KanbanCardDialogState> self(this);
    VelmoraFields fields_;
    fields_.insert(u"Wait"_s, on ? u"1"_s : u"0"_s);
    const bool confirmed = co_await perform(u"Wait"_s, std::move(fields_), Data);
    // The locks on the fields change only once the server has accepted the new state; after a
    // failure waiting keeps its old value.
    if (!self || _closed || !confirmed)
        co_return;
    waiting = on;
    Q_EMIT changed();
}

// Leaves one option per code, in the place where the code first came and with the label that came
// last: (1, A), (2, B), (1, C) gives (1, C), (2, B).
QList<KanbanOption> _KanbanCardDialogState::groupOptions(const QList<KanbanOption> &options)
{
    QList<KanbanOption> out;
    // Maps each code to its position in out, which stays valid because out only grows at its end.
    QHash<QString, qsizetype> at;
    for (const KanbanOption &option : options) {
        const auto found = at.constFind(option.code);
        if (found != at.constEnd()) {
            out[*found].label = option.label;
            continue;
        }
        at.insert(option.code, out.size());
        out.append({option.code, option.label.isEmpty() ? u"Sem descrição"_s : option.label});
    }
    return out;
}

QList<KanbanOption> _KanbanCardDialogState::lovOptions(const KanbanField &field, const QString &text)
{
    QList<KanbanOption> options = field.options();
    // A value no longer among the field's options is added, so that the list can show it as the
    // current choice.
    if (!text.isEmpty() &&
        std::none_of(options.begin(), options.end(), [&text](const KanbanOption &o) { return o.code == text; }))
        options.append({text, u"Sem descrição"_s});
    return groupOptions(options);
}

// Gives the code of the named colour equal to the text's colour, comparing colours rather than
// spelling. Text that is no colour, or matches no named one, comes back unchanged.
QString _KanbanCardDialogState::colorShownValue(const QString &text)
{
    if (const auto color = kanbanColorValue(text))
        for (const KanbanCardColor &named : kanbanCardColors())
            if (QColor(named.hex) == *color)
                return named.code;
    return text;
}

QList<KanbanOption> _KanbanCardDialogState::colorOptions(const QString &text)
{
    QList<KanbanOption> options;
    for (const KanbanCardColor &named : kanbanCardColors())
        options.append({named.code, named.label});
    const QString shown = colorShownValue(text);
    // A colour outside the named ones gets an entry of its own, so that the list has a row for the
    // current value.
    if (std::none_of(options.begin(), options.end(), [&shown](const KanbanOption &o) { return o.code == shown; }))
        options.append({shown, u"Cor atual"_s});
    return options;
}

// Where the picker opens: "2024-03-05" gives that day, while empty text or another form such as
// "05/03/2024" gives today by the program's clock.
QDate _KanbanCardDialogState::pickerStart(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
    return date.isValid() ? date : VlClock::current().today();
}

// The way back from colorShownValue: a named code becomes the hex text. The extra entry of
// colorOptions has no named code, so choosing it returns its text unchanged.
QString _KanbanCardDialogState::colorChoiceText(const QString &code)
{
    for (const KanbanCardColor &named : kanbanCardColors())
        if (named.code == code)
            return named.hex;
    return code;
}
