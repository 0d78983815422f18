#include "documents/document_form_state.h"

#include "documents/customer_document_aeat.h"
#include "documents/debt_selection.h"
#include "documents/document_form_values.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/vl_format_exception.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
namespace V = VlDocumentValues;

namespace {

VelmoraException serviceError(const QString &text)
{
    return VelmoraException(text, QString(VelmoraErrorCode::ServiceError));
}

VelmoraFields oneField(const QString &key, const QString &value)
{
    VelmoraFields fields;
    fields.insert(key, value);
    return fields;
}

// One read of the lookup table: action, code keys, description keys.
struct LookupRead
{
    QString action;
    QStringList codeKeys;
    QStringList descriptionKeys;
    QList<VlLookupValue> VlDocumentFormState::Lookups::*list;
};

// A context debt is a plain number with a decimal point (the server's own writing).
bool plainDecimal(const QString &text)
{
    static const QRegularExpression shape(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    return shape.match(text.trimmed()).hasMatch();
}

} // namespace

VlDocumentFormState::VlDocumentFormState(VlDocumentFormArgs args, QObject *parent)
    : QObject(parent), _args(std::move(args))
{
    const QDate today = VlClock::current().today();
    _fields.reserve(V::fieldKeys().size());
    for (const QString &key : V::fieldKeys())
        _fields.appendNew(key, V::initialValue(_args.row, key, _args.isNew, today));
    _lines = V::extractLines(_args.row);
    if (_fields.value(u"Duplicata_Inicio"_s).isEmpty())
        _fields.insert(u"Duplicata_Inicio"_s, _fields.value(u"Data"_s));
    if (_args.isNew)
        _recalculateTotals();
    _fillDuplicateValue();
}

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

void VlDocumentFormState::setValue(const QString &key, const QString &text, bool redraw)
{
    if (!_fields.contains(key) || _fields.value(key) == text)
        return;
    _fields.insert(key, text);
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
    const QString state = _fields.value(u"Estado"_s);
    return state == u"Fechado"_s || state == u"Anulado"_s;
}

// ---------------------------------------------------------------- reads

QCoro::Task<> VlDocumentFormState::_loadLookups()
{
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
    QPointer<VlDocumentFormState> self(this);
    Lookups loaded;
    QString seriesType;
    QString header;
    try {
        for (const LookupRead &read : reads) {
            VlRows rows;
            try {
                if (read.action == u"Entity.Address.Query"_s) {
                    auto reading = _args.execute(read.action, u"0"_s, oneField(u"Entidade"_s, u"0"_s));
                    rows = co_await std::move(reading);
                } else {
                    QString text;
                    if (read.action == u"Lookup.DocumentSeries"_s) {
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
            if (read.action == u"DebtReceipt.Lookup"_s)
                rows.removeIf([](const VlRow &row) { return row.value(u"Kind"_s) != u"Account"_s; });
            if (read.list)
                loaded.*read.list = V::parseLookup(rows, read.codeKeys, read.descriptionKeys);
        }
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
        const QList<VlLookupValue> previousSeries = _lookups.series;
        _lookups = loaded;
        _companyHeader = header;
        // A type changed while the lists loaded reloads its own series.
        if (_fields.value(u"Tipo"_s).trimmed().toLower() == seriesType.toLower()) {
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
        _addressMap.clear();
        for (const VlRow &row : rows)
            if (const auto entry = V::addressMapEntry(row))
                _addressMap.insert(entry->first, entry->second);
        Q_EMIT changed();
    } catch (...) {
        if (self) {
            _customerAddresses.clear();
            Q_EMIT changed();
        }
    }
}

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
        if (!header.isEmpty() || !lineRows.isEmpty()) {
            if (!header.isEmpty()) {
                _applyServerValues(header.first(), lineRows);
            } else {
                _lines.clear();
                for (const VlRow &row : std::as_const(lineRows))
                    _lines.append(V::normaliseServerLine(row));
                Q_EMIT changed();
            }
            auto series = _reloadSeriesForType();
            co_await std::move(series);
            if (!self)
                co_return;
        }
        auto taxes = _loadSection(u"Document.Tax.Query"_s, [this](VlRows rows) { _taxRows = std::move(rows); });
        co_await std::move(taxes);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
}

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
        apply(std::move(rows));
        _sectionErrors.remove(action);
        Q_EMIT changed();
    } catch (...) {
        if (self) {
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

QCoro::Task<> VlDocumentFormState::_loadDocumentContext()
{
    const QString number = documentNumber();
    if (number.isEmpty())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    const QString series = _fields.value(u"Serie"_s).trimmed();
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
            if (row.value(u"Documento"_s) != number || !row.contains(u"Cliente_Valor_Divida"_s))
                continue;
            if (!series.isEmpty() && row.value(u"Serie"_s).trimmed().toLower() != series.toLower())
                continue;
            const QString last = row.value(u"Ultimo_Documento_Data"_s).trimmed();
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
    if (kept)
        _fields.insert(u"Serie"_s, before);
    else if (!_lookups.series.isEmpty())
        _fields.insert(u"Serie"_s, _lookups.series.first().code);
    Q_EMIT changed();
    if (_fields.value(u"Serie"_s).trimmed() != before)
        (void)_loadDocumentContext();
}

void VlDocumentFormState::_applyServerValues(const VlRow &row, const std::optional<VlRows> &serverLines)
{
    const bool startFollowsDate = _fields.value(u"Duplicata_Inicio"_s).isEmpty() ||
                                  _fields.value(u"Duplicata_Inicio"_s) == _fields.value(u"Data"_s);
    for (const QString &key : V::fieldKeys()) {
        const QString server = V::serverValue(row, key);
        if (!server.isEmpty())
            _fields.insert(key, server);
    }
    if (startFollowsDate && V::serverValue(row, u"Duplicata_Inicio"_s).isEmpty())
        _fields.insert(u"Duplicata_Inicio"_s, _fields.value(u"Data"_s));
    for (const QString &key : {u"Documento"_s, u"Numero"_s, u"Codigo"_s}) {
        if (const QString *found = row.find(key)) {
            if (!found->trimmed().isEmpty())
                _fields.insert(u"Documento"_s, found->trimmed());
            break;
        }
    }
    _lines.clear();
    if (serverLines && !serverLines->isEmpty()) {
        for (const VlRow &line : *serverLines)
            _lines.append(V::normaliseServerLine(line));
    } else {
        _lines = V::extractLines(row);
    }
    const QStringList totalKeys{u"Valor_Debito"_s, u"Valor_Credito"_s, u"Valor_Impostos"_s, u"Valor_Total"_s};
    const bool serverTotals = !vlFirstText(row, totalKeys).isEmpty();
    bool allZero = true;
    for (const QString &key : totalKeys)
        allZero = allZero && V::number(row.value(key)) == 0;
    mpq_class linesTotal, net, tax;
    for (const VlRow &line : std::as_const(_lines)) {
        linesTotal += V::number(line.value(u"Total_Linha"_s));
        net += V::number(line.value(u"Valor_Total"_s));
        tax += V::number(line.value(u"Valor_Impostos"_s));
    }
    if (allZero && linesTotal != 0 && !V::flag(row.value(u"Fechado"_s))) {
        const bool credit = row.value(u"Debito"_s) == u"0"_s;
        _fields.insert(u"Sub_Total"_s, V::money(credit ? mpq_class(0) : net));
        _fields.insert(u"Credito_Total"_s, V::money(credit ? net : mpq_class(0)));
        _fields.insert(u"IVA_Total"_s, V::money(tax));
        _fields.insert(u"Total"_s, V::money(linesTotal));
    }
    if (!serverTotals && _args.isNew)
        _recalculateTotals();
    _fillDuplicateValue();
    if (V::flag(row.value(u"Anulado"_s)))
        _fields.insert(u"Estado"_s, u"Anulado"_s);
    else if (V::flag(row.value(u"Fechado"_s)))
        _fields.insert(u"Estado"_s, u"Fechado"_s);
    Q_EMIT changed();
}

void VlDocumentFormState::_fillDuplicateValue()
{
    const QString total = _fields.value(u"Total"_s).trimmed();
    _fields.insert(u"Duplicata_Valor"_s, total.isEmpty() ? QString() : V::money(V::number(total)));
}

// ---------------------------------------------------------------- lines

void VlDocumentFormState::_recalculateTotals()
{
    const V::Totals totals = V::recalculate(_lines);
    _fields.insert(u"Sub_Total"_s, V::money(totals.net));
    _fields.insert(u"IVA_Total"_s, V::money(totals.tax));
    _fields.insert(u"Total"_s, V::money(totals.net + totals.tax));
    _fillDuplicateValue();
}

QCoro::Task<> VlDocumentFormState::_openLine(VlRow line)
{
    if (_busy)
        co_return;
    QPointer<VlDocumentFormState> self(this);
    bool stockArticle = false;
    try {
        auto reading = _args.query(u"Catalog.Read"_s, line.value(u"Referencia"_s));
        const VlRows articles = co_await std::move(reading);
        if (!self)
            co_return;
        if (articles.isEmpty())
            throw serviceError(u"O servidor não devolveu a ficha do artigo."_s);
        QString service = line.value(u"Servico"_s);
        if (service.isEmpty())
            for (const VlRow &article : articles)
                if (article.contains(u"Servico"_s)) {
                    service = article.value(u"Servico"_s);
                    break;
                }
        if (!V::flag(service))
            for (const VlRow &article : articles)
                stockArticle = stockArticle || V::flag(article.contains(u"Estoque"_s) ? article.value(u"Estoque"_s)
                                                                                      : article.value(u"Stock"_s));
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
        co_return;
    }
    if (!_lineEditor)
        co_return;
    try {
        auto editing = _lineEditor(line, stockArticle);
        const std::optional<VlRow> edited = co_await std::move(editing);
        if (!self || !edited)
            co_return;
        auto saving = _saveLine(*edited, false);
        co_await std::move(saving);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
}

QCoro::Task<> VlDocumentFormState::_saveLine(VlRow line, bool create)
{
    const QString number = documentNumber();
    if (_args.isNew || number.isEmpty()) {
        // Held in the form: the next number follows the highest, so a removal never repeats one,
        // and an edit replaces the line it opened.
        const QString n = line.value(u"Linha"_s).trimmed();
        bool replaced = false;
        if (!create && !n.isEmpty())
            for (VlRow &held : _lines)
                if (held.value(u"Linha"_s) == n) {
                    held = line;
                    replaced = true;
                    break;
                }
        if (!replaced) {
            qint64 highest = 0;
            for (const VlRow &held : std::as_const(_lines))
                highest = std::max(highest, held.value(u"Linha"_s).trimmed().toLongLong());
            line.insert(u"Linha"_s, n.isEmpty() ? QString::number(highest + 1) : n);
            _lines.append(line);
        }
        _recalculateTotals();
        if (create)
            _clearLineInputs();
        Q_EMIT changed();
        co_return;
    }
    if (_busy)
        co_return;
    QPointer<VlDocumentFormState> self(this);
    setError(std::nullopt);
    setBusy(true);
    try {
        if (line.value(u"Referencia"_s).trimmed().isEmpty())
            throw VlFormatException(vlTr(u"Selecione um produto/serviço."_s));
        const struct
        {
            QString key;
            int decimals;
            int integers;
            bool required;
            bool nonZero;
            bool percentage;
        } checks[] = {{u"Quantidade"_s, 3, 7, true, true, false},
                      {u"Preco"_s, 10, 11, true, false, false},
                      {u"Desconto"_s, 2, 3, false, false, true}};
        for (const auto &check : checks)
            if (const auto message = V::decimalError(line.value(check.key), check.decimals, check.integers,
                                                     check.required, check.nonZero, check.percentage))
                throw VlFormatException(check.key + u": "_s + *message);
        const QString lineNumber = line.value(u"Numero_Linha_Documento"_s).trimmed();
        if (!create && lineNumber.isEmpty())
            throw VlFormatException(vlTr(u"Não é possível alterar: falta o identificador Numero_Linha_Documento."_s));
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        if (!create)
            fields.insert(u"Numero_Linha_Documento"_s, lineNumber);
        for (const auto &entry : line)
            fields.insert(entry.first, entry.second);
        for (const QString &key : {u"Quantidade"_s, u"Preco"_s, u"Desconto"_s})
            fields.insert(key, line.value(key).trimmed().replace(u',', u'.'));
        if (create) {
            fields.remove(u"Numero_Linha_Documento"_s);
        } else {
            fields.remove(u"Lote"_s);
            fields.remove(u"Total_Linha"_s);
        }
        auto sending = _args.execute(create ? u"Document.Line.Create"_s : u"Document.Line.Update"_s, number, fields);
        const VlRows reply = co_await std::move(sending);
        if (!self)
            co_return;
        if (create) {
            bool confirmed = false;
            for (const VlRow &row : reply) {
                bool ok = false;
                const qint64 id = row.value(u"Numero_Linha_Documento"_s).trimmed().toLongLong(&ok);
                confirmed = confirmed || (ok && id > 0);
            }
            if (!confirmed)
                throw VlFormatException(
                    vlTr(u"A criação da linha não foi confirmada. Consulte as linhas antes de repetir."_s));
            _clearLineInputs();
        }
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

void VlDocumentFormState::_clearLineInputs()
{
    for (const QString &key :
         {u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaPreco"_s, u"LinhaDesconto"_s, u"LinhaIVA"_s})
        _fields.insert(key, QString());
    _fields.insert(u"LinhaQuantidade"_s, u"1"_s);
    Q_EMIT changed();
}

VlRow VlDocumentFormState::_lineFromInputs() const
{
    const QString quantity = _fields.value(u"LinhaQuantidade"_s).trimmed();
    return {{u"Referencia"_s, _fields.value(u"LinhaProduto"_s).trimmed()},
            {u"Descricao"_s, _fields.value(u"LinhaDescricao"_s).trimmed()},
            {u"Quantidade"_s, quantity.isEmpty() ? u"1"_s : quantity},
            {u"Preco"_s, _fields.value(u"LinhaPreco"_s).trimmed()},
            {u"Desconto"_s, _fields.value(u"LinhaDesconto"_s).trimmed()},
            {u"IVA"_s, _fields.value(u"LinhaIVA"_s).trimmed()}};
}

void VlDocumentFormState::_removeLocalLine(int index)
{
    if (index < 0 || index >= _lines.size())
        return;
    _lines.removeAt(index);
    _recalculateTotals();
    Q_EMIT changed();
}

QString VlDocumentFormState::_lineTypeDescription(const VlRow &line) const
{
    QString type = line.value(u"Tipo"_s);
    if (type.isEmpty())
        type = line.value(u"Tipo_Linha"_s);
    type = type.trimmed();
    if (type.isEmpty())
        return {};
    for (const VlLookupValue &choice : _lookups.lineTypes)
        if (choice.code.compare(type, Qt::CaseInsensitive) == 0)
            return choice.description;
    return {};
}

void VlDocumentFormState::_applyPickedProduct(const VlRow &article)
{
    const auto first = [&article](std::initializer_list<QString> keys) {
        for (const QString &key : keys)
            if (article.contains(key))
                return article.value(key);
        return QString();
    };
    _fields.insert(u"LinhaProduto"_s, first({u"Referencia"_s, u"Codigo"_s}));
    _fields.insert(u"LinhaDescricao"_s, first({u"Descricao"_s, u"Nome"_s}));
    _fields.insert(u"LinhaPreco"_s, first({u"Preco"_s, u"Preco_Venda"_s, u"Valor"_s}));
    QString vat;
    for (const QString &key : {u"Codigo_Iva_Empresa"_s, u"Codigo_IVA_Empresa"_s, u"IVA"_s, u"Iva"_s})
        if (!article.value(key).trimmed().isEmpty()) {
            vat = article.value(key).trimmed();
            break;
        }
    const bool known = std::any_of(_lookups.vatCodes.cbegin(), _lookups.vatCodes.cend(),
                                   [&vat](const VlLookupValue &choice) { return choice.code == vat; });
    _fields.insert(u"LinhaIVA"_s, known ? vat : QString());
    Q_EMIT changed();
}

bool VlDocumentFormState::lineDeleting(const VlRow &line) const
{
    return _deletingLines.contains(line.value(u"Numero_Linha_Documento"_s).trimmed());
}

QCoro::Task<> VlDocumentFormState::_deleteLine(int index)
{
    if (index < 0 || index >= _lines.size())
        co_return;
    const QString number = documentNumber();
    if (number.isEmpty()) {
        _removeLocalLine(index);
        co_return;
    }
    const VlRow line = _lines.at(index);
    const QString id = line.value(u"Numero_Linha_Documento"_s).trimmed();
    if (id.isEmpty()) {
        setError(vlTr(u"Não é possível eliminar: falta o identificador Numero_Linha_Documento."_s));
        co_return;
    }
    // A second tap while the first is on its way sends nothing.
    if (_deletingLines.contains(id))
        co_return;
    QPointer<VlDocumentFormState> self(this);
    VelmoraFields fields;
    fields.insert(u"Documento"_s, number);
    fields.insert(u"Numero_Linha_Documento"_s, id);
    for (const auto &entry : line)
        fields.insert(entry.first, entry.second);
    VelmoraFields sent;
    for (const auto &entry : std::as_const(fields))
        if (!entry.second.isEmpty())
            sent.insert(entry.first, entry.second);
    _deletingLines.insert(id);
    setError(std::nullopt);
    try {
        auto sending = _args.execute(u"Document.Line.Delete"_s, number, sent);
        co_await std::move(sending);
        if (!self)
            co_return;
        _deletingLines.remove(id);
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self) {
        _deletingLines.remove(id);
        Q_EMIT changed();
    }
}

// ---------------------------------------------------------------- save and commands

VelmoraFields VlDocumentFormState::_values() const
{
    VelmoraFields values;
    values.reserve(_fields.size() + 6);
    for (const auto &entry : _fields)
        values.appendNew(entry.first, entry.second.trimmed());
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

VelmoraFields VlDocumentFormState::_saveRequest() const
{
    VelmoraFields request = _values();
    request.insert(u"Total_Linhas"_s, QString::number(_lines.size()));
    for (qsizetype i = 0; i < _lines.size(); ++i)
        for (const auto &entry : _lines.at(i))
            request.insert(entry.first + u'_' + QString::number(i + 1), entry.second);
    return request;
}

bool VlDocumentFormState::validate()
{
    _fieldErrors.clear();
    const auto check = [this](const QString &key, std::optional<QString> message) {
        if (message)
            _fieldErrors.insert(key, *message);
    };
    check(u"Data"_s, V::dateError(_fields.value(u"Data"_s), _args.isNew));
    if (!_args.isNew)
        check(u"Data_Vencimento"_s, V::dateError(_fields.value(u"Data_Vencimento"_s), true));
    Q_EMIT changed();
    return _fieldErrors.isEmpty();
}

QCoro::Task<> VlDocumentFormState::_save()
{
    if (_busy || !validate())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    const bool wasNew = _args.isNew;
    _errorText.reset();
    setBusy(true);
    try {
        auto saving = _args.save(_saveRequest());
        const VlRow answer = co_await std::move(saving);
        // A created document reopens as its own form; this one is done.
        if (!self || (wasNew && !vlFirstText(answer, {u"Documento"_s, u"Numero"_s, u"Codigo"_s}).isEmpty()))
            co_return;
        _applyServerValues(answer);
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> VlDocumentFormState::_documentAction(QString action)
{
    const QString number = documentNumber();
    if (number.isEmpty() || _busy)
        co_return;
    const bool payment = action == u"Document.Payment.Save"_s;
    const bool close = action == u"Document.Close"_s;
    if (payment) {
        if (_paymentPending)
            co_return;
        static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
        const QString date = _fields.value(u"Pagamento_Data"_s).trimmed();
        const QString amount = _fields.value(u"Pagamento_Valor"_s).trimmed().replace(u',', u'.');
        static const QRegularExpression amountShape(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
        const bool valid = shape.match(date).hasMatch() && QDate::fromString(date, u"yyyy-MM-dd"_s).isValid() &&
                           amountShape.match(amount).hasMatch() && V::number(amount) != 0 &&
                           !_fields.value(u"Pagamento_Forma"_s).trimmed().isEmpty() &&
                           _fields.value(u"Pagamento_Numero_Deposito"_s).trimmed().size() <= 50;
        if (!valid) {
            setError(vlTr(u"Preencha a data, a forma e um valor de pagamento válido."_s));
            co_return;
        }
        _paymentPending = true;
    }
    if (close && !validate())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields = _values();
        fields.insert(u"Documento"_s, number);
        auto sending = _args.execute(action, number, fields);
        const VlRows reply = co_await std::move(sending);
        if (!self)
            co_return;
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
        }
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
        if (!self)
            co_return;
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
        if (self) {
            if (close)
                (void)_loadDocumentContext();
            const QString text = VelmoraErrorText::forDisplay(std::current_exception());
            if (_paymentPending)
                setError(vlTr(u"{p0} Não repita o pagamento sem consultar os movimentos gravados."_s,
                              {.languageCode = std::nullopt, .values = {{u"p0"_s, text}}}));
            else
                setError(text);
        }
    }
    if (self)
        setBusy(false);
}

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
        const VlFormExecute execute = _args.execute;
        PreviewSender send = [number, execute](QString address) -> QCoro::Task<> {
            DocumentExecute forward = [execute](QString action, QString query, VelmoraFields fields) {
                return execute(std::move(action), std::move(query), std::move(fields));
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
            setError(vlTr(u"Não foi possível abrir a impressão A4: {p0}"_s,
                          {.languageCode = std::nullopt,
                           .values = {{u"p0"_s, VelmoraErrorText::forDisplay(std::current_exception())}}}));
    }
    co_return false;
}

// ---------------------------------------------------------------- header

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
            _fields.insert(u"Data"_s, answer.first);
            _fields.insert(u"Data_Vencimento"_s, answer.second);
        }
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// ---------------------------------------------------------------- complementary panels

bool VlDocumentFormState::_showAeat() const
{
    return customerDocumentShowsAeat(_args.sessionRow, _fields.value(u"Tipo"_s));
}

void VlDocumentFormState::_setDeliveryNow()
{
    // One moment for all four: at 23:57 the departure is tomorrow at 00:02, not today.
    const QDateTime moment = VlClock::current().now().addSecs(300);
    const QString date = moment.date().toString(u"yyyy-MM-dd"_s);
    const QString time = moment.time().toString(u"HH:mm"_s);
    _fields.insert(u"Data_Carga"_s, date);
    _fields.insert(u"Data_Entrega"_s, date);
    _fields.insert(u"Hora_Carga"_s, time);
    _fields.insert(u"Hora_Entrega"_s, time);
    Q_EMIT changed();
}

QCoro::Task<> VlDocumentFormState::_loadSeals()
{
    auto loading = _loadSection(u"Document.Seal.Query"_s, [this](VlRows rows) { _seals = std::move(rows); });
    co_await std::move(loading);
}

QCoro::Task<> VlDocumentFormState::_saveSeal()
{
    const QString number = documentNumber();
    const QString seal = _fields.value(u"Lacre_Numero"_s).trimmed();
    if (number.isEmpty() || seal.isEmpty() || _busy)
        co_return;
    QPointer<VlDocumentFormState> self(this);
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        fields.insert(u"Lacres"_s, seal);
        auto sending = _args.execute(u"Document.Seal.Save"_s, number, fields);
        co_await std::move(sending);
        if (!self)
            co_return;
        _fields.insert(u"Lacre_Numero"_s, QString());
        _fields.insert(u"Lacre_Quantidade"_s, QString());
        auto reloading = _loadSeals();
        co_await std::move(reloading);
    } catch (...) {
        // The number stays in its input for another try.
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> VlDocumentFormState::_loadDuplicates()
{
    auto loading = _loadSection(u"Document.Duplicate.Query"_s, [this](VlRows rows) { _duplicates = std::move(rows); });
    co_await std::move(loading);
}

namespace {

// A whole number written plainly (an optional sign and digits), else nothing.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression shape(u"^[+-]?\\d{1,18}$"_s);
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toLongLong();
}

// The first failing check of the instalment inputs, as its Portuguese message.
std::optional<QString> duplicateInputError(const VlRow &fields, qint64 &quantity)
{
    const auto count = wholeNumber(fields.value(u"Duplicata_Quantidade"_s));
    if (!count || *count < 0 || *count > 32767)
        return u"Indique uma quantidade inteira entre 0 e 32767."_s;
    quantity = *count;
    if (quantity == 0)
        return std::nullopt;
    static const QRegularExpression dateShape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    const QString start = fields.value(u"Duplicata_Inicio"_s).trimmed();
    if (!dateShape.match(start).hasMatch() || !QDate::fromString(start, u"yyyy-MM-dd"_s).isValid())
        return u"Indique uma data de início válida (AAAA-MM-DD)."_s;
    const auto spacing = wholeNumber(fields.value(u"Duplicata_Espacamento"_s));
    if (!spacing || *spacing < 1 || *spacing > 32767)
        return u"Espaçamento dias: indique um inteiro entre 1 e 32767."_s;
    const auto protest = wholeNumber(fields.value(u"Duplicata_Protesto"_s));
    if (!protest || *protest < 0 || *protest > 32767)
        return u"Protesto dias: indique um inteiro entre 0 e 32767."_s;
    const mpq_class amount = V::number(fields.value(u"Duplicata_Valor"_s));
    if (amount < 1)
        return u"Indique o valor total das duplicatas (mínimo 1,00)."_s;
    if (amount > V::number(fields.value(u"Total"_s)))
        return u"Indique um valor igual ou inferior ao total do documento."_s;
    return std::nullopt;
}

} // namespace

QCoro::Task<> VlDocumentFormState::_createDuplicate()
{
    const QString number = documentNumber();
    if (number.isEmpty() || _busy)
        co_return;
    qint64 quantity = 0;
    if (const auto message = duplicateInputError(_fields, quantity)) {
        setError(*message);
        co_return;
    }
    QPointer<VlDocumentFormState> self(this);
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        for (const auto &entry : _values())
            fields.insert(entry.first, entry.second);
        fields.insert(u"Documento"_s, number);
        auto sending = _args.execute(u"Document.Duplicate.Create"_s, number, fields);
        const VlRows reply = co_await std::move(sending);
        if (!self)
            co_return;
        auto reloading = _loadDuplicates();
        co_await std::move(reloading);
        if (!self)
            co_return;
        bool confirmed = false;
        for (const VlRow &row : reply) {
            const auto created = wholeNumber(row.value(u"Quantidade_Criada"_s));
            confirmed = confirmed || (row.value(u"Documento"_s).trimmed() == number && created == quantity);
        }
        if (!confirmed)
            throw serviceError(
                u"O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."_s);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> VlDocumentFormState::_loadImports()
{
    auto loading = _loadSection(u"Document.Import.Query"_s, [this](VlRows rows) { _imports = std::move(rows); });
    co_await std::move(loading);
}

QCoro::Task<> VlDocumentFormState::_confirmCommand(QString action, QString title)
{
    if (_busy)
        co_return;
    if ((action == u"Document.Move"_s || action == u"Document.Copy"_s) &&
        _fields.value(u"ComandoEntidadeDestino"_s).trimmed().isEmpty()) {
        setError(u"Selecione a entidade de destino."_s);
        co_return;
    }
    QPointer<VlDocumentFormState> self(this);
    if (action != u"Document.Line.Copy"_s) {
        if (!_confirmer)
            co_return;
        bool yes = false;
        try {
            auto asking = _confirmer(title);
            yes = co_await std::move(asking);
        } catch (...) {
            yes = false;
        }
        if (!self || !yes)
            co_return;
    }
    auto running = _documentAction(action);
    co_await std::move(running);
}

QCoro::Task<> VlDocumentFormState::_loadDocumentFiles()
{
    auto loading = _loadSection(u"Document.File.Query"_s, [this](VlRows rows) { _files = std::move(rows); });
    co_await std::move(loading);
}

QCoro::Task<> VlDocumentFormState::_selectDocumentFile()
{
    QPointer<VlDocumentFormState> self(this);
    std::optional<PickedFile> picked;
    try {
        FileDialogs *dialogs = PlatformRegistry::fileDialogs();
        if (!dialogs)
            throw serviceError(u"O seletor de ficheiros não está disponível neste dispositivo."_s);
        auto choosing = dialogs->openFile({}, kDocumentFileLimit);
        picked = co_await std::move(choosing);
        if (!self || !picked)
            co_return;
        // Refused before it was read whole; the previous choice stays.
        if (picked->oversized(kDocumentFileLimit))
            throw serviceError(u"O ficheiro tem mais de 25 MB e não pode ser anexado."_s);
    } catch (...) {
        if (self)
            setError(vlTr(u"Erro ao selecionar ficheiro: {p0}"_s,
                          {.languageCode = std::nullopt,
                           .values = {{u"p0"_s, VelmoraErrorText::forDisplay(std::current_exception())}}}));
        co_return;
    }
    const QString name = picked->name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = (dot < 0 ? name : name.mid(dot + 1)).trimmed().toLower();
    _chosenFile = picked->bytes;
    _fields.insert(u"Ficheiro_Nome"_s, name);
    _fields.insert(u"Ficheiro_Tipo"_s,
                   extension.isEmpty() ? u"application/octet-stream"_s : u"application/"_s + extension);
    Q_EMIT changed();
}

QCoro::Task<> VlDocumentFormState::_saveDocumentFile()
{
    if (_busy)
        co_return;
    const QString number = documentNumber();
    if (number.isEmpty() || !_chosenFile) {
        Q_EMIT notice(vlTr(u"Escolha primeiro o ficheiro a anexar."_s));
        co_return;
    }
    QPointer<VlDocumentFormState> self(this);
    const QByteArray bytes = *_chosenFile;
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        for (const QString &key : {u"Ficheiro_Nome"_s, u"Ficheiro_Tipo"_s, u"Ficheiro_Descricao"_s})
            fields.insert(key, _fields.value(key).trimmed());
        fields.insert(u"Ficheiro_Tamanho"_s, QString::number(bytes.size()));
        fields.insert(u"Ficheiro_Conteudo"_s, QString::fromLatin1(bytes.toBase64()));
        auto sending = _args.execute(u"Document.File.Save"_s, number, fields);
        const VlRows reply = co_await std::move(sending);
        bool stored = false;
        for (const VlRow &row : reply)
            stored = stored || !row.value(u"Ficheiro"_s).trimmed().isEmpty();
        if (!stored)
            throw serviceError(u"O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."_s);
        if (!self)
            co_return;
        _chosenFile.reset();
        for (const QString &key : {u"Ficheiro_Nome"_s, u"Ficheiro_Tipo"_s, u"Ficheiro_Descricao"_s})
            _fields.insert(key, QString());
        Q_EMIT changed();
        auto reloading = _loadDocumentFiles();
        co_await std::move(reloading);
    } catch (...) {
        // The choice and its fields stay for another try once the list was looked at.
        if (self)
            setError(vlTr(u"Erro ao anexar ficheiro: {p0}"_s,
                          {.languageCode = std::nullopt,
                           .values = {{u"p0"_s, VelmoraErrorText::forDisplay(std::current_exception())}}}));
    }
    if (self)
        setBusy(false);
}
