/*
 * Plays the quote part of the back-office for a window maker: catalogue, clients, saving, closing,
 * billing, reports, mails and client files. All state sits in one shared Data object that the
 * handlers capture, so what one request changes shows in the replies to the next. Current quotes
 * are stored whole, while past ones are stored as history rows and rebuilt into quotes on demand.
 * A quote's net total is always worked out from its Linhas XML, and VAT is added when it is listed
 * or reported. A save or close must carry the quote's current stamp. Once books are set, customers
 * and billing go through them.
 */
#include "fake_quote_backoffice.h"

#include "fake_demo_books.h"
#include "fake_list_data.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Shared by the fake and its server handlers, so it lives as long as either of them.
struct FakeQuoteBackoffice::Data
{
    QList<FakeRow> catalog;
    QList<FakeRow> clients;
    QList<Quote> quotes;
    // Older quotes shown only in a client's history (Quote.Query with Historico "1").
    QList<FakeRow> history;
    // Follows the highest seeded number, 1040. Number and stamp counters only go up, so neither
    // value is handed out twice.
    int nextNumber = 1041;
    int nextStamp = 1;
    QList<Mail> mails;
    // Each entry is the quote number, the document type asked for and the number of the document
    // created.
    QList<QStringList> invoices;
    // Used only while no books are set; with books, they give the document its number.
    int nextInvoice = 312;
    // Empty means that the fake's own clients and invoice counter are used. Handlers test it at
    // each request, so books may be set before or after install.
    std::optional<Books> books;
    // The document each quote was turned into, with the company's books.
    QHash<QString, QString> billedAs;

    // A client's name, tax number and address lines: from the company's books when the fake has
    // them, else its own.
    struct Card
    {
        // The tax number carries its "PT" prefix, which reportOf cuts off for the QR text.
        QString name, nif, address, place;
    };
    Card cardOf(const QString &entidade) const;
    // Asks the books anew each time, so a document closed there later shows up in the next history
    // reply. Without books, or for a quote not billed through them, the answer is false.
    bool billingClosed(const QString &documento) const
    {
        return books && billedAs.contains(documento) && books->closed(billedAs.value(documento));
    }
};

namespace {
QStringList cardList(const FakeQuoteBackoffice::Data &d, const QString &entidade)
{
    // The order name, tax number, address, place is a contract with reportOf, which reads the list
    // by position.
    const auto card = d.cardOf(entidade);
    return {card.name, card.nif, card.address, card.place};
}

// "12.50", "-150" or "12,5" in cents; 0 when it is not a plain decimal.
qint64 centsOf(const QString &text)
{
    // The comma becomes a point before the check, so "12,5" is read as 12.5. Text with a thousands
    // separator such as "1.234,50" turns into "1.234.50", fails the pattern and counts as 0, as
    // does empty text.
    const QString t = text.trimmed().replace(u',', u'.');
    static const QRegularExpression plain(u"^-?\\d+(\\.\\d*)?$"_s);
    return plain.match(t).hasMatch() ? FakeDemoBooks::centsOf(t) : 0;
}

QString moneyText(qint64 cents)
{
    return FakeDemoBooks::amountOf(cents);
}

// The VAT of a quote's net amount (the demo's windows are all at 23 %), halves away from zero.
qint64 taxOf(qint64 net)
{
    // Integer division cuts toward zero, so half a unit is added on the side of the sign first. A
    // net of 150 gives (3450 + 50) / 100 = 35, and -150 gives -35.
    return (net * 23 + (net < 0 ? -50 : 50)) / 100;
}

// The total of a Linhas document: quantity times unit price of every Linha.
qint64 linesTotal(const QString &linhas)
{
    // Each product is added at the end tag of its Linha, so Quantidade and Preco may come in
    // either order. The result is net, in cents. Empty or broken XML ends the loop, and what was
    // added up to that point is returned.
    QXmlStreamReader xml(linhas);
    qint64 total = 0;
    qint64 quantity = 0;
    qint64 price = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == "Quantidade"_L1)
            quantity = xml.readElementText().trimmed().toLongLong();
        else if (xml.isStartElement() && xml.name() == "Preco"_L1)
            price = centsOf(xml.readElementText());
        else if (xml.isEndElement() && xml.name() == "Linha"_L1)
            total += quantity * price;
    }
    return total;
}

// The windows of a Linhas document: the quantities of its window lines.
qint64 windowsOf(const QString &linhas)
{
    // Lines whose reference does not start with "JAN-", such as the ACERTO line of an adjustment,
    // do not count as windows.
    qint64 windows = 0;
    for (const FakeRow &line : FakeQuoteBackoffice::lineRows(linhas))
        if (FakeListData::field(line, u"Referencia"_s).startsWith(u"JAN-"_s))
            windows += FakeListData::field(line, u"Quantidade"_s).toLongLong();
    return windows;
}

// Rows as Empresa1, Empresa2 ... elements.
FakeSoapReply numberedRows(const QList<FakeRow> &rows)
{
    // Each row is wrapped separately because the element name itself carries the number, starting
    // at 1.
    QString xml;
    for (qsizetype i = 0; i < rows.size(); ++i)
        xml += FakeSoapReply::rowsXmlOf({rows.at(i)}, u"Empresa%1"_s.arg(i + 1));
    return FakeSoapReply::xml(xml);
}

FakeSoapReply payload(const QJsonObject &object)
{
    // The whole JSON object travels as the text of a single Payload field in a single row.
    return FakeSoapReply::rows(
        {{{u"Payload"_s, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))}}});
}

FakeSoapReply errorRow(const QString &text)
{
    // A refusal is an ordinary row with Erro "1" and a message. It differs from the payload with
    // ok 0 that a stale stamp gets.
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}}});
}

FakeRow catalogRow(const char *group, const char *code, const char *description, const char *reference,
                   const char *price)
{
    // The price stays text exactly as given; nothing in this fake calculates with the catalogue.
    return {{u"Grupo"_s, QString::fromUtf8(group)},
            {u"Codigo"_s, QString::fromUtf8(code)},
            {u"Descricao"_s, QString::fromUtf8(description)},
            {u"Referencia"_s, QString::fromUtf8(reference)},
            {u"Preco"_s, QString::fromUtf8(price)}};
}

QString savedJson(const QString &entidade, const QJsonArray &items)
{
    // The client code is part of the saved text, so a quote that changes client needs this text
    // rebuilt, as useBooks does.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"entidade"_s, entidade}, {u"items"_s, items}}).toJson(QJsonDocument::Compact));
}

QJsonObject window(int width, int height, int quantity, const char *opening, const char *glass, const char *color,
                   const char *shutter, const char *description, const char *price)
{
    // The reference is derived from the opening: "correr" becomes "JAN-CORRER". It has to match
    // the Referencia in the quote's Linhas document, since windowsOf counts windows by that
    // prefix. Width and height correspond to Largura and Altura there.
    return {{u"width"_s, width},
            {u"height"_s, height},
            {u"quantity"_s, quantity},
            {u"openingType"_s, QString::fromUtf8(opening)},
            {u"openingDirection"_s, u"esquerda"_s},
            {u"glassMode"_s, QString::fromUtf8(glass)},
            {u"glassOuter"_s, u"4"_s},
            {u"glassInner"_s, u"4"_s},
            {u"glassGap"_s, u"16"_s},
            {u"color"_s, QString::fromUtf8(color)},
            {u"shutter"_s, QString::fromUtf8(shutter)},
            {u"reference"_s, QString(u"JAN-"_s + QString::fromUtf8(opening).toUpper())},
            {u"description"_s, QString::fromUtf8(description)},
            {u"unitPrice"_s, QString::fromUtf8(price)}};
}

// The quote's Linhas document as report lines, with each line's total.
QJsonArray reportLines(const QString &linhas)
{
    // Field names of each Linha become the JSON keys unchanged, and their values stay text.
    QJsonArray lines;
    for (const FakeRow &row : FakeQuoteBackoffice::lineRows(linhas)) {
        QJsonObject line;
        for (const auto &[name, value] : row)
            line.insert(name, value);
        // Net amount of the line: 2 windows at 565.38 give 113076 cents. VAT appears only in the
        // report's totals.
        const qint64 total =
            line.value(u"Quantidade"_s).toString().toLongLong() * centsOf(line.value(u"Preco"_s).toString());
        line.insert(u"Valor_Total"_s, moneyText(total));
        lines.append(line);
    }
    return lines;
}

// Plain pointers to string literals, which last for the whole run, so copying a card is cheap and
// needs no ownership.
struct ClientCard
{
    const char *nif;
    const char *address;
    const char *place;
};

const QHash<QString, ClientCard> &clientCards()
{
    // Keyed by the codes of the built-in clients. Built on the first call and then kept.
    static const QHash<QString, ClientCard> cards{
        {u"1"_s, {"PT507654321", "Avenida Luísa Todi 210", "2900-456 Setúbal"}},
        {u"2"_s, {"PT234567890", "Rua do Bocage 8, 2.º Esq.", "2910-012 Setúbal"}},
        {u"3"_s, {"PT509876543", "Estrada da Rasca, km 3", "2900-700 Setúbal"}},
        {u"4"_s, {"PT901234567", "Praceta da Ria 2", "3800-100 Aveiro"}},
    };
    return cards;
}

// A small PDF that stands for a cut sheet stored with the client's files.
QByteArray cutSheetPdf(const QString &documento)
{
    // Just the PDF header, a comment line and the end marker. The quote number in the comment
    // makes each sheet's bytes different.
    return QByteArray("%PDF-1.4\n% Folha de corte do orcamento ") + documento.toLatin1() + "\n%%EOF\n";
}

// A past quote's lines: its windows as one line (an adjustment without windows as a line of its
// own) priced so that its total with VAT comes to about `value`.
QString pastQuoteLines(const QString &value, qint64 windows, const QString &notes)
{
    const qint64 wanted = centsOf(value);
    // Takes 23 % VAT out again, rounded to the nearest cent: half of 123 is 61.5, so 61 is added
    // in the direction of the sign. 182040 gives 148000, and -15000 gives -12195.
    const qint64 net = (wanted * 100 + (wanted < 0 ? -61 : 61)) / 123;
    // An adjustment has no windows, so it counts as one unit. This also keeps the division below
    // from dividing by zero.
    const qint64 quantity = std::max<qint64>(windows, 1);
    const QString reference = windows > 0 ? u"JAN-BATENTE"_s : u"ACERTO"_s;
    const QString description = windows > 0 ? u"Janela de batente"_s : notes;
    // The description may come from free notes and has to be escaped, or an "&" in it would break
    // the XML. The unit price is cut to whole cents, so the lines can total slightly less than
    // asked: 148000 over 6 windows gives 24666 each, 147996 together.
    return u"<Linhas><Linha><Referencia>%1</Referencia><Descricao>%2</Descricao><Quantidade>%3</Quantidade>"
           "<Altura>1000</Altura><Largura>1200</Largura><Preco>%4</Preco><Caixa>0</Caixa></Linha></Linhas>"_s.arg(
               reference, description.toHtmlEscaped(), QString::number(quantity), moneyText(net / quantity));
}

// A client's past quote as the history lists it: its amount and windows are those of its lines.
FakeRow pastQuote(const char *documento, const char *entidade, const char *date, const char *value, int windows,
                  const char *communication, const char *flags, const QString &notes)
{
    // Each letter switches one property on, in any order; a letter that is absent leaves it off.
    const QString f = QString::fromUtf8(flags);
    // The listed amount is taken from the generated lines and not from `value`, so that list and
    // lines agree. For 1820.40 and 6 windows the net is 147996, VAT is 34039, and the row shows
    // 182035 cents.
    const qint64 net = linesTotal(pastQuoteLines(QString::fromUtf8(value), windows, notes));
    // Entidade has to stay the second field: Quote.Query filters the history by position 1.
    FakeRow row{{u"Documento"_s, QString::fromUtf8(documento)},
                {u"Entidade"_s, QString::fromUtf8(entidade)},
                {u"Tipo_Documento"_s, u"ORC"_s},
                {u"Serie"_s, QString::fromUtf8(date).left(4)},
                {u"Numero_Documento"_s, QString::fromUtf8(documento)},
                {u"Estado"_s, f.contains(u'C') ? u"Fechado"_s : u"Aberto"_s},
                {u"Anulado"_s, f.contains(u'X') ? u"1"_s : u"0"_s},
                {u"Data_Documento"_s, QString::fromUtf8(date)},
                {u"Valor_Total"_s, moneyText(net + taxOf(net))},
                {u"Moeda"_s, u"EUR"_s},
                {u"Quantidade_Janelas"_s, QString::number(windows)},
                {u"Observacoes"_s, notes},
                {u"Comunicacao_Estado"_s, QString::fromUtf8(communication)},
                {u"Comunicacao_Empresa"_s, *communication ? u"AT Portal"_s : QString()},
                {u"Facturado"_s, f.contains(u'B') ? u"1"_s : u"0"_s},
                {u"Facturacao_Fechada"_s, f.contains(u'F') ? u"1"_s : u"0"_s},
                {u"ReportStamp"_s, u"R-"_s + QString::fromUtf8(documento)}};
    // The field is added only with flag K. Its presence decides whether the client's files include
    // a cut sheet for this quote.
    if (f.contains(u'K'))
        row.append({u"Corte_Ficheiro"_s, u"corte_"_s + QString::fromUtf8(documento) + u".pdf"_s});
    return row;
}
// A past quote of the history as a saved quote: the lines its row was listed from.
FakeQuoteBackoffice::Quote pastQuoteSaved(const FakeRow &row)
{
    // Nothing is stored here: each call builds the quote again from the row, so changes to the
    // returned copy do not reach the history. The client code is read from the row, which is why
    // useBooks only has to renumber the rows.
    FakeQuoteBackoffice::Quote q;
    q.documento = FakeListData::field(row, u"Documento"_s);
    q.entidade = FakeListData::field(row, u"Entidade"_s);
    q.observacoes = FakeListData::field(row, u"Observacoes"_s);
    const qint64 windows = FakeListData::field(row, u"Quantidade_Janelas"_s).toLongLong();
    // Listed with VAT: the price of its lines comes back from that total.
    q.linhasXml = pastQuoteLines(FakeListData::field(row, u"Valor_Total"_s), windows, q.observacoes);
    // The round trip is exact, because the listed total was made from whole unit prices. 182035
    // cents gives back a net of 147996, and over 6 windows again 24666 each.
    const FakeRow line = FakeQuoteBackoffice::lineRows(q.linhasXml).value(0);
    // The JSON window repeats the size and unit price of the generated line, 1200 wide and 1000
    // high. An adjustment has no window to show, so its item list is empty.
    q.json = savedJson(q.entidade, windows > 0
                                       ? QJsonArray{window(1200, 1000, int(windows), "batente", "duplo", "branco",
                                                           "sem", "Janela de batente",
                                                           FakeListData::field(line, u"Preco"_s).toUtf8().constData())}
                                       : QJsonArray());
    q.stamp = FakeListData::field(row, u"ReportStamp"_s);
    q.date = FakeListData::field(row, u"Data_Documento"_s);
    q.totalCents = linesTotal(q.linhasXml);
    // Past quotes count as closed whatever their flags, so their reports carry the fiscal fields.
    q.closed = true;
    return q;
}
} // namespace

// Seeds a complete demo state: the catalogue, four clients, three current quotes and the older
// history.
FakeQuoteBackoffice::FakeQuoteBackoffice() : _d(std::make_shared<Data>())
{
    _d->catalog = {
        catalogRow("abertura", "batente", "Janela de batente", "JAN-BATENTE", "165.00"),
        catalogRow("abertura", "oscilobatente", "Janela oscilo-batente", "JAN-OSCILOBATENTE", "185.00"),
        catalogRow("abertura", "correr", "Janela de correr", "JAN-CORRER", "150.00"),
        catalogRow("abertura", "fixa", "Janela fixa", "JAN-FIXA", "120.00"),
        catalogRow("vidro", "duplo", "Vidro duplo 4/16/4", "VID-DUPLO", "35.00"),
        catalogRow("vidro", "simples", "Vidro simples 6 mm", "VID-SIMPLES", "0.00"),
        catalogRow("vidro", "triplo", "Vidro triplo 4/12/4/12/4", "VID-TRIPLO", "62.00"),
        catalogRow("cor", "branco", "Branco RAL 9016", "COR-BRANCO", "0"),
        catalogRow("cor", "antracite", "Cinza antracite RAL 7016", "COR-ANTRACITE", "12"),
        catalogRow("cor", "madeira", "Imitação madeira", "COR-MADEIRA", "18"),
        catalogRow("estore", "sem", "Sem estore", "EST-SEM", "0.00"),
        catalogRow("estore", "manual", "Estore manual com caixa", "EST-MANUAL", "55.00"),
        catalogRow("estore", "motorizado", "Estore motorizado com caixa", "EST-MOTOR", "95.00"),
    };
    _d->clients = {
        {{u"Entidade"_s, u"1"_s}, {u"Nome"_s, u"Construções Almeida & Filhos, Lda"_s}},
        {{u"Entidade"_s, u"2"_s}, {u"Nome"_s, u"Maria do Carmo Ferreira"_s}},
        {{u"Entidade"_s, u"3"_s}, {u"Nome"_s, u"Hotel Miradouro do Sado"_s}},
        {{u"Entidade"_s, u"4"_s}, {u"Nome"_s, u"Condomínio Jardins da Ria"_s}},
    };
    // The same windows are given twice, as JSON items and as Linhas XML. The total comes from the
    // XML alone, so quantities and prices must be kept equal in both by hand.
    const auto seed = [this](const QString &documento, const QString &entidade, const QString &notes,
                             const QJsonArray &items, const QString &linhas, const QDate &date) {
        Quote q;
        q.documento = documento;
        q.entidade = entidade;
        q.observacoes = notes;
        q.json = savedJson(entidade, items);
        q.linhasXml = linhas;
        // The three seeds take S1 to S3 in order, so the first save made through the server gets
        // S4.
        q.stamp = u"S%1"_s.arg(_d->nextStamp++);
        q.date = date.toString(Qt::ISODate);
        q.totalCents = linesTotal(linhas);
        _d->quotes.append(q);
    };
    // Net 2 x 565.38 + 3 x 224.00 = 1802.76; with 414.63 VAT the lists show 2217.39.
    seed(u"1038"_s, u"1"_s, u"Moradia em Setúbal: sala e quartos"_s,
         {window(1400, 1200, 2, "oscilobatente", "duplo", "antracite", "manual", "Janela oscilo-batente", "565.38"),
          window(800, 1000, 3, "batente", "duplo", "antracite", "sem", "Janela de batente", "224.00")},
         u"<Linhas><Linha><Referencia>JAN-OSCILOBATENTE</Referencia><Descricao>Janela oscilo-batente</Descricao>"
         "<Quantidade>2</Quantidade><Altura>1200</Altura><Largura>1400</Largura><Preco>565.38</Preco><Caixa>1</Caixa>"
         "</Linha><Linha><Referencia>JAN-BATENTE</Referencia><Descricao>Janela de batente</Descricao>"
         "<Quantidade>3</Quantidade><Altura>1000</Altura><Largura>800</Largura><Preco>224.00</Preco><Caixa>0</Caixa>"
         "</Linha></Linhas>"_s,
         QDate(2026, 12, 3));
    seed(u"1040"_s, u"3"_s, u"Quartos do piso 2"_s,
         {window(2000, 1400, 4, "correr", "duplo", "branco", "motorizado", "Janela de correr", "784.00")},
         u"<Linhas><Linha><Referencia>JAN-CORRER</Referencia><Descricao>Janela de correr</Descricao>"
         "<Quantidade>4</Quantidade><Altura>1400</Altura><Largura>2000</Largura><Preco>784.00</Preco><Caixa>1</Caixa>"
         "</Linha></Linhas>"_s,
         QDate(2026, 12, 10));
    // Net 825.00 + 689.90 + 138.00 = 1652.90. The balcony door uses the "batente" opening, so it
    // has a JAN- reference and counts as a window.
    seed(u"1036"_s, u"2"_s, u"Apartamento na Rua do Bocage"_s,
         {window(1200, 1300, 2, "oscilobatente", "duplo", "branco", "manual", "Janela oscilo-batente", "412.50"),
          window(900, 2100, 1, "batente", "triplo", "madeira", "sem", "Porta de varanda", "689.90"),
          window(600, 600, 1, "fixa", "simples", "branco", "sem", "Janela fixa da casa de banho", "138.00")},
         u"<Linhas><Linha><Referencia>JAN-OSCILOBATENTE</Referencia><Descricao>Janela oscilo-batente</Descricao>"
         "<Quantidade>2</Quantidade><Altura>1300</Altura><Largura>1200</Largura><Preco>412.50</Preco><Caixa>1</Caixa>"
         "</Linha><Linha><Referencia>JAN-BATENTE</Referencia><Descricao>Porta de varanda</Descricao>"
         "<Quantidade>1</Quantidade><Altura>2100</Altura><Largura>900</Largura><Preco>689.90</Preco><Caixa>0</Caixa>"
         "</Linha><Linha><Referencia>JAN-FIXA</Referencia><Descricao>Janela fixa da casa de banho</Descricao>"
         "<Quantidade>1</Quantidade><Altura>600</Altura><Largura>600</Largura><Preco>138.00</Preco><Caixa>0</Caixa>"
         "</Linha></Linhas>"_s,
         QDate(2026, 11, 27));
    // Closes the quote seeded just above, so 1036 has to remain the last one seeded.
    _d->quotes.last().closed = true;
    // Flags: C closed, X cancelled, B billed, F billing closed, K with a cut sheet.
    _d->history = {
        pastQuote("1002", "1", "2026-01-14", "1820.40", 6, "sent", "CBFK", u"Armazém: janelas fixas"_s),
        pastQuote("1007", "1", "2026-02-03", "-150", 0, "sent", "CBF", u"Nota de crédito de acerto"_s),
        pastQuote("1011", "1", "2026-03-22", "642.00", 2, "pending", "CB", u"Escritório do estaleiro"_s),
        pastQuote("1015", "1", "2026-04-09", "2310.75", 9, "processing", "CK", u"Moradia em Azeitão"_s),
        pastQuote("1019", "1", "2026-05-30", "455.10", 1, "failed", "C", u"Porta de varanda"_s),
        pastQuote("1022", "1", "2026-06-18", "990.00", 3, "canceled", "CX", u"Anulado a pedido do cliente"_s),
        pastQuote("1026", "1", "2026-08-02", "3120.00", 10, "", "C", u"Prédio da Avenida Luísa Todi"_s),
        pastQuote("1031", "1", "2026-09-15", "780.60", 3, "Rejeitado", "CK", u"Janelas de sótão"_s),
        pastQuote("1034", "1", "2026-10-27", "1210.00", 4, "error", "CB", u"Loja do centro"_s),
        pastQuote("1035", "1", "2026-11-19", "365.90", 1, "sending", "C", u"Casa de banho"_s),
        pastQuote("1009", "3", "2026-02-27", "5400.00", 18, "sent", "CBF", u"Quartos do piso 1"_s),
        pastQuote("1024", "2", "2026-07-08", "298.00", 1, "", "C", u"Cozinha"_s),
    };
}

FakeQuoteBackoffice::Data::Card FakeQuoteBackoffice::Data::cardOf(const QString &entidade) const
{
    // With books set, the built-in clients are not consulted at all, even for a code that the
    // books do not know.
    if (books) {
        // An unknown customer becomes an empty row rather than an error.
        const FakeRow customer = books->customer(entidade).value_or(FakeRow());
        const auto value = [&customer](const char16_t *key) {
            return FakeListData::field(customer, QString::fromUtf16(key));
        };
        // The prefix gives the number the same form as the built-in cards. An empty number stays
        // empty instead of turning into a bare "PT".
        const QString nif = value(u"Contribuinte");
        return {value(u"Nome"), nif.isEmpty() ? QString() : u"PT"_s + nif,
                QString(value(u"Morada1") + u' ' + value(u"Numero")).trimmed(),
                QString(value(u"Codigo_Postal") + u' ' + value(u"Localidade")).trimmed()};
    }
    // Address data is known only for the four built-in codes; other codes get blank texts. The
    // name is looked up separately in the client list, so it follows setClients.
    const ClientCard card = clientCards().value(entidade, {"", "", ""});
    QString name;
    for (const FakeRow &client : clients)
        if (FakeListData::field(client, u"Entidade"_s) == entidade)
            name = FakeListData::field(client, u"Nome"_s);
    return {name, QString::fromUtf8(card.nif), QString::fromUtf8(card.address), QString::fromUtf8(card.place)};
}

QList<FakeRow> FakeQuoteBackoffice::lineRows(const QString &linhas)
{
    // Returns one row per Linha, with its child elements as name and text pairs in document order.
    // Children must hold plain text: a nested element is an error for readElementText and ends the
    // reading. Lines completed before an error are still returned.
    QList<FakeRow> lines;
    QXmlStreamReader xml(linhas);
    FakeRow line;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == "Linha"_L1) {
            // Starts each line empty, so that no field of the previous one is carried over.
            line = {};
        } else if (xml.isStartElement() && xml.name() != "Linhas"_L1) {
            const QString name = xml.name().toString();
            line.append({name, xml.readElementText()});
        } else if (xml.isEndElement() && xml.name() == "Linha"_L1) {
            lines.append(line);
        }
    }
    return lines;
}

QJsonObject FakeQuoteBackoffice::reportOf(const Quote &quote)
{
    // Takes the client card from a freshly built fake, so it knows the built-in clients only.
    // Clients or books set on another instance have no influence; pass the card explicitly for
    // those.
    return reportOf(quote, FakeQuoteBackoffice().reportCard(quote.entidade));
}

QJsonObject FakeQuoteBackoffice::reportOf(const Quote &quote, const QStringList &card)
{
    // The stored total is net, and VAT is calculated once on the whole and not per line. For quote
    // 1038 that is 180276 net, 41463 VAT and 221739 in all.
    const qint64 net = quote.totalCents;
    const qint64 tax = taxOf(net);
    const QString name = card.value(0);
    // The card is read by position, and a list that is too short leaves the remaining client
    // fields empty. Amounts are sent as text, while the rate is a JSON number.
    QJsonObject report{
        {u"Empresa_Nome"_s, u"Velmora Demo Restaurante"_s},
        {u"Empresa_NIF"_s, u"501234567"_s},
        {u"Empresa_Morada"_s, u"Rua da Sé 12"_s},
        {u"Empresa_Localidade"_s, u"4000-123 Porto"_s},
        {u"Cabecalho"_s, u"Velmora Demo Restaurante"_s},
        {u"Tipo_Documento"_s, u"ORC"_s},
        {u"Serie"_s, u"2026"_s},
        {u"Numero_Documento"_s, quote.documento},
        {u"Data_Documento"_s, quote.date},
        {u"Anulado"_s, u"0"_s},
        {u"Nome"_s, name},
        {u"Cliente_NIF"_s, card.value(1)},
        {u"Cliente_Morada"_s, card.value(2)},
        {u"Cliente_Localidade"_s, card.value(3)},
        {u"Observacoes"_s, quote.observacoes},
        {u"Linhas"_s, reportLines(quote.linhasXml)},
        {u"Impostos"_s,
         QJsonArray{QJsonObject{
             {u"Taxa"_s, 23}, {u"Incidencia"_s, moneyText(net)}, {u"Valor"_s, moneyText(tax)}, {u"Lei"_s, QString()}}}},
        {u"Valor_Total"_s, moneyText(net + tax)},
        {u"Valor_Impostos"_s, moneyText(tax)},
        {u"Moeda"_s, u"EUR"_s},
        {u"Rodape"_s, u"Capital social 50 000 EUR · Conservatória do Registo Comercial de Setúbal · "
                      "Orçamento válido por 30 dias"_s},
        {u"json"_s, quote.json},
        {u"ReportStamp"_s, QString(u"R-"_s + quote.stamp)},
        {u"Fechado"_s, quote.closed ? u"1"_s : u"0"_s},
        {u"Serie_Registada"_s, quote.closed ? u"1"_s : u"0"_s}};
    // Only a closed quote has a fiscal identity. In the report of an open one these keys are
    // absent, not blank.
    if (quote.closed) {
        const QString atcud = u"JFR7KX2M-"_s + quote.documento;
        const QString unique = u"ORC 2026/"_s + quote.documento;
        // Drops the two letters of the country prefix: "PT507654321" becomes "507654321".
        const QString buyer = card.value(1).mid(2);
        report.insert(u"ATCUD"_s, atcud);
        report.insert(u"Documento_Unico"_s, unique);
        report.insert(u"Hash4"_s, u"Xk3P"_s);
        // Built from the same values as the report's own fields, so both show the same number,
        // date and amounts. The date loses its dashes: 2026-12-03 becomes 20261203.
        report.insert(u"QrCode"_s, QString(u"A:501234567*B:"_s + buyer + u"*C:PT*D:OR*E:N*F:"_s +
                                           QString(quote.date).remove(u'-') + u"*G:"_s + unique + u"*H:"_s + atcud +
                                           u"*I1:PT*I7:"_s + moneyText(net) + u"*I8:"_s + moneyText(tax) + u"*N:"_s +
                                           moneyText(tax) + u"*O:"_s + moneyText(net + tax) + u"*Q:Xk3P*R:2456"_s));
    }
    return report;
}

QList<FakeQuoteBackoffice::Mail> FakeQuoteBackoffice::mails() const
{
    return _d->mails;
}

QList<QStringList> FakeQuoteBackoffice::invoices() const
{
    return _d->invoices;
}

QList<FakeQuoteBackoffice::Quote> FakeQuoteBackoffice::quotes() const
{
    // A copy of the list as it stands now; later requests do not change it.
    return _d->quotes;
}

std::optional<FakeQuoteBackoffice::Quote> FakeQuoteBackoffice::quote(const QString &documento) const
{
    // Searches the current quotes only; for the number of a history row the result is empty.
    for (const Quote &q : _d->quotes)
        if (q.documento == documento)
            return q;
    return std::nullopt;
}

void FakeQuoteBackoffice::setClients(QList<FakeRow> clients) const
{
    // Possible in a const method because it changes the shared Data, not this object's pointer.
    // Running handlers see the new list at the next request, unless books are set, which take
    // precedence.
    _d->clients = std::move(clients);
}

QStringList FakeQuoteBackoffice::reportCard(const QString &entidade) const
{
    return cardList(*_d, entidade);
}

void FakeQuoteBackoffice::useBooks(Books books) const
{
    // Moves the seeded quotes and history onto customers of the books: code "1" becomes the first
    // entry of books.codes, "2" the second, and so on. A code with no counterpart there stays as
    // it is. Matching works on the codes as they stand, so a second call starts from the result of
    // the first.
    static const QStringList own{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    const auto renumbered = [&books](const QString &code) {
        const qsizetype at = own.indexOf(code);
        return at >= 0 && at < books.codes.size() ? books.codes.at(at) : code;
    };
    for (Quote &q : _d->quotes) {
        q.entidade = renumbered(q.entidade);
        // The saved JSON names the client too, so it is rebuilt around the unchanged items.
        q.json = savedJson(q.entidade, QJsonDocument::fromJson(q.json.toUtf8()).object().value(u"items"_s).toArray());
    }
    for (FakeRow &row : _d->history)
        for (auto &entry : row)
            if (entry.first == u"Entidade"_s)
                entry.second = renumbered(entry.second);
    // Must come last, since the renumbering above still reads books.codes by reference.
    _d->books = std::move(books);
}

int FakeQuoteBackoffice::openWithin(int days) const
{
    // The first day counts too: with 0 days, quotes dated today are included. There is no upper
    // limit, so quotes with a later date count as well. History rows are never counted.
    const QDate since = QDate::currentDate().addDays(-days);
    int count = 0;
    for (const Quote &q : std::as_const(_d->quotes))
        if (!q.closed && QDate::fromString(q.date, Qt::ISODate) >= since)
            ++count;
    return count;
}

void FakeQuoteBackoffice::install(FakeBackoffice &server) const
{
    // Handlers capture the shared state and not this object, so they stay valid after it is
    // destroyed.
    const std::shared_ptr<Data> d = _d;
    server.setHandler(u"Quote.Catalog"_s, [d](const FakeSoapRequest &) { return numberedRows(d->catalog); });
    server.setHandler(u"Quote.Clients"_s, [d](const FakeSoapRequest &) {
        // Only code and name are passed on from the books' customer rows, the same two fields that
        // the built-in clients have.
        if (!d->books)
            return numberedRows(d->clients);
        QList<FakeRow> clients;
        for (const FakeRow &customer : d->books->customers())
            clients.append({{u"Entidade"_s, FakeListData::field(customer, u"Entidade"_s)},
                            {u"Nome"_s, FakeListData::field(customer, u"Nome"_s)}});
        return numberedRows(clients);
    });
    server.setHandler(u"Quote.Query"_s, [d](const FakeSoapRequest &request) {
        // The billing types are the same for any quote or client. Not all rows are alike: FTM has
        // Quote_Invoice "0", and the last one has an empty Tipo_Documento.
        if (request.field(u"Opcoes"_s) == "Facturar"_L1)
            return FakeSoapReply::rows({{{u"Quote_Invoice"_s, u"1"_s},
                                         {u"InvoiceType"_s, u"FT"_s},
                                         {u"Tipo_Documento"_s, u"FT"_s},
                                         {u"Descricao"_s, u"Fatura"_s}},
                                        {{u"Quote_Invoice"_s, u"1"_s},
                                         {u"InvoiceType"_s, u"FR"_s},
                                         {u"Tipo_Documento"_s, u"FR"_s},
                                         {u"Descricao"_s, u"Fatura-recibo"_s}},
                                        {{u"Quote_Invoice"_s, u"1"_s},
                                         {u"InvoiceType"_s, u"FS"_s},
                                         {u"Tipo_Documento"_s, u"FS"_s},
                                         {u"Descricao"_s, u"Fatura simplificada"_s}},
                                        {{u"Quote_Invoice"_s, u"0"_s},
                                         {u"InvoiceType"_s, u"FT"_s},
                                         {u"Tipo_Documento"_s, u"FTM"_s},
                                         {u"Descricao"_s, u"Fatura manual"_s}},
                                        {{u"Quote_Invoice"_s, u"1"_s},
                                         {u"InvoiceType"_s, u"NC"_s},
                                         {u"Tipo_Documento"_s, u"NC"_s},
                                         {u"Descricao"_s, u"Nota de crédito"_s}},
                                        {{u"Quote_Invoice"_s, u"1"_s},
                                         {u"InvoiceType"_s, u"FT"_s},
                                         {u"Tipo_Documento"_s, QString()},
                                         {u"Descricao"_s, u"Sem tipo"_s}}});
        QList<FakeRow> rows;
        // Two lists share this action. With Historico "1" it returns past quotes followed by
        // current ones, open and closed; otherwise it returns just the open current quotes, with
        // fewer fields.
        const bool history = request.field(u"Historico"_s) == "1"_L1;
        if (history) {
            // Works on a copy of each row, so the billing marks set below are not written into the
            // stored history.
            for (FakeRow row : d->history) {
                if (row.at(1).second != request.field(u"Entidade"_s))
                    continue;
                const QString documento = FakeListData::field(row, u"Documento"_s);
                for (auto &entry : row) {
                    // The marks are only ever raised to "1". A row seeded as billed stays so even
                    // though billedAs does not know it.
                    if (entry.first == u"Facturado"_s && d->billedAs.contains(documento))
                        entry.second = u"1"_s;
                    if (entry.first == u"Facturacao_Fechada"_s && d->billingClosed(documento))
                        entry.second = u"1"_s;
                }
                rows.append(row);
            }
        }
        for (const Quote &q : d->quotes) {
            if (q.entidade != request.field(u"Entidade"_s))
                continue;
            if (history) {
                // These rows use the field names of the history rows, so both kinds can be read in
                // the same way. The total includes VAT, and the window count is derived from the
                // lines.
                rows.append({{u"Documento"_s, q.documento},
                             {u"Entidade"_s, q.entidade},
                             {u"Tipo_Documento"_s, u"ORC"_s},
                             {u"Serie"_s, u"2026"_s},
                             {u"Numero_Documento"_s, q.documento},
                             {u"Estado"_s, q.closed ? u"Fechado"_s : u"Aberto"_s},
                             {u"Anulado"_s, u"0"_s},
                             {u"Data_Documento"_s, q.date},
                             {u"Valor_Total"_s, moneyText(q.totalCents + taxOf(q.totalCents))},
                             {u"Moeda"_s, u"EUR"_s},
                             {u"Quantidade_Janelas"_s, QString::number(windowsOf(q.linhasXml))},
                             {u"Observacoes"_s, q.observacoes},
                             {u"Comunicacao_Estado"_s, QString()},
                             {u"Corte_Ficheiro"_s, u"corte_"_s + q.documento + u".pdf"_s},
                             {u"Facturado"_s, d->billedAs.contains(q.documento) ? u"1"_s : u"0"_s},
                             {u"Facturacao_Fechada"_s, d->billingClosed(q.documento) ? u"1"_s : u"0"_s},
                             {u"ReportStamp"_s, q.stamp}});
                continue;
            }
            // Reached only for the plain list, where a closed quote disappears.
            if (q.closed)
                continue;
            rows.append({{u"Documento"_s, q.documento},
                         {u"Tipo_Documento"_s, u"ORC"_s},
                         {u"Serie"_s, u"2026"_s},
                         {u"Numero_Documento"_s, q.documento},
                         {u"Data_Documento"_s, q.date},
                         {u"Valor_Total"_s, moneyText(q.totalCents + taxOf(q.totalCents))},
                         {u"Observacoes"_s, q.observacoes}});
        }
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(u"Quote.Read"_s, [d](const FakeSoapRequest &request) {
        // The reply carries the current stamp, which the client has to send back with Quote.Save
        // or Quote.Close.
        for (const Quote &q : d->quotes)
            if (q.documento == request.field(u"Documento"_s))
                return payload({{u"ok"_s, 1},
                                {u"documento"_s, q.documento.toLongLong()},
                                {u"Entidade"_s, q.entidade},
                                {u"entidade"_s, q.entidade},
                                {u"Observacoes"_s, q.observacoes},
                                {u"observacoes"_s, q.observacoes},
                                {u"json"_s, q.json},
                                {u"Stamp"_s, q.stamp}});
        // Past quotes can be read as well, but Quote.Save and Quote.Close search the current ones
        // only, so the stamp returned here cannot be used to change them.
        for (const FakeRow &row : d->history) {
            if (FakeListData::field(row, u"Documento"_s) != request.field(u"Documento"_s))
                continue;
            const Quote q = pastQuoteSaved(row);
            return payload({{u"ok"_s, 1},
                            {u"documento"_s, q.documento.toLongLong()},
                            {u"entidade"_s, q.entidade},
                            {u"observacoes"_s, q.observacoes},
                            {u"json"_s, q.json},
                            {u"Stamp"_s, q.stamp}});
        }
        return errorRow(u"Orçamento inexistente."_s);
    });
    server.setHandler(u"Quote.Save"_s, [d](const FakeSoapRequest &request) {
        const QString documento = request.field(u"Documento"_s);
        // Billing arrives as a save with Accao "Facturar". It returns before the saving part and
        // leaves the quote's content and stamp untouched.
        if (request.field(u"Accao"_s) == "Facturar"_L1) {
            // With books, each quote is billed at most once. Without them billedAs is never
            // filled, and repeated billing creates a new number each time.
            if (d->books && d->billedAs.contains(documento))
                return errorRow(u"O orçamento já foi faturado."_s);
            // Current and past quotes can both be billed; a past one is rebuilt from its row so
            // that the books receive its lines.
            std::optional<Quote> billed;
            for (const Quote &q : d->quotes)
                if (q.documento == documento)
                    billed = q;
            for (const FakeRow &row : d->history)
                if (FakeListData::field(row, u"Documento"_s) == documento)
                    billed = pastQuoteSaved(row);
            // The quote is needed only by the books. Without them an unknown number is accepted
            // too, and this check is what makes the dereference below valid.
            if (d->books && !billed)
                return errorRow(u"Orçamento inexistente."_s);
            // Without books the numbers simply count up from 312.
            const QString created = d->books ? d->books->invoice(*billed, request.field(u"Tipo_Documento"_s))
                                             : QString::number(d->nextInvoice++);
            // Recorded only after the books have created the document, because billingClosed uses
            // that number to ask about its state.
            if (d->books)
                d->billedAs.insert(documento, created);
            d->invoices.append({documento, request.field(u"Tipo_Documento"_s), created});
            return FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s},
                                         {u"Documento_Criado"_s, created},
                                         {u"Tipo_Documento"_s, request.field(u"Tipo_Documento"_s)}}});
        }
        // Points into the shared list, so the assignments further down change the stored quote
        // directly.
        Quote *target = nullptr;
        // Document "0" asks for a new quote; any other number must be a current quote that is
        // still open.
        if (documento != "0"_L1) {
            for (Quote &q : d->quotes)
                if (q.documento == documento)
                    target = &q;
            if (!target)
                return errorRow(u"Orçamento inexistente."_s);
            if (target->closed)
                return errorRow(u"O orçamento já está fechado."_s);
            // Someone else saved it since this copy was read: nothing is kept.
            if (target->stamp != request.field(u"Stamp"_s))
                return payload({{u"ok"_s, 0}, {u"documento"_s, documento.toLongLong()}, {u"Stamp"_s, target->stamp}});
        } else {
            // A new quote is not checked for a stamp, as there is no earlier version it could
            // conflict with. The first one created gets number 1041.
            Quote fresh;
            fresh.documento = QString::number(d->nextNumber++);
            fresh.date = QDate::currentDate().toString(Qt::ISODate);
            d->quotes.append(fresh);
            // Taken after the append, since appending may move the list's elements and leave an
            // older pointer dangling.
            target = &d->quotes.last();
        }
        // The request replaces all of the content, so a field sent empty clears the old value.
        // Number and date stay.
        target->entidade = request.field(u"Entidade"_s);
        target->observacoes = request.field(u"Observacoes"_s);
        target->json = request.field(u"Json"_s);
        target->linhasXml = request.field(u"LinhasXml"_s);
        // The total is never taken from the client but worked out from the lines just stored.
        target->totalCents = linesTotal(target->linhasXml);
        // The new stamp makes copies read earlier stale. If two clients read 1038 with S1, the
        // first save moves it to S4, and the second, still sending S1, gets ok 0 with S4.
        target->stamp = u"S%1"_s.arg(d->nextStamp++);
        return payload({{u"ok"_s, 1}, {u"documento"_s, target->documento.toLongLong()}, {u"Stamp"_s, target->stamp}});
    });
    server.setHandler(u"Quote.Close"_s, [d](const FakeSoapRequest &request) {
        const QString documento = request.field(u"Documento"_s);
        for (Quote &q : d->quotes) {
            if (q.documento != documento)
                continue;
            // A stale copy cannot close the quote. Unlike the same case in Quote.Save, this reply
            // does not include the current stamp.
            if (q.stamp != request.field(u"Stamp"_s))
                return payload({{u"ok"_s, 0}, {u"fechado"_s, 0}, {u"documento"_s, documento.toLongLong()}});
            // The stamp stays the same, so repeating the request with it succeeds again. From here
            // on Quote.Save refuses changes to this quote.
            q.closed = true;
            return payload({{u"ok"_s, 1}, {u"fechado"_s, 1}, {u"documento"_s, documento.toLongLong()}});
        }
        return errorRow(u"Orçamento inexistente."_s);
    });
    server.setHandler(u"Quote.Report"_s, [d](const FakeSoapRequest &request) {
        // Open quotes have a report too, just without the fiscal fields. The client card is looked
        // up at each request, so it follows later changes to clients or books.
        for (const Quote &q : d->quotes)
            if (q.documento == request.field(u"Documento"_s))
                return payload(reportOf(q, cardList(*d, q.entidade)));
        for (const FakeRow &row : d->history)
            if (FakeListData::field(row, u"Documento"_s) == request.field(u"Documento"_s)) {
                const Quote past = pastQuoteSaved(row);
                return payload(reportOf(past, cardList(*d, past.entidade)));
            }
        return errorRow(u"Orçamento inexistente."_s);
    });
    server.setHandler(u"Quote.Email"_s, [d](const FakeSoapRequest &request) {
        // Stored as sent, with the PDF decoded from Base64, and always confirmed. Neither the
        // quote number nor the report stamp is checked here, so a test can compare them in
        // mails().
        d->mails.append({request.field(u"Documento"_s), request.field(u"Email"_s),
                         QByteArray::fromBase64(request.field(u"Pdf"_s).toLatin1()), request.field(u"ReportStamp"_s)});
        return FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}}});
    });
    // Each client's files: the cut sheet of every quote and a plan of the work.
    QList<Quote> withFiles = _d->quotes;
    for (const FakeRow &row : std::as_const(_d->history))
        if (!FakeListData::field(row, u"Corte_Ficheiro"_s).isEmpty())
            withFiles.append(pastQuoteSaved(row));
    // The file names must match those that Entity.File.Query builds from the same quote number.
    for (const Quote &q : std::as_const(withFiles))
        server.setStaticFile(u"/ficheiros/corte_"_s + q.documento + u".pdf"_s, cutSheetPdf(q.documento),
                             "application/pdf");
    // The handler needs the server for its base address, which it asks for at each request. The
    // pointer is not owned; it refers to the same server that the handler is registered on.
    FakeBackoffice *files = &server;
    server.setHandler(u"Entity.File.Query"_s, [d, files](const FakeSoapRequest &request) {
        const QString client = request.job.value(u"Query"_s);
        QList<FakeRow> rows;
        QStringList documentos;
        // Current quotes are listed whatever their state, past ones only if their row names a cut
        // sheet.
        for (const Quote &q : d->quotes)
            if (q.entidade == client)
                documentos.append(q.documento);
        for (const FakeRow &row : d->history)
            if (FakeListData::field(row, u"Entidade"_s) == client &&
                !FakeListData::field(row, u"Corte_Ficheiro"_s).isEmpty())
                documentos.append(FakeListData::field(row, u"Documento"_s));
        for (const QString &documento : std::as_const(documentos))
            rows.append({{u"Ficheiro"_s, u"corte_"_s + documento + u".pdf"_s},
                         {u"HL"_s, files->baseUrl() + u"ficheiros/corte_"_s + documento + u".pdf"_s}});
        // The plan depends only on the client code, so a client without quotes still gets this one
        // row. An empty code gets none.
        if (!client.isEmpty())
            rows.append({{u"Ficheiro"_s, u"planta_"_s + client + u".pdf"_s},
                         {u"HL"_s, files->baseUrl() + u"ficheiros/planta_"_s + client + u".pdf"_s}});
        return FakeSoapReply::rows(rows);
    });
}
