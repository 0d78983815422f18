#pragma once

#include <QString>

// Indexes of the workspace's module table that the list loader and the result tables serve.
namespace VlModule {
inline constexpr int Home = 0;
inline constexpr int Pos = 1;
inline constexpr int Documents = 2;
inline constexpr int Deliveries = 3;
inline constexpr int Customers = 4;
inline constexpr int Catalogue = 5;
inline constexpr int Categories = 6;
inline constexpr int CurrentAccount = 7;
inline constexpr int DebtReceipt = 8;
inline constexpr int DocumentSearch = 9;
inline constexpr int Quotes = 10;
inline constexpr int AdminTypes = 11;
inline constexpr int AdminUser = 12;
inline constexpr int Fiscal = 13;
inline constexpr int QuoteHistory = 14;
inline constexpr int Count = 15;
} // namespace VlModule

// What the list loader needs of one module: its Portuguese title, server action and
// whether it is implemented.
struct VlListModuleInfo
{
    QString title;
    QString action;
    bool implemented = true;
};

// The module's title, action and implemented flag; an empty record for an unknown index.
VlListModuleInfo vlListModuleInfo(int index);

// Modules whose filter panel is still to come. Without one, "Documento" would list the documents
// of no chosen customer, "Pesquisa Documento" would search with no fields and "Conta Corrente"
// could never show rows, so the workspace shows them as pending and sends nothing for them.
bool vlListModuleAwaitsFilterPanel(int index);
// A module's own filter panel was plugged in (or taken away).
void vlSetListModulePanel(int index, bool plugged);
