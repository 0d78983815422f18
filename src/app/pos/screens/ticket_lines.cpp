/*
 * Orders raw ticket lines and folds them into the display lines of the ticket panel. agruparLinhas
 * makes a single pass and ties a sub-line only to a main line it has already met, so it relies on
 * the order that ordenarLinhasPorNumero gives. Groups are gathered first and become display text
 * at the end, with totals kept in whole cents throughout. The TicketLineText functions clean the
 * detail text and write quantities and amounts with a decimal comma.
 */
#include "ticket_lines.h"

#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_partial_close_line.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Empty text, "1.5" and values beyond 64 bits give nullopt, while " 7 " gives 7.
std::optional<qlonglong> wholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

double number(const QString &text)
{
    return PosPartialCloseLine::_parseMoney(text);
}

struct Group
{
    QString reference;
    QString description;
    QString price;
    double quantity = 0;
    mpz_class total; // cents
    double vatRate = 0;
    QStringList details;
};
}

QList<LinhaPos> ordenarLinhasPorNumero(const QList<LinhaPos> &lines)
{
    QList<int> order(lines.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Numbered lines come before unnumbered ones, then the smaller line number wins, and the
    // document line number breaks a tie only when both lines have one. Comparing as integers puts
    // 9 before 10, which text order would not.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto na = wholeNumber(lines[a].numeroLinha);
        const auto nb = wholeNumber(lines[b].numeroLinha);
        if (na.has_value() != nb.has_value())
            return na.has_value();
        if (!na)
            return false;
        if (*na != *nb)
            return *na < *nb;
        const auto da = wholeNumber(lines[a].numeroLinhaDocumento);
        const auto db = wholeNumber(lines[b].numeroLinhaDocumento);
        if (da && db && *da != *db)
            return *da < *db;
        return false;
    });
    QList<LinhaPos> sorted;
    sorted.reserve(lines.size());
    for (int i : order)
        sorted.append(lines[i]);
    return sorted;
}

QList<LinhaUI> agruparLinhas(const QList<LinhaPos> &lines)
{
    QList<Group> groups;
    QHash<QString, int> byNumber;
    int last = -1;
    for (const LinhaPos &line : lines) {
        const QString lineNumber = line.numeroLinha.trimmed();
        int detailOf = -1;
        // A repeated line number joins the first group with that number. An unnumbered line joins
        // the latest main line only if its price and total are both zero; with an amount it starts
        // its own group. So lines "1", "1" and an unnumbered zero line make one group.
        if (!lineNumber.isEmpty() && byNumber.contains(lineNumber))
            detailOf = byNumber.value(lineNumber);
        else if (lineNumber.isEmpty() && number(line.valor) == 0 && number(line.valorLinhaTotal) == 0 && last >= 0)
            detailOf = last;

        if (detailOf >= 0) {
            // Only the text of a sub-line is taken, and the same text is listed once per group.
            const QString text = TicketLineText::_linhaFlavorText(line);
            if (!text.isEmpty() && !groups[detailOf].details.contains(text))
                groups[detailOf].details.append(text);
            continue;
        }
        Group g;
        g.reference = line.referencia;
        g.description = line.descricao;
        g.price = PosInvoiceAmount::format(PosInvoiceAmount::read(line.valor));
        g.quantity = number(line.quantidade);
        g.total = PosInvoiceAmount::cents(line.valorLinhaTotal);
        g.vatRate = number(line.percentagemImposto);
        if (const QString details = TicketLineText::_cleanDetail(line.flavours); !details.isEmpty())
            g.details.append(details);
        groups.append(g);
        last = groups.size() - 1;
        if (!lineNumber.isEmpty())
            byNumber.insert(lineNumber, last);
    }
    QList<LinhaUI> result;
    for (const Group &g : std::as_const(groups)) {
        // Dropping happens after the grouping, so the sub-lines of a group without a positive
        // quantity go with it. Written as a negation, the test drops NaN too.
        if (!(g.quantity > 0))
            continue;
        result.append({g.reference, g.description, TicketLineText::_formatQtd(g.quantity),
                       PosInvoiceAmount::formatCents(g.total), g.details.join(u'\n'), g.total});
    }
    return result;
}

QString TicketLineText::_cleanDetail(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == "-"_L1)
        return {};
    // A run of breaks and semicolons counts as one cut: "a;;b;-" gives "a" and "b" on two lines.
    static const QRegularExpression separators(u"[\\r\\n;]+"_s);
    QStringList kept;
    for (const QString &part : trimmed.split(separators)) {
        const QString p = part.trimmed();
        if (!p.isEmpty() && p != "-"_L1)
            kept.append(p);
    }
    return kept.join(u'\n');
}

QString TicketLineText::_linhaFlavorText(const LinhaPos &line)
{
    QString first = line.descricao.trimmed();
    if (first.isEmpty())
        first = line.referencia.trimmed();
    const QString details = _cleanDetail(line.flavours);
    if (details.isEmpty())
        return first;
    return first.isEmpty() ? details : first + u'\n' + details;
}

QString TicketLineText::_formatQtd(double quantity)
{
    if (!std::isfinite(quantity))
        return u"0"_s;
    const double whole = std::round(quantity);
    // Beyond 2^53 a double holds no fraction, and beyond 2^63 no integer type holds it either:
    // such a quantity is written from the double itself, never converted.
    if (std::fabs(whole) >= 9007199254740992.0)
        return QString::number(whole, 'f', 0);
    // Absorbs the rounding noise of doubles: 2.99999999 is written "3", while 1.5 falls through to
    // "1,500".
    if (std::fabs(quantity - whole) < 0.0000001)
        return QString::number(static_cast<qlonglong>(whole));
    return QString::number(quantity, 'f', 3).replace(u'.', u',');
}

QString TicketLineText::_formatMoney(double amount)
{
    return QString::number(amount, 'f', 2).replace(u'.', u',');
}
