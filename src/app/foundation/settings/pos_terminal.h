#pragma once

#include "settings_enum.h"

// Kind of POS terminal, which decides how tables and tickets are handled.
enum class PosTerminal { mesaZero, restaurante, restaurante2, balcao, varejo };

template <> struct SettingsEnumTraits<PosTerminal>
{
    static constexpr const char *typeName = "PosTerminal";
    static constexpr PosTerminal fallback = PosTerminal::restaurante;
    static constexpr std::array<std::pair<PosTerminal, const char *>, 5> names{{
        {PosTerminal::mesaZero, "mesaZero"},
        {PosTerminal::restaurante, "restaurante"},
        {PosTerminal::restaurante2, "restaurante2"},
        {PosTerminal::balcao, "balcao"},
        {PosTerminal::varejo, "varejo"},
    }};
};

// Reads a stored terminal name; the retired kinds "stock" and "vendedor" became mesaZero.
PosTerminal posTerminalFromName(const QString &name);
