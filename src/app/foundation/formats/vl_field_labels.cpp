#include "foundation/formats/vl_field_labels.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// One Portuguese source per meaning, used for nothing else: its translations are this field's
// words. Where the form's own Portuguese word also names something else (the "Entidade" of the
// customer number and the entity, the "Contacto" of the contact person and the contact), the
// field has a source of its own.
const QHash<int, QString> &sources()
{
    static const QHash<int, QString> table{
        {int(VlField::CustomerCode), vlTrNoop(u"N.º de cliente"_s)},
        {int(VlField::CustomerName), vlTrNoop(u"Nome"_s)},
        {int(VlField::TradeName), vlTrNoop(u"Nome Fantasia"_s)},
        {int(VlField::TaxNumber), vlTrNoop(u"NIF"_s)},
        {int(VlField::Country), vlTrNoop(u"País"_s)},
        {int(VlField::Activity), vlTrNoop(u"Atividade"_s)},
        {int(VlField::CustomerType), vlTrNoop(u"Tipo"_s)},
        {int(VlField::Colour), vlTrNoop(u"Cor"_s)},
        {int(VlField::Active), vlTrNoop(u"Ativo"_s)},
        {int(VlField::Private), vlTrNoop(u"Privado"_s)},
        {int(VlField::IdentityDocument), vlTrNoop(u"BI/Etc"_s)},
        {int(VlField::ContactPerson), vlTrNoop(u"Pessoa de contacto"_s)},
        {int(VlField::Phone), vlTrNoop(u"Telefone"_s)},
        {int(VlField::Mobile), vlTrNoop(u"Telemóvel"_s)},
        {int(VlField::Fax), vlTrNoop(u"Fax"_s)},
        {int(VlField::Email), vlTrNoop(u"E-mail"_s)},
        {int(VlField::Street), vlTrNoop(u"Morada"_s)},
        {int(VlField::DoorNumber), vlTrNoop(u"Número"_s)},
        {int(VlField::AddressComplement), vlTrNoop(u"Complemento"_s)},
        {int(VlField::Locality), vlTrNoop(u"Localidade"_s)},
        {int(VlField::Region), vlTrNoop(u"Estado / Província"_s)},
        {int(VlField::Municipality), vlTrNoop(u"Município"_s)},
        {int(VlField::StateRegistration), vlTrNoop(u"Inscrição estadual"_s)},
        {int(VlField::MunicipalRegistration), vlTrNoop(u"Inscrição municipal"_s)},
        {int(VlField::PostalCode), vlTrNoop(u"Código postal"_s)},
        {int(VlField::PostalTown), vlTrNoop(u"Descrição postal"_s)},
        {int(VlField::PriceType), vlTrNoop(u"Tipo de Preço"_s)},
        {int(VlField::PaymentTerm), vlTrNoop(u"Prazo Pagamento"_s)},
        {int(VlField::Discount1), vlTrNoop(u"Desc. 1 Geral (%)"_s)},
        {int(VlField::Discount2), vlTrNoop(u"Desc. 2 Geral (%)"_s)},
        {int(VlField::CompanyVat), vlTrNoop(u"IVA da Empresa"_s)},
        {int(VlField::Zone), vlTrNoop(u"Área"_s)},
        {int(VlField::TaxRegime), vlTrNoop(u"CRT"_s)},
        {int(VlField::CreditLimit), vlTrNoop(u"Limite Crédito"_s)},
        {int(VlField::Notes), vlTrNoop(u"Observações"_s)},
        {int(VlField::Seller), vlTrNoop(u"Vendedor"_s)},
        {int(VlField::AddressCode), vlTrNoop(u"Número da morada"_s)},
        {int(VlField::Mailing), vlTrNoop(u"Correspondência"_s)},
        {int(VlField::ContactCode), vlTrNoop(u"N.º do contacto"_s)},
        {int(VlField::ContactName), vlTrNoop(u"Nome contacto"_s)},
        {int(VlField::Date), vlTrNoop(u"Data"_s)},
        {int(VlField::SystemRow), vlTrNoop(u"Sistema"_s)},
        {int(VlField::DocumentCustomer), vlTrNoop(u"Cliente"_s)},
        {int(VlField::AppointmentNumber), vlTrNoop(u"N.º da marcação"_s)},
    };
    return table;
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
    return sources().value(int(field));
}

QString vlFieldLabel(VlField field, const std::optional<QString> &languageCode)
{
    return vlTr(vlFieldSource(field), VlTrOptions{languageCode, {}});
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
