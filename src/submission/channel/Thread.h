#pragma once
// The submission threads: the program's worker life cycle (TThreadBase) with the system's
// millisecond tick, so that their waits can also end at a tick deadline.
#include "core/ThreadBase.h"

#include <cstdint>

namespace orlinda {

class TThread : public TThreadBase {
public:
    // The millisecond tick of the system (32 bits, wraps after 49.7 days).
    static uint32_t Tick();
    // Whether tick a lies after tick b by the serial-number rule: ahead by less than 2^31.
    static bool TickAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

protected:
    // Waits until the thread is terminated, until more than timeout ms have passed (a
    // negative timeout ends at once), or, when deadline is not 0, until the tick has reached
    // deadline.
    void Snooze(int timeout, uint32_t deadline = 0);
};

} // namespace orlinda
