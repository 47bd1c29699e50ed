#pragma once
// One end of the command channel between the main program and the submission module.
//
// Each side creates and writes its own shared block and polls the other side's block:
// the thread opens the peer block once per cycle, delivers a record that is new (by its
// stamp) and whole (by its checksum) through OnReceive, and lets the block go again, so
// either process may end at any time. Send overwrites the own block. Only the latest
// record in a block counts, and each is delivered once.
//
// Stamps are compared by the serial-number rule (newer = ahead by less than 2^31), so a
// reader keeps working when the writer's 32-bit tick wraps.
#include "core/CriticalSection.h"
#include "core/MemoryStream.h"
#include "submission/channel/ChannelBlock.h"
#include "submission/channel/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orlinda {

class TSharedMemory;

class TMMFThread : public TThread {
public:
    static constexpr int kDefaultPollInterval = 1000; // ms
    static constexpr int kNoOwnBlock = 101;           // Send without the own block

    using CycleHandler = std::function<void(TMMFThread& sender)>;
    using ReceiveHandler = std::function<void(TMMFThread& sender, TMemoryStream& payload)>;

    // Created suspended: creates the own block of capacity + 12 bytes and owns it (see
    // TSharedMemory::Create), unless createNow is false (AcquireOwnBlock then does it).
    // Construction succeeds even when the block cannot be made; Send then fails.
    // The names are used as given (ChannelBlockName applies the channel tag).
    TMMFThread(const std::string& ownName, int capacity, const std::string& peerName, bool createNow = true);
    // Ends the thread, then releases the own block.
    ~TMMFThread() override;

    // 0 on success, kNoOwnBlock when there is no own block. A length beyond the capacity
    // is cut to it. Never raises; any thread may call it.
    int Send(const void* data, int length);
    int Send(const std::string& data) { return Send(data.data(), static_cast<int>(data.size())); }

    const std::string& OwnName() const { return ownName_; }
    const std::string& PeerName() const { return peerName_; }
    int Capacity() const { return capacity_; }
    bool HasOwnBlock() const;
    // Takes the own block when this side has none: false when another living process
    // owns a block of that name (OwnBlockBusy) or it cannot be made.
    bool AcquireOwnBlock();
    // Lets the own block go (the file is removed): another process may own it then.
    void ReleaseOwnBlock();
    // Another living process owns the own block's name.
    bool OwnBlockBusy() const;

    // The pause before each poll cycle. Set before Start.
    int PollInterval() const { return pollInterval_.load(); }
    void SetPollInterval(int ms) { pollInterval_.store(ms); }
    // While not listening (nobody is at the other end: no module runs) the thread sleeps
    // without polling until it is told to listen again. Listening by default.
    void SetListening(bool listening);
    bool Listening() const { return listening_.load(); }
    // When true the events run on the main thread (Synchronize); false by default, so
    // they run on the channel thread.
    bool SynchronizeEvents = false;

    uint32_t LastStamp() const { return lastStamp_.load(); }
    uint32_t LastSentStamp() const { return lastSentStamp_.load(); }
    uint32_t LastSentChecksum() const { return lastSentChecksum_.load(); }
    // Poll cycles completed so far, skips included (OnCycle does not fire on skips).
    uint64_t CycleCount() const { return cycles_.load(); }

    // Set before Start. An exception raised by a handler is swallowed.
    CycleHandler OnCycle;
    ReceiveHandler OnReceive;

protected:
    void Execute() override;

private:
    void Cycle();
    void Fire(const std::function<void()>& event);

    std::string ownName_;
    std::string peerName_;
    int capacity_;
    std::atomic<int> pollInterval_{kDefaultPollInterval};
    std::atomic<bool> listening_{true};
    std::atomic<uint32_t> lastStamp_{0};
    std::atomic<uint32_t> lastSentStamp_{0};
    std::atomic<uint32_t> lastSentChecksum_{0};
    std::atomic<uint64_t> cycles_{0};
    TMemoryStream buffer_;
    std::string scratch_;
    mutable TCriticalSection lock_{"MMFThread"};
    std::unique_ptr<TSharedMemory> own_;
};

} // namespace orlinda
