/*
 * Keeps an in-memory set of sales documents for tests and answers a fake back office's document
 * and lookup actions from it. Headers live in a record book; lines, payments, seals, files,
 * instalments and imports sit in hashes keyed by document number. The handlers that install
 * registers share one state with the store's own methods, so what a test puts in by hand shows in
 * later replies and what a request writes can be read back by the test. A header's amounts are
 * worked out from its lines on each read, through exact fractions that become cents only at the
 * end.
 */
#include "fake_document_store.h"

#include "pos/core/invoice/pos_invoice_amount.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using FakeListData::field;
using FakeListData::Row;

// The store and the handlers hold this through one shared pointer. That is why methods marked
// const can still change it, and why a copy of the store works on the same documents.
struct FakeDocumentStore::Data
{
    // The headers, in list order. documents() is taken as a local list here, so an edit counts
    // only after setDocuments puts the list back.
    FakeListData::RecordBook book;
    // Rows here are expected to be priced already; the writers below run a line through priced
    // whenever they set its quantity, price, discount or rate.
    QHash<QString, QList<FakeRow>> lines;
    QHash<QString, QList<FakeRow>> payments;
    QHash<QString, QList<FakeRow>> seals;
    QHash<QString, QList<FakeRow>> files;
    QHash<QString, QList<FakeRow>> duplicates;
    QHash<QString, QList<FakeRow>> imports;
    // Each command's requests in order, by document.
    QStringList commands;
    // May be unset, so it is tested before each call. It can also answer with no value for a
    // customer it does not know.
    AddressSource addresses;
    ContextSource context;
    // The next number to give out. create first moves it past numbers the book already holds.
    int nextNumber = 1001;
    // One counter for all documents, so the ids it gives never repeat between them. It starts
    // above the demo lines, whose ids run from 3961 to 4004.
    int nextLineId = 5001;
};

namespace {

// Overwrites the first entry with this key where it stands, so the field order of a row survives
// an update; a key not yet in the row goes to the end.
void setField(FakeRow &row, const QString &key, const QString &value)
{
    for (auto &entry : row)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    row.append({key, value});
}

// Cents as the server writes an amount: a decimal point, two decimals.
QString serverAmount(const mpz_class &cents)
{
    // The sign is taken off first because whole-number division drops it for small amounts: -5 /
    // 100 is 0, and the text would lose its minus. With it kept apart, -5 becomes "-0.05".
    const bool negative = cents < 0;
    const mpz_class whole = abs(cents);
    const mpz_class units = whole / 100;
    const mpz_class rest = whole % 100;
    // The remainder is padded to two digits, so 1205 cents reads "12.05" and not "12.5".
    return QString::fromStdString((negative ? "-" : "") + units.get_str()) + u'.' +
           QString::fromStdString(rest.get_str()).rightJustified(2, u'0');
}

// Exact fractions, not yet rounded, so that a sum over many lines is turned into cents once and
// gathers no rounding differences on the way.
struct Amounts
{
    mpq_class net;
    mpq_class tax;
};

// Net is quantity times price less the line's discount, and tax is the rate on that net. For 4 at
// 14.50 with 5 off and a rate of 6: 4 * 14.50 * 0.95 = 55.10 net and 3.306 tax.
Amounts amountsOf(const FakeRow &line, const mpq_class &kept = 1)
{
    const mpq_class quantity = PosInvoiceAmount::read(field(line, u"Quantidade"_s));
    const mpq_class price = PosInvoiceAmount::read(field(line, u"Preco"_s));
    const mpq_class discount = PosInvoiceAmount::read(field(line, u"Desconto"_s));
    const mpq_class rate = PosInvoiceAmount::read(field(line, u"Taxa_IVA"_s));
    // The kept share goes in before the tax is taken, so a global discount lowers the tax as well.
    // With a share of 0.9 the 55.10 above becomes 49.59 and its tax 2.9754.
    const mpq_class net = quantity * price * (1 - discount / 100) * kept;
    return {net, net * rate / 100};
}

// What the document's two global discounts leave of each line's net, one after the other, as
// the server takes them off before its VAT; the lines themselves keep their own amounts.
mpq_class keptAfterGlobalDiscounts(const FakeRow &header)
{
    // The shares multiply rather than the discounts adding up: 10 and 5 leave 0.9 * 0.95 = 0.855
    // of the net, not 0.85.
    mpq_class kept = 1;
    // Each discount can be stored under two names. The first one wins when it holds any text, even
    // "0"; the second is looked at only when the first is missing or blank.
    for (const auto &[sent, formKey] :
         {std::pair{u"Desconto_Geral1"_s, u"DescontoGeral1"_s}, std::pair{u"Desconto_Geral2"_s, u"DescontoGeral2"_s}}) {
        QString text = field(header, sent).trimmed();
        if (text.isEmpty())
            text = field(header, formKey).trimmed();
        // Typed percentages may carry a decimal comma, which is made a point before the text is
        // read as a number.
        text.replace(u',', u'.');
        kept *= 1 - PosInvoiceAmount::read(text) / 100;
    }
    return kept;
}

// The line with its amounts worked out as the server lists it.
FakeRow priced(FakeRow line)
{
    // The total is converted from the exact net plus tax, not from the two converted amounts.
    // Pricing a line again gives the same result, because the three fields written here are not
    // among those amountsOf reads.
    const Amounts a = amountsOf(line);
    setField(line, u"Valor_Total"_s, serverAmount(PosInvoiceAmount::cents(a.net)));
    setField(line, u"Valor_Impostos"_s, serverAmount(PosInvoiceAmount::cents(a.tax)));
    setField(line, u"Total_Linha"_s, serverAmount(PosInvoiceAmount::cents(a.net + a.tax)));
    return line;
}

QString rateOf(const QString &vatCode)
{
    if (vatCode == u"NOR"_s)
        return u"23"_s;
    if (vatCode == u"INT"_s)
        return u"13"_s;
    if (vatCode == u"RED"_s)
        return u"6"_s;
    return vatCode;
}

// Builds lookup rows in the order given. The caller names the code column because each lookup
// calls it something else, while the text goes under Descricao for all of them.
QList<FakeRow> pairs(const QString &codeKey, const QList<QPair<QString, QString>> &entries)
{
    QList<FakeRow> rows;
    for (const auto &[code, description] : entries)
        rows.append({{codeKey, code}, {u"Descricao"_s, description}});
    return rows;
}

// The query comes from the request's job part, not from its fields. Most document actions carry
// the document number there, but Document.Query carries search text and the series lookup a
// document type.
QString queryOf(const FakeSoapRequest &request)
{
    return request.job.value(u"Query"_s).trimmed();
}

} // namespace

namespace {

// The header fields a document's update or close carries (those before its lines), kept on the
// document, with the state the write leaves it in; false when the store has no such document.
bool storeHeader(FakeDocumentStore::Data &data, const QString &number, const FakeSoapRequest &request,
                 const QString &state = {})
{
    // A local copy of the list: the loop edits it in place and setDocuments below makes the change
    // last. Fields the request does not send keep their stored values.
    QList<Row> documents = data.book.documents();
    for (Row &row : documents)
        if (field(row, u"Documento"_s) == number) {
            for (const auto &entry : request.fields) {
                // The line count marks the end of the header. Going on would put numbered line
                // fields on the header row.
                if (entry.first == u"Total_Linhas"_s)
                    break;
                setField(row, entry.first, entry.second);
            }
            // Set after the request's fields, so a state given by the caller wins over an Estado
            // the form sent along. An empty state leaves the one sent or stored.
            if (!state.isEmpty())
                setField(row, u"Estado"_s, state);
            data.book.setDocuments(documents);
            return true;
        }
    return false;
}

// The header with its amounts worked out from its lines, after its global discounts: the
// same figures on the list, the read and the report.
FakeRow withAmounts(const FakeDocumentStore::Data &data, FakeRow row)
{
    const QList<FakeRow> lines = data.lines.value(field(row, u"Documento"_s));
    // Without lines there is nothing to add up, so the row keeps the amounts it was stored with. A
    // header put in with only its totals therefore still shows them.
    if (lines.isEmpty())
        return row;
    // Worked out once, since the global discounts belong to the document and take the same share
    // from each of its lines.
    const mpq_class share = keptAfterGlobalDiscounts(row);
    mpq_class net, tax;
    for (const FakeRow &line : lines) {
        const Amounts a = amountsOf(line, share);
        net += a.net;
        tax += a.tax;
    }
    // The sums are converted only here. The demo lines of 1000, with no global discount, give
    // 81.00 + 55.10 + 56.70 + 7.50 = 200.30 net, an exact tax of 22.932 and an exact total of
    // 223.232.
    setField(row, u"Valor_Debito"_s, serverAmount(PosInvoiceAmount::cents(net)));
    setField(row, u"Valor_Credito"_s, u"0.00"_s);
    setField(row, u"Valor_Impostos"_s, serverAmount(PosInvoiceAmount::cents(tax)));
    setField(row, u"Valor_Total"_s, serverAmount(PosInvoiceAmount::cents(net + tax)));
    return row;
}

// A document as Document.Read answers it: the header kept, its amounts worked out from its
// lines, its due date, seller, address and closed flag filled as the server fills them.
std::optional<FakeRow> readRecord(const FakeDocumentStore::Data &data, const QString &number)
{
    for (const Row &kept : data.book.documents())
        if (field(kept, u"Documento"_s) == number) {
            // Works on a copy. What is filled in below goes into the answer only, and the header
            // in the book stays as it was written.
            FakeRow row = withAmounts(data, kept);
            // Thirty days from the document's date, whatever its payment term says: 2026-12-02
            // gives 2027-01-01. A stored due date is kept, and with no document date the field
            // stays empty.
            if (field(row, u"Data_Vencimento"_s).isEmpty() && !field(row, u"Data_Documento"_s).isEmpty())
                setField(row, u"Data_Vencimento"_s,
                         QDate::fromString(field(row, u"Data_Documento"_s), u"yyyy-MM-dd"_s)
                             .addDays(30)
                             .toString(u"yyyy-MM-dd"_s));
            if (field(row, u"Vendedor"_s).isEmpty())
                setField(row, u"Vendedor"_s, u"demo"_s);
            // The customer's first address, as the server files a document without one.
            if (field(row, u"Codigo_Morada"_s).isEmpty() && field(row, u"Morada"_s).isEmpty()) {
                // The same code as the first address that Entity.Address.Query falls back to, so
                // document and address list agree when no source knows the customer. A source that
                // answers with an empty list also leaves this value.
                QString address = u"1"_s;
                if (data.addresses)
                    if (const auto known = data.addresses(field(row, u"Entidade"_s)); known && !known->isEmpty())
                        address = field(known->first(), u"Codigo_Morada"_s);
                setField(row, u"Codigo_Morada"_s, address);
            }
            // Derived from Estado on each read, replacing any stored flag. A close only has to set
            // the state, and the two cannot drift apart in a reply.
            setField(row, u"Fechado"_s, field(row, u"Estado"_s) == u"Fechado"_s ? u"1"_s : u"0"_s);
            return row;
        }
    // No value rather than an empty row, so each caller picks its own answer: no rows for
    // Document.Read, an empty row for record, a plain invoice for printing.
    return std::nullopt;
}

} // namespace

FakeDocumentStore::FakeDocumentStore(FakeListData::RecordBook book) : _d(std::make_shared<Data>())
{
    _d->book = std::move(book);
    // Reads the book through _d because the parameter has been moved from by now. Numbers
    // demoLines does not know get an empty list of lines.
    for (const Row &row : _d->book.documents()) {
        const QString number = field(row, u"Documento"_s);
        _d->lines.insert(number, demoLines(number));
    }
}

FakeListData::RecordBook FakeDocumentStore::book() const
{
    return _d->book;
}

// Gives a test the same row that Document.Read answers; an unknown number gives an empty row.
FakeRow FakeDocumentStore::record(const QString &document) const
{
    return readRecord(*_d, document).value_or(FakeRow());
}

QList<FakeRow> FakeDocumentStore::records() const
{
    QList<FakeRow> rows;
    for (const Row &row : _d->book.documents())
        rows.append(record(field(row, u"Documento"_s)));
    return rows;
}

// Stores a new document and returns its number. Document.Create goes through here too, so
// documents made by a request and by a test follow the same rules.
QString FakeDocumentStore::create(FakeRow header, const QList<FakeRow> &lines) const
{
    // A number the store already holds (a document put there by hand) is not given again.
    const auto taken = [this](const QString &number) {
        for (const Row &row : _d->book.documents())
            if (field(row, u"Documento"_s) == number)
                return true;
        return false;
    };
    // With 1001 and 1002 already in the book and the counter at 1001, the new document gets 1003
    // and the counter is left at 1004.
    while (taken(QString::number(_d->nextNumber)))
        ++_d->nextNumber;
    const QString number = QString::number(_d->nextNumber++);
    // A number that came with the header is dropped and the new one put first, so a search for
    // Documento finds only the number given here.
    header.removeIf([](const QPair<QString, QString> &entry) { return entry.first == u"Documento"_s; });
    header.prepend({u"Documento"_s, number});
    // A missing state or "Novo" becomes "Aberto". Any other state is kept, so a test can create a
    // document that is already closed.
    if (field(header, u"Estado"_s).isEmpty() || field(header, u"Estado"_s) == u"Novo"_s)
        setField(header, u"Estado"_s, u"Aberto"_s);
    QList<FakeRow> kept;
    for (FakeRow line : lines) {
        // Replaces an id the caller's line may carry, so lines taken from another document can be
        // passed in without sharing its ids.
        setField(line, u"Numero_Linha_Documento"_s, QString::number(_d->nextLineId++));
        // Has to come before priced, which needs the rate to work out the tax. A rate given with
        // the line is kept; otherwise the code decides, so "INT" gives 13.
        if (field(line, u"Taxa_IVA"_s).isEmpty())
            setField(line, u"Taxa_IVA"_s, rateOf(field(line, u"Codigo_Iva_Empresa"_s)));
        kept.append(priced(line));
    }
    _d->lines.insert(number, kept);
    QList<Row> documents = _d->book.documents();
    // New documents go to the front, which is where lists show them.
    documents.prepend(header);
    _d->book.setDocuments(documents);
    return number;
}

// The row as stored, without the worked-out amounts and filled-in fields that record adds. An
// unknown number gives an empty row.
FakeRow FakeDocumentStore::header(const QString &document) const
{
    for (const Row &row : _d->book.documents())
        if (field(row, u"Documento"_s) == document)
            return row;
    return {};
}

// Replaces the whole row instead of merging, so a field left out of the new row is gone
// afterwards. An unknown number is added at the front, and its lines have to be given through
// setLines.
void FakeDocumentStore::putHeader(const FakeRow &row) const
{
    QList<Row> documents = _d->book.documents();
    const QString number = field(row, u"Documento"_s);
    for (Row &kept : documents)
        if (field(kept, u"Documento"_s) == number) {
            kept = row;
            _d->book.setDocuments(documents);
            return;
        }
    documents.prepend(row);
    _d->book.setDocuments(documents);
}

QList<FakeRow> FakeDocumentStore::lines(const QString &document) const
{
    return _d->lines.value(document);
}

// Replaces all lines of the document and works out their amounts again, whatever amounts the rows
// came with. Unlike create, it gives no ids and does not derive Taxa_IVA from the VAT code, so the
// rows should bring both.
void FakeDocumentStore::setLines(const QString &document, const QList<FakeRow> &lines) const
{
    QList<FakeRow> kept;
    for (const FakeRow &line : lines)
        kept.append(priced(line));
    _d->lines.insert(document, kept);
}

QList<FakeRow> FakeDocumentStore::payments(const QString &document) const
{
    return _d->payments.value(document);
}

QList<FakeRow> FakeDocumentStore::seals(const QString &document) const
{
    return _d->seals.value(document);
}

QList<FakeRow> FakeDocumentStore::files(const QString &document) const
{
    return _d->files.value(document);
}

// The only way import rows get into the store; Document.Import.Query then answers them as given.
void FakeDocumentStore::setImports(const QString &document, const QList<FakeRow> &rows) const
{
    _d->imports.insert(document, rows);
}

QList<FakeRow> FakeDocumentStore::duplicates(const QString &document) const
{
    return _d->duplicates.value(document);
}

// Replaces the whole list, as Document.Duplicate.Create also does, so the later of the two decides
// what is listed.
void FakeDocumentStore::setDuplicates(const QString &document, const QList<FakeRow> &rows) const
{
    _d->duplicates.insert(document, rows);
}

// Entries read like "Document.Move 1000", in order of arrival. The handlers log before they look
// for the document, so a command for an unknown number appears here as well.
QStringList FakeDocumentStore::commands() const
{
    return _d->commands;
}

void FakeDocumentStore::setNextNumber(int number) const
{
    _d->nextNumber = number;
}

// Can be set before or after install, because the handlers look it up in the shared state at each
// request. It decides both the address list and the address readRecord fills in.
void FakeDocumentStore::setAddressSource(AddressSource source) const
{
    _d->addresses = std::move(source);
}

// Called with the document's customer code. Only the debt and the last document's date are taken
// from the row it returns.
void FakeDocumentStore::setContextSource(ContextSource source) const
{
    _d->context = std::move(source);
}

// Builds a priced line with a fixed type, unit and warehouse. For 60 at 1.35 with rate 6 and no
// discount it stores 81.00 net, 4.86 tax and 85.86 in total.
FakeRow FakeDocumentStore::line(int id, int number, const QString &reference, const QString &description,
                                const QString &quantity, const QString &price, const QString &vatCode,
                                const QString &rate, const QString &discount)
{
    return priced({{u"Numero_Linha_Documento"_s, QString::number(id)},
                   {u"Linha"_s, QString::number(number)},
                   {u"Tipo"_s, u"N"_s},
                   {u"Referencia"_s, reference},
                   {u"Descricao"_s, description},
                   {u"Quantidade"_s, quantity},
                   {u"Unidade"_s, u"UN"_s},
                   {u"Preco"_s, price},
                   {u"Desconto"_s, discount},
                   {u"Codigo_Iva_Empresa"_s, vatCode},
                   {u"Taxa_IVA"_s, rate},
                   {u"Armazem"_s, u"A1"_s}});
}

QList<FakeRow> FakeDocumentStore::demoLines(const QString &document)
{
    // Mixes two rates and one discounted line, so its tax list has one row for 6 and one for 23.
    if (document == u"1000"_s)
        return {
            line(4001, 1, u"PAO-ALENTEJANO"_s, u"Pão alentejano 500 g"_s, u"60"_s, u"1.35"_s, u"RED"_s, u"6"_s),
            line(4002, 2, u"BOLO-REI"_s, u"Bolo-rei 1 kg"_s, u"4"_s, u"14.50"_s, u"RED"_s, u"6"_s, u"5"_s),
            line(4003, 3, u"CAFE-LOTE"_s, u"Café em grão, lote da casa 1 kg"_s, u"3"_s, u"18.90"_s, u"NOR"_s, u"23"_s),
            line(4004, 4, u"ENTREGA"_s, u"Entrega ao domicílio"_s, u"1"_s, u"7.50"_s, u"NOR"_s, u"23"_s)};
    // Both lines share a rate and only the first is discounted: 20 * 18.90 * 0.9 = 340.20, plus
    // 120.00, makes one tax row on 460.20.
    if (document == u"998"_s)
        return {
            line(3981, 1, u"CAFE-LOTE"_s, u"Café em grão, lote da casa 1 kg"_s, u"20"_s, u"18.90"_s, u"NOR"_s, u"23"_s,
                 u"10"_s),
            line(3982, 2, u"CHAVENAS"_s, u"Chávenas de café (caixa de 12)"_s, u"10"_s, u"12.00"_s, u"NOR"_s, u"23"_s)};
    if (document == u"999"_s)
        return {line(3991, 1, u"GALAO"_s, u"Galão"_s, u"6"_s, u"1.60"_s, u"INT"_s, u"13"_s),
                line(3992, 2, u"NATA"_s, u"Pastel de nata"_s, u"12"_s, u"1.10"_s, u"INT"_s, u"13"_s)};
    // The one demo set whose total passes 1,000: 850.00 + 40 * 4.25 * 0.9 = 1003.00 net and 230.69
    // tax make 1233.69, so its tax list also has the stamp duty row.
    if (document == u"996"_s)
        return {
            line(3961, 1, u"FORNO-LENHA"_s, u"Manutenção do forno a lenha"_s, u"1"_s, u"850.00"_s, u"NOR"_s, u"23"_s),
            line(3962, 2, u"TIJOLO-REF"_s, u"Tijolo refratário"_s, u"40"_s, u"4.25"_s, u"NOR"_s, u"23"_s, u"10"_s)};
    return {};
}

// Registers an answer for each action. The local helpers capture by reference because they are
// used only during this call; whatever is handed to the server captures by value, since it runs
// later.
void FakeDocumentStore::install(FakeBackoffice &server, FakeListData::SessionCheck sessionValid,
                                const QStringList &keptLookups) const
{
    // A copy of the shared pointer for the handlers to hold. They keep the state alive even when
    // the store object is gone.
    auto d = _d;
    // Passes the session check along with each answer, so actions registered through here need not
    // test the session themselves.
    const auto handler = [&](const QString &action, FakeSoapHandler answer) {
        FakeListData::setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    // A lookup that another screen of the demo answers keeps that screen's rows. Where they are
    // not rows the workspace reads (the point of sale reads its lookups from `Table` rows, with
    // codes of its own), the form's `Empresa` rows go beside them: each reader finds its own.
    const auto answer = [&](const QString &action, FakeSoapHandler rows) {
        // Lookups nobody else answers are simply registered; only the kept ones go through the
        // rewrite below.
        if (!keptLookups.contains(action)) {
            handler(action, std::move(rows));
            return;
        }
        // Adds rows only when the other reply has no body of its own and no Empresa rows yet, so
        // they never appear twice. The rows function is captured by value because it outlives this
        // call.
        server.setReplyRewrite(action, [rows](const FakeSoapRequest &request, FakeSoapReply reply) {
            if (reply.body.isEmpty() && !reply.rowsXml.contains(u"<Empresa>"_s))
                reply.rowsXml += rows(request).rowsXml;
            return reply;
        });
    };
    // For lookups whose rows do not depend on the request.
    const auto fixed = [&](const QString &action, QList<FakeRow> rows) {
        answer(action, [rows](const FakeSoapRequest &) { return FakeSoapReply::rows(rows); });
    };
    {
        fixed(u"Lookup.DocumentType"_s,
              {{{u"Tipo_Documento"_s, u"FT"_s}, {u"Tipo_Documento_Descricao"_s, u"Fatura"_s}},
               {{u"Tipo_Documento"_s, u"FR"_s}, {u"Tipo_Documento_Descricao"_s, u"Fatura-recibo"_s}},
               {{u"Tipo_Documento"_s, u"OR"_s}, {u"Tipo_Documento_Descricao"_s, u"Orçamento"_s}},
               {{u"Tipo_Documento"_s, u"EC"_s}, {u"Tipo_Documento_Descricao"_s, u"Encomenda de cliente"_s}},
               {{u"Tipo_Documento"_s, u"GT"_s}, {u"Tipo_Documento_Descricao"_s, u"Guia de transporte"_s}},
               {{u"Tipo_Documento"_s, u"NC"_s}, {u"Tipo_Documento_Descricao"_s, u"Nota de crédito"_s}}});
        fixed(u"Lookup.DocumentLineType"_s, pairs(u"Tipo"_s, {{u"N"_s, u"Normal"_s}, {u"T"_s, u"Texto"_s}}));
        // The only lookup here that depends on its query. "ft" gives "Série A 2026 (FT)" and the
        // same for B, while an empty type gives no series at all.
        answer(u"Lookup.DocumentSeries"_s, [](const FakeSoapRequest &request) {
            const QString type = queryOf(request).toUpper();
            if (type.isEmpty())
                return FakeSoapReply::rows({});
            return FakeSoapReply::rows({{{u"Serie"_s, u"A"_s}, {u"Descricao"_s, u"Série A 2026 ("_s + type + u')'}},
                                        {{u"Serie"_s, u"B"_s}, {u"Descricao"_s, u"Série B 2026 ("_s + type + u')'}}});
        });
        fixed(
            u"Lookup.PaymentTerm"_s,
            {{{u"Prazo_Pagamento"_s, u"P0"_s},
              {u"Descricao"_s, u"Pronto pagamento"_s},
              {u"Prazo_Pagamento_Dias"_s, u"0"_s}},
             {{u"Prazo_Pagamento"_s, u"P30"_s}, {u"Descricao"_s, u"30 dias"_s}, {u"Prazo_Pagamento_Dias"_s, u"30"_s}},
             {{u"Prazo_Pagamento"_s, u"P60"_s}, {u"Descricao"_s, u"60 dias"_s}, {u"Prazo_Pagamento_Dias"_s, u"60"_s}}});
        fixed(u"Lookup.PaymentMethod"_s,
              pairs(u"Codigo"_s,
                    {{u"NU"_s, u"Numerário"_s}, {u"MB"_s, u"Multibanco"_s}, {u"TB"_s, u"Transferência bancária"_s}}));
        // Accounts and payment methods come in one list, told apart by Kind.
        fixed(u"DebtReceipt.Lookup"_s,
              {{{u"Kind"_s, u"Account"_s}, {u"Codigo"_s, u"CX"_s}, {u"Descricao"_s, u"Caixa da loja"_s}},
               {{u"Kind"_s, u"Account"_s}, {u"Codigo"_s, u"BCP"_s}, {u"Descricao"_s, u"Conta à ordem BCP"_s}},
               {{u"Kind"_s, u"Method"_s}, {u"Codigo"_s, u"NU"_s}, {u"Descricao"_s, u"Numerário"_s}}});
        // These rates are what the form shows for each code and rateOf is what the store charges,
        // so a change to one needs the same change in the other.
        fixed(u"Lookup.Vat"_s,
              {{{u"Codigo_Iva_Empresa"_s, u"NOR"_s}, {u"Descricao"_s, u"Taxa normal"_s}, {u"Taxa"_s, u"23"_s}},
               {{u"Codigo_Iva_Empresa"_s, u"INT"_s}, {u"Descricao"_s, u"Taxa intermédia"_s}, {u"Taxa"_s, u"13"_s}},
               {{u"Codigo_Iva_Empresa"_s, u"RED"_s}, {u"Descricao"_s, u"Taxa reduzida"_s}, {u"Taxa"_s, u"6"_s}}});
        fixed(u"Lookup.Currency"_s, pairs(u"Moeda"_s, {{u"EUR"_s, u"Euro"_s}, {u"USD"_s, u"Dólar americano"_s}}));
        fixed(u"Lookup.Seller"_s, {{{u"Utilizador"_s, u"demo"_s}, {u"Nome"_s, u"Utilizador de demonstração"_s}},
                                   {{u"Utilizador"_s, u"ana.sousa"_s}, {u"Nome"_s, u"Ana Sousa"_s}}});
        fixed(u"Lookup.Warehouse"_s, pairs(u"Armazem"_s, {{u"A1"_s, u"Loja"_s}, {u"A2"_s, u"Armazém central"_s}}));
        fixed(u"Lookup.CODENT"_s, pairs(u"CODENT"_s, {{u"EXW"_s, u"À saída do armazém"_s}, {u"DAP"_s, u"Entregue"_s}}));
        fixed(u"Lookup.NATTRA"_s, pairs(u"NATTRA"_s, {{u"11"_s, u"Compra ou venda"_s}}));
        fixed(u"Lookup.TransportMode"_s, pairs(u"Via"_s, {{u"3"_s, u"Rodoviário"_s}, {u"1"_s, u"Marítimo"_s}}));
        fixed(u"Lookup.AEATInvoiceType"_s,
              pairs(u"TipoFactura"_s, {{u"R1"_s, u"Error fundado en derecho (art. 80.1, 80.2 y 80.6 LIVA)"_s},
                                       {u"R2"_s, u"Concurso de acreedores (art. 80.3 LIVA)"_s},
                                       {u"R3"_s, u"Créditos incobrables (art. 80.4 LIVA)"_s},
                                       {u"R4"_s, u"Resto de causas"_s},
                                       {u"R5"_s, u"Facturas simplificadas"_s}}));
        fixed(u"Lookup.OperationNature"_s, pairs(u"Natureza"_s, {{u"5102"_s, u"Venda de mercadoria"_s}}));
        fixed(u"Lookup.DANFEFormat"_s, pairs(u"Formato_Danfe"_s, {{u"1"_s, u"Retrato"_s}, {u"2"_s, u"Paisagem"_s}}));
        fixed(u"Lookup.DANFEEnvironment"_s,
              pairs(u"Ambiente"_s, {{u"1"_s, u"Produção"_s}, {u"2"_s, u"Homologação"_s}}));
        fixed(u"Lookup.DANFEPurpose"_s, pairs(u"Finalidade"_s, {{u"1"_s, u"Normal"_s}, {u"2"_s, u"Complementar"_s}}));
        fixed(u"Lookup.DocumentDestination"_s, {{{u"Entidade"_s, u"C0300"_s}, {u"Nome"_s, u"Padaria Lusitana, Lda"_s}},
                                                {{u"Entidade"_s, u"C0298"_s}, {u"Nome"_s, u"Mercearia Avenida"_s}}});
        fixed(u"Company.Header"_s,
              {{{u"Cabecalho"_s, u"<p>Velmora Demo Restaurante</p><p>Rua da Sé 12<br/>4000-123 Porto"
                                 u"</p><p>NIF 501 234 567</p>"_s}}});
    }
    handler(u"Entity.Address.Query"_s, [d](const FakeSoapRequest &request) {
        const QString customer =
            request.field(u"Entidade"_s).isEmpty() ? queryOf(request) : request.field(u"Entidade"_s).trimmed();
        // Tested before the address source is asked, so customer "0" has these two addresses
        // whatever a test sets up.
        if (customer == u"0"_s)
            return FakeSoapReply::rows({{{u"Codigo_Morada"_s, u"SEDE"_s},
                                         {u"Descricao"_s, u"Sede - Rua Augusta, 120"_s},
                                         {u"Morada1"_s, u"Rua Augusta, 120"_s},
                                         {u"Codigo_Postal"_s, u"1100-053"_s},
                                         {u"Localidade"_s, u"Lisboa"_s}},
                                        {{u"Codigo_Morada"_s, u"ARM"_s},
                                         {u"Descricao"_s, u"Armazém - Zona Industrial da Abrunheira"_s},
                                         {u"Morada1"_s, u"Zona Industrial da Abrunheira, lote 7"_s},
                                         {u"Codigo_Postal"_s, u"2710-089"_s},
                                         {u"Localidade"_s, u"Sintra"_s}}});
        // A customer the source does not know has the two addresses every customer has here.
        if (d->addresses)
            if (const std::optional<QList<FakeRow>> known = d->addresses(customer))
                return FakeSoapReply::rows(*known);
        return FakeSoapReply::rows({{{u"Codigo_Morada"_s, u"1"_s},
                                     {u"Descricao"_s, u"Loja principal"_s},
                                     {u"Morada1"_s, u"Rua do Comércio, 45"_s},
                                     {u"Codigo_Postal"_s, u"7000-646"_s},
                                     {u"Localidade"_s, u"Évora"_s},
                                     {u"Pais_Descricao"_s, u"Portugal"_s}},
                                    {{u"Codigo_Morada"_s, u"2"_s},
                                     {u"Descricao"_s, u"Armazém"_s},
                                     {u"Morada1"_s, u"Rua da Indústria, 3"_s},
                                     {u"Codigo_Postal"_s, u"7005-123"_s},
                                     {u"Localidade"_s, u"Évora"_s}}});
    });
    // Shared by the read and the print handler, so both see the same figures for a document.
    const auto readHeader = [d](const QString &number) { return readRecord(*d, number); };
    handler(u"Document.Read"_s, [readHeader](const FakeSoapRequest &request) {
        const auto row = readHeader(queryOf(request));
        return FakeSoapReply::rows(row ? QList<FakeRow>{*row} : QList<FakeRow>{});
    });
    handler(u"Document.Line.Query"_s,
            [d](const FakeSoapRequest &request) { return FakeSoapReply::rows(d->lines.value(queryOf(request))); });
    handler(u"Document.Tax.Query"_s, [d](const FakeSoapRequest &request) {
        // Ordered by the rate's text, so the rows come as 13, 23, 6. Rates written differently,
        // such as "6" and "6.00", count as two.
        QMap<QString, Amounts> byRate;
        mpq_class kept = 1;
        // The same share withAmounts uses, so the tax rows follow the global discounts and agree
        // with the header. An unknown number leaves it at 1.
        for (const Row &header : d->book.documents())
            if (field(header, u"Documento"_s) == queryOf(request))
                kept = keptAfterGlobalDiscounts(header);
        for (const FakeRow &line : d->lines.value(queryOf(request))) {
            const Amounts a = amountsOf(line, kept);
            // The first line of a rate creates its entry with zero sums, and later lines add to
            // it.
            Amounts &sum = byRate[field(line, u"Taxa_IVA"_s)];
            sum.net += a.net;
            sum.tax += a.tax;
        }
        // The VAT of each rate as an external tax; the stamp duty of a document above 1,000
        // as an internal one.
        QList<FakeRow> rows;
        // Adds up exact values, so the comparison below is not affected by converting each rate to
        // cents.
        mpq_class total;
        for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
            total += it.value().net + it.value().tax;
            rows.append({{u"Interno"_s, u"0"_s},
                         {u"Descricao"_s, u"IVA "_s + it.key() + u'%'},
                         {u"Incidencia"_s, serverAmount(PosInvoiceAmount::cents(it.value().net))},
                         {u"Taxa"_s, it.key()},
                         {u"Lei"_s, u"CIVA art. 18.º"_s},
                         {u"Base"_s, serverAmount(PosInvoiceAmount::cents(it.value().net))},
                         {u"Valor"_s, serverAmount(PosInvoiceAmount::cents(it.value().tax))}});
        }
        // Strictly above: a total of exactly 1000 gets no such row. The 0.4 percent is written as
        // 4 / 1000 to stay exact; 1233.69 gives 4.93476 before conversion.
        if (total > 1000)
            rows.append({{u"Interno"_s, u"1"_s},
                         {u"Descricao"_s, u"Imposto do selo"_s},
                         {u"Incidencia"_s, serverAmount(PosInvoiceAmount::cents(total))},
                         {u"Taxa"_s, u"0.4"_s},
                         {u"Lei"_s, u"TGIS 17.3.1"_s},
                         {u"Valor"_s, serverAmount(PosInvoiceAmount::cents(total * 4 / 1000))}});
        return FakeSoapReply::rows(rows);
    });
    handler(u"Document.Payment.Query"_s,
            [d](const FakeSoapRequest &request) { return FakeSoapReply::rows(d->payments.value(queryOf(request))); });
    // The member pointer picks the hash to read. The lookup happens at each request, so rows saved
    // after install are listed too.
    const auto listed = [&](const QString &action, QHash<QString, QList<FakeRow>> Data::*list) {
        handler(action, [d, list](const FakeSoapRequest &request) {
            return FakeSoapReply::rows(((*d).*list).value(queryOf(request)));
        });
    };
    listed(u"Document.Seal.Query"_s, &Data::seals);
    listed(u"Document.File.Query"_s, &Data::files);
    listed(u"Document.Import.Query"_s, &Data::imports);
    listed(u"Document.Duplicate.Query"_s, &Data::duplicates);
    handler(u"Document.Seal.Save"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        // Creates the list on the first save. Each save adds one row and leaves the earlier ones
        // in place.
        QList<FakeRow> &seals = d->seals[number];
        seals.append({{u"Lacres"_s, request.field(u"Lacres"_s)},
                      {u"Peso_Liquido"_s, u"0"_s},
                      {u"Peso_Bruto"_s, u"0"_s},
                      {u"Data"_s, QDate::currentDate().toString(u"yyyy-MM-dd"_s)},
                      {u"UserID"_s, u"demo"_s}});
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Lacres"_s, request.field(u"Lacres"_s)}}});
    });
    handler(u"Document.File.Save"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        QList<FakeRow> &files = d->files[number];
        // Counted before the new row is added, so the first file of document 1000 is DOC-1000-1.
        // The reference goes back in the reply and is not stored with the file.
        const QString reference = u"DOC-"_s + number + u'-' + QString::number(files.size() + 1);
        files.append({{u"Nome_Ficheiro"_s, request.field(u"Ficheiro_Nome"_s)},
                      {u"Descricao"_s, request.field(u"Ficheiro_Descricao"_s)},
                      {u"Tipo_Ficheiro"_s, request.field(u"Ficheiro_Tipo"_s)},
                      {u"Tamanho_Ficheiro"_s, request.field(u"Ficheiro_Tamanho"_s)},
                      {u"Data"_s, QDate::currentDate().toString(u"yyyy-MM-dd"_s)},
                      {u"UserID"_s, u"demo"_s}});
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Ficheiro"_s, reference}}});
    });
    handler(u"Document.Duplicate.Create"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        // Text that is not a number becomes 0. The loop then makes no rows, the division by count
        // is never reached, and the document ends with an empty list.
        const int count = request.field(u"Duplicata_Quantidade"_s).toInt();
        const QDate start = QDate::fromString(request.field(u"Duplicata_Inicio"_s), u"yyyy-MM-dd"_s);
        const int spacing = request.field(u"Duplicata_Espacamento"_s).toInt();
        const int protest = request.field(u"Duplicata_Protesto"_s).toInt();
        const mpz_class cents = PosInvoiceAmount::cents(PosInvoiceAmount::read(request.field(u"Duplicata_Valor"_s)));
        QList<FakeRow> rows;
        // 100.00 in three parts: 10000 / 3 is 3333 cents for the first two and 10000 - 3333 * 2 =
        // 3334 for the last, so the parts add up to the value asked for.
        for (int i = 0; i < count; ++i) {
            // The last instalment takes the cents the division leaves over.
            const mpz_class share = i + 1 < count ? mpz_class(cents / count) : cents - (cents / count) * (count - 1);
            // The first instalment falls one spacing after the start: from 2026-01-10 with 30 days
            // they are due on 2026-02-09 and 2026-03-11. Widening before the product keeps a large
            // spacing from overflowing an int.
            const QDate due = start.addDays(qint64(spacing) * (i + 1));
            rows.append({{u"Sequencia"_s, QString::number(i + 1)},
                         {u"Valor"_s, serverAmount(share)},
                         {u"Data_Vencimento"_s, due.toString(u"yyyy-MM-dd"_s)},
                         {u"Data_Protesto"_s, due.addDays(protest).toString(u"yyyy-MM-dd"_s)},
                         {u"Dia"_s, QString::number(due.day())},
                         {u"Data"_s, start.toString(u"yyyy-MM-dd"_s)}});
        }
        // Replaces the earlier instalments, so asking again does not add to them.
        d->duplicates.insert(number, rows);
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Quantidade_Criada"_s, QString::number(count)}}});
    });
    // The six commands: lines copied or deleted, a final discount, the customer changed, a copy
    // or a duplicate numbered like a new document. Replies carry the document, as the server's do.
    handler(u"Document.Line.Copy"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        d->commands.append(u"Document.Line.Copy "_s + number);
        const QString source = request.field(u"ComandoNumeroCopiar"_s);
        QList<FakeRow> &lines = d->lines[number];
        // value() returns a copy, so copying a document onto itself doubles its lines once instead
        // of running on over the lines being added.
        for (FakeRow line : d->lines.value(source)) {
            // A new id for each copy, because updates and deletes find a line by its id and stop
            // at the first match.
            setField(line, u"Numero_Linha_Documento"_s, QString::number(d->nextLineId++));
            // The list grows with each append, so copies put on a document with four lines are
            // numbered 5, 6 and so on.
            setField(line, u"Linha"_s, QString::number(lines.size() + 1));
            lines.append(line);
        }
        return FakeSoapReply::rows({{{u"Documento"_s, number}}});
    });
    handler(u"Document.Discount.Save"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        d->commands.append(u"Document.Discount.Save "_s + number);
        const QString percent = request.field(u"ComandoDesconto"_s).replace(u',', u'.');
        // An empty percentage changes nothing, though the command is still logged and answered.
        if (!percent.isEmpty())
            for (FakeRow &line : d->lines[number]) {
                // Takes the place of the line's own discount instead of adding to it. The demo
                // line of 4 at 14.50 goes from 5 to 10 percent and its net from 55.10 to 52.20;
                // pricing has to follow, or the stored amounts would be the old ones.
                setField(line, u"Desconto"_s, percent);
                line = priced(line);
            }
        return FakeSoapReply::rows({{{u"Documento"_s, number}}});
    });
    handler(u"Document.Lines.Delete"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        d->commands.append(u"Document.Lines.Delete "_s + number);
        d->lines.insert(number, {});
        return FakeSoapReply::rows({{{u"Documento"_s, number}}});
    });
    // One body for three actions: a move changes the customer of the document itself, a copy makes
    // a new document for another customer, and a duplicate makes one for the same customer.
    for (const QString &action : {u"Document.Move"_s, u"Document.Copy"_s, u"Document.Duplicate"_s})
        handler(action, [d, action](const FakeSoapRequest &request) {
            const QString number = queryOf(request);
            d->commands.append(action + u' ' + number);
            QList<Row> documents = d->book.documents();
            Row header;
            for (const Row &row : std::as_const(documents))
                if (field(row, u"Documento"_s) == number)
                    header = row;
            // Leaves before a number is used up, so a command on an unknown document does not
            // shift later numbers.
            if (header.isEmpty())
                return FakeSoapReply::rows({});
            const QString destination = request.field(u"ComandoEntidadeDestino"_s);
            // The document keeps its number and its lines; only the customer changes.
            if (action == u"Document.Move"_s) {
                for (Row &row : documents)
                    if (field(row, u"Documento"_s) == number)
                        setField(row, u"Entidade"_s, destination);
                d->book.setDocuments(documents);
                return FakeSoapReply::rows({{{u"Documento"_s, number}}});
            }
            const QString created = QString::number(d->nextNumber++);
            setField(header, u"Documento"_s, created);
            // The new document starts open even when the one it was made from is closed.
            setField(header, u"Estado"_s, u"Aberto"_s);
            if (action == u"Document.Copy"_s)
                setField(header, u"Entidade"_s, destination);
            documents.prepend(header);
            d->book.setDocuments(documents);
            // The lines keep their ids. Updates and deletes search only the named document's list,
            // so equal ids in two documents do not mix. Payments, seals and files are not taken
            // over.
            d->lines.insert(created, d->lines.value(number));
            // Documento is still the document the command was run on; the caller has to take the
            // new number from Documento_Novo.
            return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Documento_Novo"_s, created}}});
        });
    handler(u"Document.Context.Read"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        FakeRow header;
        for (const Row &kept : d->book.documents())
            if (field(kept, u"Documento"_s) == number)
                header = kept;
        if (header.isEmpty())
            return FakeSoapReply::rows({});
        // Tests for the field being sent, not for its text, so an empty series chosen on the form
        // is answered as empty rather than as the stored one.
        const QString series = request.hasField(u"Serie"_s) ? request.field(u"Serie"_s) : field(header, u"Serie"_s);
        // The source is used whenever it is set. The fixed debt and date serve only when there is
        // none, not when the source returns an empty row.
        const FakeRow context = d->context ? d->context(field(header, u"Entidade"_s))
                                           : FakeRow{{u"Cliente_Valor_Divida"_s, u"245.80"_s},
                                                     {u"Ultimo_Documento_Data"_s, u"2026-12-02"_s}};
        return FakeSoapReply::rows({{{u"Documento"_s, number},
                                     {u"Serie"_s, series},
                                     {u"Tipo_Documento"_s, field(header, u"Tipo_Documento"_s)},
                                     {u"Cliente_Valor_Divida"_s, field(context, u"Cliente_Valor_Divida"_s)},
                                     {u"Moeda_Divida"_s, u"EUR"_s},
                                     {u"Ultimo_Documento_Data"_s, field(context, u"Ultimo_Documento_Data"_s)}}});
    });
    // The Documento list: the record book's rows, each with the amounts and the due date its
    // read answers.
    handler(u"Document.Query"_s, [d](const FakeSoapRequest &request) {
        const QString text = queryOf(request);
        const QString customer = request.field(u"Entidade"_s).trimmed();
        QList<Row> found;
        for (const Row &row : d->book.documents()) {
            // Searches the stored row, before amounts are worked out, so a total that exists only
            // in the answer is not found. The match ignores case and looks at each field: "abert"
            // finds open documents by their state.
            bool hit = text.isEmpty();
            for (const auto &entry : row)
                hit = hit || entry.second.contains(text, Qt::CaseInsensitive);
            // The text may match in part, but the customer code must be equal. With both given, a
            // row has to meet both.
            if (hit && (customer.isEmpty() || field(row, u"Entidade"_s) == customer))
                found.append(readRecord(*d, field(row, u"Documento"_s)).value_or(withAmounts(*d, row)));
        }
        // Paging comes after filtering, so pages count only the rows found.
        return FakeSoapReply::rows(FakeListData::page(found, request.job.value(u"Page"_s).toInt()));
    });
    // Holds a copy of the store, which points to the same data, so the handler can call create
    // without depending on the original object.
    handler(u"Document.Create"_s, [store = FakeDocumentStore(*this)](const FakeSoapRequest &request) {
        FakeRow header;
        QList<FakeRow> lines;
        bool inLines = false;
        static const QRegularExpression lineField(u"^(.+)_([0-9]+)$"_s);
        for (const auto &entry : request.fields) {
            // Only the position of this field matters. Its value is not read, and the number of
            // lines follows from the highest suffix found.
            if (entry.first == u"Total_Linhas"_s) {
                inLines = true;
                continue;
            }
            if (!inLines) {
                // A number sent by the form is ignored, as create gives the document its own.
                if (entry.first != u"Documento"_s)
                    setField(header, entry.first, entry.second);
                continue;
            }
            const auto match = lineField.match(entry.first);
            if (!match.hasMatch())
                continue;
            const int n = match.captured(2).toInt();
            // Grows the list up to the suffix, so fields may arrive in any line order. Suffixes
            // count from 1, hence the n - 1 below.
            while (lines.size() < n)
                lines.append(FakeRow());
            setField(lines[n - 1], match.captured(1), entry.second);
        }
        // The form sends the VAT code as IVA, while create and the line list use
        // Codigo_Iva_Empresa. Without this step create would find no code to take a rate from.
        for (FakeRow &line : lines)
            setField(line, u"Codigo_Iva_Empresa"_s, field(line, u"IVA"_s));
        const QString number = store.create(header, lines);
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Gravado"_s, u"1"_s}}});
    });
    handler(u"Document.Update"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        // No state is passed, so an update leaves the document in its state unless the form sends
        // one. The lines are not touched; they have actions of their own.
        if (!storeHeader(*d, number, request))
            return FakeSoapReply::rows({});
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Gravado"_s, u"1"_s}}});
    });
    handler(u"Document.Line.Create"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        QList<FakeRow> &lines = d->lines[number];
        int highest = 0;
        for (const FakeRow &line : lines)
            highest = std::max(highest, field(line, u"Linha"_s).toInt());
        // A line without a type is an ordinary one, as the server files it.
        FakeRow line{{u"Numero_Linha_Documento"_s, QString::number(d->nextLineId++)},
                     {u"Linha"_s, QString::number(highest + 1)},
                     {u"Tipo"_s, u"N"_s}};
        // Sent fields override the defaults above, so a text line can bring its own type.
        // Documento names the document and does not belong on a line.
        for (const auto &entry : request.fields)
            if (entry.first != u"Documento"_s)
                setField(line, entry.first, entry.second);
        setField(line, u"Codigo_Iva_Empresa"_s, field(line, u"IVA"_s));
        if (field(line, u"Taxa_IVA"_s).isEmpty())
            setField(line, u"Taxa_IVA"_s, rateOf(field(line, u"IVA"_s)));
        // The list gets the priced copy; the local line is used afterwards only for its id.
        lines.append(priced(line));
        return FakeSoapReply::rows(
            {{{u"Documento"_s, number}, {u"Numero_Linha_Documento"_s, field(line, u"Numero_Linha_Documento"_s)}}});
    });
    handler(u"Document.Line.Update"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        const QString id = request.field(u"Numero_Linha_Documento"_s);
        for (FakeRow &line : d->lines[number])
            if (field(line, u"Numero_Linha_Documento"_s) == id) {
                // Only the fields sent are changed. The line is priced again afterwards because
                // quantity, price, discount or rate may be among them.
                for (const auto &entry : request.fields)
                    if (entry.first != u"Documento"_s)
                        setField(line, entry.first, entry.second);
                line = priced(line);
                return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Numero_Linha_Documento"_s, id}}});
            }
        // An unknown line is answered with no rows, whereas the delete below answers with an error
        // row.
        return FakeSoapReply::rows({});
    });
    handler(u"Document.Line.Delete"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        const QString id = request.field(u"Numero_Linha_Documento"_s);
        QList<FakeRow> &lines = d->lines[number];
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (field(lines.at(i), u"Numero_Linha_Documento"_s) == id) {
                // Returns right after the removal, so the loop never goes on over the shortened
                // list. The remaining lines keep their Linha numbers.
                lines.removeAt(i);
                return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Numero_Linha_Documento"_s, id}}});
            }
        return FakeSoapReply::rows(
            {{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Linha inexistente."_s}, {u"Codigo_Erro"_s, u"NOT_FOUND"_s}}});
    });
    // A close carries the header as the form holds it: the server keeps it, closed.
    handler(u"Document.Close"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        // The state is set after the form's fields, so the document ends up closed even if the
        // form still says open; the next read derives its Fechado flag from that.
        if (!storeHeader(*d, number, request, u"Fechado"_s))
            return FakeSoapReply::rows({});
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Fechado"_s, u"1"_s}}});
    });
    handler(u"Document.Payment.Save"_s, [d](const FakeSoapRequest &request) {
        const QString number = queryOf(request);
        QList<FakeRow> &payments = d->payments[number];
        // Both numbers are taken from the list before the row is added, so the first payment is 1.
        // Saving a payment leaves the document's header and state as they are.
        payments.append({{u"Linha"_s, QString::number(payments.size() + 1)},
                         {u"Tipo_Pagamento"_s, request.field(u"Pagamento_Forma"_s)},
                         {u"Valor"_s, request.field(u"Pagamento_Valor"_s).replace(u',', u'.')},
                         {u"Banco"_s, request.field(u"Pagamento_Conta"_s)},
                         {u"Numero"_s, QString::number(payments.size() + 1)},
                         {u"Numero_Deposito"_s, request.field(u"Pagamento_Numero_Deposito"_s)},
                         {u"Data_Pagamento"_s, request.field(u"Pagamento_Data"_s)}});
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Gravado"_s, u"1"_s}}});
    });
    // Copied as text because the handler runs after this call. The report path is joined to it
    // with no separator, so it has to end in a slash.
    const QString base = server.baseUrl();
    handler(u"Document.Print.Query"_s, [base, readHeader](const FakeSoapRequest &request) {
        // The number may come as a field or as the query; the field wins when it has text.
        const QString number =
            request.field(u"Documento"_s).isEmpty() ? queryOf(request) : request.field(u"Documento"_s);
        // Documents of other screens (debts, history) print too, as a plain invoice.
        const FakeRow header =
            readHeader(number).value_or(FakeRow{{u"Tipo_Documento"_s, u"FT"_s}, {u"Entidade"_s, u"4"_s}});
        return FakeSoapReply::rows({{{u"Servidor"_s, base + u"relatorios/documento.aspx"_s},
                                     {u"Relatorio"_s, u"FT_A4"_s},
                                     {u"Empresa"_s, u"DEMO1"_s},
                                     {u"Documento"_s, number},
                                     {u"Tipo_Documento"_s, field(header, u"Tipo_Documento"_s)},
                                     {u"Pais"_s, u"PT"_s},
                                     {u"Sessao"_s, request.job.value(u"Session"_s)},
                                     {u"Utilizador"_s, u"demo"_s},
                                     {u"Codigo_Lingua"_s, u"PT"_s},
                                     {u"Entidade"_s, field(header, u"Entidade"_s)},
                                     {u"E_Mail_Utilizador"_s, u"demo@velmora-demo.pt"_s},
                                     {u"Talao"_s, u"0"_s}}});
    });
}
