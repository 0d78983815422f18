#pragma once

#include <QString>

// The fold of the workspace's list filters (value lists, the search-and-pick dialog): lower
// case, then each of "áàâãäéèêëíìîïóòôõöúùûüç" replaced by its plain letter. Other letters,
// such as ñ, stay as they are, so they match only themselves.
QString vlSearchFold(const QString &text);
