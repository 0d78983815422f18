#pragma once

#include "pos/core/linha_pos.h"
#include "pos/core/pos_partial_close_line.h"

#include <QList>
#include <QMap>
#include <QString>
#include <gmpxx.h>

// The choice of the partial-close page: which lines of the ticket, and how much of each, are
// issued now. Lines that carry nothing to pay are left out. A line is known by its document
// line number, else its line number, else its place on the page, so that two equal lines
// without numbers are chosen apart.
class PosPartialCloseSelection
{
public:
    explicit PosPartialCloseSelection(const QList<LinhaPos> &lines);

    // A line can be part of a partial close: quantity above 0 and a unit value or total not 0.
    static bool linhaContaParaParcial(const LinhaPos &line);

    const QList<LinhaPos> &eligible() const { return _eligible; }
    QString _key(int index) const;
    // The line's own quantity, as read from its text.
    double quantityOf(int index) const;
    double chosen(int index) const { return _chosen.value(_key(index), 0.0); }
    // Adds the step (+1 or -1), held between 0 and the line's quantity.
    void _change(int index, int step);

    QList<PosPartialCloseLine> _selectedLines() const;
    // Something chosen, and not everything.
    bool canContinue() const;
    mpq_class selectedAmount() const;
    // What stays open; never below 0.
    mpq_class openAmount() const;
    int lineCount() const;

    // The chosen part of the line's total, rounded to the cent as the document's line carries it.
    static mpq_class _lineSelectedTotal(const PosPartialCloseLine &line);
    // "12,50 €".
    static QString _fmt(const mpq_class &amount);
    // A whole quantity without decimals, any other with three decimals and a decimal comma.
    static QString _qty(double quantity);

private:
    QList<LinhaPos> _eligible;
    QMap<QString, double> _chosen; // only quantities above 0
};
