#pragma once

#include "foundation/settings/pos_terminal.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

// Builds the point of sale shown inside the embedded POS screen. The classic POS installs
// its own factory at start-up; with none installed, create answers nullptr.
class PosWorkspaceFactory
{
public:
    using ExitCallback = std::function<void()>;
    using ConfigureCallback = std::function<QCoro::Task<>()>;
    using Factory = std::function<QWidget *(GlobalData, PosTerminal, ExitCallback, ConfigureCallback)>;

    static void install(Factory factory);
    static QWidget *create(GlobalData data, PosTerminal terminal, ExitCallback onExit, ConfigureCallback onConfigure);
};
