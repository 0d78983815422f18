/*
 * Keeps customers and their sub-records in memory and answers the back office's SOAP actions from
 * them. installCustomerRecords registers the handlers, which take the customer code from the job's
 * "Query" and the values from the request's fields, call the CustomerBook and wrap the result in
 * reply rows. The handlers hold copies of the book that share one Data, so a write through one
 * action shows in the reads of the others. Sub-records are seeded when first read or written. The
 * main address is kept in step with the customer's own record: reads copy from the record, writes
 * copy back to it.
 */
#include "fake_customer_book.h"

#include "fake_backoffice.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace FakeListData {

// The state behind a CustomerBook, held by shared pointer so that the copies captured in handlers
// work on the same customers, counter and switch.
struct CustomerBook::Data
{
    QList<Row> customers;
    // Sub-records by kind ("Contacto", "Morada") and customer code; seeded on first read.
    QHash<QString, QHash<QString, QList<Row>>> subRecords;
    // One counter for all kinds and customers; seeded contacts, addresses, files and contact
    // methods draw from it as well as new rows, so the numbers of one customer's rows need not be
    // consecutive.
    int nextSubRecord = 1;
    // Chooses only how the workspace's write actions word their success; the write itself is
    // stored either way.
    bool confirmWrites = true;
};

namespace {

// A row is an ordered list of key and value pairs. An existing key keeps its place and gets the
// new value; a new key goes to the end, so a key put in this way never appears twice.
void put(Row &row, const QString &key, const QString &value)
{
    for (auto &f : row)
        if (f.first == key) {
            f.second = value;
            return;
        }
    row.append({key, value});
}

// Either of the two codes identifies a customer. A blank code matches nobody, not even a row whose
// own codes are blank; the wanted code is trimmed, the row's values are compared as they stand.
bool isCode(const Row &row, const QString &code)
{
    const QString wanted = code.trimmed();
    return !wanted.isEmpty() && (field(row, u"Codigo"_s) == wanted || field(row, u"Entidade"_s) == wanted);
}

// Maps rows are the addresses with a position.
QString storeKind(const QString &kind)
{
    // A write of kind "Maps" therefore changes the very rows that a read of "Morada" returns.
    return kind == "Maps"_L1 ? u"Morada"_s : kind;
}

// Names the field that tells one row of a kind from another in updates and deletes. Where it is an
// "Original_" field, the row is found by that value whatever the request sends in its other
// fields. Kinds not in the table, "Morada" among them, use Codigo_Morada.
QString idKey(const QString &kind)
{
    static const QHash<QString, QString> keys{{u"Contacto"_s, u"Contacto"_s},
                                              {u"Variavel"_s, u"Variavel"_s},
                                              {u"Preco"_s, u"Referencia"_s},
                                              {u"Ficheiro"_s, u"Ficheiro"_s},
                                              {u"MarcaModelo"_s, u"Original_Codigo_MM"_s},
                                              {u"Relacionado"_s, u"Original_Relacionado"_s},
                                              {u"Acesso"_s, u"User"_s},
                                              {u"FormaContacto"_s, u"Data"_s}};
    return keys.value(kind, u"Codigo_Morada"_s);
}

// Kinds whose rows the server numbers itself; the others are keyed by what the client sends.
bool numberedByServer(const QString &kind)
{
    // For these kinds writeSubRecord drops a key sent with a create and puts in its own.
    return kind == "Contacto"_L1 || kind == "Morada"_L1 || kind == "Ficheiro"_L1 || kind == "FormaContacto"_L1;
}

// What a kind's first read shows for a customer, besides the main contact and address.
QList<Row> seededRows(const QString &kind, const Row &customer, int &next)
{
    // Used by the contact method seed below, so that it shows the customer's own number where
    // there is one.
    const QString phone = field(customer, u"Telefone"_s).isEmpty() ? u"213 000 000"_s : field(customer, u"Telefone"_s);
    if (kind == "Variavel"_L1)
        return {{{u"Variavel"_s, u"ROTA"_s},
                 {u"Descricao"_s, u"Rota de entrega"_s},
                 {u"Valor"_s, u"Lisboa Centro"_s},
                 {u"Data"_s, u"2026-01-15"_s}}};
    if (kind == "Preco"_L1)
        return {{{u"Referencia"_s, u"CAFE"_s},
                 {u"Descricao"_s, u"Café"_s},
                 {u"Inicio"_s, u"1"_s},
                 {u"Fim"_s, u"99"_s},
                 {u"Valor"_s, u"0.65"_s},
                 {u"Desconto"_s, u"0"_s},
                 {u"Tipo_Documento"_s, u"FT"_s},
                 {u"Data"_s, u"2026-01-02"_s}}};
    if (kind == "Ficheiro"_L1) {
        // The same number serves as the row's key and as a part of its path: with the counter at
        // 4, the key is "4", the path contains "/4/" and the next row gets 5.
        const QString id = QString::number(next++);
        return {{{u"Ficheiro"_s, id},
                 {u"NOME"_s, u"Contrato de fornecimento"_s},
                 {u"Nome_Ficheiro"_s, u"contrato.pdf"_s},
                 {u"HL"_s, u"files.velmora.example/entidades/"_s + id + u"/contrato.pdf"_s},
                 {u"Data"_s, u"2026-01-15"_s}}};
    }
    // Data is the key of a contact method, so its seconds come from the counter to tell rows
    // apart. The remainder keeps them a valid time: 7 ends in "09:00:07", and 67 does too.
    if (kind == "FormaContacto"_L1)
        return {{{u"Tipo_Contacto"_s, u"TEL"_s},
                 {u"Descricao"_s, u"Telefone"_s},
                 {u"Numero"_s, phone},
                 {u"Extensao"_s, QString()},
                 {u"Data"_s, u"2026-01-15 09:00:%1"_s.arg(next++ % 60, 2, 10, QChar(u'0'))}}};
    // The other kinds start with no rows.
    return {};
}

// The customer's main address is its system address row: the same fields under the record's
// names and under the address's, one value whichever side writes it.
const QList<QPair<QString, QString>> &mainAddressFields()
{
    // The record's name comes first and the address's second, and both users of the table unpack
    // it in that order. Only the first pair differs: the record's Morada1 is the address's Morada.
    static const QList<QPair<QString, QString>> fields{{u"Morada1"_s, u"Morada"_s},
                                                       {u"Numero"_s, u"Numero"_s},
                                                       {u"Morada2"_s, u"Morada2"_s},
                                                       {u"Localidade"_s, u"Localidade"_s},
                                                       {u"Codigo_Postal"_s, u"Codigo_Postal"_s},
                                                       {u"Descricao_Postal"_s, u"Descricao_Postal"_s},
                                                       {u"Pais"_s, u"Pais"_s},
                                                       {u"Estado"_s, u"Estado"_s},
                                                       {u"Municipio"_s, u"Municipio"_s}};
    return fields;
}

// Accepts "1" or "true" in any case, with blanks around it; any other value makes an ordinary row.
bool systemRow(const Row &row)
{
    const QString flag = field(row, u"Sistema"_s).trimmed().toLower();
    return flag == u"1"_s || flag == u"true"_s;
}

// A refusal travels as a normal rows reply whose single row has Erro set to "1", so a client has
// to look into the row to notice it.
FakeSoapReply errorRow(const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}}});
}

// The name of the code field differs from lookup to lookup, while the text is under Descricao in
// all of them. The entries keep their order.
QList<Row> lookupRows(const QString &codeKey, const QList<QPair<QString, QString>> &entries)
{
    QList<Row> rows;
    for (const auto &[code, description] : entries)
        rows.append({{codeKey, code}, {u"Descricao"_s, description}});
    return rows;
}

} // namespace

// Each code here is also a key of demoCities. A state added without an entry there would be
// offered with an empty list of cities.
QList<QPair<QString, QString>> demoStates()
{
    // Country|state code and description: districts of Portugal, two states of Brazil.
    return {{u"PT|01"_s, u"Aveiro"_s},  {u"PT|03"_s, u"Braga"_s},     {u"PT|06"_s, u"Coimbra"_s},
            {u"PT|08"_s, u"Faro"_s},    {u"PT|11"_s, u"Lisboa"_s},    {u"PT|13"_s, u"Porto"_s},
            {u"PT|15"_s, u"Setúbal"_s}, {u"BR|SP"_s, u"São Paulo"_s}, {u"BR|RJ"_s, u"Rio de Janeiro"_s}};
}

// Keyed by the whole "country|state" code, because a state code alone says nothing of its country.
QHash<QString, QList<QPair<QString, QString>>> demoCities()
{
    return {{u"PT|01"_s, {{u"0105"_s, u"Aveiro"_s}, {u"0110"_s, u"Ílhavo"_s}}},
            {u"PT|03"_s, {{u"0303"_s, u"Braga"_s}, {u"0308"_s, u"Guimarães"_s}}},
            {u"PT|06"_s, {{u"0603"_s, u"Coimbra"_s}, {u"0605"_s, u"Figueira da Foz"_s}}},
            {u"PT|08"_s, {{u"0805"_s, u"Faro"_s}, {u"0808"_s, u"Lagos"_s}, {u"0816"_s, u"Tavira"_s}}},
            {u"PT|11"_s, {{u"1106"_s, u"Lisboa"_s}, {u"1110"_s, u"Oeiras"_s}, {u"1111"_s, u"Sintra"_s}}},
            {u"PT|13"_s, {{u"1312"_s, u"Porto"_s}, {u"1317"_s, u"Vila Nova de Gaia"_s}}},
            {u"PT|15"_s, {{u"1512"_s, u"Setúbal"_s}, {u"1503"_s, u"Almada"_s}}},
            {u"BR|SP"_s, {{u"3550308"_s, u"São Paulo"_s}, {u"3509502"_s, u"Campinas"_s}}},
            {u"BR|RJ"_s, {{u"3304557"_s, u"Rio de Janeiro"_s}, {u"3303302"_s, u"Niterói"_s}}}};
}

CustomerBook::CustomerBook(QList<Row> rows) : _d(std::make_shared<Data>())
{
    _d->customers = std::move(rows);
}

// Returns a copy, so a caller can walk through it while the book changes.
QList<Row> CustomerBook::rows() const
{
    return _d->customers;
}

// Codes are not compared with those already held; of two customers with the same code, find and
// store take the first.
void CustomerBook::append(const Row &row)
{
    _d->customers.append(row);
}

// The row is a copy: changing it leaves the book as it was, and changes go through store.
std::optional<Row> CustomerBook::find(const QString &code) const
{
    for (const Row &row : std::as_const(_d->customers))
        if (isCode(row, code))
            return row;
    return std::nullopt;
}

// Creates a customer when the code is blank and updates the matching one otherwise. Answers the
// customer's Codigo, or nullopt when a code was given that nobody has.
std::optional<QString> CustomerBook::store(const QString &code, const QList<QPair<QString, QString>> &fields)
{
    if (code.trimmed().isEmpty()) {
        // The new number is one above the highest numeric Entidade: "3", "7" and "ABC" give 8,
        // since text that is not a number counts as 0. An empty book starts at 1.
        int highest = 0;
        for (const Row &row : std::as_const(_d->customers))
            highest = qMax(highest, field(row, u"Entidade"_s).toInt());
        const QString made = QString::number(highest + 1);
        Row row{{u"Entidade"_s, made}, {u"Codigo"_s, made}};
        // The codes just made must stay, so those sent by the client are passed over.
        for (const auto &[key, value] : fields)
            if (key != "Entidade"_L1 && key != "Codigo"_L1 && key != "Entity"_L1)
                put(row, key, value);
        // Placed first so that the new customer is among the rows Entity.Initial.Read cuts from
        // the front.
        _d->customers.prepend(row);
        return made;
    }
    for (Row &row : _d->customers)
        if (isCode(row, code)) {
            for (const auto &[key, value] : fields)
                if (key != "Entidade"_L1 && key != "Codigo"_L1 && key != "Entity"_L1)
                    put(row, key, value);
            // The row's own Codigo, which can differ from `code` when the customer was found by
            // Entidade.
            return field(row, u"Codigo"_s);
        }
    return std::nullopt;
}

// Answers the rows of one kind for a customer. Although const, it changes the shared Data: the
// first read stores its seed, so later reads give the same ids. Rows are filed under the code
// exactly as given, so callers trim it first.
QList<Row> CustomerBook::subRecords(const QString &kind, const QString &code) const
{
    const QString stored = storeKind(kind);
    // This reference stays valid through the seeding because neither find nor seededRows touches
    // subRecords.
    auto &byCode = _d->subRecords[stored];
    if (!byCode.contains(code)) {
        // A customer starts with its main contact and address, which the server marks as its own.
        QList<Row> seeded;
        // Contact methods live under "customer|contact".
        const QString owner = stored == "FormaContacto"_L1 ? code.section(u'|', 0, 0) : code;
        const bool mainRows = stored == "Contacto"_L1 || stored == "Morada"_L1;
        // For a contact method filed under "12|3" the owner is "12"; looking up the whole code
        // would find no customer. Main contacts and addresses take the other branch.
        if (const auto owned = find(owner); owned && !mainRows) {
            seeded = seededRows(stored, *owned, _d->nextSubRecord);
        } else if (const auto customer = find(code); customer && mainRows) {
            const QString id = QString::number(_d->nextSubRecord++);
            // The seeded address carries no street or town, as these are filled in from the
            // customer's record further down.
            if (stored == "Contacto"_L1)
                seeded.append({{u"Contacto"_s, id},
                               {u"Nome"_s, field(*customer, u"Nome"_s)},
                               {u"Observacoes"_s, u"Contacto principal"_s},
                               {u"Sistema"_s, u"1"_s},
                               {u"Data"_s, u"2026-01-15"_s}});
            else
                seeded.append({{u"Codigo_Morada"_s, id},
                               {u"Correspondencia"_s, u"1"_s},
                               {u"X"_s, u"38.7223"_s},
                               {u"Y"_s, u"-9.1393"_s},
                               {u"Sistema"_s, u"1"_s}});
        }
        // Stored even when empty, as for an unknown customer, so that the seeding is not tried
        // again.
        byCode.insert(code, seeded);
    }
    // A copy of the stored rows; the values filled in below go into the answer only.
    QList<Row> rows = byCode.value(code);
    // The main address reads what the customer's record holds now.
    if (stored == "Morada"_L1)
        if (const auto customer = find(code))
            for (Row &row : rows)
                if (systemRow(row))
                    for (const auto &[own, address] : mainAddressFields())
                        if (std::any_of(customer->cbegin(), customer->cend(),
                                        [&own](const auto &entry) { return entry.first == own; }))
                            put(row, address, field(*customer, own));
    return rows;
}

// Applies one write: "Criar" adds a row, "Eliminar" removes one and any other verb changes one.
// False means that no row has the key sent, or that the main address was to be deleted.
bool CustomerBook::writeSubRecord(const QString &verb, const QString &kind, const QString &code,
                                  const QList<QPair<QString, QString>> &fields)
{
    const QString stored = storeKind(kind);
    (void)subRecords(stored, code);
    // The read above must come first. The operators used here would create an empty list for a new
    // code, and subRecords would then take it as already seeded and never add the main contact or
    // address.
    QList<Row> &rows = _d->subRecords[stored][code];
    const QString key = idKey(stored);
    QString id;
    // Stays empty when the request has no key field, which is normal for a create and makes an
    // update or delete match nothing.
    for (const auto &[name, value] : fields)
        if (name == key)
            id = value;
    if (verb == "Criar"_L1) {
        // Taken for every create, also for kinds keyed by the client, which leaves gaps in the
        // numbers of the others.
        const int number = _d->nextSubRecord++;
        Row row;
        // The key goes in first and so leads the row. A contact method gets a time whose seconds
        // are the number's remainder by 60: 65 ends in "10:00:05".
        if (numberedByServer(stored))
            row.append({key, stored == "FormaContacto"_L1
                                 ? u"2026-03-01 10:00:%1"_s.arg(number % 60, 2, 10, QChar(u'0'))
                                 : QString::number(number)});
        // Left out are the key of a kind the server numbers, the customer's code, which is already
        // the place the row is filed under, and Conteudo, which is not kept.
        for (const auto &[name, value] : fields)
            if ((name != key || !numberedByServer(stored)) && name != "Entidade"_L1 && name != "Conteudo"_L1)
                put(row, name, value);
        // Has to follow the copying of the fields, as the name shown and the link are built from
        // Descricao, Nome_Ficheiro and the new key.
        if (stored == "Ficheiro"_L1) {
            put(row, u"NOME"_s, field(row, u"Descricao"_s));
            put(row, u"HL"_s,
                u"https://files.velmora.example/entidades/"_s + field(row, key) + u'/' +
                    field(row, u"Nome_Ficheiro"_s));
        }
        // Kinds keyed by the client get a fixed Data when the request brings none.
        if (!numberedByServer(stored) && stored != "Morada"_L1 && field(row, u"Data"_s).isEmpty())
            put(row, u"Data"_s, u"2026-03-01"_s);
        rows.append(row);
        return true;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The test for an empty id keeps a request without a key from matching a row that has no
        // key either.
        if (field(rows[i], key) != id || id.isEmpty())
            continue;
        // Read before the fields are put in, since the request may itself carry Sistema.
        const bool mainAddress = stored == "Morada"_L1 && systemRow(rows[i]);
        if (verb == "Eliminar"_L1) {
            // The main address goes only with its customer.
            if (mainAddress)
                return false;
            // Returning at once means the loop never goes on with shifted indexes.
            rows.removeAt(i);
            return true;
        }
        for (const auto &[name, value] : fields)
            if (name != "Entidade"_L1)
                put(rows[i], name, value);
        // A change of the main address is a change of the customer's record.
        if (mainAddress) {
            // Translates the address's names back to the record's: a sent Morada of "Rua Nova"
            // becomes Morada1. Without this the next read would cover the change with the record's
            // old value. Fields outside the table stay in the address row alone.
            QList<QPair<QString, QString>> own;
            for (const auto &[name, value] : fields)
                for (const auto &[recordKey, addressKey] : mainAddressFields())
                    if (name == addressKey)
                        own.append({recordKey, value});
            store(code, own);
        }
        return true;
    }
    return false;
}

void CustomerBook::setConfirmWrites(bool confirm)
{
    // Also reaches handlers already installed, because they share the Data and ask for the switch
    // at each write.
    _d->confirmWrites = confirm;
}

bool CustomerBook::confirmWrites() const
{
    return _d->confirmWrites;
}

namespace {

// The workspace's sub-record tabs: the word of their actions and the book's kind.
const QList<QPair<QString, QString>> &workspaceKinds()
{
    // The first word goes into the action, as in "Entity.Contact.Query"; the second is passed to
    // the book. A new kind also needs its key in idKey, or its rows would be looked up by
    // Codigo_Morada.
    static const QList<QPair<QString, QString>> kinds{
        {u"Contact"_s, u"Contacto"_s},    {u"Address"_s, u"Morada"_s}, {u"Variable"_s, u"Variavel"_s},
        {u"Price"_s, u"Preco"_s},         {u"File"_s, u"Ficheiro"_s},  {u"BrandModel"_s, u"MarcaModelo"_s},
        {u"Related"_s, u"Relacionado"_s}, {u"Access"_s, u"Acesso"_s},  {u"ContactMethod"_s, u"FormaContacto"_s}};
    return kinds;
}

void installWorkspaceSubRecords(FakeBackoffice &server, CustomerBook book, SessionCheck sessionValid)
{
    // Adds the session check to whatever is registered through it; an action set on the server
    // directly would go without.
    const auto handler = [&server, sessionValid](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    for (const auto &entry : workspaceKinds()) {
        // Copied out of the entry so that the closures can keep them by value after the loop has
        // moved on.
        const QString word = entry.first;
        const QString kind = entry.second;
        handler(u"Entity."_s + word + u".Query"_s, [book, kind](const FakeSoapRequest &request) {
            return FakeSoapReply::rows(book.subRecords(kind, request.job.value(u"Query"_s).trimmed()));
        });
        // Pairs the action's verb with the book's. Files are created by "Upload", so
        // "Entity.File.Upload" ends in writeSubRecord with "Criar".
        const QList<QPair<QString, QString>> verbs{{word == "File"_L1 ? u"Upload"_s : u"Create"_s, u"Criar"_s},
                                                   {u"Update"_s, u"Alterar"_s},
                                                   {u"Delete"_s, u"Eliminar"_s}};
        for (const auto &pair : verbs) {
            const QString verb = pair.second;
            // The lambda is mutable because it calls a non-const method on its own copy of the
            // book.
            handler(u"Entity."_s + word + u'.' + pair.first,
                    [book, kind, verb](const FakeSoapRequest &request) mutable {
                        QString code = request.job.value(u"Query"_s).trimmed();
                        // Contact methods belong to a contact, not directly to the customer: Query
                        // "12" with Contacto "3" writes under "12|3", the code a read must send as
                        // its Query.
                        if (kind == "FormaContacto"_L1)
                            code += u'|' + request.field(u"Contacto"_s).trimmed();
                        if (!book.writeSubRecord(verb, kind, code, request.fields))
                            return errorRow(u"Registo inexistente."_s);
                        // The row is already written at this point; the switch decides between an
                        // explicit confirmation and a plain result.
                        return FakeSoapReply::rows(
                            {book.confirmWrites() ? Row{{u"Confirmado"_s, u"1"_s}} : Row{{u"Resultado"_s, u"OK"_s}}});
                    });
        }
    }
    // The address rules: the first row says which closable fields may change; the groups
    // hold the address types and the commission agents.
    handler(u"Entity.Address.Options"_s, [](const FakeSoapRequest &) {
        // With these flags the type and the code may change and the two GLN fields may not. Grupo
        // is what separates the two lists within the one reply.
        return FakeSoapReply::rows(
            {{{u"Grupo"_s, u"Tipo_Morada"_s},
              {u"Codigo"_s, u"Se"_s},
              {u"Descricao"_s, u"Sede"_s},
              {u"Pode_Tipo_Morada"_s, u"1"_s},
              {u"Pode_Codigo"_s, u"1"_s},
              {u"Pode_GLN"_s, u"0"_s},
              {u"Pode_GLN_Entrega"_s, u"0"_s}},
             {{u"Grupo"_s, u"Tipo_Morada"_s}, {u"Codigo"_s, u"En"_s}, {u"Descricao"_s, u"Entrega"_s}},
             {{u"Grupo"_s, u"Tipo_Morada"_s}, {u"Codigo"_s, u"Fa"_s}, {u"Descricao"_s, u"Faturação"_s}},
             {{u"Grupo"_s, u"Comissionista"_s}, {u"Codigo"_s, u"12"_s}, {u"Descricao"_s, u"Agente Norte"_s}},
             {{u"Grupo"_s, u"Comissionista"_s}, {u"Codigo"_s, u"14"_s}, {u"Descricao"_s, u"Agente Sul"_s}}});
    });
    handler(u"Lookup.Seller"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Utilizador"_s, u"demo"_s}, {u"Nome"_s, u"Utilizador de demonstração"_s}},
                                    {{u"Utilizador"_s, u"ana"_s}, {u"Nome"_s, u"Ana Ferreira"_s}}});
    });
    handler(u"Lookup.EntityContactType"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(
            u"Tipo_Contacto"_s, {{u"TEL"_s, u"Telefone"_s}, {u"TLM"_s, u"Telemóvel"_s}, {u"EMAIL"_s, u"E-mail"_s}}));
    });
    // ROTA is also the variable seeded for a customer, so that row's code is found in this list.
    handler(u"Lookup.Variable"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(u"Variavel"_s, {{u"ROTA"_s, u"Rota de entrega"_s},
                                                              {u"HORARIO"_s, u"Horário de entrega"_s},
                                                              {u"DESC"_s, u"Desconto especial"_s}}));
    });
    // Suggests values for the variable named in the query. One without an entry, such as DESC,
    // gets an empty reply and not an error.
    handler(u"Lookup.EntityVariableValue"_s, [](const FakeSoapRequest &request) {
        static const QHash<QString, QStringList> used{
            {u"ROTA"_s, {u"Lisboa Centro"_s, u"Lisboa Oriental"_s, u"Oeiras"_s}},
            {u"HORARIO"_s, {u"08:00-12:00"_s, u"14:00-18:00"_s}}};
        QList<Row> rows;
        for (const QString &value : used.value(request.job.value(u"Query"_s).trimmed()))
            rows.append({{u"Descricao"_s, value}});
        return FakeSoapReply::rows(rows);
    });
    handler(u"Lookup.Brand"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(u"Marca"_s, {{u"DELTA"_s, u"Delta Q"_s}, {u"NESP"_s, u"Nespresso"_s}}));
    });
    handler(u"Lookup.Model"_s, [](const FakeSoapRequest &request) {
        // Any query other than DELTA, a blank one included, gets the model of the second brand.
        const bool delta = request.job.value(u"Query"_s).trimmed() == "DELTA"_L1;
        return FakeSoapReply::rows(delta ? lookupRows(u"Codigo_MM"_s, {{u"QOOL"_s, u"Qool Evolution"_s}})
                                         : lookupRows(u"Codigo_MM"_s, {{u"VERTUO"_s, u"Vertuo Pop"_s}}));
    });
}

} // namespace

// Registers the customer actions, the workspace's sub-record actions and the lookups on the
// server. They all work on the one state behind `book`, so the caller's own copy shows what
// clients have written.
void installCustomerRecords(FakeBackoffice &server, CustomerBook book, SessionCheck sessionValid)
{
    installWorkspaceSubRecords(server, book, sessionValid);
    const auto handler = [&server, sessionValid](const QString &action, FakeSoapHandler answer) {
        setCheckedHandler(server, action, sessionValid, std::move(answer));
    };
    // Answers at most the first 51 customers; a smaller book comes back whole.
    handler(u"Entity.Initial.Read"_s,
            [book](const FakeSoapRequest &) { return FakeSoapReply::rows(book.rows().mid(0, 51)); });
    handler(u"Entity.Query"_s, [book](const FakeSoapRequest &request) {
        // A blank text finds every customer. Otherwise it may stand anywhere in one of the four
        // fields, in upper or lower case.
        const QString text = request.job.value(u"Query"_s).trimmed();
        // A missing or non-numeric limit reads as 0, which means no limit.
        const int limit = request.field(u"Limite"_s).toInt();
        QList<Row> found;
        for (const Row &row : book.rows())
            for (const QString &key : {u"Nome"_s, u"Codigo"_s, u"Entidade"_s, u"Contribuinte"_s})
                if (text.isEmpty() || field(row, key).contains(text, Qt::CaseInsensitive)) {
                    found.append(row);
                    // Ends the search through the keys, so a customer matching in several fields
                    // is listed once.
                    break;
                }
        return FakeSoapReply::rows(limit > 0 ? found.mid(0, limit) : found);
    });
    handler(u"Entity.Read"_s, [book](const FakeSoapRequest &request) {
        // An unknown code gives a reply without rows here, whereas a failed update gives an error
        // row.
        const auto row = book.find(request.job.value(u"Query"_s));
        return FakeSoapReply::rows(row ? QList<Row>{*row} : QList<Row>{});
    });
    for (const QString &action : {u"Entity.Create"_s, u"Entity.Update"_s}) {
        const bool create = action == "Entity.Create"_L1;
        handler(action, [book, create](const FakeSoapRequest &request) mutable {
            // The name is demanded on create only, as an update may send just the fields it
            // changes.
            if (create && request.field(u"Nome"_s).trimmed().isEmpty())
                return errorRow(u"O nome da entidade é obrigatório."_s);
            // A second customer of a name the book holds is refused, as a refused save to be seen.
            if (create)
                for (const Row &row : book.rows())
                    if (field(row, u"Nome"_s)
                            .trimmed()
                            .compare(request.field(u"Nome"_s).trimmed(), Qt::CaseInsensitive) == 0)
                        return errorRow(u"Não foi possível gravar: já existe um cliente com este nome."_s);
            // The blank code is what makes store create a customer and give it a number.
            const auto code = book.store(create ? QString() : request.job.value(u"Query"_s), request.fields);
            if (!code)
                return errorRow(u"Entidade inexistente."_s);
            // Tells the client the code, which after a create it could not know otherwise.
            return FakeSoapReply::rows({{{u"Codigo"_s, *code}, {u"Gravado"_s, u"1"_s}}});
        });
    }
    handler(u"Ver_Marca_Modelo"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Marca_Modelo"_s, u"Delta Q / Qool Evolution"_s},
                                     {u"Observacoes"_s, u"Máquina de café em comodato"_s},
                                     {u"Data"_s, u"2025-11-03"_s}}});
    });
    // Fixed rows, the same for every customer; they do not come from the "Preco" sub-records of
    // the book.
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
    // Makes nine actions, from "Criar_Contacto" to "Eliminar_Maps", on the same rows as the
    // workspace's. Their success reply does not depend on confirmWrites.
    for (const QString &verb : {u"Criar"_s, u"Alterar"_s, u"Eliminar"_s})
        for (const QString &kind : {u"Contacto"_s, u"Morada"_s, u"Maps"_s})
            handler(verb + u'_' + kind, [book, verb, kind](const FakeSoapRequest &request) mutable {
                if (!book.writeSubRecord(verb, kind, request.job.value(u"Query"_s).trimmed(), request.fields))
                    return errorRow(u"Registo inexistente."_s);
                return FakeSoapReply::rows({{{u"Gravado"_s, u"1"_s}}});
            });

    // Only PT and BR have states in demoStates; the other countries lead to an empty state list.
    handler(u"Lookup.Country"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(lookupRows(u"Pais"_s, {{u"PT"_s, u"Portugal"_s},
                                                          {u"ES"_s, u"Espanha"_s},
                                                          {u"FR"_s, u"França"_s},
                                                          {u"DE"_s, u"Alemanha"_s},
                                                          {u"BR"_s, u"Brasil"_s},
                                                          {u"GB"_s, u"Reino Unido"_s},
                                                          {u"AO"_s, u"Angola"_s},
                                                          {u"US"_s, u"Estados Unidos"_s}}));
    });
    handler(u"Lookup.Activity"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(
            lookupRows(u"Actividade"_s,
                       {{u"00"_s, u"CAE 00000"_s}, {u"56"_s, u"Restauração"_s}, {u"47"_s, u"Comércio a retalho"_s}}));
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
        // Upper case, because the codes in demoStates are written so: "pt" finds the same states
        // as "PT".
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
        // Takes the query as the complete key, so "PT|11" gives the cities of Lisboa, while "11"
        // alone or an unknown state gives no rows.
        return FakeSoapReply::rows(lookupRows(u"Municipio"_s, demoCities().value(query)));
    });
}

} // namespace FakeListData
