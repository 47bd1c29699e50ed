#include "support/LoopbackPeers.h"

#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orlinda::test {

namespace {

bool ConnectOnce(const std::string& host, int port)
{
    bool v6 = host.find(':') != std::string::npos;
    int s = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    bool ok;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
        ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    close(s);
    return ok;
}

} // namespace

int ListenOnLoopback(bool v6, int port)
{
    int s = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int rc;
    if (v6) {
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        rc = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || listen(s, 64) != 0) {
        close(s);
        return -1;
    }
    return s;
}

int BoundPort(int s)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

int FreePort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        int s = ListenOnLoopback(false, 0);
        if (s < 0)
            continue;
        int port = BoundPort(s);
        close(s);
        // The same port must be free on ::1 too, for servers that listen on both.
        if (HaveIPv6Loopback()) {
            int s6 = ListenOnLoopback(true, port);
            if (s6 < 0)
                continue;
            close(s6);
        }
        return port;
    }
    throw std::runtime_error("no free port");
}

bool HaveIPv6Loopback()
{
    static int have = -1;
    if (have < 0) {
        int s = ListenOnLoopback(true, 0);
        have = s >= 0;
        if (s >= 0)
            close(s);
    }
    return have == 1;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WaitForPort(const std::string& host, int port, int timeoutMs)
{
    return WaitUntil([&] { return ConnectOnce(host, port); }, timeoutMs);
}

bool WaitForPort(int port, int timeoutMs)
{
    return WaitForPort("127.0.0.1", port, timeoutMs);
}

void RunCommand(const std::string& command)
{
    std::string full = command + " 2>&1";
    FILE* p = popen(full.c_str(), "r");
    if (!p)
        throw std::runtime_error("cannot run: " + command);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        output.append(buffer, n);
    int rc = pclose(p);
    if (rc != 0)
        throw std::runtime_error("command failed: " + command + "\n" + output);
}

// ---------------------------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::string& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
}

Process::~Process()
{
    Stop();
}

bool Process::Running()
{
    if (pid_ <= 0)
        return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void Process::Stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// ---------------------------------------------------------------------------------------

TestCA::TestCA(const std::string& folder)
{
    CAFile = folder + "/ca.pem";
    CertFile = folder + "/server.pem";
    KeyFile = folder + "/server.key";
    std::string ext = folder + "/server.ext";
    WriteFile(ext,
              "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
              "basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature\n"
              "extendedKeyUsage=serverAuth\n");
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    RunCommand("openssl req -x509 " + ec + " -keyout '" + folder + "/ca.key' -out '" + CAFile +
               "' -days 3 -subj '/CN=Orlinda Test Authority' -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign");
    RunCommand("openssl req " + ec + " -keyout '" + KeyFile + "' -out '" + folder + "/server.csr' -subj '/CN=localhost'");
    RunCommand("openssl x509 -req -in '" + folder + "/server.csr' -CA '" + CAFile + "' -CAkey '" + folder +
               "/ca.key' -CAcreateserial -out '" + CertFile + "' -days 3 -extfile '" + ext + "'");
}

} // namespace orlinda::test
