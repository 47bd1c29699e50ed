#pragma once
#include <memory>
#include <string>

namespace orlinda {

// A doorbell between processes of the same user: the listener owns a Unix datagram socket
// in the user's private runtime folder (beside the lock files, named by the same rule,
// TInstanceLock::RuntimeFilePath(name, ".wake")), and anyone of the user may ring it with
// one byte. The bytes carry nothing: a ring only says "look now", so a listener sleeps
// until something is there instead of looking again and again. Rings that arrive while
// the socket's queue is full are dropped (one waiting ring says the same).
class TWakeChannel {
public:
    ~TWakeChannel();
    TWakeChannel(const TWakeChannel&) = delete;
    TWakeChannel& operator=(const TWakeChannel&) = delete;

    // Binds the socket of that name, replacing a socket file a dead listener left behind
    // (call it only while holding the lock that makes this process the one listener).
    // Null when there is no private folder, the path is too long for a socket, or
    // something other than a socket sits at the path.
    static std::unique_ptr<TWakeChannel> Listen(const std::string& name);
    // Rings the listener of that name without waiting; false when there is none.
    static bool Ring(const std::string& name);
    // The socket's file: TInstanceLock::RuntimeFilePath(name, ".wake").
    static std::string SocketPath(const std::string& name);

    // The socket's descriptor, readable while a ring waits (for select, poll or a
    // notifier of an event loop). Non-blocking, closed on exec.
    int Handle() const { return fd_; }
    // Takes every waiting ring; returns how many there were.
    int Drain();

private:
    TWakeChannel() = default;

    std::string path_;
    int fd_ = -1;
};

} // namespace orlinda
