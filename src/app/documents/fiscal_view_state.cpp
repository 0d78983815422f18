/*
 * Drives the fiscal view: holds the filters, results, selection and message, and runs the server
 * actions that change them. Each action sets the busy flag, waits for the service, stores rows or
 * a message and then drops the flag, and that last step emits the change signal that shows the
 * outcome. Changing a filter empties the results and raises a generation number, by which a search
 * recognises that its reply is out of date. Since the object may be destroyed during a wait, the
 * actions hold a guarded pointer to it and test it before touching members again.
 */
#include "documents/fiscal_view_state.h"

#include "documents/fiscal_texts.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
const QString kDateFormat = u"yyyy-MM-dd"_s;
// Must match its key in the table of fiscalText letter for letter, or the message stays Portuguese
// in every language the catalogue does not cover.
const QString kConfigurationText = u"A configuração fiscal deste servidor está incompleta."_s;

// Built outside the coroutines: a braced list inside a co_await expression trips the compiler.
VelmoraFields oneField(const QString &name, const QString &value)
{
    VelmoraFields fields;
    fields.insert(name, value);
    return fields;
}
} // namespace

VelmoraFields FiscalViewState::_filters() const
{
    VelmoraFields fields;
    fields.insert(u"Entidade"_s, _entity);
    fields.insert(u"Inicio"_s, _startDate.trimmed());
    fields.insert(u"Fim"_s, _endDate.trimmed());
    return fields;
}

FiscalViewState::FiscalViewState(VelmoraService *service, VelmoraSession session, RecordAction openRecord,
                                 RecordAction openSelection, QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)), _openRecord(std::move(openRecord)),
      _openSelection(std::move(openSelection))
{
    // The clock is read once so both dates come from the same instant: opened on 2024-05-10 at
    // 09:00, the period runs from 2024-05-09 to 2024-05-10.
    const QDateTime now = VlClock::current().now();
    _startDate = now.addSecs(-86400).date().toString(kDateFormat);
    _endDate = now.date().toString(kDateFormat);
}

// The flows set _rows or _messageText just before calling this with false, and rely on its signal
// to have them shown.
void FiscalViewState::setBusy(bool busy)
{
    _busy = busy;
    Q_EMIT changed();
}

// Raising the generation makes a search still waiting discard its reply. The busy flag is left
// alone, so that search keeps blocking new actions until its answer arrives.
void FiscalViewState::_clear()
{
    ++_generation;
    _rows.clear();
    _selected.clear();
    _messageText.reset();
    Q_EMIT changed();
}

// An empty code is stored as "0", the same value the field starts with; _prepare leaves rows with
// that code out of the entity list.
void FiscalViewState::setEntity(const QString &code)
{
    _entity = code.isEmpty() ? u"0"_s : code;
    _clear();
}

void FiscalViewState::setStartDate(const QString &text)
{
    _startDate = text;
    _clear();
}

void FiscalViewState::setEndDate(const QString &text)
{
    _endDate = text;
    _clear();
}

bool FiscalViewState::isSelected(const VelmoraRow &row) const
{
    const QString number = fiscalDocument(row);
    return !number.isEmpty() && _selected.contains(number);
}

// Numbers are kept in the order they were picked, each once, and _selectionAction sends them in
// that order. A row without a number cannot be selected.
void FiscalViewState::toggle(const VelmoraRow &row)
{
    const QString number = fiscalDocument(row);
    if (_busy || number.isEmpty())
        return;
    if (!_selected.removeOne(number))
        _selected.append(number);
    Q_EMIT changed();
}

// The pattern fixes the digits and their padding, and QDate then rejects days that do not exist:
// "2024-02-30" has the right shape but is invalid.
bool FiscalViewState::isDate(const QString &text)
{
    static const QRegularExpression shape(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
    return shape.match(text).hasMatch() && QDate::fromString(text, kDateFormat).isValid();
}

bool FiscalViewState::validate()
{
    // Comparing texts gives date order because yyyy-MM-dd is zero-padded with the year first. A
    // start after the end marks both fields, while equal dates pass.
    const bool ordered = _startDate <= _endDate;
    const QString invalid = VelmoraErrorText::localize(u"Data inválida."_s);
    _startError = isDate(_startDate) && ordered ? QString() : invalid;
    _endError = isDate(_endDate) && ordered ? QString() : invalid;
    Q_EMIT changed();
    return _startError.isEmpty() && _endError.isEmpty();
}

QString FiscalViewState::_t(const QString &text) const
{
    return fiscalText(text, _session.uiLanguageCode());
}

// Rethrows the stored exception to learn its type. Two server codes are replaced by the
// configuration text in the session's language; everything else, including a null pointer, gets
// the general wording.
QString FiscalViewState::_message(std::exception_ptr error) const
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const VelmoraException &e) {
        const QString text = e.text().trimmed();
        if (text == u"OFFICIAL_UNAVAILABLE"_s || text == u"PRINT_CONFIGURATION"_s)
            return _t(kConfigurationText);
        return VelmoraErrorText::forDisplay(e);
    } catch (...) {
    }
    return VelmoraErrorText::forDisplay(error);
}

// A missing service is reported by an exception, which reaches the caller where it awaits this
// task, inside its try block.
QCoro::Task<VelmoraRows> FiscalViewState::_call(QString action, VelmoraFields fields, bool write)
{
    if (!_service)
        throw VelmoraException::connection();
    auto options = VelmoraExecuteOptions().withFields(fields).asWrite(write);
    auto sending = _service->execute(_session, std::move(action), std::move(options));
    co_return co_await std::move(sending);
}

// Entities are listed once per code: a repeated code keeps its first position but takes the later
// row, so A, B, A gives the second A followed by B. Blank codes and "0" are skipped. On failure
// the previous list stays and the message is set.
QCoro::Task<> FiscalViewState::_prepare()
{
    QPointer<FiscalViewState> self(this);
    setBusy(true);
    try {
        const VelmoraRows reply = co_await _call(u"Fiscal.Entity.Query"_s);
        if (!self)
            co_return;
        VelmoraRows collected;
        QStringList codes;
        for (const VelmoraRow &row : reply) {
            const QString code = row.value(u"Entidade"_s).trimmed();
            if (code.isEmpty() || code == u"0"_s)
                continue;
            const qsizetype at = codes.indexOf(code);
            if (at >= 0) {
                collected[at] = row;
            } else {
                codes.append(code);
                collected.append(row);
            }
        }
        _entityRows = collected;
    } catch (...) {
        if (self)
            _messageText = _message(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Refuses to start while another action runs or the dates are invalid; in both cases the rows
// already shown remain.
QCoro::Task<> FiscalViewState::search()
{
    if (_busy || !validate())
        co_return;
    QPointer<FiscalViewState> self(this);
    _clear();
    // Taken after _clear, which has just raised the number. Read any earlier, it would never match
    // and every reply would be dropped.
    const int generation = _generation;
    setBusy(true);
    try {
        VelmoraRows reply = co_await _call(u"Fiscal.Query"_s, _filters());
        // A filter changed during the wait has raised the generation, so neither these rows nor a
        // late error may appear under the new filters. The busy flag is still released below.
        if (self && _generation == generation)
            _rows = std::move(reply);
    } catch (...) {
        if (self && _generation == generation)
            _messageText = _message(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// The row is taken by value because the results it came from may be replaced while the report is
// open.
QCoro::Task<> FiscalViewState::_preview(VelmoraRow row)
{
    if (_busy || fiscalDocument(row).isEmpty())
        co_return;
    QPointer<FiscalViewState> self(this);
    _messageText.reset();
    setBusy(true);
    try {
        if (_openRecord)
            co_await _openRecord(row);
    } catch (...) {
        if (self)
            _messageText = _message(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Mails the selected records or prepares their print. Both send the same joined list and treat an
// empty reply as a failure; only a print then opens the reports.
QCoro::Task<> FiscalViewState::_selectionAction(bool email)
{
    if (_busy || _selected.isEmpty())
        co_return;
    QPointer<FiscalViewState> self(this);
    _messageText.reset();
    setBusy(true);
    // Joined before the wait, for example "1001,1002", so the request and the prepared row name
    // the same records even if a filter change empties the selection meanwhile.
    const QString documents = _selected.join(u',');
    try {
        const QString action = email ? u"Fiscal.Email.Select"_s : u"Fiscal.Print.Prepare"_s;
        // The mail goes out: a write; preparing a print changes nothing.
        auto calling = _call(action, oneField(u"Documentos"_s, documents), email);
        const VelmoraRows reply = co_await std::move(calling);
        if (!self)
            co_return;
        if (reply.isEmpty())
            throw VelmoraException(u"O servidor não respondeu."_s, QString(VelmoraErrorCode::ServiceError));
        if (!email && _openSelection) {
            VelmoraRow prepared = reply.first();
            // The reply's first row describes the print; adding Documentos tells the opener which
            // records it covers.
            prepared.insert(u"Documentos"_s, documents);
            co_await _openSelection(prepared);
        }
    } catch (...) {
        if (self)
            _messageText = _message(std::current_exception());
    }
    if (!self)
        co_return;
    // The flag must drop before the new search, which returns at once while busy. That search runs
    // only after a mail without an error, and clears the selection.
    setBusy(false);
    if (email && !_messageText)
        co_await search();
}
