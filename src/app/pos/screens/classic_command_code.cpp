/*
 * Judges the typed characters without converting them to a number, so leading zeros stay in the
 * code returned.
 */
#include "classic_command_code.h"

std::optional<QString> classicCommandCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 6)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return trimmed;
}
