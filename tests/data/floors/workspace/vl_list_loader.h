#pragma once

#include "foundation/service/row_text.h"
