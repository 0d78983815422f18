/*
 * Decides which view a tapped row opens, turns a row's raw fields into the labels and texts shown,
 * and reads delivery and debt-receipt rows afresh before they are shown. Two label tables, one for
 * the pane and one for the dialog, hold Portuguese source texts, which the label methods translate
 * at the call. Values follow the same split: the dialog adds one case of its own and passes the
 * rest to the pane's rule. No state is kept here, so the caller supplies the row, the requests and
 * a way to ask for the current module.
 */
#include "workspace/vl_row_details.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/vl_list_modules.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Built once, on the first call, and kept as source texts rather than translated ones: paneLabel
// runs vlTr each time, so the table need not be rebuilt for another language.
const QHash<QString, QString> &paneLabels()
{
    static const QHash<QString, QString> labels{
        {u"Documento"_s, vlTrNoop(u"Documento"_s)},
        {u"Numero"_s, vlTrNoop(u"Número"_s)},
        {u"Codigo"_s, vlTrNoop(u"Código"_s)},
        {u"Tipo"_s, vlTrNoop(u"Tipo"_s)},
        {u"Serie"_s, vlTrNoop(u"Série"_s)},
        {u"Data"_s, vlTrNoop(u"Data"_s)},
        {u"Data_Documento"_s, vlTrNoop(u"Data"_s)},
        {u"Data_Entrega"_s, vlTrNoop(u"Data Entrega"_s)},
        {u"Data_Vencimento"_s, vlTrNoop(u"Vencimento"_s)},
        {u"Vencimento"_s, vlTrNoop(u"Vencimento"_s)},
        // The customer by the words every screen gives it: its number, the customer, its name.
        {u"Entidade"_s, vlFieldSource(VlField::CustomerCode)},
        {u"Cliente"_s, vlFieldSource(VlField::DocumentCustomer)},
        {u"Fornecedor"_s, vlTrNoop(u"Fornecedor"_s)},
        {u"Nome"_s, vlFieldSource(VlField::CustomerName)},
        {u"Descricao"_s, vlTrNoop(u"Descrição"_s)},
        {u"Morada"_s, vlTrNoop(u"Morada"_s)},
        {u"Endereco"_s, vlTrNoop(u"Endereço"_s)},
        {u"Estado"_s, vlTrNoop(u"Estado"_s)},
        {u"Situacao"_s, vlTrNoop(u"Situação"_s)},
        {u"Valor"_s, vlTrNoop(u"Valor"_s)},
        {u"Saldo"_s, vlTrNoop(u"Saldo"_s)},
        {u"Debito"_s, vlTrNoop(u"Débito"_s)},
        {u"Credito"_s, vlTrNoop(u"Crédito"_s)},
        {u"Moeda"_s, vlTrNoop(u"Moeda"_s)},
        {u"Observacoes"_s, vlTrNoop(u"Observações"_s)},
    };
    return labels;
}

// Separate from the pane's table because the same field can read differently: Valor is "Valor" in
// the pane and "Valor total" here. A field labelled in both places needs an entry in each table.
const QHash<QString, QString> &dialogLabels()
{
    static const QHash<QString, QString> labels{
        {u"Codigo"_s, vlTrNoop(u"Código"_s)},
        {u"Descricao"_s, vlTrNoop(u"Descrição"_s)},
        // The customer's fields by the words its forms give them.
        {u"Contribuinte"_s, vlFieldSource(VlField::TaxNumber)},
        {u"Tipo"_s, vlTrNoop(u"Tipo"_s)},
        {u"Pais"_s, vlFieldSource(VlField::Country)},
        {u"Alias"_s, vlFieldSource(VlField::TradeName)},
        {u"Unidade"_s, vlTrNoop(u"Unidade"_s)},
        {u"Categoria"_s, vlTrNoop(u"Categoria"_s)},
        {u"EAN"_s, vlTrNoop(u"Código de barras"_s)},
        {u"Preco"_s, vlTrNoop(u"Preço de venda"_s)},
        {u"Iva_Incluido"_s, vlTrNoop(u"IVA incluído"_s)},
        {u"Entidade"_s, vlFieldSource(VlField::CustomerCode)},
        {u"Data"_s, vlTrNoop(u"Data"_s)},
        {u"Valor"_s, vlTrNoop(u"Valor total"_s)},
        {u"Moeda"_s, vlTrNoop(u"Moeda"_s)},
        {u"Estado"_s, vlTrNoop(u"Estado"_s)},
    };
    return labels;
}

// Money fields of the pane and the dialog, with the fraction digits they are shown with: a
// unit price may carry more than cents.
std::optional<std::pair<int, int>> amountDecimals(const QString &field)
{
    if (field == u"Valor"_s || field == u"Saldo"_s || field == u"Debito"_s || field == u"Credito"_s)
        return std::pair{2, 2};
    if (field == u"Preco"_s)
        return std::pair{2, 10};
    // No value marks a field that is not money, and paneValue then leaves its text untouched.
    return std::nullopt;
}

} // namespace

// The modules sent to ReadOnly are the ones _openReadOnly has a read action for. Another module
// added to that case would open on its list row alone until it gets an action there too.
VlRowDetails::Target VlRowDetails::_details(int moduleIndex)
{
    switch (moduleIndex) {
    case VlModule::Documents:
        return Target::Document;
    case VlModule::Deliveries:
    case VlModule::DebtReceipt:
        return Target::ReadOnly;
    case VlModule::Customers:
        return Target::Entity;
    case VlModule::Catalogue:
        return Target::Catalog;
    case VlModule::Categories:
        return Target::Category;
    default:
        return Target::Dialog;
    }
}

QString VlRowDetails::paneSource(const QString &field)
{
    return paneLabels().value(field);
}

QString VlRowDetails::dialogSource(const QString &field)
{
    return dialogLabels().value(field);
}

QString VlRowDetails::paneLabel(const QString &field)
{
    const QString source = paneSource(field);
    // QHash::value gives an empty text for a field without an entry, so the raw name stands in:
    // Pedido is shown as "Pedido".
    return source.isEmpty() ? field : vlTr(source);
}

QString VlRowDetails::dialogLabel(const QString &field)
{
    const QString source = dialogSource(field);
    return source.isEmpty() ? field : vlTr(source);
}

VlRow VlRowDetails::paneFields(const VlRow &row)
{
    VlRow out;
    // The trimmed text only decides whether the field is kept; the value handed on still has its
    // spaces.
    for (const auto &field : row)
        if (field.first != u"Total"_s && !field.second.trimmed().isEmpty())
            out.appendNew(field.first, field.second);
    return out;
}

VlRow VlRowDetails::dialogFields(const VlRow &row)
{
    VlRow out;
    for (const auto &field : row)
        if (field.first != u"Total"_s && !field.second.isEmpty())
            out.appendNew(field.first, field.second);
    return out;
}

QString VlRowDetails::paneValue(const QString &field, const QString &value)
{
    if (const auto decimals = amountDecimals(field))
        return vlFormatServerNumber(value, decimals->first, decimals->second);
    return value;
}

QString VlRowDetails::dialogValue(const QString &field, const QString &value)
{
    // The match is exact: "true" and "1" give Sim, while "0" or "True" gives Não. It must come
    // before paneValue, which would return the raw text.
    if (field == u"Iva_Incluido"_s)
        return value == u"true"_s || value == u"1"_s ? vlTr(u"Sim"_s) : vlTr(u"Não"_s);
    return paneValue(field, value);
}

QString VlRowDetails::dialogTitle(const VlRow &row)
{
    return vlRowContains(row, u"Descricao"_s) ? vlRowValue(row, u"Descricao"_s) : vlTr(u"Detalhes"_s);
}

QString VlRowDetails::readNumber(const VlRow &row)
{
    // The list order is the priority: a row holding both Documento and Codigo is read by its
    // Documento.
    for (const QString &key : {u"Documento"_s, u"Numero"_s, u"Codigo"_s, u"Pedido"_s, u"Recibo"_s})
        if (vlRowContains(row, key))
            return vlRowValue(row, key);
    return {};
}

// The row is taken by value so that it stays alive in the coroutine while the request is awaited.
QCoro::Task<std::optional<VlRowDetails::ReadOnlyResult>>
VlRowDetails::_openReadOnly(VlListRequests *requests, int moduleIndex, VlRow row, std::function<int()> currentModule)
{
    const QString number = readNumber(row);
    VlRow data = row;
    QString action;
    if (moduleIndex == VlModule::Deliveries)
        action = u"Delivery.Read"_s;
    else if (moduleIndex == VlModule::DebtReceipt)
        action = u"DebtReceipt.Read"_s;
    // Other modules leave the action empty, and a blank number gives nothing to ask for. In both
    // cases the request is skipped and the list row is used as it is.
    if (!action.isEmpty() && !number.trimmed().isEmpty() && requests) {
        try {
            // The first reply row is laid over the copy of the list row. With Documento 15 and
            // Estado Aberto held, a reply of Estado Fechado and Morada X gives Documento 15,
            // Estado Fechado, Morada X. An empty reply changes nothing.
            const VlRows reply = co_await requests->query(action, number, 0);
            if (!reply.isEmpty())
                for (const auto &field : reply.first())
                    vlRowSet(data, field.first, field.second);
        } catch (const VlListError &) {
            data = row; // a failed read opens the pane on the list row, without a message
        }
    }
    // Asked last, because the user may have chosen another module during the wait, and the pane
    // would then show a row of the module just left.
    if (!currentModule || currentModule() != moduleIndex)
        co_return std::nullopt;
    co_return ReadOnlyResult{data, vlListModuleInfo(moduleIndex).title};
}
