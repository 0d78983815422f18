#pragma once

#include <QString>

namespace HostileWalk {

class Walker;

// The point of sale walked against the hostile back-office, page by page and output by output:
// its tables and keys, a ticket and its payment page, the ticket paid and closed with the invoice
// page of its document at both widths, its PDF saved through the host's own dialog, mailed to the
// demo's mail server and printed on its receipt printer, the sales history with a document
// reprinted and the same outputs, the reports with one printed, the customer search with a
// customer picked and the payment page that shows them, the copy dialog, and last the till made a
// counter through its configuration with its card registration. `work` is the folder the demo
// server keeps its mail and receipts in.
void walkTill(Walker &walker, const QString &work);

} // namespace HostileWalk
