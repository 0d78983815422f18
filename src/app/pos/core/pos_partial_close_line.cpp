/*
 * Carries a ticket line from its POS row to the part chosen for a partial close, and back to a row
 * cut down to that part. Quantities are held as doubles, while amounts stay text until
 * selectedTotalCents works them out as exact fractions and rounds to cents. toLinhaPos writes that
 * same figure, so the row and the summed selection agree.
 */
#include "pos_partial_close_line.h"

#include "pos/core/invoice/pos_invoice_amount.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

PosPartialCloseLine PosPartialCloseLine::fromLinha(const LinhaPos &line, double selectedQuantity)
{
    PosPartialCloseLine chosen;
    chosen.numeroLinha = line.numeroLinha;
    chosen.numeroLinhaDocumento = line.numeroLinhaDocumento;
    chosen.referencia = line.referencia;
    chosen.descricao = line.descricao;
    chosen.selectedQuantity = selectedQuantity;
    // A quantity that does not read as a number becomes 0, which selectedTotalCents takes as "do
    // not scale".
    chosen.originalQuantity = _parseMoney(line.quantidade);
    chosen.valor = line.valor;
    chosen.valorLinhaTotal = line.valorLinhaTotal;
    chosen.percentagemImposto = line.percentagemImposto;
    chosen.flavours = line.flavours;
    chosen.lei = line.lei;
    return chosen;
}

mpz_class PosPartialCloseLine::selectedTotalCents() const
{
    // The chosen part of the total, exactly: scaled through a double, 1,15 halved gave 0,57.
    const mpq_class original = PosInvoiceAmount::fromNumber(originalQuantity);
    mpq_class total = PosInvoiceAmount::read(valorLinhaTotal);
    // One of two units at 1,15 gives 57.5 cents, rounded to 58. With no positive original quantity
    // the line total is taken whole, which also avoids a division by zero.
    if (original > 0) {
        total *= PosInvoiceAmount::fromNumber(selectedQuantity);
        total /= original;
    }
    return PosInvoiceAmount::cents(total);
}

mpz_class PosPartialCloseLine::selectedTotalCents(const QList<PosPartialCloseLine> &lines)
{
    // Adds lines already rounded: two lines of 57.5 cents give 116, not 115. An empty list gives
    // 0.
    mpz_class sum = 0;
    for (const PosPartialCloseLine &line : lines)
        sum += line.selectedTotalCents();
    return sum;
}

LinhaPos PosPartialCloseLine::toLinhaPos() const
{
    LinhaPos line;
    line.numeroLinha = numeroLinha;
    line.numeroLinhaDocumento = numeroLinhaDocumento;
    line.referencia = referencia;
    line.descricao = descricao;
    line.quantidade = _formatQuantity(selectedQuantity);
    line.valor = valor;
    line.valorLinhaTotal = PosInvoiceAmount::formatCents(selectedTotalCents());
    line.percentagemImposto = percentagemImposto.value_or(QString());
    line.flavours = flavours.value_or(QString());
    line.lei = lei.value_or(QString());
    return line;
}

double PosPartialCloseLine::_parseMoney(const std::optional<QString> &text)
{
    // One reader of money texts for the point of sale, exact or not.
    return text ? PosInvoiceAmount::readNumber(*text) : 0;
}

QString PosPartialCloseLine::_formatMoney(double value)
{
    return QString::number(value, 'f', 2).replace(u'.', u',');
}

QString PosPartialCloseLine::_formatQuantity(double value)
{
    static const QRegularExpression trailingZeros(u",?0+$"_s);
    QString text = QString::number(value, 'f', 3).replace(u'.', u',');
    // Only a fraction may lose zeros: "10,000" -> "10", never "1" from "10".
    if (text.contains(u',')) {
        // "1,500" loses "00" and becomes "1,5"; "1,234" has no match and stays.
        const auto match = trailingZeros.match(text);
        if (match.hasMatch())
            text.chop(match.capturedLength());
        if (text.endsWith(u','))
            text.chop(1);
    }
    return text;
}
