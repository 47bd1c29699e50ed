#pragma once
// The life cycle the submission threads share with the program's other workers: created
// suspended, started once, a terminate flag, and waits that end early on termination.
//
// Waits block on a condition that Terminate signals instead of polling in short sleeps,
// so an idle thread wakes only when its own interval is up.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orlinda {

class TThread {
public:
    TThread() = default;
    // The derived class must have ended the thread (Terminate + WaitFor) before its own
    // members go; this destructor only makes sure the thread is not left running.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Resumes the thread when it is still suspended; a second call does nothing.
    void Start();
    bool Started() const { return started_; }
    // Sets the terminate flag and wakes a waiting Snooze.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits until Execute has returned (at once when the thread never started).
    void WaitFor();
    bool Finished() const { return finished_.load(); }

    // The millisecond tick of the system (32 bits, wraps after 49.7 days).
    static uint32_t Tick();
    // Whether tick a lies after tick b by the serial-number rule: ahead by less than 2^31.
    static bool TickAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

protected:
    virtual void Execute() = 0;

    // Waits until the thread is terminated, until more than timeout ms have passed (a
    // negative timeout ends at once), or, when deadline is not 0, until the tick has reached
    // deadline.
    void Snooze(int timeout, uint32_t deadline = 0);

private:
    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

} // namespace orlinda
