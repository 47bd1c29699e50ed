#pragma once
// Processes of this machine, in place of the process snapshot, process creation and
// termination of the original platform: /proc, posix_spawn and kill.
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

struct TProcessInfo {
    std::string Name;  // the executable's file name (from /proc/PID/exe, else comm)
    uint32_t Pid = 0;
};

// Every live process (zombies are left out, and those that are this process's children
// are reaped on the way). False when /proc cannot be read.
bool ProcessSnapshot(std::vector<TProcessInfo>& list);

// Starts path with the given arguments (argv[0] is path) in folder (empty: the
// executable's folder), inheriting the environment. show is a hint for platforms with
// windows. The process id, or 0 when the file does not exist or cannot be started.
uint32_t StartProcess(const std::string& path, const std::vector<std::string>& args, const std::string& folder,
                      bool show);

// Ends a process: SIGTERM, then SIGKILL when it is still there after graceMs. A process
// that is already gone, and pid 0, count as success; false when it cannot be ended.
bool KillProcess(uint32_t pid, int graceMs = 2000);

// Whether a process with that id is alive (a zombie is not; this process's own ended
// children are reaped).
bool IsProcessAlive(uint32_t pid);

} // namespace orlinda
