#pragma once

#include <QtGlobal>
#include <functional>

namespace platform {

// Every wait of the engine goes through here. None of them spins: each pass
// blocks in the event loop until an event or a timer arrives.

// Handles the events that are pending now, once (Application.ProcessMessages).
void processPendingEvents();

// Handles events until done() is true; done() is tested before every block.
void waitUntil(const std::function<bool()> &done);

// As waitUntil, and no block outlasts wakeAtMs(), a TimeSource time read
// before each block (-1: none). The wake-up is a timer of the wait's own, so
// done() can end the wait by the time source alone, whatever other timers'
// events the event loop holds back; it must be true once that time has passed.
void waitUntil(const std::function<bool()> &done, const std::function<qint64()> &wakeAtMs);

// Handles events (or just sleeps when pumpEvents is false) for a logical
// duration of the TimeSource. A duration of 0 or less handles the pending events once.
void waitFor(double seconds, bool pumpEvents = true);

// As waitUntil, but gives up after a logical timeout; returns whether done() became true.
bool waitUntilOrTimeout(const std::function<bool()> &done, double seconds);

} // namespace platform
