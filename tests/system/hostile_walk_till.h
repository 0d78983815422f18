#pragma once

#include <QString>

namespace HostileWalk {

class Walker;

// The point of sale walked against the hostile back-office, page by page and output by output:
// its tables and keys, a ticket and its payment page, the sales history with a document reprinted
// on the invoice page at both widths, its PDF saved through the host's own dialog, mailed to the
// demo's mail server and printed on its receipt printer, the reports with one printed, the
// customer search with a customer picked, and the copy dialog. `work` is the folder the demo
// server keeps its mail and receipts in.
void walkTill(Walker &walker, const QString &work);

} // namespace HostileWalk
