/*
 * Starts a panel's coroutine without waiting for it and shows an escaped exception through the
 * loader, if that still exists.
 */
#include "workspace/ui/vl_module_panel.h"

#include "foundation/localisation/velmora_error_text.h"
#include "workspace/vl_list_loader.h"

void vlRunPanelFlow(QPointer<VlListLoader> loader, QCoro::Task<> task)
{
    // Both values are parameters, not captures: the coroutine frame keeps them after this
    // temporary lambda is gone.
    [](QPointer<VlListLoader> l, QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            if (l)
                l->setErrorText(VelmoraErrorText::forDisplay(std::current_exception()));
        }
    }(std::move(loader), std::move(task));
}
