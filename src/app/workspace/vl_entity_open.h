#pragma once

#include "foundation/service/vl_row.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>

// Reads the customer of a list row for opening: "Entity.Read" with the first non-blank of
// Entidade and Codigo, and answers the first reply row that echoes that code. A row without a
// code, or a reply that does not confirm it, fails with VlListError code
// ENTITY_READ_NOT_CONFIRMED; request failures pass on unchanged.
[[nodiscard]] QCoro::Task<VlRow> vlReadEntityForOpen(VlListRequests *requests, VlRow row);

// The code a customer row is read with.
QString vlEntityOpenCode(const VlRow &row);
