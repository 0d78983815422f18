/*
 * Keeps the editable text of one appointment and writes it back through the service. The
 * constructor fills the fields from a stored row, or from the clicked slot and the lookups, and
 * then takes a snapshot that later tells whether anything was edited. Codes and times are brought
 * to one spelling on the way in, so that stored values match the entries offered by the choice
 * lists. Saving checks the input, sends every field and succeeds only on an explicit confirmation
 * in the reply; failures end in the error text and a change signal.
 */
#include "agenda/agenda_editor_state.h"

#include "documents/debt_selection.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {
const auto notConfirmedText = u"A marcação não foi confirmada. Consulte a Agenda antes de repetir."_s;
const auto repeatSuffix = u" Consulte a Agenda antes de repetir a gravação."_s;

// Keeps a missing row or field apart from a stored empty text: only the missing one gives nullopt,
// so a caller's default never replaces an empty value that was really stored.
std::optional<QString> fieldOf(const std::optional<VelmoraRow> &row, const QString &name)
{
    if (!row || !row->contains(name))
        return std::nullopt;
    return row->value(name);
}
} // namespace

_AgendaEditorState::_AgendaEditorState(VelmoraService *service, VelmoraSession session, VelmoraRows lookups,
                                       std::optional<VelmoraRow> appointment, QDateTime slot, QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)), _lookups(std::move(lookups)),
      _appointment(std::move(appointment))
{
    const auto text = [this](const QString &field) { return fieldOf(_appointment, field).value_or(QString()); };
    date = fieldOf(_appointment, u"Data_Agenda"_s).value_or(slot.date().toString(u"yyyy-MM-dd"_s));
    time = initialTime(fieldOf(_appointment, u"Hora_Agenda"_s), slot);
    attendant = code(fieldOf(_appointment, u"Atendente"_s), firstCode(u"Atendente"_s));
    position = code(fieldOf(_appointment, u"Posicao"_s), firstCode(u"Posicao"_s));
    name = text(u"Nome"_s);
    phone = text(u"Telefone"_s);
    mobile = text(u"Telemovel"_s);
    email = text(u"eMail"_s);
    card = text(u"Cartao_Cliente"_s);
    keyId = text(u"Chave"_s);
    state = fieldOf(_appointment, u"Estado"_s).value_or(u"M"_s);
    notes = text(u"Observacoes"_s);
    // Must stay last: the snapshot has to hold the normalised values, or a stored 9:00 shown as
    // 09:00 would count as an edit at once.
    _opened = values();
}

QStringList _AgendaEditorState::values() const
{
    // Both the snapshot and the later comparison use this list, so a field left out here could be
    // edited without counting as unsaved.
    return {date, time, attendant, position, name, phone, mobile, email, card, keyId, state, notes};
}

bool _AgendaEditorState::hasUnsavedChanges() const
{
    return values() != _opened;
}

QString _AgendaEditorState::title() const
{
    return isNew() ? u"Nova marcação"_s : u"Marcação"_s;
}

QString _AgendaEditorState::agendaKey() const
{
    const QString key = fieldOf(_appointment, u"Agenda"_s).value_or(QString());
    return key.isEmpty() ? u"0"_s : key;
}

QString _AgendaEditorState::initialTime(const std::optional<QString> &stored, const QDateTime &slot)
{
    // A slot in the hour of midnight, such as a day without a time, opens at 08:00; a slot at
    // 14:30 keeps its time.
    if (!stored)
        return slot.time().hour() != 0 ? slot.time().toString(u"HH:mm"_s) : u"08:00"_s;
    // Stored times come as 9:00, 09:00 or 09:00:00; all of them mean nine o'clock.
    const QString text = stored->trimmed();
    for (const QString &format : {u"H:mm"_s, u"HH:mm"_s, u"H:mm:ss"_s, u"HH:mm:ss"_s}) {
        const QTime read = QTime::fromString(text, format);
        if (read.isValid())
            return read.toString(u"HH:mm"_s);
    }
    return u"08:00"_s;
}

// Gives numeric codes one spelling: "007" and "+7" become "7", "-0" becomes "0". Other text is
// only trimmed, so "A 01" stays as it is, and a missing or blank value gives the fallback.
QString _AgendaEditorState::code(const std::optional<QString> &value, const QString &fallback)
{
    static const QRegularExpression whole(u"^[+-]?[0-9]+$"_s);
    if (!value)
        return fallback;
    QString compact = *value;
    compact.remove(QRegularExpression(u"\\s"_s));
    if (whole.match(compact).hasMatch()) {
        const bool negative = compact.startsWith(u'-');
        // The match guarantees at least one digit, so front() has a character to read; a sign is
        // skipped here and only a minus is put back.
        QString digits = compact.mid(compact.front().isDigit() ? 0 : 1);
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        return (negative && digits != "0"_L1 ? u"-"_s : QString()) + digits;
    }
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// A zero code wins wherever it stands in the lookups: codes 3, 00, 5 give "0", while 3, 5 give
// "3". No rows of the kind, or a blank first code, also give "0".
QString _AgendaEditorState::firstCode(const QString &kind) const
{
    std::optional<QString> first;
    for (const VelmoraRow &row : _lookups) {
        if (row.value(u"Kind") != kind)
            continue;
        const QString normal = code(fieldOf(row, u"Code"_s), QString());
        if (normal == "0"_L1)
            return u"0"_s;
        if (!first)
            first = normal;
    }
    if (!first)
        return u"0"_s;
    return first->isEmpty() ? u"0"_s : *first;
}

QList<_AgendaEditorState::Item> _AgendaEditorState::choice(const QString &kind, const QString &value) const
{
    QList<Item> items;
    QStringList seen;
    for (const VelmoraRow &row : _lookups) {
        if (row.value(u"Kind") != kind)
            continue;
        const QString normal = code(fieldOf(row, u"Code"_s), QString());
        // Compared after normalising, so "01" and "1" make one entry and the first description is
        // kept.
        if (seen.contains(normal))
            continue;
        seen.append(normal);
        items.append({normal, row.value(u"Description")});
    }
    // A value the lookups don't know is still offered, with its code as label, so the current
    // selection can be shown.
    if (!seen.contains(value))
        items.prepend({value, value});
    return items;
}

QStringList _AgendaEditorState::hourChoices() const
{
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        for (int m : {0, 30})
            hours.append(u"%1:%2"_s.arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')));
    if (!hours.contains(time)) {
        hours.append(time);
        // Text order equals time order because hours and minutes have two digits: 09:15 lands
        // between 09:00 and 09:30.
        hours.sort();
    }
    return hours;
}

QCoro::Task<bool> _AgendaEditorState::save()
{
    if (name.trimmed().isEmpty() || !debtParseDate(date)) {
        error = vlTr(u"Indique o nome e uma data válida."_s);
        Q_EMIT changed();
        co_return false;
    }
    saving = true;
    error.reset();
    Q_EMIT changed();
    // The editor can be destroyed while the request runs; this guard lets the coroutine notice it
    // before touching members again.
    QPointer<_AgendaEditorState> self(this);
    bool unconfirmed = false;
    try {
        if (!_service)
            throw VelmoraException::connection();
        VelmoraFields fields{{u"Data_Agenda"_s, date}, {u"Hora_Agenda"_s, time}, {u"Atendente"_s, attendant},
                             {u"Posicao"_s, position}, {u"Nome"_s, name},        {u"Telefone"_s, phone},
                             {u"Telemovel"_s, mobile}, {u"eMail"_s, email},      {u"Cartao_Cliente"_s, card},
                             {u"Chave"_s, keyId},      {u"Estado"_s, state},     {u"Observacoes"_s, notes}};
        VelmoraExecuteOptions options;
        if (_appointment) {
            fields.appendNew(u"Data"_s, fieldOf(_appointment, u"Data"_s).value_or(QString()));
            options = options.withQuery(fieldOf(_appointment, u"Agenda"_s).value_or(QString()));
        }
        auto writing = _service->execute(_session, isNew() ? u"Agenda.Create"_s : u"Agenda.Update"_s,
                                         options.withFields(std::move(fields)).withEmptyFields().asWrite());
        const VelmoraRows rows = co_await std::move(writing);
        // An empty reply is tested before first() is read, and anything but "1" counts as not
        // confirmed.
        if (rows.isEmpty() || rows.first().value(u"Confirmado") != "1"_L1) {
            unconfirmed = true;
            throw VelmoraException(notConfirmedText, QString(VelmoraErrorCode::ServiceError));
        }
        co_return true;
    } catch (...) {
        if (!self)
            co_return false;
        // The unconfirmed message already tells the user to look at the agenda first.
        self->error =
            VelmoraErrorText::forDisplay(std::current_exception()) + (unconfirmed ? QString() : vlTr(repeatSuffix));
        self->saving = false;
        Q_EMIT self->changed();
    }
    co_return false;
}
