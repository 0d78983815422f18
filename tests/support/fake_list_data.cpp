/*
 * Builds fixed demo rows for customers, categories and articles by arithmetic on a counter, so
 * each run yields the same data, and answers list requests from them. Installing the handlers
 * generates the lists once; a request then passes the session check, is filtered if it asks for
 * articles, and is cut to one page. The article and category handlers keep their own copies of the
 * rows and never change them, while customer rows are handed to a separate book.
 */
#include "fake_list_data.h"

#include "fake_backoffice.h"
#include "fake_customer_book.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace FakeListData {

QString field(const Row &row, const QString &key)
{
    for (const auto &f : row)
        if (f.first == key)
            return f.second;
    return {};
}

namespace {

const QStringList kFirst{u"Ana"_s,   u"Bruno"_s, u"Carla"_s, u"Duarte"_s, u"Élia"_s,  u"Fábio"_s,
                         u"Graça"_s, u"Hugo"_s,  u"Inês"_s,  u"João"_s,   u"Luísa"_s, u"Miguel"_s};
const QStringList kLast{u"Silva"_s,  u"Santos"_s, u"Ferreira"_s, u"Pereira"_s, u"Oliveira"_s,
                        u"Costa"_s,  u"Rodrigues"_s, u"Martins"_s, u"Sousa"_s, u"Gonçalves"_s, u"Abcde"_s};
const QStringList kTowns{u"Lisboa"_s, u"Porto"_s, u"Braga"_s, u"Coimbra"_s, u"Faro"_s, u"Madrid"_s};
// Customers of home and abroad, and one code without a flag (XK).
const QStringList kCountries{u"PT"_s, u"PT"_s, u"BR"_s, u"ES"_s, u"GB"_s, u"AO"_s, u"FR"_s, u"PT"_s, u"XK"_s};
const QStringList kColours{u""_s, u"blue"_s, u"red"_s, u"green"_s, u"yellow"_s, u"black"_s, u""_s};
const QStringList kDays{u"0"_s, u"30"_s, u"60"_s, u"90"_s, u"120"_s, u"45"_s};

QString requestField(const FakeSoapRequest &request, const QString &key)
{
    for (const auto &f : request.fields)
        if (f.first == key)
            return f.second;
    return {};
}

// One key containing the text is enough, whatever the case. An empty text matches every row, so a
// query without text lists everything.
bool matches(const Row &row, const QString &text, const QStringList &keys)
{
    if (text.isEmpty())
        return true;
    for (const QString &key : keys)
        if (field(row, key).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QList<Row> customers()
{
    QList<Row> rows;
    for (int i = 1; i <= 300; ++i) {
        // Dividing by 3 makes last names change more slowly than first names. The pairs repeat
        // after 132 rows: customers 1 and 133 are both Bruno Silva, so a name does not identify a
        // row.
        const QString name = kFirst.at(i % kFirst.size()) + u' ' + kLast.at((i / 3) % kLast.size());
        const int town = i % kTowns.size();
        // The document flags overlap by divisibility: a multiple of 8 is also a multiple of 4, so
        // each row with Documento_Divida also has Documento_Fechado, and customer 24 has all
        // three.
        rows.append({{u"Entidade"_s, QString::number(i)},
                     {u"Codigo"_s, u"C%1"_s.arg(i, 4, 10, QChar(u'0'))},
                     {u"Nome"_s, name},
                     {u"Descricao"_s, name},
                     {u"Contribuinte"_s, QString::number(500000000 + i * 7919)},
                     {u"Pais"_s, kCountries.at(i % kCountries.size())},
                     {u"Morada1"_s, u"Rua %1"_s.arg(kLast.at(i % kLast.size()))},
                     {u"Numero"_s, QString::number(i % 90 + 1)},
                     {u"Codigo_Postal"_s, u"%1-%2"_s.arg(1000 + i * 7 % 8000).arg(i % 999, 3, 10, QChar(u'0'))},
                     {u"Localidade"_s, kTowns.at(town)},
                     {u"Cor"_s, kColours.at(i % kColours.size())},
                     {u"Documento_Aberto"_s, i % 3 == 0 ? u"1"_s : u"0"_s},
                     {u"Documento_Fechado"_s, i % 4 == 0 ? u"1"_s : u"0"_s},
                     {u"Documento_Divida"_s, i % 8 == 0 ? u"1"_s : u"0"_s},
                     {u"Dias"_s, kDays.at(i % kDays.size())}});
    }
    return rows;
}

QList<Row> categories()
{
    const QStringList names{u"Bebidas"_s, u"Cafetaria"_s, u"Padaria"_s, u"Mercearia"_s,
                            u"Limpeza"_s, u"Frutas"_s,    u"Laticínios"_s, u"Serviços"_s};
    QList<Row> rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append({{u"Codigo"_s, u"CAT%1"_s.arg(i + 1)},
                     {u"Descricao"_s, names.at(i)},
                     {u"Pai"_s, i < 2 ? QString() : u"CAT1"_s},
                     {u"Ordem"_s, QString::number(i + 1)},
                     {u"Activo"_s, i == 7 ? u"0"_s : u"1"_s}});
    return rows;
}

QList<Row> articles()
{
    const QList<Row> cats = categories();
    QList<Row> rows;
    for (int i = 1; i <= 200; ++i) {
        const Row &cat = cats.at(i % cats.size());
        // Kept in whole cents, from 50 to 5049, and then written with a decimal comma: article 1
        // gives 187, shown as 1,87, and article 40 wraps round to 530, shown as 5,30.
        const int cents = 50 + (i * 137) % 5000;
        rows.append({{u"Referencia"_s, u"ART%1"_s.arg(i, 4, 10, QChar(u'0'))},
                     {u"Descricao"_s, u"%1 %2"_s.arg(field(cat, u"Descricao"_s)).arg(i)},
                     {u"Categoria"_s, field(cat, u"Codigo"_s)},
                     {u"Preco_Venda"_s, u"%1,%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'))},
                     {u"Activo"_s, i % 10 == 0 ? u"0"_s : u"1"_s}});
    }
    return rows;
}

QList<Row> page(const QList<Row> &rows, int pageIndex, int pageSize)
{
    // The index counts from zero and is widened before the multiplication, so a large page cannot
    // overflow int. With 120 rows and pages of 50, index 2 gives the last 20 and index 3 gives
    // none.
    QList<Row> out = rows.mid(qsizetype(pageIndex) * pageSize, pageSize);
    // An empty page has no row to carry the total, so it reports none. The append touches only the
    // copy.
    if (!out.isEmpty())
        out.first().append({u"Total"_s, QString::number(rows.size())});
    return out;
}

void setCheckedHandler(FakeBackoffice &server, const QString &action, SessionCheck sessionValid,
                       FakeSoapHandler answer)
{
    // Both callables are captured by value, since the handler outlives this call. An empty check
    // lets every request through; a refused request never reaches the answer.
    server.setHandler(action, [sessionValid, answer](const FakeSoapRequest &request) {
        if (sessionValid && !sessionValid(request.job.value(u"Session"_s)))
            return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s},
                                         {u"Erro_Texto"_s, u"A sessão terminou."_s},
                                         {u"Codigo_Erro"_s, u"SESSION_INVALID"_s}}});
        return answer(request);
    });
}

void install(FakeBackoffice &server, SessionCheck sessionValid)
{
    // Every action first checks the session, as the server does.
    const auto handler = [&server, sessionValid](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    // Highest entity numbers first, as the server lists them.
    QList<Row> byNumber = customers();
    std::reverse(byNumber.begin(), byNumber.end());
    installCustomerRecords(server, CustomerBook(byNumber), sessionValid);

    const QList<Row> allArticles = articles();
    handler(u"Catalog.Query"_s, [allArticles](const FakeSoapRequest &request) {
        const QString text = request.job.value(u"Query"_s).trimmed();
        const QString category = requestField(request, u"Categoria"_s).trimmed();
        const int limit = requestField(request, u"Limite"_s).toInt();
        QList<Row> found;
        // Filtering comes before paging, so Total counts the matches rather than all 200 articles:
        // category CAT2 alone gives 25. Inactive articles stay in the result.
        for (const Row &row : allArticles)
            if (matches(row, text, {u"Referencia"_s, u"Descricao"_s})
                && (category.isEmpty() || field(row, u"Categoria"_s) == category))
                found.append(row);
        // A missing, unreadable or non-positive Limite falls back to kPageSize, and a missing Page
        // reads as 0, the first page.
        return FakeSoapReply::rows(page(found, request.job.value(u"Page"_s).toInt(), limit > 0 ? limit : kPageSize));
    });
    const QList<Row> allCategories = categories();
    handler(u"Category.Query"_s, [allCategories](const FakeSoapRequest &request) {
        return FakeSoapReply::rows(page(allCategories, request.job.value(u"Page"_s).toInt()));
    });
}

} // namespace FakeListData
