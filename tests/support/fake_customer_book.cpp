#include "fake_customer_book.h"

#include "fake_backoffice.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace FakeListData {

struct CustomerBook::Data
{
    QList<Row> customers;
    // Sub-records by kind ("Contacto", "Morada") and customer code; seeded on first read.
    QHash<QString, QHash<QString, QList<Row>>> subRecords;
    int nextSubRecord = 1;
};

namespace {

void put(Row &row, const QString &key, const QString &value)
{
    for (auto &f : row)
        if (f.first == key) {
            f.second = value;
            return;
        }
    row.append({key, value});
}

bool isCode(const Row &row, const QString &code)
{
    const QString wanted = code.trimmed();
    return !wanted.isEmpty() && (field(row, u"Codigo"_s) == wanted || field(row, u"Entidade"_s) == wanted);
}

// Maps rows are the addresses with a position.
QString storeKind(const QString &kind)
{
    return kind == "Maps"_L1 ? u"Morada"_s : kind;
}

QString idKey(const QString &kind)
{
    return kind == "Contacto"_L1 ? u"Contacto"_s : u"Codigo_Morada"_s;
}

FakeSoapReply errorRow(const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}}});
}

QList<Row> lookupRows(const QString &codeKey, const QList<QPair<QString, QString>> &entries)
{
    QList<Row> rows;
    for (const auto &[code, description] : entries)
        rows.append({{codeKey, code}, {u"Descricao"_s, description}});
    return rows;
}

} // namespace

QList<QPair<QString, QString>> demoStates()
{
    // Country|state code and description: the districts of Portugal, two states of Brazil.
    return {{u"PT|01"_s, u"Aveiro"_s},    {u"PT|03"_s, u"Braga"_s},         {u"PT|06"_s, u"Coimbra"_s},
            {u"PT|08"_s, u"Faro"_s},      {u"PT|11"_s, u"Lisboa"_s},        {u"PT|13"_s, u"Porto"_s},
            {u"BR|SP"_s, u"São Paulo"_s}, {u"BR|RJ"_s, u"Rio de Janeiro"_s}};
}

QHash<QString, QList<QPair<QString, QString>>> demoCities()
{
    return {{u"PT|01"_s, {{u"0105"_s, u"Aveiro"_s}, {u"0110"_s, u"Ílhavo"_s}}},
            {u"PT|03"_s, {{u"0303"_s, u"Braga"_s}, {u"0308"_s, u"Guimarães"_s}}},
            {u"PT|06"_s, {{u"0603"_s, u"Coimbra"_s}, {u"0605"_s, u"Figueira da Foz"_s}}},
            {u"PT|08"_s, {{u"0805"_s, u"Faro"_s}, {u"0808"_s, u"Lagos"_s}, {u"0816"_s, u"Tavira"_s}}},
            {u"PT|11"_s, {{u"1106"_s, u"Lisboa"_s}, {u"1110"_s, u"Oeiras"_s}, {u"1111"_s, u"Sintra"_s}}},
            {u"PT|13"_s, {{u"1312"_s, u"Porto"_s}, {u"1317"_s, u"Vila Nova de Gaia"_s}}},
            {u"BR|SP"_s, {{u"3550308"_s, u"São Paulo"_s}, {u"3509502"_s, u"Campinas"_s}}},
            {u"BR|RJ"_s, {{u"3304557"_s, u"Rio de Janeiro"_s}, {u"3303302"_s, u"Niterói"_s}}}};
}

CustomerBook::CustomerBook(QList<Row> rows) : _d(std::make_shared<Data>())
{
    _d->customers = std::move(rows);
}

QList<Row> CustomerBook::rows() const
{
    return _d->customers;
}

void CustomerBook::append(const Row &row)
{
    _d->customers.append(row);
}

std::optional<Row> CustomerBook::find(const QString &code) const
{
    for (const Row &row : std::as_const(_d->customers))
        if (isCode(row, code))
            return row;
    return std::nullopt;
}

std::optional<QString> CustomerBook::store(const QString &code, const QList<QPair<QString, QString>> &fields)
{
    if (code.trimmed().isEmpty()) {
        int highest = 0;
        for (const Row &row : std::as_const(_d->customers))
            highest = qMax(highest, field(row, u"Entidade"_s).toInt());
        const QString made = QString::number(highest + 1);
        Row row{{u"Entidade"_s, made}, {u"Codigo"_s, made}};
        for (const auto &[key, value] : fields)
            if (key != "Entidade"_L1 && key != "Codigo"_L1 && key != "Entity"_L1)
                put(row, key, value);
        _d->customers.prepend(row);
        return made;
    }
    for (Row &row : _d->customers)
        if (isCode(row, code)) {
            for (const auto &[key, value] : fields)
                if (key != "Entidade"_L1 && key != "Codigo"_L1 && key != "Entity"_L1)
                    put(row, key, value);
            return field(row, u"Codigo"_s);
        }
    return std::nullopt;
}

QList<Row> CustomerBook::subRecords(const QString &kind, const QString &code) const
{
    const QString stored = storeKind(kind);
    auto &byCode = _d->subRecords[stored];
    if (!byCode.contains(code)) {
        // A customer starts with its main contact and address, which the server marks as its own.
        QList<Row> seeded;
        if (const auto customer = find(code)) {
            const QString id = QString::number(_d->nextSubRecord++);
            if (stored == "Contacto"_L1)
                seeded.append({{u"Contacto"_s, id},
                               {u"Nome"_s, field(*customer, u"Nome"_s)},
                               {u"Observacoes"_s, u"Contacto principal"_s},
                               {u"Sistema"_s, u"1"_s},
                               {u"Data"_s, u"2026-01-15"_s}});
            else
                seeded.append({{u"Codigo_Morada"_s, id},
                               {u"Morada"_s, field(*customer, u"Morada1"_s)},
                               {u"Numero"_s, field(*customer, u"Numero"_s)},
                               {u"Localidade"_s, field(*customer, u"Localidade"_s)},
                               {u"Pais"_s, field(*customer, u"Pais"_s)},
                               {u"Codigo_Postal"_s, field(*customer, u"Codigo_Postal"_s)},
                               {u"Correspondencia"_s, u"1"_s},
                               {u"X"_s, u"38.7223"_s},
                               {u"Y"_s, u"-9.1393"_s},
                               {u"Sistema"_s, u"1"_s}});
        }
        byCode.insert(code, seeded);
    }
    return byCode.value(code);
}

bool CustomerBook::writeSubRecord(const QString &verb, const QString &kind, const QString &code,
                                  const QList<QPair<QString, QString>> &fields)
{
    const QString stored = storeKind(kind);
    (void)subRecords(stored, code);
    QList<Row> &rows = _d->subRecords[stored][code];
    const QString key = idKey(stored);
    QString id;
    for (const auto &[name, value] : fields)
        if (name == key)
            id = value;
    if (verb == "Criar"_L1) {
        Row row{{key, QString::number(_d->nextSubRecord++)}};
        for (const auto &[name, value] : fields)
            if (name != key && name != "Entidade"_L1)
                put(row, name, value);
        rows.append(row);
        return true;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (field(rows[i], key) != id || id.isEmpty())
            continue;
        if (verb == "Eliminar"_L1)
            rows.removeAt(i);
        else
            for (const auto &[name, value] : fields)
                if (name != "Entidade"_L1)
                    put(rows[i], name, value);
        return true;
    }
    return false;
}

void installCustomerRecords(FakeBackoffice &server, CustomerBook book, SessionCheck sessionValid)
{
    const auto handler = [&server, sessionValid](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    handler(u"Entity.Initial.Read"_s,
            [book](const FakeSoapRequest &) { return FakeSoapReply::rows(book.rows().mid(0, 51)); });
    handler(u"Entity.Query"_s, [book](const FakeSoapRequest &request) {
        const QString text = request.job.value(u"Query"_s).trimmed();
        const int limit = request.field(u"Limite"_s).toInt();
        QList<Row> found;
        for (const Row &row : book.rows())
            for (const QString &key : {u"Nome"_s, u"Codigo"_s, u"Entidade"_s, u"Contribuinte"_s})
                if (text.isEmpty() || field(row, key).contains(text, Qt::CaseInsensitive)) {
                    found.append(row);
                    break;
                }
        return FakeSoapReply::rows(limit > 0 ? found.mid(0, limit) : found);
    });
    handler(u"Entity.Read"_s, [book](const FakeSoapRequest &request) {
        const auto row = book.find(request.job.value(u"Query"_s));
        return FakeSoapReply::rows(row ? QList<Row>{*row} : QList<Row>{});
    });
    for (const QString &action : {u"Entity.Create"_s, u"Entity.Update"_s}) {
        const bool create = action == "Entity.Create"_L1;
        handler(action, [book, create](const FakeSoapRequest &request) mutable {
            if (create && request.field(u"Nome"_s).trimmed().isEmpty())
                return errorRow(u"O nome da entidade é obrigatório."_s);
            const auto code = book.store(create ? QString() : request.job.value(u"Query"_s), request.fields);
            if (!code)
                return errorRow(u"Entidade inexistente."_s);
            return FakeSoapReply::rows({{{u"Codigo"_s, *code}, {u"Gravado"_s, u"1"_s}}});
        });
    }
    handler(u"Entity.Contact.Query"_s, [book](const FakeSoapRequest &request) {
        return FakeSoapReply::rows(book.subRecords(u"Contacto"_s, request.job.value(u"Query"_s).trimmed()));
    });
    handler(u"Entity.Address.Query"_s, [book](const FakeSoapRequest &request) {
        return FakeSoapReply::rows(book.subRecords(u"Morada"_s, request.job.value(u"Query"_s).trimmed()));
    });
    handler(u"Ver_Marca_Modelo"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Marca_Modelo"_s, u"Delta Q / Qool Evolution"_s},
                                     {u"Observacoes"_s, u"Máquina de café em comodato"_s},
                                     {u"Data"_s, u"2025-11-03"_s}}});
    });
    handler(u"Ver_Precos"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Referencia"_s, u"CAFE"_s},
                                     {u"Descricao"_s, u"Café"_s},
                                     {u"Preco"_s, u"0.70"_s},
                                     {u"Data"_s, u"2026-01-02"_s}},
                                    {{u"Referencia"_s, u"GALAO"_s},
                                     {u"Descricao"_s, u"Galão"_s},
                                     {u"Preco"_s, u"1.20"_s},
                                     {u"Data"_s, u"2026-01-02"_s}}});
    });
    for (const QString &verb : {u"Criar"_s, u"Alterar"_s, u"Eliminar"_s})
        for (const QString &kind : {u"Contacto"_s, u"Morada"_s, u"Maps"_s})
            handler(verb + u'_' + kind, [book, verb, kind](const FakeSoapRequest &request) mutable {
                if (!book.writeSubRecord(verb, kind, request.job.value(u"Query"_s).trimmed(), request.fields))
                    return errorRow(u"Registo inexistente."_s);
                return FakeSoapReply::rows({{{u"Gravado"_s, u"1"_s}}});
            });

    handler(u"Lookup.Country"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(u"Pais"_s, {{u"PT"_s, u"Portugal"_s},
                                                          {u"ES"_s, u"Espanha"_s},
                                                          {u"FR"_s, u"França"_s},
                                                          {u"DE"_s, u"Alemanha"_s},
                                                          {u"BR"_s, u"Brasil"_s},
                                                          {u"US"_s, u"Estados Unidos"_s}}));
    });
    handler(u"Lookup.Activity"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(
            u"Actividade"_s, {{u"00"_s, u"Geral"_s}, {u"56"_s, u"Restauração"_s}, {u"47"_s, u"Comércio a retalho"_s}}));
    });
    handler(u"Lookup.EntityType"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(u"Tipo_Entidade"_s, {{u"C"_s, u"Cliente"_s}, {u"S"_s, u"Fornecedor"_s}}));
    });
    handler(u"Lookup.PriceType"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(
            lookupRows(u"Tipo_Preco"_s, {{u"1"_s, u"Preço de venda 1"_s}, {u"2"_s, u"Preço de venda 2"_s}}));
    });
    handler(u"Lookup.PaymentTerm"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(
            u"Prazo_Pagamento"_s, {{u"0"_s, u"Pronto pagamento"_s}, {u"30"_s, u"30 dias"_s}, {u"60"_s, u"60 dias"_s}}));
    });
    handler(u"Lookup.Vat"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(u"Codigo_Iva_Empresa"_s, {{u"NOR"_s, u"Taxa normal (23%)"_s},
                                                                        {u"INT"_s, u"Taxa intermédia (13%)"_s},
                                                                        {u"RED"_s, u"Taxa reduzida (6%)"_s}}));
    });
    handler(u"Lookup.EntityZone"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(
            lookupRows(u"Zona"_s, {{u"N"_s, u"Norte"_s}, {u"C"_s, u"Centro"_s}, {u"S"_s, u"Sul e ilhas"_s}}));
    });
    handler(u"Lookup.State"_s, [](const FakeSoapRequest &request) {
        const QString country = request.job.value(u"Query"_s).trimmed().toUpper();
        QList<QPair<QString, QString>> states;
        for (const auto &[code, description] : demoStates())
            if (code.startsWith(country + u'|'))
                states.append({code.mid(country.size() + 1), description});
        return FakeSoapReply::rows(lookupRows(u"Estado"_s, states));
    });
    handler(u"Lookup.City"_s, [](const FakeSoapRequest &request) {
        // The query is the country and the state joined by "|".
        const QString query = request.job.value(u"Query"_s).trimmed().toUpper();
        return FakeSoapReply::rows(lookupRows(u"Municipio"_s, demoCities().value(query)));
    });
}

} // namespace FakeListData
