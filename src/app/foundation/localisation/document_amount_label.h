#pragma once

#include <QString>
#include <optional>

// The label of an amount column ("Sem IVA", "Débito", "Total"...): the French tax terms (HT,
// TVA, TTC) in French, else the catalogue's translation. Without a code, the interface language.
// Shared by the workspace's result tables, the fiscal view and the document form.
QString documentAmountLabel(const QString &text, const std::optional<QString> &languageCode = std::nullopt);
