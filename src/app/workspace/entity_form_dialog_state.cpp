/*
 * Keeps the editable state of an entity record and its option lists, and passes the result to a
 * save callback. The constructor copies the row into _texts, takes a snapshot for the unsaved
 * check and starts the lookups; edits then change _texts and announce themselves through
 * changed(). Choosing a country or state clears and reloads the lists below it. Loading and saving
 * are coroutines that may resume after the object is gone, so they watch it through a QPointer.
 */
#include "workspace/entity_form_dialog_state.h"

#include "entities/entity_map_utils.h"
#include "foundation/formats/velmora_edition.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QStringList kDescriptions{u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s};

// The English copies sent beside the server's own keys (alias, field).
const QList<QPair<QString, QString>> &englishAliases()
{
    // Used for sending; the aliases in fields() serve reading, and the two sets differ: "NIF" is
    // read but not sent, while "Number" is sent but not read.
    static const QList<QPair<QString, QString>> aliases{
        {u"Codigo"_s, u"Entidade"_s},       {u"Entity"_s, u"Entidade"_s},      {u"Name"_s, u"Nome"_s},
        {u"Country"_s, u"Pais"_s},          {u"Activity"_s, u"Actividade"_s},  {u"VatNumber"_s, u"Contribuinte"_s},
        {u"Address"_s, u"Morada1"_s},       {u"Number"_s, u"Numero"_s},        {u"Address_"_s, u"Morada2"_s},
        {u"District"_s, u"Localidade"_s},   {u"State"_s, u"Estado"_s},         {u"City"_s, u"Municipio"_s},
        {u"ZipCode"_s, u"Codigo_Postal"_s}, {u"Zip"_s, u"Descricao_Postal"_s}, {u"Contact"_s, u"Nome_Contacto"_s},
        {u"Phone"_s, u"Telefone"_s},        {u"Mobile"_s, u"Telemovel"_s},     {u"Email"_s, u"E_Mail"_s},
        {u"Note"_s, u"Observacoes"_s}};
    return aliases;
}

} // namespace

// Tipo_Entidade has no entry because its current value lives in _entityType, not in _texts. The
// pairs mirror those in currentOf(), so a new list belongs in both.
std::optional<_EntityFormDialogState::List> _EntityFormDialogState::listOfKey(const QString &key)
{
    using S = _EntityFormDialogState;
    static const QHash<QString, S::List> lists{{u"Pais"_s, S::Countries},
                                               {u"Actividade"_s, S::Activities},
                                               {u"Tipo_Preco"_s, S::PriceTypes},
                                               {u"Prazo_Pagamento"_s, S::PaymentTerms},
                                               {u"Codigo_Iva_Empresa"_s, S::VatRates},
                                               {u"Zona"_s, S::Zones},
                                               {u"Estado"_s, S::States},
                                               {u"Municipio"_s, S::Cities}};
    const auto found = lists.constFind(key);
    if (found == lists.cend())
        return std::nullopt;
    return *found;
}

// ---------------------------------------------------------------- tables

const QList<VlEntityField> &_EntityFormDialogState::fields()
{
    // Each field's label is its one word of every screen, by its meaning.
    const auto label = [](const QString &key) { return vlFieldSource(*vlCustomerField(key)); };
    // label() dereferences what vlCustomerField() gives, so it suits just the keys known there;
    // Vendedor, Data, X and Y carry an empty label instead. The rows here decide which keys _texts
    // holds, and setText() and choose() ignore others.
    static const QList<VlEntityField> table{
        {u"Entidade"_s, label(u"Entidade"_s), {u"Codigo"_s, u"Entity"_s}},
        {u"Nome"_s, label(u"Nome"_s), {u"Descricao"_s, u"Name"_s}},
        {u"Alias"_s, label(u"Alias"_s), {}},
        {u"Contribuinte"_s, label(u"Contribuinte"_s), {u"VatNumber"_s, u"NIF"_s}},
        {u"Pais"_s, label(u"Pais"_s), {u"Country"_s}},
        {u"Actividade"_s, label(u"Actividade"_s), {u"Activity"_s}},
        {u"Tipo_Preco"_s, label(u"Tipo_Preco"_s), {}},
        {u"Morada1"_s, label(u"Morada1"_s), {u"Morada"_s, u"Address"_s}},
        {u"Numero"_s, label(u"Numero"_s), {}},
        {u"Morada2"_s, label(u"Morada2"_s), {u"Address_"_s}},
        {u"Localidade"_s, label(u"Localidade"_s), {u"District"_s}},
        {u"Estado"_s, label(u"Estado"_s), {u"State"_s}},
        {u"Municipio"_s, label(u"Municipio"_s), {u"City"_s}},
        {u"Codigo_Postal"_s, label(u"Codigo_Postal"_s), {u"ZipCode"_s, u"CP"_s}},
        {u"Descricao_Postal"_s, label(u"Descricao_Postal"_s), {u"Zip"_s}},
        {u"Nome_Contacto"_s, label(u"Nome_Contacto"_s), {u"Contact"_s}},
        {u"Telefone"_s, label(u"Telefone"_s), {u"Phone"_s}},
        {u"Telemovel"_s, label(u"Telemovel"_s), {u"Mobile"_s}},
        {u"Fax"_s, label(u"Fax"_s), {}},
        {u"E_Mail"_s, label(u"E_Mail"_s), {u"Email"_s}},
        {u"Prazo_Pagamento"_s, label(u"Prazo_Pagamento"_s), {}},
        {u"Codigo_Iva_Empresa"_s, label(u"Codigo_Iva_Empresa"_s), {u"IVA_Empresa"_s}},
        {u"Tipo_Entidade"_s, label(u"Tipo_Entidade"_s), {u"Type"_s}},
        {u"Cor"_s, label(u"Cor"_s), {u"Color"_s}},
        {u"Limite_Credito"_s, label(u"Limite_Credito"_s), {}},
        {u"Desconto1"_s, label(u"Desconto1"_s), {}},
        {u"Desconto2"_s, label(u"Desconto2"_s), {}},
        {u"Vendedor"_s, {}, {}},
        {u"Zona"_s, label(u"Zona"_s), {}},
        {u"Suframa"_s, label(u"Suframa"_s), {}},
        {u"Codigo_Regime_Tributario"_s, label(u"Codigo_Regime_Tributario"_s), {}},
        {u"Data"_s, {}, {}},
        {u"IE"_s, label(u"IE"_s), {}},
        {u"Numero_Estadual"_s, label(u"Numero_Estadual"_s), {}},
        {u"X"_s, {}, {}},
        {u"Y"_s, {}, {}},
        {u"Observacoes"_s, label(u"Observacoes"_s), {u"Note"_s}}};
    return table;
}

const QStringList &_EntityFormDialogState::requiredKeys()
{
    static const QStringList keys{u"Nome"_s, u"Morada1"_s, u"Localidade"_s, u"Codigo_Postal"_s, u"Descricao_Postal"_s};
    return keys;
}

const VlEntityLookup &_EntityFormDialogState::lookup(List list)
{
    // Indexed by the List enumerator, so the entries must stand in the enum's order; one inserted
    // in the middle would give the lists after it the wrong request and keys.
    static const VlEntityLookup lookups[] = {
        {u"Lookup.Country"_s, {u"Pais"_s, u"PAIS"_s, u"Country"_s, u"Codigo"_s, u"Code"_s}, kDescriptions},
        {u"Lookup.Activity"_s, {u"Actividade"_s, u"Atividade"_s, u"Activity"_s, u"Codigo"_s, u"Code"_s}, kDescriptions},
        {u"Lookup.EntityType"_s, {u"Tipo_Entidade"_s, u"Tipo"_s, u"Codigo"_s, u"Code"_s}, kDescriptions},
        {u"Lookup.PriceType"_s, {u"Tipo_Preco"_s, u"Codigo"_s, u"Code"_s}, kDescriptions},
        {u"Lookup.PaymentTerm"_s, {u"Prazo_Pagamento"_s, u"Codigo"_s, u"Code"_s}, kDescriptions},
        {u"Lookup.Vat"_s,
         {u"Codigo_Iva_Empresa"_s, u"Codigo"_s, u"Code"_s},
         {u"Descricao"_s, u"Descricao_IVA"_s, u"Description"_s, u"Iva"_s, u"Taxa"_s, u"Taxa_IVA"_s}},
        {u"Lookup.EntityZone"_s, {u"Zona"_s, u"Codigo"_s}, {u"Descricao"_s, u"Nome"_s}},
        {u"Lookup.State"_s,
         {u"Estado"_s, u"State"_s, u"Codigo"_s, u"Code"_s},
         {u"Descricao_Estado"_s, u"Estado_Descricao"_s, u"Nome_Estado"_s, u"State_Description"_s, u"StateDescription"_s,
          u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s}},
        {u"Lookup.City"_s,
         {u"Municipio"_s, u"Cidade"_s, u"City"_s, u"Codigo"_s, u"Code"_s},
         {u"Descricao_Municipio"_s, u"Municipio_Descricao"_s, u"Nome_Municipio"_s, u"Descricao_Cidade"_s,
          u"Cidade_Descricao"_s, u"City_Description"_s, u"CityDescription"_s, u"Descricao"_s, u"Description"_s,
          u"Nome"_s, u"Name"_s}}};
    return lookups[list];
}

const QList<int> &_EntityFormDialogState::tabBar()
{
    // These are tab numbers, not positions in the bar: the fourth entry is 5, whose label is
    // "Variáveis". tabLabel(), tabNewRowText() and _selectTab() use the same numbers, so a tab
    // left out here must not shift the others.
    static const QList<int> tabs{0, 1, 2, 5, 8, 9};
    return tabs;
}

QString _EntityFormDialogState::tabLabel(int index)
{
    static const QStringList labels{
        vlTrNoop(u"Ficha"_s),        vlTrNoop(u"Contactos"_s), vlTrNoop(u"Moradas"_s),   vlTrNoop(u"Marca e Modelo"_s),
        vlTrNoop(u"Relacionados"_s), vlTrNoop(u"Variáveis"_s), vlTrNoop(u"Ficheiros"_s), vlTrNoop(u"Acesso"_s),
        vlTrNoop(u"Preços"_s),       vlTrNoop(u"Maps"_s)};
    return labels.value(index);
}

QString _EntityFormDialogState::tabNewRowText(int index)
{
    // Tabs 0, 6 and 9 have no entry, so they give an empty text.
    static const QHash<int, QString> texts{
        {1, vlTrNoop(u"Novo contacto"_s)},       {2, vlTrNoop(u"Nova morada"_s)},
        {3, vlTrNoop(u"Nova marca e modelo"_s)}, {4, vlTrNoop(u"Novo relacionado"_s)},
        {5, vlTrNoop(u"Nova variável"_s)},       {7, vlTrNoop(u"Novo acesso"_s)},
        {8, vlTrNoop(u"Novo preço"_s)}};
    return texts.value(index);
}

const QList<VlLookupValue> &_EntityFormDialogState::colours()
{
    // The first part is the code that is stored, the second its Portuguese label. _value() names
    // "Green" itself as a fallback, so that code must stay in the list.
    static const QList<VlLookupValue> list{{u"Blue"_s, vlTrNoop(u"Azul"_s)},
                                           {u"Red"_s, vlTrNoop(u"Vermelho"_s)},
                                           {u"Green"_s, vlTrNoop(u"Verde"_s)},
                                           {u"Yellow"_s, vlTrNoop(u"Amarelo"_s)},
                                           {u"Black"_s, vlTrNoop(u"Preto"_s)}};
    return list;
}

const QList<VlLookupValue> &_EntityFormDialogState::crtOptions()
{
    // The not-applicable entry has a blank code, which option lists never offer: a CRT once
    // chosen cannot be cleared here, and a blank value would not be sent anyway.
    static const QList<VlLookupValue> list{
        {u" "_s, u"N/A"_s}, {u"1"_s, vlTrNoop(u"Simples Nacional"_s)}, {u"3"_s, vlTrNoop(u"Regime Geral"_s)}};
    return list;
}

// ---------------------------------------------------------------- opening

_EntityFormDialogState::_EntityFormDialogState(VlEntityFormArgs args, QObject *parent)
    : QObject(parent), _args(std::move(args))
{
    for (const VlEntityField &field : fields())
        _texts.insert(field.key, _value(field.key));
    // Defaults fill blanks in a new record; in an existing one a blank stays blank.
    if (_args.isNew) {
        for (const QString &key : {u"Desconto1"_s, u"Desconto2"_s, u"Limite_Credito"_s})
            if (_texts.value(key).trimmed().isEmpty())
                _texts.insert(key, u"0"_s);
        if (_texts.value(u"Tipo_Preco"_s).trimmed().isEmpty())
            _texts.insert(u"Tipo_Preco"_s, u"-"_s);
    }
    // Unlike the defaults above, the fallback "C" also applies to an existing record without a
    // type.
    const QString type = _value(u"Tipo_Entidade"_s);
    _entityType = type.isEmpty() ? u"C"_s : type;
    _active = _boolValue(u"Activo"_s, true);
    _private = _boolValue(u"Privado"_s);
    // Taken after the defaults, so a form just opened has no unsaved changes. The lookups start
    // last because a QCoro task runs at once up to its first suspension and may already read the
    // members set above.
    _openedValues = _values();
    (void)_loadLookups();
}

// Looks under the key itself, then under the field's aliases in table order: a row with a blank
// Nome and a Descricao of "Loja" gives "Loja". The "Green" fallback is reached when Cor is blank
// and the row has no Color at all.
QString _EntityFormDialogState::_value(const QString &key) const
{
    const VlRow &row = _args.row;
    const QString own = row.value(key);
    if (!own.isEmpty())
        return own;
    for (const VlEntityField &field : fields()) {
        if (field.key != key)
            continue;
        // The first alias the row holds wins, even an empty one.
        for (const QString &alias : field.aliases)
            if (const QString *value = row.find(alias))
                return *value;
        if (key == "Cor"_L1)
            return u"Green"_s;
        break;
    }
    return {};
}

bool _EntityFormDialogState::_boolValue(const QString &key, bool fallback) const
{
    // The fallback covers a blank or absent field alone; a text that is not recognised counts as
    // off even when the fallback is true.
    const QString value = _args.row.value(key).toLower();
    if (value.isEmpty())
        return fallback;
    return value == "1"_L1 || value == "true"_L1 || value == "sim"_L1;
}

// ---------------------------------------------------------------- lookup rules

QString _EntityFormDialogState::_first(const VlRow &row, const QStringList &keys)
{
    return vlFirstText(row, keys);
}

QList<VlLookupValue> _EntityFormDialogState::_parseLookup(const VlRows &rows, const QStringList &codeKeys,
                                                          const QStringList &descriptionKeys)
{
    return VlFormHelpers::_lookupRows(rows, codeKeys, descriptionKeys);
}

// Makes sure the current code can be shown even if the list lacks it. With options PT and ES and a
// current "FR", the result is FR, PT, ES, the first described as "Sem descrição"; with "pt" the
// options come back as they are. A given description replaces the matching option's own.
QList<VlLookupValue> _EntityFormDialogState::_withCurrent(const QList<VlLookupValue> &options, const QString &current,
                                                          const QString &description)
{
    const QString value = current.trimmed();
    const QString described = description.trimmed();
    if (value.isEmpty())
        return options;
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].code.toLower() != value.toLower())
            continue;
        if (described.isEmpty())
            return options;
        QList<VlLookupValue> out = options;
        out[i].description = described;
        return out;
    }
    QList<VlLookupValue> out{{value, described.isEmpty() ? vlTr(u"Sem descrição"_s) : described}};
    out.append(options);
    return out;
}

// A code missing from the list is returned itself, so a list that has not loaded still gives the
// map address something to use. A matching option with a blank description gives a blank.
QString _EntityFormDialogState::_lookupDescription(const QList<VlLookupValue> &list, const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const VlLookupValue &option : list)
        if (option.code.compare(wanted, Qt::CaseInsensitive) == 0)
            return option.description.trimmed();
    return wanted;
}

// ---------------------------------------------------------------- editing

void _EntityFormDialogState::setText(const QString &key, const QString &value)
{
    // An unchanged text ends here without a signal. A country or state needs choose() instead,
    // which also clears the values that depend on it.
    if (!_texts.contains(key) || _texts.value(key) == value)
        return;
    _texts.insert(key, value);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

void _EntityFormDialogState::setEntityType(const QString &code)
{
    _entityType = code;
    Q_EMIT changed();
}

void _EntityFormDialogState::setActive(bool on)
{
    if (_active == on)
        return;
    _active = on;
    Q_EMIT changed();
}

void _EntityFormDialogState::setPrivate(bool on)
{
    if (_private == on)
        return;
    _private = on;
    Q_EMIT changed();
    if (on && _args.notice)
        _args.notice(vlTr(u"Permissões da entidade a implementar."_s));
}

void _EntityFormDialogState::choose(const QString &key, const QString &code)
{
    if (_saving || !_texts.contains(key))
        return;
    _texts.insert(key, code);
    _fieldErrors.remove(key);
    if (key == "Pais"_L1) {
        // A state belongs to its country and a city to its state, so old codes and options go
        // together; kept ones would be saved under the wrong country.
        _texts.insert(u"Estado"_s, {});
        _texts.insert(u"Municipio"_s, {});
        _lists[States].clear();
        _lists[Cities].clear();
    } else if (key == "Estado"_L1) {
        _texts.insert(u"Municipio"_s, {});
        _lists[Cities].clear();
    }
    // Signals before loading so that the cleared fields can show at once. A new country needs no
    // city request, since its state is now blank.
    Q_EMIT changed();
    if (key == "Pais"_L1)
        (void)_loadStates();
    else if (key == "Estado"_L1)
        (void)_loadCities();
}

bool _EntityFormDialogState::countryIsBrazil() const
{
    return _texts.value(u"Pais"_s).trimmed().toUpper() == "BR"_L1;
}

// ---------------------------------------------------------------- option lists

QCoro::Task<VlRows> _EntityFormDialogState::_lookupRows(QString action, QString query)
{
    try {
        if (!_args.lookup)
            co_return VlRows();
        auto reading = _args.lookup(std::move(action), std::move(query));
        co_return co_await std::move(reading);
    } catch (...) {
        // A failed list offers the field's current value alone; its refresh button retries.
        co_return VlRows();
    }
}

QString _EntityFormDialogState::currentOf(List which) const
{
    static const QHash<int, QString> keys{{Countries, u"Pais"_s},
                                          {Activities, u"Actividade"_s},
                                          {PriceTypes, u"Tipo_Preco"_s},
                                          {PaymentTerms, u"Prazo_Pagamento"_s},
                                          {VatRates, u"Codigo_Iva_Empresa"_s},
                                          {Zones, u"Zona"_s},
                                          {States, u"Estado"_s},
                                          {Cities, u"Municipio"_s}};
    return which == EntityTypes ? _entityType : _texts.value(keys.value(which));
}

// Asks for the seven independent lists one after another, fills them together once the last reply
// is in, and then loads states and cities, which need a country and a state.
QCoro::Task<> _EntityFormDialogState::_loadLookups()
{
    // The form can be destroyed while a reply is awaited. The pointer then turns null, so it must
    // be tested after a co_await before a member is touched.
    QPointer<_EntityFormDialogState> self(this);
    _lookupsLoading = true;
    Q_EMIT changed();
    QList<VlRows> answers;
    for (const List which : {Countries, Activities, EntityTypes, PriceTypes, PaymentTerms, VatRates, Zones}) {
        auto reading = _lookupRows(lookup(which).action, QString());
        answers.append(co_await std::move(reading));
        if (!self)
            co_return;
    }
    int i = 0;
    // The list order must match the loop above, since answers are paired by position. currentOf()
    // is read now, after the replies, so a choice made meanwhile is the one kept in the list.
    for (const List which : {Countries, Activities, EntityTypes, PriceTypes, PaymentTerms, VatRates, Zones}) {
        const VlEntityLookup &keys = lookup(which);
        _lists[which] = _withCurrent(_parseLookup(answers[i++], keys.codeKeys, keys.descriptionKeys), currentOf(which));
    }
    // Cleared before states and cities load, so those two do not hold back the loading state.
    _lookupsLoading = false;
    Q_EMIT changed();
    auto states = _loadStates();
    co_await std::move(states);
    if (!self)
        co_return;
    auto cities = _loadCities();
    co_await std::move(cities);
}

QCoro::Task<> _EntityFormDialogState::_loadStates()
{
    QPointer<_EntityFormDialogState> self(this);
    const QString country = _texts.value(u"Pais"_s).trimmed();
    if (country.isEmpty())
        co_return;
    auto reading = _lookupRows(lookup(States).action, country);
    const VlRows rows = co_await std::move(reading);
    // A reply for a country changed meanwhile is dropped.
    if (!self || _texts.value(u"Pais"_s).trimmed() != country)
        co_return;
    const VlEntityLookup &keys = lookup(States);
    _lists[States] = _withCurrent(_parseLookup(rows, keys.codeKeys, keys.descriptionKeys), currentOf(States));
    Q_EMIT changed();
}

QCoro::Task<> _EntityFormDialogState::_loadCities()
{
    QPointer<_EntityFormDialogState> self(this);
    const QString country = _texts.value(u"Pais"_s).trimmed();
    const QString state = _texts.value(u"Estado"_s).trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    // Country and state travel in one query, as in "BR|SP".
    auto reading = _lookupRows(lookup(Cities).action, country + u'|' + state);
    const VlRows rows = co_await std::move(reading);
    // Both must still match: a reply for another state of the same country would offer the wrong
    // cities.
    if (!self || _texts.value(u"Pais"_s).trimmed() != country || _texts.value(u"Estado"_s).trimmed() != state)
        co_return;
    const VlEntityLookup &keys = lookup(Cities);
    _lists[Cities] = _withCurrent(_parseLookup(rows, keys.codeKeys, keys.descriptionKeys), currentOf(Cities));
    Q_EMIT changed();
}

// ---------------------------------------------------------------- tabs

std::optional<VlRows> _EntityFormDialogState::tabRows(int index) const
{
    // No value means that no rows are held for the tab, which differs from a held but empty list.
    const auto found = _tabRows.constFind(index);
    if (found == _tabRows.cend())
        return std::nullopt;
    return *found;
}

void _EntityFormDialogState::_selectTab(int index)
{
    if (!VelmoraEntityLayout::entityTabAvailable(index) || index < 0 || index > 9)
        return;
    // A new record has only its Ficha until it is saved and opened again.
    if (_args.isNew && index != 0)
        return;
    _tab = index;
    _tabError.reset();
    _tabLoading = false;
    Q_EMIT changed();
    // A tab already read is served from its rows; a write drops them to read them anew.
    if (index != 0 && index != 9)
        (void)_loadTab(index);
}

// ---------------------------------------------------------------- map

QString _EntityFormDialogState::_entityMapAddress(EntityAddressForm form) const
{
    // Works on the texts as edited, saved or not. City, state and country are held as codes, so
    // their descriptions are looked up for the address.
    return buildEntityPostalMapAddress(_texts.value(u"Morada1"_s), _texts.value(u"Numero"_s),
                                       _texts.value(u"Morada2"_s), _texts.value(u"Localidade"_s),
                                       _texts.value(u"Codigo_Postal"_s), _texts.value(u"Descricao_Postal"_s),
                                       _lookupDescription(_lists[Cities], _texts.value(u"Municipio"_s)),
                                       _lookupDescription(_lists[States], _texts.value(u"Estado"_s)),
                                       _lookupDescription(_lists[Countries], _texts.value(u"Pais"_s)), form);
}

// ---------------------------------------------------------------- save

VelmoraFields _EntityFormDialogState::_values() const
{
    VelmoraFields values;
    for (const VlEntityField &field : fields())
        values.insert(field.key, _texts.value(field.key));
    // Each alias is filled from the same text as its field, so the two names cannot carry
    // different values.
    for (const auto &[alias, key] : englishAliases())
        values.insert(alias, _texts.value(key));
    // The first loop has put the opened type under Tipo_Entidade; _entityType holds the one chosen
    // since, so these two lines must come after it.
    values.insert(u"Type"_s, _entityType);
    values.insert(u"Tipo_Entidade"_s, _entityType);
    values.insert(u"Activo"_s, _active ? u"1"_s : u"0"_s);
    values.insert(u"Privado"_s, _private ? u"1"_s : u"0"_s);
    return values;
}

bool _EntityFormDialogState::_validate()
{
    // Old errors are dropped first, also on tabs where nothing is checked, so the result there is
    // true.
    _fieldErrors.clear();
    // Only the fields on screen are checked: another tab saves without these checks.
    if (_tab == 0)
        for (const QString &key : requiredKeys())
            if (_texts.value(key).trimmed().isEmpty())
                _fieldErrors.insert(key, vlTr(u"Obrigatório"_s));
    return _fieldErrors.isEmpty();
}

// Runs one save from check to reply. _saving blocks a second start, choose() and cancel() until it
// is cleared, which has to happen on success and on failure alike while the object lives. A
// VelmoraException ends in _saveError; other exceptions are passed on to the caller.
QCoro::Task<> _EntityFormDialogState::_save()
{
    if (_saving)
        co_return;
    if (!_validate()) {
        Q_EMIT changed();
        co_return;
    }
    QPointer<_EntityFormDialogState> self(this);
    _saving = true;
    _saveError.reset();
    Q_EMIT changed();
    try {
        if (!_args.save)
            throw VelmoraException::connection();
        // The values are gathered before the wait, so text typed during the save is not part of
        // it.
        auto saving = _args.save(_values());
        co_await std::move(saving);
    } catch (const VelmoraException &e) {
        if (self)
            _saveError = VelmoraErrorText::localize(e.text(), e.code(), e.fromServer());
    } catch (...) {
        // The rethrow skips the reset at the end, so it is done here; otherwise the form would
        // stay locked in its saving state.
        if (self) {
            _saving = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self)
        co_return;
    _saving = false;
    Q_EMIT changed();
}

QCoro::Task<> _EntityFormDialogState::saveFromButton()
{
    QPointer<_EntityFormDialogState> self(this);
    try {
        auto saving = _save();
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            // Last stop for what _save() rethrows: the exception becomes a message on the form.
            // current_exception() has to be called inside the handler, where the exception is
            // still active.
            _saveError = VelmoraErrorText::forDisplay(std::current_exception());
            Q_EMIT changed();
        }
    }
}

void _EntityFormDialogState::cancel()
{
    // Closing is refused while a save is under way, which keeps the form open for its outcome.
    if (_saving)
        return;
    if (_args.cancel)
        _args.cancel();
}

bool _EntityFormDialogState::hasUnsavedChanges() const
{
    // Compares what would be sent, so type, Activo and Privado count as well as the texts.
    // Surrounding spaces do not, and a text typed and then restored is no change.
    const VelmoraFields now = _values();
    for (const auto &[key, value] : now)
        if (value.trimmed() != _openedValues.value(key).trimmed())
            return true;
    return false;
}

QCoro::Task<> _EntityFormDialogState::leave()
{
    if (_saving)
        co_return;
    if (hasUnsavedChanges() && askLeaveUnsaved) {
        QPointer<_EntityFormDialogState> self(this);
        auto asking = askLeaveUnsaved();
        const bool leaving = co_await std::move(asking);
        // The object may be gone once the question is answered, and the answer may be to stay.
        if (!self || !leaving)
            co_return;
    }
    // cancel() tests _saving again, which matters if a save began while the question was open.
    cancel();
}
