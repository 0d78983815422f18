#pragma once

#include <QString>
#include <optional>

// The label of a document's amount column ("Sem IVA", "Débito", "Total"...). A document's amounts
// have Portuguese sources of their own, so that a French reader sees them in the tax terms (HT,
// TVA, TTC) while the same Portuguese words elsewhere (an account's debit, a line's total) keep
// their own translation. Without a code, the interface language. Shared by the workspace's result
// tables, the fiscal view and the document form.
QString documentAmountLabel(const QString &text, const std::optional<QString> &languageCode = std::nullopt);
// The source a document's amount is labelled by (the text itself when it is no amount).
QString documentAmountSource(const QString &text);
