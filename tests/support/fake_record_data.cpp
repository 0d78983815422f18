/*
 * Answers the record requests of a fake back office: documents, articles, categories, price rules
 * and stock movements, plus fixed lookup lists. installRecords registers a handler for each action
 * behind the session check. The handlers share one Data object with the RecordBook, so rows a test
 * sets are served at once and the client's writes can be read back through the book. Updates of an
 * article must carry the stamp of the section they change, while document and category writes are
 * not checked for one. A request that cannot be met gets an empty reply, a row with Saved 0 or a
 * fault, depending on the action.
 */
#include "fake_record_data.h"

#include "fake_backoffice.h"
#include "fake_stock_movements.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace FakeListData {

// The state behind a RecordBook. Handlers hold it by shared pointer, so it lives as long as the
// server keeps them, even after the test's book is gone.
struct RecordBook::Data
{
    QList<Row> documents;
    QList<Row> articles;
    QList<Row> categories;
    // The Extended section of each article by reference: its stamp (Data), record code
    // (Extenso_Codigo), Activo and its own fields.
    QHash<QString, Row> extensions;
    // The price rules of each article by reference.
    QHash<QString, QList<Row>> prices;
    // Price writes are still checked and answered OK, but not stored.
    bool dropPriceWrites = false;
    // Category writes are stored, but the reply leaves out Saved.
    bool categoryUnconfirmed = false;
    // Follows 1000, the highest number in demoDocuments. setDocuments does not move it, so rows
    // set by a test should stay clear of the numbers from here up.
    int nextDocument = 1001;
    int stamp = 1;
};

namespace {

// A row is an ordered list of pairs: a known key keeps its place and gets the new value, an
// unknown one goes to the end.
void setField(Row &row, const QString &key, const QString &value)
{
    for (auto &entry : row)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    row.append({key, value});
}

// Makes stamps that differ from one write to the next: the counter becomes the minute, so the
// first is 09:01:00 and the second 09:02:00. The minute wraps at 60, so a stamp comes round again
// after 60 writes. Articles, their Extended sections and price rules draw on the same counter.
QString nextStamp(RecordBook::Data &d)
{
    return u"2026-12-15T09:%1:00"_s.arg(d.stamp++ % 60, 2, 10, QChar(u'0'));
}

Row documentRow(const QString &number, const QString &type, const QString &date, const QString &customer,
                const QString &name, const QString &total, const QString &state)
{
    return {{u"Documento"_s, number},    {u"Tipo_Documento"_s, type}, {u"Serie"_s, u"A"_s},
            {u"Data_Documento"_s, date}, {u"Entidade"_s, customer},   {u"Nome"_s, name},
            {u"Valor"_s, total},         {u"Moeda"_s, u"EUR"_s},      {u"Estado"_s, state}};
}

const QStringList &extendedKeys()
{
    static const QStringList keys{
        u"Preco_Ultima_Compra"_s, u"Margem"_s,          u"Desconto_Maximo"_s,  u"Valor_Tara"_s,
        u"Preco_Minimo_Venda"_s,  u"Preco_Maximo_Venda"_s, u"Existencias"_s,   u"Maximo_Existencias"_s,
        u"Minimo_Existencias"_s,  u"Stock_Maximo"_s,    u"Ponto_Encomenda"_s,  u"Stock_Minimo"_s,
        u"Factor_Saida"_s,        u"Caixa_Saida"_s,     u"Factor_Entrada"_s,   u"Caixa_Entrada"_s,
        u"Tara"_s,                u"Densidade"_s,       u"Cor"_s,              u"Marca_Modelo"_s,
        u"Conteudo"_s,            u"Tipo_Produto"_s,    u"Area"_s,             u"Area_Unidade"_s,
        u"Altura"_s,              u"Comprimento"_s,     u"Largura"_s,          u"Peso"_s,
        u"Peso_Liquido"_s,        u"Peso_Bruto"_s,      u"Peso_Unidade"_s,     u"Volume"_s,
        u"Volume_Unidade"_s,      u"Pais_Fabricacao"_s, u"Fabricante"_s,       u"Distribuidor"_s,
        u"Prateleira"_s,          u"CEST"_s,            u"Mono"_s,             u"Estoque"_s};
    return keys;
}

// Fields that steer a save rather than belong to the article. They are left out of the section
// check and are not copied into the stored row; the new stamp is written separately.
const QStringList &controlKeys()
{
    static const QStringList keys{u"Referencia"_s, u"Section"_s,        u"Create"_s, u"Data"_s,
                                  u"Data_Extenso"_s, u"Extenso_Codigo"_s, u"Extenso"_s};
    return keys;
}

// The Extended record of an article, made on first use as the server keeps one per article.
Row &extensionOf(RecordBook::Data &d, const QString &reference)
{
    auto found = d.extensions.find(reference);
    if (found == d.extensions.end())
        found = d.extensions.insert(reference, {{u"Referencia"_s, reference},
                                                {u"Data"_s, u"2026-12-01T08:30:00"_s},
                                                {u"Extenso_Codigo"_s, u"X-"_s + reference},
                                                {u"Activo"_s, u"1"_s},
                                                {u"Pais_Fabricacao"_s, u"PT"_s}});
    // Refers into the hash, so it holds only until another article's record is inserted.
    return *found;
}

// Returns a pointer into the stored list, for changing the article in place, or null if the
// reference is unknown. It must be fetched again after a row is added, since the list may move its
// rows. The comparison is exact, so callers trim the reference first where they want that.
Row *articleOf(RecordBook::Data &d, const QString &reference)
{
    for (Row &row : d.articles)
        if (field(row, u"Referencia"_s) == reference)
            return &row;
    return nullptr;
}

// A save that does not confirm: the client must reload before it repeats.
FakeSoapReply unconfirmed(const QString &reference, const QString &section)
{
    return FakeSoapReply::rows({{{u"Saved"_s, u"0"_s}, {u"Referencia"_s, reference}, {u"Section"_s, section}}});
}

// A template because the handler passed in is a local lambda of installRecords, the one that adds
// the session check to each action.
template <typename Handler> void installCatalogue(std::shared_ptr<RecordBook::Data> d, const Handler &handler)
{
    handler(u"Catalog.Query"_s, [d](const FakeSoapRequest &request) {
        const QString text = request.job.value(u"Query"_s).trimmed();
        const QString category = request.field(u"Categoria"_s).trimmed();
        const int limit = request.field(u"Limite"_s).toInt();
        QList<Row> found;
        for (const Row &row : std::as_const(d->articles)) {
            // The text may stand anywhere in the reference or the description, in either case,
            // while the category must match exactly. An empty text or category does not narrow the
            // list.
            const bool hit = text.isEmpty() || field(row, u"Referencia"_s).contains(text, Qt::CaseInsensitive) ||
                             field(row, u"Descricao"_s).contains(text, Qt::CaseInsensitive);
            if (hit && (category.isEmpty() || field(row, u"Categoria"_s) == category))
                found.append(row);
        }
        // A missing or unreadable Limite converts to 0 and, like a negative one, falls back to
        // kPageSize.
        return FakeSoapReply::rows(page(found, request.job.value(u"Page"_s).toInt(), limit > 0 ? limit : kPageSize));
    });
    handler(u"Category.Query"_s, [d](const FakeSoapRequest &request) {
        const int limit = request.field(u"Limite"_s).toInt();
        return FakeSoapReply::rows(
            page(d->categories, request.job.value(u"Page"_s).toInt(), limit > 0 ? limit : kPageSize));
    });
    // The Base row, then the Extended row in a numbered element, as the server sends them.
    // The article form names the article in a Referencia field; the document form's line edit
    // reads it by the query text alone. Both are answered.
    handler(u"Catalog.Read"_s, [d](const FakeSoapRequest &request) {
        QString reference = request.field(u"Referencia"_s);
        // The test is whether the field was sent, not whether it is filled: an empty Referencia is
        // looked up as it is and does not fall back to the query text.
        if (!request.hasField(u"Referencia"_s))
            reference = request.job.value(u"Query"_s).trimmed();
        const Row *article = articleOf(*d, reference);
        if (!article)
            return FakeSoapReply::rows({});
        // A copy, so the stamp filled in below for an article without one goes out in the reply
        // and is not stored. Catalog.Save assumes the same value for such an article, so the two
        // must stay equal.
        Row row = *article;
        if (field(row, u"Data"_s).isEmpty())
            setField(row, u"Data"_s, u"2026-12-01T08:00:00"_s);
        // A service article has no Extended section: it gets the Base row alone, and Catalog.Save
        // refuses an Extended save for it.
        if (field(row, u"Servico"_s) == u"1"_s)
            return FakeSoapReply::rows({row});
        return FakeSoapReply::xml(FakeSoapReply::rowsXmlOf({row}, u"Empresa"_s) +
                                  FakeSoapReply::rowsXmlOf({extensionOf(*d, reference)}, u"Empresa1"_s));
    });
    // One section per save, guarded by its stamp: a stale stamp or a field of the other
    // section changes nothing and is not confirmed.
    handler(u"Catalog.Save"_s, [d](const FakeSoapRequest &request) {
        const QString reference = request.field(u"Referencia"_s).trimmed();
        const QString section = request.field(u"Section"_s);
        const bool extended = section == u"Extended"_s;
        const bool create = request.field(u"Create"_s) == u"1"_s;
        // The section must be exactly Base or Extended, and a new article can be created through
        // Base only.
        if (reference.isEmpty() || (!extended && section != u"Base"_s) || (create && extended))
            return unconfirmed(reference, section);
        // Checked for the whole request before anything is written, so a save is not half applied.
        // Margem in a Base save is refused, and so is Descricao in an Extended one.
        for (const auto &entry : request.fields)
            if (!controlKeys().contains(entry.first) && extendedKeys().contains(entry.first) != extended)
                return unconfirmed(reference, section);
        Row *article = articleOf(*d, reference);
        // Refuses both mismatches at once: creating a reference that exists (true and true) and
        // changing one that does not (false and false).
        if (create == (article != nullptr))
            return unconfirmed(reference, section);
        if (create) {
            d->articles.prepend({{u"Referencia"_s, reference}});
            // Taken after the insertion, because the pointer found above was null and the new row
            // now stands first.
            article = &d->articles.first();
        } else if (!extended) {
            const QString stored = field(*article, u"Data"_s);
            if (request.field(u"Data"_s) != (stored.isEmpty() ? u"2026-12-01T08:00:00"_s : stored))
                return unconfirmed(reference, section);
        } else {
            // The Extended section has its own stamp and record code, and both must match. A Base
            // save therefore does not make a pending Extended save stale, nor the other way round.
            const Row &extension = extensionOf(*d, reference);
            if (request.field(u"Data_Extenso"_s) != field(extension, u"Data"_s) ||
                request.field(u"Extenso_Codigo"_s) != field(extension, u"Extenso_Codigo"_s) ||
                field(*article, u"Servico"_s) == u"1"_s)
                return unconfirmed(reference, section);
        }
        // Drawn once the checks have passed, so a refused save uses up no stamp.
        const QString stamp = nextStamp(*d);
        Row &target = extended ? extensionOf(*d, reference) : *article;
        for (const auto &entry : request.fields)
            if (!controlKeys().contains(entry.first))
                setField(target, entry.first, entry.second);
        // Both sections store their stamp as Data. The reply calls the Extended one Data_Extenso,
        // the name under which the client has to send it back with its next save.
        setField(target, u"Data"_s, stamp);
        const QString stampKey = extended ? u"Data_Extenso"_s : u"Data"_s;
        return FakeSoapReply::rows(
            {{{u"Saved"_s, u"1"_s}, {u"Referencia"_s, reference}, {u"Section"_s, section}, {stampKey, stamp}}});
    });
}

// A number as the server lists it: two decimals after a point ("10" -> "10.00").
QString twoDecimals(const QString &text)
{
    // An empty text counts as zero and gives "0.00". One decimal is padded, "0.5" to "0.50", and
    // longer ones are neither cut nor rounded: "1.234" stays.
    const QString value = text.trimmed().isEmpty() ? u"0"_s : text.trimmed();
    const qsizetype point = value.indexOf(u'.');
    if (point < 0)
        return value + u".00"_s;
    return value.left(point + 1) + value.mid(point + 1).leftJustified(2, u'0');
}

// What identifies a rule within an article: its type and start, such as "Q|10". A rule's start
// therefore cannot be changed by an update, which would look for the new key and not find it; it
// takes a delete and a create.
QString priceKey(const Row &row)
{
    return field(row, u"Tipo"_s).trimmed() + u"|"_s + field(row, u"Inicio"_s).trimmed();
}

template <typename Handler> void installPrices(std::shared_ptr<RecordBook::Data> d, const Handler &handler)
{
    // The description is derived from the type and not taken from the request; a type missing here
    // gets an empty one.
    static const QHash<QString, QString> names{{u"C"_s, u"Caixa fechada"_s}, {u"Q"_s, u"Quantidade"_s},
                                               {u"B"_s, u"Bloco"_s},         {u"P"_s, u"Promoção"_s},
                                               {u"H"_s, u"Happy hour"_s},    {u"S"_s, u"Saldo"_s}};
    handler(u"Catalog.Price.Query"_s, [d](const FakeSoapRequest &request) {
        return FakeSoapReply::rows(d->prices.value(request.field(u"Referencia"_s).trimmed()));
    });
    // One handler serves create, update and delete, and tells them apart by the action of the
    // request.
    const auto write = [d](const FakeSoapRequest &request) {
        const QString reference = request.field(u"Referencia"_s).trimmed();
        if (reference.isEmpty())
            return FakeSoapReply::fault(u"Referência em falta"_s);
        // Makes an empty list for a reference without rules. The article itself is not looked up,
        // so rules can be written for a reference that is not in the catalogue.
        QList<Row> &rules = d->prices[reference];
        const QString action = request.action();
        Row sent{{u"Tipo"_s, request.field(u"Tipo"_s).trimmed()}, {u"Inicio"_s, request.field(u"Inicio"_s).trimmed()}};
        qsizetype found = -1;
        for (qsizetype i = 0; i < rules.size(); ++i)
            if (priceKey(rules.at(i)) == priceKey(sent))
                found = i;
        // Create needs a free key, update and delete an existing one. With the starting rules of
        // CAFE, creating Q from 10 is a fault, and so is updating Q from 5.
        if (action == u"Catalog.Price.Create"_s ? found >= 0 : found < 0)
            return FakeSoapReply::fault(u"Preço inexistente ou repetido"_s);
        // Placed after the checks and before the first change, so faults still come as usual while
        // creates, updates and deletes alike are answered OK and dropped.
        if (d->dropPriceWrites)
            return FakeSoapReply::rows({{{u"Resultado"_s, u"OK"_s}}});
        if (action == u"Catalog.Price.Delete"_s) {
            rules.removeAt(found);
            return FakeSoapReply::rows({{{u"Resultado"_s, u"OK"_s}}});
        }
        // Built anew from the request, so an update replaces the whole rule: a price or discount
        // not sent becomes "0.00", and the other fields do not keep their old values.
        Row rule = sent;
        rule.append({u"Descricao"_s, names.value(field(sent, u"Tipo"_s))});
        rule.append({u"Fim"_s, request.field(u"Fim"_s).trimmed()});
        rule.append({u"Preco_Venda"_s, twoDecimals(request.field(u"Preco_Venda"_s))});
        rule.append({u"Desconto"_s, twoDecimals(request.field(u"Desconto"_s))});
        for (const QString &key : {u"Data_Inicio"_s, u"Data_Fim"_s, u"Dia"_s})
            rule.append({key, request.field(key).trimmed()});
        rule.append({u"Data"_s, nextStamp(*d)});
        // An updated rule keeps its place in the list; a new one goes to the end.
        if (found >= 0)
            rules[found] = rule;
        else
            rules.append(rule);
        return FakeSoapReply::rows({{{u"Resultado"_s, u"OK"_s}}});
    };
    for (const QString &action : {u"Catalog.Price.Create"_s, u"Catalog.Price.Update"_s, u"Catalog.Price.Delete"_s})
        handler(action, write);
}

} // namespace

RecordBook::RecordBook() : _d(std::make_shared<Data>())
{
    _d->documents = demoDocuments();
    _d->articles = FakeListData::articles();
    _d->categories = FakeListData::categories();
    // Lays out a quantity rule with the same fields, in the same order, as the price handler
    // stores them, so starting and written rules look alike to the client.
    const auto quantity = [](const QString &from, const QString &to, const QString &price) {
        return Row{{u"Tipo"_s, u"Q"_s},
                   {u"Inicio"_s, from},
                   {u"Descricao"_s, u"Quantidade"_s},
                   {u"Fim"_s, to},
                   {u"Preco_Venda"_s, price},
                   {u"Desconto"_s, u"0.00"_s},
                   {u"Data_Inicio"_s, QString()},
                   {u"Data_Fim"_s, QString()},
                   {u"Dia"_s, QString()},
                   {u"Data"_s, u"2026-12-01T08:00:00"_s}};
    };
    // Two bands that meet without overlapping: 1 to 9 at 0.90 and 10 to 50 at 0.80.
    _d->prices.insert(u"CAFE"_s, {quantity(u"1"_s, u"9"_s, u"0.90"_s), quantity(u"10"_s, u"50"_s, u"0.80"_s)});
}

QList<Row> RecordBook::documents() const
{
    // The caller gets a copy: later writes by the client do not show in it, so a test asks again
    // after each step.
    return _d->documents;
}

void RecordBook::setDocuments(const QList<Row> &rows)
{
    _d->documents = rows;
}

QList<Row> RecordBook::articles() const
{
    return _d->articles;
}

void RecordBook::setArticles(const QList<Row> &rows)
{
    // Replaces the articles alone. Extended records and price rules are kept by reference and
    // apply again to a new article with the same one.
    _d->articles = rows;
}

QList<Row> RecordBook::categories() const
{
    return _d->categories;
}

void RecordBook::setCategories(const QList<Row> &rows)
{
    _d->categories = rows;
}

QList<Row> RecordBook::prices(const QString &reference) const
{
    return _d->prices.value(reference);
}

void RecordBook::setPrices(const QString &reference, const QList<Row> &rows)
{
    // Replaces all rules of the article. Rows are stored as given, without the check for repeated
    // keys that Catalog.Price.Create makes.
    _d->prices.insert(reference, rows);
}

void RecordBook::setDropPriceWrites(bool drop)
{
    _d->dropPriceWrites = drop;
}

void RecordBook::setCategoryUnconfirmed(bool unconfirmed)
{
    _d->categoryUnconfirmed = unconfirmed;
}

QList<Row> RecordBook::demoDocuments()
{
    // Newest first, the order Document.Create keeps by putting new rows in front. Two rows share
    // the customer C0300, so a filter by customer has more than one to find.
    return {
        documentRow(u"1000"_s, u"FT"_s, u"2026-12-14"_s, u"C0300"_s, u"Padaria Lusitana, Lda"_s, u"184.50"_s,
                    u"Aberto"_s),
        documentRow(u"999"_s, u"FR"_s, u"2026-12-12"_s, u"C0299"_s, u"Café Central"_s, u"23.40"_s, u"Fechado"_s),
        documentRow(u"998"_s, u"OR"_s, u"2026-12-10"_s, u"C0298"_s, u"Mercearia Avenida"_s, u"612.00"_s, u"Aberto"_s),
        documentRow(u"997"_s, u"GT"_s, u"2026-12-09"_s, u"C0300"_s, u"Padaria Lusitana, Lda"_s, u"0.00"_s,
                    u"Fechado"_s),
        documentRow(u"996"_s, u"FT"_s, u"2026-12-02"_s, u"C0297"_s, u"Restaurante O Forno"_s, u"1290.75"_s,
                    u"Fechado"_s),
    };
}

void installRecords(FakeBackoffice &server, RecordBook book, SessionCheck sessionValid)
{
    // The handlers below capture this pointer and not the book, which is a parameter and ends with
    // this call.
    auto d = book._d;
    // Captures by reference, which holds because it is called during installation only; what the
    // server keeps is the answer passed in.
    const auto handler = [&](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    handler(u"Document.Query"_s, [d](const FakeSoapRequest &request) {
        const QString text = request.job.value(u"Query"_s).trimmed();
        const QString customer = request.field(u"Entidade"_s).trimmed();
        QList<Row> found;
        for (const Row &row : std::as_const(d->documents)) {
            // An empty text matches from the start; otherwise one field containing it is enough.
            // "lusitana" finds documents 1000 and 997 by the customer's name. The customer filter
            // must match exactly on top of that.
            bool hit = text.isEmpty();
            for (const auto &entry : row)
                hit = hit || entry.second.contains(text, Qt::CaseInsensitive);
            if (hit && (customer.isEmpty() || field(row, u"Entidade"_s) == customer))
                found.append(row);
        }
        return FakeSoapReply::rows(page(found, request.job.value(u"Page"_s).toInt()));
    });
    handler(u"Document.Read"_s, [d](const FakeSoapRequest &request) {
        for (const Row &row : std::as_const(d->documents))
            if (field(row, u"Documento"_s) == request.job.value(u"Query"_s).trimmed())
                return FakeSoapReply::rows({row});
        return FakeSoapReply::rows({});
    });
    handler(u"Document.Create"_s, [d](const FakeSoapRequest &request) {
        // The server gives the number, so a Documento sent by the client is passed over below and
        // the reply tells the client which one it got.
        const QString number = QString::number(d->nextDocument++);
        Row row{{u"Documento"_s, number}};
        for (const auto &entry : request.fields)
            if (entry.first != u"Documento"_s)
                row.append(entry);
        d->documents.prepend(row);
        return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Gravado"_s, u"1"_s}}});
    });
    handler(u"Document.Update"_s, [d](const FakeSoapRequest &request) {
        const QString number = request.job.value(u"Query"_s).trimmed();
        for (Row &row : d->documents)
            if (field(row, u"Documento"_s) == number) {
                // Merges into the stored row: fields not sent keep their values, unlike a price
                // update, which replaces the whole rule.
                for (const auto &entry : request.fields)
                    setField(row, entry.first, entry.second);
                return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Gravado"_s, u"1"_s}}});
            }
        return FakeSoapReply::rows({});
    });
    installCatalogue(d, handler);
    const auto categoryWrite = [d](const FakeSoapRequest &request) {
        // Requests name the category Categoria while the stored row calls it Codigo, so the code
        // is matched across the two names and left out when the fields are copied.
        QString code = request.field(u"Categoria"_s).trimmed();
        if (code.isEmpty())
            return FakeSoapReply::rows({});
        Row *found = nullptr;
        for (Row &row : d->categories)
            if (field(row, u"Codigo"_s) == code)
                found = &row;
        if (request.action() == u"Category.Create"_s) {
            // An existing code on create, like an unknown one on update, is answered with no rows
            // and changes nothing.
            if (found)
                return FakeSoapReply::rows({});
            d->categories.append({{u"Codigo"_s, code}});
            // Fetched after the append, since adding a row may move the others.
            found = &d->categories.last();
        } else if (!found) {
            return FakeSoapReply::rows({});
        }
        for (const auto &entry : request.fields)
            if (entry.first != u"Categoria"_s)
                setField(*found, entry.first, entry.second);
        // The change is already stored at this point, so a test can see how the client treats a
        // write that took effect without being confirmed.
        if (d->categoryUnconfirmed)
            return FakeSoapReply::rows({{{u"Categoria"_s, code}}});
        return FakeSoapReply::rows({{{u"Saved"_s, u"1"_s}, {u"Categoria"_s, code}}});
    };
    handler(u"Category.Create"_s, categoryWrite);
    handler(u"Category.Update"_s, categoryWrite);
    installPrices(d, handler);
    // An article's stock movements of one kind between two dates; dates the server cannot read
    // are refused as it does.
    handler(u"Catalog.CurrentAccount.Query"_s, [d](const FakeSoapRequest &request) {
        // Month and day may have a single digit, as in 2026-1-5. An empty or impossible date such
        // as 2026-2-30 is invalid and leads to the fault below, before the article is looked up.
        const QDate from = QDate::fromString(request.field(u"Inicio"_s), u"yyyy-M-d"_s);
        const QDate to = QDate::fromString(request.field(u"Fim"_s), u"yyyy-M-d"_s);
        if (!from.isValid() || !to.isValid())
            return FakeSoapReply::fault(u"Datas inválidas"_s);
        const Row *article = articleOf(*d, request.field(u"Referencia"_s).trimmed());
        // An unknown article is not a fault: it gives an empty list.
        return FakeSoapReply::rows(article ? stockMovements(*article, request.field(u"Movimento"_s), from, to)
                                           : QList<Row>());
    });
}

void installCatalogLookups(FakeBackoffice &server, SessionCheck sessionValid)
{
    const auto handler = [&](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    // Builds a lookup reply in which the code's field name varies with the lookup and the
    // description is always Descricao. The handlers capture it by value, because they are called
    // after this function has returned.
    const auto pairs = [](const QString &codeKey, const QList<QPair<QString, QString>> &entries) {
        QList<Row> rows;
        for (const auto &[code, description] : entries)
            rows.append({{codeKey, code}, {u"Descricao"_s, description}});
        return FakeSoapReply::rows(rows);
    };
    handler(u"Lookup.Unit"_s, [pairs](const FakeSoapRequest &request) {
        // The query text picks the kind of unit. Any other text, the empty one included, gets the
        // general list at the end.
        const QString kind = request.job.value(u"Query"_s).trimmed();
        if (kind == u"Area"_s)
            return pairs(u"Unidade"_s, {{u"m2"_s, u"Metro quadrado"_s}, {u"cm2"_s, u"Centímetro quadrado"_s}});
        if (kind == u"Peso"_s)
            return pairs(u"Unidade"_s, {{u"0"_s, u"—"_s}, {u"kg"_s, u"Quilograma"_s}, {u"g"_s, u"Grama"_s}});
        if (kind == u"Volume"_s)
            return pairs(u"Unidade"_s, {{u"l"_s, u"Litro"_s}, {u"cl"_s, u"Centilitro"_s}, {u"ml"_s, u"Mililitro"_s}});
        return pairs(u"Unidade"_s, {{u"0"_s, u"—"_s},
                                    {u"UN"_s, u"Unidade"_s},
                                    {u"kg"_s, u"Quilograma"_s},
                                    {u"cx"_s, u"Caixa"_s},
                                    {u"l"_s, u"Litro"_s}});
    });
    handler(u"Lookup.CatalogOrigin"_s, [pairs](const FakeSoapRequest &) {
        return pairs(u"Origem"_s, {{u"0"_s, u"Nacional"_s}, {u"1"_s, u"Importação directa"_s}});
    });
    handler(u"Lookup.ProductType"_s, [pairs](const FakeSoapRequest &) {
        return pairs(u"Tipo_Produto"_s, {{u"M"_s, u"Mercadoria"_s}, {u"P"_s, u"Produto acabado"_s}});
    });
    handler(u"Lookup.Model"_s, [pairs](const FakeSoapRequest &) {
        return pairs(u"Codigo_MM"_s, {{u"DELTA"_s, u"Delta Cafés"_s}, {u"NICOLA"_s, u"Nicola"_s}});
    });
    handler(u"Lookup.AdditionalInformation"_s, [pairs](const FakeSoapRequest &) {
        return pairs(u"Informacao_Adicional"_s, {{u"1"_s, u"Contém glúten"_s}, {u"2"_s, u"Contém lactose"_s}});
    });
    handler(u"Lookup.FinancialCategory"_s, [pairs](const FakeSoapRequest &) {
        return pairs(u"Categoria"_s, {{u"VND"_s, u"Vendas"_s}, {u"SRV"_s, u"Prestação de serviços"_s}});
    });
    handler(u"Lookup.TaxData"_s, [pairs](const FakeSoapRequest &request) {
        // Only "Entrada" gives the purchase entry E1; any other query, an empty one too, gives the
        // sales entry S1.
        const bool entry = request.job.value(u"Query"_s).trimmed() == u"Entrada"_s;
        return pairs(u"Dado_Tributario"_s,
                     {{entry ? u"E1"_s : u"S1"_s, entry ? u"Compra para revenda"_s : u"Venda de mercadoria"_s}});
    });
    handler(u"Lookup.TaxGroup"_s, [pairs](const FakeSoapRequest &) {
        return pairs(u"Grupo_Imposto"_s, {{u"G1"_s, u"Tributado integralmente"_s}});
    });
}

} // namespace FakeListData
