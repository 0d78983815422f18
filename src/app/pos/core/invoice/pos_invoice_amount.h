#pragma once

#include <QString>
#include <gmpxx.h>
#include <optional>

// Exact reading and writing of the money texts of an invoice. The server writes amounts
// as decimal texts; reading them as exact rationals keeps every comparison and sum of
// the invoice right to the cent, where binary floating point would drift.
class PosInvoiceAmount
{
public:
    // Trimmed, blanks removed; with both "," and "." every "." is a grouping mark;
    // "," is the decimal mark. Unreadable or non-finite texts read as 0.
    static mpq_class read(const QString &text);
    // A server's text as an amount a document may show: a blank text is none (0), a text that
    // read() reads is its value when below 10^15 in size; anything else (a letter, a direction
    // mark, a second decimal mark, a number no shop has) does not read.
    static std::optional<mpq_class> readChecked(const QString &text);
    // The same reading as a double, for the quantities and screens that work in floating
    // point; 0 for what read() reads as 0 and for a value beyond the range of a double.
    static double readNumber(const QString &text);
    // A plain decimal text ("112,00", "-3.5", "7"): a sign, digits and at most one decimal
    // mark ("," or "."), at least one digit and nothing else, as nearly every amount a server
    // sends. Its digits before and after the mark; nothing for any other text.
    struct PlainDecimal
    {
        bool negative = false;
        QStringView whole;
        QStringView fraction;
    };
    static std::optional<PlainDecimal> splitPlain(QStringView text);
    // A quantity held as a double (read once from a short decimal text) as the shortest decimal
    // that reads back to it: 0.3 is 3/10, not the binary fraction nearest to it. Not finite: 0.
    static mpq_class fromNumber(double value);
    // Whole cents of a reading, halves rounded away from zero.
    static mpz_class cents(const mpq_class &value);
    static mpz_class cents(const QString &text) { return cents(read(text)); }
    // Two decimals and a decimal comma, halves rounded away from zero ("12,50", "-3,00").
    static QString format(const mpq_class &value);
    static QString formatCents(const mpz_class &cents);
    // The value with no decimals when whole, else two decimals, with a decimal point
    // (VAT rates: 23 -> "23", 13.5 -> "13.50").
    static QString formatRate(const mpq_class &value);
    static bool isWhole(const mpq_class &value) { return value.get_den() == 1; }
};
