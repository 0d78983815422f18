#pragma once

#include "foundation/service/row_text.h"
#include "workspace/vl_list_loader.h"
