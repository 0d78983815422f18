#pragma once

#include <QString>
#include <gmpxx.h>

// Every amount a paper of a document prints (the 32-column receipt, the 58 and 80 mm tickets,
// the screen paper, the PDF and the copy the mail attaches) is read here. A text the server gave
// that does not read as an amount refuses the whole paper, with a text that says so: a wrong
// figure is never printed as if it were right (as 0,00, or with a mark the printer cannot print).
class PosPaperAmount
{
public:
    // What a refused amount stops: a document's paper (a quote's included), or a report of the till.
    enum class Paper { document, report };
    // Why the paper is not made for the amount `text`: a source text the screen translates.
    static QString refusalText(const QString &text, Paper paper = Paper::document);
    // The value; a blank text is 0 (the paper prints "0,00" where the server gave nothing).
    // Throws PosException (a source text) when the text does not read as an amount.
    static mpq_class read(const QString &text);
    // Two decimals and a decimal comma, no grouping ("1234,50").
    static QString money(const QString &text);
    // The text as the server wrote it, trimmed, each blank a plain space ("1 234,50"); "0,00"
    // when blank.
    static QString asWritten(const QString &text);
    // A figure of a report printed at the till (a total, a quantity) as the server wrote it, its
    // blanks as single spaces; a blank stays blank. Throws, naming the report, when it does not
    // read as an amount.
    static QString reportFigure(const QString &text);
    // A rate as the server may write it, "23" or "23%": the number without its sign.
    static QString rateNumber(const QString &text);
    // A rate's number as the server wrote it (asWritten).
    static QString rateAsWritten(const QString &text) { return asWritten(rateNumber(text)); }
    // Whether the text reads as an amount above zero.
    static bool isPositive(const QString &text) { return read(text) > 0; }
};
