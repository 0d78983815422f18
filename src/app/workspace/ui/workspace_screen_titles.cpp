/*
 * Looks a module's title up in the module table and translates it; the drawer and tab variants
 * each override one module and otherwise fall back to that same text.
 */
#include "workspace/ui/workspace_screen_titles.h"

#include "foundation/localisation/vl_translations.h"
#include "workspace/module_table.h"

using namespace Qt::StringLiterals;

QString WorkspaceTitles::displayTitle(int index)
{
    return vlTr(WorkspaceModules::at(index).title);
}

QString WorkspaceTitles::drawerTitle(int index)
{
    if (index == WorkspaceModules::CurrentAccount)
        return vlTr(u"Conta Corrente"_s) + u" / "_s + vlTr(u"Recibos"_s);
    return displayTitle(index);
}

QString WorkspaceTitles::tabTitle(int index)
{
    if (index == WorkspaceModules::DebtReceipt)
        return vlTr(u"Recibos"_s);
    return displayTitle(index);
}
