// The save of the document form's state: the request, the checks of the view shown, the save,
// the document commands and the A4 print.
#include "documents/document_form_state.h"

#include "documents/document_form_state_parts.h"
#include "documents/document_form_values.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace DocumentFormStateParts;
namespace V = VlDocumentValues;

// Builds the fields sent with a save, a payment, a close and the other document commands. Every
// text is trimmed, then some are repeated under a second key, such as Tipo also as Tipo_Documento.
// The work is done on a local copy, so the form keeps the text as typed.
VelmoraFields VlDocumentFormState::_values() const
{
    VelmoraFields values;
    values.reserve(_fields.size() + 6);
    for (const auto &entry : _fields)
        values.appendNew(entry.first, entry.second.trimmed());
    // Turns a decimal comma into a point: "2,5" goes out as "2.5". The discounts get the point
    // under their second key while DescontoGeral1 and DescontoGeral2 keep the typed mark; weights
    // and volumes are rewritten under their own key.
    const auto pointed = [&values](const QString &key) { return values.value(key).replace(u',', u'.'); };
    values.insert(u"Tipo_Documento"_s, values.value(u"Tipo"_s));
    values.insert(u"Data_Documento"_s, values.value(u"Data"_s));
    values.insert(u"Codigo_Morada"_s, values.value(u"Morada"_s));
    values.insert(u"Referencia_Externa"_s, values.value(u"Referencia"_s));
    values.insert(u"Desconto_Geral1"_s, pointed(u"DescontoGeral1"_s));
    values.insert(u"Desconto_Geral2"_s, pointed(u"DescontoGeral2"_s));
    for (const QString &key : {u"Peso_Liquido"_s, u"Peso_Bruto"_s, u"Volumes"_s})
        values.insert(key, pointed(key));
    return values;
}

// Flattens the lines into the same map as the header, with the line number as a suffix: the Preco
// of the second line becomes Preco_2. The number is the position in _lines counted from 1, not the
// line's own Linha value, and Total_Linhas tells how many to expect.
VelmoraFields VlDocumentFormState::_saveRequest() const
{
    VelmoraFields request = _values();
    request.insert(u"Total_Linhas"_s, QString::number(_lines.size()));
    for (qsizetype i = 0; i < _lines.size(); ++i)
        for (const auto &entry : _lines.at(i))
            request.insert(entry.first + u'_' + QString::number(i + 1), entry.second);
    return request;
}

// Starts from an empty error map each time and checks just the fields of the view shown, so a
// mistake on another tab does not block a save here. The document lines are not checked.
bool VlDocumentFormState::validate()
{
    _fieldErrors.clear();
    // An entry is made only when there is a message, so an empty map means the view is valid.
    const auto check = [this](const QString &key, std::optional<QString> message) {
        if (message)
            _fieldErrors.insert(key, *message);
    };
    const auto date = [&](const QString &key, bool required) {
        check(key, V::dateError(_fields.value(key), required));
    };
    const auto time = [&](const QString &key) { check(key, V::timeError(_fields.value(key))); };
    // The creation body shows the required date; an existing document's header shows both dates
    // (read-only on the main view, yet checked).
    date(u"Data"_s, _args.isNew);
    if (!_args.isNew)
        date(u"Data_Vencimento"_s, true);
    // A complementary tab shows the departure and delivery panel under its own panel.
    if (!_args.isNew && _tabKey != 0) {
        date(u"Data_Carga"_s, false);
        time(u"Hora_Carga"_s);
        date(u"Data_Entrega"_s, false);
        time(u"Hora_Entrega"_s);
        // On these tabs the extra date may stay blank, but once filled it has to be a real date.
        if (_tabKey == kPaymentsTab)
            date(u"Pagamento_Data"_s, false);
        if (_tabKey == kDuplicatesTab)
            date(u"Duplicata_Inicio"_s, false);
    }
    // Sent on success too, so that messages from an earlier check disappear from the view.
    Q_EMIT changed();
    return _fieldErrors.isEmpty();
}

// Sends the whole form, takes over the answer and reads the document again. The checks run last in
// the condition: while the form is busy or an existing document is locked, the field messages stay
// as they are.
QCoro::Task<> VlDocumentFormState::_save()
{
    if (_busy || (!_args.isNew && locked()) || !validate())
        co_return;
    // The form can be destroyed during any wait below. After each co_await, self has to be tested
    // before a member is touched.
    QPointer<VlDocumentFormState> self(this);
    const bool wasNew = _args.isNew;
    _errorText.reset();
    setBusy(true);
    try {
        const VelmoraFields request = _saveRequest();
        auto saving = _args.save(request);
        // A new document whose answer names no number goes on below like an existing one. When a
        // number did come, this return leaves the form busy, which keeps a second save from
        // creating the document twice.
        const VlRow answer = co_await std::move(saving);
        // A created document reopens as its own form; this one is done.
        if (!self || (wasNew && !vlFirstText(answer, {u"Documento"_s, u"Numero"_s, u"Codigo"_s}).isEmpty()))
            co_return;
        // Settles the edits with the request that was sent, not with the fields as they stand now,
        // which may have changed during the wait.
        settleEdits(request);
        _applyServerValues(answer);
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
        // The form shows what the server now holds; a saved document also says so, briefly.
        if (self && !wasNew && !_errorText)
            Q_EMIT notice(vlTr(u"Documento gravado."_s));
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Runs one command on a document that already has a number. A locked document still accepts the
// commands that changesDocument does not count as changes. Payment and close need their own
// confirmation in the reply; other commands are simply followed by a reload. The action is taken
// by value because the coroutine outlives the caller's argument.
QCoro::Task<> VlDocumentFormState::_documentAction(QString action)
{
    const QString number = documentNumber();
    if (number.isEmpty() || _busy || (locked() && changesDocument(action)))
        co_return;
    const bool payment = action == u"Document.Payment.Save"_s;
    const bool close = action == u"Document.Close"_s;
    if (payment) {
        // Set while it is unknown whether a payment was recorded. This method clears it only after
        // the server's confirmation, so after a failure a second click cannot pay twice.
        if (_paymentPending)
            co_return;
        static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
        const QString date = _fields.value(u"Pagamento_Data"_s).trimmed();
        const QString amount = _fields.value(u"Pagamento_Valor"_s).trimmed().replace(u',', u'.');
        static const QRegularExpression amountShape(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
        // The shape alone would accept 30 February, hence the isValid test. An amount may be
        // negative, but "0,00" is refused, and the shape is tested before V::number reads the
        // text.
        const bool valid = shape.match(date).hasMatch() && QDate::fromString(date, u"yyyy-MM-dd"_s).isValid() &&
                           amountShape.match(amount).hasMatch() && V::number(amount) != 0 &&
                           !_fields.value(u"Pagamento_Forma"_s).trimmed().isEmpty() &&
                           _fields.value(u"Pagamento_Numero_Deposito"_s).trimmed().size() <= 50;
        if (!valid) {
            setError(vlTrNoop(u"Preencha a data, a forma e um valor de pagamento válido."_s));
            co_return;
        }
        _paymentPending = true;
    }
    // Closing sends every field of the form, so it has to pass the same checks as a save.
    if (close && !validate())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields = _values();
        fields.insert(u"Documento"_s, number);
        auto sending = _args.write(action, number, fields);
        const VlRows reply = co_await std::move(sending);
        if (!self)
            co_return;
        // A reply without an error is not enough: one row must carry Gravado "1" and this
        // document's number. Otherwise the payments are read again first, so that the list is
        // fresh when the message asks the user to consult it.
        if (payment) {
            bool saved = false;
            for (const VlRow &row : reply)
                saved = saved || (row.value(u"Gravado"_s) == u"1"_s && row.value(u"Documento"_s) == number);
            if (!saved) {
                auto rereading = _loadPayments();
                co_await std::move(rereading);
                throw serviceError(
                    u"A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir."_s);
            }
            // Cleared before the payments are read again: if that reading throws, the payment
            // itself is known to be recorded and the warning against repeating it is left out.
            // Date and method stay filled in.
            _paymentPending = false;
            _fields.insert(u"Pagamento_Valor"_s, QString());
            _fields.insert(u"Pagamento_Numero_Deposito"_s, QString());
            auto rereading = _loadPayments();
            co_await std::move(rereading);
            if (!self)
                co_return;
        }
        if (close) {
            bool closed = false;
            for (const VlRow &row : reply)
                closed = closed || (row.value(u"Documento"_s) == number && V::flag(row.value(u"Fechado"_s)));
            if (!closed)
                throw serviceError(u"O servidor não confirmou o fecho do documento."_s);
            // The close carried every field: the server holds them now.
            settleEdits(fields);
        }
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
        if (!self)
            co_return;
        // The state is set after the reload, so the form shows the document as closed whatever the
        // reload brought. If the print cannot be shown, the form stays open with the error.
        if (close) {
            _fields.insert(u"Estado"_s, u"Fechado"_s);
            Q_EMIT changed();
            auto printing = _printDocument();
            const bool shown = co_await std::move(printing);
            if (!self)
                co_return;
            if (shown) {
                // Closing removes this form: nothing of it may be touched afterwards.
                const auto leave = _args.close;
                // Called through a copy, as _args goes away with the form. The return also skips
                // setBusy below.
                if (leave)
                    leave();
                co_return;
            }
        }
        if (payment) {
            auto rereading = _loadPayments();
            co_await std::move(rereading);
        }
    } catch (...) {
        // The context is started without waiting for it, since C++ allows no co_await inside a
        // catch block. A payment still pending gets the warning added to its message.
        if (self) {
            if (close)
                (void)_loadDocumentContext();
            const QString text = VelmoraErrorText::forDisplay(std::current_exception());
            if (_paymentPending)
                setError(vlSourceText(u"{p0} Não repita o pagamento sem consultar os movimentos gravados."_s,
                                      {{u"p0"_s, text}}));
            else
                setError(text);
        }
    }
    if (self)
        setBusy(false);
}

// Gives true once the preview has been shown and false otherwise. Errors are put on the form
// instead of thrown, so a failed print does not make the caller report a completed close as
// failed.
QCoro::Task<bool> VlDocumentFormState::_printDocument()
{
    QPointer<VlDocumentFormState> self(this);
    const QString number = documentNumber();
    try {
        auto reading = _args.query(u"Document.Print.Query"_s, number);
        const VlRows rows = co_await std::move(reading);
        if (rows.isEmpty())
            throw serviceError(u"O servidor não devolveu o relatório A4."_s);
        if (!self)
            co_return false;
        if (!_printPreview)
            throw serviceError(u"O servidor não devolveu o relatório A4."_s);
        // Number and callbacks are captured by value, so the preview can query and send mail
        // without going through the form.
        const VlFormExecute write = _args.write;
        PreviewSender send = [number, write](QString address) -> QCoro::Task<> {
            DocumentExecute forward = [write](QString action, QString query, VelmoraFields fields) {
                return write(std::move(action), std::move(query), std::move(fields));
            };
            auto sending = sendDocumentEmail(number, forward, address);
            co_await std::move(sending);
        };
        DocumentQuery query = [q = _args.query](QString action, QString text) { return q(action, text); };
        auto showing = _printPreview(rows.first(), query, send);
        co_await std::move(showing);
        co_return true;
    } catch (...) {
        if (self)
            setError(vlSourceText(u"Não foi possível abrir a impressão A4: {p0}"_s,
                                  {{u"p0"_s, VelmoraErrorText::forDisplay(std::current_exception())}}));
    }
    co_return false;
}
