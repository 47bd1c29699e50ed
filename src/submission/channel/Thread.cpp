#include "submission/channel/Thread.h"

#include "core/Clock.h"

#include <algorithm>
#include <climits>

namespace orlinda {

uint32_t TThread::Tick()
{
    static const TSystemClock clock;
    return clock.TickCount();
}

void TThread::Snooze(int timeout, uint32_t deadline)
{
    const uint32_t entry = Tick();
    for (;;) {
        if (Terminated() || timeout < 0)
            return;
        const uint32_t now = Tick();
        const uint32_t elapsed = now - entry;
        if (elapsed > static_cast<uint32_t>(timeout))
            return;
        if (deadline != 0 && !TickAfter(deadline, now))
            return;
        int64_t wait = static_cast<int64_t>(timeout) - elapsed + 1;
        if (deadline != 0)
            wait = std::min<int64_t>(wait, static_cast<int32_t>(deadline - now));
        Pause(static_cast<int>(std::clamp<int64_t>(wait, 1, INT_MAX)));
    }
}

} // namespace orlinda
