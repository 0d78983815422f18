#include "fake_record_data.h"

#include "fake_backoffice.h"

using namespace Qt::StringLiterals;

namespace FakeListData {

struct RecordBook::Data
{
    QList<Row> documents;
    QList<Row> articles;
    QList<Row> categories;
    int nextDocument = 1001;
    int stamp = 1;
};

namespace {

void setField(Row &row, const QString &key, const QString &value)
{
    for (auto &entry : row)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    row.append({key, value});
}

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

} // namespace

RecordBook::RecordBook() : _d(std::make_shared<Data>())
{
    _d->documents = demoDocuments();
    _d->articles = FakeListData::articles();
    _d->categories = FakeListData::categories();
}

QList<Row> RecordBook::documents() const
{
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
    _d->articles = rows;
}

QList<Row> RecordBook::categories() const
{
    return _d->categories;
}

QList<Row> RecordBook::demoDocuments()
{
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
    auto d = book._d;
    const auto handler = [&](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    handler(u"Document.Query"_s, [d](const FakeSoapRequest &request) {
        const QString text = request.job.value(u"Query"_s).trimmed();
        const QString customer = request.field(u"Entidade"_s).trimmed();
        QList<Row> found;
        for (const Row &row : std::as_const(d->documents)) {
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
                for (const auto &entry : request.fields)
                    setField(row, entry.first, entry.second);
                return FakeSoapReply::rows({{{u"Documento"_s, number}, {u"Gravado"_s, u"1"_s}}});
            }
        return FakeSoapReply::rows({});
    });
    handler(u"Catalog.Read"_s, [d](const FakeSoapRequest &request) {
        const QString reference = request.field(u"Referencia"_s);
        for (Row row : std::as_const(d->articles))
            if (field(row, u"Referencia"_s) == reference) {
                if (field(row, u"Data"_s).isEmpty())
                    setField(row, u"Data"_s, u"2026-12-01T08:00:00"_s);
                return FakeSoapReply::rows({row});
            }
        return FakeSoapReply::rows({});
    });
    handler(u"Catalog.Save"_s, [d](const FakeSoapRequest &request) {
        const QString reference = request.field(u"Referencia"_s).trimmed();
        const QString section = request.field(u"Section"_s);
        const QString stamp = nextStamp(*d);
        Row *found = nullptr;
        for (Row &row : d->articles)
            if (field(row, u"Referencia"_s) == reference)
                found = &row;
        if (!found) {
            if (request.field(u"Create"_s) != u"1"_s)
                return FakeSoapReply::rows({});
            d->articles.prepend({{u"Referencia"_s, reference}});
            found = &d->articles.first();
        }
        for (const auto &entry : request.fields)
            setField(*found, entry.first, entry.second);
        const QString stampKey = section == u"Extended"_s ? u"Data_Extenso"_s : u"Data"_s;
        setField(*found, stampKey, stamp);
        return FakeSoapReply::rows(
            {{{u"Saved"_s, u"1"_s}, {u"Referencia"_s, reference}, {u"Section"_s, section}, {stampKey, stamp}}});
    });
    const auto categoryWrite = [d](const FakeSoapRequest &request) {
        QString code = request.field(u"Categoria"_s).trimmed();
        if (code.isEmpty())
            return FakeSoapReply::rows({});
        Row *found = nullptr;
        for (Row &row : d->categories)
            if (field(row, u"Codigo"_s) == code)
                found = &row;
        if (request.action() == u"Category.Create"_s) {
            if (found)
                return FakeSoapReply::rows({});
            d->categories.append({{u"Codigo"_s, code}});
            found = &d->categories.last();
        } else if (!found) {
            return FakeSoapReply::rows({});
        }
        for (const auto &entry : request.fields)
            if (entry.first != u"Categoria"_s)
                setField(*found, entry.first, entry.second);
        return FakeSoapReply::rows({{{u"Saved"_s, u"1"_s}, {u"Categoria"_s, code}}});
    };
    handler(u"Category.Create"_s, categoryWrite);
    handler(u"Category.Update"_s, categoryWrite);
}

} // namespace FakeListData
