/*
 * Runs the receipt dialog: loads lookups and payments, adds payments, and creates the receipt,
 * announcing state through changed(). load() has to succeed before add() or finish() do anything,
 * and _busy keeps these two from overlapping. After each wait the flows check a QPointer and
 * _closed before touching members, because the dialog may have gone meanwhile. Payments are read
 * back from the server after an addition instead of being summed locally, and creation compares
 * the documents listed before and after it.
 */
#include "documents/debt_receipt_dialog_state.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kWarning =
    u"{p0}\nNão repita o recebimento sem consultar os documentos e confirmar se o recibo foi criado."_s;

bool confirmed(const VelmoraRows &rows, const QString &key)
{
    return std::any_of(rows.cbegin(), rows.cend(), [&key](const VelmoraRow &row) { return row.value(key) == u"1"_s; });
}

// Accepts a positive whole number: "12" passes, while "", "0", "-3" and "12a" do not. The plus
// sign needs its own test because toLongLong would read "+12" as 12.
bool isDocument(const VelmoraRow &row)
{
    const QString number = row.value(u"Documento").trimmed();
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    return ok && value > 0 && !number.startsWith(u'+');
}
} // namespace

DebtReceiptDialogState::DebtReceiptDialogState(VelmoraService *service, VelmoraSession session,
                                               DebtReceiptRequest request, RowAction printRow, QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)), _request(std::move(request)),
      _printRow(std::move(printRow))
{
    const QString today = VlClock::current().today().toString(u"yyyy-MM-dd"_s);
    _texts.insert(u"Data_Documento"_s, today);
    _texts.insert(u"Data_Pagamento"_s, today);
    _texts.insert(u"Valor"_s, debtMoney(_request.total));
}

void DebtReceiptDialogState::setBusy(bool busy)
{
    _busy = busy;
    Q_EMIT changed();
}

VelmoraRows DebtReceiptDialogState::lookup(const QString &kind) const
{
    VelmoraRows rows;
    // Series rows are also matched to the chosen document type, so _documentType must be set
    // before asking for them.
    for (const VelmoraRow &row : _lookupRows)
        if (row.value(u"Kind") == kind && (kind != u"Series"_s || row.value(u"Tipo_Documento") == _documentType))
            rows.append(row);
    return rows;
}

void DebtReceiptDialogState::setDocumentType(const QString &code)
{
    if (_busy)
        return;
    _documentType = code;
    // The old series belongs to the previous type and must not be sent with the new one.
    _series.clear();
    Q_EMIT changed();
}

void DebtReceiptDialogState::setSeries(const QString &code)
{
    if (!_busy) {
        _series = code;
        Q_EMIT changed();
    }
}

void DebtReceiptDialogState::setPaymentType(const QString &code)
{
    if (!_busy) {
        _paymentType = code;
        Q_EMIT changed();
    }
}

void DebtReceiptDialogState::setAccount(const QString &code)
{
    if (!_busy) {
        _account = code;
        Q_EMIT changed();
    }
}

// Works in whole cents: a total of 10000 with payments of 4000 and 2500 leaves 3500. The result is
// negative when payments exceed the total, and then neither canAdd() nor showsFinish() holds.
mpz_class DebtReceiptDialogState::remaining() const
{
    mpz_class paid = 0;
    for (const VelmoraRow &row : _paymentRows) {
        try {
            paid += debtCents(row.value(u"Valor", u"0"_s));
        } catch (const VlFormatException &) {
            // A payment the server wrote unreadably counts as nothing: never as a number guessed.
        }
    }
    return _request.total - paid;
}

QCoro::Task<VelmoraRows> DebtReceiptDialogState::call(QString action, VelmoraFields fields, bool write)
{
    // The QPointer turns null when the service is destroyed; the caller then sees a connection
    // failure when it awaits the task.
    if (!_service)
        throw VelmoraException::connection();
    VelmoraFields trimmed;
    for (const QString &key : fields.keys())
        trimmed.insert(key, fields.value(key).trimmed());
    auto options = VelmoraExecuteOptions().withFields(trimmed).asWrite(write);
    auto sending = _service->execute(_session, std::move(action), std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<VelmoraRows> DebtReceiptDialogState::write(QString action, VelmoraFields fields)
{
    return call(std::move(action), std::move(fields), true);
}

QCoro::Task<> DebtReceiptDialogState::load()
{
    QPointer<DebtReceiptDialogState> self(this);
    _busy = true;
    _loaded = false;
    Q_EMIT changed();
    try {
        // Both requests start before either is awaited, so they run side by side. Each is awaited
        // in its own try block so that a failed lookup does not abandon the payments request; if
        // both fail, the lookup error is the one shown.
        auto lookups = call(u"DebtReceipt.Lookup"_s);
        auto payments = call(u"DebtReceipt.Payment.Query"_s);
        std::exception_ptr error;
        VelmoraRows lookupRows;
        VelmoraRows paymentRows;
        try {
            lookupRows = co_await std::move(lookups);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            paymentRows = co_await std::move(payments);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
        if (!self || _closed)
            co_return;
        _lookupRows = lookupRows;
        _paymentRows = paymentRows;
        // The first Type row becomes the default. This has to come before the series lookup, which
        // filters by _documentType.
        for (const VelmoraRow &row : std::as_const(_lookupRows))
            if (row.value(u"Kind") == u"Type"_s) {
                _documentType = row.value(u"Codigo");
                break;
            }
        const VelmoraRows series = lookup(u"Series"_s);
        _series = series.isEmpty() ? QString() : series.first().value(u"Codigo");
        _loaded = true;
    } catch (...) {
        if (!self || _closed)
            co_return;
        // _loaded stays false here, so add() and finish() remain refused after a failed load.
        _message = VelmoraErrorText::forDisplay(std::current_exception());
    }
    setBusy(false);
}

// Recovers after a failed add(), which has already cleared _loaded and set _busy. Success sets
// _loaded again and leaves the message of the failed addition in place; failure replaces that
// message and keeps the dialog unable to add or finish.
QCoro::Task<> DebtReceiptDialogState::rereadPayments()
{
    QPointer<DebtReceiptDialogState> self(this);
    try {
        VelmoraRows rows = co_await call(u"DebtReceipt.Payment.Query"_s);
        if (!self || _closed)
            co_return;
        _paymentRows = std::move(rows);
        _loaded = true;
        _texts.insert(u"Valor"_s, debtMoney(remaining()));
    } catch (...) {
        if (!self || _closed)
            co_return;
        _message = vlTr(u"Não foi possível confirmar os pagamentos. Feche e consulte antes de repetir."_s);
    }
}

QCoro::Task<> DebtReceiptDialogState::add()
{
    if (!_loaded || _creationStarted || _busy)
        co_return;
    QPointer<DebtReceiptDialogState> self(this);
    std::exception_ptr error;
    try {
        const mpz_class amount = debtTypedCents(_texts.value(u"Valor"_s));
        const mpz_class left = remaining();
        // With 3500 cents left, 3500 is accepted, while 0 and 3501 are refused before anything is
        // sent. The refusal still goes through the error path below, so the payments are read
        // again.
        if (_paymentType.isEmpty() || amount <= 0 || amount > left)
            throw VlFormatException(u"Indique a forma de pagamento e um valor positivo não superior ao restante."_s);
        setBusy(true);
        VelmoraFields fields;
        fields.insert(u"Tipo_Pagamento"_s, _paymentType);
        fields.insert(u"Conta"_s, _account);
        for (const QString &key : {u"Banco"_s, u"Numero"_s, u"Numero_Deposito"_s, u"Data_Pagamento"_s})
            fields.insert(key, _texts.value(key));
        fields.insert(u"Valor"_s, debtDecimal(amount));
        // The sum already paid as this dialog knows it: a total of 10000 with 3500 left sends the
        // equivalent of 6500 cents.
        fields.insert(u"Pago_Esperado"_s, debtDecimal(_request.total - left));
        const VelmoraRows reply = co_await write(u"DebtReceipt.Payment.Add"_s, fields);
        if (!self || _closed)
            co_return;
        if (!confirmed(reply, u"Success"_s))
            throw VlFormatException(u"Não foi possível confirmar o pagamento."_s);
        // The grid and the proposed next amount come from this fresh read, not from the amount
        // just typed.
        VelmoraRows rows = co_await call(u"DebtReceipt.Payment.Query"_s);
        if (!self || _closed)
            co_return;
        _paymentRows = std::move(rows);
        _texts.insert(u"Valor"_s, debtMoney(remaining()));
        _message.reset();
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is kept and the payments
        // are read again after it.
        error = std::current_exception();
    }
    if (error) {
        if (!self || _closed)
            co_return;
        _loaded = false;
        _message = VelmoraErrorText::forDisplay(error);
        // Set again because a refused amount gets here before setBusy(true) has run.
        _busy = true;
        Q_EMIT changed();
        co_await rereadPayments();
        if (!self || _closed)
            co_return;
    }
    setBusy(false);
}

QCoro::Task<VelmoraRows> DebtReceiptDialogState::readCreated(VelmoraFields fields)
{
    const VelmoraRows reply = co_await call(u"DebtReceipt.Created.Query"_s, fields);
    // The Confirmed row tells "no documents exist" from "the question was not answered". Without
    // it an empty list could be mistaken for proof that nothing was created.
    if (!confirmed(reply, u"Confirmed"_s))
        throw VlFormatException(u"Não foi possível consultar a confirmação do recibo."_s);
    VelmoraRows documents;
    for (const VelmoraRow &row : reply)
        if (isDocument(row))
            documents.append(row);
    co_return documents;
}

QCoro::Task<> DebtReceiptDialogState::finish()
{
    if (!_loaded || _creationStarted || _busy)
        co_return;
    // The payments must match the total exactly; a shortfall and an excess are both refused.
    if (_documentType.isEmpty() || _series.isEmpty() || _paymentRows.isEmpty() || remaining() != 0) {
        _message = vlTr(u"Preencha o tipo, a série e confirme os pagamentos completos na grelha."_s);
        Q_EMIT changed();
        co_return;
    }
    QPointer<DebtReceiptDialogState> self(this);
    setBusy(true);
    // The same fields go to the read before, the creation and the read after, so the two lists can
    // be compared.
    VelmoraFields fields;
    fields.insert(u"Entidade"_s, _request.entity);
    fields.insert(u"Moeda"_s, _request.currency);
    fields.insert(u"Ver"_s, _request.view);
    fields.insert(u"Tipo_Documento"_s, _documentType);
    fields.insert(u"Serie"_s, _series);
    for (const QString &key : {u"Referencia_Externa"_s, u"Observacoes"_s, u"Data_Documento"_s})
        fields.insert(key, _texts.value(key));
    VelmoraRows fresh;
    std::exception_ptr error;
    try {
        // If this first read fails, _creationStarted is still false and finish() can be tried
        // again.
        const VelmoraRows before = co_await readCreated(fields);
        if (!self || _closed)
            co_return;
        QSet<QString> existing;
        for (const VelmoraRow &row : before)
            existing.insert(row.value(u"Documento"));
        // From here on this dialog never sends a creation again, whatever happens next.
        _creationStarted = true;
        Q_EMIT changed();
        // The reply of the creation decides nothing: the read that follows does. A refusal in the
        // server's words is kept to say why, should that read show nothing made.
        std::optional<VelmoraException> refused;
        try {
            co_await write(u"DebtReceipt.Create"_s, fields);
        } catch (const VelmoraException &e) {
            // A lost connection or a timeout does not tell whether the server did the work, so it
            // is not kept as a refusal.
            if (e.code() != VelmoraErrorCode::Connection && e.code() != VelmoraErrorCode::Timeout)
                refused = e;
        } catch (...) {
        }
        if (!self || _closed)
            co_return;
        const VelmoraRows after = co_await readCreated(fields);
        if (!self || _closed)
            co_return;
        // Suppose 101 was listed before and 101, 102 and 103 are listed now, with 6000 and 4000
        // cents on the new ones: 102 and 103 are fresh and the sum is 10000. An unreadable
        // Valor_Total is not taken as zero here, as remaining() does, but ends in the warning.
        mpz_class sum = 0;
        for (const VelmoraRow &row : after) {
            if (existing.contains(row.value(u"Documento")))
                continue;
            fresh.append(row);
            sum += debtCents(row.value(u"Valor_Total", u"0"_s));
        }
        if (fresh.isEmpty() && refused)
            throw *refused;
        // The sign is dropped because the sum may be negative while the requested total is
        // compared as a positive amount.
        if (fresh.isEmpty() || abs(sum) != _request.total)
            throw VlFormatException(u"Não foi possível confirmar a criação. Não repita sem consultar os documentos."_s);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || _closed)
        co_return;
    if (error) {
        _message =
            vlTr(kWarning, {.languageCode = std::nullopt, .values = {{u"p0"_s, VelmoraErrorText::forDisplay(error)}}});
        setBusy(false);
        co_return;
    }
    setBusy(false);
    // Copied before created() is emitted, since that signal may lead to this object being
    // destroyed. The loop below then uses nothing but locals.
    const RowAction print = _printRow;
    Q_EMIT created();
    // The previews follow one another, even once the dialog has gone.
    for (const VelmoraRow &row : std::as_const(fresh))
        if (print)
            co_await print(row);
}
