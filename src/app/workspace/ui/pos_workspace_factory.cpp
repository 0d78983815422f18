/*
 * Keeps one process-wide factory in a function-local static: install replaces it, so a later call
 * takes over from an earlier one, and create passes its arguments on to it.
 */
#include "pos_workspace_factory.h"

namespace {
PosWorkspaceFactory::Factory &installed()
{
    static PosWorkspaceFactory::Factory factory;
    return factory;
}
} // namespace

void PosWorkspaceFactory::install(Factory factory)
{
    installed() = std::move(factory);
}

QWidget *PosWorkspaceFactory::create(GlobalData data, PosTerminal terminal, ExitCallback onExit,
                                     ConfigureCallback onConfigure)
{
    if (installed())
        return installed()(std::move(data), terminal, std::move(onExit), std::move(onConfigure));
    return nullptr;
}
