#pragma once

#include <mutex>

namespace platform {

// A lock its owning thread may take again while it holds it (a critical section).
using RecursiveLock = std::recursive_mutex;

} // namespace platform
