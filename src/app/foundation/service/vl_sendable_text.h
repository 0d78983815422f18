#pragma once

#include <QStringView>

// The one check of every request writer, the workspace's and the point of sale's: a character
// XML 1.0 cannot carry, not even as a character reference (the control characters other than
// tab and line breaks, U+FFFE, U+FFFF, a lone surrogate), would make the request ill-formed. It
// throws VelmoraException INVALID_REQUEST naming the character ("U+001D"), before anything is sent.
void vlRequireSendable(QStringView text);
