#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"
#include "workspace/vl_record_forms.h"

#include <QCoroTask>
#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gmpxx.h>
#include <optional>

// The pure rules of the commercial-document form: its field keys and first values, the server
// aliases, the lines embedded in a header row or read from the server, the local totals, the
// reading of amounts and the checks of dates, times and decimals. Amounts are exact rationals
// (GMP), written with two decimals and a decimal comma.
namespace VlDocumentValues {

// The form's 107 field keys, in the order every save and command sends them.
const QStringList &fieldKeys();
// The 13 keys of a line as the line editor and a header row hold them.
const QStringList &lineKeys();

// `_serverValue`: the first non-blank value, trimmed, among the key's aliases and then the key.
QString serverValue(const VlRow &row, const QString &key);
// `_value`: the first text of a field when the form opens.
QString initialValue(const VlRow &row, const QString &key, bool isNew, QDate today);

// `_extractLines`: lines embedded in a header row (`Referencia_1`, `Quantidade.2`, ...), else
// the row itself as one line when it names one, else none.
VlRows extractLines(const VlRow &row);
// The numbered lines of a header row alone (`Referencia_1`, ...): none for a row that merely
// names one line.
VlRows embeddedLines(const VlRow &row);
// `_normaliseServerLine`: one Document.Line.Query row on the form's line keys.
VlRow normaliseServerLine(const VlRow &row);

// `_number`: blanks removed, a comma read as the decimal mark; with both marks "." groups
// ("1.234,56" is 1234.56); 0 when the text is not a number.
mpq_class number(const QString &text);
// Two decimals and a decimal comma, halves away from zero ("22,14").
QString money(const mpq_class &value);

// The local totals of lines: each line's Total_Linha rewritten; the sums of the unrounded nets
// and taxes.
struct Totals
{
    mpq_class net;
    mpq_class tax;
};
Totals recalculate(VlRows &lines);

// A flag of the server: "1" or "true" in any case.
bool flag(const QString &text);

// `_documentDecimalError`: the translated message, null when valid.
std::optional<QString> decimalError(const QString &value, int decimals, int integerDigits, bool required = false,
                                    bool nonZero = false, bool percentage = false);
// The same message as its Portuguese source with the values put in, untranslated: what a thrown
// failure carries, since the error-text rules translate it where it is shown.
std::optional<QString> decimalErrorSource(const QString &value, int decimals, int integerDigits, bool required = false,
                                          bool nonZero = false, bool percentage = false);
// `_documentDateError` and `_documentTimeError`: translated messages, null when valid.
std::optional<QString> dateError(const QString &text, bool required);
std::optional<QString> timeError(const QString &text);
// The first date among "yyyy-MM-dd", "dd/MM/yyyy" and "dd / MM / yyyy" that reads the text
// strictly (the date picker's start).
std::optional<QDate> pickerDate(const QString &text);
// Hour and minute for the time picker: unreadable parts come from `now`.
QPair<int, int> pickerTime(const QString &text, const QTime &now);

// `_documentNumber`: an amount for display in the interface's number format; a text that is
// not a number as given; "—" when empty.
QString displayNumber(const QString &text, int decimals);

// A number field's text as an editable field shows it: a number as the server or the user left
// it (digits and one point or comma, no grouping) written in the interface language's form with
// the decimals it carries and at least `minDecimals`; any other text as it is.
QString editNumber(const QString &stored, int minDecimals);
// What the user typed in a number field, read in the interface language's form (its grouping,
// its decimal mark; the other mark is taken as a decimal mark when it cannot be a grouping):
// the number without grouping, with a decimal comma in a language that writes one and a point
// otherwise ("1 234,5" in French and "1.234,5" in Spanish give "1234,5", "1,234.5" in English
// "1234.5"). A text that does not read as a number comes back as it was typed, for the checks
// to refuse.
QString typedNumber(const QString &typed);

// `_parseLookup`: rows to code and description pairs, the first row of each code kept.
QList<VlLookupValue> parseLookup(const VlRows &rows, const QStringList &codeKeys, const QStringList &descriptionKeys);
// `_withCurrent`: choices without blank or repeated codes, the current code added when absent.
QList<VlLookupValue> withCurrent(const QList<VlLookupValue> &choices, const QString &current);

// `_plainHeaderText`: the company header's HTML as plain lines.
QString plainHeaderText(const std::optional<QString> &html);

// The customer addresses' map table entry of one Entity.Address.Query row: code and address,
// or nothing when the row lacks a code or a street.
std::optional<QPair<QString, QString>> addressMapEntry(const VlRow &row);

// The context's overdue debt written for the header ("12,50"), 0 for an unreadable amount.
QString contextDebt(const QString &text);

// `customerDocumentToday`: the document date (today) and due date (today plus the customer's
// payment days) of a customer, "yyyy-MM-dd"; errors are VelmoraException SERVICE_ERROR.
[[nodiscard]] QCoro::Task<QPair<QString, QString>> customerDocumentToday(QString entity, VlFormExecute execute);

} // namespace VlDocumentValues
