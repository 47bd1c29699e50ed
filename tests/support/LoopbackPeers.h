#pragma once
// What the tests that run real peers on loopback share: free ports, waiting for a peer to
// listen, shell commands, programs in the background and a test certificate authority.
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orlinda::test {

// A TCP port that was free on 127.0.0.1 (and ::1, where the machine has it) a moment ago.
int FreePort();
bool HaveIPv6Loopback();
// A listening socket on 127.0.0.1 or ::1 (port 0: any free one); -1 when it cannot listen.
int ListenOnLoopback(bool v6, int port);
// The port a socket is bound to.
int BoundPort(int fd);
// Polls the condition every 20 ms; true when it held within timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
// True once a connection to host:port succeeds within timeoutMs.
bool WaitForPort(const std::string& host, int port, int timeoutMs);
// The same on 127.0.0.1.
bool WaitForPort(int port, int timeoutMs);
// Runs a shell command; throws with its output when it fails.
void RunCommand(const std::string& command);

// A program running in the background, its output in a log file; stopped with SIGTERM
// (then SIGKILL) by Stop or the destructor.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& logFile);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Running();
    void Stop();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A certificate authority and a server certificate it signed for "localhost",
// 127.0.0.1 and ::1 (EC keys, made with the openssl command).
class TestCA {
public:
    explicit TestCA(const std::string& folder);
    std::string CAFile, CertFile, KeyFile;
};

} // namespace orlinda::test
