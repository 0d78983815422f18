// The header of the document form's state: the customer context, the series of a type and the
// "Hoje" dates.
#include "documents/document_form_state.h"

#include "documents/debt_selection.h"
#include "documents/document_form_state_parts.h"
#include "documents/document_form_values.h"
#include "foundation/localisation/velmora_error_text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace DocumentFormStateParts;
namespace V = VlDocumentValues;

namespace {

// A context debt is a plain number with a decimal point (the server's own writing).
bool plainDecimal(const QString &text)
{
    // Digits are needed on at least one side of the point: "12", "12.", ".5" and "-3.20" pass,
    // while "1.234,56", "." and an empty text do not.
    static const QRegularExpression shape(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    return shape.match(text.trimmed()).hasMatch();
}

} // namespace

// Replaces the context as a whole: the old rows go before the request starts, so figures of an
// earlier series are not shown while the new ones are on their way.
QCoro::Task<> VlDocumentFormState::_loadDocumentContext()
{
    const QString number = documentNumber();
    if (number.isEmpty())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    const QString series = _fields.value(u"Serie"_s).trimmed();
    // Each call takes the next number, and a reply or failure is used only if its number is still
    // the latest. If request 2 starts while 1 is pending, a late answer to 1 is dropped.
    const int request = ++_contextRequest;
    _contextRows.clear();
    _contextError.reset();
    Q_EMIT changed();
    try {
        VelmoraFields fields;
        if (!series.isEmpty())
            fields.insert(u"Serie"_s, series);
        auto reading = _args.execute(u"Document.Context.Read"_s, number, fields);
        const VlRows reply = co_await std::move(reading);
        if (!self || _contextRequest != request)
            co_return;
        VlRows accepted;
        bool sound = true;
        for (const VlRow &row : reply) {
            // Rows of another document, or without a debt column, are passed over before the
            // soundness check, so a malformed value in them does no harm.
            if (row.value(u"Documento"_s) != number || !row.contains(u"Cliente_Valor_Divida"_s))
                continue;
            if (!series.isEmpty() && row.value(u"Serie"_s).trimmed().toLower() != series.toLower())
                continue;
            const QString last = row.value(u"Ultimo_Documento_Data"_s).trimmed();
            // One unreadable debt or date among the matching rows rejects the whole reply, rather
            // than showing part of it. An empty last date is allowed.
            sound = sound && plainDecimal(row.value(u"Cliente_Valor_Divida"_s)) &&
                    (last.isEmpty() || debtParseDate(last).has_value());
            accepted.append(row);
        }
        if (accepted.isEmpty() || !sound)
            throw serviceError(u"NOT_CONFIRMED"_s);
        _contextRows = accepted;
        Q_EMIT changed();
    } catch (...) {
        if (self && _contextRequest == request) {
            _contextError = VelmoraErrorText::forDisplay(std::current_exception());
            Q_EMIT changed();
        }
    }
}

// A failing lookup is not caught here; it reaches whoever awaits this method, with the series list
// and the field unchanged.
QCoro::Task<> VlDocumentFormState::_reloadSeriesForType()
{
    QPointer<VlDocumentFormState> self(this);
    const QString before = _fields.value(u"Serie"_s).trimmed();
    auto reading = _args.query(u"Lookup.DocumentSeries"_s, _fields.value(u"Tipo"_s).trimmed());
    const VlRows rows = co_await std::move(reading);
    if (!self)
        co_return;
    _lookups.series = V::parseLookup(rows, {u"Serie"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s});
    bool kept = false;
    for (const VlLookupValue &option : std::as_const(_lookups.series))
        kept = kept || (!before.isEmpty() && option.code.toLower() == before.toLower());
    // The previous series stays, in its own spelling, if the new list has it in any case: "a"
    // survives when "A" is offered. Otherwise the first offered series is taken, and an empty list
    // leaves the field alone.
    if (kept)
        _fields.insert(u"Serie"_s, before);
    else if (!_lookups.series.isEmpty())
        _fields.insert(u"Serie"_s, _lookups.series.first().code);
    Q_EMIT changed();
    // Read again only when the series really changed. The task is not awaited, as it reports a
    // failed read through _contextError itself.
    if (_fields.value(u"Serie"_s).trimmed() != before)
        (void)_loadDocumentContext();
}

// Looks at the state in the live fields and at the flags of the row the form was opened with;
// either one alone can forbid the change.
bool VlDocumentFormState::_canSetDocumentToday() const
{
    if (_args.isNew || _tabKey == 0)
        return false;
    const QString state = _fields.value(u"Estado"_s).trimmed().toLower();
    if (state == u"fechado"_s || state == u"anulado"_s)
        return false;
    return !V::flag(_args.row.value(u"Fechado"_s)) && !V::flag(_args.row.value(u"Anulado"_s));
}

QCoro::Task<> VlDocumentFormState::_setDocumentToday()
{
    if (_busy || !_canSetDocumentToday())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    // These four values are remembered for comparison after the wait. If the user types another
    // due date meanwhile, neither date is overwritten.
    const QString customer = _fields.value(u"Entidade"_s).trimmed();
    const QString number = _fields.value(u"Documento"_s);
    const QString date = _fields.value(u"Data"_s);
    const QString due = _fields.value(u"Data_Vencimento"_s);
    _errorText.reset();
    setBusy(true);
    try {
        auto asking = V::customerDocumentToday(customer, _args.execute);
        const auto answer = co_await std::move(asking);
        if (!self)
            co_return;
        // Anything it depends on that changed meanwhile drops the answer.
        if (_canSetDocumentToday() && _fields.value(u"Entidade"_s).trimmed() == customer &&
            _fields.value(u"Documento"_s) == number && _fields.value(u"Data"_s) == date &&
            _fields.value(u"Data_Vencimento"_s) == due) {
            edit(u"Data"_s, answer.first);
            edit(u"Data_Vencimento"_s, answer.second);
        }
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}
