#pragma once

#include "pos_errors.h"

// Raised by every POS call after an expired session has ended the point of sale.
class PosSessionExpiredException : public PosException
{
public:
    PosSessionExpiredException();
};
