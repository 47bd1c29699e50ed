#include "core/ThreadBase.h"

#include "core/MainThread.h"

#include <algorithm>
#include <chrono>

namespace orlinda {

TThreadBase::~TThreadBase()
{
    Terminate();
    WaitFor();
}

void TThreadBase::Start()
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

void TThreadBase::WaitFor()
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

void TThreadBase::Terminate()
{
    terminated_.store(true);
    Wake();
}

void TThreadBase::Wake()
{
    // Taking the lock orders the caller's change before the waiter's next test of it, so
    // the notification cannot fall between a test and the sleep.
    { std::lock_guard lock(waitMutex_); }
    waitChanged_.notify_all();
}

bool TThreadBase::Pause(int ms, const std::function<bool()>& wake)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    bool woken = false;
    std::unique_lock lock(waitMutex_);
    waitChanged_.wait_until(lock, deadline, [&] {
        if (Terminated())
            return true;
        woken = wake && wake();
        return woken;
    });
    return woken && !Terminated();
}

void TThreadBase::Sync(const std::function<void()>& call)
{
    if (Terminated())
        return;
    try {
        Synchronize([this, &call] {
            if (Terminated())
                return;
            try {
                call();
            } catch (...) {
            }
        });
    } catch (...) {
    }
}

} // namespace orlinda
