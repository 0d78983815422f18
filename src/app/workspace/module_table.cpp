/*
 * Defines the workspace's modules once and derives its navigation from them. A module is
 * identified by its position in table(), and the drawer sections, top shortcuts and section tabs
 * refer to modules by those positions. The data is built on first use and handed out by const
 * reference. _sectionModules() first maps a module to its root through _navigationRoot(), so
 * sibling modules share one set of tabs.
 */
#include "workspace/module_table.h"
#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

const QList<WorkspaceModule> &WorkspaceModules::table()
{
    // The order is part of the contract: each row must stand at the position its Index constant
    // gives, for example Fiscal.Query at 13. A row inserted in the middle shifts the later ones
    // away from their constants.
    static const QList<WorkspaceModule> modules = {
        {vlTrNoop(u"Início"_s), u"Home.Read"_s, u"house"_s, true},
        {vlTrNoop(u"TPV"_s), u"POS.Open"_s, u"point-of-sale"_s, false},
        {vlTrNoop(u"Documento"_s), u"Document.Query"_s, u"document"_s, true},
        {vlTrNoop(u"Entregas"_s), u"Delivery.Query"_s, u"delivery-truck"_s, true},
        {vlTrNoop(u"Clientes"_s), u"Entity.Query"_s, u"people"_s, true},
        {vlTrNoop(u"Catálogo"_s), u"Catalog.Query"_s, u"inventory-box"_s, true},
        {vlTrNoop(u"Categorias"_s), u"Category.Query"_s, u"category-shapes"_s, true},
        {vlTrNoop(u"Conta Corrente"_s), u"CurrentAccount.Query"_s, u"wallet"_s, true},
        {vlTrNoop(u"Dívida / Recibo"_s), u"DebtReceipt.Query"_s, u"long-receipt"_s, true},
        {vlTrNoop(u"Pesquisa Documento"_s), u"Document.Search"_s, u"search-list"_s, true},
        {vlTrNoop(u"Orçamentos"_s), u"Quote.Query"_s, u"window"_s, true},
        {vlTrNoop(u"Tipos / Séries"_s), u"Admin"_s, u"document"_s, true},
        {vlTrNoop(u"Utilizador"_s), u"Admin"_s, u"person"_s, true},
        {vlTrNoop(u"EFactura"_s), u"Fiscal.Query"_s, u"bank-building"_s, true},
        {vlTrNoop(u"Histórico de orçamentos"_s), u"Quote.History"_s, u"history-clock"_s, true},
    };
    return modules;
}

WorkspaceModule WorkspaceModules::at(int index)
{
    // With 15 rows, at(-1) and at(15) both give the empty record. Its false is written out because
    // implemented defaults to true.
    return index >= 0 && index < count() ? table()[index] : WorkspaceModule{{}, {}, {}, false};
}

int WorkspaceModules::_fiscalModuleIndex()
{
    // The scan runs on the first call only; with the present table it stops at 13, and -1 means
    // that no row has the action.
    static const int index = [] {
        for (int i = 0; i < count(); ++i)
            if (table()[i].action == u"Fiscal.Query"_s)
                return i;
        return -1;
    }();
    return index;
}

int WorkspaceModules::_quoteHistoryModuleIndex()
{
    static const int index = QuoteHistory;
    return index;
}

const QList<WorkspaceMenuSection> &WorkspaceModules::_menuSections()
{
    // Categories, DebtReceipt and Fiscal are left out here because they appear as tabs beside
    // their root module.
    static const QList<WorkspaceMenuSection> sections = {
        {vlTrNoop(u"PRINCIPAL"_s), {Home, Pos, Documents, Quotes, _quoteHistoryModuleIndex()}},
        {vlTrNoop(u"BASE"_s), {Customers, Catalogue}},
        {vlTrNoop(u"FINANCEIRO"_s), {CurrentAccount, DocumentSearch}},
        {vlTrNoop(u"GESTÃO"_s), {AdminTypes, AdminUser}},
    };
    return sections;
}

const QList<WorkspaceTopShortcut> &WorkspaceModules::topShortcuts()
{
    static const QList<WorkspaceTopShortcut> shortcuts = {
        {vlTrNoop(u"Início"_s), u"house"_s, int(Home)},
        {vlTrNoop(u"Agenda"_s), u"calendar"_s, std::nullopt},
        {vlTrNoop(u"Kanban"_s), u"kanban-board"_s, std::nullopt},
        {vlTrNoop(u"Orçamentos"_s), u"window"_s, std::nullopt},
    };
    return shortcuts;
}

int WorkspaceModules::_navigationRoot(int index)
{
    if (index == Categories)
        return Catalogue;
    if (index == DebtReceipt)
        return CurrentAccount;
    if (index == _fiscalModuleIndex())
        return DocumentSearch;
    // A module without a parent is its own root, and an index outside the table passes through
    // unchanged.
    return index;
}

QList<int> WorkspaceModules::_sectionModules(int currentIndex)
{
    // Switching on the root gives both members of a pair the same tabs: 5 and 6 both yield {5, 6},
    // while 9 and 13 both yield {9, 13}.
    switch (_navigationRoot(currentIndex)) {
    case Catalogue:
        return {Catalogue, Categories};
    case CurrentAccount:
        return {CurrentAccount, DebtReceipt};
    case DocumentSearch:
        return {DocumentSearch, _fiscalModuleIndex()};
    default:
        return {};
    }
}

bool WorkspaceModules::opensScreen(int index)
{
    return index == Pos || index == Quotes || index == AdminTypes || index == AdminUser ||
           index == _quoteHistoryModuleIndex();
}
