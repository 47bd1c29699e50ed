#include "ui/support/IdleMemoryRelease.h"

#include "platform/FreeMemory.h"

#include <QTimer>

#include <utility>

namespace orlinda {

void ReleaseFreeMemoryWhenIdle()
{
    static bool pending = false;
    if (std::exchange(pending, true))
        return;
    QTimer::singleShot(0, [] {
        pending = false;
        ReleaseFreeMemory();
    });
}

} // namespace orlinda
