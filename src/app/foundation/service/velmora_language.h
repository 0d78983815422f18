#pragma once

#include <QString>
#include <optional>

// The two language rules the service client borrows from the localisation layer.
namespace VelmoraLanguage {
// Interface language code for a server access language ("PT" -> "pt-PT").
QString uiCodeForAccessLanguage(const QString &accessLanguage);
// The interface language the user configured, if any.
std::optional<QString> configuredCode();
} // namespace VelmoraLanguage
