#pragma once

#include <QList>
#include <QString>
#include <optional>

// One display line of the ticket panel: a main line with its sub-lines folded into details.
struct ClassicTicketLine
{
    QString reference;
    QString description;
    QString details; // detail lines joined by line breaks, possibly empty
    QString quantity; // as shown
    double total = 0;

    friend bool operator==(const ClassicTicketLine &, const ClassicTicketLine &) = default;
};

// The open ticket as the sales screen's ticket panel shows it; a missing amount shows empty.
struct ClassicTicketPanelData
{
    QList<ClassicTicketLine> lines;
    std::optional<double> subtotal;
    std::optional<double> tax;
    std::optional<double> total;

    friend bool operator==(const ClassicTicketPanelData &, const ClassicTicketPanelData &) = default;
};
