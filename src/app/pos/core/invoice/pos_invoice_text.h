#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// Text rules shared by the invoice model and its builder.
namespace PosInvoiceText {

// The lines of a company header written in HTML: breaks at <br> and </p>, other tags
// as spaces, the common entities decoded, white space collapsed, blank lines dropped.
QStringList htmlToLines(const QString &html);
// Only the characters 0-9.
QString digits(const QString &text);
// Lower case; every run of characters other than a-z and 0-9 becomes one space; trimmed.
QString normalizeKey(const QString &text);
// The first entry that is present and not blank, trimmed; empty when none.
QString firstNonEmpty(std::initializer_list<std::optional<QString>> values);
// Every "_" as a space, then trimmed.
QString clean(const QString &text);

} // namespace PosInvoiceText
