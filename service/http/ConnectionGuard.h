#pragma once
// Who may hold the server's connections, and for how long before a request arrives.
//
// The HTTP library gives each connection a thread of its own until it is closed, so a
// client that opens many connections, or sends its request a byte a second, could keep
// every thread busy. The guard admits at most `perAddress` connections from one address
// (more are closed as soon as they are accepted) and closes a connection whose request
// head is not complete `headTime` after it was opened or after its previous answer, or
// whose body is not in `bodyTime` after its head. When more than `mostWaiting` connections
// wait for their request head at once, the one waiting longest is closed: threads stay free
// for new clients however many addresses a slow client has.
//
// cpp-httplib has no hook for accepted connections: the program's own accept() stands in
// front of the C library's for the listening socket being guarded (and passes every other
// call through). Each admitted connection gets a second descriptor of its own here, so a
// connection is only ever shut down while it is still the one admitted, never a later one
// that reuses its number; it is forgotten once the server has shut it down itself.
#include <chrono>
#include <string>

namespace orlinda::service {

struct TGuardLimits {
    int perAddress = 16;
    int mostWaiting = 32;  // connections waiting for their request head at once, from all addresses
    std::chrono::milliseconds headTime{5000};
    std::chrono::milliseconds bodyTime{30000};
    std::chrono::milliseconds keepAlive{5000};  // the server's own wait for the next request
};

class TConnectionGuard {
public:
    // Guards the connections accepted on the listening socket (one at a time in a process).
    TConnectionGuard(int listeningSocket, const TGuardLimits& limits);
    ~TConnectionGuard();
    TConnectionGuard(const TConnectionGuard&) = delete;
    TConnectionGuard& operator=(const TConnectionGuard&) = delete;

    // The connection from address:port has sent its request head; bodyFollows: its body is
    // still to come.
    static void HeadArrived(const std::string& address, int port, bool bodyFollows);
    // Its body has been read; the answer is being made.
    static void BodyArrived(const std::string& address, int port);
    // Its answer has been sent; the next request head is due.
    static void Answered(const std::string& address, int port);

    // The listening socket of the address the server is bound to, or -1.
    static int FindListeningSocket(int port);
};

} // namespace orlinda::service
