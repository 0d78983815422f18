/*
 * Keeps how much of each ticket line is to be issued now and works out the selected and open sums
 * from that. The constructor copies the lines that qualify, and the indexes the methods take refer
 * to that copy, not to the ticket. Choices live in a map under a key derived from the line; the
 * selected lines and sums are rebuilt from it at each call. Quantities are doubles, while sums of
 * money are exact fractions.
 */
#include "pos_partial_close_selection.h"

#include "pos/core/invoice/pos_invoice_amount.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Slack for comparing sums of double quantities, where rounding can leave a tiny rest.
constexpr double tolerance = 0.000001;

} // namespace

PosPartialCloseSelection::PosPartialCloseSelection(const QList<LinhaPos> &lines)
{
    for (const LinhaPos &line : lines)
        if (linhaContaParaParcial(line))
            _eligible.append(line);
}

bool PosPartialCloseSelection::linhaContaParaParcial(const LinhaPos &line)
{
    const double quantity = PosPartialCloseLine::_parseMoney(line.quantidade);
    // Amounts are read exactly: only their zero matters here.
    return quantity > 0 &&
           (PosInvoiceAmount::read(line.valor) != 0 || PosInvoiceAmount::read(line.valorLinhaTotal) != 0);
}

QString PosPartialCloseSelection::_key(int index) const
{
    const LinhaPos &line = _eligible.at(index);
    if (!line.numeroLinhaDocumento.trimmed().isEmpty())
        return u"d|"_s + line.numeroLinhaDocumento.trimmed();
    if (!line.numeroLinha.trimmed().isEmpty())
        return u"n|"_s + line.numeroLinha.trimmed();
    return u"i|"_s + QString::number(index);
}

double PosPartialCloseSelection::quantityOf(int index) const
{
    return PosPartialCloseLine::_parseMoney(_eligible.at(index).quantidade);
}

void PosPartialCloseSelection::_change(int index, int step)
{
    if (index < 0 || index >= _eligible.size())
        return;
    // With a quantity of 1.5, two steps up give 1 and then 1.5, and a step down gives 0.5. A
    // result of 0 removes the entry, which lets lineCount simply count the map.
    const double next = std::clamp(chosen(index) + step, 0.0, quantityOf(index));
    if (next > 0)
        _chosen.insert(_key(index), next);
    else
        _chosen.remove(_key(index));
}

QList<PosPartialCloseLine> PosPartialCloseSelection::_selectedLines() const
{
    QList<PosPartialCloseLine> lines;
    for (int i = 0; i < _eligible.size(); ++i) {
        const double quantity = chosen(i);
        if (quantity > 0)
            lines.append(PosPartialCloseLine::fromLinha(_eligible.at(i), quantity));
    }
    return lines;
}

bool PosPartialCloseSelection::canContinue() const
{
    double full = 0;
    double picked = 0;
    for (int i = 0; i < _eligible.size(); ++i) {
        full += quantityOf(i);
        picked += chosen(i);
    }
    // With quantities 2 and 1, full is 3: picking 0 or 3 fails, picking 1 passes.
    return picked > tolerance && picked < full - tolerance;
}

mpq_class PosPartialCloseSelection::_lineSelectedTotal(const PosPartialCloseLine &line)
{
    mpq_class total(line.selectedTotalCents(), 100);
    // GMP expects fractions in lowest terms: 1250/100 becomes 25/2.
    total.canonicalize();
    return total;
}

mpq_class PosPartialCloseSelection::selectedAmount() const
{
    // The payment asks, the request sends and the document prints this same sum.
    mpq_class sum;
    for (const PosPartialCloseLine &line : _selectedLines())
        sum += _lineSelectedTotal(line);
    return sum;
}

mpq_class PosPartialCloseSelection::openAmount() const
{
    mpq_class all;
    for (const LinhaPos &line : _eligible)
        all += PosInvoiceAmount::read(line.valorLinhaTotal);
    const mpq_class open = all - selectedAmount();
    // The selected part is in whole cents while the line totals are read exactly, so rounding may
    // take the difference just below 0.
    return open < 0 ? mpq_class(0) : open;
}

int PosPartialCloseSelection::lineCount() const
{
    return int(_chosen.size());
}

QString PosPartialCloseSelection::_fmt(const mpq_class &amount)
{
    return PosInvoiceAmount::format(amount) + u" €"_s;
}

QString PosPartialCloseSelection::_qty(double quantity)
{
    if (std::floor(quantity) == quantity)
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 3).replace(u'.', u',');
}
