// The single-instance lock and the shared block: both in the user's private runtime folder,
// named by one rule; a lock file that cannot be used says why instead of passing for a
// running instance.
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/PrivateFiles.h"
#include "platform/SharedMemory.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

// Points XDG_RUNTIME_DIR at a fresh private folder for the life of the object.
struct PrivateRuntime {
    PrivateRuntime()
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old, had_ = true;
        ::chmod(dir.Path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    ~PrivateRuntime()
    {
        if (had_)
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    TempDir dir;
    std::string old_;
    bool had_ = false;
};

std::string Name(const char* base)
{
    return std::string(base) + "-test-" + std::to_string(::getpid());
}

} // namespace

TEST(InstanceLock, TheLockAndTheBlockShareTheRuntimeFolder)
{
    PrivateRuntime runtime;
    const std::string uid = std::to_string(::getuid());
    EXPECT_EQ(TInstanceLock::LockFilePath("Orlinda"), runtime.dir.Path() + "/Orlinda-" + uid + ".lock");
    EXPECT_EQ(TSharedMemory::SystemName("Orlinda_Mapping"), runtime.dir.Path() + "/Orlinda_Mapping-" + uid + ".shm");

    auto block = TSharedMemory::Create(Name("Block"), 256);
    ASSERT_TRUE(block);
    struct stat st {};
    ASSERT_EQ(::stat(TSharedMemory::SystemName(Name("Block")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto opened = TSharedMemory::Open(Name("Block"), 256);
    ASSERT_TRUE(opened);
    block->Data()[0] = 42;
    EXPECT_EQ(opened->Data()[0], 42);
    block.reset();
    EXPECT_FALSE(TSharedMemory::Exists(Name("Block")));
}

TEST(InstanceLock, ALockFileThatCannotBeUsedSaysWhy)
{
    PrivateRuntime runtime;
    const std::string name = Name("Orlinda");
    const std::string path = TInstanceLock::LockFilePath(name);
    struct Case { const char* what; std::function<void()> plant; const char* why; };
    const Case cases[] = {
        {"folder", [&] { ::mkdir(path.c_str(), 0700); }, "it is a folder"},
        {"link", [&] { ::symlink((runtime.dir.Path() + "/elsewhere").c_str(), path.c_str()); }, "symbolic link"},
        {"pipe", [&] { ::mkfifo(path.c_str(), 0600); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        c.plant();
        TInstanceLock lock(name);
        EXPECT_FALSE(lock.TryAcquire()) << c.what;
        EXPECT_NE(lock.FailureReason().find(c.why), std::string::npos) << c.what << ": " << lock.FailureReason();
        ::rmdir(path.c_str());
        ::unlink(path.c_str());
    }
    // Held by another: no failure, only busy.
    TInstanceLock first(name), second(name);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(second.FailureReason().empty());
    first.Release();
    ::unlink(path.c_str());
}

TEST(InstanceLock, ALockFileOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    PrivateRuntime runtime;
    const std::string path = TInstanceLock::LockFilePath(Name("Orlinda"));
    WriteFile(path, "");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    TInstanceLock lock(Name("Orlinda"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_NE(lock.FailureReason().find("another user"), std::string::npos) << lock.FailureReason();
}

TEST(InstanceLock, WithoutARuntimeFolderNothingGoesToTheSharedTemporaryFolder)
{
    TempDir home;
    const char* saved[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"};
    std::vector<std::pair<std::string, std::string>> old;
    for (const char* v : saved)
        if (const char* value = std::getenv(v))
            old.emplace_back(v, value);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", home.Path().c_str(), 1);
    const std::string lock = TInstanceLock::LockFilePath("Orlinda");
    const std::string block = TSharedMemory::SystemName("Orlinda_Mapping");
    for (const char* v : saved)
        ::unsetenv(v);
    for (const auto& [k, v] : old)
        ::setenv(k.c_str(), v.c_str(), 1);
    EXPECT_EQ(lock.rfind(home.Path() + "/.cache/orlinda/", 0), 0u) << lock;
    EXPECT_EQ(block.rfind(home.Path() + "/.cache/orlinda/", 0), 0u) << block;
}

TEST(InstanceLock, ALockFileAtAPathIsLookedAtWithoutBeingMade)
{
    TempDir folder;
    const std::string path = folder.File("Orlinda-run.lock");
    EXPECT_FALSE(TInstanceLock::IsFileHeld(path));
    EXPECT_FALSE(IsExistingFile(path)) << "looking makes no file";
    TInstanceLock first(TInstanceLock::TAtPath{path}), second(TInstanceLock::TAtPath{path});
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(TInstanceLock::IsFileHeld(path));
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(second.FailureReason().empty()) << "busy is no failure";
    first.Release();
    EXPECT_FALSE(TInstanceLock::IsFileHeld(path));
    EXPECT_TRUE(second.TryAcquire());
}
