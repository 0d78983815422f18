// The sub-record tabs of the POS entity form: reads, the row editor's inputs and the writes.
#include "pos_entity_form_model.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

namespace {

// Label names handed to _parseLookup for the four option lists of the address editor: countries,
// states, cities and sellers.
const QStringList kDescriptions{u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s};

// Tabs without a read action, 0 and 4 to 7 among them, get an empty string, and _loadTab then
// returns before it changes any state.
QString readAction(int tab)
{
    switch (tab) {
    case 1:
        return u"Soap_Vl.Ver_Contactos"_s;
    case 2:
        return u"Soap_Vl.Ver_Moradas"_s;
    case 3:
        return u"Soap_Vl.Ver_Marca_Modelo"_s;
    case 8:
        return u"Soap_Vl.Ver_Precos"_s;
    case 9:
        return u"Soap_Vl.Ver_Maps"_s;
    default:
        return {};
    }
}

// The place in the list is the tab number, so the order must stay and the empty first entry must
// keep its slot. _executeTab puts the name after the verb: tab 2 ends in "_Morada". Tab 0 and
// numbers outside the list give an empty name, which means no write.
QString writeName(int tab)
{
    static const QStringList names{QString(),     u"Contacto"_s, u"Morada"_s, u"Marca_Modelo"_s, u"Relacionado"_s,
                                   u"Variavel"_s, u"Ficheiro"_s, u"Acesso"_s, u"Preco"_s,        u"Maps"_s};
    return tab > 0 && tab < names.size() ? names.at(tab) : QString();
}

// Indexed by tab like writeName, but these are words to read, with spaces and accents, while the
// names there are parts of a server action.
QString editorTitle(int tab)
{
    static const QStringList titles{QString(),     u"Contacto"_s, u"Morada"_s, u"Marca e Modelo"_s, u"Relacionado"_s,
                                    u"Variável"_s, u"Ficheiro"_s, u"Acesso"_s, u"Preço"_s,          u"Maps"_s};
    return tab >= 0 && tab < titles.size() ? titles.at(tab) : QString();
}

// Blank values are skipped, yet the chosen one is returned untrimmed, so the editor opens with the
// text exactly as the row holds it. PosVlColumn::value trims instead.
QString firstFilled(const VelmoraRow &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = row.value(key);
        if (!value.trimmed().isEmpty())
            return value;
    }
    return {};
}

// A row the server marks as its own is never deleted.
bool isSystemRow(const VelmoraRow &row)
{
    // Trimmed and lowercased first, so " True " counts as set; blank or any other text leaves the
    // row deletable.
    const QString flag = row.value(u"Sistema"_s).trimmed().toLower();
    return flag == "1"_L1 || flag == "true"_L1;
}

} // namespace

// No value means the tab has not been read, or its read failed; an empty list means it was read
// and has no rows.
std::optional<VelmoraRows> PosEntityFormModel::tabRows(int tab) const
{
    const auto it = _tabRows.constFind(tab);
    if (it == _tabRows.cend())
        return std::nullopt;
    return *it;
}

void PosEntityFormModel::_selectTab(int tab)
{
    static const QList<int> known{0, 1, 2, 3, 8, 9};
    // A tab number outside the list, such as 5, opens the record tab instead.
    if (!known.contains(tab))
        tab = 0;
    // A new record has no code to read sub-records by, so it stays on tab 0 and nothing is
    // signalled.
    if (_isNew && tab != 0)
        return;
    _tab = tab;
    Q_EMIT changed();
    if (tab > 0)
        (void)_loadTab(tab);
}

// Reads a tab once and keeps its rows in _tabRows; later selections find them there until
// reloadTab drops them. A failed read stores no rows, so selecting the tab again repeats it.
QCoro::Task<> PosEntityFormModel::_loadTab(int tab)
{
    const QString code = _entityCode();
    const QString action = readAction(tab);
    if (_isNew || code.isEmpty() || _tabRows.contains(tab) || action.isEmpty())
        co_return;
    // The form can be destroyed while the read is waiting. The pointer then turns null, and no
    // member may be touched after that.
    QPointer<PosEntityFormModel> self(this);
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT changed();
    // Kept in a local because the catch block can run after the form is gone; it reaches _tabError
    // only past the check below.
    std::optional<QString> failure;
    try {
        auto reading = _callbacks.lookup(action, code);
        VelmoraRows rows = co_await std::move(reading);
        if (!self)
            co_return;
        // Stored under the tab that was asked for, not the one now selected, so rows arriving late
        // still land in the right place.
        _tabRows.insert(tab, std::move(rows));
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        _tabError = *failure;
    _tabLoading = false;
    Q_EMIT changed();
}

void PosEntityFormModel::reloadTab(int tab)
{
    // Without this removal _loadTab would find the tab already present and return without reading.
    _tabRows.remove(tab);
    (void)_loadTab(tab);
}

// Builds the editor's fields from the row and, for addresses, reads the option lists one after
// another. The result is empty for tabs other than 1, 2 and 9, and when the form disappears during
// a read. Nothing is caught here, so a read that throws ends the task with its exception.
QCoro::Task<std::optional<PosEntityTabEditor>> PosEntityFormModel::_prepareTabEditor(int tab, VelmoraRow row)
{
    if (tab != 1 && tab != 2 && tab != 9)
        co_return std::nullopt;
    QPointer<PosEntityFormModel> self(this);
    PosEntityTabEditor editor;
    editor.tab = tab;
    editor.label = editorTitle(tab);
    editor.row = row;
    editor.canDelete = !row.isEmpty() && !isSystemRow(row);
    const bool editing = !row.isEmpty();
    // Keys are tried in order by firstFilled. A field marked editingOnly is the row's own code,
    // which a new row does not have yet.
    struct Field
    {
        QString name;
        QStringList keys;
        bool editingOnly = false;
    };
    QList<Field> fields;
    if (tab == 1)
        fields = {{u"Contacto"_s, {u"Contacto"_s, u"Codigo_Contacto"_s, u"Codigo"_s}, true},
                  {u"Nome"_s, {u"Nome"_s, u"Nome_Contacto"_s}},
                  {u"Observacoes"_s, {u"Observacoes"_s, u"Nota"_s}},
                  {u"Sistema"_s, {u"Sistema"_s}},
                  {u"Data"_s, {u"Data"_s}}};
    else if (tab == 2)
        fields = {{u"Codigo_Morada"_s, {u"Codigo_Morada"_s}, true},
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
                  {u"Sistema"_s, {u"Sistema"_s}}};
    else
        fields = {{u"Morada"_s, {u"Morada"_s}}};
    // The owner's code comes first and from the form, not from the row. A new address thus gets 12
    // fields and an existing one 13, the extra one being Codigo_Morada.
    editor.fields.append({u"Entidade"_s, _entityCode()});
    for (const Field &field : std::as_const(fields))
        if (editing || !field.editingOnly)
            editor.fields.append({field.name, firstFilled(row, field.keys)});

    if (tab == 2) {
        // Looks in the fields already built rather than in the row, so the option lists follow the
        // same text the editor shows, alias keys included.
        const auto valueOfField = [&editor](const QString &name) {
            for (const auto &[key, value] : std::as_const(editor.fields))
                if (key == name)
                    return value;
            return QString();
        };
        const QString country = valueOfField(u"Pais"_s);
        const QString state = valueOfField(u"Estado"_s);
        const QString missing = vlTr(u"Sem descrição"_s);
        auto countries = _lookupRows(u"Soap_Vl.Ver_Paises"_s, u"PT"_s);
        const VelmoraRows countryRows = co_await std::move(countries);
        if (!self)
            co_return std::nullopt;
        const PosLookupValues countryList = _parseLookup(
            countryRows, {u"Pais"_s, u"PAIS"_s, u"Country"_s, u"Codigo"_s, u"Code"_s}, kDescriptions, missing);
        // The same reply also refreshes the country list of the main form. The parsed list is kept
        // apart because each use adds a different current value: the record's country here, the
        // address's country below.
        _countries = _withCurrent(countryList, _texts.value(u"Pais"_s), missing);
        editor.lookups.insert(u"Pais"_s, _withCurrent(countryList, country, missing));
        auto states = _lookupRows(u"Soap_Vl.Ver_Estados"_s, country);
        const VelmoraRows stateRows = co_await std::move(states);
        if (!self)
            co_return std::nullopt;
        editor.lookups.insert(
            u"Estado"_s,
            _withCurrent(_parseLookup(stateRows, {u"Estado"_s, u"State"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                         state));
        // Country and state travel in one query, which the search model's _lookup splits at the
        // first bar: "PT|11" becomes country PT and state 11.
        auto cities = _lookupRows(u"Soap_Vl.Ver_Municipios"_s, country + u'|' + state);
        const VelmoraRows cityRows = co_await std::move(cities);
        if (!self)
            co_return std::nullopt;
        editor.lookups.insert(
            u"Municipio"_s,
            _withCurrent(
                _parseLookup(cityRows, {u"Municipio"_s, u"Cidade"_s, u"City"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                valueOfField(u"Municipio"_s)));
        auto sellers = _lookupRows(u"Soap_Vl.Ver_Vendedores"_s, QString());
        const VelmoraRows sellerRows = co_await std::move(sellers);
        if (!self)
            co_return std::nullopt;
        editor.lookups.insert(
            u"Vendedor"_s,
            _withCurrent(_parseLookup(sellerRows, {u"Utilizador"_s, u"User"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                         valueOfField(u"Vendedor"_s)));
        // Sent because _countries was replaced above; the other lists live only in the editor.
        Q_EMIT changed();
    }
    co_return editor;
}

// The rows returned by the write are dropped, so the table stays as it was until reloadTab is
// called. A refused write arrives as an exception from the callback and passes on to the caller.
QCoro::Task<> PosEntityFormModel::_executeTab(int tab, QString verb, PosVlEntityService::Fields values)
{
    const QString name = writeName(tab);
    if (name.isEmpty())
        co_return;
    auto writing = _callbacks.execute(u"Soap_Vl."_s + verb + u'_' + name, _entityCode(), std::move(values));
    co_await std::move(writing);
}
