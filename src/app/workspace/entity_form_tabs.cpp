// The customer form's sub-record tabs: reads kept until a write drops them, the tables' column
// sets, what the row editor opens with, the writes and when the server's reply counts, the
// contact methods of a contact and the files of the record.
#include "workspace/entity_form_dialog_state.h"

#include "entities/entity_address_rules.h"
#include "foundation/formats/velmora_edition.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How many rows hold what a create sent: every value it sent that the row carries, the same
// (trimmed, letter case aside). A row that carries none of them is not one.
int rowsAlike(const VlRows &rows, const VelmoraFields &sent)
{
    // The values sent play the pattern and each row is tested against it. With Nome "Ana" and a
    // blank Data sent, a row holding Nome " ana " counts as one and a row holding "Rui" does not.
    // _executeTab and _settleTabCreate compare such counts from before and after a create.
    int alike = 0;
    for (const VlRow &row : rows) {
        int shared = 0;
        bool same = true;
        for (const auto &[key, value] : sent) {
            // A blank value or a key the row does not carry says nothing either way, so it neither
            // matches nor rules the row out.
            if (value.trimmed().isEmpty() || !row.contains(key))
                continue;
            ++shared;
            same = same && row.value(key).trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0;
        }
        // Without the shared count, a row with no key in common would keep same at true and be
        // counted.
        alike += shared > 0 && same ? 1 : 0;
    }
    return alike;
}

const QString kNotConfirmed = u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s;
const QString kListsFailed = u"Não foi possível carregar as listas de valores. Tente novamente."_s;
const QString kMethodNotConfirmed = u"O servidor não confirmou a forma de contacto."_s;
const QString kFileNotConfirmed = u"O servidor não confirmou o ficheiro. Atualize antes de repetir."_s;
const QString kFileRefused = u"Escolha um ficheiro não vazio até 25 MB."_s;
const QString kBadFileLink = u"O servidor não devolveu uma ligação HTTPS válida para o ficheiro."_s;
const QString kBrowserRefused = u"Não foi possível abrir o navegador para a impressão."_s;
// The code given with each message text this file raises itself as a VelmoraException.
const QString kServiceError = u"SERVICE_ERROR"_s;

const QStringList kDescriptions{u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s};
const QStringList kCodes{u"Codigo"_s, u"Code"_s};

// One key of a row dialog's field map: the row keys tried, what a new row starts with, and
// whether the key belongs only to an existing row or only to a new one.
struct TabField
{
    // _tabDialogFields reads this against an empty row, which stands for a new one: ExistingOnly
    // keys are left out of a new row's map and NewOnly keys out of an existing row's.
    enum Presence { Always, ExistingOnly, NewOnly };
    TabField(QString name, QStringList keys, QString initial = {}, Presence when = Always)
        : key(std::move(name)), candidates(std::move(keys)), newValue(std::move(initial)), presence(when)
    {}
    QString key;
    // Tried in order. An empty list means the row is not read for this key, so an existing row
    // opens with it blank, as Conteudo and Tipo_Ficheiro do.
    QStringList candidates;
    QString newValue;
    Presence presence;
};

// Returns a reference into static data, so callers may hold it. A tab without an entry gets the
// shared empty list, which _tabDialogFields takes as "no editor fields".
const QList<TabField> &tabFields(int tab)
{
    using F = TabField;
    // The Original_ keys of tabs 3 and 4 read the same candidates as the key beside them. The
    // editor hides them, so an update carries the value the row was opened with next to the one
    // the user may have changed.
    static const QHash<int, QList<TabField>> table{
        {1,
         {{u"Contacto"_s,
           {u"Contacto"_s, u"Numero_Contacto"_s, u"Codigo_Contacto"_s, u"Codigo"_s},
           {},
           F::ExistingOnly},
          {u"Nome"_s, {u"Nome"_s, u"Nome_Contacto"_s}},
          {u"Observacoes"_s, {u"Observacoes"_s, u"Nota"_s}},
          {u"Sistema"_s, {u"Sistema"_s}},
          {u"Data"_s, {u"Data"_s}}}},
        {2,
         {{u"Codigo_Morada"_s, {u"Codigo_Morada"_s}, {}, F::ExistingOnly},
          {u"Nome"_s, {u"Nome"_s}},
          {u"Contribuinte"_s, {u"Contribuinte"_s}},
          {u"Tipo_Morada"_s, {u"Tipo_Morada"_s}, u"Se"_s},
          {u"Codigo"_s, {u"Codigo"_s}},
          {u"GLN"_s, {u"GLN"_s}},
          {u"GLN_Entrega"_s, {u"GLN_Entrega"_s, u"GLN.Entrega"_s}},
          {u"Correspondencia"_s, {u"Correspondencia"_s}, u"true"_s},
          {u"Morada"_s, {u"Morada"_s, u"Morada1"_s}},
          {u"Numero"_s, {u"Numero"_s, u"N"_s}},
          {u"Morada2"_s, {u"Morada2"_s}},
          {u"Localidade"_s, {u"Localidade"_s}},
          {u"Pais"_s, {u"Pais"_s}},
          {u"Estado"_s, {u"Estado"_s}},
          {u"Municipio"_s, {u"Municipio"_s}},
          {u"Codigo_Postal"_s, {u"Codigo_Postal"_s, u"CP"_s}},
          {u"Descricao_Postal"_s, {u"Descricao_Postal"_s}},
          {u"Vendedor"_s, {u"Vendedor"_s}},
          {u"Comissionista"_s, {u"Comissionista"_s}},
          {u"Vendedor_Percentagem"_s, {u"Vendedor_Percentagem"_s, u"Vendedor.Percentagem"_s}, u"0"_s},
          {u"Comissionista_Percentagem"_s, {u"Comissionista_Percentagem"_s, u"Comissionista.Percentagem"_s}, u"0"_s},
          {u"X"_s, {u"X"_s, u"x"_s}},
          {u"Y"_s, {u"Y"_s, u"y"_s}},
          {u"Data"_s, {u"Data"_s}},
          {u"Sistema"_s, {u"Sistema"_s}}}},
        {3,
         {{u"Marca"_s, {u"Marca"_s}},
          {u"Codigo_MM"_s, {u"Codigo_MM"_s, u"Codigo"_s}},
          {u"Original_Codigo_MM"_s, {u"Codigo_MM"_s, u"Codigo"_s}},
          {u"Observacoes"_s, {u"Observacoes"_s}},
          {u"Data"_s, {u"Data"_s}}}},
        {4,
         {{u"Relacionado"_s, {u"Entidade_Relacionado"_s, u"Relacionado"_s, u"Entidade_Relacionada"_s}},
          {u"Original_Relacionado"_s, {u"Entidade_Relacionado"_s, u"Relacionado"_s, u"Entidade_Relacionada"_s}},
          {u"Descricao"_s, {u"Descricao"_s, u"Nome"_s}},
          {u"Observacoes"_s, {u"Observacoes"_s}},
          {u"Data"_s, {u"Data"_s}}}},
        {5, {{u"Variavel"_s, {u"Variavel"_s, u"Variável"_s}}, {u"Valor"_s, {u"Valor"_s}}, {u"Data"_s, {u"Data"_s}}}},
        {6,
         {{u"Ficheiro"_s, {u"Ficheiro"_s}},
          {u"Nome_Ficheiro"_s, {u"Nome_Ficheiro"_s}},
          {u"Descricao"_s, {u"NOME"_s, u"Nome"_s, u"Descricao"_s}},
          {u"Tipo_Ficheiro"_s, {}},
          {u"Tamanho_Ficheiro"_s, {}},
          {u"Conteudo"_s, {}},
          {u"Data"_s, {u"Data"_s}}}},
        {7,
         {{u"User"_s, {u"User"_s, u"Utilizador"_s}},
          {u"Nivel"_s, {u"Nivel"_s}, u"8"_s},
          {u"Password"_s, {}, {}, F::NewOnly},
          {u"ConfirmPassword"_s, {}, {}, F::NewOnly},
          {u"Activo"_s, {u"Activo"_s}, {}, F::ExistingOnly},
          {u"Data"_s, {u"Data"_s}}}},
        {8,
         {{u"Referencia"_s, {u"Referencia"_s, u"Referência"_s}},
          {u"Descricao"_s, {u"Descricao"_s}},
          {u"Inicio"_s, {u"Inicio"_s}, u"1"_s},
          {u"Fim"_s, {u"Fim"_s}, u"99"_s},
          {u"Valor"_s, {u"Valor"_s, u"Preco"_s, u"Preço"_s}, u"0"_s},
          {u"Desconto"_s, {u"Desconto"_s}, u"0"_s},
          {u"Data"_s, {u"Data"_s}}}}};
    static const QList<TabField> none;
    const auto found = table.constFind(tab);
    return found == table.cend() ? none : *found;
}

// The row's own text, untrimmed, under the first candidate whose trimmed text is not empty.
QString untrimmedFirst(const VlRow &row, const QStringList &keys)
{
    // A candidate holding only spaces is passed over: with Nome "  " and Nome_Contacto " Ana ",
    // the result is " Ana " with its spaces kept. Empty text means that no candidate had any.
    for (const QString &key : keys)
        if (const QString *value = row.find(key); value && !value->trimmed().isEmpty())
            return *value;
    return {};
}

// The state and city key lists serve two sources: the rows of the lookup reply and the address row
// itself, whose description is handed over with its current code.
const QStringList kStateCodes{u"Estado"_s, u"State"_s, u"Codigo"_s, u"Code"_s};
const QStringList kStateDescriptions{u"Descricao_Estado"_s,
                                     u"Estado_Descricao"_s,
                                     u"Nome_Estado"_s,
                                     u"State_Description"_s,
                                     u"StateDescription"_s,
                                     u"Descricao"_s,
                                     u"Description"_s,
                                     u"Nome"_s,
                                     u"Name"_s};
const QStringList kCityCodes{u"Municipio"_s, u"Cidade"_s, u"City"_s, u"Codigo"_s, u"Code"_s};
const QStringList kCityDescriptions{u"Descricao_Municipio"_s,
                                    u"Municipio_Descricao"_s,
                                    u"Nome_Municipio"_s,
                                    u"Descricao_Cidade"_s,
                                    u"Cidade_Descricao"_s,
                                    u"City_Description"_s,
                                    u"CityDescription"_s,
                                    u"Descricao"_s,
                                    u"Description"_s,
                                    u"Nome"_s,
                                    u"Name"_s};

// Holds the form's one-editor-at-a-time flag while a row editor is read for and shown; a second
// tap meanwhile opens nothing.
class DialogGuard
{
public:
    // The flag is a member of the form, so form must be the object that owns it. The coroutine
    // holds the guard in an optional and can let go of it before it ends.
    DialogGuard(_EntityFormDialogState *form, bool &flag) : _form(form), _flag(&flag) { flag = true; }
    ~DialogGuard()
    {
        // The form may be destroyed while the editor is awaited, and the flag goes with it. The
        // QPointer is null by then, which keeps this from writing to freed memory.
        if (_form)
            *_flag = false;
    }
    DialogGuard(const DialogGuard &) = delete;
    DialogGuard &operator=(const DialogGuard &) = delete;

private:
    QPointer<_EntityFormDialogState> _form;
    bool *_flag;
};

// The contact code of a contacts-tab row.
QString contactCode(const VlRow &contact)
{
    return vlFirstText(contact, {u"Contacto"_s, u"Numero_Contacto"_s, u"Codigo_Contacto"_s});
}

} // namespace

// ---------------------------------------------------------------- tables

bool _EntityFormDialogState::_replyConfirmed(const VlRows &rows)
{
    // One row with Confirmado "1" is enough. An empty reply, or one that says "true", does not
    // count as confirmed.
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const VlRow &row) { return row.value(u"Confirmado"_s).trimmed() == "1"_L1; });
}

QString _EntityFormDialogState::tabQueryAction(int tab)
{
    // Tab 2 gives "Entity.Address.Query". A tab without a word gives empty text, which _loadTab
    // takes as nothing to read.
    const QString word = tabWriteWord(tab);
    return word.isEmpty() ? QString() : u"Entity."_s + word + u".Query"_s;
}

QString _EntityFormDialogState::tabWriteWord(int tab)
{
    // The position is the tab number, so the blank first entry must stay and a new word goes at
    // the end. _executeTab builds its actions from the same words, for example
    // "Entity.BrandModel.Update" for tab 3.
    static const QStringList words{{},        u"Contact"_s, u"Address"_s, u"BrandModel"_s, u"Related"_s, u"Variable"_s,
                                   u"File"_s, u"Access"_s,  u"Price"_s};
    return tab > 0 && tab < words.size() ? words.at(tab) : QString();
}

QString _EntityFormDialogState::tabDialogTitle(int tab)
{
    // Indexed like the words of tabWriteWord, and the two lists must keep the same order. An empty
    // title is also how _openTabDialog tells that a tab has no row editor.
    static const QStringList titles{{},
                                    vlTrNoop(u"Contacto"_s),
                                    vlTrNoop(u"Morada"_s),
                                    vlTrNoop(u"Marca e Modelo"_s),
                                    vlTrNoop(u"Relacionado"_s),
                                    vlTrNoop(u"Variável"_s),
                                    vlTrNoop(u"Ficheiro"_s),
                                    vlTrNoop(u"Acesso"_s),
                                    vlTrNoop(u"Preço"_s)};
    return tab > 0 && tab < titles.size() ? titles.at(tab) : QString();
}

const QStringList &_EntityFormDialogState::tabHiddenFields(int tab)
{
    // These keys still travel in the editor's field map; they are only kept from view. Sistema on
    // tab 2 has to be among the values because _executeTab looks at it before deleting an address.
    static const QHash<int, QStringList> hidden{
        {1, {u"Entidade"_s, u"Contacto"_s, u"Sistema"_s, u"Data"_s}},
        {2, {u"Entidade"_s, u"Sistema"_s, u"Data"_s}},
        {3, {u"Entidade"_s, u"Original_Codigo_MM"_s, u"Data"_s}},
        {4, {u"Entidade"_s, u"Descricao"_s, u"Data"_s, u"Original_Relacionado"_s}},
        {5, {u"Entidade"_s, u"Data"_s}},
        {6, {u"Entidade"_s, u"Ficheiro"_s, u"Data"_s, u"Conteudo"_s, u"Tipo_Ficheiro"_s, u"Tamanho_Ficheiro"_s}},
        {7, {u"Entidade"_s, u"Data"_s}},
        {8, {u"Entidade"_s, u"Descricao"_s, u"Data"_s}}};
    static const QStringList none;
    const auto found = hidden.constFind(tab);
    return found == hidden.cend() ? none : *found;
}

const QList<PosVlColumn> &_EntityFormDialogState::_tableColumns(int tab)
{
    // Tabs 1 to 3 show what the point of sale's copy of the form shows.
    if (tab >= 1 && tab <= 3)
        return PosEntityFormModel::columns(tab);
    // The labels are the untranslated Portuguese texts, and cellText compares against them to pick
    // a format, so a label changed here must be changed there too. The password column has no keys
    // because cellText fills it with a fixed mask. Entry 10 describes contact methods, which have
    // neither a write word nor a field map here.
    static const QHash<int, QList<PosVlColumn>> table{
        {4,
         {{vlTrNoop(u"Relacionado"_s), {u"Nome"_s, u"Descricao"_s}},
          {vlTrNoop(u"Observações"_s), {u"Observacoes"_s}},
          {vlTrNoop(u"Data"_s), {u"Data"_s}}}},
        {5,
         {{vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Variavel_Descricao"_s}},
          // A variable's value, not an amount.
          {vlTrNoop(u"Valor da variável"_s), {u"Valor"_s}},
          {vlTrNoop(u"Data"_s), {u"Data"_s}}}},
        {6,
         {{vlTrNoop(u"Nome"_s), {u"NOME"_s, u"Nome"_s, u"Descricao"_s}},
          {vlTrNoop(u"Ficheiro"_s), {u"Nome_Ficheiro"_s, u"Ficheiro_Nome"_s, u"Ficheiro"_s}},
          {vlTrNoop(u"Data"_s), {u"Data"_s}}}},
        {7,
         {{vlTrNoop(u"Utilizador"_s), {u"User"_s, u"Utilizador"_s}},
          {vlTrNoop(u"Palavra-passe"_s), {}},
          {vlTrNoop(u"Nível"_s), {u"Nivel"_s}},
          {vlTrNoop(u"Ativo"_s), {u"Activo"_s}},
          {vlTrNoop(u"Data"_s), {u"Data"_s}}}},
        {8,
         {{vlTrNoop(u"Referência"_s), {u"Referencia"_s, u"Referência"_s}},
          {vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}},
          {vlTrNoop(u"Quantidade inicial"_s), {u"Inicio"_s}},
          {vlTrNoop(u"Quantidade final"_s), {u"Fim"_s}},
          {vlTrNoop(u"Valor"_s), {u"Valor"_s, u"Preco"_s, u"Preço"_s}},
          {vlTrNoop(u"Desconto"_s), {u"Desconto"_s}},
          // The words the document's type and the notes read everywhere.
          {vlTrNoop(u"Tipo de documento"_s), {u"Tipo_Documento"_s}},
          {vlTrNoop(u"Observações"_s), {u"Observacoes"_s}},
          {vlTrNoop(u"Data"_s), {u"Data"_s}}}},
        {10,
         {{vlTrNoop(u"Descrição"_s), {u"Descricao"_s}},
          {vlTrNoop(u"Número"_s), {u"Numero"_s}},
          {vlTrNoop(u"Extensão"_s), {u"Extensao"_s}},
          {vlTrNoop(u"Data"_s), {u"Data"_s}}}}};
    static const QList<PosVlColumn> none;
    const auto found = table.constFind(tab);
    return found == table.cend() ? none : *found;
}

bool _EntityFormDialogState::_systemRecord(const VlRow &row)
{
    // Marks the rows that may not be deleted and, among the addresses, the one the record's own
    // address fields follow.
    const QString flag = row.value(u"Sistema"_s).trimmed().toLower();
    return flag == "1"_L1 || flag == "true"_L1;
}

void _EntityFormDialogState::_followMainAddress(const VlRows &addresses)
{
    // Only the first system address is followed. If the server sent none, the form's address
    // fields stay as they are.
    const auto main = std::find_if(addresses.cbegin(), addresses.cend(), &_systemRecord);
    if (main == addresses.cend())
        return;
    // The record's field and the keys its address row may carry it under.
    static const QList<QPair<QString, QStringList>> shared{{u"Morada1"_s, {u"Morada"_s, u"Morada1"_s}},
                                                           {u"Numero"_s, {u"Numero"_s, u"N"_s}},
                                                           {u"Morada2"_s, {u"Morada2"_s}},
                                                           {u"Localidade"_s, {u"Localidade"_s}},
                                                           {u"Codigo_Postal"_s, {u"Codigo_Postal"_s, u"CP"_s}},
                                                           {u"Descricao_Postal"_s, {u"Descricao_Postal"_s}},
                                                           {u"Pais"_s, {u"Pais"_s}},
                                                           {u"Estado"_s, {u"Estado"_s}},
                                                           {u"Municipio"_s, {u"Municipio"_s}}};
    // Taken before the copy so that the loop at the end can tell which values this method changed
    // from those the user had already edited.
    const VelmoraFields before = _values();
    for (const auto &[key, candidates] : shared) {
        // The first key the row carries decides, even when its value is blank, so an address line
        // cleared on the server is cleared here too.
        const auto present = std::find_if(candidates.cbegin(), candidates.cend(),
                                          [&](const QString &candidate) { return main->contains(candidate); });
        // A field the row does not carry, or one the user has changed, stays as it is.
        if (present == candidates.cend() || _texts.value(key).trimmed() != _openedValues.value(key).trimmed())
            continue;
        // If Localidade was opened as "Porto" and still reads "Porto", a row with "Braga" replaces
        // it. Had the user typed "Lisboa", the text would differ from the opened value and be left
        // alone.
        _texts.insert(key, main->value(*present));
    }
    // What the server holds now is what leaving would lose nothing of.
    const VelmoraFields after = _values();
    // Only values that the copy changed move into the opened values. Moving all of them would make
    // the user's pending edits look as if they had been there from the start.
    for (const auto &[key, value] : after)
        if (value != before.value(key))
            _openedValues.insert(key, value);
}

QString _EntityFormDialogState::_entityCode() const
{
    // The form's own field wins over the row the form was opened with. Empty text means there is
    // no code yet, and _loadTab then reads nothing.
    for (const QString &text :
         {_texts.value(u"Entidade"_s), _args.row.value(u"Codigo"_s), _args.row.value(u"Entidade"_s)})
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    return {};
}

QString _EntityFormDialogState::_countryDescription(const QString &code) const
{
    // A blank code leaves the cell blank, while a code missing from the country list is shown as
    // having no description. Letter case is ignored, so "pt" finds "PT".
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const VlLookupValue &option : _lists[Countries])
        if (option.code.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return option.description;
    return vlTr(u"Sem descrição"_s);
}

QString _EntityFormDialogState::cellText(int tab, const PosVlColumn &column, const VlRow &row) const
{
    // The row holds a country code but the column shows its description. The comparison is with
    // the untranslated label, so it works in every interface language.
    if (tab == 2 && column.label == u"País"_s)
        return _countryDescription(row.value(u"Pais"_s));
    // The mask is the same for every row and says nothing about the password's length or whether
    // there is one.
    if (column.label == "Palavra-passe"_L1)
        return u"••••••••"_s;
    if (column.label == "Ativo"_L1 || column.label == u"Correspondência"_s) {
        // "1", "true" and "sim" in any letter case read as yes; everything else, blank included,
        // reads as no.
        const QString value = column.value(row).toLower();
        const bool yes = value == "1"_L1 || value == "true"_L1 || value == "sim"_L1;
        return vlTr(yes ? u"Sim"_s : u"Não"_s);
    }
    // The prices tab's amounts and quantities in the number format of the interface language.
    if (tab == 8) {
        if (column.label == "Valor"_L1 || column.label == "Desconto"_L1)
            return vlFormatServerNumber(column.value(row), 2, 10);
        if (column.label == "Quantidade inicial"_L1 || column.label == "Quantidade final"_L1)
            return vlFormatServerNumber(column.value(row), 0, 3);
    }
    return column.value(row);
}

// ---------------------------------------------------------------- reading

void _EntityFormDialogState::setTabError(std::optional<QString> text)
{
    // Passing nullopt clears the message. Listeners are told in both cases.
    _tabError = std::move(text);
    Q_EMIT changed();
}

QCoro::Task<VlRows> _EntityFormDialogState::_read(QString action, QString query)
{
    // This is a coroutine, so the exception reaches the caller at its co_await and not at the
    // call. Callers therefore await inside their try block.
    if (!_args.lookup)
        throw VelmoraException::connection();
    auto reading = _args.lookup(std::move(action), std::move(query));
    co_return co_await std::move(reading);
}

QCoro::Task<> _EntityFormDialogState::_loadTab(int tab)
{
    // Rows already kept end the call here, even when the kept list is empty. To read a tab again,
    // a caller must first remove it from _tabRows, as the writes below do.
    const QString code = _entityCode();
    const QString action = tab >= 1 && tab <= 8 ? tabQueryAction(tab) : QString();
    if (!VelmoraEntityLayout::entityTabAvailable(tab) || _args.isNew || code.isEmpty() || _tabRows.contains(tab) ||
        action.isEmpty())
        co_return;
    // The form can be closed while the reply is awaited. After each co_await the pointer is
    // checked before a member is touched; the other coroutines here follow the same rule.
    QPointer<_EntityFormDialogState> self(this);
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT changed();
    try {
        auto reading = _read(action, code);
        VlRows rows = co_await std::move(reading);
        if (!self)
            co_return;
        // Stored whichever tab is current by now.
        if (tab == 2)
            _followMainAddress(rows);
        // Comes after _followMainAddress because the move empties rows. A failed read does not get
        // this far, so the tab stays uncached and the next call tries again.
        _tabRows.insert(tab, std::move(rows));
    } catch (const VelmoraException &error) {
        // An error of a tab the user has left is not shown over the tab now open.
        if (self && _tab == tab)
            _tabError = VelmoraErrorText::localize(error.text(), error.code(), error.fromServer());
    } catch (...) {
        // Reads are started without waiting: nobody above would see any other failure.
        if (self && _tab == tab)
            _tabError = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // If another tab is current by now, the flag may belong to that tab's own read, so this one
    // must not lower it.
    if (_tab == tab)
        _tabLoading = false;
    Q_EMIT changed();
}

// ---------------------------------------------------------------- the row editor's inputs

VelmoraFields _EntityFormDialogState::_tabDialogFields(int tab, const VlRow &row) const
{
    // Builds the values the editor opens with. The delete callbacks send the same map, so a key
    // missing here is missing from those writes too.
    VelmoraFields fields;
    const QList<TabField> &keys = tabFields(tab);
    if (keys.isEmpty())
        return fields;
    // An empty row is the sign for "new" throughout: the presence rules, the defaults, the
    // operation sent and the right to delete all follow from it.
    const bool isNewRow = row.isEmpty();
    fields.insert(u"Entidade"_s, _entityCode());
    for (const TabField &field : keys) {
        if ((field.presence == TabField::ExistingOnly && isNewRow) ||
            (field.presence == TabField::NewOnly && !isNewRow))
            continue;
        QString value;
        // A new address starts in the country given on the customer form. Other keys start from
        // the table, such as Inicio 1 and Fim 99 for a price. An existing row gives its own text,
        // except Activo, which is turned into the words Sim and Não.
        if (isNewRow)
            value = tab == 2 && field.key == "Pais"_L1 ? _texts.value(u"Pais"_s) : field.newValue;
        else if (tab == 7 && field.key == "Activo"_L1)
            value = untrimmedFirst(row, field.candidates) == "1"_L1 ? u"Sim"_s : u"Não"_s;
        else
            value = untrimmedFirst(row, field.candidates);
        // A brand row may hold "brand : model"; the brand field takes the brand alone.
        if (tab == 3 && field.key == "Marca"_L1 && value.contains(u" : "_s))
            value = value.left(value.indexOf(u" : "_s));
        fields.insert(field.key, value);
    }
    return fields;
}

QCoro::Task<VlLookups> _EntityFormDialogState::_tabDialogLookups(int tab, VelmoraFields values, VlRow row)
{
    // Reads the lists one after another, since some need a value known beforehand, such as the
    // country for its states. If the form closes midway, the partial result is returned and
    // _openTabDialog drops it. A failed read is not caught here, so the editor does not open with
    // lists missing. Tabs without a branch get no lists.
    QPointer<_EntityFormDialogState> self(this);
    VlLookups lookups;
    // Capturing values by reference holds across the suspensions because it is a parameter, and a
    // coroutine keeps its parameters in its frame.
    const auto withCurrent = [&values](const QList<VlLookupValue> &list, const QString &key,
                                       const QString &description = {}) {
        return _withCurrent(list, values.value(key), description);
    };
    if (tab == 2) {
        auto reading = _read(u"Entity.Address.Options"_s, _entityCode());
        const VlRows options = co_await std::move(reading);
        if (!self)
            co_return lookups;
        // The Pode_ flags are taken from the first row alone; the remaining rows matter for their
        // Grupo.
        const VlRow first = options.isEmpty() ? VlRow() : options.first();
        bool typed = false;
        for (const VlRow &option : options)
            typed = typed || option.value(u"Grupo"_s) == "Tipo_Morada"_L1;
        // Asks whether the four Pode_ keys exist, not what they say: a server that answers "0" to
        // all of them still describes its abilities.
        bool described = true;
        for (const QString &key : {u"Tipo_Morada"_s, u"Codigo"_s, u"GLN"_s, u"GLN_Entrega"_s})
            described = described && first.contains(QString(u"Pode_"_s + key));
        // A marker more than a list. Left empty, it makes tabDialogArgs open the address editor
        // read-only, which is what happens when the options reply has no rows.
        lookups.insert(u"_AddressBackend"_s, typed && described ? QList<VlLookupValue>{{u"complete"_s, u"complete"_s}}
                                                                : QList<VlLookupValue>{});
        // Here the value counts: with Pode_GLN "1" and Pode_Codigo "0", GLN is listed and Codigo
        // is not.
        QList<VlLookupValue> capabilities;
        for (const QString &key : {u"Tipo_Morada"_s, u"Codigo"_s, u"GLN"_s, u"GLN_Entrega"_s})
            if (first.value(QString(u"Pode_"_s + key)) == "1"_L1)
                capabilities.append({key, key});
        lookups.insert(u"_AddressCapabilities"_s, capabilities);
        // One reply carries the options of several fields, told apart by Grupo, so each list is
        // filtered out of it before parsing.
        for (const QString &group : {u"Tipo_Morada"_s, u"Comissionista"_s}) {
            VlRows rows;
            for (const VlRow &option : options)
                if (option.value(u"Grupo"_s) == group)
                    rows.append(option);
            lookups.insert(group, withCurrent(_parseLookup(rows, {u"Codigo"_s}, {u"Descricao"_s}), group));
        }
        lookups.insert(u"Pais"_s, withCurrent(_lists[Countries], u"Pais"_s));
        auto states = _read(u"Lookup.State"_s, values.value(u"Pais"_s));
        const VlRows stateRows = co_await std::move(states);
        if (!self)
            co_return lookups;
        lookups.insert(u"Estado"_s, withCurrent(_parseLookup(stateRows, kStateCodes, kStateDescriptions), u"Estado"_s,
                                                _first(row, kStateDescriptions)));
        // Country and state go in one text with a bar between them: "PT" and "13" become "PT|13".
        // With no state chosen, the text still ends in the bar.
        auto cities = _read(u"Lookup.City"_s, values.value(u"Pais"_s) + u'|' + values.value(u"Estado"_s));
        const VlRows cityRows = co_await std::move(cities);
        if (!self)
            co_return lookups;
        lookups.insert(u"Municipio"_s, withCurrent(_parseLookup(cityRows, kCityCodes, kCityDescriptions),
                                                   u"Municipio"_s, _first(row, kCityDescriptions)));
        auto sellers = _read(u"Lookup.Seller"_s, QString());
        const VlRows sellerRows = co_await std::move(sellers);
        if (!self)
            co_return lookups;
        lookups.insert(
            u"Vendedor"_s,
            withCurrent(_parseLookup(sellerRows, {u"Utilizador"_s, u"User"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                        u"Vendedor"_s));
    } else if (tab == 3) {
        auto brands = _read(u"Lookup.Brand"_s, QString());
        const VlRows brandRows = co_await std::move(brands);
        if (!self)
            co_return lookups;
        lookups.insert(u"Marca"_s, withCurrent(_parseLookup(brandRows, {u"Marca"_s, u"Codigo"_s, u"Code"_s},
                                                            {u"Descricao"_s, u"Marca"_s, u"Nome"_s}),
                                               u"Marca"_s));
        // The map already holds the bare brand, cut off by _tabDialogFields. The row's own "brand
        // : model" text would not do as the lookup value.
        auto models = _brandModels(values.value(u"Marca"_s));
        const QList<VlLookupValue> modelList = co_await std::move(models);
        if (!self)
            co_return lookups;
        // The uncut row text supplies the description for the current model code. In "ABC : 10"
        // the separator starts at 3 and is three characters long, so the text from 6 on, "10", is
        // the model. Without a separator there is no description.
        const QString brand = row.value(u"Marca"_s);
        const QString model = brand.contains(u" : "_s) ? brand.mid(brand.lastIndexOf(u" : "_s) + 3) : QString();
        lookups.insert(u"Codigo_MM"_s, withCurrent(modelList, u"Codigo_MM"_s, model));
    } else if (tab == 5) {
        auto variables = _read(u"Lookup.Variable"_s, _entityCode());
        const VlRows variableRows = co_await std::move(variables);
        if (!self)
            co_return lookups;
        lookups.insert(u"Variavel"_s,
                       withCurrent(_parseLookup(variableRows, {u"Variavel"_s, u"Variável"_s, u"Codigo"_s, u"Code"_s},
                                                kDescriptions),
                                   u"Variavel"_s, row.value(u"Descricao"_s)));
    } else if (tab == 7) {
        // The two levels are fixed and need no read. 8 is also what _tabDialogFields gives a new
        // access.
        lookups.insert(u"Nivel"_s, {{u"8"_s, u"8"_s}, {u"7"_s, u"7"_s}});
    }
    co_return lookups;
}

QCoro::Task<QList<VlLookupValue>> _EntityFormDialogState::_brandModels(QString brand)
{
    // Failures are left to the caller, unlike the state and city reads below: _openTabDialog
    // reports them, and in an open editor they reach whoever awaits fetchModels.
    auto reading = _read(u"Lookup.Model"_s, std::move(brand));
    const VlRows rows = co_await std::move(reading);
    co_return _parseLookup(rows, {u"Codigo_MM"_s, u"Codigo"_s, u"Code"_s},
                           {u"Modelo"_s, u"Descricao"_s, u"Description"_s});
}

QCoro::Task<QList<VlLookupValue>> _EntityFormDialogState::_addressStates(QString country)
{
    // Used when the country changes in an open editor. A failed read gives an empty list, which
    // looks the same as a country without states.
    try {
        auto reading = _read(u"Lookup.State"_s, std::move(country));
        const VlRows rows = co_await std::move(reading);
        co_return _parseLookup(rows, kStateCodes, kStateDescriptions);
    } catch (...) {
        co_return QList<VlLookupValue>();
    }
}

QCoro::Task<QList<VlLookupValue>> _EntityFormDialogState::_addressCities(QString country, QString state)
{
    try {
        // The text must have the same shape as in _tabDialogLookups, country first and then state.
        auto reading = _read(u"Lookup.City"_s, country + u'|' + state);
        const VlRows rows = co_await std::move(reading);
        co_return _parseLookup(rows, kCityCodes, kCityDescriptions);
    } catch (...) {
        co_return QList<VlLookupValue>();
    }
}

namespace {

// The editor's writes go through the form while it is open; a closed form writes nothing.
QCoro::Task<> writeThrough(QPointer<_EntityFormDialogState> form, int tab, QString operation, VelmoraFields values)
{
    // Throws instead of returning, because a write that completes without an exception is taken as
    // done.
    if (!form)
        throw VelmoraException::connection();
    auto writing = form->_executeTab(tab, std::move(operation), std::move(values));
    co_await std::move(writing);
}

QCoro::Task<VlRows> readThrough(VlFormLookup lookup, QString action, QString text)
{
    // Works on its own copy of the lookup function and not on the form, so a search begun in the
    // editor does not depend on the form still being there.
    if (!lookup)
        throw VelmoraException::connection();
    auto reading = lookup(std::move(action), std::move(text));
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> variableValues(VlFormLookup lookup, QString text)
{
    auto reading = readThrough(std::move(lookup), u"Lookup.EntityVariableValue"_s, std::move(text));
    const VlRows rows = co_await std::move(reading);
    QStringList values;
    // Rows without a description are left out, so the values offered contain no blank entry.
    for (const VlRow &row : rows)
        if (const QString value = row.value(u"Descricao"_s); !value.isEmpty())
            values.append(value);
    co_return values;
}

} // namespace

VlEntityTabDialogArgs _EntityFormDialogState::tabDialogArgs(int tab, const VlRow &row, VelmoraFields fields,
                                                            VlLookups lookups)
{
    // The callbacks below may be called after the form has gone, so they hold either this guarded
    // pointer or a copy of the lookup function, never a bare this.
    QPointer<_EntityFormDialogState> self(this);
    VlEntityTabDialogArgs args;
    args.label = tabDialogTitle(tab);
    args.fields = fields;
    args.lookups = std::move(lookups);
    args.hiddenFields = tabHiddenFields(tab);
    const VlFormLookup lookup = _args.lookup;
    if (tab == 2) {
        args.fetchStates = [self](QString country) {
            // Both branches have to yield a task, so the closed form answers through a small
            // coroutine called on the spot. It captures nothing, so no capture can be left
            // dangling when the temporary lambda is destroyed.
            return self ? self->_addressStates(std::move(country))
                        : []() -> QCoro::Task<QList<VlLookupValue>> { co_return QList<VlLookupValue>(); }();
        };
        args.fetchCities = [self](QString country, QString state) {
            return self ? self->_addressCities(std::move(country), std::move(state))
                        : []() -> QCoro::Task<QList<VlLookupValue>> { co_return QList<VlLookupValue>(); }();
        };
    } else if (tab == 3) {
        args.fetchModels = [self](QString brand) {
            return self ? self->_brandModels(std::move(brand)) : []() -> QCoro::Task<QList<VlLookupValue>> {
                throw VelmoraException::connection();
                // Not reached, but needed: the co_return makes this lambda a coroutine, so the
                // exception arrives when the task is awaited and is not thrown out of the call.
                co_return QList<VlLookupValue>();
            }();
        };
    } else if (tab == 4) {
        args.searchRelated = [lookup](QString text) { return readThrough(lookup, u"Entity.Query"_s, std::move(text)); };
    } else if (tab == 5) {
        args.fetchVariableValues = [lookup](QString text) { return variableValues(lookup, std::move(text)); };
    } else if (tab == 8) {
        args.searchReference = [lookup](QString text) {
            return readThrough(lookup, u"Catalog.Query"_s, std::move(text));
        };
    }
    // Prices are deleted from the table through _deleteEntityTabRow, so their editor offers no
    // delete. Neither system rows nor rows not yet created can be deleted.
    args.canDelete = tab != 8 && !_systemRecord(row) && !row.isEmpty();
    // An existing file or access can be looked at and deleted but not altered, so for these tabs
    // only the create half of onSave is meant to be used.
    if (tab == 6 || tab == 7)
        args.readOnly = !row.isEmpty();
    else if (tab == 2)
        args.readOnly = args.lookups.value(u"_AddressBackend"_s).isEmpty();
    // Settled when the editor opens. _executeTab turns these Portuguese words into the last part
    // of the server action.
    const QString operation = row.isEmpty() ? u"Criar"_s : u"Alterar"_s;
    args.onSave = [self, tab, operation](VelmoraFields values) {
        return writeThrough(self, tab, operation, std::move(values));
    };
    // Sends the fields as the editor received them, so edits typed before pressing delete do not
    // change which row is named.
    args.onDelete = [self, tab, fields]() { return writeThrough(self, tab, u"Eliminar"_s, fields); };
    return args;
}

// ---------------------------------------------------------------- writing

QCoro::Task<> _EntityFormDialogState::_executeTab(int tab, QString operation, VelmoraFields values)
{
    const QString word = tabWriteWord(tab);
    if (!VelmoraEntityLayout::entityTabAvailable(tab) || word.isEmpty())
        co_return;
    // The editor already withholds the delete for such a row. This second check covers every other
    // way in and depends on Sistema being among the values.
    if (tab == 2 && operation == "Eliminar"_L1 && _systemRecord(values))
        throw VelmoraException(u"SYSTEM_ADDRESS_PROTECTED"_s, kServiceError);
    // Files are created by "Upload", so "Create" never stands for a file, and the read-back of
    // unclear creates below does not apply to them.
    QString last;
    if (operation == "Criar"_L1)
        last = tab == 6 ? u"Upload"_s : u"Create"_s;
    else if (operation == "Alterar"_L1)
        last = u"Update"_s;
    else if (operation == "Eliminar"_L1)
        last = u"Delete"_s;
    else
        throw VelmoraException::invalidRequest();
    if (!_args.write)
        throw VelmoraException::connection();
    const bool create = last == "Create"_L1;
    QPointer<_EntityFormDialogState> self(this);
    if (create && _unsettledCreate && _unsettledCreate->tab == tab) {
        // The last create told nothing: the tab read again says whether it was made.
        const bool same = rowsAlike({_unsettledCreate->sent}, values) == 1;
        // Whether the values are the same was worked out before this call because settling clears
        // _unsettledCreate. It must also run before the new write, or a create that had in fact
        // succeeded would be sent twice.
        auto settling = _settleTabCreate();
        const bool made = co_await std::move(settling);
        // Made and unchanged means the work is already done, so the editor is told of success
        // without another write. If the earlier create was not made, or the user has since changed
        // the values, a fresh create is sent.
        if (!self || (made && same))
            co_return;
    }
    // Rows that already look like the new one must not pass for it later. If two are alike now,
    // only a third one shows that the create went through. A tab whose rows are not kept counts as
    // 0.
    const int before = create ? rowsAlike(_tabRows.value(tab), values) : 0;
    std::exception_ptr unknown;
    try {
        // For an address this reads "Entity.Address.Create" or ends in "Update" or "Delete". The
        // values are copied because a create may need them again for the read-back.
        auto writing = _args.write(u"Entity."_s + word + u'.' + last, _entityCode(), values);
        const VlRows rows = co_await std::move(writing);
        // A contact counts on any reply without an error; the other tabs need the server's word.
        if (tab == 1 || _EntityFormDialogState::_replyConfirmed(rows))
            co_return;
        // An update or delete is not read back: without a confirmation it fails at once with the
        // request to refresh first.
        if (!create)
            throw VelmoraException(kNotConfirmed, kServiceError);
        // Kept and not thrown, since a throw here would land in the catch just below. It is raised
        // at the end only if the read-back finds no new row.
        unknown = std::make_exception_ptr(VelmoraException(kNotConfirmed, kServiceError));
    } catch (const VelmoraException &e) {
        // A failure with a known outcome goes straight to the editor. Only a create whose outcome
        // is unknown carries on to the read-back.
        if (!create || !e.unknownOutcome())
            throw;
        unknown = std::current_exception();
    }
    // A create whose reply told nothing is read back before the editor may send it again.
    if (!self)
        std::rethrow_exception(unknown);
    // Stored on the form before settling. If the read-back itself fails, the record stays, and the
    // next create on this tab settles it first.
    _unsettledCreate = UnsettledCreate{tab, values, before};
    auto settling = _settleTabCreate();
    const bool made = co_await std::move(settling);
    if (!made)
        std::rethrow_exception(unknown);
}

QCoro::Task<bool> _EntityFormDialogState::_settleTabCreate()
{
    QPointer<_EntityFormDialogState> self(this);
    // Callers must have set _unsettledCreate, as it is read without a check. The copy is needed
    // because the member is cleared below and may change while the reply is awaited.
    const UnsettledCreate sent = *_unsettledCreate;
    VlRows rows;
    try {
        auto reading = _read(tabQueryAction(sent.tab), _entityCode());
        rows = co_await std::move(reading);
    } catch (...) {
        // The read failed, so the create is still in doubt. _unsettledCreate is left set for the
        // next attempt.
        throw VelmoraException::notConfirmed();
    }
    // The server has answered, so the doubt ends here whether or not the row is found.
    if (self)
        _unsettledCreate.reset();
    // Strictly more than before: with one look-alike beforehand, one now means not made and two
    // means made. The rows read here are not kept; the tab is reloaded once the editor closes.
    co_return rowsAlike(rows, sent.sent) > sent.before;
}

QCoro::Task<> _EntityFormDialogState::_openTabDialog(int tab, VlRow row)
{
    // A second call while the lists are still loading stops here too, not only one made while the
    // editor is showing.
    if (tabDialogTitle(tab).isEmpty() || _dialogOpening)
        co_return;
    QPointer<_EntityFormDialogState> self(this);
    // Lowers the flag on every way out, including the early returns and exceptions. It sits in an
    // optional so that it can also be released by hand further down.
    std::optional<DialogGuard> guard(std::in_place, this, _dialogOpening);
    const VelmoraFields fields = _tabDialogFields(tab, row);
    VlLookups lookups;
    try {
        auto reading = _tabDialogLookups(tab, fields, row);
        lookups = co_await std::move(reading);
    } catch (...) {
        // Whatever went wrong, the user sees one text about the lists, and the editor stays
        // closed.
        if (self)
            setTabError(kListsFailed);
        co_return;
    }
    if (!self)
        co_return;
    setTabError(std::nullopt);
    if (!_openDialog)
        co_return;
    auto opening = _openDialog(tabDialogArgs(tab, row, fields, std::move(lookups)));
    const bool done = co_await std::move(opening);
    // Released before the table is read again, so that another row can be opened while that read
    // is running.
    guard.reset();
    if (!self || !done)
        co_return;
    // Must come before _loadTab, which returns at once for a tab whose rows are still kept.
    _tabRows.remove(tab);
    Q_EMIT changed();
    // The task starts running at the call, so the read is already under way while the contact
    // selection is cleared. It is awaited at the end.
    auto reading = _loadTab(tab);
    if (tab == 1) {
        // The selected contact may be the one just changed or deleted, so its copy and its methods
        // are dropped.
        _selectedContact.reset();
        _contactMethods.clear();
        // Makes a method read still in flight out of date. Such a read no longer lowers the
        // loading flag, which is why that is done here.
        ++_contactRead;
        _contactMethodsLoading = false;
        Q_EMIT changed();
    }
    co_await std::move(reading);
}

QCoro::Task<> _EntityFormDialogState::_deleteEntityTabRow(int tab, VlRow row)
{
    // Applies to the prices tab only. The two flags stop a second tap while the question is
    // showing or a delete is running.
    if (tab != 8 || _rowDeleting || _askingDelete || _systemRecord(row))
        co_return;
    QPointer<_EntityFormDialogState> self(this);
    const QString name = _first(row, {u"Descricao"_s, u"Nome"_s});
    // Stays false when there is no _confirm function, so nothing is deleted without an answer.
    bool yes = false;
    if (_confirm) {
        _askingDelete = true;
        try {
            auto asking = _confirm(vlTr(u"Eliminar registo?"_s),
                                   vlTr(u"Confirma a eliminação de {p0}?"_s,
                                        VlTrOptions{std::nullopt, {{u"p0"_s, vlOutsideValue(name)}}}));
            yes = co_await std::move(asking);
        } catch (...) {
            // A question that could not be asked counts as a no.
            yes = false;
        }
        if (self)
            _askingDelete = false;
    }
    // Looked at again because the form may have closed or begun saving while the question was
    // open.
    if (!self || !yes || _rowDeleting || _saving)
        co_return;
    _rowDeleting = true;
    Q_EMIT changed();
    try {
        // Uses the field map the editor would have opened with, so the server gets the same keys
        // as from an editor's delete.
        auto deleting = _executeTab(8, u"Eliminar"_s, _tabDialogFields(8, row));
        co_await std::move(deleting);
        if (self) {
            // The kept rows go first so that _loadTab really reads. The read is not awaited; it
            // catches its own failures.
            _tabRows.remove(8);
            (void)_loadTab(8);
        }
    } catch (...) {
        // Reported through the notice function and not as a tab error, so the table keeps its rows
        // and its error line is untouched.
        if (self && _args.notice)
            _args.notice(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    if (!self)
        co_return;
    _rowDeleting = false;
    Q_EMIT changed();
}

// ---------------------------------------------------------------- contact methods

QString _EntityFormDialogState::contactMethodsHeading() const
{
    if (!_selectedContact)
        return vlTr(u"Formas de contacto — selecione um contacto"_s);
    const VlRow &contact = *_selectedContact;
    // Falls back to Nome_Contacto only when the Nome key is absent; a Nome that is present but
    // blank is used as it is.
    const QString name = contact.contains(u"Nome") ? contact.value(u"Nome"_s) : contact.value(u"Nome_Contacto"_s);
    // The contact's name is the server's: a line inside the sentence, isolated from its words.
    return vlTr(u"Formas de contacto — {p0}"_s, VlTrOptions{std::nullopt, {{u"p0"_s, vlOutsideValue(name)}}});
}

QCoro::Task<> _EntityFormDialogState::_selectContact(VlRow contact)
{
    QPointer<_EntityFormDialogState> self(this);
    _selectedContact = contact;
    _contactMethods.clear();
    // The old methods are cleared and the flag raised before the read, so the previous contact's
    // methods do not stand under the new heading.
    _contactMethodsLoading = true;
    // Each read has its number: the answer for a contact no longer selected is dropped.
    const int read = ++_contactRead;
    Q_EMIT changed();
    try {
        auto reading = _read(u"Entity.ContactMethod.Query"_s, _entityCode() + u'|' + contactCode(contact));
        VlRows rows = co_await std::move(reading);
        if (self && read == _contactRead)
            _contactMethods = std::move(rows);
    } catch (...) {
        // The methods stay empty after a failure, and the message goes to the tab's error line.
        if (self && read == _contactRead)
            _tabError = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // If contact A was read as number 1 and B as number 2, A's late answer finds 2 in _contactRead
    // and leaves the rows, the error and the loading flag to B's read.
    if (!self || read != _contactRead)
        co_return;
    _contactMethodsLoading = false;
    Q_EMIT changed();
}

namespace {

QCoro::Task<> writeContactMethod(VlFormExecute write, QString action, QString entity, VelmoraFields values)
{
    // Takes copies and touches no form member, so an open editor can finish its write even if the
    // form has closed.
    if (!write)
        throw VelmoraException::connection();
    auto writing = write(std::move(action), std::move(entity), std::move(values));
    const VlRows rows = co_await std::move(writing);
    // Unlike a write to the contacts tab, a reply without an error is not enough here: the server
    // has to confirm.
    if (!_EntityFormDialogState::_replyConfirmed(rows))
        throw VelmoraException(kMethodNotConfirmed, kServiceError);
}

} // namespace

QCoro::Task<> _EntityFormDialogState::_openContactMethod(VlRow row)
{
    if (!_selectedContact || _dialogOpening)
        co_return;
    QPointer<_EntityFormDialogState> self(this);
    std::optional<DialogGuard> guard(std::in_place, this, _dialogOpening);
    // Copied because the selection can change or be cleared while the editor is open. The codes
    // sent and the reload afterwards both belong to this contact.
    const VlRow contact = *_selectedContact;
    try {
        auto reading = _read(u"Lookup.EntityContactType"_s, QString());
        const VlRows typeRows = co_await std::move(reading);
        if (!self)
            co_return;
        const QString type = row.value(u"Tipo_Contacto"_s);
        QList<VlLookupValue> types = _parseLookup(typeRows, {u"Tipo_Contacto"_s}, {u"Descricao"_s});
        // Gives a matching option the row's own spelling: if the row says "email" and the list
        // "EMAIL", the option's code becomes "email". An exact comparison with the field's value
        // then finds it.
        for (VlLookupValue &option : types)
            if (option.code.compare(type, Qt::CaseInsensitive) == 0)
                option.code = type;
        types = _withCurrent(types, type);

        VlEntityTabDialogArgs args;
        args.label = vlTrNoop(u"Forma de contacto"_s);
        args.fields.insert(u"Entidade"_s, _entityCode());
        args.fields.insert(u"Contacto"_s, contactCode(contact));
        // A new method has an empty row, so these start blank.
        for (const QString &key : {u"Tipo_Contacto"_s, u"Numero"_s, u"Extensao"_s, u"Data"_s})
            args.fields.insert(key, row.value(key));
        args.lookups.insert(u"Tipo_Contacto"_s, types);
        args.hiddenFields = {u"Entidade"_s, u"Contacto"_s, u"Data"_s};
        args.canDelete = !row.isEmpty() && !_systemRecord(row);
        // The callbacks hold the write function and the entity code by value, so an update or
        // delete does not need the form.
        const VlFormExecute write = _args.write;
        const QString entity = _entityCode();
        const bool creating = row.isEmpty();
        const QString action = creating ? u"Entity.ContactMethod.Create"_s : u"Entity.ContactMethod.Update"_s;
        // A create goes through the form while it is open. Once it has closed, the create is
        // written directly, like an update.
        args.onSave = [self, write, entity, action, creating, code = contactCode(contact)](VelmoraFields values) {
            if (creating && self)
                return self->_createContactMethod(code, std::move(values));
            return writeContactMethod(write, action, entity, std::move(values));
        };
        // Copied before args is moved into the dialog. The delete then names the method as it was
        // opened, not as edited.
        const VelmoraFields fields = args.fields;
        args.onDelete = [write, entity, fields]() {
            return writeContactMethod(write, u"Entity.ContactMethod.Delete"_s, entity, fields);
        };
        if (!_openDialog)
            co_return;
        auto opening = _openDialog(std::move(args));
        const bool done = co_await std::move(opening);
        // As in _openTabDialog, the flag is released before the reload so that the next editor
        // need not wait for it.
        guard.reset();
        if (!self || !done)
            co_return;
        // Selecting the contact again reads its methods afresh and takes a new read number, which
        // outdates earlier reads.
        auto again = _selectContact(contact);
        co_await std::move(again);
    } catch (...) {
        if (self)
            setTabError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

// ---------------------------------------------------------------- files

void _EntityFormDialogState::setFileDescription(const QString &text)
{
    // The text is locked during an upload because a successful one clears it, and words typed
    // meanwhile would be lost.
    if (_uploading || text == _fileDescription)
        return;
    // Cuts at 250 UTF-16 units, so a character outside the basic plane counts as two.
    _fileDescription = text.left(250);
    Q_EMIT changed();
}

QCoro::Task<> _EntityFormDialogState::_chooseEntityFile()
{
    if (_uploading)
        co_return;
    QPointer<_EntityFormDialogState> self(this);
    try {
        FileDialogs *dialogs = PlatformRegistry::fileDialogs();
        if (!dialogs)
            throw PlatformError(PlatformError::Kind::MissingComponent, u"FileDialogs"_s);
        // The limit is given to the dialog and checked again on the result below.
        auto picking = dialogs->openFile({}, VlEntityTabEditor::maxFileBytes);
        std::optional<PickedFile> file = co_await std::move(picking);
        // No file means the user cancelled, which is not an error and leaves an earlier choice in
        // place.
        if (!self || !file)
            co_return;
        // A file chosen earlier stays chosen when this one is refused.
        if (file->byteSize() <= 0 || file->oversized(VlEntityTabEditor::maxFileBytes) ||
            file->bytes.size() != file->byteSize())
            throw VelmoraException(kFileRefused, kServiceError);
        // Reached only by a file that is not empty, is within the limit and whose loaded bytes
        // match its stated size, so a partly read file is turned away.
        _chosenFile = std::move(file);
        setTabError(std::nullopt);
    } catch (...) {
        if (self)
            setTabError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> _EntityFormDialogState::_uploadEntityFile()
{
    if (!_chosenFile || _uploading)
        co_return;
    QPointer<_EntityFormDialogState> self(this);
    // While raised, it blocks a second upload, another choice of file and edits to the
    // description.
    _uploading = true;
    setTabError(std::nullopt);
    const PickedFile file = *_chosenFile;
    VelmoraFields fields;
    fields.insert(u"Entidade"_s, _entityCode());
    fields.insert(u"Nome_Ficheiro"_s, file.name);
    fields.insert(u"Descricao"_s, _fileDescription);
    // Judged from the file's name alone, not from its content.
    fields.insert(u"Tipo_Ficheiro"_s, vlFileMimeType(file.name));
    fields.insert(u"Tamanho_Ficheiro"_s, QString::number(file.bytes.size()));
    // Base64 turns every 3 bytes into 4 characters, padded at the end, so 10 bytes become 16
    // characters. Tamanho_Ficheiro gives the byte count before this.
    fields.insert(u"Conteudo"_s, QString::fromLatin1(file.bytes.toBase64()));
    try {
        if (!_args.write)
            throw VelmoraException::connection();
        // Not through _executeTab: the upload is offered with its own header.
        auto writing = _args.write(u"Entity.File.Upload"_s, _entityCode(), std::move(fields));
        const VlRows rows = co_await std::move(writing);
        if (!_EntityFormDialogState::_replyConfirmed(rows))
            throw VelmoraException(kFileNotConfirmed, kServiceError);
        if (self) {
            // Cleared only after the confirmation. The tab's kept rows are dropped next so that
            // the list is read again with the new file in it.
            _chosenFile.reset();
            _fileDescription.clear();
            _tabRows.remove(6);
            (void)_loadTab(6);
        }
    } catch (...) {
        // The file and its description stay for another try.
        if (self)
            _tabError = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and after failure alike; otherwise a failed upload would leave the
    // file controls blocked.
    _uploading = false;
    Q_EMIT changed();
}

QCoro::Task<> _EntityFormDialogState::_openEntityFile(VlRow row)
{
    QPointer<_EntityFormDialogState> self(this);
    // A link without a scheme is taken as HTTPS. One that names another scheme keeps it and is
    // refused below.
    QString link = row.value(u"HL"_s).trimmed();
    if (!link.contains(u"://"_s))
        link.prepend(u"https://"_s);
    // Strict mode makes a malformed link invalid, where the tolerant default would try to repair
    // it.
    const QUrl url(link, QUrl::StrictMode);
    // The raw value is tested for blank because the link already has its scheme added by now. User
    // information is refused as well, so a link with a name or password before the host is not
    // opened.
    const bool plain = !row.value(u"HL"_s).trimmed().isEmpty() && url.isValid() && url.scheme() == "https"_L1 &&
                       !url.host().isEmpty() && url.userInfo().isEmpty();
    if (!plain) {
        setTabError(kBadFileLink);
        co_return;
    }
    try {
        // A form without a link opener gives the same message as a browser that could not be
        // started.
        if (!_args.openLink)
            throw VelmoraException(kBrowserRefused, kServiceError);
        auto opening = _args.openLink(url);
        co_await std::move(opening);
    } catch (...) {
        // A refusing browser is said, not swallowed.
        if (self)
            setTabError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}
