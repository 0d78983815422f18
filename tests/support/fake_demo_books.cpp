/*
 * Derives what customers owe from two sources, the documents in the store and the list of
 * receipts, and stores no balance anywhere. The constructor takes the store, the customer book and
 * today's date, then seeds a history of invoices, credit notes and the receipts that paid some of
 * them. Every reading method rebuilds its rows from that shared state: the store's documents less
 * what the receipts settled, joined by the receipts themselves where they count as documents.
 * Settling therefore only appends a receipt, and the next reading shows the lower debt. Amounts
 * are summed as whole cents and travel in rows as text.
 */
#include "fake_demo_books.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;
using FakeListData::field;

namespace {

// Documents whose open amount is a debt or a credit of the customer; an invoice-receipt and a
// simplified invoice are paid when issued; quotes, orders and delivery notes owe nothing.
bool owing(const QString &type)
{
    return type == u"FT"_s || type == u"ND"_s || type == u"NC"_s;
}

bool paidAtOnce(const QString &type)
{
    return type == u"FR"_s || type == u"FS"_s;
}

// Names for the document types by code. documentRows falls back to the bare code for a type not
// listed here, receiptRow to "Recibo".
const QHash<QString, QString> &typeNames()
{
    static const QHash<QString, QString> names{
        {u"FT"_s, u"Fatura"_s},          {u"FR"_s, u"Fatura-recibo"_s},        {u"FS"_s, u"Fatura simplificada"_s},
        {u"NC"_s, u"Nota de crédito"_s}, {u"ND"_s, u"Nota de débito"_s},       {u"GT"_s, u"Guia de transporte"_s},
        {u"OR"_s, u"Orçamento"_s},       {u"EC"_s, u"Encomenda de cliente"_s}, {u"RC"_s, u"Recibo"_s}};
    return names;
}

// Returns the first of the keys, in the order given, whose trimmed value is not empty, so a caller
// can accept rows that carry the same fact under different field names. The result is empty when
// none has a value.
QString first(const FakeRow &row, std::initializer_list<const char16_t *> keys)
{
    for (const char16_t *key : keys) {
        const QString value = field(row, QString::fromUtf16(key)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Year first with zero padding makes text order equal date order. The sorts, the overdue test and
// the latest-date search all compare these strings directly, so another format would break them.
QString day(QDate date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// One line of the history's trade: the references the demo's documents already use.
struct Goods
{
    const char16_t *reference, *description, *price, *vat, *rate;
};

const Goods kBread{u"PAO-ALENTEJANO", u"Pão alentejano 500 g", u"1.35", u"RED", u"6"};
const Goods kCake{u"BOLO-REI", u"Bolo-rei 1 kg", u"14.50", u"RED", u"6"};
const Goods kCoffee{u"CAFE-LOTE", u"Café em grão, lote da casa 1 kg", u"18.90", u"NOR", u"23"};
const Goods kDelivery{u"ENTREGA", u"Entrega ao domicílio", u"7.50", u"NOR", u"23"};
const Goods kCups{u"CHAVENAS", u"Chávenas de café (caixa de 12)", u"12.00", u"NOR", u"23"};
const Goods kPastry{u"NATA", u"Pastel de nata", u"1.10", u"INT", u"13"};
const Goods kOven{u"FORNO-LENHA", u"Manutenção do forno a lenha", u"850.00", u"NOR", u"23"};
const Goods kBricks{u"TIJOLO-REF", u"Tijolo refratário", u"4.25", u"NOR", u"23"};

// A customer's history: what it buys, how far back its newest document lies, and what of its
// history stays unpaid.
struct Account
{
    const char16_t *code;
    // Must not be empty: seedHistory takes remainders by its size.
    QList<Goods> goods;
    int newest;   // days before today of its newest document
    bool credit;  // one of its documents is a credit note
    int openOld;  // index of an old invoice left unpaid (-1: none)
    int partial;  // index of an invoice paid in part (-1: none)
    int annulled; // index of an annulled invoice (-1: none)
};

// The list is static because seedHistory keeps pointers to its elements while it builds the
// documents.
const QList<Account> &accounts()
{
    static const QList<Account> list{
        {u"4", {kCoffee, kPastry, kCups}, 0, true, 5, 1, -1},
        {u"C0300", {kBread, kCake, kCoffee, kDelivery}, 6, false, -1, -1, -1},
        {u"C0298", {kCoffee, kCups}, 4, false, -1, 3, 5},
        {u"C0297", {kOven, kBricks}, 12, false, -1, -1, -1},
        {u"3", {kCoffee, kDelivery}, 9, true, -1, -1, -1},
        {u"9", {kCoffee, kCups, kPastry}, 3, false, 6, -1, -1},
    };
    return list;
}

// Seven documents 18 days apart put an account's oldest one 6 * 18 = 108 days before its newest.
// That reaches past kOwedFor, so each account has invoices still owed as well as settled ones.
constexpr int kDocumentsEach = 7;
constexpr int kDaysApart = 18;
// A receipt settles an invoice this many days after it.
constexpr int kPaidAfter = 20;
// Invoices younger than this are still owed.
constexpr int kOwedFor = 50;

// A payment and the documents it covers. A credit note's part is negative, like its total, so that
// subtracting it brings the note's debt to zero. Seeded receipts have an empty number until the
// end of seedHistory.
struct Receipt
{
    QString number;
    QString entity;
    QString date;
    QString type;
    QString series;
    QList<QPair<QString, qint64>> settled; // document, cents
};

} // namespace

struct FakeDemoBooks::Data
{
    FakeDocumentStore store;
    FakeListData::CustomerBook customers;
    // Fixed at construction; seeding, due dates and new receipts all measure from it, not from the
    // clock.
    QDate today;
    // The only record of payments. A document's debt changes when a receipt is added here, with no
    // change to the document.
    QList<Receipt> receipts;
    // Document number to class. A document without an entry is shown as class A by openItems.
    QHash<QString, QString> classes;
    // The next number to give out. Seeding uses it up from 9001 and settle carries on from there,
    // so the two never share a number.
    int nextReceipt = 9001;

    // What receipts settled of each document, in cents.
    QHash<QString, qint64> settled() const
    {
        // A document may be paid by several receipts, so amounts add up; a document seen for the
        // first time starts from zero.
        QHash<QString, qint64> out;
        for (const Receipt &receipt : receipts)
            for (const auto &[document, cents] : receipt.settled)
                out[document] += cents;
        return out;
    }

    // Falls back to the customer code when the book does not know the customer, so a row still has
    // something to show and sort by.
    QString nameOf(const QString &entity) const
    {
        const auto customer = customers.find(entity);
        return customer ? field(*customer, u"Nome"_s) : entity;
    }

    // The store's documents as the document search lists them, each with what it still owes.
    QList<FakeRow> documentRows() const
    {
        // Worked out once for the whole list, so that the receipts are not walked again for every
        // document.
        const QHash<QString, qint64> paid = settled();
        QList<FakeRow> rows;
        for (const FakeRow &document : store.records()) {
            const QString number = first(document, {u"Documento"});
            const QString type = first(document, {u"Tipo_Documento", u"Tipo"});
            const bool annulled = first(document, {u"Estado"}) == u"Anulado"_s;
            const bool closed = !annulled && first(document, {u"Estado"}) == u"Fechado"_s;
            const qint64 total = centsOf(first(document, {u"Valor_Total", u"Valor", u"Total"}));
            // Only a closed FT, ND or NC can owe. An invoice of 100.00 with 40.00 settled gives
            // 10000 - 4000 = 6000 cents. An unsettled credit note of -20.00 gives -2000, which
            // lowers the customer's sum.
            const qint64 debt = closed && owing(type) ? total - paid.value(number) : 0;
            const QString entity = first(document, {u"Entidade"});
            rows.append({{u"Documento"_s, number},
                         {u"Tipo_Documento"_s, type},
                         {u"Descricao"_s, typeNames().value(type, type)},
                         {u"Serie"_s, first(document, {u"Serie"})},
                         {u"Numero_Documento"_s, first(document, {u"Numero_Documento", u"Documento"})},
                         {u"Entidade"_s, entity},
                         {u"Nome_Entidade"_s, customers.find(entity) ? nameOf(entity) : first(document, {u"Nome"})},
                         {u"Data_Documento"_s, first(document, {u"Data_Documento", u"Data"})},
                         {u"Data_Vencimento"_s, first(document, {u"Data_Vencimento"})},
                         {u"Valor_Total"_s, amountOf(total)},
                         {u"Valor_Divida"_s, amountOf(debt)},
                         {u"Moeda"_s, first(document, {u"Moeda"}).isEmpty() ? u"EUR"_s : first(document, {u"Moeda"})},
                         {u"Anulado"_s, annulled ? u"1"_s : u"0"_s},
                         {u"Fechado"_s, closed ? u"1"_s : u"0"_s},
                         {u"Interno"_s, u"0"_s}});
        }
        return rows;
    }

    // Builds the same fields as documentRows, so that documents() can mix both kinds in one list.
    // The total is the sum of the settled parts: an invoice of 50.00 settled together with a
    // credit note of -12.00 makes a receipt of 38.00.
    FakeRow receiptRow(const Receipt &receipt) const
    {
        qint64 total = 0;
        for (const auto &settledPart : receipt.settled)
            total += settledPart.second;
        return {{u"Documento"_s, receipt.number},
                {u"Tipo_Documento"_s, receipt.type},
                {u"Descricao"_s, typeNames().value(receipt.type, u"Recibo"_s)},
                {u"Serie"_s, receipt.series},
                {u"Numero_Documento"_s, receipt.number},
                {u"Entidade"_s, receipt.entity},
                {u"Nome_Entidade"_s, nameOf(receipt.entity)},
                {u"Data_Documento"_s, receipt.date},
                {u"Data_Vencimento"_s, receipt.date},
                {u"Valor_Total"_s, amountOf(total)},
                {u"Valor_Divida"_s, u"0.00"_s},
                {u"Moeda"_s, u"EUR"_s},
                {u"Anulado"_s, u"0"_s},
                {u"Fechado"_s, u"1"_s},
                {u"Interno"_s, u"0"_s}};
    }

    void seedHistory();
};

// Works in three passes: make every account's documents, number and store them by date, then write
// the receipts. The receipts need the second pass done first, because they refer to documents by
// number and read totals back from the store. Needs store, customers and today already set.
void FakeDemoBooks::Data::seedHistory()
{
    // A document waiting for its number, which can only be given once the documents of all
    // accounts are sorted together. The index and account stay with it so the receipt pass can
    // look up how it is to be paid.
    struct Made
    {
        QString date;
        QString entity;
        QString type;
        QList<FakeRow> lines;
        bool annulled = false;
        int index = 0;
        const Account *account = nullptr;
        QString number;
    };
    QList<Made> made;
    for (const Account &account : accounts()) {
        for (int k = 0; k < kDocumentsEach; ++k) {
            Made m;
            m.index = k;
            m.account = &account;
            m.entity = QString::fromUtf16(account.code);
            // Index 0 is the newest. For customer 4, whose newest is 0 days old, index 5 lies 0 +
            // 5 * 18 = 90 days back.
            m.date = day(today.addDays(-(account.newest + k * kDaysApart)));
            // Index 2 is an invoice-receipt in every account, and index 4 a credit note where the
            // account has one. The receipt pass skips both types before it looks at partial and
            // openOld, so those indexes have an effect only on an FT.
            m.type = k == 2 ? u"FR"_s : (k == 4 && account.credit) ? u"NC"_s : u"FT"_s;
            m.annulled = k == account.annulled;
            // One to three of the customer's goods, in quantities that differ from document to document.
            const int count = 1 + (k + int(account.goods.size())) % std::min<int>(3, int(account.goods.size()));
            // The count is never above the number of goods, so stepping through them from k with
            // wrap-around cannot repeat one within a document.
            for (int g = 0; g < count; ++g) {
                const Goods &goods = account.goods.at((k + g) % account.goods.size());
                // Credit notes take -1, -2 and -3, which makes their totals negative, and the rest
                // of the code relies on that sign. Other documents get 2 to 10 units: index 1,
                // second line, gives 2 + (3 + 5) % 9 = 10.
                const int units = m.type == u"NC"_s ? -(1 + g) : 2 + (k * 3 + g * 5) % 9;
                m.lines.append({{u"Referencia"_s, QString::fromUtf16(goods.reference)},
                                {u"Descricao"_s, QString::fromUtf16(goods.description)},
                                {u"Quantidade"_s, QString::number(units)},
                                {u"Preco"_s, QString::fromUtf16(goods.price)},
                                {u"Codigo_Iva_Empresa"_s, QString::fromUtf16(goods.vat)},
                                {u"Taxa_IVA"_s, QString::fromUtf16(goods.rate)}});
            }
            made.append(m);
        }
    }
    // Numbered in the order of their dates, below the store's own documents.
    std::stable_sort(made.begin(), made.end(), [](const Made &a, const Made &b) { return a.date < b.date; });
    // The 42 seeded documents take 900 to 941, clear of the receipts that start at 9001.
    int number = 900;
    int lineId = 6001;
    for (Made &m : made) {
        m.number = QString::number(number++);
        QList<FakeRow> lines;
        for (qsizetype n = 0; n < m.lines.size(); ++n) {
            const FakeRow &l = m.lines.at(n);
            lines.append(FakeDocumentStore::line(
                lineId++, int(n) + 1, field(l, u"Referencia"_s), field(l, u"Descricao"_s), field(l, u"Quantidade"_s),
                field(l, u"Preco"_s), field(l, u"Codigo_Iva_Empresa"_s), field(l, u"Taxa_IVA"_s)));
        }
        store.setLines(m.number, lines);
        // Payment falls due 30 days after the date, so an invoice exactly 30 days old is due today
        // and already counts in overdue().
        store.putHeader({{u"Documento"_s, m.number},
                         {u"Tipo_Documento"_s, m.type},
                         {u"Serie"_s, u"A"_s},
                         {u"Data_Documento"_s, m.date},
                         {u"Data_Vencimento"_s, day(QDate::fromString(m.date, u"yyyy-MM-dd"_s).addDays(30))},
                         {u"Entidade"_s, m.entity},
                         {u"Nome"_s, nameOf(m.entity)},
                         {u"Moeda"_s, u"EUR"_s},
                         {u"Estado"_s, m.annulled ? u"Anulado"_s : u"Fechado"_s}});
        // Classes go round by position in the account: indexes 0 to 3 get A to D, and 4 starts at
        // A again.
        classes.insert(m.number, QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}.at(m.index % 4));
    }
    // The newest documents first, as the Documento list shows them.
    FakeListData::RecordBook book = store.book();
    QList<FakeListData::Row> documents = book.documents();
    std::stable_sort(documents.begin(), documents.end(), [](const FakeRow &a, const FakeRow &b) {
        return field(a, u"Data_Documento"_s) > field(b, u"Data_Documento"_s);
    });
    book.setDocuments(documents);

    // The receipts that paid the older invoices, each some days after its invoice; a credit note
    // of a customer who has one open is settled with the invoice after it, another stays open.
    const auto totalOf = [this](const QString &document) {
        return centsOf(field(store.record(document), u"Valor_Total"_s));
    };
    // Leaves the number empty, as receipts are numbered after sorting. The date is capped at
    // today: a part payment 15 days after an invoice made today would otherwise lie in the future.
    const auto receipt = [this](const QString &entity, QDate date, QList<QPair<QString, qint64>> settledParts) {
        receipts.append({QString(), entity, day(std::min(date, today)), u"RC"_s, u"A"_s, std::move(settledParts)});
    };
    // Works because the documents are visited oldest first, so a credit note is met before the
    // invoice that will absorb it.
    QHash<QString, QString> pendingCredit; // customer -> credit note to settle with its next invoice
    for (const Made &m : std::as_const(made)) {
        const QDate date = QDate::fromString(m.date, u"yyyy-MM-dd"_s);
        const int age = int(date.daysTo(today));
        // An annulled document owes nothing and an invoice-receipt was paid when issued, so
        // neither gets a receipt.
        if (m.annulled || m.type == u"FR"_s)
            continue;
        if (m.type == u"NC"_s) {
            // Customer 3's note waits for an invoice. Customer 4's gets no receipt and stays open
            // as a negative debt.
            if (m.account->code == u"3"_s)
                pendingCredit.insert(m.entity, m.number);
            continue;
        }
        const qint64 total = totalOf(m.number);
        // This and the openOld case must come before the age test. Customer 4's part-paid invoice
        // is only 18 days old, and the age test would leave it without its receipt.
        if (m.index == m.account->partial) {
            // Two fifths paid.
            receipt(m.entity, date.addDays(15), {{m.number, total * 2 / 5}});
            continue;
        }
        if (m.index == m.account->openOld) {
            // Customer 9's old invoice is half paid, while customer 4's stays wholly unpaid.
            if (m.account->code == u"9"_s)
                receipt(m.entity, date.addDays(kPaidAfter), {{m.number, total / 2}});
            continue;
        }
        if (age <= kOwedFor)
            continue;
        QList<QPair<QString, qint64>> parts{{m.number, total}};
        // Taking the note out of the hash settles it once only. For customer 3 the note is 9 + 4 *
        // 18 = 81 days old and the next invoice 63, past the limit of 50, so one receipt covers
        // both.
        if (const QString credit = pendingCredit.take(m.entity); !credit.isEmpty())
            parts.append({credit, totalOf(credit)});
        receipt(m.entity, date.addDays(kPaidAfter), parts);
    }
    // Numbered in the order of their dates too.
    std::stable_sort(receipts.begin(), receipts.end(),
                     [](const Receipt &a, const Receipt &b) { return a.date < b.date; });
    for (Receipt &r : receipts)
        r.number = QString::number(nextReceipt++);
}

// The three members are set before seedHistory runs, since it writes to the store, looks up
// customer names and counts back from today.
FakeDemoBooks::FakeDemoBooks(FakeDocumentStore store, FakeListData::CustomerBook customers, QDate today)
    : _d(std::make_shared<Data>())
{
    _d->store = std::move(store);
    _d->customers = std::move(customers);
    _d->today = today;
    _d->seedHistory();
}

// Parses the text without floating point, so sums stay exact. "1.5" is padded to "50" and gives
// 150, "12" gives 1200, and digits after the second decimal are cut off, not rounded. Text that is
// not a number counts as zero.
qint64 FakeDemoBooks::centsOf(const QString &text)
{
    QString value = text.trimmed();
    // The sign is set aside first because "-0.50" has "-0" as its whole part, which would parse as
    // plain zero and lose the minus.
    const bool negative = value.startsWith(u'-');
    if (negative)
        value.remove(0, 1);
    const QString units = value.section(u'.', 0, 0);
    const QString decimals = QString(value.section(u'.', 1, 1) + u"00"_s).left(2);
    const qint64 cents = units.toLongLong() * 100 + decimals.toLongLong();
    return negative ? -cents : cents;
}

// The reverse of centsOf, with two decimals in every case: -5 gives "-0.05". The sign is written
// separately because -5 / 100 is 0 and would drop it.
QString FakeDemoBooks::amountOf(qint64 cents)
{
    const qint64 whole = cents < 0 ? -cents : cents;
    return (cents < 0 ? u"-"_s : QString()) + QString::number(whole / 100) + u'.' +
           QString::number(whole % 100).rightJustified(2, u'0');
}

// The store's documents followed by the receipts, not sorted by date. Callers that need an order
// sort the result themselves.
QList<FakeRow> FakeDemoBooks::documents() const
{
    QList<FakeRow> rows = _d->documentRows();
    // Reading through as_const keeps the loop from detaching the Qt list, which would copy it if
    // it were shared.
    for (const Receipt &receipt : std::as_const(_d->receipts))
        rows.append(_d->receiptRow(receipt));
    return rows;
}

// Lists what the customer has not settled, oldest first. The test is for a debt other than zero,
// not above it, so open credit notes appear too, with negative amounts.
QList<FakeRow> FakeDemoBooks::openItems(const QString &entity) const
{
    QList<FakeRow> items;
    for (const FakeRow &row : _d->documentRows()) {
        if (field(row, u"Entidade"_s) != entity || centsOf(field(row, u"Valor_Divida"_s)) == 0)
            continue;
        const QString number = field(row, u"Documento"_s);
        const QString type = field(row, u"Tipo_Documento"_s);
        const QString date = field(row, u"Data_Documento"_s);
        items.append({{u"Ver"_s, u"documentos"_s},
                      {u"Documento"_s, number},
                      {u"Sequencia"_s, u"1"_s},
                      {u"Data"_s, date},
                      {u"Data_Documento"_s, date},
                      {u"Data_Vencimento"_s, field(row, u"Data_Vencimento"_s)},
                      {u"Descricao"_s, type + u' ' + field(row, u"Serie"_s) + u'/' + field(row, u"Numero_Documento"_s) +
                                           u' ' + field(row, u"Descricao"_s)},
                      {u"Valor_Total"_s, field(row, u"Valor_Total"_s)},
                      {u"Valor_Divida"_s, field(row, u"Valor_Divida"_s)},
                      {u"Classe"_s, _d->classes.value(number, u"A"_s)},
                      {u"Sistema"_s, u"0"_s}});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const FakeRow &a, const FakeRow &b) { return field(a, u"Data"_s) < field(b, u"Data"_s); });
    return items;
}

// The customer's account as debits and credits, oldest first. Open drafts, annulled documents and
// types that move no money are left out.
QList<FakeRow> FakeDemoBooks::movements(const QString &entity) const
{
    QList<FakeRow> rows;
    for (const FakeRow &row : documents()) {
        const QString type = field(row, u"Tipo_Documento"_s);
        const bool receipt = type == u"RC"_s;
        if (field(row, u"Entidade"_s) != entity || field(row, u"Fechado"_s) != u"1"_s ||
            !(receipt || owing(type) || paidAtOnce(type)))
            continue;
        const qint64 total = centsOf(field(row, u"Valor_Total"_s));
        // Amounts go into their column without a sign: a credit note of -20.00 becomes a credit of
        // 20.00. An FR of 30.00 shows 30.00 in both columns, so it leaves the balance as it was.
        const bool credit = receipt || total < 0;
        const QString date = field(row, u"Data_Documento"_s);
        rows.append({{u"Documento"_s, field(row, u"Documento"_s)},
                     {u"Data_Movimento"_s, date},
                     {u"Data"_s, date},
                     {u"Descricao"_s, field(row, u"Descricao"_s) + u' ' + type + u' ' + field(row, u"Serie"_s) + u'/' +
                                          field(row, u"Numero_Documento"_s)},
                     // An invoice-receipt is its own payment: its debit and credit cancel out.
                     {u"Valor_Debito"_s, credit ? u"0.00"_s : amountOf(total)},
                     {u"Valor_Credito"_s, credit             ? amountOf(std::abs(total))
                                          : paidAtOnce(type) ? amountOf(total)
                                                             : u"0.00"_s},
                     {u"Abatido"_s, centsOf(field(row, u"Valor_Divida"_s)) == 0 ? u"1"_s : u"0"_s}});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FakeRow &a, const FakeRow &b) { return field(a, u"Data"_s) < field(b, u"Data"_s); });
    return rows;
}

// Offers the customers that appear on at least one document or receipt, each once, and not the
// whole customer book. One the book does not know is listed under its code with an empty tax
// number.
QList<FakeRow> FakeDemoBooks::customers() const
{
    QStringList codes;
    for (const FakeRow &row : documents())
        if (const QString code = field(row, u"Entidade"_s); !code.isEmpty() && !codes.contains(code))
            codes.append(code);
    QList<FakeRow> rows;
    for (const QString &code : std::as_const(codes)) {
        const auto customer = _d->customers.find(code);
        rows.append({{u"Entidade"_s, code},
                     {u"Nome"_s, _d->nameOf(code)},
                     {u"Contribuinte"_s, customer ? field(*customer, u"Contribuinte"_s) : QString()}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FakeRow &a, const FakeRow &b) {
        return field(a, u"Nome"_s).localeAwareCompare(field(b, u"Nome"_s)) < 0;
    });
    return rows;
}

// A net figure: open credit notes are negative and reduce it.
qint64 FakeDemoBooks::owed(const QString &entity) const
{
    qint64 sum = 0;
    for (const FakeRow &item : openItems(entity))
        sum += centsOf(field(item, u"Valor_Divida"_s));
    return sum;
}

// Dates are compared as text, which orders them correctly in this format. An open item with an
// empty due date sorts before today and so counts as overdue.
qint64 FakeDemoBooks::overdue(const QString &entity) const
{
    const QString today = day(_d->today);
    qint64 sum = 0;
    for (const FakeRow &item : openItems(entity))
        // Due today counts, as the debts view counts it.
        if (field(item, u"Data_Vencimento"_s) <= today)
            sum += centsOf(field(item, u"Valor_Divida"_s));
    return sum;
}

// Adds up every document in the store; those that owe nothing carry 0.00, so no filter is needed.
qint64 FakeDemoBooks::owedByAll() const
{
    qint64 sum = 0;
    for (const FakeRow &row : _d->documentRows())
        sum += centsOf(field(row, u"Valor_Divida"_s));
    return sum;
}

// Goes through the store's documents only, so a receipt does not move the date. The result is
// empty when the customer has no closed document.
QString FakeDemoBooks::lastClosedOn(const QString &entity) const
{
    QString last;
    for (const FakeRow &row : _d->documentRows())
        if (field(row, u"Entidade"_s) == entity && field(row, u"Fechado"_s) == u"1"_s)
            last = std::max(last, field(row, u"Data_Documento"_s));
    return last;
}

// Receipts issued that day count, and so do documents not yet closed; only annulled ones are left
// out.
int FakeDemoBooks::documentsOn(QDate date) const
{
    const QString wanted = day(date);
    int count = 0;
    for (const FakeRow &row : documents())
        if (field(row, u"Data_Documento"_s) == wanted && field(row, u"Anulado"_s) != u"1"_s)
            ++count;
    return count;
}

// Issues a receipt dated today for the selected documents and answers its row. An empty type
// becomes RC and an empty series A.
FakeRow FakeDemoBooks::settle(const QString &entity, const QList<FakeRow> &selections, const QString &type,
                              const QString &series)
{
    // Taken before the new receipt is added, so it shows the debts as they stood when the
    // selection was made.
    QHash<QString, qint64> open;
    for (const FakeRow &item : openItems(entity))
        open.insert(field(item, u"Documento"_s), centsOf(field(item, u"Valor_Divida"_s)));
    Receipt receipt{QString::number(_d->nextReceipt++), entity, day(_d->today), type.isEmpty() ? u"RC"_s : type,
                    series.isEmpty() ? u"A"_s : series, {}};
    for (const FakeRow &selection : selections) {
        const QString document = field(selection, u"Documento"_s);
        // A selection is skipped when its document has no open amount for this customer. The
        // others are settled by the amount in their Valor field, so part payments are possible.
        if (open.contains(document))
            receipt.settled.append({document, centsOf(field(selection, u"Valor"_s))});
    }
    _d->receipts.append(receipt);
    const FakeRow row = _d->receiptRow(receipt);
    return {{u"Documento"_s, receipt.number},
            {u"Entidade"_s, entity},
            {u"Descricao"_s, receipt.type + u' ' + receipt.series + u'/' + receipt.number},
            {u"Valor_Total"_s, field(row, u"Valor_Total"_s)}};
}

// Replaces the document's earlier class, if it had one; openItems shows the new one on its next
// call.
void FakeDemoBooks::setClass(const QString &document, const QString &classe)
{
    _d->classes.insert(document, classe);
}
