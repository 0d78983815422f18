// The POS entity form's fixed tables: its keys, alias keys, own texts and tab columns.
#include "pos_entity_form_model.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Languages of the form's own table, in column order.
const QStringList kLanguages{u"pt"_s, u"es"_s, u"gl"_s, u"ca"_s, u"eu"_s, u"fr"_s,
                             u"it"_s, u"nl"_s, u"de"_s, u"ga"_s, u"en"_s};

struct OwnText
{
    QString source;
    QStringList texts; // by kLanguages
};

const QHash<QString, OwnText> &ownTexts()
{
    static const QHash<QString, OwnText> table = {
        {u"record"_s,
         {u"Ficha"_s,
          {u"Ficha"_s, u"Ficha"_s, u"Ficha"_s, u"Fitxa"_s, u"Fitxa"_s, u"Fiche"_s, u"Scheda"_s, u"Fiche"_s,
           u"Details"_s, u"Sonraí"_s, u"Details"_s}}},
        {u"contacts"_s,
         {u"Contactos"_s,
          {u"Contactos"_s, u"Contactos"_s, u"Contactos"_s, u"Contactes"_s, u"Kontaktuak"_s, u"Contacts"_s,
           u"Contatti"_s, u"Contacten"_s, u"Kontakte"_s, u"Teagmhálacha"_s, u"Contacts"_s}}},
        {u"addresses"_s,
         {u"Moradas"_s,
          {u"Moradas"_s, u"Direcciones"_s, u"Enderezos"_s, u"Adreces"_s, u"Helbideak"_s, u"Adresses"_s, u"Indirizzi"_s,
           u"Adressen"_s, u"Adressen"_s, u"Seoltaí"_s, u"Addresses"_s}}},
        {u"brandModel"_s,
         {u"Marca e Modelo"_s,
          {u"Marca / Modelo"_s, u"Marca / Modelo"_s, u"Marca / Modelo"_s, u"Marca / Model"_s, u"Marka / Modeloa"_s,
           u"Marque / Modèle"_s, u"Marca / Modello"_s, u"Merk / Model"_s, u"Marke / Modell"_s, u"Branda / Samhail"_s,
           u"Brand / Model"_s}}},
        {u"prices"_s,
         {u"Preços"_s,
          {u"Preços"_s, u"Precios"_s, u"Prezos"_s, u"Preus"_s, u"Prezioak"_s, u"Prix"_s, u"Prezzi"_s, u"Prijzen"_s,
           u"Preise"_s, u"Praghsanna"_s, u"Prices"_s}}},
        {u"maps"_s,
         {u"Mapa"_s,
          {u"Mapas"_s, u"Mapas"_s, u"Mapas"_s, u"Mapes"_s, u"Mapak"_s, u"Cartes"_s, u"Mappe"_s, u"Kaarten"_s,
           u"Karten"_s, u"Léarscáileanna"_s, u"Maps"_s}}},
        {u"newContact"_s,
         {u"Novo contacto"_s,
          {u"Novo contacto"_s, u"Nuevo contacto"_s, u"Novo contacto"_s, u"Nou contacte"_s, u"Kontaktu berria"_s,
           u"Nouveau contact"_s, u"Nuovo contatto"_s, u"Nieuw contact"_s, u"Neuer Kontakt"_s, u"Teagmháil nua"_s,
           u"New contact"_s}}},
        {u"newAddress"_s,
         {u"Nova morada"_s,
          {u"Nova morada"_s, u"Nueva dirección"_s, u"Novo enderezo"_s, u"Nova adreça"_s, u"Helbide berria"_s,
           u"Nouvelle adresse"_s, u"Nuovo indirizzo"_s, u"Nieuw adres"_s, u"Neue Adresse"_s, u"Seoladh nua"_s,
           u"New address"_s}}},
        {u"editMaps"_s,
         {u"Alterar maps"_s,
          {u"Editar mapas"_s, u"Editar mapas"_s, u"Editar mapas"_s, u"Editar mapes"_s, u"Mapak editatu"_s,
           u"Modifier les cartes"_s, u"Modifica mappe"_s, u"Kaarten bewerken"_s, u"Karten bearbeiten"_s,
           u"Cuir léarscáileanna in eagar"_s, u"Edit maps"_s}}},
    };
    return table;
}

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
                                    u"back"_s,
                                    u"createEntity"_s,
                                    u"editEntity"_s,
                                    u"createCustomer"_s,
                                    u"editCustomer"_s};
    return keys;
}

// Alias keys read when the row's own value of a key is empty.
const QHash<QString, QStringList> &aliases()
{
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

QString PosEntityFormModel::valueOf(const VelmoraRow &row, const QString &key)
{
    const QString own = row.value(key);
    if (!own.isEmpty())
        return own;
    for (const QString &alias : aliases().value(key))
        if (const QString *value = row.find(alias))
            return *value;
    if (key == "Cor"_L1)
        return u"Green"_s;
    return {};
}

bool PosEntityFormModel::boolValue(const VelmoraRow &row, const QString &key, bool fallback)
{
    const QString value = row.value(key).toLower();
    if (value.isEmpty())
        return fallback;
    return value == "1"_L1 || value == "true"_L1 || value == "sim"_L1;
}

QString PosEntityFormModel::vlText(const QString &key)
{
    const PosText posText = PosText::of();
    // The form's heading and its key name one action each: one label, the label place's.
    if (const std::optional<VlAction> action = formAction(key))
        return vlActionLabel(*action, posText.translationCode());
    const auto own = ownTexts().constFind(key);
    if (own != ownTexts().cend()) {
        const QString translation = posText.translationCode();
        if (VlTranslations::hasTranslation(own->source, translation))
            return vlTr(own->source, VlTrOptions{translation, {}});
        const QString language = QLocale::languageToCode(posText.locale().language()).toLower();
        const qsizetype column = kLanguages.indexOf(language);
        return own->texts.at(column >= 0 ? column : kLanguages.size() - 1);
    }
    if (posTextKeys().contains(key))
        return posText.ui(key);
    if (key == "companyVat"_L1)
        return posText.ui(u"vat"_s);
    return key;
}

std::optional<VlAction> PosEntityFormModel::formAction(const QString &key)
{
    if (key == "createEntity"_L1 || key == "createCustomer"_L1)
        return VlAction::CreateCustomer;
    if (key == "editEntity"_L1 || key == "editCustomer"_L1)
        return VlAction::EditCustomer;
    return std::nullopt;
}

QString PosEntityFormModel::fieldLabel(const QString &key)
{
    if (const std::optional<VlField> field = vlCustomerField(key))
        return vlFieldLabel(*field, PosText::of().translationCode());
    return key;
}

QString PosVlColumn::value(const VelmoraRow &row) const
{
    for (const QString &key : keys) {
        const QString text = row.value(key).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

const QList<PosVlColumn> &PosEntityFormModel::columns(int tab)
{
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
        {9, {{vlFieldSource(VlField::Street), {u"Morada"_s}}, {u"X"_s, {u"X"_s}}, {u"Y"_s, {u"Y"_s}}}},
    };
    static const QList<PosVlColumn> none;
    const auto it = table.constFind(tab);
    return it == table.cend() ? none : *it;
}
