/*
 * Turns button slots into item indexes and page labels.
 */
#include "classic_pagination.h"

using namespace Qt::StringLiterals;

std::optional<int> ClassicPagination::item(int slot) const
{
    if (paging() && (slot == 0 || slot == 1))
        return std::nullopt;
    int index = slot + page() * capacity();
    // With 20 items on 12 slots, slot 2 of page 1 gives 2 + 10 - 2 = 10.
    if (paging())
        index -= 2;
    if (index < 0 || index >= _itemCount)
        return std::nullopt;
    return index;
}

QString ClassicPagination::label(int slot) const
{
    if (slot == 0)
        return u"< Pag "_s + QString::number(previous() + 1);
    return u"Pag "_s + QString::number(next() + 1) + u" >"_s;
}
