#pragma once

#include "foundation/service/velmora_row.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <gmpxx.h>
#include <optional>

// Money and selection of the debts-and-receipts module. Every amount is a signed whole number of
// cents on GMP; the one rounding rule is debtCents'. Failures are VlFormatException with a fixed
// Portuguese text, shown through VelmoraErrorText::forDisplay.

// Money text to cents: "1.234,56" (comma decimal, point thousands) or "1234.56" (point decimal);
// half up on the third decimal, away from zero. Blank is 0.
mpz_class debtCents(const QString &text);
// "-0.05", "1234.56": what the server reads.
QString debtDecimal(const mpz_class &cents);
// What the user typed in an amount field, read in the interface language's form ("1 234,56" in
// French, "1,234.56" in English), to cents by debtCents' rule.
mpz_class debtTypedCents(const QString &typed);
// An amount as the amount fields show it: two decimals in the interface language's form, as the
// read-only amounts beside them.
QString debtMoney(const mpz_class &cents);
// Running sub-totals, one per row; a server Sub_Total (or Subtotal, SubTotal) resets the sum.
QList<mpz_class> debtSubtotals(const VelmoraRows &rows);
// Sistema "1", Documento "-1" and a non-zero Valor_Divida: the debt carried from before the period.
bool debtOpeningBalance(const VelmoraRow &row);
// Documento is a whole number above 0 and Sistema is not "1".
bool debtSelectable(const VelmoraRow &row);
// The day before the period start ("yyyy-MM-dd"), never before 1753-01-01.
QString debtOpeningPeriodEnd(const QString &periodStart);
// The documents behind an opening balance, once each is dated before the start, none repeats
// and they add up to the balance to the cent.
VelmoraRows debtOpeningDocuments(const VelmoraRow &opening, const VelmoraRows &rows, const QString &periodStart);
// An ISO 8601 date, with or without a time; a plain date is its local midnight.
std::optional<QDateTime> debtParseDate(const QString &text);

// The user's choice of open items of one search reply and the amount to settle on each.
class DebtSelection
{
public:
    DebtSelection() = default;
    // Fails with "Indique um valor numérico válido." when a Valor_Divida is not an amount.
    explicit DebtSelection(VelmoraRows rows);

    const VelmoraRows &rows() const { return _rows; }
    mpz_class amount(int index) const { return _amounts.value(index); }
    mpz_class limit(int index) const;
    bool selectable(int index) const;
    bool isSelected(int index) const { return _selected.contains(index); }
    void select(int index, bool on);
    const QSet<int> &selected() const { return _selected; }
    bool hasOpeningDocuments(int index) const { return _openingDocuments.contains(index); }
    void setOpeningDocuments(int index, VelmoraRows documents) { _openingDocuments.insert(index, documents); }

    // Between 0 and the row's open amount, of its sign; the tick is not touched.
    void setAmount(int index, const QString &text);
    // Spreads the absolute amount over the selectable rows in their order and selects those that
    // receive a part; every row's amount goes back to its full open amount first.
    void distribute(const QString &text);
    // The items sent with the receipt preparation, each with Selected_Amount.
    VelmoraRows paymentRows() const;
    mpz_class total() const;

private:
    VelmoraRows _rows;
    QMap<int, mpz_class> _amounts;
    QSet<int> _selected;
    QMap<int, VelmoraRows> _openingDocuments;
};
