// The document form's state: its values, view state and the reads of a document and its lists.
#include "documents/document_form_state.h"

#include "documents/document_form_state_parts.h"
#include "documents/document_form_values.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_clock.h"

using namespace Qt::StringLiterals;
using namespace DocumentFormStateParts;
namespace V = VlDocumentValues;

namespace {

// One read of the lookup table: action, code keys, description keys.
struct LookupRead
{
    QString action;
    QStringList codeKeys;
    QStringList descriptionKeys;
    // The list of Lookups that receives the answer; a null pointer means the read is made but its
    // rows are not kept.
    QList<VlLookupValue> VlDocumentFormState::Lookups::*list;
};

} // namespace

// Sets the first values without any request. The order matters: the fields come first, then the
// lines, then the totals computed from them, and last Duplicata_Valor, which copies Total.
VlDocumentFormState::VlDocumentFormState(VlDocumentFormArgs args, QObject *parent)
    : QObject(parent), _args(std::move(args))
{
    const QDate today = VlClock::current().today();
    _fields.reserve(V::fieldKeys().size());
    for (const QString &key : V::fieldKeys())
        _fields.appendNew(key, V::initialValue(_args.row, key, _args.isNew, today));
    // A new document brings its lines in its row. A list row of a stored one names no line (its
    // `Referencia` is the external reference): its lines are the line query's, once it answers.
    if (_args.isNew)
        _lines = V::extractLines(_args.row);
    // A new document's own lines are complete from the start; for a stored one this turns true
    // once the line query has answered.
    _linesKnown = _args.isNew;
    // Without a start of its own, the first instalment date takes the document's date.
    // _applyServerValues keeps the two together for as long as they are equal.
    if (_fields.value(u"Duplicata_Inicio"_s).isEmpty())
        _fields.insert(u"Duplicata_Inicio"_s, _fields.value(u"Data"_s));
    // A stored document keeps the totals of its row, because its lines are not held yet and could
    // not be added up.
    if (_args.isNew)
        _recalculateTotals();
    _fillDuplicateValue();
}

// Starts the loads without awaiting them, so they may finish in any order and the form can be
// shown before any reply. The sections of a stored document need its number, so a new document
// skips them.
void VlDocumentFormState::open()
{
    (void)_loadLookups();
    if (!_args.isNew) {
        (void)_reloadDocument();
        (void)_loadDuplicates();
        (void)_loadDocumentFiles();
        (void)_loadSeals();
        (void)_loadPayments();
        (void)_loadSection(u"Document.Tax.Query"_s, [this](VlRows rows) { _taxRows = std::move(rows); });
        (void)_loadImports();
    }
    const QString customer = _fields.value(u"Entidade"_s).trimmed();
    if (!customer.isEmpty())
        (void)_loadAddresses(customer);
}

bool VlDocumentFormState::documentField(const QString &key)
{
    // Compared as prefixes: "Linha" has no underscore and so also covers names such as
    // LinhaProduto, while "Lacre_" needs the underscore.
    static const QStringList inputs{u"Linha"_s,   u"Comando"_s,   u"Lacre_"_s,     u"Pagamento_"_s,
                                    u"Ficheiro_"_s, u"Duplicata_"_s, u"Imposto_"_s};
    if (std::any_of(inputs.cbegin(), inputs.cend(), [&key](const QString &prefix) { return key.startsWith(prefix); }))
        return false;
    // The number, the state and the totals come from the server or from a calculation. Since they
    // are not noted as edits, the next read of the document may replace them.
    static const QSet<QString> fixed{u"Documento"_s,  u"Estado"_s,    u"Sub_Total"_s, u"Credito_Total"_s,
                                     u"Desconto_Global"_s, u"IVA_Total"_s, u"Total"_s};
    return !fixed.contains(key);
}

// Keeps the text and, for a field of the document, notes the key so that _applyServerValues leaves
// it alone. An unchanged text is no edit. Typing the earlier text back does not remove the note;
// only settleEdits does. No signal is sent here: that is left to the caller.
void VlDocumentFormState::edit(const QString &key, const QString &text)
{
    if (_fields.value(key) == text)
        return;
    _fields.insert(key, text);
    if (documentField(key))
        _edited.insert(key);
}

void VlDocumentFormState::settleEdits(const VelmoraFields &sent)
{
    // A field typed into again while the request was out no longer equals what was sent and stays
    // pending: if "A" was sent and the field now holds "AB", the next save still has to carry it.
    // erase() returns the next position, so the iterator moves on in the other branch only.
    for (auto it = _edited.begin(); it != _edited.end();) {
        const QString *value = sent.find(*it);
        if (value && *value == _fields.value(*it))
            it = _edited.erase(it);
        else
            ++it;
    }
}

void VlDocumentFormState::setValue(const QString &key, const QString &text, bool redraw)
{
    // A key the form does not hold is ignored rather than added, and an equal text causes no
    // redraw.
    if (!_fields.contains(key) || _fields.value(key) == text)
        return;
    edit(key, text);
    if (key == u"Total"_s)
        _fillDuplicateValue();
    if (redraw)
        Q_EMIT changed();
}

void VlDocumentFormState::setTabKey(int key)
{
    _tabKey = key;
    Q_EMIT changed();
}

void VlDocumentFormState::setBusy(bool busy)
{
    _busy = busy;
    Q_EMIT changed();
}

void VlDocumentFormState::setError(std::optional<QString> text)
{
    _errorText = std::move(text);
    Q_EMIT changed();
}

void VlDocumentFormState::setErrorFrom(std::exception_ptr error)
{
    setError(VelmoraErrorText::forDisplay(error));
}

bool VlDocumentFormState::locked() const
{
    // The two names are compared exactly as _applyServerValues writes them from the Fechado and
    // Anulado flags, so a change of either text has to be made in both places.
    const QString state = _fields.value(u"Estado"_s);
    return state == u"Fechado"_s || state == u"Anulado"_s;
}

bool VlDocumentFormState::changesDocument(const QString &action)
{
    return action != u"Document.Copy"_s && action != u"Document.Duplicate"_s;
}

// ---------------------------------------------------------------- reads

QCoro::Task<> VlDocumentFormState::_loadLookups()
{
    // The entries are read one after the other, in this order. For each, the code keys and
    // description keys are the field names handed to parseLookup.
    static const QList<LookupRead> reads{
        {u"Lookup.DocumentType"_s,
         {u"Tipo"_s, u"Tipo_Documento"_s, u"Codigo"_s},
         {u"Tipo_Documento_Descricao"_s, u"Descricao_Tipo_Documento"_s, u"Descricao"_s, u"Nome"_s},
         &Lookups::documentTypes},
        {u"Lookup.DocumentLineType"_s, {u"Tipo"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::lineTypes},
        {u"Lookup.DocumentSeries"_s, {u"Serie"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::series},
        {u"Lookup.PaymentTerm"_s, {u"Prazo_Pagamento"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, nullptr},
        {u"Lookup.PaymentMethod"_s,
         {u"Codigo"_s, u"Tipo_Pagamento"_s},
         {u"Descricao"_s, u"Nome"_s},
         &Lookups::paymentMethods},
        {u"DebtReceipt.Lookup"_s, {u"Codigo"_s, u"Conta"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::paymentAccounts},
        {u"Lookup.Vat"_s,
         {u"Codigo_Iva_Empresa"_s, u"Codigo_IVA_Empresa"_s, u"Codigo"_s, u"IVA"_s},
         {u"Descricao"_s, u"Nome"_s, u"Iva"_s, u"Taxa"_s},
         &Lookups::vatCodes},
        {u"Lookup.Currency"_s, {u"Moeda"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::currencies},
        {u"Lookup.Seller"_s,
         {u"Utilizador"_s, u"Codigo"_s},
         {u"Utilizador"_s, u"Codigo"_s, u"Nome"_s, u"Descricao"_s},
         &Lookups::sellers},
        {u"Lookup.Warehouse"_s, {u"Armazem"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::warehouses},
        {u"Lookup.CODENT"_s, {u"CODENT"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::deliveryConditions},
        {u"Lookup.NATTRA"_s, {u"NATTRA"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::transactionNatures},
        {u"Lookup.TransportMode"_s, {u"Via"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}, &Lookups::transportModes},
        {u"Lookup.AEATInvoiceType"_s,
         {u"TipoFactura"_s, u"Codigo"_s},
         {u"Descricao"_s, u"Nome"_s},
         &Lookups::aeatInvoiceTypes},
        {u"Lookup.OperationNature"_s,
         {u"Natureza"_s, u"Codigo"_s},
         {u"Descricao"_s, u"Nome"_s},
         &Lookups::operationNatures},
        {u"Lookup.DANFEFormat"_s,
         {u"Formato_Danfe"_s, u"Codigo"_s},
         {u"Descricao"_s, u"Nome"_s},
         &Lookups::danfeFormats},
        {u"Lookup.DANFEEnvironment"_s,
         {u"Ambiente"_s, u"Codigo"_s},
         {u"Descricao"_s, u"Nome"_s},
         &Lookups::danfeEnvironments},
        {u"Lookup.DANFEPurpose"_s,
         {u"Finalidade"_s, u"Codigo"_s},
         {u"Descricao"_s, u"Nome"_s},
         &Lookups::danfePurposes},
        {u"Lookup.DocumentDestination"_s,
         {u"Entidade"_s, u"Codigo"_s},
         {u"Nome"_s, u"Descricao"_s},
         &Lookups::destinations},
        {u"Entity.Address.Query"_s,
         {u"Codigo_Morada"_s, u"Morada"_s, u"Codigo"_s},
         {u"Descricao"_s, u"Morada1"_s, u"Morada"_s},
         &Lookups::companyAddresses},
    };
    // The form may be closed while a reply is awaited, which destroys this object. The guarded
    // pointer is tested after the awaits and before a member is touched again.
    QPointer<VlDocumentFormState> self(this);
    // The lists are gathered here and put in place together at the end, so the form does not show
    // a half-loaded set.
    Lookups loaded;
    QString seriesType;
    QString header;
    try {
        for (const LookupRead &read : reads) {
            VlRows rows;
            try {
                if (read.action == u"Entity.Address.Query"_s) {
                    // Entity "0" gives the list kept as companyAddresses; a customer's addresses
                    // come from _loadAddresses.
                    auto reading = _args.execute(read.action, u"0"_s, oneField(u"Entidade"_s, u"0"_s));
                    rows = co_await std::move(reading);
                } else {
                    QString text;
                    if (read.action == u"Lookup.DocumentSeries"_s) {
                        // Remembers the type the series were asked for, because the user may pick
                        // another one before the reads end.
                        seriesType = _fields.value(u"Tipo"_s).trimmed();
                        text = seriesType;
                    }
                    auto reading = _args.query(read.action, text);
                    rows = co_await std::move(reading);
                }
            } catch (...) {
                // A failed list stays empty; the next read is made all the same.
                rows.clear();
            }
            if (!self)
                co_return;
            // Only rows whose Kind is "Account" belong in the payment accounts; the others are
            // dropped before parsing.
            if (read.action == u"DebtReceipt.Lookup"_s)
                rows.removeIf([](const VlRow &row) { return row.value(u"Kind"_s) != u"Account"_s; });
            if (read.list)
                loaded.*read.list = V::parseLookup(rows, read.codeKeys, read.descriptionKeys);
        }
        // A separate try, so a failed header read leaves the text empty and the lists already read
        // are still put in place.
        try {
            auto reading = _args.query(u"Company.Header"_s, QString());
            const VlRows rows = co_await std::move(reading);
            if (!rows.isEmpty())
                header = vlFirstText(rows.first(), {u"Cabecalho"_s, u"Descricao"_s, u"Nome"_s});
        } catch (...) {
            header.clear();
        }
        if (!self)
            co_return;
        // Held back because the assignment below replaces all lists at once, including series that
        // may belong to a type no longer chosen.
        const QList<VlLookupValue> previousSeries = _lookups.series;
        _lookups = loaded;
        _companyHeader = header;
        // A type changed while the lists loaded reloads its own series.
        if (_fields.value(u"Tipo"_s).trimmed().toLower() == seriesType.toLower()) {
            // Only a blank Serie takes the first one of the list. It is inserted directly and not
            // through edit(), so this default does not count as an unsaved change and a server
            // value can still replace it.
            if (_fields.value(u"Serie"_s).trimmed().isEmpty() && !_lookups.series.isEmpty())
                _fields.insert(u"Serie"_s, _lookups.series.first().code);
        } else {
            _lookups.series = previousSeries;
        }
        Q_EMIT changed();
    } catch (...) {
        // Nothing of the lists may escape into the event loop.
    }
}

// The customer is taken by value: the coroutine keeps its own copy while the reply is out,
// whatever happens to the caller's text.
QCoro::Task<> VlDocumentFormState::_loadAddresses(QString customer)
{
    QPointer<VlDocumentFormState> self(this);
    try {
        auto reading = _args.execute(u"Entity.Address.Query"_s, customer, oneField(u"Entidade"_s, customer));
        const VlRows rows = co_await std::move(reading);
        if (!self)
            co_return;
        _customerAddresses = V::parseLookup(rows, {u"Codigo_Morada"_s, u"Morada"_s, u"Codigo"_s},
                                            {u"Descricao"_s, u"Morada1"_s, u"Morada"_s});
        // Emptied first, so that addresses of the customer shown before do not stay among the new
        // ones. Rows that give no entry are skipped.
        _addressMap.clear();
        for (const VlRow &row : rows)
            if (const auto entry = V::addressMapEntry(row))
                _addressMap.insert(entry->first, entry->second);
        Q_EMIT changed();
    } catch (...) {
        // A failed read sets no error text; the list offered is simply emptied.
        if (self) {
            _customerAddresses.clear();
            Q_EMIT changed();
        }
    }
}

// Reads the header and the lines, applies them together, then reloads the series and the taxes. A
// document without a number sends nothing. A failure of the header, line or series read becomes
// the form's error text.
QCoro::Task<> VlDocumentFormState::_reloadDocument()
{
    const QString number = documentNumber();
    if (number.isEmpty())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    (void)_loadDocumentContext();
    try {
        // Both reads go out together; the header's is awaited first.
        auto reading = _args.query(u"Document.Read"_s, number);
        auto linesReading = _args.query(u"Document.Line.Query"_s, number);
        // Failures are held until both replies are in. If either read failed, neither is applied,
        // so a new header is not shown beside old lines.
        std::exception_ptr failure;
        VlRows header;
        VlRows lineRows;
        try {
            header = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            lineRows = co_await std::move(linesReading);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!self)
            co_return;
        // When both replies are empty the form keeps what it holds, and linesKnown() does not
        // change.
        if (!header.isEmpty() || !lineRows.isEmpty()) {
            if (!header.isEmpty()) {
                // The line rows are passed even when empty, which clears the lines held.
                _applyServerValues(header.first(), lineRows);
            } else {
                // Without a header row the fields stay untouched and only the lines are replaced.
                _lines.clear();
                for (const VlRow &row : std::as_const(lineRows))
                    _lines.append(V::normaliseServerLine(row));
                _linesKnown = true;
                Q_EMIT changed();
            }
            // Comes after the values are applied, as they may have brought another Tipo.
            auto series = _reloadSeriesForType();
            co_await std::move(series);
            if (!self)
                co_return;
        }
        // Awaited last; a failure here goes to the section's own error and not to the form's error
        // text.
        auto taxes = _loadSection(u"Document.Tax.Query"_s, [this](VlRows rows) { _taxRows = std::move(rows); });
        co_await std::move(taxes);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
}

// Shared read of a per-document section: sends the number as query text and as the Documento
// field, and hands the rows to `apply`. Errors are kept by action, so one failed section leaves
// the others usable.
QCoro::Task<> VlDocumentFormState::_loadSection(QString action, std::function<void(VlRows)> apply)
{
    const QString number = documentNumber();
    if (number.isEmpty())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    try {
        auto reading = _args.execute(action, number, oneField(u"Documento"_s, number));
        VlRows rows = co_await std::move(reading);
        if (!self)
            co_return;
        // Called only once the form is known to be alive, which is what lets the callbacks capture
        // `this`.
        apply(std::move(rows));
        // A successful read clears the error an earlier try left for this action.
        _sectionErrors.remove(action);
        Q_EMIT changed();
    } catch (...) {
        if (self) {
            // `apply` has not stored anything when the read fails, so the rows of the last good
            // read stay beside the error.
            _sectionErrors.insert(action, VelmoraErrorText::forDisplay(std::current_exception()));
            Q_EMIT changed();
        }
    }
}

QCoro::Task<> VlDocumentFormState::_loadPayments()
{
    auto loading = _loadSection(u"Document.Payment.Query"_s, [this](VlRows rows) { _payments = std::move(rows); });
    co_await std::move(loading);
}

// Merges a header row into the form. With line rows given, even none, they replace the lines;
// without them, lines embedded in the row are used, or else those held stay. Totals,
// Duplicata_Valor and Estado are settled afterwards, because they depend on the merged values.
void VlDocumentFormState::_applyServerValues(const VlRow &row, const std::optional<VlRows> &serverLines)
{
    // Has to be worked out before the loop below replaces Data. If both dates were the 1st and the
    // server sends the 5th with no start of its own, the start moves to the 5th; a start that
    // differed from the date stays.
    const bool startFollowsDate = _fields.value(u"Duplicata_Inicio"_s).isEmpty() ||
                                  _fields.value(u"Duplicata_Inicio"_s) == _fields.value(u"Data"_s);
    for (const QString &key : V::fieldKeys()) {
        // A blank server value does not erase what the form holds.
        const QString server = V::serverValue(row, key);
        // What the user changed and no save has sent stays as they left it.
        if (!server.isEmpty() && !_edited.contains(key))
            _fields.insert(key, server);
    }
    if (startFollowsDate && V::serverValue(row, u"Duplicata_Inicio"_s).isEmpty())
        _fields.insert(u"Duplicata_Inicio"_s, _fields.value(u"Data"_s));
    // The first of these keys present in the row decides, even when its text is blank; in that
    // case the number held stays.
    for (const QString &key : {u"Documento"_s, u"Numero"_s, u"Codigo"_s}) {
        if (const QString *found = row.find(key)) {
            if (!found->trimmed().isEmpty())
                _fields.insert(u"Documento"_s, found->trimmed());
            break;
        }
    }
    // The line query's answer holds even when it lists none: a header row names no line (its
    // `Referencia` is the external reference), and a document without lines shows none.
    if (serverLines) {
        _lines.clear();
        for (const VlRow &line : *serverLines)
            _lines.append(V::normaliseServerLine(line));
        _linesKnown = true;
    } else if (VlRows embedded = V::embeddedLines(row); !embedded.isEmpty()) {
        _lines = std::move(embedded);
    }
    // A header row without numbered lines (a save's answer) says nothing of the lines: those
    // held stay until the read that follows answers.
    const QStringList totalKeys{u"Valor_Debito"_s, u"Valor_Credito"_s, u"Valor_Impostos"_s, u"Valor_Total"_s};
    // Two separate questions: whether the row carries any text for a total, and whether the
    // amounts are all zero. A row with totals of "0" answers yes to both.
    const bool serverTotals = !vlFirstText(row, totalKeys).isEmpty();
    bool allZero = true;
    for (const QString &key : totalKeys)
        allZero = allZero && V::number(row.value(key)) == 0;
    // Exact fractions, so adding many lines brings no rounding error; the sums become money text
    // only when they are stored.
    mpq_class linesTotal, net, tax;
    for (const VlRow &line : std::as_const(_lines)) {
        linesTotal += V::number(line.value(u"Total_Linha"_s));
        net += V::number(line.value(u"Valor_Total"_s));
        tax += V::number(line.value(u"Valor_Impostos"_s));
    }
    // An open document whose header has only zero totals takes them from its lines. Lines with
    // Total_Linha 123 and 61.5, Valor_Total 100 and 50, and Valor_Impostos 23 and 11.5 give a net
    // of 150, tax of 34.5 and a Total of 184.5. A closed document keeps the server's zeros.
    if (allZero && linesTotal != 0 && !V::flag(row.value(u"Fechado"_s))) {
        // Debito "0" moves the net amount to Credito_Total and leaves Sub_Total at zero; any other
        // text, or none, does the reverse.
        const bool credit = row.value(u"Debito"_s) == u"0"_s;
        _fields.insert(u"Sub_Total"_s, V::money(credit ? mpq_class(0) : net));
        _fields.insert(u"Credito_Total"_s, V::money(credit ? net : mpq_class(0)));
        _fields.insert(u"IVA_Total"_s, V::money(tax));
        _fields.insert(u"Total"_s, V::money(linesTotal));
    }
    if (!serverTotals && _args.isNew)
        _recalculateTotals();
    // Runs after every step that may change Total, since it copies that field.
    _fillDuplicateValue();
    // Cancelled is tested first, so a document both closed and cancelled shows Anulado. With
    // neither flag, Estado keeps the value merged above.
    if (V::flag(row.value(u"Anulado"_s)))
        _fields.insert(u"Estado"_s, u"Anulado"_s);
    else if (V::flag(row.value(u"Fechado"_s)))
        _fields.insert(u"Estado"_s, u"Fechado"_s);
    Q_EMIT changed();
}

// Makes the instalment value follow Total, rewritten in the money format. A blank total gives a
// blank value rather than a zero amount. It is inserted directly, so it is not noted as a user's
// edit.
void VlDocumentFormState::_fillDuplicateValue()
{
    const QString total = _fields.value(u"Total"_s).trimmed();
    _fields.insert(u"Duplicata_Valor"_s, total.isEmpty() ? QString() : V::money(V::number(total)));
}
