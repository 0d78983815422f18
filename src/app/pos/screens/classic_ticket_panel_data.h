#pragma once

#include <QList>
#include <QString>
#include <gmpxx.h>
#include <optional>

// One display line of the ticket panel: a main line with its sub-lines folded into details.
struct ClassicTicketLine
{
    QString reference;
    QString description;
    QString details; // detail lines joined by line breaks, possibly empty
    QString quantity; // as shown
    mpz_class total;  // whole cents

    friend bool operator==(const ClassicTicketLine &, const ClassicTicketLine &) = default;
};

// The open ticket as the sales screen's ticket panel shows it, amounts in whole cents; a missing
// amount shows empty.
struct ClassicTicketPanelData
{
    QList<ClassicTicketLine> lines;
    std::optional<mpz_class> subtotal;
    std::optional<mpz_class> tax;
    std::optional<mpz_class> total;

    friend bool operator==(const ClassicTicketPanelData &, const ClassicTicketPanelData &) = default;
};
