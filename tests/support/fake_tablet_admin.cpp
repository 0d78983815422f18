/*
 * Plays the server side of the "Admin" action over state held in memory. install registers a
 * handler that passes each request to answer, which picks a branch by the Operation field, reads
 * or edits the shared Data and replies with rows. Updates of types, series and the configuration
 * use optimistic locking: the client sends back the Data or Stamp it last read, a mismatch is
 * refused, and each accepted change writes a new one. A client must therefore read again before
 * changing the same row twice.
 */
#include "fake_tablet_admin.h"

#include "fake_list_data.h"

#include <QDateTime>
#include <QMap>

using namespace Qt::StringLiterals;

struct FakeTabletAdmin::Data
{
    QList<Row> types;
    QMap<QString, QList<Row>> series;
    Row configuration;
    QList<Row> languages;
    bool confirm = true;
    // When empty, series writes keep the number that the client sent.
    std::optional<QString> storedNextNumber;
    // Starts at 1 to match the seeded "CFG-1", so the first accepted update yields "CFG-2".
    int stamp = 1;
    int changes = 0;
};

namespace {

using Row = FakeTabletAdmin::Row;

// Replaces the first field of that name in place, keeping the field order, or appends it when the
// row has none. Rows are plain lists, so appending without this search could leave duplicate
// names.
void put(Row &row, const QString &name, const QString &value)
{
    for (auto &entry : row)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    row.append({name, value});
}

// Accepts "1" and "true" in any case. All other text, including empty, counts as unset.
bool flagSet(const QString &text)
{
    return text.toLower() == "1"_L1 || text.toLower() == "true"_L1;
}

// A refusal travels as an ordinary one-row reply, so the client has to look at Erro to tell it
// from a result.
FakeSoapReply error(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Codigo_Erro"_s, code}, {u"Erro_Texto"_s, text}}});
}

// A change time as the server stamps rows; the counter keeps two changes in one second apart.
QString changeTime(FakeTabletAdmin::Data &d)
{
    // Counts seconds from a fixed time instead of reading the clock, so runs repeat exactly: the
    // first change is stamped 09:00:01, the second 09:00:02.
    return QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(++d.changes).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Called after a change has been stored, so the switch alters only the answer. Refusals return
// earlier and do not pass through here.
FakeSoapReply confirmation(const FakeTabletAdmin::Data &d)
{
    if (!d.confirm)
        return FakeSoapReply::rows({{{u"Mensagem"_s, u"Processado"_s}}});
    return FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}}});
}

// The last argument is the row's lock stamp, stored as Data. The separate ID.Data is filled only
// when the series already has a code.
Row seriesRow(const QString &serie, bool fiscal, const QString &next, const QString &code, const QString &state,
              const QString &date)
{
    return {{u"Serie"_s, serie},
            {u"Activo"_s, u"1"_s},
            {u"Fiscal"_s, fiscal ? u"1"_s : u"0"_s},
            {u"Inicio_Serie"_s, u"1"_s},
            {u"Fim_Serie"_s, u"999999"_s},
            {u"Proximo_Numero"_s, next},
            {u"Valor_Minimo"_s, u"0"_s},
            {u"Valor_Maximo"_s, u"0"_s},
            {u"Ordem"_s, u"1"_s},
            {u"Stock"_s, u"1"_s},
            {u"Componente"_s, u"1"_s},
            {u"Vendedor"_s, u"0"_s},
            {u"Zero"_s, u"1"_s},
            {u"Codigo_AT"_s, code},
            {u"Estado_AT"_s, state},
            {u"ID.Data"_s, code.isEmpty() ? QString() : u"2026-01-02"_s},
            {u"Formato"_s, u"A4"_s},
            {u"Numero_Copias"_s, u"2"_s},
            {u"Sistema"_s, u"Velmora"_s},
            {u"Auto_Facturacao"_s, u"Não"_s},
            {u"Data"_s, date}};
}

Row typeRow(const QString &code, const QString &description, const QString &order, const QString &seriesFields)
{
    return {{u"Tipo_Documento"_s, code},
            {u"Descricao"_s, description},
            {u"Activo"_s, u"1"_s},
            {u"Series_Fields"_s, seriesFields},
            {u"Ordem"_s, order},
            {u"Observacoes"_s, QString()},
            {u"Texto_E_Mail"_s, QString()},
            {u"Data"_s, u"2026-11-20 10:00:00"_s}};
}

// The pointer reaches into the list itself so that callers can edit the row in place. It holds
// only until the list grows or is replaced, and is null when nothing matches.
Row *findRow(QList<Row> &rows, const QString &name, const QString &value)
{
    for (Row &row : rows)
        if (FakeListData::field(row, name) == value)
            return &row;
    return nullptr;
}

FakeSoapReply answer(FakeTabletAdmin::Data &d, const FakeSoapRequest &request)
{
    const QString operation = request.field(u"Operation"_s);
    const QString type = request.field(u"Tipo_Documento"_s);
    if (operation == "Types.Query"_L1)
        return FakeSoapReply::rows(d.types);
    // value() answers an unknown type with an empty list and, unlike operator[], adds no entry to
    // the map.
    if (operation == "Series.Query"_L1)
        return FakeSoapReply::rows(d.series.value(type));
    if (operation == "Language.Query"_L1)
        return FakeSoapReply::rows(d.languages);
    // An empty configuration gives no rows at all, not one row without fields.
    if (operation == "Config.Query"_L1)
        return FakeSoapReply::rows(d.configuration.isEmpty() ? QList<Row>{} : QList<Row>{d.configuration});
    if (operation == "Type.Update"_L1) {
        Row *row = findRow(d.types, u"Tipo_Documento"_s, type);
        if (!row)
            return error(u"Erro_Registo_Inexistente"_s, u"Tipo de documento inexistente."_s);
        // Compared before anything is written, so a refused update leaves the row as it was.
        if (FakeListData::field(*row, u"Data"_s) != request.field(u"Data"_s))
            return error(u"Erro_Registo_Alterado"_s, u"O registo foi alterado por outro utilizador."_s);
        for (const QString &name : {u"Ordem"_s, u"Observacoes"_s, u"Texto_E_Mail"_s, u"Activo"_s})
            put(*row, name, request.field(name));
        put(*row, u"Data"_s, changeTime(d));
        return confirmation(d);
    }
    if (operation == "Series.Create"_L1 || operation == "Series.Update"_L1) {
        // Checked before the map is indexed below, since operator[] would create an entry for an
        // unknown type.
        if (!findRow(d.types, u"Tipo_Documento"_s, type))
            return error(u"Erro_Registo_Inexistente"_s, u"Tipo de documento inexistente."_s);
        QList<Row> &list = d.series[type];
        const QString serie = request.field(u"Serie"_s);
        Row *row = findRow(list, u"Serie"_s, serie);
        if (operation == "Series.Create"_L1) {
            if (row)
                return error(u"Erro_Serie_Existente"_s, u"A série já existe."_s);
            // A new series starts at number 1, without a code and not yet communicated. It is
            // fiscal for every type except GT, though the fields copied below may override these
            // defaults.
            list.append(seriesRow(serie, type != "GT"_L1, u"1"_s, QString(), u"Por comunicar"_s, QString()));
            // Taken after the append, which may move the rows and leave an earlier pointer
            // dangling.
            row = &list.last();
        } else if (!row) {
            return error(u"Erro_Registo_Inexistente"_s, u"Série inexistente."_s);
        } else if (FakeListData::field(*row, u"Data"_s) != request.field(u"Data"_s)) {
            return error(u"Erro_Registo_Alterado"_s, u"O registo foi alterado por outro utilizador."_s);
        }
        // Only the fields sent are written, so the others keep their values. The first two names
        // skipped address the request, and Data is the lock stamp, which the server alone renews.
        for (const auto &[name, value] : request.fields)
            if (name != "Operation"_L1 && name != "Tipo_Documento"_L1 && name != "Data"_L1)
                put(*row, name, value);
        // Must follow the copy above, or the number from the request would replace this one.
        if (d.storedNextNumber)
            put(*row, u"Proximo_Numero"_s, *d.storedNextNumber);
        put(*row, u"Data"_s, changeTime(d));
        return confirmation(d);
    }
    if (operation == "Series.Send"_L1) {
        Row *row = findRow(d.series[type], u"Serie"_s, request.field(u"Serie"_s));
        if (!row)
            return error(u"Erro_Registo_Inexistente"_s, u"Série inexistente."_s);
        // Both flags are needed: with the seeded data, FT series B can be sent, while the inactive
        // "2025" and the non-fiscal G1 are refused.
        if (!flagSet(FakeListData::field(*row, u"Fiscal"_s)) || !flagSet(FakeListData::field(*row, u"Activo"_s)))
            return error(u"Erro_Serie_Nao_Comunicavel"_s, u"Só uma série fiscal e ativa pode ser comunicada."_s);
        // Built from the type and the upper-cased series name, so a test can predict it: FT series
        // B gets "JFFTB7Q".
        put(*row, u"Codigo_AT"_s, u"JF" + type + FakeListData::field(*row, u"Serie"_s).toUpper() + u"7Q"_s);
        put(*row, u"Estado_AT"_s, u"Comunicada"_s);
        put(*row, u"ID.Data"_s, u"2026-12-01"_s);
        // Sending does not check the client's Data but does renew it, so a row read before the
        // send can no longer be used for an update.
        put(*row, u"Data"_s, changeTime(d));
        return confirmation(d);
    }
    if (operation == "Config.Update"_L1) {
        Row &row = d.configuration;
        if (request.field(u"Stamp"_s) != FakeListData::field(row, u"Stamp"_s))
            return error(u"Erro_Registo_Alterado"_s, u"A configuração foi alterada noutro posto."_s);
        // Only an administrator changes levels and languages, whatever the client sends.
        const bool admin = FakeListData::field(row, u"PodeAdministrar"_s) == "1"_L1;
        // Compares values, not the presence of fields: a user without the right may send the
        // current level and language back unchanged while editing the rest.
        if (!admin && (request.field(u"Nivel"_s) != FakeListData::field(row, u"Nivel"_s) ||
                       request.field(u"Codigo_Lingua"_s) != FakeListData::field(row, u"Codigo_Lingua"_s)))
            return error(u"Erro_Sem_Permissao"_s, u"Sem permissão para alterar o nível ou a língua."_s);
        // PodeAdministrar and Utilizador are not in this list, so a client cannot raise its own
        // rights through an update.
        for (const QString &name : {u"Nivel"_s, u"Codigo_Lingua"_s, u"Color"_s, u"E_Mail"_s, u"Imagem"_s})
            put(row, name, request.field(name));
        put(row, u"Stamp"_s, u"CFG-"_s + QString::number(++d.stamp));
        return confirmation(d);
    }
    return error(u"Erro_Operacao_Desconhecida"_s, u"Operação desconhecida."_s);
}

} // namespace

FakeTabletAdmin::FakeTabletAdmin() : _d(std::make_shared<Data>())
{
    _d->types = {
        typeRow(u"FT"_s, u"Fatura"_s, u"1"_s, u"1"_s),
        typeRow(u"FS"_s, u"Fatura simplificada"_s, u"2"_s, u"1"_s),
        typeRow(u"FR"_s, u"Fatura-recibo"_s, u"3"_s, u"1"_s),
        typeRow(u"NC"_s, u"Nota de crédito"_s, u"4"_s, u"1"_s),
        typeRow(u"GT"_s, u"Guia de transporte"_s, u"5"_s, u"0"_s),
    };
    // Index 4 is the GT row, so this line depends on the order of the list above.
    put(_d->types[4], u"Observacoes"_s, u"Guias sem numeração fiscal completa."_s);
    _d->series[u"FT"_s] = {
        seriesRow(u"A"_s, true, u"1284"_s, u"AAJFJ6VHRP"_s, u"Comunicada"_s, u"2026-11-02 18:40:11"_s),
        seriesRow(u"B"_s, true, u"37"_s, QString(), u"Por comunicar"_s, u"2026-11-28 09:12:55"_s),
        seriesRow(u"2025"_s, true, u"4410"_s, u"AAJFQ2KD8N"_s, u"Comunicada"_s, u"2025-12-31 23:10:02"_s),
    };
    // Index 2 is series "2025", which this makes inactive although it already has a code.
    put(_d->series[u"FT"_s][2], u"Activo"_s, u"0"_s);
    _d->series[u"FS"_s] = {
        seriesRow(u"A"_s, true, u"20931"_s, u"AAJFS3MX2T"_s, u"Comunicada"_s, u"2026-11-02 18:41:40"_s),
    };
    _d->series[u"FR"_s] = {
        seriesRow(u"A"_s, true, u"812"_s, u"AAJFR7WQ4B"_s, u"Comunicada"_s, u"2026-11-02 18:42:03"_s),
    };
    _d->series[u"NC"_s] = {
        seriesRow(u"A"_s, true, u"19"_s, u"AAJFN5TY1C"_s, u"Comunicada"_s, u"2026-11-02 18:43:27"_s),
    };
    // Written out by hand because seriesRow would fill every column, whereas this row carries only
    // a few.
    _d->series[u"GT"_s] = {
        {{u"Serie"_s, u"G1"_s},
         {u"Activo"_s, u"1"_s},
         {u"Fiscal"_s, u"0"_s},
         {u"Proximo_Numero"_s, u"88"_s},
         {u"Series_Fields"_s, u"0"_s},
         {u"Data"_s, u"2026-10-15 11:00:00"_s}},
    };
    _d->configuration = {{u"Utilizador"_s, u"demo"_s},   {u"Nivel"_s, u"2"_s},
                         {u"PodeAdministrar"_s, u"1"_s}, {u"Codigo_Lingua"_s, u"PT"_s},
                         {u"Color"_s, u"SteelBlue"_s},   {u"E_Mail"_s, u"demo@velmora-demo.pt"_s},
                         {u"Imagem"_s, QString()},       {u"Stamp"_s, u"CFG-1"_s}};
    _d->languages = {
        {{u"Codigo_Lingua"_s, u"PT"_s}, {u"Lingua"_s, u"Português"_s}, {u"Codigo"_s, u"pt-PT"_s}},
        {{u"Codigo_Lingua"_s, u"EN"_s}, {u"Lingua"_s, u"English"_s}, {u"Codigo"_s, u"en-GB"_s}},
        {{u"Codigo_Lingua"_s, u"ES"_s}, {u"Lingua"_s, u"Español"_s}, {u"Codigo"_s, u"es-ES"_s}},
        {{u"Codigo_Lingua"_s, u"FR"_s}, {u"Lingua"_s, u"Français"_s}, {u"Codigo"_s, u"fr-FR"_s}},
        {{u"Codigo_Lingua"_s, u"DE"_s}, {u"Lingua"_s, u"Deutsch"_s}, {u"Codigo"_s, u"de-DE"_s}},
    };
}

// The handler holds its own reference to the state, so it keeps working after this object is gone,
// and later setter calls on any copy show in its answers.
void FakeTabletAdmin::install(FakeBackoffice &server) const
{
    std::shared_ptr<Data> d = _d;
    server.setHandler(u"Admin"_s, [d](const FakeSoapRequest &request) { return answer(*d, request); });
}

QList<FakeTabletAdmin::Row> FakeTabletAdmin::types() const
{
    return _d->types;
}

QList<FakeTabletAdmin::Row> FakeTabletAdmin::series(const QString &type) const
{
    return _d->series.value(type);
}

FakeTabletAdmin::Row FakeTabletAdmin::configuration() const
{
    return _d->configuration;
}

// The setters can be const because they change the shared state and not the pointer to it.
void FakeTabletAdmin::setTypes(QList<Row> types) const
{
    _d->types = std::move(types);
}

// Does not add the type itself: Series.Query will list these rows, but creating or updating a
// series is refused unless the type is also in types.
void FakeTabletAdmin::setSeries(const QString &type, QList<Row> series) const
{
    _d->series[type] = std::move(series);
}

// Leaves the stamp counter alone, so the next update continues from its count whatever Stamp this
// row carries.
void FakeTabletAdmin::setConfiguration(Row row) const
{
    _d->configuration = std::move(row);
}

void FakeTabletAdmin::setLanguages(QList<Row> languages) const
{
    _d->languages = std::move(languages);
}

void FakeTabletAdmin::setConfirmChanges(bool on) const
{
    _d->confirm = on;
}

// Applies to Series.Create and Series.Update until std::nullopt is passed; Series.Send leaves the
// number untouched.
void FakeTabletAdmin::setStoredNextNumber(std::optional<QString> number) const
{
    _d->storedNextNumber = std::move(number);
}
