#pragma once

#include "classic_payment_request.h"

#include <QCoroTask>
#include <QPointer>

class ClassicWorkspaceController;

// What the payment page is opened with for the open ticket; the close flow adds its actions.
class ClassicPaymentFlow
{
public:
    // The payment page's inputs for the controller's open ticket.
    static ClassicPaymentInputs inputsFor(const ClassicWorkspaceController &controller, const QString &positionText);
};
