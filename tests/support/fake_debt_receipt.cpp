/*
 * Plays the customer payment part of a backoffice from memory, so a client can list open items,
 * pay them and read back the receipts. A payment runs in a fixed order: DebtReceipt.Prepare keeps
 * the chosen items under the caller's session, DebtReceipt.Payment.Add collects payments beside
 * them, and DebtReceipt.Create turns both into a receipt and lowers the debts. Copies of the
 * object and the installed handlers share one State, so changes made through one of them show in
 * the others. Where a Books callback is set, the handlers ask it for customers, items or
 * settlement instead of using the built-in demo data.
 */
#include "fake_debt_receipt.h"

#include "fake_document_print.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gmpxx.h>

using namespace Qt::StringLiterals;

namespace {

// A missing key gives a null string, which centsOf reads as 0 and which compares equal to empty
// text, so callers don't test for presence.
QString valueOf(const FakeRow &row, const QString &key)
{
    for (const auto &field : row)
        if (field.first == key)
            return field.second;
    return {};
}

// Overwrites the first field with this key in place, so the field order stays; a key the row
// lacks, such as Data_Protesto, is added at the end.
void setValue(FakeRow &row, const QString &key, const QString &value)
{
    for (auto &field : row)
        if (field.first == key) {
            field.second = value;
            return;
        }
    row.append({key, value});
}

// Amounts of the fake in cents, from "1234.56" (what the client and the demo data write).
mpz_class centsOf(const QString &text)
{
    // Only a dot with one or two decimals is accepted: "12,50", "+5" and "1.234" don't match.
    static const QRegularExpression shape(u"^(-?)(\\d+)(?:\\.(\\d{1,2}))?$"_s);
    const auto match = shape.match(text.trimmed());
    // Unreadable text counts as zero, so a payment with such an amount is refused and an item with
    // such a debt isn't listed.
    if (!match.hasMatch())
        return 0;
    mpz_class value(match.captured(2).toStdString(), 10);
    // The decimals are padded on the right: "12.5" becomes 12 * 100 + 50 = 1250, and "12" gets
    // "00".
    value = value * 100 + match.captured(3).leftJustified(2, u'0').toInt();
    // The sign goes on last because "-0.50" has a whole part of 0, which can't carry it. The
    // explicit mpz_class gives both branches one type, as gmpxx negation yields an expression
    // object.
    return match.captured(1).isEmpty() ? value : mpz_class(-value);
}

// The reverse of centsOf, with two decimals in every result: -3250 becomes "-32.50".
QString decimalOf(const mpz_class &cents)
{
    // The sign is taken off first so that the zero padding lands on digits only.
    const mpz_class magnitude = abs(cents);
    // Three digits at least leave one before the point: 5 becomes "005" and then "0.05".
    QString digits = QString::fromStdString(magnitude.get_str()).rightJustified(3, u'0');
    return (cents < 0 ? u"-"_s : QString()) + digits.left(digits.size() - 2) + u'.' + digits.right(2);
}

// A customer offered by DebtReceipt.Entity.Query when no customers callback is set.
struct Customer
{
    QString code;
    QString name;
};

// The codes are the keys under which the constructor files the open items.
const QList<Customer> kCustomers{
    {u"4"_s, u"Café Central"_s}, {u"3"_s, u"Bruno Costa, Lda."_s}, {u"9"_s, u"Hotel Atlântico"_s}};

FakeSoapReply errorReply(const QString &text)
{
    return FakeSoapReply::fault(text);
}

} // namespace

// Held by shared_ptr in the object and in the handlers, so it lives as long as the last of them.
struct FakeDebtReceipt::State
{
    QDate today;
    // Every open item of every customer; the view ("documentos", "duplicatas", "vendas") is Ver.
    QHash<QString, QList<FakeRow>> items;
    // Per session: the prepared selections (Documento, Sequencia, Valor) and the payments added.
    QHash<QString, QList<FakeRow>> prepared;
    // Emptied by each successful Prepare and removed by Create, so payments never carry over to
    // another selection.
    QHash<QString, QList<FakeRow>> payments;
    QList<FakeRow> receipts;
    // Goes up only for receipts issued from the built-in items; with a settle callback the receipt
    // row comes from the callback.
    int nextReceipt = 9001;
    // Create answers with a fault although the receipt has been issued and the debts lowered.
    bool failAfterCreate = false;
    // Tested before failAfterCreate, so it wins when both are set.
    bool loseAfterCreate = false;
    // Leaves the Confirmed row out of DebtReceipt.Created.Query; the receipts are still listed.
    bool createdUnconfirmed = false;
    // Create skips the whole settlement, keeping the prepared items and payments, and still
    // answers Success unless one of the two flags above applies.
    bool createIssuesNothing = false;
    Books books;

    // The read path for open items: the callback's list if there is one, otherwise a copy of the
    // built-in list. An unknown customer gives an empty list and isn't added to the hash.
    QList<FakeRow> itemsOf(const QString &entity) const
    {
        return books.items ? books.items(entity) : items.value(entity);
    }
};

// Dates are counted back from the given day, so the demo items keep the same age whatever day is
// passed.
FakeDebtReceipt::FakeDebtReceipt(QDate today) : _state(std::make_shared<State>())
{
    _state->today = today;
    // Year first with fixed widths, so comparing the texts orders them by date; DebtReceipt.Query
    // relies on this. A negative count gives a day in the future.
    const auto day = [today](int daysAgo) { return today.addDays(-daysAgo).toString(u"yyyy-MM-dd"_s); };
    // The due date lies dueIn days after the document: 150 days ago with 30 to pay was due 120
    // days ago, and 5 days ago with 30 to pay falls due in 25 days.
    const auto item = [&day](const QString &view, const QString &document, const QString &sequence, int daysAgo,
                             int dueIn, const QString &description, const QString &total, const QString &debt,
                             const QString &classe) {
        return FakeRow{{u"Ver"_s, view},
                       {u"Documento"_s, document},
                       {u"Sequencia"_s, sequence},
                       {u"Data"_s, day(daysAgo)},
                       {u"Data_Documento"_s, day(daysAgo)},
                       {u"Data_Vencimento"_s, day(daysAgo - dueIn)},
                       {u"Descricao"_s, description},
                       {u"Valor_Total"_s, total},
                       {u"Valor_Divida"_s, debt},
                       {u"Classe"_s, classe},
                       {u"Sistema"_s, u"0"_s}};
    };
    const QString docs = u"documentos"_s;
    // Café Central: two invoices from before the last quarter (the opening balance), recent
    // invoices, a partly paid one and a credit note.
    _state->items[u"4"_s] = {
        item(docs, u"7001"_s, u"1"_s, 150, 30, u"FT A/2026/61 Fatura"_s, u"210.40"_s, u"210.40"_s, u"A"_s),
        item(docs, u"7002"_s, u"1"_s, 120, 30, u"FT A/2026/74 Fatura"_s, u"96.15"_s, u"96.15"_s, u"D"_s),
        item(docs, u"7101"_s, u"1"_s, 60, 30, u"FT A/2026/118 Fatura"_s, u"148.35"_s, u"148.35"_s, u"C"_s),
        item(docs, u"7104"_s, u"1"_s, 45, 0, u"NC A/2026/9 Nota de crédito"_s, u"-32.50"_s, u"-32.50"_s, u"D"_s),
        item(docs, u"7110"_s, u"1"_s, 20, 30, u"FT A/2026/131 Fatura"_s, u"512.00"_s, u"312.00"_s, u"B"_s),
        item(docs, u"7121"_s, u"1"_s, 5, 30, u"FT A/2026/140 Fatura"_s, u"87.90"_s, u"87.90"_s, u"A"_s),
    };
    // Built apart from the list because it needs a field that item() doesn't set. Of its 600.00
    // total, 200.00 is still owed.
    FakeRow bill = item(u"duplicatas"_s, u"7201"_s, u"2"_s, 40, 20, u"DP A/2026/12 Duplicata 2/3"_s, u"600.00"_s,
                        u"200.00"_s, u"D"_s);
    setValue(bill, u"Data_Protesto"_s, day(5));
    _state->items[u"4"_s] << bill
                          << item(u"vendas"_s, u"7301"_s, u"1"_s, 3, 0, u"VD A/2026/220 Venda a dinheiro"_s, u"24.60"_s,
                                  u"24.60"_s, u"D"_s);
    _state->items[u"3"_s] = {
        item(docs, u"7102"_s, u"1"_s, 70, 30, u"FT A/2026/119 Fatura"_s, u"1234.56"_s, u"1234.56"_s, u"D"_s),
        item(docs, u"7105"_s, u"1"_s, 30, 60, u"FT A/2026/120 Fatura"_s, u"2450.00"_s, u"2450.00"_s, u"A"_s),
        item(docs, u"7106"_s, u"1"_s, 10, 0, u"NC A/2026/11 Nota de crédito"_s, u"-150.00"_s, u"-150.00"_s, u"D"_s),
    };
    _state->items[u"9"_s] = {
        item(docs, u"7003"_s, u"1"_s, 200, 30, u"FT A/2026/40 Fatura"_s, u"3890.00"_s, u"1890.00"_s, u"C"_s),
        item(docs, u"7103"_s, u"1"_s, 25, 30, u"FR A/2026/57 Fatura"_s, u"740.25"_s, u"740.25"_s, u"A"_s),
    };
}

QList<FakeRow> FakeDebtReceipt::items(const QString &entity) const
{
    return _state->itemsOf(entity);
}

// Can be const because it changes the shared state and not the pointer. Handlers look at the
// callbacks on each request, so books set after install() count too.
void FakeDebtReceipt::setBooks(Books books) const
{
    _state->books = std::move(books);
}

// Adds to the built-in list, starting one for a new customer; while an items callback is set, the
// reads don't show this list.
void FakeDebtReceipt::addItem(const QString &entity, const FakeRow &row) const
{
    _state->items[entity].append(row);
}

QList<FakeRow> FakeDebtReceipt::receipts() const
{
    return _state->receipts;
}

// This switch and the three below are read on each request, so they can be changed between calls
// after install().
void FakeDebtReceipt::setFailAfterCreate(bool fail) const
{
    _state->failAfterCreate = fail;
}

void FakeDebtReceipt::setLoseAfterCreate(bool lose) const
{
    _state->loseAfterCreate = lose;
}

void FakeDebtReceipt::setCreatedUnconfirmed(bool unconfirmed) const
{
    _state->createdUnconfirmed = unconfirmed;
}

void FakeDebtReceipt::setCreateIssuesNothing(bool nothing) const
{
    _state->createIssuesNothing = nothing;
}

// Registers the handlers on the server; they keep the shared state and not this object, which may
// go away first.
void FakeDebtReceipt::install(FakeBackoffice &server) const
{
    // A local copy for the lambdas to capture; capturing the member would capture this instead.
    const std::shared_ptr<State> state = _state;
    const auto session = [](const FakeSoapRequest &request) { return request.job.value(u"Session"_s); };

    server.setHandler(u"DebtReceipt.Entity.Query"_s, [state](const FakeSoapRequest &) {
        if (state->books.customers)
            return FakeSoapReply::rows(state->books.customers());
        QList<FakeRow> rows;
        for (const Customer &c : kCustomers)
            rows.append({{u"Entidade"_s, c.code}, {u"Nome"_s, c.name}});
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(u"Lookup.Currency"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Moeda"_s, u"EUR"_s}, {u"Descricao"_s, u"Euro"_s}},
                                    {{u"Moeda"_s, u"USD"_s}, {u"Descricao"_s, u"Dólar americano"_s}}});
    });
    server.setHandler(u"Company.Header"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(
            {{{u"Cabecalho"_s, u"<strong>Velmora Demo Restaurante</strong><br/>Rua da Sé 12, 4000-123 Porto"
                               u"<br/>NIF 501 234 567"_s}}});
    });
    // Open items of the view between the dates; those before the start add up to one opening
    // balance row ahead of them (documents only).
    server.setHandler(u"DebtReceipt.Query"_s, [state](const FakeSoapRequest &request) {
        const QString view = request.field(u"Ver"_s);
        const QString start = request.field(u"Data_Inicio"_s);
        const QString end = request.field(u"Data_Fim"_s);
        // The items carry no currency and count as euro, so another currency has nothing to list.
        if (request.field(u"Moeda"_s) != u"EUR"_s)
            return FakeSoapReply::rows({});
        QList<FakeRow> rows;
        mpz_class opening = 0;
        for (const FakeRow &row : state->itemsOf(request.field(u"Entidade"_s))) {
            const QString date = valueOf(row, u"Data"_s);
            // Settled items drop out here, and the end day itself is included. An empty end date
            // would drop every dated row, since any text sorts after an empty one.
            if (valueOf(row, u"Ver"_s) != view || centsOf(valueOf(row, u"Valor_Divida"_s)) == 0 || date > end)
                continue;
            // For customer 4 with a start 90 days back, the invoices of 150 and 120 days ago give
            // an opening balance of 210.40 + 96.15 = 306.55. Other views leave earlier items out.
            if (date < start) {
                if (view == u"documentos"_s)
                    opening += centsOf(valueOf(row, u"Valor_Divida"_s));
                continue;
            }
            rows.append(row);
        }
        // No row is added when nothing came before the start or when invoices and credit notes
        // cancel out. Sistema "1" and Documento "-1" set this row apart from real items, which
        // have "0".
        if (opening != 0)
            rows.prepend({{u"Documento"_s, u"-1"_s},
                          {u"Sistema"_s, u"1"_s},
                          {u"Descricao"_s, u"Saldo anterior"_s},
                          {u"Data_Documento"_s, start},
                          {u"Valor_Divida"_s, decimalOf(opening)}});
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(u"DebtReceipt.Prepare"_s, [state, session](const FakeSoapRequest &request) {
        QList<FakeRow> selections;
        QXmlStreamReader xml(request.field(u"Selections"_s));
        while (!xml.atEnd()) {
            // Takes each row element at any depth; an attribute that is absent becomes empty text.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"row"_s) {
                const auto attributes = xml.attributes();
                selections.append({{u"Documento"_s, attributes.value(u"Documento"_s).toString()},
                                   {u"Sequencia"_s, attributes.value(u"Sequencia"_s).toString()},
                                   {u"Valor"_s, attributes.value(u"Valor"_s).toString()},
                                   {u"Data"_s, attributes.value(u"Data"_s).toString()}});
            }
        }
        // Checked before the state is touched, so a malformed or empty selection leaves the
        // session's earlier one and its payments in place.
        if (xml.hasError() || selections.isEmpty())
            return errorReply(u"Seleção inválida."_s);
        // Replaces the earlier selection, and the next line drops the payments that were added for
        // it.
        state->prepared[session(request)] = selections;
        state->payments[session(request)].clear();
        return FakeSoapReply::rows({{{u"Success"_s, u"1"_s}}});
    });
    // Series rows name the document type they belong to in Tipo_Documento: A and B go with RC, X
    // with RE. The other kinds don't have that field.
    server.setHandler(u"DebtReceipt.Lookup"_s, [](const FakeSoapRequest &) {
        const auto row = [](const QString &kind, const QString &code, const QString &text, const QString &type = {}) {
            FakeRow r{{u"Kind"_s, kind}, {u"Codigo"_s, code}, {u"Descricao"_s, text}};
            if (!type.isEmpty())
                r.append({u"Tipo_Documento"_s, type});
            return r;
        };
        return FakeSoapReply::rows(
            {row(u"Type"_s, u"RC"_s, u"Recibo"_s), row(u"Type"_s, u"RE"_s, u"Recibo de adiantamento"_s),
             row(u"Series"_s, u"A"_s, u"Série A"_s, u"RC"_s), row(u"Series"_s, u"B"_s, u"Série B"_s, u"RC"_s),
             row(u"Series"_s, u"X"_s, u"Série X"_s, u"RE"_s), row(u"Payment"_s, u"NU"_s, u"Numerário"_s),
             row(u"Payment"_s, u"MB"_s, u"Multibanco"_s), row(u"Payment"_s, u"TB"_s, u"Transferência bancária"_s),
             row(u"Account"_s, u"CX"_s, u"Caixa"_s), row(u"Account"_s, u"BCP"_s, u"Banco BCP"_s)});
    });
    server.setHandler(u"DebtReceipt.Payment.Query"_s, [state, session](const FakeSoapRequest &request) {
        return FakeSoapReply::rows(state->payments.value(session(request)));
    });
    server.setHandler(u"DebtReceipt.Payment.Add"_s, [state, session](const FakeSoapRequest &request) {
        const QHash<QString, QString> kinds{
            {u"NU"_s, u"Numerário"_s}, {u"MB"_s, u"Multibanco"_s}, {u"TB"_s, u"Transferência bancária"_s}};
        // Refused until Prepare has run for the session, and again after Create, which removes the
        // selection. Zero, negative and unreadable amounts are refused too.
        if (!state->prepared.contains(session(request)) || centsOf(request.field(u"Valor"_s)) <= 0)
            return errorReply(u"Pagamento inválido."_s);
        // The amount stays as the client wrote it and is turned into cents when Create adds the
        // payments up. A payment type outside the table gets an empty description.
        state->payments[session(request)].append({{u"Valor"_s, request.field(u"Valor"_s)},
                                                  {u"Descricao"_s, kinds.value(request.field(u"Tipo_Pagamento"_s))},
                                                  {u"Banco"_s, request.field(u"Banco"_s)},
                                                  {u"Conta"_s, request.field(u"Conta"_s)},
                                                  {u"Numero"_s, request.field(u"Numero"_s)},
                                                  {u"Numero_Deposito"_s, request.field(u"Numero_Deposito"_s)}});
        return FakeSoapReply::rows({{{u"Success"_s, u"1"_s}}});
    });
    server.setHandler(u"DebtReceipt.Created.Query"_s, [state](const FakeSoapRequest &request) {
        QList<FakeRow> rows;
        // This row comes ahead of the receipts, so a customer without receipts still gets one row,
        // unlike an unconfirmed answer, which is then empty.
        if (!state->createdUnconfirmed)
            rows.append({{u"Confirmed"_s, u"1"_s}});
        // Rows from a settle callback need an Entidade field with the customer's code to be found
        // here.
        for (const FakeRow &receipt : state->receipts)
            if (valueOf(receipt, u"Entidade"_s) == request.field(u"Entidade"_s))
                rows.append(receipt);
        return FakeSoapReply::rows(rows);
    });
    // Issues one receipt of the payments and settles the prepared items, oldest first.
    server.setHandler(u"DebtReceipt.Create"_s, [state, session](const FakeSoapRequest &request) {
        const QString key = session(request);
        // Without a prepared selection nothing is issued, so repeating Create in the same session
        // adds no second receipt but gets the same kind of answer.
        if (!state->createIssuesNothing && state->prepared.contains(key)) {
            mpz_class paid = 0;
            for (const FakeRow &payment : state->payments.value(key))
                paid += centsOf(valueOf(payment, u"Valor"_s));
            const QString entity = request.field(u"Entidade"_s);
            // The callback takes over both lowering the debts and making the receipt row; the
            // built-in items and the receipt counter stay as they are.
            if (state->books.settle) {
                state->receipts.append(state->books.settle(
                    entity, state->prepared.value(key), request.field(u"Tipo_Documento"_s), request.field(u"Serie"_s)));
            } else {
                // Each debt goes down by the amount selected for it: 312.00 less 100.00 leaves
                // 212.00. A credit note of -32.50 selected in full ends at 0.00, and
                // DebtReceipt.Query then leaves it out.
                for (const FakeRow &selection : state->prepared.value(key))
                    for (FakeRow &row : state->items[entity])
                        if (valueOf(row, u"Documento"_s) == valueOf(selection, u"Documento"_s))
                            setValue(row, u"Valor_Divida"_s,
                                     decimalOf(centsOf(valueOf(row, u"Valor_Divida"_s)) -
                                               centsOf(valueOf(selection, u"Valor"_s))));
                // The first receipt takes 9001, described for type RC and series A as "RC
                // A/2026/9001". Its total is the sum of the payments.
                const QString number = QString::number(state->nextReceipt++);
                state->receipts.append({{u"Documento"_s, number},
                                        {u"Entidade"_s, entity},
                                        {u"Descricao"_s, request.field(u"Tipo_Documento"_s) + u' ' +
                                                             request.field(u"Serie"_s) + u"/2026/"_s + number},
                                        {u"Valor_Total"_s, decimalOf(paid)}});
            }
            // Ends the session's payment; a further one has to start with Prepare.
            state->prepared.remove(key);
            state->payments.remove(key);
        }
        // Both failures come after the changes above, so the client sees an error while
        // DebtReceipt.Created.Query already lists the receipt.
        if (state->loseAfterCreate)
            return FakeSoapReply::withMode(FakeSoapReply::Mode::LoseAfterCommit);
        if (state->failAfterCreate)
            return errorReply(u"Tempo limite excedido ao gravar o recibo."_s);
        return FakeSoapReply::rows({{{u"Success"_s, u"1"_s}}});
    });
    // The request's customer isn't consulted, so the document is looked for in every customer's
    // list. The callback is told as well as the built-in items, and the reply repeats the request
    // even if no item matched.
    server.setHandler(u"DebtReceipt.Class.Save"_s, [state](const FakeSoapRequest &request) {
        if (state->books.classify)
            state->books.classify(request.field(u"Documento"_s), request.field(u"Classe"_s));
        for (auto &rows : state->items)
            for (FakeRow &row : rows)
                if (valueOf(row, u"Documento"_s) == request.field(u"Documento"_s))
                    setValue(row, u"Classe"_s, request.field(u"Classe"_s));
        return FakeSoapReply::rows(
            {{{u"Documento"_s, request.field(u"Documento"_s)}, {u"Classe"_s, request.field(u"Classe"_s)}}});
    });
    // Taken as text at install so that the print handler needn't hold the server. The path is
    // joined on without a slash, so the base address has to end in one to reach the file below.
    const QString base = server.baseUrl();
    server.setStaticFile(
        u"/relatorios/extrato.aspx"_s,
        FakeDocumentPrint::smallPdf({u"Velmora Demo Restaurante"_s, u"Extrato de conta corrente"_s, u"Cafe Central"_s}),
        "application/pdf");
    // Gives the report address and its parameters, repeating the customer, dates, currency and
    // address from the request. The PDF itself is fixed and doesn't vary with them.
    server.setHandler(u"DebtReceipt.Print.Query"_s, [base, session](const FakeSoapRequest &request) {
        return FakeSoapReply::rows({{{u"Servidor"_s, base + u"relatorios/extrato.aspx"_s},
                                     {u"Sessao"_s, session(request)},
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
