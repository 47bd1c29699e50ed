#include "platform/DataFolderLock.h"

#include "platform/Folders.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace orlinda {

namespace {

constexpr int kStepMs = 50;
// How many times a tool looks at the run lock, 10 ms apart, before it takes it for the program's.
constexpr int kRunLooks = 5;

const char kRunFile[] = "Orlinda-run.lock";
const char kWriteFile[] = "Orlinda-write.lock";

std::string LockFileIn(const std::string& folder, const char* name)
{
    std::string why;
    const std::string canonical = TDataFolderLock::CanonicalFolder(folder, why);
    if (canonical.empty())
        return {};
    return (canonical == "/" ? canonical : canonical + "/") + name;
}

// Takes a lock, retrying for a moment while someone only looks at it. 1 taken, 0 held by
// another, -1 the lock file cannot be used (why says so).
int TakeSoon(TInstanceLock& lock, int tries, std::string& why)
{
    for (int t = 0;; ++t) {
        if (lock.TryAcquire())
            return 1;
        if (!lock.FailureReason().empty()) {
            why = "cannot use the lock file " + lock.Path() + ": " + lock.FailureReason();
            return -1;
        }
        if (t + 1 >= tries)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::string TDataFolderLock::CanonicalFolder(const std::string& folder, std::string& why)
{
    if (folder.empty()) {
        why = "no data folder given";
        return {};
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    std::filesystem::path real;
    if (!ec)
        real = std::filesystem::weakly_canonical(absolute, ec);
    if (ec || real.empty()) {
        why = "cannot tell where the data folder " + folder + " is: " + (ec ? ec.message() : std::string("no path"));
        return {};
    }
    std::string path = real.string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string TDataFolderLock::RunLockFile(const std::string& folder)
{
    return LockFileIn(folder, kRunFile);
}

std::string TDataFolderLock::WriteLockFile(const std::string& folder)
{
    return LockFileIn(folder, kWriteFile);
}

TDataFolderLock::TDataFolderLock(const std::string& folder) : given_(folder) {}

bool TDataFolderLock::Settle(bool create, std::string& why)
{
    if (run_)
        return true;
    if (!given_.empty() && create && !CreateFolderWithParents(given_)) {
        why = "cannot create the data folder " + given_ + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    const std::string canonical = CanonicalFolder(given_, why);
    if (canonical.empty())
        return false;
    if (!IsExistingFolder(canonical)) {
        why = "the folder " + given_ + (create ? " is not a folder" : " does not exist");
        return false;
    }
    run_ = std::make_unique<TInstanceLock>(TInstanceLock::TAtPath{RunLockFile(canonical)});
    write_ = std::make_unique<TInstanceLock>(TInstanceLock::TAtPath{WriteLockFile(canonical)});
    return true;
}

bool TDataFolderLock::HoldForProgram(int waitMs)
{
    failure_.clear();
    otherProgram_ = false;
    if (!Settle(true, failure_))
        return false;
    // A tool looks at the run lock for an instant: a moment's retry passes that.
    const int run = TakeSoon(*run_, 10, failure_);
    if (run <= 0) {
        if (run == 0) {
            otherProgram_ = true;
            failure_ = "another Orlinda runs on the data folder " + given_;
        }
        return false;
    }
    for (int waited = 0;; waited += kStepMs) {
        if (write_->TryAcquire())
            return true;
        if (!write_->FailureReason().empty())
            failure_ = "cannot use the lock file " + write_->Path() + ": " + write_->FailureReason();
        else if (waited >= waitMs)
            failure_ = "orlinda-cli kept writing into the data folder " + given_ + " for " +
                       std::to_string(waitMs / 1000) + " s";
        if (!failure_.empty()) {
            // Nothing is kept of a start that did not get the folder.
            run_->Release();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

bool TDataFolderLock::AcquireForTool(int waitMs, std::string& why, void (*onWait)())
{
    if (!Settle(false, why))
        return false;
    bool told = false;
    for (int waited = 0;; waited += kStepMs) {
        // The run lock free means no program runs on the folder; it is let go at once (a
        // program starting meanwhile tries it again for a moment). Another tool looks at it
        // the same way for a moment too: only a lock that stays taken is the program's.
        const int run = TakeSoon(*run_, kRunLooks, why);
        if (run < 0)
            return false;
        run_->Release();
        if (run == 0) {
            why = "Orlinda is running on this data folder: close it first, or make the change in its window";
            return false;
        }
        if (write_->TryAcquire())
            return true;
        if (!write_->FailureReason().empty()) {
            why = "cannot use the lock file " + write_->Path() + ": " + write_->FailureReason();
            return false;
        }
        if (waited >= waitMs) {
            why = "another orlinda-cli kept writing into this data folder for " + std::to_string(waitMs / 1000) +
                  " s; try again later";
            return false;
        }
        if (!told && onWait) {
            onWait();
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

void TDataFolderLock::Release()
{
    if (write_)
        write_->Release();
    if (run_)
        run_->Release();
}

bool TDataFolderLock::ProgramRunsOn(const std::string& folder)
{
    const std::string file = RunLockFile(folder);
    return !file.empty() && TInstanceLock::IsFileHeld(file);
}

} // namespace orlinda
