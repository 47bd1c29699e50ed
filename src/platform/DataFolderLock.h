#pragma once
// One writer at a time for a data folder. A running Orlinda marks the folder as its own
// for its whole run; orlinda-cli, before it writes into the folder, refuses while Orlinda
// runs on it and otherwise waits for any other orlinda-cli writing there. Two locks of
// the user's private runtime folder, named after the folder's path:
//   "Orlinda-run-<hash>"    held by the program while it runs on the folder;
//   "Orlinda-write-<hash>"  held by whoever writes: the program for its whole run, a
//                           tool for the length of its command.
// The kernel releases both when the holder ends, however it ends.
#include "platform/InstanceLock.h"

#include <string>

namespace orlinda {

class TDataFolderLock {
public:
    explicit TDataFolderLock(const std::string& folder);

    // The program: marks the folder as in use, then takes the write lock, waiting up to
    // waitMs for a tool that is writing now. False when another program runs on the folder
    // or the tool did not finish in time.
    bool HoldForProgram(int waitMs);
    // A tool about to write: false with the reason while the program runs on the folder,
    // or when another tool kept writing for waitMs. onWait is called once when it has to wait.
    bool AcquireForTool(int waitMs, std::string& why, void (*onWait)() = nullptr);
    void Release();

    // Whether a program runs on the folder now.
    static bool ProgramRunsOn(const std::string& folder);
    // The lock names of a folder: "Orlinda-run-" / "Orlinda-write-" + a hash of its path.
    static std::string RunLockName(const std::string& folder);
    static std::string WriteLockName(const std::string& folder);

private:
    TInstanceLock run_;
    TInstanceLock write_;
};

} // namespace orlinda
