#include "platform/core/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
std::function<void(int)> &observer()
{
    static std::function<void(int)> o;
    return o;
}
} // namespace

void setProcessEndObserver(std::function<void(int)> o) { observer() = std::move(o); }

void endProcess(int exitCode)
{
    if (observer())
        observer()(exitCode);
    std::fflush(nullptr);
    // No static destructors: the call may come from deep inside nested event
    // loops and from a window handler, where tearing Qt down is not safe.
    std::_Exit(exitCode);
}

} // namespace platform
