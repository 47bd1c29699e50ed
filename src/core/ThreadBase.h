#pragma once
// The life cycle the program's worker threads share: created suspended, started once, a
// terminate flag, waits that sleep until their time is up or something wakes them
// (termination at once, or the event the wait is for, announced with Wake), and
// synchronised calls to the user-interface thread. Waits block on a condition instead of
// polling in short sleeps, so an idle worker costs no wake-ups.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orlinda {

class TThreadBase {
public:
    // A Pause that only termination or Wake() ends.
    static constexpr int kUntilWoken = 0x7fffffff;

    TThreadBase() = default;
    // The derived class must have ended the thread (Terminate + WaitFor) before its own
    // members go; this destructor only makes sure the thread is not left running.
    virtual ~TThreadBase();
    TThreadBase(const TThreadBase&) = delete;
    TThreadBase& operator=(const TThreadBase&) = delete;

    // Starts Execute on a thread of its own; a second call does nothing.
    void Start();
    bool Started() const { return started_; }
    // Sets the flag and ends a wait in progress at once.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits until Execute has returned (at once when the thread never started). On the main
    // thread of a TQueuedMainThread the queued calls keep running meanwhile, so a worker that
    // is waiting for one can see the flag; this thread's own calls are skipped once it is
    // terminated.
    void WaitFor();
    bool Finished() const { return finished_.load(); }

protected:
    virtual void Execute() = 0;

    // Sleeps up to ms; ends early when the thread is terminated or wake() holds. wake() is
    // tested when the wait starts and whenever Wake() is called, so whoever changes what it
    // looks at calls Wake() afterwards. True when it ended because of wake().
    bool Pause(int ms, const std::function<bool()>& wake = {});
    // Tells a Pause in progress to test its condition again. Callable from any thread.
    void Wake();
    // Runs the call on the user-interface thread and waits for it (MainThread). Skipped
    // once terminated; an exception inside the call is swallowed.
    void Sync(const std::function<void()>& call);

private:
    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::mutex waitMutex_;
    std::condition_variable waitChanged_;
};

} // namespace orlinda
