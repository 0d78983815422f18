/*
 * Turns fields, actions and messages about a customer, supplier or partner into Portuguese source
 * texts, which vlTr then renders in a language. Two static tables hold the meanings: vlFieldSource
 * and vlActionSource search them by enum value, vlMeanings joins them into one list, and
 * vlMeaningOfSource goes back from a text to its meaning. Names of record fields take another
 * path, through a map for each kind of record, then a table of plain labels, then the name itself.
 * The tables are built on first use and not changed afterwards, so references and pointers into
 * them stay valid. An unlisted field or action yields an empty text, not an error.
 */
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
    // vlFieldSource compares this with a VlField, and an empty optional equals no value, so a row
    // without a field is passed over there. Such a row is still reached through vlMeanings and
    // vlMeaningOfSource.
    std::optional<VlField> field; // none: a meaning one screen shows, which it asks for by source
    // Points at a string literal, which lives as long as the program, so the row owns nothing
    // here. vlMeanings copies it up to its closing zero, and the 16-bit type keeps signs such as
    // the € of "maximum sale ($/€)" whole.
    const char16_t *name;
    // The exact text is the key: "Valor Doc." and "Valor Doc. (documento)" are two meanings. When
    // a spelling changes here, the tables below that repeat it, such as entityLabels and
    // addressLabels, must change with it.
    QString source;
};

// A VlField that is asked for needs a row here. Without one the code still compiles, and
// vlFieldSource returns an empty string. If two rows named the same field, the earlier one would
// win.
const QList<FieldRow> &fieldRows()
{
    // A local static is built once, at the first call, even when several threads arrive together.
    // Later calls cost no more than returning the reference.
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
        {VlField::MovementPartyCode, u"customer or supplier number", vlTrNoop(u"N.º cliente/fornecedor"_s)},
        {VlField::MovementParty, u"customer or supplier", vlTrNoop(u"Cliente/fornecedor"_s)},
        {std::nullopt, u"reason", vlTrNoop(u"Motivo"_s)},
        // The customer's other tabs and their row editors.
        {std::nullopt, u"amount", vlTrNoop(u"Valor"_s)},
        {std::nullopt, u"variable value", vlTrNoop(u"Valor da variável"_s)},
        {std::nullopt, u"related", vlTrNoop(u"Relacionado"_s)},
        {std::nullopt, u"file", vlTrNoop(u"Ficheiro"_s)},
        {std::nullopt, u"extension", vlTrNoop(u"Extensão"_s)},
        {std::nullopt, u"initial quantity", vlTrNoop(u"Quantidade inicial"_s)},
        {std::nullopt, u"final quantity", vlTrNoop(u"Quantidade final"_s)},
        {std::nullopt, u"password", vlTrNoop(u"Palavra-passe"_s)},
        {std::nullopt, u"level", vlTrNoop(u"Nível"_s)},
        {std::nullopt, u"model", vlTrNoop(u"Modelo"_s)},
        {std::nullopt, u"file name", vlTrNoop(u"Nome do ficheiro"_s)},
        {std::nullopt, u"contact method", vlTrNoop(u"Forma de contacto"_s)},
        {std::nullopt, u"variable", vlTrNoop(u"Variável"_s)},
        {std::nullopt, u"password confirmation", vlTrNoop(u"Confirmar palavra-passe"_s)},
        {std::nullopt, u"address code (EDI)", vlTrNoop(u"Código da morada (EDI)"_s)},
        {std::nullopt, u"address name", vlTrNoop(u"Nome da morada"_s)},
        {std::nullopt, u"address type", vlTrNoop(u"Tipo de morada"_s)},
        {std::nullopt, u"delivery GLN", vlTrNoop(u"GLN de entrega"_s)},
        {std::nullopt, u"agent", vlTrNoop(u"Comissionista"_s)},
        {std::nullopt, u"seller commission (%)", vlTrNoop(u"Comissão do vendedor (%)"_s)},
        {std::nullopt, u"agent commission (%)", vlTrNoop(u"Comissão do comissionista (%)"_s)},
        {std::nullopt, u"latitude", vlTrNoop(u"Latitude"_s)},
        {std::nullopt, u"longitude", vlTrNoop(u"Longitude"_s)},
        // The category's own flag and name at the point of sale; the kanban card's tabs.
        {std::nullopt, u"shown at the point of sale", vlTrNoop(u"POS"_s)},
        {std::nullopt, u"name at the point of sale", vlTrNoop(u"POS nome"_s)},
        {std::nullopt, u"subject", vlTrNoop(u"Assunto"_s)},
        {std::nullopt, u"creation date", vlTrNoop(u"Data de criação"_s)},
        {std::nullopt, u"sender", vlTrNoop(u"De (remetente)"_s)},
        {std::nullopt, u"link", vlTrNoop(u"Link"_s)},
        {std::nullopt, u"what was done", vlTrNoop(u"O que fez"_s)},
        {std::nullopt, u"link note", vlTrNoop(u"Observação"_s)},
        {std::nullopt, u"addressee", vlTrNoop(u"Para"_s)},
        {std::nullopt, u"views", vlTrNoop(u"Visualizações"_s)},
        // A document's amounts, which French reads in its tax terms (HT, TVA, TTC).
        {std::nullopt, u"document amount without VAT", vlTrNoop(u"Sem IVA (documento)"_s)},
        {std::nullopt, u"document debit", vlTrNoop(u"Débito (documento)"_s)},
        {std::nullopt, u"document credit", vlTrNoop(u"Crédito (documento)"_s)},
        {std::nullopt, u"document tax", vlTrNoop(u"Imposto (documento)"_s)},
        {std::nullopt, u"document taxes", vlTrNoop(u"Impostos (documento)"_s)},
        {std::nullopt, u"document VAT", vlTrNoop(u"IVA (documento)"_s)},
        {std::nullopt, u"document total", vlTrNoop(u"Total (documento)"_s)},
        {std::nullopt, u"document value", vlTrNoop(u"Valor Doc. (documento)"_s)},
        // The fields of the document, receipt and debt, article, category, agenda, kanban and user
        // screens that one screen asks for by its source.
        {std::nullopt, u"active switch", vlTrNoop(u"Activo?"_s)},
        {std::nullopt, u"height", vlTrNoop(u"Altura"_s)},
        {std::nullopt, u"warehouse", vlTrNoop(u"Armazém"_s)},
        {std::nullopt, u"incoming warehouse", vlTrNoop(u"Armazém de entrada"_s)},
        {std::nullopt, u"outgoing warehouse", vlTrNoop(u"Armazém de saída"_s)},
        {std::nullopt, u"purchase box", vlTrNoop(u"Caixa Entrada"_s)},
        {std::nullopt, u"sale box", vlTrNoop(u"Caixa Saída"_s)},
        {std::nullopt, u"category", vlTrNoop(u"Categoria"_s)},
        {std::nullopt, u"financial category", vlTrNoop(u"Categoria financeira"_s)},
        {std::nullopt, u"related category", vlTrNoop(u"Categoria relacionada"_s)},
        {std::nullopt, u"cost centre", vlTrNoop(u"Centro de Custo"_s)},
        {std::nullopt, u"CEST", vlTrNoop(u"CEST"_s)},
        {std::nullopt, u"length", vlTrNoop(u"Comprimento"_s)},
        {std::nullopt, u"delivery terms", vlTrNoop(u"Condição de entrega"_s)},
        {std::nullopt, u"content", vlTrNoop(u"Conteúdo"_s)},
        {std::nullopt, u"credit", vlTrNoop(u"Crédito"_s)},
        {std::nullopt, u"code", vlTrNoop(u"Código"_s)},
        {std::nullopt, u"NMC/NS code", vlTrNoop(u"Código NMC/NS"_s)},
        {std::nullopt, u"tax data, purchase", vlTrNoop(u"Dado Tributário Entrada"_s)},
        {std::nullopt, u"tax data, sale", vlTrNoop(u"Dado Tributário Saída"_s)},
        {std::nullopt, u"delivery date", vlTrNoop(u"Data de entrega"_s)},
        {std::nullopt, u"departure date", vlTrNoop(u"Data de saída"_s)},
        {std::nullopt, u"document date", vlTrNoop(u"Data documento"_s)},
        {std::nullopt, u"delivery date and time", vlTrNoop(u"Data e hora de entrega"_s)},
        {std::nullopt, u"departure date and time", vlTrNoop(u"Data e hora de saída"_s)},
        {std::nullopt, u"end date", vlTrNoop(u"Data final"_s)},
        {std::nullopt, u"start date", vlTrNoop(u"Data inicial"_s)},
        {std::nullopt, u"entry/Protest date", vlTrNoop(u"Data Mov./Prot."_s)},
        {std::nullopt, u"movement date", vlTrNoop(u"Data movimento"_s)},
        {std::nullopt, u"due date (short)", vlTrNoop(u"Data Ven."_s)},
        {std::nullopt, u"density", vlTrNoop(u"Densidade"_s)},
        {std::nullopt, u"discount %", vlTrNoop(u"Desc.%"_s)},
        {std::nullopt, u"discount", vlTrNoop(u"Desconto"_s)},
        {std::nullopt, u"description", vlTrNoop(u"Descrição"_s)},
        {std::nullopt, u"document description", vlTrNoop(u"Descrição do documento"_s)},
        {std::nullopt, u"recipient", vlTrNoop(u"Destinatário"_s)},
        {std::nullopt, u"distributor", vlTrNoop(u"Distribuidor"_s)},
        {std::nullopt, u"debit", vlTrNoop(u"Débito"_s)},
        {std::nullopt, u"EAN", vlTrNoop(u"EAN"_s)},
        {std::nullopt, u"pack EAN", vlTrNoop(u"EAN Pack"_s)},
        {std::nullopt, u"outstanding", vlTrNoop(u"Em dívida"_s)},
        {std::nullopt, u"input", vlTrNoop(u"Entrada"_s)},
        {std::nullopt, u"input/bar", vlTrNoop(u"Entrada/Br"_s)},
        {std::nullopt, u"input/box", vlTrNoop(u"Entrada/Cx"_s)},
        {std::nullopt, u"track stock?", vlTrNoop(u"Estoque?"_s)},
        {std::nullopt, u"IPI exception", vlTrNoop(u"Exceção IPI"_s)},
        {std::nullopt, u"stock", vlTrNoop(u"Existências"_s)},
        {std::nullopt, u"manufacturer", vlTrNoop(u"Fabricante"_s)},
        {std::nullopt, u"purchase factor", vlTrNoop(u"Factor Entrada"_s)},
        {std::nullopt, u"sale factor", vlTrNoop(u"Factor Saída"_s)},
        {std::nullopt, u"supply?", vlTrNoop(u"Fornecimento?"_s)},
        {std::nullopt, u"delivery time", vlTrNoop(u"Hora de entrega"_s)},
        {std::nullopt, u"departure time", vlTrNoop(u"Hora de saída"_s)},
        {std::nullopt, u"tax", vlTrNoop(u"Imposto"_s)},
        {std::nullopt, u"tax included?", vlTrNoop(u"Imposto incluído?"_s)},
        {std::nullopt, u"additional info", vlTrNoop(u"Informação Adic."_s)},
        {std::nullopt, u"VAT", vlTrNoop(u"IVA"_s)},
        {std::nullopt, u"VAT (%)", vlTrNoop(u"IVA (%)"_s)},
        {std::nullopt, u"VAT %", vlTrNoop(u"IVA%"_s)},
        {std::nullopt, u"width", vlTrNoop(u"Largura"_s)},
        {std::nullopt, u"batch", vlTrNoop(u"Lote"_s)},
        {std::nullopt, u"language", vlTrNoop(u"Língua"_s)},
        {std::nullopt, u"brand and model", vlTrNoop(u"Marca e Modelo"_s)},
        {std::nullopt, u"margin (%)", vlTrNoop(u"Margem (%)"_s)},
        {std::nullopt, u"transport mode", vlTrNoop(u"Modo de transporte"_s)},
        {std::nullopt, u"currency", vlTrNoop(u"Moeda"_s)},
        {std::nullopt, u"single?", vlTrNoop(u"Mono?"_s)},
        {std::nullopt, u"delivery address", vlTrNoop(u"Morada de entrega"_s)},
        {std::nullopt, u"departure address", vlTrNoop(u"Morada de saída"_s)},
        {std::nullopt, u"movement", vlTrNoop(u"Movimento"_s)},
        {std::nullopt, u"maximum discount (%)", vlTrNoop(u"Máximo Desconto (%)"_s)},
        {std::nullopt, u"maximum stock (un)", vlTrNoop(u"Máximo Existências (un)"_s)},
        {std::nullopt, u"maximum sale ($/€)", vlTrNoop(u"Máximo Venda ($/€)"_s)},
        {std::nullopt, u"minimum stock (un)", vlTrNoop(u"Mínimo Existências (un)"_s)},
        {std::nullopt, u"minimum sale ($/€)", vlTrNoop(u"Mínimo Venda ($/€)"_s)},
        {std::nullopt, u"transaction nature", vlTrNoop(u"Natureza da transação"_s)},
        {std::nullopt, u"picture name", vlTrNoop(u"Nome da imagem"_s)},
        {std::nullopt, u"document number (short)", vlTrNoop(u"Nr."_s)},
        {std::nullopt, u"permission level", vlTrNoop(u"Nível de permissão"_s)},
        {std::nullopt, u"order", vlTrNoop(u"Ordem"_s)},
        {std::nullopt, u"origin", vlTrNoop(u"Origem"_s)},
        {std::nullopt, u"parent", vlTrNoop(u"Pai"_s)},
        {std::nullopt, u"country of manufacture", vlTrNoop(u"País de Fabricação"_s)},
        {std::nullopt, u"POS name", vlTrNoop(u"PDV nome"_s)},
        {std::nullopt, u"POS?", vlTrNoop(u"PDV?"_s)},
        {std::nullopt, u"gross weight", vlTrNoop(u"Peso Bruto"_s)},
        {std::nullopt, u"net weight", vlTrNoop(u"Peso Líquido"_s)},
        {std::nullopt, u"weight unit", vlTrNoop(u"Peso Unidade"_s)},
        {std::nullopt, u"reorder point (un)", vlTrNoop(u"Ponto Encomenda (un)"_s)},
        {std::nullopt, u"points", vlTrNoop(u"Pontos"_s)},
        {std::nullopt, u"shipping?", vlTrNoop(u"Porte?"_s)},
        {std::nullopt, u"shelf", vlTrNoop(u"Prateleira"_s)},
        {std::nullopt, u"price", vlTrNoop(u"Preço"_s)},
        {std::nullopt, u"unit price", vlTrNoop(u"Preço Un."_s)},
        {std::nullopt, u"sale price", vlTrNoop(u"Preço Venda"_s)},
        {std::nullopt, u"priority", vlTrNoop(u"Prioridade"_s)},
        {std::nullopt, u"product/Service", vlTrNoop(u"Produto/Serviço"_s)},
        {std::nullopt, u"qty.", vlTrNoop(u"Qtd."_s)},
        {std::nullopt, u"reference", vlTrNoop(u"Referência"_s)},
        {std::nullopt, u"external reference", vlTrNoop(u"Referência externa"_s)},
        {std::nullopt, u"withholding tax (%)", vlTrNoop(u"Retenção na Fonte (%)"_s)},
        {std::nullopt, u"output", vlTrNoop(u"Saída"_s)},
        {std::nullopt, u"output/bar", vlTrNoop(u"Saída/Br"_s)},
        {std::nullopt, u"output/box", vlTrNoop(u"Saída/Cx"_s)},
        {std::nullopt, u"board template", vlTrNoop(u"Selecione uma opção"_s)},
        {std::nullopt, u"service?", vlTrNoop(u"Serviço?"_s)},
        {std::nullopt, u"subtotal", vlTrNoop(u"Sub total"_s)},
        {std::nullopt, u"series", vlTrNoop(u"Série"_s)},
        {std::nullopt, u"tare", vlTrNoop(u"Tara"_s)},
        {std::nullopt, u"document type", vlTrNoop(u"Tipo de documento"_s)},
        {std::nullopt, u"product type", vlTrNoop(u"Tipo Prod."_s)},
        {std::nullopt, u"total", vlTrNoop(u"Total"_s)},
        {std::nullopt, u"unit", vlTrNoop(u"Unidade"_s)},
        {std::nullopt, u"user", vlTrNoop(u"Utilizador"_s)},
        {std::nullopt, u"doc. amount", vlTrNoop(u"Valor Doc."_s)},
        {std::nullopt, u"tare value ($/€)", vlTrNoop(u"Valor Tara ($/€)"_s)},
        {std::nullopt, u"due date", vlTrNoop(u"Vencimento"_s)},
        {std::nullopt, u"seller?", vlTrNoop(u"Vendedor?"_s)},
        {std::nullopt, u"view", vlTrNoop(u"Ver"_s)},
        {std::nullopt, u"volume", vlTrNoop(u"Volume"_s)},
        {std::nullopt, u"volume unit", vlTrNoop(u"Volume Unidade"_s)},
        {std::nullopt, u"area unit", vlTrNoop(u"Área Unidade"_s)},
        {std::nullopt, u"last purchase ($/€)", vlTrNoop(u"Última Compra ($/€)"_s)},
    };
    return rows;
}

// The actions' labels, with the case variants a key writes them in (each reads one word with
// its source in every language, the case aside).
struct ActionRow
{
    // Empty works as it does in FieldRow: vlActionSource cannot match the row, while a lookup by
    // source still finds it.
    std::optional<VlAction> action; // none: an action one screen offers, which it asks for by source
    const char16_t *name;
    // The first entry is the one vlActionSource returns, so the usual spelling goes first: Back
    // gives "Voltar", not "VOLTAR". The further entries serve the way back, where both spellings
    // lead to the same meaning.
    QStringList sources;
    // Stored with the row because the Portuguese text cannot tell Edit from Change: "Alterar
    // cliente" is Edit and "Alterar preço" is Change, which English words as "edit" and "change".
    // Empty for actions with none of the three verbs, such as Back and Cancel.
    std::optional<VlVerb> verb;
};

// A new spelling of an existing action belongs in that row's list of sources. In a row of its own
// it would become a separate meaning, and vlMeaningOfSource would return a different pointer for
// it.
const QList<ActionRow> &actionRows()
{
    static const QList<ActionRow> rows{
        {VlAction::Edit, u"edit", {vlTrNoop(u"Alterar"_s)}, VlVerb::Edit},
        {VlAction::EditCustomer, u"edit customer", {vlTrNoop(u"Alterar cliente"_s)}, VlVerb::Edit},
        {VlAction::CreateCustomer, u"create customer", {vlTrNoop(u"Criar cliente"_s)}, VlVerb::Create},
        {VlAction::EditSupplier, u"edit supplier", {vlTrNoop(u"Alterar fornecedor"_s)}, VlVerb::Edit},
        {VlAction::CreateSupplier, u"create supplier", {vlTrNoop(u"Criar fornecedor"_s)}, VlVerb::Create},
        {VlAction::EditPartner, u"edit business partner", {vlTrNoop(u"Alterar entidade"_s)}, VlVerb::Edit},
        {VlAction::CreatePartner, u"create business partner", {vlTrNoop(u"Criar entidade"_s)}, VlVerb::Create},
        {std::nullopt, u"edit document type", {vlTrNoop(u"Alterar tipo de documento"_s)}, VlVerb::Edit},
        {std::nullopt, u"edit map positions", {vlTrNoop(u"Alterar maps"_s)}, VlVerb::Edit},
        {std::nullopt, u"edit series", {vlTrNoop(u"Alterar série"_s)}, VlVerb::Edit},
        {std::nullopt, u"edit record", {vlTrNoop(u"Alterar registo"_s)}, VlVerb::Edit},
        {std::nullopt, u"edit line", {vlTrNoop(u"Editar linha"_s)}, VlVerb::Edit},
        {std::nullopt, u"change password", {vlTrNoop(u"Alterar senha"_s)}, VlVerb::Change},
        {std::nullopt, u"change class", {vlTrNoop(u"Alterar classe"_s)}, VlVerb::Change},
        {std::nullopt, u"change column colour", {vlTrNoop(u"Alterar cor da coluna"_s)}, VlVerb::Change},
        {std::nullopt, u"change price", {vlTrNoop(u"Alterar preço"_s)}, VlVerb::Change},
        {std::nullopt, u"create", {vlTrNoop(u"Criar"_s), vlTrNoop(u"CRIAR"_s)}, VlVerb::Create},
        {std::nullopt,
         u"create document",
         {vlTrNoop(u"Criar documento"_s), vlTrNoop(u"CRIAR DOCUMENTO"_s)},
         VlVerb::Create},
        {std::nullopt, u"create line", {vlTrNoop(u"CRIAR LINHA"_s)}, VlVerb::Create},
        {std::nullopt, u"create series", {vlTrNoop(u"Criar série"_s)}, VlVerb::Create},
        {VlAction::Back, u"back", {vlTrNoop(u"Voltar"_s), vlTrNoop(u"VOLTAR"_s)}, std::nullopt},
        {VlAction::PreviousPage, u"previous page", {vlTrNoop(u"Anterior"_s)}, std::nullopt},
        {VlAction::NextPage, u"next page", {vlTrNoop(u"Próximo"_s)}, std::nullopt},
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
    // Each list must hold its three words in the numeric order of VlVerb, since vlVerbWord uses
    // the verb's number as the index. Swapping the first two would go unnoticed in German, where
    // both are "ändern", but not in Spanish, with "modificar" and "cambiar".
    return words;
}

// Field names of a customer record, matched exactly, with their capitals and without accents.
// Several names may share one field and so one label, as "Inscricao_Estadual" and "IE" do.
// "Estado" is the region here, labelled "Estado / Província", and not VlField::Status, whose
// source is "Estado".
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

// Kept apart from customerFields because the same name can differ in meaning: "Nome" is the
// contact's name here and the customer's there, and "Nome_Contacto" is ContactName here but
// ContactPerson there. Merging the two maps would lose one of each pair.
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

// "Morada" and "Morada1" both give Street. "Nome" and "Codigo" of an address have no VlField, so
// they stand in addressLabels instead. Adding "Nome" here would hide its label "Nome da morada",
// because this map is asked first.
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

// A missing name becomes an empty optional and not a default VlField, which would look like a real
// answer. The search is a single exact one, and it leaves the map as it was.
std::optional<VlField> meaningIn(const QHash<QString, VlField> &map, const QString &name)
{
    const auto it = map.constFind(name);
    // The optional is spelled out because both branches of the conditional need a common type, and
    // std::nullopt and a bare VlField have none.
    return it == map.cend() ? std::nullopt : std::optional<VlField>(*it);
}

// The record dialogs' own labels, for the names that are not one of the customer's fields.
const QHash<QString, QString> &entityLabels()
{
    // Asked after customerFields, so a name listed in both takes the field's label and its entry
    // here has no effect. The texts repeat sources of fieldRows letter for letter, which lets
    // vlMeaningOfSource recognise them: "Codigo_MM" gives "Modelo", the row named "model".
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

// Labels for address names without a VlField, asked after addressFields and before the customer's
// names. As in entityLabels, each text is also a source in fieldRows and must stay spelled the
// same. "X" is labelled as the latitude and "Y" as the longitude.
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

// Walks the rows in table order and stops at the first match, so Zone gives "Área" and SurfaceArea
// gives "Área (superfície)". The result is the Portuguese source, still to be translated before it
// is shown in another language.
QString vlFieldSource(VlField field)
{
    for (const FieldRow &row : fieldRows())
        if (row.field == field)
            return row.source;
    // Reached when the field has no row. The caller gets a null string and no other sign, and
    // vlFieldLabel passes it on to vlTr as it is.
    return {};
}

// Finds the source first and translates it second. The language code is handed on untouched, so an
// empty optional leaves the choice of language to vlTr.
QString vlFieldLabel(VlField field, const std::optional<QString> &languageCode)
{
    return vlTr(vlFieldSource(field), VlTrOptions{languageCode, {}});
}

// The counterpart of vlFieldSource for actions. Rows whose action is empty, such as "create
// document", cannot be had this way: a screen asks for them by their source text.
QString vlActionSource(VlAction action)
{
    // value(0) gives an empty string for a row with an empty list, where an index of 0 would read
    // outside it.
    for (const ActionRow &row : actionRows())
        if (row.action == action)
            return row.sources.value(0);
    return {};
}

// The label comes from the action's first spelling: CreateSupplier becomes "Criar fornecedor", and
// that text goes to vlTr. A capitals variant such as "VOLTAR" is therefore not what this function
// translates.
QString vlActionLabel(VlAction action, const std::optional<QString> &languageCode)
{
    return vlTr(vlActionSource(action), VlTrOptions{languageCode, {}});
}

// Both tables in one list, fields first and actions after them, each in table order. The reference
// is to a static list, and vlMeaningOfSource keeps pointers to its elements, so returning a copy
// here instead would leave those pointers dangling.
const QList<VlMeaning> &vlMeanings()
{
    // The lambda runs once and lets the finished list be const. Nothing can append to it later,
    // which could move the elements in memory.
    static const QList<VlMeaning> meanings = [] {
        QList<VlMeaning> all;
        // A field has exactly one source, so it is wrapped in a list of one to fit the shape that
        // actions need. The false marks the meaning as a field, and fields carry no verb.
        for (const FieldRow &row : fieldRows())
            all.append({QString::fromUtf16(row.name), {row.source}, false, std::nullopt});
        // An action brings over its whole list of spellings and its verb, and is marked with true.
        for (const ActionRow &row : actionRows())
            all.append({QString::fromUtf16(row.name), row.sources, true, row.verb});
        return all;
    }();
    return meanings;
}

// The reverse of the source lookups: from a Portuguese text to the meaning it stands for. "Criar"
// and "CRIAR" return the same pointer, as they share a row. The meaning belongs to the static
// list, so a caller must not delete it.
const VlMeaning *vlMeaningOfSource(const QString &source)
{
    // The index is built at the first call, which also builds the list from vlMeanings before this
    // map is complete. Statics are destroyed in reverse order, so at exit the map goes before the
    // elements it points to.
    static const QHash<QString, const VlMeaning *> bySource = [] {
        QHash<QString, const VlMeaning *> map;
        // Looping by reference matters, because the address stored is that of the element in the
        // static list and not of a copy. insert replaces an earlier entry, so if a text stood in
        // two rows, the later one would be found, and an action would win over a field.
        for (const VlMeaning &meaning : vlMeanings())
            for (const QString &text : meaning.sources)
                map.insert(text, &meaning);
        return map;
    }();
    // Null for a text that is in neither table, for example "Dinheiro", which appears just among
    // the till's keys. Callers must check before they use the pointer.
    return bySource.value(source, nullptr);
}

// Gives the bare verb in lower case, as it stands inside a label: for "de" the third word is
// "anlegen". The language code has to match a key exactly, with no step from a regional code to
// its base, so "es-419" is found through its own entry and "de-AT" is not found.
QString vlVerbWord(VlVerb verb, const QString &languageCode)
{
    // Neither lookup can fail hard: an unknown language gives an empty list, and an index outside
    // a list gives an empty string.
    return verbWords().value(languageCode).value(int(verb));
}

// Translates a key of the till into a Portuguese source. The empty optional says that the key is
// not listed here, which an empty string would leave unclear. Keys are compared with their
// capitals, so "debitCard" is found and "debitcard" is not.
std::optional<QString> vlTillKeySource(const QString &key)
{
    // "entity" takes its text from the DocumentCustomer row, now "Cliente", so the two stay equal
    // when that row changes. The other texts are written out here, and a change to them reaches no
    // other table.
    static const QHash<QString, QString> sources{
        // The ticket's customer, as the workspace names a customer.
        {u"entity"_s, vlFieldSource(VlField::DocumentCustomer)},
        {u"entities"_s, vlTrNoop(u"Clientes"_s)},
        // What the paper prints of a payment and a discount.
        {u"cash"_s, vlTrNoop(u"Dinheiro"_s)},
        {u"debitCard"_s, vlTrNoop(u"Cartão de débito"_s)},
        {u"creditCard"_s, vlTrNoop(u"Cartão de crédito"_s)},
        {u"discounts"_s, vlTrNoop(u"Descontos"_s)},
        // The second language of a paper: "none" agrees with the language (Spanish "Ninguno").
        {u"none"_s, vlTrNoop(u"Nenhuma (segunda língua)"_s)},
    };
    const auto it = sources.constFind(key);
    return it == sources.cend() ? std::nullopt : std::optional<QString>(*it);
}

// The till's amounts have a table of their own, and its keys do not overlap with those of
// vlTillKeySource. "total" is thus answered here and gives an empty optional there.
std::optional<QString> vlTillAmountSource(const QString &key)
{
    // "tax" and "total" use the document's sources, "Imposto (documento)" and "Total (documento)",
    // not the plain "Imposto" and "Total", which are other meanings in fieldRows and may be
    // translated differently.
    static const QHash<QString, QString> sources{
        {u"subtotal"_s, vlTrNoop(u"Subtotal"_s)},
        {u"tax"_s, vlTrNoop(u"Imposto (documento)"_s)},
        {u"total"_s, vlTrNoop(u"Total (documento)"_s)},
    };
    const auto it = sources.constFind(key);
    return it == sources.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Reads a type code with spaces around it and in either case: " c " is trimmed and raised to "C",
// which is a customer. An empty or unknown code is not an error but counts as a partner, the
// general word.
VlParty vlPartyOfType(const QString &typeCode)
{
    const QString code = typeCode.trimmed().toUpper();
    if (code == "C"_L1)
        return VlParty::Customer;
    if (code == "S"_L1)
        return VlParty::Supplier;
    return VlParty::Partner;
}

// Picks the action whose label names the party, so a supplier gets "Criar fornecedor" and not the
// general "Criar entidade". Follow it with vlActionLabel or vlLabelOn to get the text.
VlAction vlCreateAction(VlParty party)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when VlParty grows.
    switch (party) {
    case VlParty::Customer:
        return VlAction::CreateCustomer;
    case VlParty::Supplier:
        return VlAction::CreateSupplier;
    case VlParty::Partner:
        break;
    }
    // Serves Partner, which breaks out of the switch, and also a value outside the enum. A return
    // is needed here in either case, as the function must not run off its end.
    return VlAction::CreatePartner;
}

// Mirrors vlCreateAction for editing and must be extended together with it, or a new party would
// be created under one word and edited under another.
VlAction vlEditAction(VlParty party)
{
    switch (party) {
    case VlParty::Customer:
        return VlAction::EditCustomer;
    case VlParty::Supplier:
        return VlAction::EditSupplier;
    case VlParty::Partner:
        break;
    }
    return VlAction::EditPartner;
}

// Whole sentences are kept for each party because Portuguese agrees with the noun: "Cliente
// criado." but "Entidade criada.", "do cliente" but "da entidade". Putting a party's name into one
// shared sentence would break that agreement.
QString vlPartySource(VlPartyMessage message, VlParty party)
{
    // Customer, supplier, business partner.
    static const QHash<VlPartyMessage, QList<QString>> sources{
        {VlPartyMessage::Created,
         {vlTrNoop(u"Cliente criado."_s), vlTrNoop(u"Fornecedor criado."_s), vlTrNoop(u"Entidade criada."_s)}},
        {VlPartyMessage::Updated,
         {vlTrNoop(u"Cliente alterado."_s), vlTrNoop(u"Fornecedor alterado."_s), vlTrNoop(u"Entidade alterada."_s)}},
        {VlPartyMessage::NameMissing,
         {vlTrNoop(u"Indique o nome do cliente."_s), vlTrNoop(u"Indique o nome do fornecedor."_s),
          vlTrNoop(u"Indique o nome da entidade."_s)}},
        {VlPartyMessage::ChooseBeforeEditing,
         {vlTrNoop(u"Escolha o cliente antes de alterar."_s), vlTrNoop(u"Escolha o fornecedor antes de alterar."_s),
          vlTrNoop(u"Escolha a entidade antes de alterar."_s)}},
        {VlPartyMessage::SaveFailed,
         {vlTrNoop(u"Não foi possível gravar o cliente."_s), vlTrNoop(u"Não foi possível gravar o fornecedor."_s),
          vlTrNoop(u"Não foi possível gravar a entidade."_s)}},
        {VlPartyMessage::AddressForMap,
         {vlTrNoop(u"Preencha a morada do cliente para apresentar o mapa."_s),
          vlTrNoop(u"Preencha a morada do fornecedor para apresentar o mapa."_s),
          vlTrNoop(u"Preencha a morada da entidade para apresentar o mapa."_s)}},
        {VlPartyMessage::NotOpened,
         {vlTrNoop(u"Não foi possível abrir a ficha do cliente."_s),
          vlTrNoop(u"Não foi possível abrir a ficha do fornecedor."_s),
          vlTrNoop(u"Não foi possível abrir a ficha da entidade."_s)}},
        {VlPartyMessage::ReadNotConfirmed,
         {vlTrNoop(u"O servidor não confirmou a leitura do cliente."_s),
          vlTrNoop(u"O servidor não confirmou a leitura do fornecedor."_s),
          vlTrNoop(u"O servidor não confirmou a leitura da entidade."_s)}},
    };
    // The party's number is the index, so each list must follow the order of VlParty: with
    // Supplier second, Created gives "Fornecedor criado.". A message without an entry, or a list
    // that is too short, gives an empty string.
    return sources.value(message).value(int(party));
}

// Returns the translated text and notes on the object which source it came from. It does not set
// the visible text: the caller has to put the returned string on the object.
QString vlLabelOn(QObject *shown, const QString &source, const std::optional<QString> &languageCode)
{
    // The property holds the Portuguese source, not the translation, so the label's meaning can be
    // told whatever language is shown. A later call on the same object replaces it. Null is
    // allowed and just skips the note, leaving a plain translation.
    if (shown)
        shown->setProperty(vlLabelSourceProperty, source);
    return vlTr(source, VlTrOptions{languageCode, {}});
}

// Resolves the field to its source and leaves the rest to the overload above, so labels are
// recorded in one place. A field without a row would record an empty source.
QString vlLabelOn(QObject *shown, VlField field, const std::optional<QString> &languageCode)
{
    return vlLabelOn(shown, vlFieldSource(field), languageCode);
}

// Records the action's first spelling, so an object shown with Back carries "Voltar". To record a
// capitals variant, pass that text to the overload that takes a source.
QString vlLabelOn(QObject *shown, VlAction action, const std::optional<QString> &languageCode)
{
    return vlLabelOn(shown, vlActionSource(action), languageCode);
}

// Empty when the name is not one of the customer's fields. That is a normal outcome, which
// vlEntityFieldSource uses to go on to its next table.
std::optional<VlField> vlCustomerField(const QString &name)
{
    return meaningIn(customerFields(), name);
}

// Looks at the contact's own names and no further. "Telefone" is empty here, though
// vlContactFieldSource still finds a text for it through the customer's fields.
std::optional<VlField> vlContactField(const QString &name)
{
    return meaningIn(contactFields(), name);
}

// Empty also for address names that have a label but no VlField, such as "GLN_Entrega". For a text
// in those cases, use vlAddressFieldSource.
std::optional<VlField> vlAddressField(const QString &name)
{
    return meaningIn(addressFields(), name);
}

// Tries three places in turn: the customer's fields, the record dialogs' labels, and at last the
// name itself. "Contribuinte" ends at the first with "NIF", and "Inicio" at the second with
// "Quantidade inicial".
QString vlEntityFieldSource(const QString &name)
{
    if (const std::optional<VlField> field = vlCustomerField(name))
        return vlFieldSource(*field);
    const auto it = entityLabels().constFind(name);
    if (it != entityLabels().cend())
        return *it;
    // The last resort shows the name with its underscores as spaces: "Data_Registo" becomes "Data
    // Registo". It works on a copy, since replace changes the string in place. Unlike the tables'
    // texts, this one need not be a known source.
    QString words = name;
    words.replace(u'_', u' ');
    return words;
}

// The contact's meanings come first because the customer's map knows some of the same names:
// "Nome" must give "Nome contacto", and asked the other way round it would give "Nome".
QString vlContactFieldSource(const QString &name)
{
    if (const std::optional<VlField> field = vlContactField(name))
        return vlFieldSource(*field);
    // Names the contact does not define are read as the customer's, so "Tipo_Contacto" reaches
    // entityLabels and becomes "Forma de contacto".
    return vlEntityFieldSource(name);
}

// Goes from the most specific table to the most general: address fields, address labels, then the
// customer's lookup with its own fallbacks. A new address name belongs in one of the first two
// tables if its wording differs from the customer's.
QString vlAddressFieldSource(const QString &name)
{
    if (const std::optional<VlField> field = vlAddressField(name))
        return vlFieldSource(*field);
    // Must come before the general lookup. "Nome" is in both, and here it gives "Nome da morada",
    // while the customer's fields would answer with "Nome".
    const auto it = addressLabels().constFind(name);
    if (it != addressLabels().cend())
        return *it;
    return vlEntityFieldSource(name);
}

// Unlike vlFieldLabel, this takes no language code and leaves the options of vlTr at their
// defaults. A name that reached the last resort is handed to vlTr too.
QString vlEntityFieldLabel(const QString &name)
{
    return vlTr(vlEntityFieldSource(name));
}

// Differs from vlEntityFieldLabel for shared names: "Nome" is translated from "Nome contacto" here
// and from "Nome" there, so the label function must match the kind of record shown.
QString vlContactFieldLabel(const QString &name)
{
    return vlTr(vlContactFieldSource(name));
}

// For an address the same "Nome" is translated from "Nome da morada". The source alone, without
// translation, comes from vlAddressFieldSource and can be given to vlLabelOn when the object
// should remember it.
QString vlAddressFieldLabel(const QString &name)
{
    return vlTr(vlAddressFieldSource(name));
}
