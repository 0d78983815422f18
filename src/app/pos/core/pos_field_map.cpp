/*
 * Pairs an ordered list with a hash from name to list position, so overwriting a value keeps its
 * place.
 */
#include "pos_field_map.h"

void PosFieldMap::set(const QString &name, const QString &value)
{
    const auto found = _index.constFind(name);
    if (found != _index.constEnd()) {
        _entries[*found].second = value;
        return;
    }
    // The size before the append is the new pair's index, so the insert must come first.
    _index.insert(name, _entries.size());
    _entries.append({name, value});
}

QString PosFieldMap::value(const QString &name) const
{
    const auto found = _index.constFind(name);
    return found == _index.constEnd() ? QString() : _entries.at(*found).second;
}
