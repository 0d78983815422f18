/*
 * Keeps one print factory for the whole process, empty until setFactory stores one; a later call
 * replaces it.
 */
#include "workspace/workspace_printer.h"

namespace {
WorkspacePrinter::Factory &slot()
{
    static WorkspacePrinter::Factory factory;
    return factory;
}
} // namespace

void WorkspacePrinter::setFactory(Factory factory)
{
    slot() = std::move(factory);
}

WorkspacePrinter::Factory WorkspacePrinter::factory()
{
    return slot();
}
