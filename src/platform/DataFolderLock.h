#pragma once
// One writer at a time for a data folder. A running Orlinda marks the folder as its own
// for its whole run; orlinda-cli, before it writes into the folder, refuses while Orlinda
// runs on it and otherwise waits for any other orlinda-cli writing there. Two lock files
// inside the data folder itself, so that the folder decides whoever looks at it (another
// login, another runtime folder, a folder on a shared disk):
//   "Orlinda-run.lock"    held by the program while it runs on the folder;
//   "Orlinda-write.lock"  held by whoever writes: the program for its whole run, a tool
//                         for the length of its command.
// Both are held with flock; the kernel releases them when the holder ends, however it ends.
#include "platform/InstanceLock.h"

#include <memory>
#include <string>

namespace orlinda {

class TDataFolderLock {
public:
    explicit TDataFolderLock(const std::string& folder);

    // The program: marks the folder as in use, then takes the write lock, waiting up to
    // waitMs for a tool that is writing now. False when another program runs on the folder,
    // the tool did not finish in time, or the folder or its lock files cannot be used;
    // FailureReason says which, and nothing is held afterwards.
    bool HoldForProgram(int waitMs);
    // A tool about to write: false with the reason while the program runs on the folder,
    // when another tool kept writing for waitMs, or when the folder or its lock files cannot
    // be used, or is not there. onWait is called once when it has to wait.
    bool AcquireForTool(int waitMs, std::string& why, void (*onWait)() = nullptr);
    void Release();

    // Why the last HoldForProgram failed; empty when it did not.
    const std::string& FailureReason() const { return failure_; }
    // Whether it failed because another program runs on the folder.
    bool OtherProgramRuns() const { return otherProgram_; }

    // Whether a program runs on the folder now (false for a folder that cannot be found).
    static bool ProgramRunsOn(const std::string& folder);
    // The folder as one spelling: absolute, links resolved as far as the path exists, no
    // trailing separator; empty with why when it cannot be settled.
    static std::string CanonicalFolder(const std::string& folder, std::string& why);
    // The lock files of a folder.
    static std::string RunLockFile(const std::string& folder);
    static std::string WriteLockFile(const std::string& folder);

private:
    // Makes the two locks, creating the folder first when create says so; false with why.
    bool Settle(bool create, std::string& why);

    std::string given_;
    std::string failure_;
    bool otherProgram_ = false;
    std::unique_ptr<TInstanceLock> run_;
    std::unique_ptr<TInstanceLock> write_;
};

} // namespace orlinda
