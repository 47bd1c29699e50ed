#include "platform/Processes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orlinda {

namespace {

bool ReadSmallFile(const std::string& path, std::string& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > (1u << 20))
            break;
    }
    ::close(fd);
    return true;
}

// The state letter of /proc/PID/stat ('Z' for a zombie); 0 when it cannot be read.
char ProcessState(uint32_t pid)
{
    std::string stat;
    if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", stat))
        return 0;
    // "pid (comm) S ...": comm may hold spaces and parentheses, so look after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return 0;
    return stat[close + 2];
}

void ReapIfChild(uint32_t pid)
{
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
}

std::string ExecutableName(uint32_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    char target[4096];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::string comm;
    if (!ReadSmallFile(dir + "/comm", comm))
        return {};
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r'))
        comm.pop_back();
    return comm;
}

} // namespace

bool ProcessSnapshot(std::vector<TProcessInfo>& list)
{
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return false;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        if (!end || *end != '\0' || pid == 0 || pid > 0xFFFFFFFFul)
            continue;
        const uint32_t id = static_cast<uint32_t>(pid);
        const char state = ProcessState(id);
        if (state == 0)
            continue;
        if (state == 'Z' || state == 'X') {
            ReapIfChild(id);
            continue;
        }
        std::string name = ExecutableName(id);
        if (name.empty())
            continue;
        list.push_back({std::move(name), id});
    }
    ::closedir(dir);
    return true;
}

uint32_t StartProcess(const std::string& path, const std::vector<std::string>& args, const std::string& folder,
                      bool /*show*/)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return 0;
    std::string workDir = folder;
    if (workDir.empty()) {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            workDir = path.substr(0, slash + 1);
    }
    std::vector<std::string> argvText;
    argvText.push_back(path);
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    if (!workDir.empty() && posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The module starts with the default signal dispositions and mask, whatever this
    // process has set up for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || pid <= 0)
        return 0;
    return static_cast<uint32_t>(pid);
}

bool IsProcessAlive(uint32_t pid)
{
    if (pid == 0)
        return false;
    ReapIfChild(pid);
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    const char state = ProcessState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

bool KillProcess(uint32_t pid, int graceMs)
{
    try {
        if (pid == 0 || !IsProcessAlive(pid))
            return true;
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
            return errno == ESRCH;
        for (int waited = 0; waited < graceMs; waited += 20) {
            if (!IsProcessAlive(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
            return errno == ESRCH;
        for (int waited = 0; waited < 5000; waited += 20) {
            if (!IsProcessAlive(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace orlinda
