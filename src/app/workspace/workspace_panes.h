#pragma once

#include "foundation/service/velmora_row.h"

#include <optional>

// The rows open in the inline panes of the workspace's list area, one slot per pane: a slot
// without a row is a closed pane. VlRecordHost holds the one instance.
struct WorkspacePanes
{
    std::optional<VelmoraRow> entity;
    bool entityIsNew = false;
    std::optional<VelmoraRow> article;
    bool articleIsNew = false;
    std::optional<VelmoraRow> document;
    bool documentIsNew = false;
    std::optional<VelmoraRow> category;
    bool categoryIsNew = false;
    std::optional<VelmoraRow> readOnly;
    QString readOnlyTitle;

    bool anyOpen() const { return entity || article || document || category || readOnly; }
};
