#include "platform/DataFolderLock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace orlinda {

namespace {

// The folder as one spelling: absolute, without a trailing separator, so that "dir" and
// "/home/u/dir/" name the same locks.
std::string Canonical(const std::string& folder)
{
    std::string path = folder;
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Hash(const std::string& folder)
{
    // FNV-1a, 64 bits: enough to tell the user's folders apart.
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : Canonical(folder)) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

constexpr int kStepMs = 50;
// How many times a tool looks at the run lock, 10 ms apart, before it takes it for the program's.
constexpr int kRunLooks = 5;

} // namespace

std::string TDataFolderLock::RunLockName(const std::string& folder)
{
    return "Orlinda-run-" + Hash(folder);
}

std::string TDataFolderLock::WriteLockName(const std::string& folder)
{
    return "Orlinda-write-" + Hash(folder);
}

TDataFolderLock::TDataFolderLock(const std::string& folder) : run_(RunLockName(folder)), write_(WriteLockName(folder)) {}

bool TDataFolderLock::HoldForProgram(int waitMs)
{
    // A tool looks at the run lock for an instant: a moment's retry passes that.
    for (int tries = 0; !run_.TryAcquire(); ++tries) {
        if (tries >= 10)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs / 5));
    }
    for (int waited = 0;; waited += kStepMs) {
        if (write_.TryAcquire())
            return true;
        if (waited >= waitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

bool TDataFolderLock::AcquireForTool(int waitMs, std::string& why, void (*onWait)())
{
    bool told = false;
    for (int waited = 0;; waited += kStepMs) {
        // The run lock free means no program runs on the folder; it is let go at once (a
        // program starting meanwhile tries it again for a moment). Another tool looks at it
        // the same way for a moment too: only a lock that stays taken is the program's.
        bool free = false;
        for (int look = 0; look < kRunLooks && !free; ++look) {
            free = run_.TryAcquire();
            if (free)
                run_.Release();
            else if (look + 1 < kRunLooks)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!free) {
            why = "Orlinda is running on this data folder: close it first, or make the change in its window";
            return false;
        }
        if (write_.TryAcquire())
            return true;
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
    write_.Release();
    run_.Release();
}

bool TDataFolderLock::ProgramRunsOn(const std::string& folder)
{
    return TInstanceLock::IsHeld(RunLockName(folder));
}

} // namespace orlinda
