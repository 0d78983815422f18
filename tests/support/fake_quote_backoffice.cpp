#include "fake_quote_backoffice.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

struct FakeQuoteBackoffice::Data
{
    QList<FakeRow> catalog;
    QList<FakeRow> clients;
    QList<Quote> quotes;
    int nextNumber = 1041;
    int nextStamp = 1;
};

namespace {
// "12.50" or "12,5" in cents; 0 when it is not a plain decimal.
qint64 centsOf(const QString &text)
{
    const QString t = text.trimmed().replace(u',', u'.');
    const qsizetype dot = t.indexOf(u'.');
    bool ok = false;
    const qint64 whole = (dot < 0 ? t : t.left(dot)).toLongLong(&ok);
    if (!ok)
        return 0;
    const QString fraction = dot < 0 ? QString() : QString(t.mid(dot + 1) + u"00"_s).left(2);
    return whole * 100 + fraction.toLongLong();
}

QString moneyText(qint64 cents)
{
    return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

// The total of a Linhas document: quantity times unit price of every Linha.
qint64 linesTotal(const QString &linhas)
{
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

// Rows as Empresa1, Empresa2 ... elements.
FakeSoapReply numberedRows(const QList<FakeRow> &rows)
{
    QString xml;
    for (qsizetype i = 0; i < rows.size(); ++i)
        xml += FakeSoapReply::rowsXmlOf({rows.at(i)}, u"Empresa%1"_s.arg(i + 1));
    return FakeSoapReply::xml(xml);
}

FakeSoapReply payload(const QJsonObject &object)
{
    return FakeSoapReply::rows(
        {{{u"Payload"_s, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))}}});
}

FakeSoapReply errorRow(const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}}});
}

FakeRow catalogRow(const char *group, const char *code, const char *description, const char *reference,
                   const char *price)
{
    return {{u"Grupo"_s, QString::fromUtf8(group)},
            {u"Codigo"_s, QString::fromUtf8(code)},
            {u"Descricao"_s, QString::fromUtf8(description)},
            {u"Referencia"_s, QString::fromUtf8(reference)},
            {u"Preco"_s, QString::fromUtf8(price)}};
}

QString savedJson(const QString &entidade, const QJsonArray &items)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"entidade"_s, entidade}, {u"items"_s, items}}).toJson(QJsonDocument::Compact));
}

QJsonObject window(int width, int height, int quantity, const char *opening, const char *glass, const char *color,
                   const char *shutter, const char *description, const char *price)
{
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
} // namespace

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
    const auto seed = [this](const QString &documento, const QString &entidade, const QString &notes,
                             const QJsonArray &items, const QString &linhas, const QDate &date) {
        Quote q;
        q.documento = documento;
        q.entidade = entidade;
        q.observacoes = notes;
        q.json = savedJson(entidade, items);
        q.linhasXml = linhas;
        q.stamp = u"S%1"_s.arg(_d->nextStamp++);
        q.date = date.toString(Qt::ISODate);
        q.totalCents = linesTotal(linhas);
        _d->quotes.append(q);
    };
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
}

QList<FakeQuoteBackoffice::Quote> FakeQuoteBackoffice::quotes() const
{
    return _d->quotes;
}

std::optional<FakeQuoteBackoffice::Quote> FakeQuoteBackoffice::quote(const QString &documento) const
{
    for (const Quote &q : _d->quotes)
        if (q.documento == documento)
            return q;
    return std::nullopt;
}

void FakeQuoteBackoffice::setClients(QList<FakeRow> clients) const
{
    _d->clients = std::move(clients);
}

void FakeQuoteBackoffice::install(FakeBackoffice &server) const
{
    const std::shared_ptr<Data> d = _d;
    server.setHandler(u"Quote.Catalog"_s, [d](const FakeSoapRequest &) { return numberedRows(d->catalog); });
    server.setHandler(u"Quote.Clients"_s, [d](const FakeSoapRequest &) { return numberedRows(d->clients); });
    server.setHandler(u"Quote.Query"_s, [d](const FakeSoapRequest &request) {
        QList<FakeRow> rows;
        for (const Quote &q : d->quotes) {
            if (q.closed || q.entidade != request.field(u"Entidade"_s))
                continue;
            rows.append({{u"Documento"_s, q.documento},
                         {u"Tipo_Documento"_s, u"ORC"_s},
                         {u"Serie"_s, u"2026"_s},
                         {u"Numero_Documento"_s, q.documento},
                         {u"Data_Documento"_s, q.date},
                         {u"Valor_Total"_s, moneyText(q.totalCents)},
                         {u"Observacoes"_s, q.observacoes}});
        }
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(u"Quote.Read"_s, [d](const FakeSoapRequest &request) {
        for (const Quote &q : d->quotes)
            if (q.documento == request.field(u"Documento"_s))
                return payload({{u"ok"_s, 1},
                                {u"documento"_s, q.documento.toLongLong()},
                                {u"Entidade"_s, q.entidade},
                                {u"Observacoes"_s, q.observacoes},
                                {u"json"_s, q.json},
                                {u"Stamp"_s, q.stamp}});
        return errorRow(u"Orçamento inexistente."_s);
    });
    server.setHandler(u"Quote.Save"_s, [d](const FakeSoapRequest &request) {
        const QString documento = request.field(u"Documento"_s);
        Quote *target = nullptr;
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
            Quote fresh;
            fresh.documento = QString::number(d->nextNumber++);
            fresh.date = QDate::currentDate().toString(Qt::ISODate);
            d->quotes.append(fresh);
            target = &d->quotes.last();
        }
        target->entidade = request.field(u"Entidade"_s);
        target->observacoes = request.field(u"Observacoes"_s);
        target->json = request.field(u"Json"_s);
        target->linhasXml = request.field(u"LinhasXml"_s);
        target->totalCents = linesTotal(target->linhasXml);
        target->stamp = u"S%1"_s.arg(d->nextStamp++);
        return payload({{u"ok"_s, 1}, {u"documento"_s, target->documento.toLongLong()}, {u"Stamp"_s, target->stamp}});
    });
    server.setHandler(u"Quote.Close"_s, [d](const FakeSoapRequest &request) {
        const QString documento = request.field(u"Documento"_s);
        for (Quote &q : d->quotes) {
            if (q.documento != documento)
                continue;
            if (q.stamp != request.field(u"Stamp"_s))
                return payload({{u"ok"_s, 0}, {u"fechado"_s, 0}, {u"documento"_s, documento.toLongLong()}});
            q.closed = true;
            return payload({{u"ok"_s, 1}, {u"fechado"_s, 1}, {u"documento"_s, documento.toLongLong()}});
        }
        return errorRow(u"Orçamento inexistente."_s);
    });
}
