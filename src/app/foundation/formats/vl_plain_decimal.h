#pragma once

#include <QString>

// A finite number in its shortest round-trip digits, always as a plain decimal with a point
// and never in exponent form ("0.00005", "-0.0000123", "1000000000000000000000"): what a
// request carries, since the back-office does not read "5e-05". With `withPoint`, a whole
// number keeps one decimal ("12.0").
QString vlPlainDecimal(double value, bool withPoint = false);
