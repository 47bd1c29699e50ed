#include "submission/channel/MMFThread.h"

#include "core/MainThread.h"
#include "platform/SharedMemory.h"

#include <mutex>

namespace orlinda {

TMMFThread::TMMFThread(const std::string& ownName, int capacity, const std::string& peerName, bool createNow)
    : ownName_(ownName), peerName_(peerName), capacity_(capacity < 0 ? 0 : capacity),
      buffer_(capacity_, capacity_, 0)
{
    scratch_.reserve(static_cast<size_t>(capacity_));
    if (createNow)
        AcquireOwnBlock();
}

bool TMMFThread::HasOwnBlock() const
{
    std::lock_guard<TCriticalSection> guard(lock_);
    return own_ != nullptr;
}

bool TMMFThread::AcquireOwnBlock()
{
    std::lock_guard<TCriticalSection> guard(lock_);
    if (own_)
        return true;
    try {
        own_ = TSharedMemory::Create(ownName_, static_cast<size_t>(capacity_) + kChannelHeaderSize);
    } catch (...) {
        own_.reset();
    }
    if (own_) {
        lastSentStamp_.store(0);
        lastSentChecksum_.store(0);
    }
    return own_ != nullptr;
}

void TMMFThread::ReleaseOwnBlock()
{
    std::lock_guard<TCriticalSection> guard(lock_);
    own_.reset();
}

bool TMMFThread::OwnBlockBusy() const
{
    return !HasOwnBlock() && TSharedMemory::IsOwned(ownName_);
}

TMMFThread::~TMMFThread()
{
    Terminate();
    WaitFor();
    own_.reset();
}

int TMMFThread::Send(const void* data, int length)
{
    std::lock_guard<TCriticalSection> guard(lock_);
    if (!own_)
        return kNoOwnBlock;
    // Each record gets a stamp newer than the one before, even within one tick of the
    // clock, so a reader never takes a rewrite for the record it already has.
    uint32_t stamp = Tick();
    const uint32_t last = lastSentStamp_.load();
    if (last != 0 && !StampIsNewer(stamp, last))
        stamp = last + 1;
    if (stamp == 0)
        stamp = 1; // 0 would read as "nothing written yet"
    const TChannelHeader h = WriteChannelRecord(own_->Data(), capacity_, data, length, stamp);
    lastSentStamp_.store(h.Stamp);
    lastSentChecksum_.store(h.Checksum);
    return 0;
}

void TMMFThread::Fire(const std::function<void()>& event)
{
    try {
        if (SynchronizeEvents)
            Synchronize(event);
        else
            event();
    } catch (...) {
        // A handler's trouble never stops the polling.
    }
}

void TMMFThread::Execute()
{
    while (!Terminated()) {
        try {
            Cycle();
        } catch (...) {
        }
        ++cycles_;
    }
}

void TMMFThread::SetListening(bool listening)
{
    listening_.store(listening);
    Wake();
}

void TMMFThread::Cycle()
{
    if (!listening_.load())
        Pause(kUntilWoken, [this] { return listening_.load(); });
    Snooze(PollInterval(), 0);
    if (Terminated())
        return;
    std::unique_ptr<TSharedMemory> peer =
        TSharedMemory::Open(peerName_, static_cast<size_t>(capacity_) + kChannelHeaderSize);
    if (peer) {
        uint32_t last = lastStamp_.load();
        const TChannelRead read = ReadChannelRecord(peer->Data(), capacity_, last, scratch_);
        peer.reset(); // the peer block is never held between cycles
        if (read != TChannelRead::Delivered)
            return;
        lastStamp_.store(last);
        buffer_.Clear();
        buffer_.Write(scratch_);
        buffer_.SetPosition(0);
        if (OnReceive)
            Fire([this] { OnReceive(*this, buffer_); });
    }
    if (OnCycle)
        Fire([this] { OnCycle(*this); });
}

} // namespace orlinda
