#include "foundation/formats/vl_field_labels.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>
#include <QObject>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// One Portuguese source per meaning, used for nothing else: its translations are this field's
// words. Where the form's own Portuguese word also names something else (the "Entidade" of the
// customer number and the entity, the "Contacto" of the contact person and the contact, the
// "Área" of the customer's zone and of an article's surface), the field has a source of its own.
struct FieldRow
{
    std::optional<VlField> field; // none: a meaning one screen shows, which it asks for by source
    const char16_t *name;
    QString source;
};

const QList<FieldRow> &fieldRows()
{
    static const QList<FieldRow> rows{
        {VlField::CustomerCode, u"customer number", vlTrNoop(u"N.º de cliente"_s)},
        {VlField::CustomerName, u"name", vlTrNoop(u"Nome"_s)},
        {VlField::TradeName, u"trade name", vlTrNoop(u"Nome Fantasia"_s)},
        {VlField::TaxNumber, u"tax number", vlTrNoop(u"NIF"_s)},
        {VlField::Country, u"country", vlTrNoop(u"País"_s)},
        {VlField::Activity, u"activity", vlTrNoop(u"Atividade"_s)},
        {VlField::CustomerType, u"type", vlTrNoop(u"Tipo"_s)},
        {VlField::Colour, u"colour", vlTrNoop(u"Cor"_s)},
        {VlField::Active, u"active", vlTrNoop(u"Ativo"_s)},
        {VlField::Private, u"private", vlTrNoop(u"Privado"_s)},
        {VlField::IdentityDocument, u"identity document", vlTrNoop(u"BI/Etc"_s)},
        {VlField::ContactPerson, u"contact person", vlTrNoop(u"Pessoa de contacto"_s)},
        {VlField::Phone, u"phone", vlTrNoop(u"Telefone"_s)},
        {VlField::Mobile, u"mobile", vlTrNoop(u"Telemóvel"_s)},
        {VlField::Fax, u"fax", vlTrNoop(u"Fax"_s)},
        {VlField::Email, u"e-mail", vlTrNoop(u"E-mail"_s)},
        {VlField::Street, u"address", vlTrNoop(u"Morada"_s)},
        {VlField::DoorNumber, u"number", vlTrNoop(u"Número"_s)},
        {VlField::AddressComplement, u"address complement", vlTrNoop(u"Complemento"_s)},
        {VlField::Locality, u"locality", vlTrNoop(u"Localidade"_s)},
        {VlField::Region, u"region", vlTrNoop(u"Estado / Província"_s)},
        {VlField::Municipality, u"municipality", vlTrNoop(u"Município"_s)},
        {VlField::StateRegistration, u"state registration", vlTrNoop(u"Inscrição estadual"_s)},
        {VlField::MunicipalRegistration, u"municipal registration", vlTrNoop(u"Inscrição municipal"_s)},
        {VlField::PostalCode, u"postal code", vlTrNoop(u"Código postal"_s)},
        {VlField::PostalTown, u"postal town", vlTrNoop(u"Descrição postal"_s)},
        {VlField::PriceType, u"price type", vlTrNoop(u"Tipo de Preço"_s)},
        {VlField::PaymentTerm, u"payment term", vlTrNoop(u"Prazo Pagamento"_s)},
        {VlField::Discount1, u"discount 1", vlTrNoop(u"Desc. 1 Geral (%)"_s)},
        {VlField::Discount2, u"discount 2", vlTrNoop(u"Desc. 2 Geral (%)"_s)},
        {VlField::CompanyVat, u"company VAT", vlTrNoop(u"IVA da Empresa"_s)},
        {VlField::Zone, u"zone", vlTrNoop(u"Área"_s)},
        {VlField::TaxRegime, u"tax regime", vlTrNoop(u"CRT"_s)},
        {VlField::CreditLimit, u"credit limit", vlTrNoop(u"Limite Crédito"_s)},
        {VlField::Notes, u"notes", vlTrNoop(u"Observações"_s)},
        {VlField::Seller, u"seller", vlTrNoop(u"Vendedor"_s)},
        {VlField::AddressCode, u"address number", vlTrNoop(u"Número da morada"_s)},
        {VlField::Mailing, u"mailing", vlTrNoop(u"Correspondência"_s)},
        {VlField::ContactCode, u"contact number", vlTrNoop(u"N.º do contacto"_s)},
        {VlField::ContactName, u"contact name", vlTrNoop(u"Nome contacto"_s)},
        {VlField::Date, u"date", vlTrNoop(u"Data"_s)},
        {VlField::SystemRow, u"system row", vlTrNoop(u"Sistema"_s)},
        {VlField::DocumentCustomer, u"customer", vlTrNoop(u"Cliente"_s)},
        {VlField::Status, u"status", vlTrNoop(u"Estado"_s)},
        {VlField::Time, u"time", vlTrNoop(u"Hora"_s)},
        {VlField::AppointmentNumber, u"appointment number", vlTrNoop(u"N.º da marcação"_s)},
        {VlField::AppointmentStaff, u"staff member", vlTrNoop(u"Atendente"_s)},
        {VlField::CustomerCard, u"customer card", vlTrNoop(u"Cartão Cliente"_s)},
        {VlField::KeyId, u"key identifier", vlTrNoop(u"ID"_s)},
        {VlField::Position, u"position", vlTrNoop(u"Posição"_s)},
        {VlField::SurfaceArea, u"surface area", vlTrNoop(u"Área (superfície)"_s)},
    };
    return rows;
}

// The actions' labels, with the case variants a key writes them in (each reads one word with
// its source in every language, the case aside).
struct ActionRow
{
    VlAction action;
    const char16_t *name;
    QStringList sources;
    std::optional<VlVerb> verb;
};

const QList<ActionRow> &actionRows()
{
    static const QList<ActionRow> rows{
        {VlAction::Edit, u"edit", {vlTrNoop(u"Alterar"_s)}, VlVerb::Edit},
        {VlAction::EditCustomer, u"edit customer", {vlTrNoop(u"Alterar cliente"_s)}, VlVerb::Edit},
        {VlAction::CreateCustomer, u"create customer", {vlTrNoop(u"Criar cliente"_s)}, VlVerb::Create},
        {VlAction::Back, u"back", {vlTrNoop(u"Voltar"_s), vlTrNoop(u"VOLTAR"_s)}, std::nullopt},
        {VlAction::PreviousPage, u"previous page", {vlTrNoop(u"Anterior"_s)}, std::nullopt},
        {VlAction::NextPage, u"next page", {vlTrNoop(u"Seguinte"_s)}, std::nullopt},
        {VlAction::Continue, u"continue", {vlTrNoop(u"Continuar"_s)}, std::nullopt},
        {VlAction::Cancel, u"cancel", {vlTrNoop(u"Cancelar"_s)}, std::nullopt},
    };
    return rows;
}

// The verb of each language, as it stands inside a label ("Kunde ändern", "Modifier le client").
const QHash<QString, QList<QString>> &verbWords()
{
    // Edit, Change, Create, by catalogue language.
    static const QHash<QString, QList<QString>> words{
        {u"pt"_s, {u"alterar"_s, u"alterar"_s, u"criar"_s}},
        {u"pt-BR"_s, {u"alterar"_s, u"alterar"_s, u"criar"_s}},
        {u"en"_s, {u"edit"_s, u"change"_s, u"create"_s}},
        {u"es"_s, {u"modificar"_s, u"cambiar"_s, u"crear"_s}},
        {u"es-419"_s, {u"modificar"_s, u"cambiar"_s, u"crear"_s}},
        {u"fr"_s, {u"modifier"_s, u"modifier"_s, u"créer"_s}},
        {u"de"_s, {u"ändern"_s, u"ändern"_s, u"anlegen"_s}},
        {u"it"_s, {u"modifica"_s, u"cambia"_s, u"crea"_s}},
        {u"nl"_s, {u"wijzigen"_s, u"wijzigen"_s, u"aanmaken"_s}},
        {u"ca"_s, {u"modifica"_s, u"canvia"_s, u"crea"_s}},
        {u"gl"_s, {u"modificar"_s, u"cambiar"_s, u"crear"_s}},
        {u"eu"_s, {u"aldatu"_s, u"aldatu"_s, u"sortu"_s}},
        {u"ga"_s, {u"athraigh"_s, u"athraigh"_s, u"cruthaigh"_s}},
    };
    return words;
}

const QHash<QString, VlField> &customerFields()
{
    static const QHash<QString, VlField> map{
        {u"Entidade"_s, VlField::CustomerCode},
        {u"Nome"_s, VlField::CustomerName},
        {u"Alias"_s, VlField::TradeName},
        {u"Contribuinte"_s, VlField::TaxNumber},
        {u"Pais"_s, VlField::Country},
        {u"Actividade"_s, VlField::Activity},
        {u"Tipo_Entidade"_s, VlField::CustomerType},
        {u"Cor"_s, VlField::Colour},
        {u"Activo"_s, VlField::Active},
        {u"Privado"_s, VlField::Private},
        {u"Suframa"_s, VlField::IdentityDocument},
        {u"Nome_Contacto"_s, VlField::ContactPerson},
        {u"Telefone"_s, VlField::Phone},
        {u"Telemovel"_s, VlField::Mobile},
        {u"Fax"_s, VlField::Fax},
        {u"E_Mail"_s, VlField::Email},
        {u"Morada1"_s, VlField::Street},
        {u"Numero"_s, VlField::DoorNumber},
        {u"Morada2"_s, VlField::AddressComplement},
        {u"Localidade"_s, VlField::Locality},
        {u"Estado"_s, VlField::Region},
        {u"Municipio"_s, VlField::Municipality},
        {u"Inscricao_Estadual"_s, VlField::StateRegistration},
        {u"IE"_s, VlField::StateRegistration},
        {u"Inscricao_Municipal"_s, VlField::MunicipalRegistration},
        {u"Numero_Estadual"_s, VlField::MunicipalRegistration},
        {u"Codigo_Postal"_s, VlField::PostalCode},
        {u"Descricao_Postal"_s, VlField::PostalTown},
        {u"Tipo_Preco"_s, VlField::PriceType},
        {u"Prazo_Pagamento"_s, VlField::PaymentTerm},
        {u"Desconto1"_s, VlField::Discount1},
        {u"Desconto2"_s, VlField::Discount2},
        {u"Codigo_Iva_Empresa"_s, VlField::CompanyVat},
        {u"Zona"_s, VlField::Zone},
        {u"Codigo_Regime_Tributario"_s, VlField::TaxRegime},
        {u"Limite_Credito"_s, VlField::CreditLimit},
        {u"Observacoes"_s, VlField::Notes},
        {u"Vendedor"_s, VlField::Seller},
    };
    return map;
}

const QHash<QString, VlField> &contactFields()
{
    static const QHash<QString, VlField> map{
        {u"Entidade"_s, VlField::CustomerCode},
        {u"Contacto"_s, VlField::ContactCode},
        {u"Codigo_Contacto"_s, VlField::ContactCode},
        {u"Nome"_s, VlField::ContactName},
        {u"Nome_Contacto"_s, VlField::ContactName},
        {u"Observacoes"_s, VlField::Notes},
        {u"Data"_s, VlField::Date},
        {u"Sistema"_s, VlField::SystemRow},
    };
    return map;
}

const QHash<QString, VlField> &addressFields()
{
    static const QHash<QString, VlField> map{
        {u"Entidade"_s, VlField::CustomerCode},
        {u"Codigo_Morada"_s, VlField::AddressCode},
        {u"Morada"_s, VlField::Street},
        {u"Morada1"_s, VlField::Street},
        {u"Numero"_s, VlField::DoorNumber},
        {u"Morada2"_s, VlField::AddressComplement},
        {u"Localidade"_s, VlField::Locality},
        {u"Pais"_s, VlField::Country},
        {u"Estado"_s, VlField::Region},
        {u"Municipio"_s, VlField::Municipality},
        {u"Codigo_Postal"_s, VlField::PostalCode},
        {u"Descricao_Postal"_s, VlField::PostalTown},
        {u"Contribuinte"_s, VlField::TaxNumber},
        {u"Vendedor"_s, VlField::Seller},
        {u"Correspondencia"_s, VlField::Mailing},
        {u"Data"_s, VlField::Date},
        {u"Sistema"_s, VlField::SystemRow},
    };
    return map;
}

std::optional<VlField> meaningIn(const QHash<QString, VlField> &map, const QString &name)
{
    const auto it = map.constFind(name);
    return it == map.cend() ? std::nullopt : std::optional<VlField>(*it);
}

// The record dialogs' own labels, for the names that are not one of the customer's fields.
const QHash<QString, QString> &entityLabels()
{
    static const QHash<QString, QString> labels{
        {u"Codigo_MM"_s, vlTrNoop(u"Modelo"_s)},
        {u"Inicio"_s, vlTrNoop(u"Quantidade inicial"_s)},
        {u"Fim"_s, vlTrNoop(u"Quantidade final"_s)},
        {u"Nome_Ficheiro"_s, vlTrNoop(u"Nome do ficheiro"_s)},
        {u"Tipo_Contacto"_s, vlTrNoop(u"Forma de contacto"_s)},
        {u"Extensao"_s, vlTrNoop(u"Extensão"_s)},
        {u"Correspondencia"_s, vlTrNoop(u"Correspondência"_s)},
        {u"Referencia"_s, vlTrNoop(u"Referência"_s)},
        {u"Descricao"_s, vlTrNoop(u"Descrição"_s)},
        {u"Variavel"_s, vlTrNoop(u"Variável"_s)},
        {u"User"_s, vlTrNoop(u"Utilizador"_s)},
        {u"Nivel"_s, vlTrNoop(u"Nível"_s)},
        {u"Password"_s, vlTrNoop(u"Palavra-passe"_s)},
        {u"ConfirmPassword"_s, vlTrNoop(u"Confirmar palavra-passe"_s)},
    };
    return labels;
}

const QHash<QString, QString> &addressLabels()
{
    static const QHash<QString, QString> labels{
        {u"Codigo"_s, vlTrNoop(u"Código da morada (EDI)"_s)},
        {u"Nome"_s, vlTrNoop(u"Nome da morada"_s)},
        {u"Tipo_Morada"_s, vlTrNoop(u"Tipo de morada"_s)},
        {u"GLN_Entrega"_s, vlTrNoop(u"GLN de entrega"_s)},
        {u"Comissionista"_s, vlTrNoop(u"Comissionista"_s)},
        {u"Vendedor_Percentagem"_s, vlTrNoop(u"Comissão do vendedor (%)"_s)},
        {u"Comissionista_Percentagem"_s, vlTrNoop(u"Comissão do comissionista (%)"_s)},
        {u"X"_s, vlTrNoop(u"Latitude"_s)},
        {u"Y"_s, vlTrNoop(u"Longitude"_s)},
    };
    return labels;
}

} // namespace

QString vlFieldSource(VlField field)
{
    for (const FieldRow &row : fieldRows())
        if (row.field == field)
            return row.source;
    return {};
}

QString vlFieldLabel(VlField field, const std::optional<QString> &languageCode)
{
    return vlTr(vlFieldSource(field), VlTrOptions{languageCode, {}});
}

QString vlActionSource(VlAction action)
{
    for (const ActionRow &row : actionRows())
        if (row.action == action)
            return row.sources.value(0);
    return {};
}

QString vlActionLabel(VlAction action, const std::optional<QString> &languageCode)
{
    return vlTr(vlActionSource(action), VlTrOptions{languageCode, {}});
}

const QList<VlMeaning> &vlMeanings()
{
    static const QList<VlMeaning> meanings = [] {
        QList<VlMeaning> all;
        for (const FieldRow &row : fieldRows())
            all.append({QString::fromUtf16(row.name), {row.source}, false, std::nullopt});
        for (const ActionRow &row : actionRows())
            all.append({QString::fromUtf16(row.name), row.sources, true, row.verb});
        return all;
    }();
    return meanings;
}

const VlMeaning *vlMeaningOfSource(const QString &source)
{
    static const QHash<QString, const VlMeaning *> bySource = [] {
        QHash<QString, const VlMeaning *> map;
        for (const VlMeaning &meaning : vlMeanings())
            for (const QString &text : meaning.sources)
                map.insert(text, &meaning);
        return map;
    }();
    return bySource.value(source, nullptr);
}

QString vlVerbWord(VlVerb verb, const QString &languageCode)
{
    return verbWords().value(languageCode).value(int(verb));
}

QString vlLabelOn(QObject *shown, const QString &source, const std::optional<QString> &languageCode)
{
    if (shown)
        shown->setProperty(vlLabelSourceProperty, source);
    return vlTr(source, VlTrOptions{languageCode, {}});
}

QString vlLabelOn(QObject *shown, VlField field, const std::optional<QString> &languageCode)
{
    return vlLabelOn(shown, vlFieldSource(field), languageCode);
}

QString vlLabelOn(QObject *shown, VlAction action, const std::optional<QString> &languageCode)
{
    return vlLabelOn(shown, vlActionSource(action), languageCode);
}

std::optional<VlField> vlCustomerField(const QString &name)
{
    return meaningIn(customerFields(), name);
}

std::optional<VlField> vlContactField(const QString &name)
{
    return meaningIn(contactFields(), name);
}

std::optional<VlField> vlAddressField(const QString &name)
{
    return meaningIn(addressFields(), name);
}

QString vlEntityFieldLabel(const QString &name)
{
    if (const std::optional<VlField> field = vlCustomerField(name))
        return vlFieldLabel(*field);
    const auto it = entityLabels().constFind(name);
    if (it != entityLabels().cend())
        return vlTr(*it);
    QString words = name;
    words.replace(u'_', u' ');
    return vlTr(words);
}

QString vlContactFieldLabel(const QString &name)
{
    if (const std::optional<VlField> field = vlContactField(name))
        return vlFieldLabel(*field);
    return vlEntityFieldLabel(name);
}

QString vlAddressFieldLabel(const QString &name)
{
    if (const std::optional<VlField> field = vlAddressField(name))
        return vlFieldLabel(*field);
    const auto it = addressLabels().constFind(name);
    if (it != addressLabels().cend())
        return vlTr(*it);
    return vlEntityFieldLabel(name);
}
