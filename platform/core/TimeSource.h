#pragma once

#include <QtGlobal>

namespace platform {

// The one clock behind every engine duration. Durations are given in logical
// milliseconds (what the program's formulas compute); tests may run the clock
// faster, the program never does.
class TimeSource {
public:
    // Logical milliseconds since the first use of the clock (monotonic).
    static qint64 nowMs();
    // How many logical milliseconds pass in one real millisecond (1 in the program).
    static double speed();
    static void setSpeed(double factor);
    // Real milliseconds a timer must run for a logical duration (at least 1 when positive).
    static int realMs(qint64 logicalMs);
    // Logical milliseconds that pass in a real duration (rounded up).
    static qint64 logicalMs(qint64 realMs);
};

} // namespace platform
