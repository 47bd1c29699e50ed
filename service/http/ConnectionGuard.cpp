#include "http/ConnectionGuard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orlinda::service {

namespace {

using Clock = std::chrono::steady_clock;

struct TConnection {
    int anchor = -1;       // our own descriptor of the connection's socket
    std::string address;
    Clock::time_point deadline = Clock::time_point::max();
    bool shut = false;
    bool waiting = true;              // for its next request head
    Clock::time_point waitingSince;
};

// The state of the one guard of the process.
struct TGuardState {
    std::mutex lock;
    std::condition_variable wake;
    TGuardLimits limits;
    bool stopping = false;
    std::map<std::pair<std::string, int>, TConnection> connections;  // by peer address and port
    std::thread watcher;
};

std::atomic<int> guardedSocket{-1};
TGuardState* state = nullptr;

std::pair<std::string, int> PeerOf(const sockaddr_storage& peer)
{
    char text[INET6_ADDRSTRLEN] = "";
    int port = 0;
    if (peer.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(peer);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    return {text, port};
}

// Forgets the connections the server has shut down (both directions shut: POLLHUP).
// With `only`, just that address's. Called with the lock held.
void ForgetClosed(TGuardState& s, const std::string* only)
{
    std::vector<std::map<std::pair<std::string, int>, TConnection>::iterator> looked;
    std::vector<pollfd> fds;
    for (auto it = s.connections.begin(); it != s.connections.end(); ++it) {
        if (only && it->second.address != *only)
            continue;
        looked.push_back(it);
        fds.push_back({it->second.anchor, 0, 0});
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) < 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            ::close(looked[i]->second.anchor);
            s.connections.erase(looked[i]);
        }
}

// False when the address holds as many connections as it may.
bool Admit(int socket, const sockaddr_storage& peer)
{
    TGuardState& s = *state;
    const auto key = PeerOf(peer);
    std::lock_guard guard(s.lock);
    auto count = [&] {
        int n = 0;
        for (const auto& [k, c] : s.connections)
            n += c.address == key.first;
        return n;
    };
    if (count() >= s.limits.perAddress) {
        ForgetClosed(s, &key.first);
        if (count() >= s.limits.perAddress)
            return false;
    }
    const int anchor = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (anchor < 0)
        return false;
    if (const auto old = s.connections.find(key); old != s.connections.end()) {
        ::close(old->second.anchor);  // a connection from the same port again: the old one is gone
        s.connections.erase(old);
    }
    const auto now = Clock::now();
    s.connections[key] = {anchor, key.first, now + s.limits.headTime, false, true, now};
    // Connections that wait for their request head hold the server's threads: past the most
    // that may, the one waiting longest is let go, so that a thread stays free for the newest.
    int waiting = 0;
    for (const auto& [k, c] : s.connections)
        waiting += c.waiting && !c.shut;
    while (waiting > s.limits.mostWaiting) {
        TConnection* longest = nullptr;
        for (auto& [k, c] : s.connections)
            if (c.waiting && !c.shut && (!longest || c.waitingSince < longest->waitingSince))
                longest = &c;
        ::shutdown(longest->anchor, SHUT_RDWR);
        longest->shut = true;
        --waiting;
    }
    return true;
}

// The connection's next deadline (none: Clock::duration::max()), and whether it now waits
// for a request head.
void SetDeadline(const std::string& address, int port, Clock::duration after, bool waiting)
{
    if (!state)
        return;
    std::lock_guard guard(state->lock);
    const auto it = state->connections.find({address, port});
    if (it == state->connections.end())
        return;
    const auto now = Clock::now();
    it->second.deadline = after == Clock::duration::max() ? Clock::time_point::max() : now + after;
    if (waiting && !it->second.waiting)
        it->second.waitingSince = now;
    it->second.waiting = waiting;
}

void Watch(TGuardState& s)
{
    std::unique_lock guard(s.lock);
    while (!s.stopping) {
        s.wake.wait_for(guard, std::chrono::milliseconds(200));
        const auto now = Clock::now();
        for (auto& [key, c] : s.connections)
            if (!c.shut && now >= c.deadline) {
                // The server's thread sees the end of the stream and lets the connection go.
                ::shutdown(c.anchor, SHUT_RDWR);
                c.shut = true;
            }
        ForgetClosed(s, nullptr);
    }
}

} // namespace

TConnectionGuard::TConnectionGuard(int listeningSocket, const TGuardLimits& limits)
{
    state = new TGuardState;
    state->limits = limits;
    state->watcher = std::thread([] { Watch(*state); });
    guardedSocket = listeningSocket;
}

TConnectionGuard::~TConnectionGuard()
{
    guardedSocket = -1;
    {
        std::lock_guard guard(state->lock);
        state->stopping = true;
    }
    state->wake.notify_all();
    state->watcher.join();
    for (auto& [key, c] : state->connections)
        ::close(c.anchor);
    delete state;
    state = nullptr;
}

void TConnectionGuard::HeadArrived(const std::string& address, int port, bool bodyFollows)
{
    SetDeadline(address, port, bodyFollows && state ? Clock::duration(state->limits.bodyTime) : Clock::duration::max(),
                false);
}

void TConnectionGuard::BodyArrived(const std::string& address, int port)
{
    SetDeadline(address, port, Clock::duration::max(), false);
}

void TConnectionGuard::Answered(const std::string& address, int port)
{
    if (state)
        SetDeadline(address, port, Clock::duration(state->limits.keepAlive + state->limits.headTime), true);
}

int TConnectionGuard::FindListeningSocket(int port)
{
    for (int fd = 0; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && PeerOf(local).second == port)
            return fd;
    }
    return -1;
}

} // namespace orlinda::service

// The C library's accept() for everyone else; for the guarded socket, the connections the
// guard refuses are closed here and the next one is waited for.
extern "C" int accept(int fd, sockaddr* __restrict address, socklen_t* __restrict length)
{
    using namespace orlinda::service;
    for (;;) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int socket = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, 0);
        if (socket >= 0 && fd == guardedSocket.load() && state && !Admit(socket, peer)) {
            ::close(socket);
            continue;
        }
        if (socket >= 0 && address && length) {
            std::memcpy(address, &peer, std::min<size_t>(*length, peerLength));
            *length = peerLength;
        }
        return socket;
    }
}
