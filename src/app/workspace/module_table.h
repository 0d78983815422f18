#pragma once

#include <QList>
#include <QString>
#include <optional>

// One entry of the workspace's module table. The title is Portuguese and is
// translated when shown; the icon names only the subject of the line icon.
struct WorkspaceModule
{
    QString title;
    QString action;
    QString icon;
    bool implemented = true;
};

// A titled group of modules in the drawer.
struct WorkspaceMenuSection
{
    QString title;
    QList<int> modules;
};

// A shortcut of the top bar; only "Início" leads to a module.
struct WorkspaceTopShortcut
{
    QString title;
    QString icon;
    std::optional<int> module;
};

// The constant module table of the workspace: a module is known everywhere by its
// position in this list.
class WorkspaceModules
{
public:
    enum Index {
        Home = 0,
        Pos = 1,
        Documents = 2,
        Deliveries = 3,
        Customers = 4,
        Catalogue = 5,
        Categories = 6,
        CurrentAccount = 7,
        DebtReceipt = 8,
        DocumentSearch = 9,
        Quotes = 10,
        AdminTypes = 11,
        AdminUser = 12,
        Fiscal = 13,
        QuoteHistory = 14,
    };

    static const QList<WorkspaceModule> &table();
    static int count() { return int(table().size()); }
    // The module at an index; an empty record outside the table.
    static WorkspaceModule at(int index);

    // Index of the first module whose action is Fiscal.Query, computed once.
    static int _fiscalModuleIndex();
    static int _quoteHistoryModuleIndex();

    // The drawer's four sections, in order.
    static const QList<WorkspaceMenuSection> &_menuSections();
    // The four shortcuts of the top bar, in order.
    static const QList<WorkspaceTopShortcut> &topShortcuts();

    // The module a sibling is shown under (Categorias under Catálogo ...).
    static int _navigationRoot(int index);
    // The section tabs shown while a module is current; empty for most modules.
    static QList<int> _sectionModules(int currentIndex);

    // Modules that open a screen of their own and never become current.
    static bool opensScreen(int index);
};
