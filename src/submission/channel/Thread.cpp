#include "submission/channel/Thread.h"

#include "core/Clock.h"
#include "core/MainThread.h"

#include <algorithm>
#include <chrono>

namespace orlinda {

TThread::~TThread()
{
    Terminate();
    WaitFor();
}

void TThread::Start()
{
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            // A worker never takes the program down.
        }
        finished_.store(true);
    });
}

void TThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        terminated_.store(true);
    }
    wake_.notify_all();
}

void TThread::WaitFor()
{
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    // A thread waiting in a synchronised call needs the queued main thread pumped.
    auto* queued = dynamic_cast<TQueuedMainThread*>(CurrentMainThread());
    if (queued && queued->IsMainThread()) {
        while (!finished_.load()) {
            queued->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    thread_.join();
}

uint32_t TThread::Tick()
{
    static const TSystemClock clock;
    return clock.TickCount();
}

void TThread::Snooze(int timeout, uint32_t deadline)
{
    const uint32_t entry = Tick();
    std::unique_lock<std::mutex> lock(wakeMutex_);
    for (;;) {
        if (terminated_.load() || timeout < 0)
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
        wake_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(wait, 1)));
    }
}

} // namespace orlinda
