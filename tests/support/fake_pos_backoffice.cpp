/*
 * Simulates a point-of-sale back-office in memory: install() registers a handler per SOAP action
 * on a FakeBackoffice, and the handlers read and change one State that the test's setters and
 * getters share. A request is looked up by its fields, applied to tickets kept by number, and
 * answered with rows built by the helpers below. Actions that change state go through a wrapper
 * that stores the reply under the request's ComId, so a repeat gets the same reply without a
 * second change. POS.Close and POS.PartialClose pass a further wrapper that can hold the commit
 * back for a while. Amounts are kept in whole cents and become text only in rows.
 */
#include "fake_pos_backoffice.h"

#include "fake_customer_book.h"

#include "pos/core/invoice/pos_invoice_amount.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

// A customer as the handlers use it, taken out of the rows of the customer book. The code is what
// POS.Vat, ReadEntity and ReadAddress match on.
struct FakePosCustomer
{
    QString code;
    QString name;
    QString vatNumber;
    QString email;
};

// What the handlers and the test object share. install() copies the shared_ptr into the handlers,
// so a setter called after install() still takes effect on the next request, and the state lives
// on for as long as a handler holds it, even when the FakePosBackoffice is gone.
struct FakePosBackoffice::State
{
    int tableCount = 10;
    QString documentType = u"FS"_s;
    QString series = u"2026A"_s;
    QList<FakePosProduct> products;
    FakeListData::CustomerBook book; // shared with the VL entity actions when the demo sets it
    // Built afresh from the book on each call, so nothing here has to be refreshed when the book
    // changes. A row without Entidade is known by its Codigo instead. The order is that of the
    // book, which ReadAddress relies on to find the first customer.
    QList<FakePosCustomer> customers() const
    {
        QList<FakePosCustomer> out;
        for (const FakeRow &row : book.rows()) {
            const QString entity = FakeListData::field(row, u"Entidade"_s);
            out.append({entity.isEmpty() ? FakeListData::field(row, u"Codigo"_s) : entity,
                        FakeListData::field(row, u"Nome"_s), FakeListData::field(row, u"Contribuinte"_s),
                        FakeListData::field(row, u"Email"_s)});
        }
        return out;
    }
    // Handlers keep pointers and references to tickets while newTicket() inserts another. That
    // holds because inserting into the map does not move the elements already there, as long as no
    // second copy of the map exists: with a shared copy, the next non-const access would detach
    // and leave those pointers on the other one. A container that moves its elements would break
    // POS.Close and POS.PartialClose.
    QMap<int, FakePosTicket> tickets; // by ticket number, ascending
    int nextTicket = 101;
    // One counter for documents of every type and series, taken by close(). With FS and FT closed
    // in turn, they get 1 and 2, not 1 and 1.
    int nextDocumentNumber = 1;
    int fiscalIdentityFromRead = 1;
    bool linesReversed = false;
    FakeSmtpAccount smtp;
    QString entityZeroEmail = u"geral@velmora-demo.pt"_s;
    QDateTime clock; // when the newest ticket was opened
    // Changes carried out, by action name. Refusals and replies repeated from `answered` do not
    // count, so a test can tell a request sent twice from a change made twice.
    QHash<QString, int> commits;
    QHash<QString, QString> answered;              // ComId -> the reply of a state change already made
    QHash<QString, QList<FakePosLine>> temporary;  // POS.Entry lines by table, before the commit
    QHash<QString, QPair<QString, QString>> cards; // POS.Command name and phone by card number
    QHash<QString, QStringList> documentSeries;    // Lookup.DocumentSeries by document type
    QList<FakeRow> sellers;                        // Lookup.Seller rows
    QList<FakeRow> warehouses;                     // Lookup.Warehouse rows
    QSet<QString> leftOpenAfterClose;              // tickets whose close leaves them open
    bool closedByStateOnly = false;                // closed rows: Estado "F" and no Fechado
    bool repeatedCloseRefused = false;             // a repeated POS.Close: "ticket already closed"
    bool repeatedCloseIgnored = false;             // a repeated POS.Close: taken as a new close
    bool listingLags = false;                      // closes from now on stay listed on their table
    bool readsEchoComId = false;                   // POS.Get replies echo the read's own ComId first
    ReadComId readComId = ReadComId::closeOwn;     // what a document row of a read carries as ComId
    int commitDelayMs = 0;                         // closes committed this long after they arrive
    // An entry without a reply is a close still waiting. The entry stays after the commit, and its
    // reply is what tells a later repeat that the close is done.
    QHash<QString, std::optional<FakeSoapReply>> inHand; // closes by ComId: their answer once committed
    QHash<QString, QDeadlineTimer> committing;           // ... and when each is committed
    QHash<QString, std::function<void()>> commitsInHand; // ... and how, until it is done
    QSet<QString> listedAfterClose;                // tickets closed while the listing lags
    QString partialReplyComId;                     // the ComId partial closes answer under, when set
    QHash<QString, QPair<int, QString>> anotherTill; // ticket -> (POS.Close requests left, payment type)
    int entryCommitsTakenAsReads = 0;              // entry commits answered as reads, nothing committed

    // Finds a ticket by its number as text, so " 101 " gives ticket 101. Text that is no number,
    // or a number not issued, gives null, and callers turn that into a refusal or an empty reply.
    FakePosTicket *ticket(const QString &number)
    {
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        if (!ok)
            return nullptr;
        auto it = tickets.find(n);
        return it == tickets.end() ? nullptr : &*it;
    }
    // Goes through all tickets in ascending number without stopping at the first hit, so when a
    // table has several open tickets the newest one wins. The table is compared as text and has to
    // be in the form tableOf() gives: "5" matches, "05" does not.
    FakePosTicket *openTicketOf(const QString &table)
    {
        FakePosTicket *found = nullptr;
        for (auto &t : tickets) {
            if (!t.closed && !t.annulled && t.table == table)
                found = &t;
        }
        return found;
    }
    // As the table listings show it: a closed ticket still listed while the listing lags.
    bool listedOpen(const FakePosTicket &t) const
    {
        return !t.annulled && (!t.closed || listedAfterClose.contains(t.number));
    }
    // The same search as openTicketOf() but through listedOpen(), so a closed ticket can be found
    // while the listing lags. A newer ticket opened on the table meanwhile has a higher number and
    // hides it.
    const FakePosTicket *listedTicketOf(const QString &table) const
    {
        const FakePosTicket *found = nullptr;
        for (const auto &t : tickets) {
            if (listedOpen(t) && t.table == table)
                found = &t;
        }
        return found;
    }
    // Opens an empty ticket even if the table already has one; callers that want to reuse the open
    // ticket ask openTicketOf() first. The document type is copied here, so a later change of the
    // default does not touch tickets already open.
    FakePosTicket &newTicket(const QString &table)
    {
        FakePosTicket t;
        t.number = QString::number(nextTicket);
        t.table = table;
        t.documentType = documentType;
        // The real time, each ticket strictly newer than the one before.
        const QDateTime now = QDateTime::currentDateTime();
        // Keeps at least a second between tickets, because dateText() prints whole seconds and two
        // tickets would otherwise show the same time. With one opened at 12:00:00.300 and the next
        // at 12:00:00.500, the second is stamped 12:00:01.300. Once a full second has passed, the
        // real time is used.
        clock = clock.isValid() && clock.addSecs(1) > now ? clock.addSecs(1) : now;
        t.opened = clock;
        ++nextTicket;
        return *tickets.insert(t.number.toInt(), t);
    }
    // Returns the first product whose reference matches, ignoring case, or whose barcode matches
    // exactly. The check for an empty barcode keeps an empty reference from hitting a product that
    // has none. The pointer goes into the product list and must not be kept over a change of that
    // list.
    const FakePosProduct *product(const QString &reference) const
    {
        for (const auto &p : products) {
            if (p.reference.compare(reference, Qt::CaseInsensitive) == 0 ||
                (!p.barcode.isEmpty() && p.barcode == reference))
                return &p;
        }
        return nullptr;
    }
    // Appends a line to the ticket, filled from the catalogue. A reference the catalogue does not
    // know is still taken: it becomes its own description, at 23 percent VAT and price 0 unless a
    // price is given. Without a price the catalogue's applies; a given price wins, even 0, so
    // callers that treat 0 as "no price" pass nullopt.
    void addLine(FakePosTicket &t, const QString &reference, int quantity, std::optional<qint64> price,
                 const QString &position, const QString &discountPercent = QString())
    {
        const FakePosProduct *p = product(reference);
        FakePosLine line;
        line.number = t.lines.isEmpty() ? 1 : t.lines.last().number + 1;
        line.reference = p ? p->reference : reference;
        line.description = p ? p->description : reference;
        line.quantity = quantity;
        line.unitCents = price.value_or(p ? p->priceCents : 0);
        line.vatRate = p ? p->vatRate : 23;
        line.position = position;
        line.discountPercent = discountPercent;
        // Has to come after quantity, price and percentage are set, since ownDiscount() reads all
        // three from the line.
        line.discountCents = ownDiscount(line);
        t.lines.append(line);
    }
    // A line's own discount: its percentage of quantity x price, to the cent (halves away from zero).
    static qint64 ownDiscount(const FakePosLine &line)
    {
        const mpq_class percent = PosInvoiceAmount::read(line.discountPercent);
        // Exact rational arithmetic, so no binary fraction can tip a half cent. Dividing by 10000
        // takes out the percent and turns cents into units, which cents() brings back to whole
        // cents: 3 x 150 at 12.5 percent is 450 x 12.5 / 10000 = 0.5625, so 56 cents. The cast to
        // long is needed because mpq_class has no constructor for long long, which qint64 is.
        return PosInvoiceAmount::cents(mpq_class(static_cast<long>(qint64(line.quantity) * line.unitCents)) * percent /
                                       10000)
            .get_si();
    }
    // The series of a close that names none: the company's first of the type when it has any,
    // so that every document of the type is numbered alike.
    QString seriesOf(const QString &type) const
    {
        // The type is trimmed and put in upper case just as setDocumentSeries() stores it, so "
        // ft" finds the series of "FT". A type with no series, or with an empty list, falls back
        // to the default series.
        const QStringList own = documentSeries.value(type.trimmed().toUpper());
        return own.isEmpty() ? series : own.constFirst();
    }
    // Closes a ticket into a document of the type, paid as given (its payment parts, else amount).
    void close(FakePosTicket &t, const QString &type, const QString &serie, const QString &paymentType,
               const QString &amount);
};

namespace {

// Cents as text with two decimals: 1205 gives "12.05", or "12,05" with a comma as the mark. The
// sign is taken apart first because the whole part of a small negative amount is 0 and would lose
// it: -5 has to give "-0.05".
QString money(qint64 cents, QChar mark = u'.')
{
    const QString sign = cents < 0 ? u"-"_s : QString();
    const qint64 a = std::llabs(cents);
    return sign + QString::number(a / 100) + mark + QString::number(a % 100).rightJustified(2, u'0');
}

// Reads an amount written with a comma or a point: "1,50" gives 150. Empty text, or text with both
// marks such as "1.234,50", is no number and gives nullopt. Negative amounts and zero pass, so
// each caller checks the range it needs.
std::optional<qint64> parseCents(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounds instead of cutting, because a decimal amount is seldom exact in binary: 1.15 x 100
    // comes out just below 115 and would otherwise lose a cent.
    return qint64(std::llround(value * 100));
}

// Net and tax of a VAT-inclusive amount.
// The net of an amount with VAT, in whole cents, halves away from zero (exact integer arithmetic).
qint64 netOf(qint64 gross, int rate)
{
    // Adding half the divisor before the integer division rounds halves up on the absolute value;
    // the sign is put back afterwards, so -150 mirrors 150. For 150 at 23 percent: 200 x 150 + 123
    // = 30123, divided by 246 gives a net of 122, which leaves 28 of tax.
    const qint64 numerator = 200 * std::llabs(gross) + (100 + rate);
    const qint64 net = numerator / (2 * (100 + rate));
    return gross < 0 ? -net : net;
}

QString dateText(const QDateTime &when)
{
    return when.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString ticketState(const FakePosTicket &t)
{
    return t.closed ? u"F"_s : u"A"_s;
}

FakeRow ticketRow(const FakePosTicket &t, bool closedByStateOnly = false)
{
    FakeRow row{{u"Mesa"_s, t.table},
                {u"Talao"_s, t.number},
                {u"Tipo_Documento"_s, t.documentType},
                {u"Anulado"_s, t.annulled ? u"1"_s : u"0"_s}};
    // In the state-only mode Fechado is left out altogether, not sent as "0", so a client has
    // nothing but Estado to see that the ticket is closed.
    if (!closedByStateOnly)
        row.append({u"Fechado"_s, t.closed ? u"1"_s : u"0"_s});
    row.append({{u"Estado"_s, ticketState(t)},
                {u"Data_Talao"_s, dateText(t.opened)},
                {u"Entidade"_s, t.entity},
                {u"Contribuinte"_s, t.vatNumber},
                {u"Nome"_s, t.customerName},
                {u"Valor_Total"_s, money(t.totalCents())},
                {u"Total"_s, money(t.totalCents())}});
    return row;
}

// One line of a ticket as POS.Get and POS.Lines send it. Tax is the total less the rounded net,
// not rounded on its own, so the two add up to the total: a total of 1.50 at 23 percent is sent as
// 1.22 and 0.28. Valor is the unit price before any discount.
FakeRow lineRow(const FakePosTicket &t, const FakePosLine &l)
{
    const qint64 total = l.totalCents();
    const qint64 net = netOf(total, l.vatRate);
    return {{u"Talao"_s, t.number},
            {u"Mesa"_s, t.table},
            {u"Data_Talao"_s, dateText(t.opened)},
            {u"Numero_Linha"_s, QString::number(l.number)},
            {u"Numero_Linha_Documento"_s, QString::number(l.number)},
            {u"Referencia"_s, l.reference},
            {u"Descricao"_s, l.description},
            {u"Quantidade"_s, QString::number(l.quantity)},
            {u"Valor"_s, money(l.unitCents)},
            {u"Valor_Linha"_s, money(net)},
            {u"Valor_Imposto"_s, money(total - net)},
            {u"Valor_Linha_Total"_s, money(total)},
            {u"Taxa_Imposto"_s, QString::number(l.vatRate)},
            {u"Flavours"_s, QString()},
            {u"Entidade"_s, t.entity},
            {u"Contribuinte"_s, t.vatNumber}};
}

struct VatTotals
{
    qint64 net = 0;
    qint64 tax = 0;
};

QMap<int, VatTotals> vatByRate(const FakePosTicket &t)
{
    QMap<int, VatTotals> rates;
    for (const auto &l : t.lines) {
        const qint64 net = netOf(l.totalCents(), l.vatRate);
        rates[l.vatRate].net += net;
        rates[l.vatRate].tax += l.totalCents() - net;
    }
    return rates;
}

// The fiscal fields of a closed ticket; before the fiscal identity is ready there is no number,
// QR data or hash, and the ATCUD is a placeholder.
FakeRow fiscalRow(const FakePosTicket &t, bool withIdentity, bool closedByStateOnly = false)
{
    // Summed from the same per-line amounts as the VAT summary, so net plus tax is exactly the
    // ticket's total.
    qint64 net = 0;
    qint64 tax = 0;
    for (const auto &v : vatByRate(t)) {
        net += v.net;
        tax += v.tax;
    }
    // Discounts net of VAT, as the document's other amounts: what the lines' net falls by, so
    // that the net before them less the discounts is the net above.
    qint64 discounts = 0;
    // The net of each line before its discount, less its net after it. For 1 x 10.00 at 23 percent
    // with 10 percent off, that is 8.13 - 7.32 = 0.81.
    for (const auto &l : t.lines)
        discounts += netOf(qint64(l.quantity) * l.unitCents, l.vatRate) - netOf(l.totalCents(), l.vatRate);
    const QString atcud = u"JFX7K2P4-"_s + t.documentNumber;
    // Worked out from the ticket and document numbers alone, so each read of the same document
    // shows the same four characters.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((t.number + t.documentNumber).toUtf8(), QCryptographicHash::Sha1).toBase64().left(4));
    const QString type = t.closedDocumentType;
    const QString date = dateText(t.opened);
    // Built from the same net, tax and total as the row below, but with a point as the decimal
    // mark where the row uses a comma. Without a VAT number both fall back to 999999990, the
    // number ReadEntity gives the generic consumer.
    const QString qr = u"A:501234567*B:"_s + (t.vatNumber.isEmpty() ? u"999999990"_s : t.vatNumber) + u"*C:PT*D:"_s +
                       type + u"*E:N*F:"_s + t.opened.toString(u"yyyyMMdd"_s) + u"*G:"_s + type + u" "_s + t.series +
                       u"/"_s + t.documentNumber + u"*H:"_s + atcud + u"*I1:PT*I7:"_s + money(net) + u"*I8:"_s +
                       money(tax) + u"*N:"_s + money(tax) + u"*O:"_s + money(t.totalCents()) + u"*Q:"_s + hash +
                       u"*R:9027"_s;
    // Documento and Talao both carry the ticket number. The document's own number is a different
    // value and comes in Numero_Documento, once the identity is ready.
    FakeRow row = {{u"Documento"_s, t.number},
                   {u"Talao"_s, t.number},
                   {u"Mesa"_s, t.table},
                   {u"Tipo_Documento"_s, type},
                   {u"Serie"_s, t.series},
                   {u"Data_Documento"_s, date},
                   {u"ATCUD"_s, withIdentity ? atcud : u"0"_s}};
    if (closedByStateOnly)
        row.append({u"Estado"_s, ticketState(t)});
    else
        row.append({u"Fechado"_s, u"1"_s});
    if (withIdentity) {
        row.append({{u"Numero_Documento"_s, t.documentNumber},
                    {u"QRCode"_s, qr},
                    {u"Hash"_s, hash},
                    {u"uNike"_s, type + u" "_s + t.series + u"/"_s + t.documentNumber}});
    }
    row.append({{u"Empresa_Nome"_s, u"Velmora Demo Restaurante"_s},
                {u"Morada"_s, u"Rua da Sé 12, 4000-123 Porto"_s},
                {u"NIF_Empresa"_s, u"501234567"_s},
                {u"Nome_Cliente"_s, t.customerName.isEmpty() ? u"Consumidor final"_s : t.customerName},
                {u"Contribuinte"_s, t.vatNumber.isEmpty() ? u"999999990"_s : t.vatNumber},
                {u"Valor_Liquido"_s, money(net, u',')},
                {u"Valor_Impostos"_s, money(tax, u',')},
                {u"Valor_Descontos"_s, money(discounts, u',')},
                {u"Valor_Total"_s, money(t.totalCents(), u',')},
                {u"Tipo_Pagamento"_s, t.paymentType},
                {u"Valor_Pago"_s, t.amountPaid},
                {u"Certificacao"_s, u"Processado por programa certificado n.º 9027/AT"_s}});
    // The ComId of the request that closed the ticket, by which a client can recognise its own
    // close. readTickets may still take it out of the row or put the read's ComId in its place.
    if (!t.closeComId.isEmpty())
        row.append({u"ComId"_s, t.closeComId});
    if (!t.creditOrigin.isEmpty()) {
        row.append({u"Documento_Origem"_s, t.creditOrigin});
        row.append({u"Motivo"_s, t.creditReason});
    }
    return row;
}

// One row per VAT rate on the ticket, lowest rate first, since the map is sorted by rate. A ticket
// without lines gives no rows.
QList<FakeRow> vatRows(const FakePosTicket &t)
{
    QList<FakeRow> rows;
    const auto rates = vatByRate(t);
    for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
        rows.append({{u"Imposto"_s, u"IVA"_s},
                     {u"Incidencia"_s, money(it->net, u',')},
                     {u"Taxa"_s, QString::number(it.key())},
                     {u"Lei"_s, QString()},
                     {u"Valor"_s, money(it->tax, u',')}});
    }
    return rows;
}

QString rowsXml(const QList<FakeRow> &rows)
{
    return FakeSoapReply::rowsXmlOf(rows, u"Table"_s);
}

QString status(const QString &value, const FakeRow &extra = {})
{
    FakeRow row = {{u"Status"_s, value}};
    row.append(extra);
    return FakeSoapReply::rowsXmlOf({row}, u"Resultado"_s);
}

// The reply of a request turned down: Status "ERRO" and the code in Error. Handlers return it
// before they count a commit, so a refusal leaves the count as it was.
QString refusal(const QString &error)
{
    return status(u"ERRO"_s, {{u"Error"_s, error}});
}

QString tableOf(const FakeSoapRequest &req)
{
    bool ok = false;
    const int n = req.field(u"Table"_s).trimmed().toInt(&ok);
    return ok ? QString::number(n) : QString();
}

// The Linha children of a partial close: line number and quantity.
// The Pagamento children of a partial close: each part's type and amount, in order.
QList<FakePosPayment> partialPayments(const FakeSoapRequest &req)
{
    QList<FakePosPayment> payments;
    // The request's fields are a run of sibling elements, which is no XML document by itself; the
    // added root makes them readable as one.
    QXmlStreamReader r(u"<r>"_s + req.fieldsXml + u"</r>"_s);
    bool inside = false;
    FakePosPayment part;
    while (!r.atEnd()) {
        r.readNext();
        // Payment_Type and Amount also exist as fields of the request itself, outside any
        // Pagamento. The flag keeps those out, so only what stands within a payment part is taken.
        // The part is reset at each start, so a value does not carry over from the part before.
        if (r.isStartElement() && r.name() == "Pagamento"_L1) {
            inside = true;
            part = {};
        } else if (inside && r.isStartElement() && r.name() == "Payment_Type"_L1) {
            part.typeCode = r.readElementText().trimmed();
        } else if (inside && r.isStartElement() && r.name() == "Amount"_L1) {
            part.amount = r.readElementText().trimmed();
        } else if (r.isEndElement() && r.name() == "Pagamento"_L1) {
            inside = false;
            payments.append(part);
        }
    }
    return payments;
}

// The line number and quantity of each Linha, in request order. Both are set back to 0 at the
// start of a Linha, so a child left out does not take the value of the previous one. The handler
// refuses such an entry: line numbers start at 1 and a quantity of 0 is not accepted.
QList<QPair<int, double>> partialLines(const FakeSoapRequest &req)
{
    QList<QPair<int, double>> lines;
    QXmlStreamReader r(u"<r>"_s + req.fieldsXml + u"</r>"_s);
    int number = 0;
    double quantity = 0;
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            current = r.name().toString();
            if (current == "Linha"_L1) {
                number = 0;
                quantity = 0;
            } else if (current == "Numero_Linha"_L1) {
                number = r.readElementText().trimmed().toInt();
            } else if (current == "Quantity"_L1) {
                quantity = r.readElementText().trimmed().toDouble();
            }
        } else if (r.isEndElement() && r.name() == "Linha"_L1) {
            lines.append({number, quantity});
        }
    }
    return lines;
}

} // namespace

qint64 FakePosTicket::totalCents() const
{
    qint64 total = 0;
    for (const auto &l : lines)
        total += l.totalCents();
    return total;
}

FakePosBackoffice::FakePosBackoffice() : _state(std::make_shared<State>())
{
    // Prices are in cents with VAT included, followed by the VAT rate and the barcode: CAFE costs
    // 0.80 at 23 percent. The two rates in the list let a ticket with CAFE and AGUA give two rows
    // in the VAT summary.
    _state->products = {
        {u"CAFE"_s, u"Café"_s, 80, 23, u"5601234000011"_s},
        {u"PAO01"_s, u"Pão de forma"_s, 150, 6, u"5601234000028"_s},
        {u"BOL07"_s, u"Bolo de laranja"_s, 930, 23, u"5601234000035"_s},
        {u"IMP"_s, u"Imperial"_s, 150, 23, u"5601234000042"_s},
        {u"AGUA"_s, u"Água 50cl"_s, 100, 6, u"5601234000059"_s},
    };
    // As the first of the book this customer gets the twenty addresses of ReadAddress;
    // setCustomerBook() replaces it along with the rest.
    addCustomer(u"123"_s, u"Ana Sousa"_s, u"123456789"_s, u"ana@example.pt"_s);
}

void FakePosBackoffice::setTableCount(int count)
{
    _state->tableCount = count;
}

// Applies to tickets opened from now on, and to closes made by another till, which take the
// default type at that moment. Open tickets keep the type they were opened with.
void FakePosBackoffice::setDocumentType(const QString &type)
{
    _state->documentType = type;
}

void FakePosBackoffice::addProduct(const FakePosProduct &product)
{
    _state->products.append(product);
}

// Replaces the catalogue. Lines already on tickets keep the description, price and VAT rate copied
// when they were added, while the category of the third report is looked up anew in the present
// list.
void FakePosBackoffice::setProducts(const QList<FakePosProduct> &products)
{
    _state->products = products;
}

// Opens a further ticket even if the table has one, and the newer one is then what openTicketOf()
// finds. Each reference becomes a line of quantity 1; a reference given twice makes two lines.
// Nothing is counted as a commit, since no request was made.
QString FakePosBackoffice::openTicket(const QString &table, const QStringList &references)
{
    FakePosTicket &t = _state->newTicket(table);
    for (const QString &reference : references)
        _state->addLine(t, reference, 1, std::nullopt, u"00"_s);
    return t.number;
}

void FakePosBackoffice::addCustomer(const QString &code, const QString &name, const QString &vatNumber,
                                    const QString &email)
{
    _state->book.append({{u"Entidade"_s, code},
                         {u"Codigo"_s, code},
                         {u"Nome"_s, name},
                         {u"Contribuinte"_s, vatNumber},
                         {u"Email"_s, email}});
}

void FakePosBackoffice::setCustomerBook(const FakeListData::CustomerBook &book)
{
    _state->book = book;
}

void FakePosBackoffice::setDocumentSeries(const QString &documentType, const QStringList &series)
{
    _state->documentSeries.insert(documentType.trimmed().toUpper(), series);
}

void FakePosBackoffice::addSeller(const QString &code, const QString &user)
{
    _state->sellers.append({{u"Codigo"_s, code}, {u"Valor"_s, user}});
}

void FakePosBackoffice::addWarehouse(const QString &code, const QString &description)
{
    _state->warehouses.append({{u"Codigo"_s, code}, {u"Descricao"_s, description}});
}

// Sets which read of a closed ticket is the first to show its fiscal identity. With 3, the first
// two reads with Version "2.0" answer ATCUD "0" without number, QR data or hash, and the third has
// them all. The count is kept per ticket and starts again at its close. The list of closed
// documents shows the identity at once and does not count as a read.
void FakePosBackoffice::setFiscalIdentityFromRead(int read)
{
    _state->fiscalIdentityFromRead = read;
}

// Changes an open ticket behind the client's back: no request is counted and no reply stored. An
// unknown or closed ticket is left alone without notice.
void FakePosBackoffice::addLineFromAnotherTill(const QString &ticket, const QString &reference)
{
    if (FakePosTicket *t = _state->ticket(ticket); t && !t->closed)
        _state->addLine(*t, reference, 1, std::nullopt, QString());
}

// The number has to be written as the ticket carries it, since it is compared as text. The mark is
// not used up by a close, so each later close of the ticket issues one more document.
void FakePosBackoffice::setLeftOpenAfterClose(const QString &ticket)
{
    _state->leftOpenAfterClose.insert(ticket);
}

void FakePosBackoffice::setClosedMarkedByStateOnly(bool byState)
{
    _state->closedByStateOnly = byState;
}

void FakePosBackoffice::setRepeatedCloseAnsweredClosed(bool refused)
{
    _state->repeatedCloseRefused = refused;
}

void FakePosBackoffice::setEntryCommitsTakenAsReads(int count)
{
    _state->entryCommitsTakenAsReads = count;
}

void FakePosBackoffice::setRepeatedCloseComIdIgnored(bool ignored)
{
    _state->repeatedCloseIgnored = ignored;
}

// Turning the lag on affects closes made from then on; a ticket closed earlier does not come back.
// Turning it off drops the whole set, so the closed tickets leave the listings at the next read.
void FakePosBackoffice::setTableListingLags(bool lags)
{
    _state->listingLags = lags;
    if (!lags)
        _state->listedAfterClose.clear();
}

void FakePosBackoffice::setReadsEchoTheirComId(bool echo)
{
    _state->readsEchoComId = echo;
}

// Plants a reply under a ComId as if the request had been answered already. Even the first request
// with that ComId then gets this reply and changes nothing, and a reply stored before is replaced.
void FakePosBackoffice::answerRepeatsAs(const QString &comId, const QString &rowsXml)
{
    _state->answered.insert(comId, rowsXml);
}

bool FakePosBackoffice::hasAnswered(const QString &comId) const
{
    return _state->answered.contains(comId);
}

void FakePosBackoffice::setReadComId(ReadComId carried)
{
    _state->readComId = carried;
}

// Holds for closes that arrive after the call; one already waiting keeps its own deadline. With 0,
// closes are committed as they arrive.
void FakePosBackoffice::setCloseCommitDelay(int milliseconds)
{
    _state->commitDelayMs = milliseconds;
}

int FakePosBackoffice::closesInHand() const
{
    int waiting = 0;
    for (const auto &answer : std::as_const(_state->inHand))
        waiting += answer ? 0 : 1;
    return waiting;
}

void FakePosBackoffice::commitClosesInHand()
{
    // Copies: each commit takes itself out of the state.
    const QList<std::function<void()>> commits = _state->commitsInHand.values();
    // Lets a test commit without waiting for the delay. The timers still fire later, but find the
    // reply in place and do nothing.
    for (const std::function<void()> &commitNow : commits)
        commitNow();
}

// Arranges for another till to close the ticket just before a given POS.Close request for it is
// handled. With 1 it happens before the first request. With 2 the first goes through as usual,
// lowering the count to 1, and the other till's close lands before the second.
void FakePosBackoffice::setClosedByAnotherTillBefore(const QString &ticket, const QString &paymentType,
                                                     int closeRequest)
{
    _state->anotherTill.insert(ticket, {closeRequest, paymentType});
}

void FakePosBackoffice::setPartialCloseReplyComId(const QString &comId)
{
    _state->partialReplyComId = comId;
}

void FakePosBackoffice::setLinesReversed(bool reversed)
{
    _state->linesReversed = reversed;
}

void FakePosBackoffice::setSmtpAccount(const FakeSmtpAccount &account)
{
    _state->smtp = account;
}

void FakePosBackoffice::setEntityZeroEmail(const QString &email)
{
    _state->entityZeroEmail = email;
}

// Returns a copy, so the caller holds the ticket as it was at this moment and has to ask again
// after a further request.
std::optional<FakePosTicket> FakePosBackoffice::ticket(const QString &number) const
{
    const FakePosTicket *t = _state->ticket(number);
    return t ? std::optional<FakePosTicket>(*t) : std::nullopt;
}

std::optional<FakePosTicket> FakePosBackoffice::openTicketOf(const QString &table) const
{
    const FakePosTicket *t = _state->openTicketOf(table);
    return t ? std::optional<FakePosTicket>(*t) : std::nullopt;
}

QList<FakePosTicket> FakePosBackoffice::tickets() const
{
    return _state->tickets.values();
}

QList<FakePosLine> FakePosBackoffice::temporaryLines(const QString &table) const
{
    return _state->temporary.value(table);
}

// Nullopt stands for a card not known, which differs from a known card whose name and phone are
// empty.
std::optional<QPair<QString, QString>> FakePosBackoffice::commandCard(const QString &card) const
{
    if (!_state->cards.contains(card))
        return std::nullopt;
    return _state->cards.value(card);
}

// Stores the card's details without opening a ticket, unlike a Register request of POS.Command.
void FakePosBackoffice::setCommandCard(const QString &card, const QString &name, const QString &phone)
{
    _state->cards.insert(card, {name, phone});
}

int FakePosBackoffice::commits(const QString &action) const
{
    return _state->commits.value(action);
}

void FakePosBackoffice::State::close(FakePosTicket &t, const QString &type, const QString &serie,
                                     const QString &paymentType, const QString &amount)
{
    t.closed = true;
    t.closedDocumentType = type.trimmed().toUpper();
    // A series named in the request wins; otherwise the first series set for the type applies,
    // else the default one.
    t.series = serie.trimmed().isEmpty() ? seriesOf(type) : serie.trimmed();
    t.documentNumber = QString::number(nextDocumentNumber++);
    t.paymentType = paymentType;
    // The recorded payment parts decide what was paid: parts of 5.00 and 3.50 give "8,50". The
    // request's own amount counts only when the parts come to nothing, as with a ticket that had
    // no POS.Payment.Add.
    qint64 paid = 0;
    for (const auto &p : std::as_const(t.payments))
        paid += parseCents(p.amount).value_or(0);
    if (paid == 0)
        paid = parseCents(amount).value_or(0);
    t.amountPaid = money(paid, u',');
    // Starts the count of fiscal reads again, so that the wait for the identity is measured from
    // this close.
    t.fiscalReads = 0;
}

// Another till issues part of one line as a document of its own and the ticket stays open with the
// rest: taking 2 of a line of 3 leaves 1. It returns the number of the issued ticket, or an empty
// string if the ticket is not open, the quantity does not fit, or the line has a discount, which
// is not divided here.
QString FakePosBackoffice::partialCloseFromAnotherTill(const QString &ticket, int lineNumber, int quantity)
{
    FakePosTicket *t = _state->ticket(ticket);
    if (!t || t->closed || t->annulled)
        return {};
    auto it = std::find_if(t->lines.begin(), t->lines.end(), [&](const FakePosLine &l) { return l.number == lineNumber; });
    if (it == t->lines.end() || quantity <= 0 || quantity > it->quantity || it->discountCents != 0)
        return {};
    // Copied before the quantity is lowered and the line perhaps erased, because erasing makes the
    // iterator invalid.
    FakePosLine taken = *it;
    taken.quantity = quantity;
    it->quantity -= quantity;
    if (it->quantity == 0)
        t->lines.erase(it);
    const QString table = t->table;
    FakePosTicket &issued = _state->newTicket(table);
    issued.lines = {taken};
    _state->close(issued, _state->documentType, QString(), u"N"_s, money(issued.totalCents()));
    return issued.number;
}

// Closes a whole ticket as another till would and returns the document number, not the ticket
// number. An unknown, closed or annulled ticket gives an empty string. The ComId put on it differs
// from the client's, which is how a client can see that the close was not its own.
QString FakePosBackoffice::closeTicket(const QString &ticket, const QString &documentType,
                                      const QString &paymentType)
{
    FakePosTicket *t = _state->ticket(ticket);
    if (!t || t->closed || t->annulled)
        return {};
    _state->close(*t, documentType, QString(), paymentType, money(t->totalCents()));
    t->closeComId = u"E2OUTROPOSTO"_s + t->number; // another till's own request
    return t->documentNumber;
}

void FakePosBackoffice::install(FakeBackoffice &server) const
{
    // Each handler holds its own copy of this pointer. Only the State behind it changes, so
    // install() can be const, and installing on two servers makes both work on the same tickets.
    const std::shared_ptr<State> s = _state;

    // A state change answered once per ComId: a repeated request gets the first reply again.
    auto once = [s](const QString &action, std::function<QString(const FakeSoapRequest &)> change) {
        return [s, action, change](const FakeSoapRequest &req) {
            const QString comId = req.job.value(u"ComId"_s);
            // The lookup goes by ComId alone, not by action, so a ComId used again for a different
            // action gets the reply of the first. A request without a ComId is carried out every
            // time it comes.
            if (!comId.isEmpty() && s->answered.contains(comId))
                return FakeSoapReply::xml(s->answered.value(comId));
            const QString reply = change(req);
            // Refusals are stored as well. A client that was refused and repeats the request under
            // the same ComId gets the same refusal, even if the reason is gone by then; a new
            // ComId is needed for a new try.
            if (!comId.isEmpty())
                s->answered.insert(comId, reply);
            return FakeSoapReply::xml(reply);
        };
    };
    auto commit = [s](const QString &action) { ++s->commits[action]; };

    // A document's row as a read shows it: the ComId it carries, as the server's mode says.
    const auto documentRow = [s](const FakeSoapRequest &req, FakeRow row) {
        // The ComId of the close is taken out first, so the row has the read's own ComId in the
        // readOwn mode and none in the remaining case. For closeOwn the callers do not come here
        // and use the row as it is.
        row.removeIf([](const QPair<QString, QString> &field) { return field.first == u"ComId"_s; });
        if (s->readComId == ReadComId::readOwn)
            row.append({u"ComId"_s, req.job.value(u"ComId"_s)});
        return row;
    };
    // The Query decides what is read. "%" with Version "0.2" lists closed documents, "%" with
    // another version lists the tickets of all tables, "-5" those of table 5, and a ticket number
    // gives that ticket's lines. For a closed ticket read with Version "2.0", the fiscal row comes
    // before the lines.
    const auto readTickets = [s, documentRow](const FakeSoapRequest &req) {
        const QString version = req.job.value(u"Version"_s);
        const QString query = req.job.value(u"Query"_s);
        QList<FakeRow> rows;
        if (query == u"%"_s && version == u"0.2"_s) {
            int count = 0;
            // Walks the map backwards so that the highest ticket numbers come first, and stops
            // after 50 closed ones. Open tickets on the way are passed over and do not use up the
            // limit.
            for (auto it = s->tickets.cend(); it != s->tickets.cbegin() && count < 50;) {
                --it;
                if (it->closed) {
                    const FakeRow row = fiscalRow(*it, true);
                    rows.append(s->readComId == ReadComId::closeOwn ? row : documentRow(req, row));
                    ++count;
                }
            }
            return FakeSoapReply::xml(rowsXml(rows));
        }
        if (query == u"%"_s || query.startsWith(u'-')) {
            const QString table = query.mid(1);
            for (const auto &t : std::as_const(s->tickets)) {
                if (s->listedOpen(t) && (query == u"%"_s || t.table == table)) {
                    // A lagging listing shows a closed ticket as it was while open.
                    FakePosTicket listed = t;
                    listed.closed = false;
                    rows.append(ticketRow(listed));
                }
            }
            return FakeSoapReply::xml(rowsXml(rows));
        }
        FakePosTicket *t = s->ticket(query);
        // A ticket that does not exist gives an empty reply here, not a refusal as the changing
        // actions give.
        if (!t)
            return FakeSoapReply::xml(QString());
        QString inner;
        if (version == u"2.0"_s && t->closed) {
            // Counted before the comparison below, so the first read is number 1 and a setting of
            // 1 shows the identity at once.
            ++t->fiscalReads;
            const FakeRow row = fiscalRow(*t, t->fiscalReads >= s->fiscalIdentityFromRead, s->closedByStateOnly);
            inner += FakeSoapReply::rowsXmlOf({s->readComId == ReadComId::closeOwn ? row : documentRow(req, row)},
                                              u"Documento_Fiscal"_s);
            if (s->closedByStateOnly)
                inner += rowsXml({ticketRow(*t, true)});
        }
        for (const auto &l : std::as_const(t->lines))
            rows.append(lineRow(*t, l));
        if (s->linesReversed)
            std::reverse(rows.begin(), rows.end());
        return FakeSoapReply::xml(inner + rowsXml(rows));
    };
    server.setHandler(u"POS.Get"_s, [s, readTickets](const FakeSoapRequest &req) {
        FakeSoapReply reply = readTickets(req);
        // The read's ComId goes in a status row ahead of the data. It says nothing about who
        // closed the ticket, and a client that takes the first ComId it finds would mistake it for
        // that.
        if (s->readsEchoComId)
            reply.rowsXml = status(u"OK"_s, {{u"ComId"_s, req.job.value(u"ComId"_s)}}) + reply.rowsXml;
        return reply;
    });

    server.setHandler(u"POS.Lines"_s, [s](const FakeSoapRequest &req) {
        QList<FakeRow> rows;
        // Uses the listing's view of the table, so while the listing lags a table can still show
        // the lines of its closed ticket.
        if (const FakePosTicket *t = s->listedTicketOf(tableOf(req))) {
            for (const auto &l : t->lines)
                rows.append(lineRow(*t, l));
        }
        if (s->linesReversed)
            std::reverse(rows.begin(), rows.end());
        return FakeSoapReply::xml(rowsXml(rows));
    });

    server.setHandler(u"POS.Tables"_s, [s](const FakeSoapRequest &) {
        QList<FakeRow> rows;
        // Counts from table 0 up to and including the last one, so a count of 10 gives 11 rows,
        // "00" to "10". The table is padded in the reply while the search uses the plain number.
        // Whether it is open comes from the real tickets, so a lagging listing does not show here.
        for (int n = 0; n <= s->tableCount; ++n) {
            const FakePosTicket *t = s->openTicketOf(QString::number(n));
            rows.append({{u"Mesa"_s, QString::number(n).rightJustified(2, u'0')},
                         {u"Descricao"_s, u"Mesa %1"_s.arg(n)},
                         {u"Aberta"_s, t ? u"1"_s : u"0"_s},
                         {u"Total"_s, t ? money(t->totalCents()) : u"0.00"_s}});
        }
        return FakeSoapReply::xml(rowsXml(rows));
    });

    server.setHandler(u"POS.Config"_s, [s](const FakeSoapRequest &) {
        return FakeSoapReply::xml(rowsXml({{{u"Tipo_Documento"_s, s->documentType},
                                            {u"Numero_Mesas"_s, QString::number(s->tableCount)},
                                            {u"Data_Acesso"_s, dateText(QDateTime::currentDateTime())}}}));
    });

    server.setHandler(u"POS.ReadProduct"_s, [s](const FakeSoapRequest &req) {
        const QString text = req.job.value(u"Query"_s).trimmed();
        QList<FakeRow> rows;
        for (const auto &p : std::as_const(s->products)) {
            // An empty Query lists the whole catalogue. Reference and description match on any
            // part, ignoring case, while a barcode has to match as a whole.
            if (text.isEmpty() || p.reference.contains(text, Qt::CaseInsensitive) ||
                p.description.contains(text, Qt::CaseInsensitive) || p.barcode == text)
                rows.append({{u"Referencia"_s, p.reference},
                             {u"Descricao"_s, p.description},
                             {u"Preco_Venda"_s, money(p.priceCents)},
                             {u"Unidade"_s, u"UN"_s}});
        }
        return FakeSoapReply::xml(rowsXml(rows));
    });

    // Changes the open ticket of a table by command: "I" adds a line, "E" takes a quantity of a
    // reference off, "R" removes all lines. The first line on a free table opens its ticket.
    server.setHandler(u"POS.Insert"_s, once(u"POS.Insert"_s, [s, commit](const FakeSoapRequest &req) {
                          const QString table = tableOf(req);
                          const QString command = req.field(u"Command"_s).trimmed().toUpper();
                          const QString reference = req.field(u"Reference"_s).trimmed();
                          const int quantity = req.field(u"Quantity"_s).toInt();
                          FakePosTicket *t = s->openTicketOf(table);
                          if (command == u"I"_s) {
                              if (reference.isEmpty() || quantity <= 0)
                                  return refusal(u"ERRO_LINHA_INVALIDA"_s);
                              // The line's own discount, a percentage as the keypad takes it ("10", "12.5").
                              const QString discount = req.field(u"Discount"_s).trimmed();
                              const mpq_class percent = PosInvoiceAmount::read(discount);
                              if (percent < 0 || percent > 100)
                                  return refusal(u"ERRO_DESCONTO"_s);
                              // Opened only after the line has passed its checks, so a refused
                              // line does not leave an empty ticket on the table.
                              if (!t)
                                  t = &s->newTicket(table);
                              // A price that is absent, unreadable, zero or negative makes
                              // addLine() use the catalogue's price.
                              const auto price = parseCents(req.field(u"Price"_s));
                              s->addLine(*t, reference, quantity, price && *price > 0 ? price : std::nullopt,
                                         req.field(u"Position"_s), percent > 0 ? discount : QString());
                          } else if (command == u"E"_s) {
                              if (!t)
                                  return refusal(u"ERRO_SEM_TALAO"_s);
                              int left = std::max(quantity, 1);
                              // Takes from the newest matching line backwards until the quantity
                              // is used up. With an older line of 2 and a newer one of 2, taking 3
                              // removes the newer and leaves 1 on the older. Going down by index
                              // lets a line be removed without skipping the next. Asking for more
                              // than there is takes what there is and still answers OK.
                              for (int i = int(t->lines.size()) - 1; i >= 0 && left > 0; --i) {
                                  FakePosLine &l = t->lines[i];
                                  if (l.reference.compare(reference, Qt::CaseInsensitive) != 0)
                                      continue;
                                  const int taken = std::min(left, l.quantity);
                                  l.quantity -= taken;
                                  left -= taken;
                                  // The line's own percentage is worked out again for the smaller
                                  // quantity: 10 percent on 3 x 1.50 is 0.45, on 2 x 1.50 it is
                                  // 0.30.
                                  if (!l.discountPercent.isEmpty())
                                      l.discountCents = State::ownDiscount(l);
                                  if (l.quantity == 0)
                                      t->lines.removeAt(i);
                              }
                          } else if (command == u"R"_s) {
                              // The lines go but the ticket stays open with its number, so the
                              // next line on the table joins the same ticket. Without a ticket the
                              // command still answers OK, with an empty Talao.
                              if (t)
                                  t->lines.clear();
                          } else {
                              return refusal(u"ERRO_COMANDO"_s);
                          }
                          commit(u"POS.Insert"_s);
                          return status(u"OK"_s, {{u"Talao"_s, t ? t->number : QString()}});
                      }));

    server.setHandler(u"Pos.Vat"_s, once(u"Pos.Vat"_s, [s, commit](const FakeSoapRequest &req) {
                          FakePosTicket *t = s->ticket(req.job.value(u"Query"_s));
                          if (!t || t->closed)
                              return refusal(u"ERRO_SEM_TALAO"_s);
                          t->entity = req.field(u"Entity"_s).trimmed();
                          t->vatNumber = req.field(u"VatNumber"_s).trimmed();
                          // Cleared first, so that a change to a customer not in the book does not
                          // leave the previous name on the ticket.
                          t->customerName.clear();
                          for (const auto &c : s->customers()) {
                              // Matches by code or by VAT number, and a match by VAT number fills
                              // in the code when the request gave none. The search does not stop,
                              // so with several matches the last one gives the name.
                              if ((!t->entity.isEmpty() && c.code == t->entity) ||
                                  (!t->vatNumber.isEmpty() && c.vatNumber == t->vatNumber)) {
                                  t->customerName = c.name;
                                  if (t->entity.isEmpty())
                                      t->entity = c.code;
                              }
                          }
                          commit(u"Pos.Vat"_s);
                          return status(u"OK"_s, {{u"Talao"_s, t->number}});
                      }));

    server.setHandler(u"POS.Payment.Clear"_s, once(u"POS.Payment.Clear"_s, [s, commit](const FakeSoapRequest &req) {
                          FakePosTicket *t = s->ticket(req.field(u"Talao"_s));
                          if (!t || t->closed)
                              return refusal(u"ERRO_SEM_TALAO"_s);
                          // close() sums all recorded parts, so a client that starts its payment
                          // over has to clear them first or the earlier parts count too.
                          t->payments.clear();
                          commit(u"POS.Payment.Clear"_s);
                          return status(u"OK"_s);
                      }));

    server.setHandler(
        u"POS.Payment.Add"_s, once(u"POS.Payment.Add"_s, [s, commit](const FakeSoapRequest &req) {
            FakePosTicket *t = s->ticket(req.field(u"Talao"_s));
            if (!t || t->closed)
                return refusal(u"ERRO_SEM_TALAO"_s);
            // An amount it cannot take, answered as the back-office words it.
            const auto amount = parseCents(req.field(u"Amount"_s));
            if (!amount || *amount <= 0)
                return status(u"ERRO"_s, {{u"Erro"_s, u"Valor invalido"_s}});
            // The amount is kept as the text that came in; close() reads it again when it sums the
            // parts.
            t->payments.append({req.field(u"Payment_Type"_s), req.field(u"Amount"_s), req.field(u"Method"_s)});
            commit(u"POS.Payment.Add"_s);
            return status(u"OK"_s);
        }));

    auto closeTicket = [s](FakePosTicket &t, const QString &type, const QString &series, const QString &paymentType,
                           const QString &amount) { s->close(t, type, series, paymentType, amount); };

    // Closes a ticket as a client asks. All refusals come before the first change, so a refused
    // close leaves the ticket as it was. A ticket that another till closed in the meantime is
    // refused here like any closed one.
    const auto closeOnce = once(u"POS.Close"_s, [s, commit, closeTicket](const FakeSoapRequest &req) {
                          FakePosTicket *t = s->ticket(req.job.value(u"Query"_s));
                          if (!t || t->closed || t->annulled)
                              return refusal(u"ERRO_TALAO_FECHADO"_s);
                          if (t->lines.isEmpty())
                              return refusal(u"ERRO_TALAO_VAZIO"_s);
                          // A table preview goes as its source type (VB, VR ...) paid "CC", or as VM.
                          const bool preview = req.field(u"Doc_Type"_s).trimmed().toUpper() == u"VM"_s ||
                                               req.field(u"Payment_Type"_s).trimmed().toUpper() == u"CC"_s;
                          const QString type = preview ? u"VM"_s : req.field(u"Doc_Type"_s).trimmed().toUpper();
                          const QString vat = req.field(u"Contribuinte"_s).trimmed();
                          // An FT or FR needs a VAT number in this very request, other than the
                          // generic consumer's; a number that POS.Vat put on the ticket earlier is
                          // not looked at.
                          if ((type == u"FT"_s || type == u"FR"_s) && (vat.isEmpty() || vat == u"999999990"_s))
                              return refusal(u"ERRO_TALAO_CONTRIBUINTE_OBRIGATORIO"_s);
                          // An empty Contribuinte or Nome leaves what the ticket already has,
                          // while the email is overwritten even with an empty value.
                          if (!vat.isEmpty())
                              t->vatNumber = vat;
                          if (!req.field(u"Nome"_s).trimmed().isEmpty())
                              t->customerName = req.field(u"Nome"_s).trimmed();
                          t->email = req.field(u"Email"_s).trimmed();
                          if (type == u"NC"_s || type == u"DB"_s) {
                              // The credited document as one text: type FS, series 2026A and
                              // number 12 give "FS 2026A/12".
                              t->creditOrigin = req.field(u"Original_Doc_Type"_s) + u" "_s + req.field(u"Serial"_s) +
                                                u"/"_s + req.field(u"Number"_s);
                              t->creditReason = req.field(u"Raison"_s);
                          }
                          const QString table = t->table;
                          const QList<FakePosLine> lines = t->lines;
                          if (s->leftOpenAfterClose.contains(t->number)) {
                              // The document is issued apart; the ticket stays open on its table.
                              FakePosTicket copy = *t;
                              FakePosTicket &issued = s->newTicket(table);
                              // The assignment below overwrites the whole new ticket with the old
                              // one's content, number included. The new number is kept aside and
                              // put back, or the document would carry the number of the ticket
                              // still open.
                              const QString issuedNumber = issued.number;
                              issued = copy;
                              issued.number = issuedNumber;
                              closeTicket(issued, type, req.field(u"Serie"_s), req.field(u"Payment_Type"_s),
                                          req.field(u"Amount"_s));
                              issued.closeComId = req.job.value(u"ComId"_s);
                              commit(u"POS.Close"_s);
                              // Answers with the ticket that was asked for and is still open, not
                              // with the one the document was issued under.
                              return status(u"OK"_s, {{u"Talao"_s, t->number}});
                          }
                          closeTicket(*t, type, req.field(u"Serie"_s), req.field(u"Payment_Type"_s),
                                      req.field(u"Amount"_s));
                          t->closeComId = req.job.value(u"ComId"_s);
                          if (s->listingLags)
                              s->listedAfterClose.insert(t->number);
                          const QString number = t->number;
                          if (type == u"VM"_s) {
                              // A table preview leaves a copy of the ticket open on the table.
                              FakePosTicket &copy = s->newTicket(table);
                              // Only the lines are taken over: the copy has a number of its own
                              // and no customer or payments. The reply names the ticket that was
                              // closed as the preview, so a client has to find the copy through
                              // the table.
                              copy.lines = lines;
                          }
                          commit(u"POS.Close"_s);
                          return status(u"OK"_s, {{u"Talao"_s, number}});
                      });
    // A close the server works on a while: committed when its time comes (whether or not the
    // client still waits), answered then; a repeat under its ComId meanwhile waits for that answer.
    const QPointer<FakeBackoffice> serverContext(&server);
    const auto inHand = [s, serverContext](FakeSoapHandler handler) -> FakeSoapHandler {
        return [s, serverContext, handler](const FakeSoapRequest &req) -> FakeSoapReply {
            const QString comId = req.job.value(u"ComId"_s);
            // Without a delay, without a ComId to recognise repeats by, or with the server gone,
            // the request is handled at once.
            if (s->commitDelayMs <= 0 || comId.isEmpty() || !serverContext)
                return handler(req);
            // Repeats of a committed close go through the handler again, so the settings for
            // repeated closes apply to them as they do without a delay.
            if (const auto it = s->inHand.constFind(comId); it != s->inHand.cend() && *it)
                return handler(req); // committed: answered as any repeat is
            const auto commitNow = [s, handler, req, comId] {
                std::optional<FakeSoapReply> &answer = s->inHand[comId];
                // The timer, the delayed reply, a repeat and commitClosesInHand() can all end up
                // here, and the check makes the first of them do the work. The reference into the
                // hash is held while the handler runs, so the handler must not add to inHand.
                if (!answer)
                    answer = handler(req);
                s->commitsInHand.remove(comId);
            };
            // Only the first request under a ComId sets the deadline and the timer. The timer
            // belongs to the server, so it does not fire once the server is destroyed.
            if (!s->inHand.contains(comId)) {
                s->inHand.insert(comId, std::nullopt);
                s->commitsInHand.insert(comId, commitNow);
                s->committing.insert(comId, QDeadlineTimer(s->commitDelayMs));
                QTimer::singleShot(s->commitDelayMs, serverContext.data(), commitNow);
            }
            // Answered when it is committed, for the first request and for its repeats alike.
            const int left = int(std::max<qint64>(0, s->committing.value(comId).remainingTime()));
            FakeSoapReply waiting = FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, left);
            // Commits before it reads the reply, because the answer may fall due before the timer
            // has fired; after that the entry is sure to hold one.
            waiting.later = [s, commitNow, comId] {
                commitNow();
                return *s->inHand.value(comId);
            };
            return waiting;
        };
    };
    // The order of the steps matters. The other till's close comes first, so that this request
    // finds the ticket closed; then the settings for repeats are applied, and only then the close
    // itself with its stored replies.
    const FakeSoapHandler closing = [s, closeOnce](const FakeSoapRequest &req) {
        // Another till's close of the ticket lands first.
        const auto other = s->anotherTill.find(req.job.value(u"Query"_s));
        if (other != s->anotherTill.end() && --other->first <= 0) {
            // Copied out because erasing the entry ends the iterator. The entry goes even if the
            // ticket is no longer open, so the other till tries once.
            const QString paymentType = other->second;
            s->anotherTill.erase(other);
            if (FakePosTicket *t = s->ticket(req.job.value(u"Query"_s)); t && !t->closed && !t->annulled) {
                // Replaces any parts the client had recorded by a single one for the whole total;
                // otherwise close() would add the client's parts to what the other till took.
                t->payments = {{paymentType, money(t->totalCents()), QString()}};
                s->close(*t, s->documentType, QString(), paymentType, money(t->totalCents()));
                t->closeComId = u"E2OUTROPOSTO"_s + t->number; // the other till's own request
                if (s->listingLags)
                    s->listedAfterClose.insert(t->number);
            }
        }
        // A repeat is a request whose ComId already has a reply. This check comes before the one
        // for ignored repeats, so when both are set the refusal wins.
        if (s->repeatedCloseRefused && s->answered.contains(req.job.value(u"ComId"_s)))
            return FakeSoapReply::xml(refusal(u"ERRO_TALAO_FECHADO"_s));
        // Forgetting the stored reply makes closeOnce treat the repeat as new. The ticket is
        // normally closed by then and the repeat is refused; if it was left open after its close,
        // a second document is issued.
        if (s->repeatedCloseIgnored)
            s->answered.remove(req.job.value(u"ComId"_s));
        return closeOnce(req);
    };
    server.setHandler(u"POS.Close"_s, inHand(closing));

    server.setHandler(u"POS.PartialClose"_s,
                      inHand(once(u"POS.PartialClose"_s, [s, commit, closeTicket](const FakeSoapRequest &req) {
                          FakePosTicket *t = s->ticket(req.job.value(u"Query"_s));
                          if (!t || t->closed)
                              return refusal(u"ERRO_TALAO_FECHADO"_s);
                          // The chosen quantities move to a new ticket that is closed at once,
                          // while the original keeps its number and stays open with the rest.
                          const auto chosen = partialLines(req);
                          FakePosTicket part;
                          for (const auto &[number, quantity] : chosen) {
                              auto it = std::find_if(t->lines.begin(), t->lines.end(),
                                                     [n = number](const FakePosLine &l) { return l.number == n; });
                              const int wanted = int(std::lround(quantity));
                              if (it == t->lines.end() || wanted <= 0 || wanted > it->quantity)
                                  return refusal(u"ERRO_LINHA_PARCIAL"_s);
                              // The part issued takes its share of the line's total rounded to the
                              // cent (halves away from zero); the rest of the discount stays open.
                              const qint64 lineTotal = it->totalCents();
                              // Has to run before the line's quantity is lowered, as it divides by
                              // the full quantity. For a line of 3 at 1.00 with a total of 2.90,
                              // taking 1 gives (2 x 290 + 3) / 6 = 97 cents. The part then carries
                              // 3 cents of discount and the remaining 2 keep 7, so the two parts
                              // add up to 2.90 again.
                              const qint64 scaled = 2 * std::llabs(lineTotal) * wanted + it->quantity;
                              const qint64 share = (lineTotal < 0 ? -1 : 1) * (scaled / (2 * it->quantity));
                              FakePosLine taken = *it;
                              taken.quantity = wanted;
                              taken.discountCents = qint64(wanted) * it->unitCents - share;
                              part.lines.append(taken);
                              it->quantity -= wanted;
                              it->discountCents -= taken.discountCents;
                          }
                          // Lines that were taken whole are dropped after the loop and not inside
                          // it, since erasing there would shift the lines still being worked on.
                          t->lines.erase(std::remove_if(t->lines.begin(), t->lines.end(),
                                                        [](const FakePosLine &l) { return l.quantity <= 0; }),
                                         t->lines.end());
                          const QString remaining = t->number;
                          const QString table = t->table;
                          FakePosTicket &issued = s->newTicket(table);
                          issued.lines = part.lines;
                          // The customer comes from this request alone; what the original ticket
                          // carries stays with it.
                          issued.vatNumber = req.field(u"Contribuinte"_s).trimmed();
                          issued.customerName = req.field(u"Nome"_s).trimmed();
                          // A part is paid as its request says: every part of its payment, recorded.
                          issued.payments = partialPayments(req);
                          closeTicket(issued, req.field(u"Doc_Type"_s), req.field(u"Serie"_s),
                                      req.field(u"Payment_Type"_s), req.field(u"Amount"_s));
                          issued.closeComId = req.job.value(u"ComId"_s);
                          commit(u"POS.PartialClose"_s);
                          // A set ComId changes only what the reply says. The issued ticket still
                          // carries the request's own, so a read shows whose close it was.
                          const QString comId =
                              s->partialReplyComId.isEmpty() ? req.job.value(u"ComId"_s) : s->partialReplyComId;
                          return status(u"OK"_s, {{u"ComId"_s, comId},
                                                  {u"Talao_Emitido"_s, issued.number},
                                                  {u"Talao_Restante"_s, remaining}});
                      })));

    server.setHandler(
        u"POS.Copy"_s, once(u"POS.Copy"_s, [s, commit](const FakeSoapRequest &req) {
            const QString ticket = req.job.value(u"Query"_s);
            const QString type = req.field(u"Doc_Type"_s).trimmed().toUpper();
            const QString series = req.field(u"Serie"_s).trimmed();
            const QString number = req.field(u"Number"_s).trimmed();
            const FakePosTicket *source = nullptr;
            // The source is looked up by type, series and document number together, among closed
            // tickets only; the document number is not the ticket number.
            for (const auto &t : std::as_const(s->tickets)) {
                if (t.closed && t.closedDocumentType == type && t.series == series && t.documentNumber == number)
                    source = &t;
            }
            if (!source)
                return refusal(u"ERRO_DOCUMENTO_INEXISTENTE"_s);
            // A copy of the lines, so that the loop below does not depend on the source while the
            // target is being changed.
            const QList<FakePosLine> lines = source->lines;
            // Query "0" opens a new ticket on the request's table; another number adds to that
            // ticket, which has to exist and be open.
            FakePosTicket *target = ticket == u"0"_s ? &s->newTicket(tableOf(req)) : s->ticket(ticket);
            if (!target || target->closed)
                return refusal(u"ERRO_SEM_TALAO"_s);
            // addLine() numbers the lines to follow those already on the target. The source's
            // price is passed on, so a price changed in the catalogue since then does not count,
            // and the line's own percentage is worked out again.
            for (const auto &l : lines)
                s->addLine(*target, l.reference, l.quantity, l.unitCents, l.position, l.discountPercent);
            commit(u"POS.Copy"_s);
            return status(u"OK"_s, {{u"ComId"_s, req.job.value(u"ComId"_s)}, {u"Talao"_s, target->number}});
        }));

    server.setHandler(u"POS.Discount"_s, once(u"POS.Discount"_s, [s, commit](const FakeSoapRequest &req) {
                          FakePosTicket *t = s->ticket(req.job.value(u"Query"_s));
                          if (!t || t->closed || t->lines.isEmpty())
                              return refusal(u"ERRO_SEM_TALAO"_s);
                          const mpq_class percent = PosInvoiceAmount::read(req.field(u"Discount"_s));
                          const qint64 amount = parseCents(req.field(u"Amount"_s)).value_or(0);
                          // On what each line comes to after its own discount.
                          const auto netOfOwn = [](const FakePosLine &l) {
                              // Starts from the line's own discount and leaves out what an earlier
                              // POS.Discount added, so a second request replaces the first one's
                              // discount and does not stack on it.
                              return qint64(l.quantity) * l.unitCents - State::ownDiscount(l);
                          };
                          qint64 gross = 0;
                          for (const auto &l : std::as_const(t->lines))
                              gross += netOfOwn(l);
                          if (percent < 0 || percent > 100 || amount < 0 || amount > gross)
                              return refusal(u"ERRO_DESCONTO"_s);
                          // The percent on every line, then the amount spread over the lines; the last takes the rest.
                          qint64 spread = 0;
                          for (int i = 0; i < t->lines.size(); ++i) {
                              FakePosLine &l = t->lines[i];
                              const qint64 lineGross = netOfOwn(l);
                              // Integer division cuts each share, and the last line takes what is
                              // left so that the shares add up exactly. For 1.00 over lines of
                              // 10.00 and 5.00: 100 x 1000 / 1500 = 66 cents, then 34. The test
                              // for a gross of 0 avoids dividing by zero when every line comes to
                              // nothing.
                              const qint64 share =
                                  i + 1 == t->lines.size() ? amount - spread : (gross ? amount * lineGross / gross : 0);
                              spread += share;
                              // Three parts make up the line's discount: its own, the percentage
                              // on what remains after it, and its share of the amount. With a line
                              // at 10.00, 10 percent and a share of 0.66, that is 1.00 + 0.66 =
                              // 1.66.
                              l.discountCents =
                                  State::ownDiscount(l) +
                                  PosInvoiceAmount::cents(mpq_class(static_cast<long>(lineGross)) * percent / 10000)
                                      .get_si() +
                                  share;
                          }
                          commit(u"POS.Discount"_s);
                          return status(u"OK"_s, {{u"ComId"_s, req.job.value(u"ComId"_s)}, {u"Talao"_s, t->number}});
                      }));

    server.setHandler(
        u"POS.JoinTables"_s, once(u"POS.JoinTables"_s, [s, commit](const FakeSoapRequest &req) {
            const QString destination = req.field(u"DestinationTicket"_s);
            FakePosTicket *target = s->ticket(destination);
            if (!target || target->closed)
                return refusal(u"ERRO_SEM_TALAO"_s);
            const QStringList sources = req.field(u"SourceTickets"_s).split(u',');
            // All source tickets are checked before any is touched, so one bad number refuses the
            // whole request with nothing moved. The target may not be among its own sources, since
            // it would be emptied and annulled.
            for (const QString &number : sources) {
                const FakePosTicket *source = s->ticket(number);
                if (!source || source->closed || source->annulled || source == target)
                    return refusal(u"ERRO_TALAO_ORIGEM"_s);
            }
            for (const QString &number : sources) {
                FakePosTicket *source = s->ticket(number);
                // The lines are added one by one, so they get new numbers on the target and keep
                // their price and own percentage.
                for (const auto &l : std::as_const(source->lines))
                    s->addLine(*target, l.reference, l.quantity, l.unitCents, l.position, l.discountPercent);
                source->lines.clear();
                // An annulled source is neither open nor listed any more, which frees its table.
                // It keeps its number but has no lines.
                source->annulled = true;
            }
            commit(u"POS.JoinTables"_s);
            return FakeSoapReply::rowsXmlOf({{{u"OK"_s, u"Ok"_s}, {u"Talao_Destino"_s, destination}}}, u"Resultado"_s);
        }));

    server.setHandler(u"Pos.IVA"_s, [s](const FakeSoapRequest &req) {
        const FakePosTicket *t = s->ticket(req.job.value(u"Query"_s));
        // The summary is worked out from the present lines, so it answers for open tickets too. An
        // unknown ticket gives an empty reply.
        return FakeSoapReply::xml(t ? FakeSoapReply::rowsXmlOf(vatRows(*t), u"Resumo_IVA"_s) : QString());
    });

    // The four summaries of the closed documents: 1 by document type, 2 by document and payment
    // type, 3 by document type and category, 4 by product.
    server.setHandler(u"Pos.Report"_s, [s](const FakeSoapRequest &req) {
        const QString report = req.job.value(u"Query"_s).trimmed();
        // A hash has no order to rely on, so the keys are kept apart to give the rows in the order
        // of the tickets.
        QList<QStringList> keys; // in the order first met
        QHash<QStringList, qint64> totals;
        QHash<QStringList, int> quantities;
        const auto add = [&](const QStringList &key, qint64 cents, int quantity) {
            if (!totals.contains(key))
                keys.append(key);
            totals[key] += cents;
            quantities[key] += quantity;
        };
        for (const auto &t : std::as_const(s->tickets)) {
            if (!t.closed || t.annulled)
                continue;
            if (report == u"1"_s) {
                // Each document counts as 1 here, so the quantity is the number of documents: two
                // FS of 1.50 and 0.80 give one row with 2 and "2,30". The reports by line add up
                // the line quantities instead.
                add({t.closedDocumentType}, t.totalCents(), 1);
            } else if (report == u"2"_s) {
                add({t.closedDocumentType, t.paymentType}, t.totalCents(), 1);
            } else {
                for (const auto &l : t.lines) {
                    // The category comes from the present catalogue. A line whose product is no
                    // longer there is summed under an empty category and is not left out.
                    const FakePosProduct *p = s->product(l.reference);
                    if (report == u"3"_s)
                        add({t.closedDocumentType, p ? p->categoryDescription : QString()}, l.totalCents(),
                            l.quantity);
                    else if (report == u"4"_s)
                        add({l.reference, l.description}, l.totalCents(), l.quantity);
                }
            }
        }
        QList<FakeRow> rows;
        for (const QStringList &key : std::as_const(keys)) {
            const QString total = money(totals.value(key), u',');
            if (report == u"1"_s)
                rows.append({{u"Tipo_Documento"_s, key.at(0)},
                             {u"Documentos"_s, QString::number(quantities.value(key))},
                             {u"Valor_Total"_s, total}});
            else if (report == u"2"_s)
                rows.append({{u"Tipo_Documento"_s, key.at(0)}, {u"Tipo_Pagamento"_s, key.at(1)}, {u"Total"_s, total}});
            else if (report == u"3"_s)
                rows.append({{u"Tipo_Documento"_s, key.at(0)}, {u"Categoria"_s, key.at(1)}, {u"Total"_s, total}});
            else
                rows.append({{u"Qtd"_s, QString::number(quantities.value(key))},
                             {u"Descricao_Produto"_s, key.at(1)},
                             {u"Referencia"_s, key.at(0)},
                             {u"Total"_s, total}});
        }
        return FakeSoapReply::xml(FakeSoapReply::rowsXmlOf(rows, u"Empresa"_s));
    });

    auto entityRow = [](const FakePosCustomer &c) -> FakeRow {
        return {{u"Entidade"_s, c.code}, {u"Codigo"_s, c.code}, {u"Nome"_s, c.name}, {u"Contribuinte"_s, c.vatNumber}, {u"Email"_s, c.email}};
    };
    server.setHandler(u"ReadEntity"_s, [s, entityRow](const FakeSoapRequest &req) {
        const QString query = req.job.value(u"Query"_s).trimmed();
        // Version "2.0" searches by whole VAT number or by part of the name, ignoring case; an
        // empty query then lists every customer. Another version looks up one code exactly.
        const bool search = req.job.value(u"Version"_s) == u"2.0"_s;
        QList<FakeRow> rows;
        const QList<FakePosCustomer> customers = s->customers();
        // The generic consumer's record, which carries the company's own address, unless the
        // book has its own entity "0".
        if (!search && query == u"0"_s &&
            std::none_of(customers.begin(), customers.end(), [](const auto &c) { return c.code == u"0"_s; }))
            rows.append(entityRow({u"0"_s, u"Consumidor final"_s, u"999999990"_s, s->entityZeroEmail}));
        for (const auto &c : customers) {
            const bool match =
                search ? (c.vatNumber == query || c.name.contains(query, Qt::CaseInsensitive)) : c.code == query;
            if (match)
                rows.append(entityRow(c));
        }
        return FakeSoapReply::xml(FakeSoapReply::rowsXmlOf(rows, u"Empresa"_s));
    });

    // Each customer has three delivery addresses; the first customer of the list has twenty.
    server.setHandler(u"ReadAddress"_s, [s](const FakeSoapRequest &req) {
        static const QStringList streets{u"Rua das Flores"_s,        u"Avenida da Boavista"_s, u"Rua de Santa Catarina"_s,
                                         u"Praça da Liberdade"_s,    u"Rua do Almada"_s,       u"Rua de Cedofeita"_s,
                                         u"Avenida dos Aliados"_s,   u"Rua Formosa"_s,         u"Rua de Camões"_s,
                                         u"Largo de São Domingos"_s};
        const QString entity = req.field(u"Entity"_s).trimmed();
        QList<FakeRow> rows;
        const auto customers = s->customers();
        for (qsizetype i = 0; i < customers.size(); ++i) {
            const auto &c = customers.at(i);
            if (c.code != entity)
                continue;
            const int count = i == 0 ? 20 : 3;
            // The ten streets come round again after the tenth address, and the house number keeps
            // them apart: for the first customer, address 1 is "Rua das Flores 7" and address 11
            // is "Rua das Flores 77".
            for (int n = 1; n <= count; ++n)
                rows.append({{u"Entidade"_s, c.code},
                             {u"Nome"_s, c.name},
                             {u"Codigo_Morada"_s, QString::number(n)},
                             {u"Morada"_s, u"%1 %2"_s.arg(streets.at((n - 1) % streets.size())).arg(n * 7 + i)},
                             {u"Localidade"_s, u"Porto"_s},
                             {u"Codigo_Postal"_s, u"4050-262"_s}});
        }
        return FakeSoapReply::xml(FakeSoapReply::rowsXmlOf(rows, u"Empresa"_s));
    });

    server.setHandler(u"POS.Email.Candidates"_s, [s](const FakeSoapRequest &req) {
        const QString vat = req.field(u"VatNumber"_s).trimmed();
        QList<FakeRow> rows;
        // The addresses are those given as Email with a POS.Close. They come in ascending ticket
        // number, one row per ticket, so an address used twice is listed twice.
        for (const auto &t : std::as_const(s->tickets)) {
            if (t.closed && t.vatNumber == vat && !t.email.isEmpty())
                rows.append({{u"Talao"_s, t.number}, {u"Email"_s, t.email}});
        }
        return FakeSoapReply::xml(rowsXml(rows));
    });

    // The button layout: one family per product category, in order of first appearance,
    // sent as escaped XML inside the result as the back-office does.
    server.setHandler(u"POS.XML"_s, [s](const FakeSoapRequest &) {
        // Keeps the order of first appearance, which the hash of families does not. Each family's
        // text is left open while products are added and is closed in the loop that joins them.
        QStringList order;
        QHash<QString, QString> families;
        for (const auto &p : std::as_const(s->products)) {
            if (!order.contains(p.category)) {
                order.append(p.category);
                families.insert(p.category, u"<Codigo_Familia Codigo=\""_s + FakeSoapReply::escape(p.category) +
                                                u"\" Descricao=\""_s + FakeSoapReply::escape(p.categoryDescription) +
                                                u"\">"_s);
            }
            families[p.category] += u"<Produto Codigo_Produto=\""_s + FakeSoapReply::escape(p.reference) +
                                    u"\" Descricao_Produto=\""_s + FakeSoapReply::escape(p.description) +
                                    u"\" Imagem=\""_s +
                                    FakeSoapReply::escape(p.imageInCatalogueOnly ? QString() : p.image) + u"\"/>"_s;
        }
        QString layout = u"<Familias>"_s;
        for (const QString &category : std::as_const(order))
            layout += families.value(category) + u"</Codigo_Familia>"_s;
        layout += u"</Familias>"_s;
        // Escaped a second time: the attribute values once when they went in, and now the layout
        // as a whole. The client first unescapes the result to get the layout and then parses that
        // as XML of its own.
        return FakeSoapReply::xml(FakeSoapReply::escape(layout));
    });

    server.setHandler(u"POS.Catalog"_s, [s](const FakeSoapRequest &) {
        QList<FakeRow> rows;
        for (const auto &p : std::as_const(s->products))
            rows.append({{u"Referencia"_s, p.reference},
                         {u"Descricao"_s, p.description},
                         {u"Preco_Venda"_s, money(p.priceCents)},
                         {u"Imagem"_s, p.image}});
        return FakeSoapReply::xml(rowsXml(rows));
    });

    // POS.Entry: temporary lines of a table, moved onto its ticket by "Commit".
    auto entryAck = [](const FakeSoapRequest &req, const QString &table, const QList<FakePosLine> &lines) -> QString {
        // Takes the lines as an argument and does not read them from the state, because a commit
        // has to show lines it has already cleared. The operation is echoed from the request's
        // Query.
        QString xml = u"<PosEntry><Entry_Contract>1</Entry_Contract><Status>OK</Status><ComId>"_s +
                      FakeSoapReply::escape(req.job.value(u"ComId"_s)) + u"</ComId><Entry_Operation>"_s +
                      FakeSoapReply::escape(req.job.value(u"Query"_s)) + u"</Entry_Operation><Table>"_s + table +
                      u"</Table><Lines>"_s;
        for (const auto &l : lines) {
            xml += FakeSoapReply::rowsXmlOf({{{u"Numero_Linha"_s, QString::number(l.number)},
                                              {u"Numero_Linha_Documento"_s, QString::number(l.number)},
                                              {u"Referencia"_s, l.reference},
                                              {u"Descricao"_s, l.description},
                                              {u"Quantidade"_s, QString::number(l.quantity)},
                                              {u"Valor"_s, money(l.unitCents)},
                                              {u"Valor_Linha_Total"_s, money(l.totalCents())},
                                              {u"Percentagem_Imposto"_s, QString::number(l.vatRate)}}},
                                            u"Line"_s);
        }
        return xml + u"</Lines></PosEntry>"_s;
    };
    server.setHandler(u"POS.Entry"_s, [s, once, commit, entryAck](const FakeSoapRequest &req) {
        const QString table = tableOf(req);
        const QString operation = req.job.value(u"Query"_s);
        if (table.isEmpty())
            return FakeSoapReply::xml(refusal(u"ERRO_MESA"_s));
        // A read does not go through the stored replies, so it shows the present lines even under
        // a ComId used before.
        if (operation == u"Read"_s)
            return FakeSoapReply::xml(entryAck(req, table, s->temporary.value(table)));
        // The commit is answered as a read: the lines stay temporary, nothing is counted and no
        // reply is stored. So the client's repeat under the same ComId is carried out for real
        // once the count has run down. The reply's operation is changed to "Read" because
        // entryAck() echoes the request's "Commit".
        if (operation == u"Commit"_s && s->entryCommitsTakenAsReads > 0) {
            --s->entryCommitsTakenAsReads;
            QString ack = entryAck(req, table, s->temporary.value(table));
            ack.replace(u"<Entry_Operation>Commit</Entry_Operation>"_s, u"<Entry_Operation>Read</Entry_Operation>"_s);
            return FakeSoapReply::xml(ack);
        }
        // The wrapper is made anew for each request, which works because the stored replies are in
        // the shared state and not in the wrapper.
        return once(u"POS.Entry"_s, [s, commit, entryAck, table, operation](const FakeSoapRequest &r) -> QString {
            // A reference into the hash, held for the whole change. newTicket() and addLine() work
            // on tickets and leave this hash alone, so it stays valid; adding another table's
            // entry here could move it.
            QList<FakePosLine> &lines = s->temporary[table];
            if (operation == u"Commit"_s) {
                // The reply carries the lines just committed.
                const QList<FakePosLine> committed = lines;
                // A commit with no lines opens no ticket, but it is still counted and answered OK.
                if (!lines.isEmpty()) {
                    FakePosTicket *t = s->openTicketOf(table);
                    if (!t)
                        t = &s->newTicket(table);
                    // The lines follow those already on the ticket and get new numbers there.
                    // Their price is passed on as fixed when they were entered, and the position
                    // is the one given with the commit.
                    for (const auto &l : std::as_const(lines))
                        s->addLine(*t, l.reference, l.quantity, l.unitCents, r.field(u"Position"_s),
                                   l.discountPercent);
                    lines.clear();
                }
                commit(u"POS.Entry"_s);
                return entryAck(r, table, committed);
            } else if (operation == u"Insert"_s) {
                const QString command = r.field(u"Command"_s);
                const QString reference = r.field(u"Reference"_s);
                // Read as a decimal number first, so that "2.0" is taken as 2; reading it as an
                // integer straight away would fail and give 0.
                const int quantity = int(r.field(u"Quantity"_s).toDouble());
                if (command == u"R"_s) {
                    lines.clear();
                } else if (command == u"E"_s) {
                    // Takes the quantity from the newest matching line alone and stops there,
                    // unlike POS.Insert, which goes on to older lines. The line is removed when
                    // nothing is left of it.
                    for (int i = int(lines.size()) - 1; i >= 0; --i) {
                        if (lines[i].reference.compare(reference, Qt::CaseInsensitive) == 0) {
                            lines[i].quantity -= quantity;
                            lines[i].discountCents = State::ownDiscount(lines[i]);
                            if (lines[i].quantity <= 0)
                                lines.removeAt(i);
                            break;
                        }
                    }
                } else {
                    // The line's own discount, a percentage as with POS.Insert.
                    const QString discount = r.field(u"Discount"_s).trimmed();
                    const mpq_class percent = PosInvoiceAmount::read(discount);
                    if (percent < 0 || percent > 100)
                        return refusal(u"ERRO_DESCONTO"_s);
                    // addLine() works on a ticket, so the temporary lines are put on a throwaway
                    // one to get the same numbering, catalogue data and discount as a real line,
                    // and are then taken back.
                    FakePosTicket scratch;
                    scratch.lines = lines;
                    const auto price = parseCents(r.field(u"Price"_s));
                    s->addLine(scratch, reference, quantity, price && *price > 0 ? price : std::nullopt,
                               r.field(u"Position"_s), percent > 0 ? discount : QString());
                    lines = scratch.lines;
                }
            } else {
                return refusal(u"ERRO_OPERACAO"_s);
            }
            commit(u"POS.Entry"_s);
            return entryAck(r, table, lines);
        })(req);
    });

    // POS.Command: a card's customer name and phone; registering opens the card's ticket.
    server.setHandler(u"POS.Command"_s, [s, once, commit](const FakeSoapRequest &req) {
        // The ticket and the card are looked up when the reply is written, so a registration that
        // has just opened a ticket already shows its number. The card's number serves as the
        // table.
        auto ack = [s](const FakeSoapRequest &r, const QString &table) -> QString {
            const FakePosTicket *t = s->openTicketOf(table);
            const auto card = s->cards.value(table);
            return u"<PosCommand><Command_Contract>1</Command_Contract><Status>OK</Status><ComId>"_s +
                   FakeSoapReply::escape(r.job.value(u"ComId"_s)) + u"</ComId><Operation>"_s +
                   FakeSoapReply::escape(r.job.value(u"Query"_s)) + u"</Operation><Table>"_s + table +
                   u"</Table><Talao>"_s + (t ? t->number : QString()) + u"</Talao><Name>"_s +
                   FakeSoapReply::escape(card.first) + u"</Name><Phone>"_s + FakeSoapReply::escape(card.second) +
                   u"</Phone></PosCommand>"_s;
        };
        const QString table = tableOf(req);
        if (table.isEmpty())
            return FakeSoapReply::xml(refusal(u"ERRO_COMANDA"_s));
        // Any Query other than "Register" only reads the card, and is answered afresh each time
        // without a stored reply.
        if (req.job.value(u"Query"_s) != u"Register"_s)
            return FakeSoapReply::xml(ack(req, table));
        return once(u"POS.Command"_s, [s, commit, ack, table](const FakeSoapRequest &r) -> QString {
            s->cards.insert(table, {r.field(u"Name"_s), r.field(u"Phone"_s)});
            // Registering a card again replaces its name and phone but keeps the ticket already
            // open on it.
            if (!s->openTicketOf(table))
                s->newTicket(table);
            commit(u"POS.Command"_s);
            return ack(r, table);
        })(req);
    });

    // The mail settings and the document's XML for one send, as the back-office hands them over.
    server.setHandler(u"ReadDocumentEmailPayload"_s, [s](const FakeSoapRequest &req) {
        // The Document field holds the ticket number, not the document's own number. An open
        // ticket is refused, as it has no document yet.
        const FakePosTicket *t = s->ticket(req.field(u"Document"_s));
        if (!t || !t->closed)
            return FakeSoapReply::xml(refusal(u"ERRO_DOCUMENTO_INEXISTENTE"_s));
        const FakeSmtpAccount &m = s->smtp;
        // Type, series and number as one text, such as "FS 2026A/12".
        const QString label = t->closedDocumentType + u" "_s + t->series + u"/"_s + t->documentNumber;
        const QString documentXml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Documento><Tipo>"_s +
                                    t->closedDocumentType + u"</Tipo><Serie>"_s + t->series + u"</Serie><Numero>"_s +
                                    t->documentNumber + u"</Numero><Talao>"_s + t->number +
                                    u"</Talao><Contribuinte>"_s + FakeSoapReply::escape(t->vatNumber) +
                                    u"</Contribuinte><Total>"_s + money(t->totalCents()) + u"</Total><Emitente>"_s +
                                    FakeSoapReply::escape(m.companyName) + u"</Emitente></Documento>\n"_s;
        return FakeSoapReply::xml(FakeSoapReply::rowsXmlOf({{{u"SmtpHost"_s, m.host},
                                                             {u"SmtpPort"_s, QString::number(m.port)},
                                                             {u"SmtpUser"_s, m.user},
                                                             {u"SmtpPassword"_s, m.password},
                                                             {u"FromEmail"_s, m.fromEmail},
                                                             {u"SmtpSecure"_s, m.secure},
                                                             {u"SmtpSecurity"_s, m.security},
                                                             {u"DocumentXml"_s, documentXml},
                                                             {u"DocumentType"_s, t->closedDocumentType},
                                                             {u"DocumentSeries"_s, t->series},
                                                             {u"DocumentNumber"_s, t->documentNumber},
                                                             {u"DocumentLabel"_s, label},
                                                             {u"CompanyName"_s, m.companyName},
                                                             {u"Codigo_Lingua"_s, req.field(u"Codigo_Lingua"_s)}}},
                                                           u"Payload"_s));
    });
    // The payment page's lookups (VL): series by document type, sellers and warehouses.
    server.setHandler(u"Lookup.DocumentSeries"_s, [s](const FakeSoapRequest &req) {
        QList<FakeRow> rows;
        // A type with no series set gives no rows, although a close of that type still gets the
        // default series.
        for (const QString &serie : s->documentSeries.value(req.job.value(u"Query"_s).trimmed().toUpper()))
            rows.append({{u"Serie"_s, serie}, {u"Descricao"_s, u"Série "_s + serie}});
        return FakeSoapReply::rows(rows, u"Table"_s);
    });
    // Document types (VL): those a copy may come from have Activo 1 and Documento 0.
    server.setHandler(u"Lookup.DocumentType"_s, [](const FakeSoapRequest &) {
        const auto type = [](const QString &code, const QString &description, const QString &active,
                             const QString &document) -> FakeRow {
            return {{u"Codigo"_s, code}, {u"Descricao"_s, description}, {u"Activo"_s, active}, {u"Documento"_s, document}};
        };
        // Of these seven, VD is not active and RC has Documento "1", so a client that applies the
        // rule above offers five: FS, FT, FR, ENC and ORC.
        return FakeSoapReply::rows({type(u"FS"_s, u"Fatura simplificada"_s, u"1"_s, u"0"_s),
                                    type(u"FT"_s, u"Fatura"_s, u"1"_s, u"0"_s),
                                    type(u"FR"_s, u"Fatura-recibo"_s, u"1"_s, u"0"_s),
                                    type(u"ENC"_s, u"Encomenda de cliente"_s, u"1"_s, u"0"_s),
                                    type(u"ORC"_s, u"Orçamento"_s, u"1"_s, u"0"_s),
                                    type(u"VD"_s, u"Venda a dinheiro"_s, u"0"_s, u"0"_s),
                                    type(u"RC"_s, u"Recibo"_s, u"1"_s, u"1"_s)},
                                   u"Table"_s);
    });
    server.setHandler(u"Lookup.Seller"_s,
                      [s](const FakeSoapRequest &) { return FakeSoapReply::rows(s->sellers, u"Table"_s); });
    server.setHandler(u"Lookup.Warehouse"_s,
                      [s](const FakeSoapRequest &) { return FakeSoapReply::rows(s->warehouses, u"Table"_s); });
}
