#pragma once

#include <QString>
#include <optional>

// Maps items onto the sales screen's fixed button slots; when they do not fit, the
// first two slots page backwards and forwards (wrapping round).
class ClassicPagination
{
public:
    ClassicPagination(int itemCount, int slotCount, int pageIndex)
        : _itemCount(itemCount < 0 ? 0 : itemCount), _slotCount(slotCount), _pageIndex(pageIndex)
    {
    }

    int itemCount() const { return _itemCount; }
    int slotCount() const { return _slotCount; }
    int pageIndex() const { return _pageIndex; }

    bool paging() const { return _slotCount < _itemCount; }
    int capacity() const { return paging() ? _slotCount - 2 : _slotCount; }
    int pages() const { return _itemCount == 0 ? 1 : (_itemCount + capacity() - 1) / capacity(); }
    int page() const { return wrap(_pageIndex); }
    int next() const { return wrap(page() + 1); }
    int previous() const { return wrap(page() - 1); }
    std::optional<int> item(int slot) const;
    QString label(int slot) const;

private:
    int wrap(int index) const
    {
        const int n = pages();
        return ((index % n) + n) % n;
    }

    int _itemCount;
    int _slotCount;
    int _pageIndex;
};
