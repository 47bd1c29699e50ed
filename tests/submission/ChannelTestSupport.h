#pragma once
// A reader end of the channel for tests: polls a peer block quickly and keeps what it got.
#include "submission/channel/MMFThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orlinda::test {

// A block name no other test (nor another checkout's tests) uses.
inline std::string UniqueBlockName(const std::string& what)
{
    static std::atomic<int> counter{0};
    return "OrlindaTest " + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Waits until done() holds, pumping nothing; false after the generous limit.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ChannelReader {
public:
    ChannelReader(const std::string& ownName, const std::string& peerName, int pollMs = 10)
        : thread(ownName, kChannelCapacity, peerName)
    {
        thread.SetPollInterval(pollMs);
        thread.OnCycle = [](TMMFThread&) {};
        thread.OnReceive = [this](TMMFThread&, TMemoryStream& payload) {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(payload.DataString());
        };
    }

    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
    // Lets the thread run a few whole cycles more.
    void LetCyclesPass(int n = 3)
    {
        const uint64_t target = thread.CycleCount() + static_cast<uint64_t>(n);
        WaitUntil([&] { return thread.CycleCount() >= target; });
    }

    TMMFThread thread;

private:
    std::mutex mutex;
    std::vector<std::string> received;
};

} // namespace orlinda::test
