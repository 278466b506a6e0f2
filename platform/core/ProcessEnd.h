#pragma once

#include <functional>

namespace platform {

// The one way the installer ends its process with an exit code of its own
// choosing (the Close button, a confirmed abort). Output is flushed first;
// the process then ends at once, from whatever wait it was called in.
[[noreturn]] void endProcess(int exitCode);

// Called with the exit code just before the process ends (tests record it
// in a child process; the program sets nothing).
void setProcessEndObserver(std::function<void(int)> observer);

} // namespace platform
