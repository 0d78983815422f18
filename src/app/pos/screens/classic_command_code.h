#pragma once

#include <QString>
#include <optional>

// A command-card number as typed: the trimmed text when it is 1 to 6 digits 0-9, else nothing.
// Shared by the ticket controller, the sales screen and the table selector.
std::optional<QString> classicCommandCode(const QString &text);
