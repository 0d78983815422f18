/*
 * Holds one listener for the whole process and passes each body given to sent() on to it at once.
 */
#include "foundation/service/vl_request_watch.h"

namespace {
VlRequestWatch::Listener &listener()
{
    static VlRequestWatch::Listener instance;
    return instance;
}
} // namespace

void VlRequestWatch::listen(Listener l)
{
    listener() = std::move(l);
}

void VlRequestWatch::sent(const QByteArray &body, bool write)
{
    if (const Listener &l = listener())
        l(body, write);
}
