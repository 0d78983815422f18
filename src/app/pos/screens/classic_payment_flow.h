#pragma once

#include "classic_payment_request.h"

#include <QCoroTask>
#include <QPointer>

class ClassicWorkspaceController;
class ClassicWorkspaceHost;

// The way from the sales screen's close keys to the payment page: the line changes drained,
// the ticket read, a ticket without lines refused, then the page with the open ticket. The
// page's answer is only acknowledged until the sale close is built on it.
class ClassicPaymentFlow
{
public:
    [[nodiscard]] static QCoro::Task<> _close(QPointer<ClassicWorkspaceController> controller,
                                              ClassicWorkspaceHost *host, QString positionText, bool quick);
    // The payment page's inputs for the controller's open ticket.
    static ClassicPaymentInputs inputsFor(const ClassicWorkspaceController &controller, const QString &positionText);
};
