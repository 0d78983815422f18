/*
 * Answers the fixed title, action and implemented flag of a workspace module by its index, and
 * keeps the list of modules whose own filter panel is plugged in. The module data is fixed once
 * built, while the plugged list is process-wide state that vlSetListModulePanel writes and
 * vlListModuleAwaitsFilterPanel reads.
 */
#include "workspace/vl_list_modules.h"
#include "foundation/localisation/vl_translations.h"

#include <QList>

using namespace Qt::StringLiterals;

VlListModuleInfo vlListModuleInfo(int index)
{
    // A row's position is its module index, so the rows must stay in the order of the VlModule
    // constants: DocumentSearch is 9 and finds Document.Search.
    static const QList<VlListModuleInfo> modules{
        {vlTrNoop(u"Início"_s), u"Home.Read"_s, true},
        {vlTrNoop(u"TPV"_s), u"POS.Open"_s, false},
        {vlTrNoop(u"Documento"_s), u"Document.Query"_s, true},
        {vlTrNoop(u"Entregas"_s), u"Delivery.Query"_s, true},
        {vlTrNoop(u"Clientes"_s), u"Entity.Query"_s, true},
        {vlTrNoop(u"Catálogo"_s), u"Catalog.Query"_s, true},
        {vlTrNoop(u"Categorias"_s), u"Category.Query"_s, true},
        {vlTrNoop(u"Conta Corrente"_s), u"CurrentAccount.Query"_s, true},
        {vlTrNoop(u"Dívida / Recibo"_s), u"DebtReceipt.Query"_s, true},
        {vlTrNoop(u"Pesquisa Documento"_s), u"Document.Search"_s, true},
        {vlTrNoop(u"Orçamentos"_s), u"Quote.Query"_s, true},
        {vlTrNoop(u"Tipos / Séries"_s), u"Admin"_s, true},
        {vlTrNoop(u"Utilizador"_s), u"Admin"_s, true},
        {vlTrNoop(u"EFactura"_s), u"Fiscal.Query"_s, true},
        {vlTrNoop(u"Histórico de orçamentos"_s), u"Quote.History"_s, true},
    };
    if (index < 0 || index >= modules.size())
        return {};
    return modules.at(index);
}

namespace {
QList<int> &pluggedPanels()
{
    static QList<int> plugged;
    return plugged;
}
} // namespace

bool vlListModuleAwaitsFilterPanel(int index)
{
    return (index == VlModule::Documents || index == VlModule::DocumentSearch || index == VlModule::CurrentAccount) &&
           !pluggedPanels().contains(index);
}

void vlSetListModulePanel(int index, bool plugged)
{
    // Removing first keeps an index in the list at most once, however often its panel is plugged.
    pluggedPanels().removeAll(index);
    if (plugged)
        pluggedPanels().append(index);
}
