#include "fake_kanban_backoffice.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QUrl>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

using Row = FakeKanbanBackoffice::Row;

struct FieldDef
{
    QString bind;
    QString label; // the server's own label (Descricao)
    QString type;  // absent when empty
    QJsonArray options;
    QString readOnlyKey; // "ReadOnly" or "readonly" when set
    QString readOnly;
    QString required;
    bool object = false;
};

struct Column
{
    QString id;
    QString templ;
    QString title;
    QString color;
    int max = 0;
    QStringList dragTo;
    bool done = false;
};

struct Card
{
    QString id;
    QString column;
    QMap<QString, QString> values;
    QMap<QString, int> stamps;
    QList<Row> users;
    QList<Row> notes;
    QList<Row> files;
    QList<Row> history;
    QList<Row> maps;
    QList<Row> links;
};

QString cell(const Row &row, const QString &name)
{
    for (const auto &[key, value] : row)
        if (key == name)
            return value;
    return {};
}

FakeSoapReply failure(const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Codigo_Erro"_s, u"KANBAN"_s}, {u"Erro_Texto"_s, text}}});
}

QJsonArray priorityOptions()
{
    return {QJsonObject{{u"value"_s, u"High"_s}, {u"Name"_s, u"Alta"_s}},
            QJsonObject{{u"value"_s, u"Medium"_s}, {u"Name"_s, u"Média"_s}},
            QJsonObject{{u"value"_s, u"Low"_s}, {u"label"_s, u"Baixa"_s}}};
}

// The field sets of the two boards: every editor type, a read-only and an object field.
QList<FieldDef> fieldSet(const QString &templ)
{
    QList<FieldDef> fields = {
        {u"label"_s, u"Título"_s, u"text"_s, {}, {}, {}, u"true"_s},
        {u"description"_s, u"Descrição"_s, u"textarea"_s, {}, {}, {}, {}},
        {u"priority"_s, u"Prioridade"_s, u"lov"_s, priorityOptions(), {}, {}, {}},
        {u"color"_s, u"Cor"_s, u"color"_s, {}, {}, {}, {}},
        {u"start_date"_s, u"Início"_s, u"date"_s, {}, {}, {}, {}},
        {u"end_date"_s, u"Fim"_s, u"date"_s, {}, {}, {}, {}},
    };
    if (templ == "PROJ"_L1) {
        fields.append({u"progress"_s, u"Progresso"_s, u"progress"_s, {}, {}, {}, {}});
        fields.append({u"hours"_s, u"Horas previstas"_s, u"Number"_s, {}, {}, {}, {}});
        fields.append({u"budget"_s, u"Orçamento (€)"_s, u"money"_s, {}, {}, {}, {}});
        fields.append({u"discount"_s, u"Desconto (%)"_s, u"percent"_s, {}, u"readonly"_s, u"0"_s, {}});
    } else {
        fields.append({u"equipment"_s, u"Equipamento"_s, {}, {}, {}, {}, {}});
        fields.append({u"access_code"_s, u"Código do alarme"_s, u"password"_s, {}, {}, {}, {}});
        fields.append({u"quantity"_s, u"Quantidade"_s, u"numeric"_s, {}, {}, {}, u"true"_s});
    }
    fields.append({u"ref"_s, u"Referência"_s, u"text"_s, {}, u"ReadOnly"_s, u"True"_s, {}});
    fields.append({u"client"_s, u"Cliente"_s, u"text"_s, {}, {}, {}, {}, true});
    return fields;
}

QString quoted(const QString &text)
{
    QString out = text;
    out.replace(u'\\', "\\\\"_L1).replace(u'\'', "\\'"_L1).replace(u'\n', "\\n"_L1);
    return u'\'' + out + u'\'';
}

// The 21 permission columns as the server spells them, with the code that sets each.
const QList<QPair<QString, QString>> &permissionColumns()
{
    static const QList<QPair<QString, QString>> columns = {
        {u"Change"_s, u"Change"_s},
        {u"State.Change"_s, u"Move"_s},
        {u"History.View"_s, u"History_View"_s},
        {u"User.View"_s, u"User_View"_s},
        {u"User.Insert"_s, u"User_Insert"_s},
        {u"User.Delete"_s, u"User_Delete"_s},
        {u"Permisson.View"_s, u"Permission_View"_s},
        {u"Permisson.Change"_s, u"Permission_Change"_s},
        {u"Maps.View"_s, u"Maps_View"_s},
        {u"Maps.Change"_s, u"Maps_Change"_s},
        {u"File.View"_s, u"File_View"_s},
        {u"File.Insert"_s, u"File_Insert"_s},
        {u"File.Delete"_s, u"File_Delete"_s},
        {u"Agenda.Insert"_s, u"Agenda_Insert"_s},
        {u"Agenda.Delete"_s, u"Agenda_Delete"_s},
        {u"Note.View"_s, u"Note_View"_s},
        {u"Note.Insert"_s, u"Note_Insert"_s},
        {u"Note.Delete"_s, u"Note_Delete"_s},
        {u"Link.View"_s, u"Link_View"_s},
        {u"Link.Insert"_s, u"Link_Insert"_s},
        {u"Link.Delete"_s, u"Link_Delete"_s},
    };
    return columns;
}

// A user's rights on a card as the server keeps them: column -> value, in the server's
// mixed spellings (the reader must take "True" and "1" alike).
using Rights = QMap<QString, QString>;

Rights viewOnly()
{
    Rights r;
    for (const auto &[column, code] : permissionColumns())
        r.insert(column, column.endsWith(".View"_L1) ? u"True"_s : u"0"_s);
    return r;
}

} // namespace

struct FakeKanbanBackoffice::Data
{
    QList<Row> lookup;
    QList<Column> columns;
    QList<Card> cards;
    bool confirm = true;
    bool strict = false;
    int nextStamp = 100;
    int nextRef = 1040;
    int confirmations = 0;
    QString pictureBase;               // "https://127.0.0.1:N/imagens/kanban/"
    QMap<QString, Rights> rights;      // "card|user" -> rights
    QMap<QString, Rights> savedStates; // state code -> rights
    QList<Row> states = {{{u"State"_s, u"GESTOR"_s}, {u"Label"_s, u"Gestor do cartão"_s}},
                         {{u"State"_s, u"LEITOR"_s}, {u"Label"_s, u"Só leitura"_s}},
                         {{u"Code"_s, u"EQUIPA"_s}, {u"Name"_s, u"Equipa"_s}}};

    Rights &rightsOf(const QString &card, const QString &user)
    {
        const QString key = card + u'|' + user;
        if (!rights.contains(key)) {
            Rights r = viewOnly();
            if (user == "demo"_L1) // the card's owner may do everything
                for (auto it = r.begin(); it != r.end(); ++it)
                    *it = u"1"_s;
            rights.insert(key, r);
        }
        return rights[key];
    }
    Row rightsRow(const QString &card, const QString &user, const Row &head = {})
    {
        Row row = head;
        row.append({u"IDRequest"_s, card});
        row.append({u"User"_s, user});
        const Rights &r = rightsOf(card, user);
        for (const auto &[column, code] : permissionColumns())
            row.append({column, r.value(column)});
        return row;
    }

    Card *card(const QString &id)
    {
        for (Card &c : cards)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    Column *column(const QString &id)
    {
        for (Column &c : columns)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    QString templateOf(const Card &c)
    {
        const Column *col = column(c.column);
        return col ? col->templ : QString();
    }
    // Confirmations alternate between "1" and "true", as the server's writes answer either.
    FakeSoapReply confirmation()
    {
        if (!confirm)
            return FakeSoapReply::rows({{{u"Mensagem"_s, u"Processado"_s}}});
        return FakeSoapReply::rows(
            {{{u"Estado"_s, u"OK"_s}}, {{u"Confirmado"_s, (confirmations++ % 2) ? u"true"_s : u"1"_s}}});
    }
    void log(Card &c, const QString &text)
    {
        c.history.append({{u"Utilizador"_s, u"demo"_s},
                          {u"Descricao"_s, text},
                          {u"Data"_s, QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_s)}});
    }
    Card &addCard(const QString &id, const QString &col, QMap<QString, QString> values)
    {
        Card c;
        c.id = id;
        c.column = col;
        if (!values.contains(u"ref"_s))
            values.insert(u"ref"_s, u"K-"_s + QString::number(++nextRef));
        c.values = std::move(values);
        for (const FieldDef &f : fieldSet(column(col)->templ))
            c.stamps.insert(f.bind, ++nextStamp);
        c.users = {{{u"UserID"_s, u"All"_s}, {u"Data_Criacao"_s, u"2026-11-02"_s}, {u"Views"_s, u"12"_s}},
                   {{u"UserID"_s, u"demo"_s}, {u"Data_Criacao"_s, u"2026-11-02"_s}, {u"Views"_s, u"7"_s}}};
        cards.append(c);
        return cards.last();
    }
};

FakeKanbanBackoffice::FakeKanbanBackoffice() : _d(std::make_shared<Data>())
{
    Data &d = *_d;
    d.lookup = {{{u"Kind"_s, u"Template"_s}, {u"Code"_s, u"PROJ"_s}, {u"Label"_s, u"Projetos de clientes"_s}},
                {{u"Kind"_s, u"Template"_s}, {u"Code"_s, u"ASSIST"_s}, {u"Label"_s, u"Assistência técnica"_s}},
                {{u"Kind"_s, u"User"_s}, {u"Code"_s, u"demo"_s}, {u"Label"_s, u"Demo"_s}},
                {{u"Kind"_s, u"User"_s}, {u"Code"_s, u"ana"_s}, {u"Label"_s, u"Ana Sousa"_s}},
                {{u"Kind"_s, u"User"_s}, {u"Code"_s, u"rui"_s}, {u"Label"_s, u"Rui Lopes"_s}}};
    d.columns = {
        {u"backlog"_s, u"PROJ"_s, u"Pedidos"_s, u"SlateGray"_s, 10, {u"todo"_s, u"cancel"_s}},
        {u"todo"_s, u"PROJ"_s, u"A fazer"_s, u"#4682B4"_s, 6, {u"doing"_s, u"backlog"_s}},
        {u"doing"_s, u"PROJ"_s, u"Em curso"_s, u"Orange"_s, 4, {u"review"_s, u"todo"_s}},
        {u"review"_s, u"PROJ"_s, u"Revisão"_s, u"MediumPurple"_s, 3, {u"done"_s, u"doing"_s}},
        {u"done"_s, u"PROJ"_s, u"Concluído"_s, u"SeaGreen"_s, 0, {}, true},
        {u"cancel"_s, u"PROJ"_s, u"Cancelado"_s, u"grey"_s, 0, {u"backlog"_s}, true},
        {u"open"_s, u"ASSIST"_s, u"Abertos"_s, u"Crimson"_s, 8, {u"visit"_s}},
        {u"visit"_s, u"ASSIST"_s, u"Visita marcada"_s, u"DarkOrange"_s, 5, {u"closed"_s, u"open"_s}},
        {u"closed"_s, u"ASSIST"_s, u"Resolvidos"_s, u"ForestGreen"_s, 0, {}, true},
    };
    // Five columns on the demo board: "Cancelado" exists but is hidden from the main board.
    d.columns.removeAt(5);
    const QDate today = QDate::currentDate();
    const auto day = [&today](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
    struct Seed
    {
        const char *id;
        const char *column;
        QString label;
        QString description;
        const char *priority;
        int progress;
        int start;
        int end;
        const char *color;
        const char *user;
        const char *client;
    };
    const Seed seeds[] = {
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a01", "backlog", u"Loja online da Padaria Lusitana"_s,
         u"Catálogo de 120 artigos, pagamentos MB Way e entregas ao domicílio."_s, "Medium", 0, -3, 40, "Khaki", "ana",
         "Padaria Lusitana"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a02", "backlog", u"Menu digital em QR"_s,
         u"Menu por mesa com preços sincronizados com o POS."_s, "Low", 0, -1, 25, "LightBlue", "rui", "Café Central"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a03", "todo", u"Migração do servidor de e-mail"_s,
         u"Mover 14 caixas para o novo domínio; manter reencaminhamentos e aliases."_s, "High", 10, -8, 5, "Tomato",
         "demo", "Clínica Sorriso"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a04", "todo", u"Campanha de Natal"_s,
         u"Cartazes, publicações e desconto de 10% em cabazes."_s, "Medium", 25, -12, 9, "Gold", "ana",
         "Garrafeira do Porto"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a05", "doing", u"Inventário do armazém A2"_s,
         u"Contagem cega por corredor; divergências acima de 2% vão para revisão."_s, "High", 55, -20, 2, "Orange",
         "rui", "Armazém central"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a06", "doing", u"Formação da equipa de sala"_s,
         u"Duas sessões: comandas no tablet e fecho de mesa."_s, "Low", 80, -6, 1, "PaleGreen", "demo", "Café Central"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a07", "review", u"Relatório trimestral de IVA"_s,
         u"Conferir faturas de fornecedores antes da submissão."_s, "High", 90, -25, -1, "Plum", "ana",
         "Contabilidade Ramos"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a08", "done", u"Novo logótipo"_s, u"Aprovado pelo cliente."_s, "Medium", 100,
         -28, -10, "#8FBC8F", "rui", "Garrafeira do Porto"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a11", "open", u"Impressora da cozinha sem papel"_s,
         u"O sensor indica papel mas não imprime."_s, "High", 0, -1, 1, "Salmon", "demo", "Café Central"},
        {"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a12", "visit", u"Balança do talho"_s, u"Calibração anual obrigatória."_s,
         "Medium", 0, -2, 3, "LightSalmon", "rui", "Talho Silva"},
    };
    for (const Seed &s : seeds) {
        QMap<QString, QString> values = {{u"label"_s, s.label},
                                         {u"description"_s, s.description},
                                         {u"priority"_s, QString::fromLatin1(s.priority)},
                                         {u"color"_s, QString::fromLatin1(s.color)},
                                         {u"start_date"_s, day(s.start)},
                                         {u"end_date"_s, day(s.end)},
                                         {u"Imagem"_s, QString::fromLatin1(s.user)},
                                         {u"client"_s, QString::fromLatin1(s.client)},
                                         {u"Wait"_s, u"No"_s}};
        if (QString::fromLatin1(s.column) == "open"_L1 || QString::fromLatin1(s.column) == "visit"_L1) {
            values.insert(u"equipment"_s, u"Modelo TX-80"_s);
            values.insert(u"access_code"_s, u"4711"_s);
            values.insert(u"quantity"_s, u"1"_s);
        } else {
            values.insert(u"progress"_s, QString::number(s.progress));
            values.insert(u"hours"_s, u"12,5"_s);
            values.insert(u"budget"_s, u"1850.00"_s);
            values.insert(u"discount"_s, u"5"_s);
        }
        Card &c = d.addCard(QString::fromLatin1(s.id), QString::fromLatin1(s.column), values);
        c.notes = {{{u"IDMessage"_s, u"1"_s},
                    {u"From"_s, QString::fromLatin1(s.user)},
                    {u"To"_s, u"demo"_s},
                    {u"Message"_s, u"Cliente confirmou o orçamento por telefone."_s},
                    {u"Data"_s, day(s.start) + u" 10:15"_s},
                    {u"Like"_s, u"1"_s}}};
        c.files = {{{u"Ficheiro"_s, u"7"_s},
                    {u"Nome_Ficheiro"_s, u"briefing.pdf"_s},
                    {u"Nome"_s, u"Briefing do cliente"_s},
                    {u"Data"_s, day(s.start)}}};
        c.maps = {
            {{u"Morada"_s, u"Rua Augusta 100, 1100-053 Lisboa"_s}, {u"X"_s, u"38.7101"_s}, {u"Y"_s, u"-9.1366"_s}}};
        c.links = {{{u"Link"_s, u"3"_s},
                    {u"URL"_s, u"https://www.example.com/proposta"_s},
                    {u"Observacao"_s, u"Proposta enviada"_s},
                    {u"Data"_s, day(s.start)}}};
        d.log(c, u"Cartão criado"_s);
    }
    d.card(u"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a12"_s)->values.insert(u"Wait"_s, u"Yes"_s);
}

QStringList FakeKanbanBackoffice::relaxedBoard(const QList<Row> &columns, const QList<QList<Row>> &cards)
{
    QStringList rows;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QString text = u"{ "_s;
        for (const auto &[key, value] : columns[i]) {
            if (key == "max"_L1)
                text += key + u':' + value + u',';
            else if (key == "dragTo"_L1) {
                text += "dragTo:["_L1;
                for (const QString &target : value.split(u' ', Qt::SkipEmptyParts))
                    text += quoted(target) + u',';
                text += "],"_L1;
            } else
                text += key + u':' + quoted(value) + u',';
        }
        text += "\n  item: ["_L1;
        for (const Row &card : cards.value(i)) {
            text += "\n    {"_L1;
            for (const auto &[key, value] : card) {
                bool whole = false;
                value.toInt(&whole);
                // Numbers bare, keys that are not names quoted, as the server writes them.
                const bool bareKey = !key.contains(u'-') && !key.contains(u' ');
                text += (bareKey ? key : u'"' + key + u'"') + u": "_s +
                        (key == "progress"_L1 && whole ? value : quoted(value)) + ", "_L1;
            }
            text += u'}' + u","_s;
        }
        text += "]}"_L1;
        if (i == 0)
            text.prepend(u'[');
        if (i == columns.size() - 1)
            text += ",\n]"_L1;
        rows.append(text);
    }
    return rows;
}

namespace {

// A user picture as the server keeps them: a head and shoulders on the user's colour. Drawn
// with shapes only, since the demo server has no fonts (no GUI application).
QByteArray avatar(const QColor &color)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(QRectF(32, 18, 32, 32));
    painter.drawEllipse(QRectF(16, 56, 64, 56));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void FakeKanbanBackoffice::install(FakeBackoffice &server) const
{
    auto d = _d;
    FakeBackoffice *srv = &server;
    server.setStaticFile(u"/imagens/kanban/ana.png"_s, avatar(QColor(0xC2185B)), "image/png");
    server.setStaticFile(u"/imagens/kanban/rui.png"_s, avatar(QColor(0x1565C0)), "image/png");
    server.setStaticFile(u"/imagens/kanban/demo.png"_s, avatar(QColor(0x2E7D32)), "image/png");

    server.setHandler(u"Kanban.Lookup"_s, [d](const FakeSoapRequest &) { return FakeSoapReply::rows(d->lookup); });

    server.setHandler(u"Kanban.Query"_s, [d, srv](const FakeSoapRequest &r) {
        const QString templ = r.field(u"Cards"_s);
        const QDate begin = QDate::fromString(r.field(u"Begin"_s), Qt::ISODate);
        const QDate end = QDate::fromString(r.field(u"End"_s), Qt::ISODate);
        const bool openOnly = r.field(u"Open"_s) == "1"_L1;
        QList<Row> columns;
        QList<QList<Row>> cards;
        QJsonArray strict;
        for (const Column &col : std::as_const(d->columns)) {
            if (col.templ != templ)
                continue;
            columns.append({{u"id"_s, col.id},
                            {u"title"_s, col.title},
                            {u"color"_s, col.color},
                            {u"max"_s, QString::number(col.max)},
                            {u"dragTo"_s, col.dragTo.join(u' ')}});
            QList<Row> items;
            QJsonArray strictItems;
            for (const Card &c : std::as_const(d->cards)) {
                if (c.column != col.id || (openOnly && col.done))
                    continue;
                const QDate from = QDate::fromString(c.values.value(u"start_date"_s), Qt::ISODate);
                const QDate to = QDate::fromString(c.values.value(u"end_date"_s), Qt::ISODate);
                if ((begin.isValid() && to.isValid() && to < begin) || (end.isValid() && from.isValid() && from > end))
                    continue;
                Row item = {{u"id"_s, c.id}};
                QJsonObject strictItem{{u"id"_s, c.id}};
                for (auto it = c.values.begin(); it != c.values.end(); ++it) {
                    QString value = it.value();
                    if (it.key() == "Imagem"_L1)
                        value = srv->baseUrl() + u"imagens/kanban/"_s + value + u".png"_s;
                    item.append({it.key(), value});
                    strictItem.insert(it.key(), value);
                }
                items.append(item);
                strictItems.append(strictItem);
            }
            cards.append(items);
            QJsonArray dragTo;
            for (const QString &t : col.dragTo)
                dragTo.append(t);
            strict.append(QJsonObject{{u"id"_s, col.id},
                                      {u"title"_s, col.title},
                                      {u"color"_s, col.color},
                                      {u"max"_s, col.max},
                                      {u"dragTo"_s, dragTo},
                                      {u"item"_s, strictItems}});
        }
        QList<FakeRow> rows;
        if (d->strict) {
            rows.append({{u"Payload"_s, QString::fromUtf8(QJsonDocument(strict).toJson(QJsonDocument::Compact))}});
        } else {
            for (const QString &payload : relaxedBoard(columns, cards))
                rows.append({{u"Payload"_s, payload}});
        }
        return FakeSoapReply::rows(rows);
    });

    server.setHandler(u"Kanban.Create"_s, [d](const FakeSoapRequest &r) {
        const QString id = r.job.value(u"Query"_s);
        // A repeated creation of the same id makes nothing new: the client retries with it.
        if (d->card(id))
            return d->confirmation();
        const QString templ = r.field(u"Cards"_s);
        for (const Column &col : std::as_const(d->columns)) {
            if (col.templ != templ)
                continue;
            const QString today = QDate::currentDate().toString(Qt::ISODate);
            QMap<QString, QString> values = {{u"label"_s, u"Novo cartão"_s},
                                             {u"priority"_s, u"Medium"_s},
                                             {u"start_date"_s, today},
                                             {u"end_date"_s, today},
                                             {u"Imagem"_s, u"demo"_s}};
            if (templ == "PROJ"_L1)
                values.insert(u"progress"_s, u"0"_s);
            Card &c = d->addCard(id, col.id, values);
            d->log(c, u"Cartão criado"_s);
            return d->confirmation();
        }
        return failure(u"Quadro desconhecido."_s);
    });

    server.setHandler(u"Kanban.Move"_s, [d](const FakeSoapRequest &r) {
        Card *c = d->card(r.job.value(u"Query"_s));
        if (!c)
            return failure(u"Cartão inexistente."_s);
        const QString target = r.field(u"State"_s);
        const Column *from = d->column(c->column);
        const Column *to = d->column(target);
        if (!from || !to || !from->dragTo.contains(target))
            return failure(u"Movimento não permitido para este estado."_s);
        c->column = target;
        d->log(*c, u"Movido de "_s + from->title + u" para "_s + to->title);
        return d->confirmation();
    });

    server.setHandler(u"Kanban.Column.Color"_s, [d](const FakeSoapRequest &r) {
        Column *col = d->column(r.job.value(u"Query"_s));
        if (!col)
            return failure(u"Coluna inexistente."_s);
        col->color = r.field(u"Color"_s);
        return d->confirmation();
    });

    server.setHandler(u"Kanban.Read"_s, [self = *this](const FakeSoapRequest &r) {
        if (!self._d->card(r.job.value(u"Query"_s)))
            return failure(u"Cartão inexistente."_s);
        QList<FakeRow> rows = self.readRows(r.job.value(u"Query"_s));
        rows.prepend({{u"Cartao"_s, r.job.value(u"Query"_s)}}); // a row without payload is skipped
        return FakeSoapReply::rows(rows);
    });

    server.setHandler(u"Kanban.Save"_s, [d](const FakeSoapRequest &r) {
        Card *c = d->card(r.job.value(u"Query"_s));
        if (!c)
            return failure(u"Cartão inexistente."_s);
        QXmlStreamReader xml(r.field(u"Values"_s));
        QList<std::pair<QString, QString>> changes;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != "field"_L1)
                continue;
            const QString bind = xml.attributes().value(u"id"_s).toString();
            const QString stamp = xml.attributes().value(u"stamp"_s).toString();
            if (!c->stamps.contains(bind))
                return failure(u"Campo desconhecido: "_s + bind);
            if (QString::number(c->stamps.value(bind)) != stamp)
                return failure(u"O cartão foi alterado por outro utilizador. Atualize antes de gravar."_s);
            changes.append({bind, xml.readElementText()});
        }
        if (xml.hasError())
            return failure(u"Documento de campos inválido."_s);
        for (const auto &[bind, value] : changes) {
            c->values.insert(bind, value);
            c->stamps.insert(bind, ++d->nextStamp);
        }
        d->log(*c, u"Campos gravados"_s);
        return d->confirmation();
    });

    server.setHandler(u"Kanban.Wait"_s, [d](const FakeSoapRequest &r) {
        Card *c = d->card(r.job.value(u"Query"_s));
        if (!c)
            return failure(u"Cartão inexistente."_s);
        c->values.insert(u"Wait"_s, r.field(u"Wait"_s) == "1"_L1 ? u"Yes"_s : u"No"_s);
        d->log(*c, r.field(u"Wait"_s) == "1"_L1 ? u"Posto em espera"_s : u"Retirado da espera"_s);
        return d->confirmation();
    });

    const auto tab = [d](QList<Row> Card::*rows) {
        return [d, rows](const FakeSoapRequest &r) {
            Card *c = d->card(r.job.value(u"Query"_s));
            return c ? FakeSoapReply::rows((*c).*rows) : failure(u"Cartão inexistente."_s);
        };
    };
    server.setHandler(u"Kanban.Permissions"_s, [d](const FakeSoapRequest &r) {
        const QString id = r.job.value(u"Query"_s);
        if (!d->card(id))
            return failure(u"Cartão inexistente."_s);
        return FakeSoapReply::rows({d->rightsRow(id, r.field(u"User"_s))});
    });
    server.setHandler(u"Kanban.Permissions.Update"_s, [d](const FakeSoapRequest &r) {
        const QString id = r.job.value(u"Query"_s);
        if (!d->card(id))
            return failure(u"Cartão inexistente."_s);
        const QString user = r.field(u"User"_s);
        const QString permission = r.field(u"Permission"_s);
        const QString value = r.field(u"Value"_s);
        if (value != "0"_L1 && value != "1"_L1)
            return failure(u"Valor inválido."_s);
        Rights &rights = d->rightsOf(id, user);
        bool known = false;
        for (const auto &[column, code] : permissionColumns()) {
            const bool hit = permission == "todos"_L1 || permission == "ver"_L1 || permission == code;
            if (!hit)
                continue;
            known = true;
            // "ver": the view rights only; every other right off.
            if (permission == "ver"_L1)
                rights.insert(column, column.endsWith(".View"_L1) ? value : u"0"_s);
            else
                rights.insert(column, value);
        }
        if (!known)
            return failure(u"Permissão desconhecida."_s);
        return FakeSoapReply::rows(
            {d->rightsRow(id, user, {{u"Confirmado"_s, u"1"_s}, {u"Permission"_s, permission}, {u"Value"_s, value}})});
    });
    server.setHandler(u"Kanban.Permissions.States"_s, [d](const FakeSoapRequest &r) {
        return d->card(r.job.value(u"Query"_s)) ? FakeSoapReply::rows(d->states) : failure(u"Cartão inexistente."_s);
    });
    const auto stateWrite = [d](bool copy) {
        return [d, copy](const FakeSoapRequest &r) {
            const QString id = r.job.value(u"Query"_s);
            if (!d->card(id))
                return failure(u"Cartão inexistente."_s);
            const QString user = r.field(u"User"_s);
            const QString state = r.field(u"State"_s);
            Rights &rights = d->rightsOf(id, user);
            if (copy) {
                // A state copies its saved rights; one never saved gives rights to manage the card
                // (GESTOR) or to read it.
                Rights from = viewOnly();
                if (d->savedStates.contains(state))
                    from = d->savedStates.value(state);
                else if (state == "GESTOR"_L1)
                    for (auto it = from.begin(); it != from.end(); ++it)
                        *it = u"1"_s;
                rights = from;
            } else {
                d->savedStates.insert(state, rights);
            }
            return FakeSoapReply::rows({d->rightsRow(id, user, {{u"Confirmado"_s, u"true"_s}, {u"State"_s, state}})});
        };
    };
    server.setHandler(u"Kanban.Permissions.State.Copy"_s, stateWrite(true));
    server.setHandler(u"Kanban.Permissions.State.Save"_s, stateWrite(false));
    // The writes of the card's tabs: each applied, logged and confirmed, then seen in the re-read.
    const auto cardWrite = [d](std::function<QString(Data &, Card &, const FakeSoapRequest &)> apply) {
        return [d, apply](const FakeSoapRequest &r) {
            Card *c = d->card(r.job.value(u"Query"_s));
            if (!c)
                return failure(u"Cartão inexistente."_s);
            const QString refused = apply(*d, *c, r);
            return refused.isEmpty() ? d->confirmation() : failure(refused);
        };
    };
    const auto today = [] { return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_s); };
    server.setHandler(
        u"Kanban.User.Add"_s, cardWrite([today](Data &data, Card &c, const FakeSoapRequest &r) {
            const QString user = r.field(u"User"_s);
            for (const Row &row : std::as_const(c.users))
                if (cell(row, u"UserID"_s) == user)
                    return u"O utilizador já está no cartão."_s;
            c.users.append({{u"UserID"_s, user}, {u"Data_Criacao"_s, today().left(10)}, {u"Views"_s, u"0"_s}});
            data.log(c, u"Utilizador adicionado: "_s + user +
                            (r.field(u"CoOwner"_s) == "1"_L1 ? u" (coproprietário)"_s : QString()));
            return QString();
        }));
    server.setHandler(u"Kanban.User.Delete"_s, cardWrite([](Data &data, Card &c, const FakeSoapRequest &r) {
                          const QString user = r.field(u"User"_s);
                          const auto removed =
                              c.users.removeIf([&user](const Row &row) { return cell(row, u"UserID"_s) == user; });
                          if (!removed)
                              return u"Utilizador inexistente."_s;
                          data.log(c, u"Utilizador removido: "_s + user);
                          return QString();
                      }));
    server.setHandler(u"Kanban.Note.Add"_s, cardWrite([today](Data &data, Card &c, const FakeSoapRequest &r) {
                          c.notes.append({{u"IDMessage"_s, QString::number(++data.nextRef)},
                                          {u"From"_s, u"demo"_s},
                                          {u"To"_s, r.field(u"To"_s)},
                                          {u"Message"_s, r.field(u"Message"_s)},
                                          {u"Data"_s, today()}});
                          data.log(c, u"Nota adicionada"_s);
                          return QString();
                      }));
    server.setHandler(u"Kanban.Note.React"_s, cardWrite([](Data &, Card &c, const FakeSoapRequest &r) {
                          for (Row &row : c.notes) {
                              if (cell(row, u"IDMessage"_s) != r.field(u"IDMessage"_s))
                                  continue;
                              row.removeIf([](const QPair<QString, QString> &f) {
                                  return f.first == "Like"_L1 || f.first == "Dislike"_L1;
                              });
                              row.append({u"Like"_s, r.field(u"Like"_s)});
                              row.append({u"Dislike"_s, r.field(u"Dislike"_s)});
                              return QString();
                          }
                          return u"Nota inexistente."_s;
                      }));
    server.setHandler(u"Kanban.Link.Add"_s, cardWrite([today](Data &data, Card &c, const FakeSoapRequest &r) {
                          c.links.append({{u"Link"_s, QString::number(++data.nextRef)},
                                          {u"URL"_s, r.field(u"URL"_s)},
                                          {u"Observacao"_s, r.field(u"Observacao"_s)},
                                          {u"Data"_s, today().left(10)}});
                          data.log(c, u"Link adicionado"_s);
                          return QString();
                      }));
    server.setHandler(u"Kanban.Link.Delete"_s, cardWrite([](Data &data, Card &c, const FakeSoapRequest &r) {
                          const QString link = r.field(u"Link"_s);
                          if (!c.links.removeIf([&link](const Row &row) { return cell(row, u"Link"_s) == link; }))
                              return u"Link inexistente."_s;
                          data.log(c, u"Link eliminado"_s);
                          return QString();
                      }));
    server.setHandler(u"Kanban.Users"_s, tab(&Card::users));
    server.setHandler(u"Kanban.Notes"_s, tab(&Card::notes));
    // Files are answered with their address on this server (HL), where their bytes are served.
    const auto fileAddress = [](const QString &ref, const QString &name) -> QString {
        return u"kanban/ficheiros/"_s + ref + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(name));
    };
    server.setStaticFile(u"/"_s + fileAddress(u"7"_s, u"briefing.pdf"_s), "%PDF-1.4\n% briefing\n", "application/pdf");
    server.setHandler(u"Kanban.Files"_s, [d, srv, fileAddress](const FakeSoapRequest &r) {
        Card *c = d->card(r.job.value(u"Query"_s));
        if (!c)
            return failure(u"Cartão inexistente."_s);
        QList<Row> rows = c->files;
        for (Row &row : rows)
            row.append(
                {u"HL"_s, srv->baseUrl() + fileAddress(cell(row, u"Ficheiro"_s), cell(row, u"Nome_Ficheiro"_s))});
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(
        u"Kanban.File.Add"_s, cardWrite([srv, fileAddress, today](Data &data, Card &c, const FakeSoapRequest &r) {
            const QString name = r.field(u"Nome_Ficheiro"_s);
            const auto bytes = QByteArray::fromBase64Encoding(r.field(u"Conteudo"_s).toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
            if (name.isEmpty() || !bytes || bytes.decoded.isEmpty())
                return u"Ficheiro inválido."_s;
            const QString ref = QString::number(++data.nextRef);
            c.files.append({{u"Ficheiro"_s, ref},
                            {u"Nome_Ficheiro"_s, name},
                            {u"Nome"_s, r.field(u"Descricao"_s)},
                            {u"Data"_s, today().left(10)}});
            srv->setStaticFile(u"/"_s + fileAddress(ref, name), bytes.decoded, r.field(u"Tipo"_s).toLatin1());
            data.log(c, u"Ficheiro adicionado: "_s + name);
            return QString();
        }));
    server.setHandler(u"Kanban.File.Delete"_s, cardWrite([](Data &data, Card &c, const FakeSoapRequest &r) {
                          const QString file = r.field(u"Ficheiro"_s);
                          if (!c.files.removeIf([&file](const Row &row) { return cell(row, u"Ficheiro"_s) == file; }))
                              return u"Ficheiro inexistente."_s;
                          data.log(c, u"Ficheiro eliminado"_s);
                          return QString();
                      }));
    server.setHandler(
        u"Kanban.Maps.Save"_s, cardWrite([](Data &data, Card &c, const FakeSoapRequest &r) {
            c.maps = {{{u"Morada"_s, r.field(u"Morada"_s)}, {u"X"_s, r.field(u"X"_s)}, {u"Y"_s, r.field(u"Y"_s)}}};
            data.log(c, u"Morada alterada"_s);
            return QString();
        }));
    server.setHandler(u"Kanban.History"_s, tab(&Card::history));
    server.setHandler(u"Kanban.Maps"_s, tab(&Card::maps));
    server.setHandler(u"Kanban.Links"_s, tab(&Card::links));
}

QList<FakeKanbanBackoffice::Row> FakeKanbanBackoffice::readRows(const QString &cardId) const
{
    QList<Row> rows;
    Card *c = _d->card(cardId);
    if (!c)
        return rows;
    for (const FieldDef &f : fieldSet(_d->templateOf(*c))) {
        QJsonObject payload{{u"bind"_s, f.bind}, {u"label"_s, f.bind}};
        if (!f.type.isEmpty())
            payload.insert(u"type"_s, f.type);
        payload.insert(u"value"_s, c->values.value(f.bind));
        if (!f.options.isEmpty())
            payload.insert(u"options"_s, f.options);
        if (!f.readOnlyKey.isEmpty())
            payload.insert(f.readOnlyKey, f.readOnly);
        if (!f.required.isEmpty())
            payload.insert(u"required"_s, f.required);
        if (f.object)
            payload.insert(u"object"_s, u"true"_s);
        rows.append({{u"Descricao"_s, f.label},
                     {u"Stamp"_s, QString::number(c->stamps.value(f.bind))},
                     {u"Payload"_s, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}});
    }
    return rows;
}

QStringList FakeKanbanBackoffice::columns(const QString &templateCode) const
{
    QStringList out;
    for (const Column &c : std::as_const(_d->columns))
        if (c.templ == templateCode)
            out.append(c.id + u':' + c.title);
    return out;
}

QStringList FakeKanbanBackoffice::cardsIn(const QString &columnId) const
{
    QStringList out;
    for (const Card &c : std::as_const(_d->cards))
        if (c.column == columnId)
            out.append(c.id);
    return out;
}

int FakeKanbanBackoffice::cardCount() const
{
    return int(_d->cards.size());
}

int FakeKanbanBackoffice::openCardCount() const
{
    int count = 0;
    for (const auto &card : std::as_const(_d->cards))
        if (const auto *column = _d->column(card.column); column && !column->done)
            ++count;
    return count;
}

QString FakeKanbanBackoffice::columnOf(const QString &cardId) const
{
    const Card *c = _d->card(cardId);
    return c ? c->column : QString();
}

QString FakeKanbanBackoffice::value(const QString &cardId, const QString &bind) const
{
    const Card *c = _d->card(cardId);
    return c ? c->values.value(bind) : QString();
}

void FakeKanbanBackoffice::setValue(const QString &cardId, const QString &bind, const QString &value) const
{
    if (Card *c = _d->card(cardId))
        c->values.insert(bind, value);
}

QString FakeKanbanBackoffice::stamp(const QString &cardId, const QString &bind) const
{
    const Card *c = _d->card(cardId);
    return c ? QString::number(c->stamps.value(bind)) : QString();
}

QString FakeKanbanBackoffice::columnColor(const QString &columnId) const
{
    const Column *c = _d->column(columnId);
    return c ? c->color : QString();
}

void FakeKanbanBackoffice::setLookup(QList<Row> rows) const
{
    _d->lookup = std::move(rows);
}

void FakeKanbanBackoffice::setConfirmWrites(bool on) const
{
    _d->confirm = on;
}

QString FakeKanbanBackoffice::permission(const QString &cardId, const QString &userId, const QString &column) const
{
    return _d->rightsOf(cardId, userId).value(column);
}

void FakeKanbanBackoffice::setStrictQuery(bool on) const
{
    _d->strict = on;
}
