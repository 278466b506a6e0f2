#pragma once

#include "platform/core/TimeSource.h"

namespace testsupport {

// Runs the engine's clock faster for the lifetime of the object.
class FastClock {
public:
    explicit FastClock(double factor = 50.0) : m_before(platform::TimeSource::speed())
    {
        platform::TimeSource::setSpeed(factor);
    }
    ~FastClock() { platform::TimeSource::setSpeed(m_before); }
    FastClock(const FastClock &) = delete;
    FastClock &operator=(const FastClock &) = delete;

private:
    double m_before;
};

} // namespace testsupport
