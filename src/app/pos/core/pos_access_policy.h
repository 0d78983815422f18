#pragma once

#include <QString>

// Whether the signed-in user may work in the point of sale.
class PosAccessPolicy
{
public:
    // Levels 0 and 1 always may; every other level needs the POS flag.
    static bool allows(const QString &accessLevel, const QString &posFlag);
    static bool enabled(const QString &posFlag);
};
