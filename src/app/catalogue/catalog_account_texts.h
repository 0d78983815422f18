#pragma once

#include <QString>

// The texts of the article's stock panel in a language: the translation catalogue's when it
// holds the text for that language, the Portuguese text itself for Portuguese, else the panel's
// own table of the language, then its English table, then the Portuguese text. The panel keeps
// its own table so that its two field messages read right where the catalogue has no entry.
QString catalogAccountText(const QString &text, const QString &languageCode);

// The language code the panel's texts follow: the configured interface language, else the tag
// of the interface locale.
QString catalogAccountLanguage();
