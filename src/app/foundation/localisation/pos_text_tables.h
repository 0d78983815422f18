#pragma once

#include <span>

// Built-in POS texts of one language, written over its base table (see PosText).
struct PosTextEntry
{
    const char16_t *key;
    const char16_t *text;
};

struct PosTextLanguage
{
    std::span<const PosTextEntry> login;
    std::span<const PosTextEntry> ui;
    std::span<const PosTextEntry> config;
    // Language names keyed by legacy code ("pt-pt", "es-ga", "en-uk"...).
    std::span<const PosTextEntry> localeLabels;
};

namespace PosTextTables {
const PosTextLanguage &pt();
const PosTextLanguage &ptBr();
const PosTextLanguage &es();
const PosTextLanguage &ca();
const PosTextLanguage &gl();
const PosTextLanguage &eu();
const PosTextLanguage &fr();
const PosTextLanguage &it();
const PosTextLanguage &en();
const PosTextLanguage &de();
const PosTextLanguage &ga();
const PosTextLanguage &nl();
} // namespace PosTextTables
