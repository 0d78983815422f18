#pragma once

#include <QString>

// Display titles of the modules: the Portuguese title translated, with the two
// sibling exceptions of the drawer and the section tabs.
namespace WorkspaceTitles {
QString displayTitle(int index);
QString drawerTitle(int index);
QString tabTitle(int index);
} // namespace WorkspaceTitles
