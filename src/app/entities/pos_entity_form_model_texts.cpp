// The POS entity form's fixed tables: its keys, alias keys, own texts and tab columns.
#include "pos_entity_form_model.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The form's own texts by key, each the source of its meaning in the label place's words: the
// tabs and their new-row keys read as the workspace's customer form reads them.
const QHash<QString, QString> &ownSources()
{
    // Holds source texts, not translations. vlText translates them at each call, so this table can
    // be built once and still serve whichever language is then in use.
    static const QHash<QString, QString> table = {
        {u"record"_s, vlTrNoop(u"Ficha"_s)},
        {u"contacts"_s, vlTrNoop(u"Contactos"_s)},
        {u"addresses"_s, vlTrNoop(u"Moradas"_s)},
        {u"brandModel"_s, vlTrNoop(u"Marca e Modelo"_s)},
        {u"prices"_s, vlTrNoop(u"Preços"_s)},
        {u"maps"_s, vlTrNoop(u"Maps"_s)},
        {u"newContact"_s, vlTrNoop(u"Novo contacto"_s)},
        {u"newAddress"_s, vlTrNoop(u"Nova morada"_s)},
        {u"editMaps"_s, vlTrNoop(u"Alterar maps"_s)},
    };
    return table;
}

// Keys that vlText passes to PosText under the same name. A key missing both here and in
// ownSources comes back from vlText as the bare key, except companyVat, which has its own branch.
const QSet<QString> &posTextKeys()
{
    static const QSet<QString> keys{u"entity"_s,
                                    u"active"_s,
                                    u"private"_s,
                                    u"type"_s,
                                    u"customer"_s,
                                    u"supplier"_s,
                                    u"name"_s,
                                    u"shortName"_s,
                                    u"color"_s,
                                    u"country"_s,
                                    u"activity"_s,
                                    u"contact"_s,
                                    u"phone"_s,
                                    u"mobile"_s,
                                    u"address"_s,
                                    u"number"_s,
                                    u"addressComplement"_s,
                                    u"locality"_s,
                                    u"state"_s,
                                    u"city"_s,
                                    u"zipCode"_s,
                                    u"zipDescription"_s,
                                    u"priceType"_s,
                                    u"discount1"_s,
                                    u"discount2"_s,
                                    u"paymentTerm"_s,
                                    u"creditLimit"_s,
                                    u"notes"_s,
                                    u"back"_s};
    return keys;
}

// Alias keys read when the row's own value of a key is empty.
const QHash<QString, QStringList> &aliases()
{
    // The order of the aliases matters: valueOf stops at the first one the row holds. Form keys
    // without an entry, such as Alias or Zona, are read under their own name only.
    static const QHash<QString, QStringList> map = {
        {u"Entidade"_s, {u"Codigo"_s, u"Entity"_s}},
        {u"Nome"_s, {u"Descricao"_s, u"Name"_s}},
        {u"Contribuinte"_s, {u"VatNumber"_s, u"NIF"_s}},
        {u"Pais"_s, {u"Country"_s}},
        {u"Actividade"_s, {u"Activity"_s}},
        {u"Tipo_Entidade"_s, {u"Type"_s}},
        {u"Cor"_s, {u"Color"_s}},
        {u"Morada1"_s, {u"Morada"_s, u"Address"_s}},
        {u"Morada2"_s, {u"Address_"_s}},
        {u"Localidade"_s, {u"District"_s}},
        {u"Estado"_s, {u"State"_s}},
        {u"Municipio"_s, {u"City"_s}},
        {u"Codigo_Postal"_s, {u"ZipCode"_s, u"CP"_s}},
        {u"Descricao_Postal"_s, {u"Zip"_s}},
        {u"Nome_Contacto"_s, {u"Contact"_s}},
        {u"Telefone"_s, {u"Phone"_s}},
        {u"Telemovel"_s, {u"Mobile"_s}},
        {u"Fax"_s, {u"Fax"_s}},
        {u"E_Mail"_s, {u"Email"_s}},
        {u"Observacoes"_s, {u"Note"_s}},
        {u"Codigo_Iva_Empresa"_s, {u"IVA_Empresa"_s}},
        {u"Inscricao_Estadual"_s, {u"StateRegistration"_s}},
        {u"Inscricao_Municipal"_s, {u"MunicipalRegistration"_s}},
    };
    return map;
}

} // namespace

// The names under which the form keeps its texts; the keys of the alias table are all taken from
// here. The active and private flags are not in the list, since the form holds them as booleans.
const QStringList &PosEntityFormModel::formKeys()
{
    static const QStringList keys{u"Entidade"_s,
                                  u"Nome"_s,
                                  u"Alias"_s,
                                  u"Contribuinte"_s,
                                  u"Pais"_s,
                                  u"Actividade"_s,
                                  u"Tipo_Preco"_s,
                                  u"Morada1"_s,
                                  u"Numero"_s,
                                  u"Morada2"_s,
                                  u"Localidade"_s,
                                  u"Estado"_s,
                                  u"Municipio"_s,
                                  u"Inscricao_Estadual"_s,
                                  u"Inscricao_Municipal"_s,
                                  u"Codigo_Postal"_s,
                                  u"Descricao_Postal"_s,
                                  u"Nome_Contacto"_s,
                                  u"Telefone"_s,
                                  u"Telemovel"_s,
                                  u"Fax"_s,
                                  u"E_Mail"_s,
                                  u"Prazo_Pagamento"_s,
                                  u"Codigo_Iva_Empresa"_s,
                                  u"Tipo_Entidade"_s,
                                  u"Cor"_s,
                                  u"Limite_Credito"_s,
                                  u"Desconto1"_s,
                                  u"Desconto2"_s,
                                  u"Vendedor"_s,
                                  u"Zona"_s,
                                  u"Observacoes"_s};
    return keys;
}

// Reads in three steps: the key itself if not empty, then the first alias present in the row, then
// a default for the colour. Aliases are chosen by presence, not by content: with Nome empty,
// Descricao "Shop" and Name "Store" the result is "Shop", and an empty Descricao would give an
// empty result.
QString PosEntityFormModel::valueOf(const VelmoraRow &row, const QString &key)
{
    const QString own = row.value(key);
    if (!own.isEmpty())
        return own;
    for (const QString &alias : aliases().value(key))
        if (const QString *value = row.find(alias))
            return *value;
    // Reached only when the row's Cor is empty and it holds no Color at all; a Color that is
    // present but empty has already been returned above.
    if (key == "Cor"_L1)
        return u"Green"_s;
    return {};
}

// The fallback applies only when the value is missing or empty. Any other text is decided here:
// "1", "true" and "sim" in any case are true and the rest false, so "0" gives false even with a
// fallback of true.
bool PosEntityFormModel::boolValue(const VelmoraRow &row, const QString &key, bool fallback)
{
    const QString value = row.value(key).toLower();
    if (value.isEmpty())
        return fallback;
    return value == "1"_L1 || value == "true"_L1 || value == "sim"_L1;
}

// Looks for the key in the form's own sources first, then among the keys PosText knows. An unknown
// key is returned unchanged, so a missing text shows up as its key rather than as a blank.
QString PosEntityFormModel::vlText(const QString &key)
{
    const PosText posText = PosText::of();
    const auto own = ownSources().constFind(key);
    if (own != ownSources().cend())
        return vlTr(*own, VlTrOptions{posText.translationCode(), {}});
    if (posTextKeys().contains(key))
        return posText.ui(key);
    // PosText has this label under another name, so the key cannot go through posTextKeys.
    if (key == "companyVat"_L1)
        return posText.ui(u"vat"_s);
    return key;
}

// The language is passed explicitly from PosText, as in the other label functions here, so that
// all the form's words follow the same setting.
QString PosEntityFormModel::actionLabel(VlAction action)
{
    return vlActionLabel(action, PosText::of().translationCode());
}

// Static, so the search model can word a refused save without having a form at hand.
QString PosEntityFormModel::partyText(VlPartyMessage message, VlParty party)
{
    return vlTr(vlPartySource(message, party), VlTrOptions{PosText::of().translationCode(), {}});
}

// Worked out from the current type at each call, so changing the type in an open form also changes
// what the heading and save key say.
VlAction PosEntityFormModel::formAction() const
{
    const VlParty party = vlPartyOfType(type());
    return isNew() ? vlCreateAction(party) : vlEditAction(party);
}

// A key that names no customer field is returned as it is, so callers get a label for whatever key
// they pass.
QString PosEntityFormModel::fieldLabel(const QString &key)
{
    if (const std::optional<VlField> field = vlCustomerField(key))
        return vlFieldLabel(*field, PosText::of().translationCode());
    return key;
}

// For the country column of an address, a blank Pais_Descricao and a Pais of " PT " show "PT".
// When no key holds text the cell is empty.
QString PosVlColumn::value(const VelmoraRow &row) const
{
    for (const QString &key : keys) {
        const QString text = row.value(key).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Headers are handed out as source texts; nothing is translated here. The reference stays valid
// for the whole run because both the table and the empty list are static.
const QList<PosVlColumn> &PosEntityFormModel::columns(int tab)
{
    // In each column the order of the keys is the order of preference. In addresses Morada serves
    // two columns: with Morada "3" and Morada1 "Rua A" the row shows 3 and Rua A, and with
    // Codigo_Morada "3" and Morada "Rua A" it shows the same.
    static const QHash<int, QList<PosVlColumn>> table = {
        {1,
         {{vlFieldSource(VlField::ContactName), {u"Nome"_s, u"Nome_Contacto"_s, u"Contacto"_s}},
          {vlFieldSource(VlField::Notes), {u"Observacoes"_s, u"Observação"_s}},
          {vlFieldSource(VlField::Date), {u"Data"_s}}}},
        // Headed by the words the address editor and the customer's main tab give these fields.
        {2,
         {{u"#"_s, {u"Codigo_Morada"_s, u"Morada"_s}},
          {vlFieldSource(VlField::Street), {u"Morada1"_s, u"Morada"_s}},
          {vlFieldSource(VlField::DoorNumber), {u"Numero"_s, u"N"_s}},
          {vlFieldSource(VlField::AddressComplement), {u"Morada2"_s}},
          {vlFieldSource(VlField::Locality), {u"Localidade"_s}},
          {vlFieldSource(VlField::Country), {u"Pais_Descricao"_s, u"Pais"_s}},
          {vlFieldSource(VlField::PostalCode), {u"Codigo_Postal"_s}},
          {vlFieldSource(VlField::PostalTown), {u"Descricao_Postal"_s}},
          {vlFieldSource(VlField::Mailing), {u"Correspondencia"_s}}}},
        {3,
         {{u"Marca e Modelo"_s, {u"Marca_Modelo"_s, u"Marca"_s, u"Modelo"_s}},
          {u"Observações"_s, {u"Observacoes"_s}},
          {u"Data"_s, {u"Data"_s}}}},
        {8,
         {{u"Referência"_s, {u"Referencia"_s, u"Referência"_s}},
          {u"Descrição"_s, {u"Descricao"_s, u"Nome"_s}},
          {u"Preço"_s, {u"Preco"_s, u"Preço"_s}},
          {u"Data"_s, {u"Data"_s}}}},
        // A map position: where the address editor reads X and Y as latitude and longitude.
        {9,
         {{vlFieldSource(VlField::Street), {u"Morada"_s}},
          {vlAddressFieldSource(u"X"_s), {u"X"_s}},
          {vlAddressFieldSource(u"Y"_s), {u"Y"_s}}}},
    };
    // Tabs without a table, such as 0, share this list. It must be static, since a reference to a
    // local one would dangle after the return.
    static const QList<PosVlColumn> none;
    const auto it = table.constFind(tab);
    return it == table.cend() ? none : *it;
}
