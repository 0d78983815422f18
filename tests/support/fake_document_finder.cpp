/*
 * Plays the document search and current account of a back office in memory. The setters, the
 * movement listing and the handlers that read documents or customers share one State, so a change
 * made after install() shows in the next answer. Rows run from the stored documents, joined by
 * those of an optional source, through State::all() into the search, the open-customer list and
 * the movements; a movement source replaces that path for the account. Amounts travel as text and
 * are summed as whole cents, and dates travel as yyyy-MM-dd, so comparing the text compares the
 * days.
 */
#include "fake_document_finder.h"

#include "fake_list_data.h"

using namespace Qt::StringLiterals;
using FakeListData::field;

namespace {

// The code ties a customer to its rows and is compared exactly with their Entidade. Values are
// filled in by position, below and from a customer source, so the order code, name, vat must stay.
struct Customer
{
    QString code;
    QString name;
    QString vat;
};

// The demo's customers of the same names (Café Central is customer 4 of the demo data).
const QList<Customer> kCustomers{{u"C0300"_s, u"Padaria Lusitana, Lda"_s, u"508332214"_s},
                                 {u"4"_s, u"Café Central"_s, u"501234560"_s},
                                 {u"C0298"_s, u"Mercearia Avenida"_s, u"507654321"_s},
                                 {u"C0297"_s, u"Restaurante O Forno"_s, u"509876543"_s}};

FakeSoapReply errorRow(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}});
}

// The sign is written apart because dividing whole numbers loses it below one unit: -5 has 0
// units, yet must read -0.05. Cents are padded to two digits, so 1205 reads 12.05. Zero reads
// 0.00, the exact text movements() looks for in Valor_Divida.
QString money(int cents)
{
    return u"%1%2.%3"_s.arg(cents < 0 ? u"-"_s : QString())
        .arg(std::abs(cents) / 100)
        .arg(std::abs(cents) % 100, 2, 10, QChar(u'0'));
}

// Whole cents of an amount written with a point ("-16.24").
int cents(const QString &amount)
{
    const QString text = amount.trimmed();
    // The minus is taken off first and put back at the end, since a 0 before the point cannot hold
    // it: "-0.50" would otherwise count as 50.
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    // Adding zeros and keeping two digits reads short or missing decimals too: "12.5" gives 1250
    // and "7" gives 700. Further decimals are cut, not rounded, and text that is no number counts
    // as 0.
    const int value =
        digits.section(u'.', 0, 0).toInt() * 100 + QString(digits.section(u'.', 1, 1) + u"00"_s).left(2).toInt();
    return negative ? -value : value;
}

} // namespace

// Held through a shared pointer, so copies of the finder and the installed handlers see the same
// data, and the handlers keep it alive after the finder is gone.
struct FakeDocumentFinder::State
{
    QDate today;
    QList<FakeRow> documents;
    QList<Customer> customers = kCustomers;
    std::function<QList<FakeRow>()> source;
    std::function<QList<FakeRow>()> customerSource;
    std::function<QList<FakeRow>(const QString &)> movementSource;
    QList<Customer> customerList() const
    {
        // Once a source is set the fixed customers no longer count, even when the source answers
        // an empty list.
        if (!customerSource)
            return customers;
        QList<Customer> list;
        for (const FakeRow &row : customerSource())
            list.append({field(row, u"Entidade"_s), field(row, u"Nome"_s), field(row, u"Contribuinte"_s)});
        return list;
    }
    // Its own documents, then the source's.
    QList<FakeRow> all() const
    {
        // A copy, so the names written below never reach the stored rows. Only a Nome_Entidade
        // entry already in a row is rewritten, and a row of a customer not listed keeps the name
        // it has.
        QList<FakeRow> rows = documents;
        if (source)
            rows += source();
        const QList<Customer> named = customerList();
        for (FakeRow &row : rows)
            for (const Customer &c : named)
                if (field(row, u"Entidade"_s) == c.code)
                    for (auto &entry : row)
                        if (entry.first == u"Nome_Entidade"_s)
                            entry.second = c.name;
        return rows;
    }
    bool lookupsUnknown = false;
    int pageSize = 10;
};

// Each value follows from the row's index, with nothing random, so the same today gives the same
// rows on every run. Index 0 is dated today, with Documento 5000 and Numero_Documento 2026040;
// index 39 is 117 days older, with 5039 and 2026001. Identifiers therefore rise with age while the
// numbers fall.
FakeDocumentFinder::FakeDocumentFinder(QDate today) : _state(std::make_shared<State>())
{
    _state->today = today;
    // Forty documents over four months: every fifth annulled, older ones closed, credit notes
    // and invoice-receipts among the invoices.
    const QStringList types{u"FT"_s, u"FT"_s, u"FR"_s, u"FT"_s, u"NC"_s};
    const QStringList descriptions{u"Fatura"_s, u"Fatura"_s, u"Fatura-recibo"_s, u"Fatura"_s, u"Nota de crédito"_s};
    for (int i = 0; i < 40; ++i) {
        const Customer &c = kCustomers.at(i % kCustomers.size());
        const QString type = types.at(i % types.size());
        // In cents. 7919 and 98000 share no factor, so no amount repeats: index 1 gives 91.69, and
        // index 13 wraps round, 102947 less 98000 plus 1250, to 61.97.
        const int total = 1250 + (i * 7919) % 98000;
        const bool annulled = i % 9 == 4;
        // Annulled wins over closed. An invoice-receipt is closed at any age, the other types from
        // index 14 on, which is 42 days back.
        const bool closed = !annulled && (type == u"FR"_s || i >= 14);
        // An open credit note owes a negative amount, so it lowers a sum of debts: index 9 both
        // totals and owes -725.21.
        const int debt = annulled || closed ? 0 : (type == u"NC"_s ? -total : total);
        const QDate date = today.addDays(-3 * i);
        _state->documents.append({{u"Documento"_s, QString::number(5000 + i)},
                                  {u"Tipo_Documento"_s, type},
                                  {u"Descricao"_s, descriptions.at(i % types.size())},
                                  {u"Serie"_s, u"A"_s},
                                  {u"Numero_Documento"_s, QString::number(2026000 + 40 - i)},
                                  {u"Entidade"_s, c.code},
                                  {u"Nome_Entidade"_s, c.name},
                                  {u"Data_Documento"_s, date.toString(u"yyyy-MM-dd"_s)},
                                  {u"Data_Vencimento"_s, date.addDays(30).toString(u"yyyy-MM-dd"_s)},
                                  {u"Valor_Total"_s, money(type == u"NC"_s ? -total : total)},
                                  {u"Valor_Divida"_s, money(debt)},
                                  {u"Moeda"_s, u"EUR"_s},
                                  {u"Anulado"_s, annulled ? u"1"_s : u"0"_s},
                                  {u"Fechado"_s, closed ? u"1"_s : u"0"_s},
                                  {u"Interno"_s, u"0"_s}});
    }
}

void FakeDocumentFinder::setSearchLookupsUnknown(bool unknown) const
{
    _state->lookupsUnknown = unknown;
}

void FakeDocumentFinder::setSearchPageSize(int size) const
{
    _state->pageSize = size;
}

QList<FakeRow> FakeDocumentFinder::documents() const
{
    return _state->all();
}

void FakeDocumentFinder::setDocumentSource(std::function<QList<FakeRow>()> source) const
{
    _state->source = std::move(source);
}

void FakeDocumentFinder::setCustomerSource(std::function<QList<FakeRow>()> source) const
{
    _state->customerSource = std::move(source);
}

void FakeDocumentFinder::setMovementSource(std::function<QList<FakeRow>(const QString &entity)> source) const
{
    _state->movementSource = std::move(source);
}

// Replaces the finder's own rows only; those of a document source still follow them. As
// movements() walks the list from its end, rows of the same day appear there in the reverse of the
// order given here.
void FakeDocumentFinder::setDocuments(const QList<FakeRow> &rows) const
{
    _state->documents = rows;
}

QList<FakeRow> FakeDocumentFinder::movements(const QString &entity) const
{
    // Rows of a movement source pass through unsorted and unfiltered, so their date order is up to
    // the source.
    if (_state->movementSource)
        return _state->movementSource(entity);
    // The customer's documents, oldest first: invoices as debits, credit notes and the
    // settled invoices' receipts as credits.
    QList<FakeRow> rows;
    const QList<FakeRow> documents = _state->all();
    for (auto it = documents.crbegin(); it != documents.crend(); ++it) {
        const FakeRow &d = *it;
        if (field(d, u"Entidade"_s) != entity || field(d, u"Anulado"_s) == u"1"_s)
            continue;
        const QString total = field(d, u"Valor_Total"_s);
        const bool receipt = field(d, u"Tipo_Documento"_s) == u"RC"_s;
        // The sign decides the side, except that a receipt is a credit whatever its sign. A total
        // of -725.21 becomes a credit of 725.21, its minus cut off by mid(1), while a receipt's
        // total is passed on as it stands.
        const bool credit = total.startsWith(u'-') || receipt;
        const QString name = field(d, u"Tipo_Documento"_s) + u" A/"_s + field(d, u"Numero_Documento"_s);
        // Abatido depends on the exact text 0.00, so a row whose Valor_Divida is empty or "0"
        // counts as not settled.
        rows.append({{u"Documento"_s, field(d, u"Documento"_s)},
                     {u"Data_Movimento"_s, field(d, u"Data_Documento"_s)},
                     {u"Data"_s, field(d, u"Data_Documento"_s)},
                     {u"Descricao"_s, field(d, u"Descricao"_s) + u" "_s + name},
                     {u"Valor_Debito"_s, credit ? u"0.00"_s : total},
                     {u"Valor_Credito"_s, receipt  ? total
                                          : credit ? total.mid(1)
                                                   : u"0.00"_s},
                     {u"Abatido"_s, field(d, u"Valor_Divida"_s) == u"0.00"_s ? u"1"_s : u"0"_s}});
        // A settled invoice has its receipt; one finalised but still owed has none yet.
        if (field(d, u"Fechado"_s) == u"1"_s && !credit && field(d, u"Tipo_Documento"_s) != u"FR"_s &&
            field(d, u"Valor_Divida"_s) == u"0.00"_s && field(d, u"Tipo_Documento"_s) != u"RC"_s)
            rows.append({{u"Documento"_s, QString::number(field(d, u"Documento"_s).toInt() + 1000)},
                         {u"Data_Movimento"_s, QDate::fromString(field(d, u"Data_Documento"_s), u"yyyy-MM-dd"_s)
                                                   .addDays(20)
                                                   .toString(u"yyyy-MM-dd"_s)},
                         {u"Data"_s, QDate::fromString(field(d, u"Data_Documento"_s), u"yyyy-MM-dd"_s)
                                         .addDays(20)
                                         .toString(u"yyyy-MM-dd"_s)},
                         {u"Descricao"_s, u"Recibo de "_s + name},
                         {u"Valor_Debito"_s, u"0.00"_s},
                         {u"Valor_Credito"_s, total},
                         {u"Abatido"_s, u"1"_s}});
    }
    // Needed because a made-up receipt is appended right after its invoice but dated 20 days
    // later. Document 5015, of 220.35, is 45 days old and its receipt 6015 is 25 days old, so the
    // same customer's document 5011, 33 days old, has to move between them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FakeRow &a, const FakeRow &b) { return field(a, u"Data"_s) < field(b, u"Data"_s); });
    return rows;
}

void FakeDocumentFinder::install(FakeBackoffice &server) const
{
    const std::shared_ptr<State> state = _state;
    const FakeDocumentFinder self = *this;

    server.setHandler(u"Document.OpenEntity.Query"_s, [state](const FakeSoapRequest &request) {
        const QString text = request.job.value(u"Query"_s).trimmed();
        QList<FakeRow> rows;
        const QList<FakeRow> documents = state->all();
        for (const Customer &c : state->customerList()) {
            // Open means neither closed nor annulled; the amount owed is not looked at.
            const bool open = std::any_of(documents.begin(), documents.end(), [&c](const FakeRow &d) {
                return field(d, u"Entidade"_s) == c.code && field(d, u"Fechado"_s) != u"1"_s &&
                       field(d, u"Anulado"_s) != u"1"_s;
            });
            // The name is searched without regard to case, the code and the tax number with it.
            if (open && (text.isEmpty() || c.name.contains(text, Qt::CaseInsensitive) || c.code.contains(text) ||
                         c.vat.contains(text)))
                rows.append({{u"Entidade"_s, c.code}, {u"Nome"_s, c.name}, {u"Contribuinte"_s, c.vat}});
        }
        return FakeSoapReply::rows(rows);
    });
    // The search: "%" matches everything; dates bound Data_Documento; pages with the Total.
    server.setHandler(u"Document.Search"_s, [state](const FakeSoapRequest &request) {
        // An empty field lets every row through, just as "%" does. Anything else must equal the
        // row's value exactly, so typing part of a number does not find it.
        const auto matches = [&request](const FakeRow &d, const QString &key, const QString &rowKey) {
            const QString wanted = request.field(key).trimmed();
            return wanted.isEmpty() || wanted == u"%"_s || field(d, rowKey) == wanted;
        };
        QList<FakeRow> found;
        const QList<FakeRow> documents = state->all();
        for (const FakeRow &d : documents) {
            // Both bounds include their day and are always applied. An empty Inicio excludes
            // nothing, but an empty Fim sorts before every date and so leaves out each dated row.
            const QString date = field(d, u"Data_Documento"_s);
            if (matches(d, u"Entidade"_s, u"Entidade"_s) && matches(d, u"Tipo_Documento"_s, u"Tipo_Documento"_s) &&
                matches(d, u"Numero_Documento"_s, u"Numero_Documento"_s) && matches(d, u"Moeda"_s, u"Moeda"_s) &&
                date >= request.field(u"Inicio"_s) && date <= request.field(u"Fim"_s))
                found.append(d);
        }
        // Newest first, receipts among the documents of their day, as the back-office lists them.
        std::stable_sort(found.begin(), found.end(), [](const FakeRow &a, const FakeRow &b) {
            return field(a, u"Data_Documento"_s) > field(b, u"Data_Documento"_s);
        });
        // Pages are cut after filtering and sorting, so that one page carries on where the last
        // one ended.
        return FakeSoapReply::rows(FakeListData::page(found, request.job.value(u"Page"_s).toInt(), state->pageSize));
    });
    // Makes a handler that owns its rows but reads the switch at each request, so
    // setSearchLookupsUnknown() works before and after install(). It affects only the two lookups
    // built with it; the customer list below goes on answering.
    const auto unknownOr = [state](QList<FakeRow> rows) {
        return [state, rows](const FakeSoapRequest &) {
            if (state->lookupsUnknown)
                return errorRow(u"ACTION_UNKNOWN"_s, u"Ação desconhecida."_s);
            return FakeSoapReply::rows(rows);
        };
    };
    server.setHandler(u"Document.Search.Lookup.Currency"_s,
                      unknownOr({{{u"Moeda"_s, u"EUR"_s}, {u"Descricao"_s, u"Euro"_s}, {u"Predefinida"_s, u"1"_s}},
                                 {{u"Moeda"_s, u"USD"_s}, {u"Descricao"_s, u"Dólar americano"_s}},
                                 {{u"Moeda"_s, u"GBP"_s}, {u"Descricao"_s, u"Libra esterlina"_s}}}));
    server.setHandler(u"Document.Search.Lookup.DocumentType"_s,
                      unknownOr({{{u"Tipo_Documento"_s, u"FT"_s}, {u"Descricao"_s, u"Fatura"_s}},
                                 {{u"Tipo_Documento"_s, u"FR"_s}, {u"Descricao"_s, u"Fatura-recibo"_s}},
                                 {{u"Tipo_Documento"_s, u"NC"_s}, {u"Descricao"_s, u"Nota de crédito"_s}}}));
    // Lists customers whether or not they have open documents, unlike Document.OpenEntity.Query,
    // and takes no notice of what the request holds.
    server.setHandler(u"Document.Search.Entity.Query"_s, [state](const FakeSoapRequest &) {
        QList<FakeRow> rows;
        for (const Customer &c : state->customerList())
            rows.append({{u"Entidade"_s, c.code}, {u"Nome"_s, c.name}});
        return FakeSoapReply::rows(rows);
    });

    server.setHandler(u"CurrentAccount.Entity.Query"_s, [state](const FakeSoapRequest &) {
        QList<FakeRow> rows;
        for (const Customer &c : state->customerList())
            rows.append({{u"Entidade"_s, c.code}, {u"Nome"_s, c.name}});
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(u"CurrentAccount.Query"_s, [self](const FakeSoapRequest &request) {
        // Any other currency, or none, gets an empty list and not an error.
        if (request.field(u"Moeda"_s) != u"EUR"_s)
            return FakeSoapReply::rows({});
        // The movements of the period, after one row that carries the balance of those before it.
        QList<FakeRow> rows;
        int before = 0;
        const QString start = request.field(u"Data_Inicio"_s);
        for (const FakeRow &m : self.movements(request.field(u"Entidade"_s))) {
            const QString date = field(m, u"Data"_s);
            if (date < start)
                before += cents(field(m, u"Valor_Debito"_s)) - cents(field(m, u"Valor_Credito"_s));
            else if (date <= request.field(u"Data_Fim"_s))
                rows.append(m);
        }
        // The balance goes to the side its sign asks for, as a positive amount: 12035 becomes a
        // debit of 120.35, -5000 a credit of 50.00. Placed first, it makes the rows add up to the
        // same closing balance whatever start is asked for. At zero there is nothing to carry and
        // no row.
        if (before != 0)
            rows.prepend({{u"Documento"_s, u"0"_s},
                          {u"Sistema"_s, u"1"_s},
                          {u"Data_Movimento"_s, start},
                          {u"Data"_s, start},
                          {u"Descricao"_s, u"Saldo anterior"_s},
                          {u"Valor_Debito"_s, before > 0 ? money(before) : u"0.00"_s},
                          {u"Valor_Credito"_s, before < 0 ? money(-before) : u"0.00"_s},
                          {u"Abatido"_s, u"0"_s}});
        return FakeSoapReply::rows(rows);
    });
    // Read once, at installation. The path is joined to it without a slash, so it must end in one.
    const QString base = server.baseUrl();
    server.setHandler(u"CurrentAccount.Print.Query"_s, [base](const FakeSoapRequest &request) {
        return FakeSoapReply::rows({{{u"Servidor"_s, base + u"relatorios/extrato.aspx"_s},
                                     {u"Sessao"_s, request.job.value(u"Session"_s)},
                                     {u"Empresa"_s, u"DEMO1"_s},
                                     {u"Pais"_s, u"PT"_s},
                                     {u"Utilizador"_s, u"demo"_s},
                                     {u"Codigo_Lingua"_s, u"PT"_s},
                                     {u"Entidade"_s, request.field(u"Entidade"_s)},
                                     {u"Data_Inicio"_s, request.field(u"Data_Inicio"_s)},
                                     {u"Data_Fim"_s, request.field(u"Data_Fim"_s)},
                                     {u"Moeda"_s, request.field(u"Moeda"_s)},
                                     {u"Morada"_s, request.field(u"Morada"_s)}}});
    });
}
