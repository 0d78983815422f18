#pragma once

#include "pos_errors.h"

// The outcome of a close is uncertain: only the very same request may be sent again.
class PosCloseUncertainException : public PosException
{
public:
    PosCloseUncertainException()
        : PosException(QStringLiteral("Fecho pendente de confirmação. Consulte o histórico. Só é possível repetir o "
                                      "mesmo pedido, com o mesmo ComID."))
    {
    }
};
