#pragma once

#include <QString>

// A customer as the point of sale keeps it: the answer of the POS customer search and the
// customer that a ticket carries on the server.
struct PosEntitySearchResult
{
    QString code;
    QString name;
    QString taxId;
    QString email;

    friend bool operator==(const PosEntitySearchResult &, const PosEntitySearchResult &) = default;
};
