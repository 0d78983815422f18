#pragma once

#include "foundation/service/velmora_row.h"

#include <QString>

// The read-back of a customer's create whose reply told nothing of it (no reply, a cut one, one
// that cannot be read): before the form offers to save again, the server's list is searched for
// the customer, so that a repeated save never makes a second record. The office's form and the
// till's read back alike.
namespace VlReadBack {

// What to search the server's customers with: the tax number the create sent, else its name;
// empty when neither is long enough to search with.
QString customerSearchText(const VelmoraFields &sent);
// Whether a customer the server lists is the one the create sent: the same name and, when the
// create sent one, the same tax number (blanks, letter case and accents aside).
bool sameCustomer(const VelmoraRow &listed, const VelmoraFields &sent);

} // namespace VlReadBack
