// What the program leaves in the user's folders: private folders, saves that keep mode
// and links, no temporary files of interrupted saves, and a private place for locks.
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include "support/TempDir.h"
#include "support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A process id that was in use and is gone now.
long DeadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::string old_;
    bool had_ = false;
};

} // namespace

TEST(PrivateFiles, FoldersMadeForTheProgramAreTheUsersAlone)
{
    const mode_t old = ::umask(0);
    TempDir dir;
    const bool made = CreateFolderWithParents(dir.File("Tarvell/Orlinda/history"));
    ::umask(old);
    ASSERT_TRUE(made);
    EXPECT_EQ(ModeOf(dir.File("Tarvell")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("Tarvell/Orlinda")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("Tarvell/Orlinda/history")), 0700u);
}

TEST(PrivateFiles, ReplacingAFileKeepsModeAndLink)
{
    const mode_t old = ::umask(0);
    TempDir dir;
    WriteFile(dir.File("Orlinda.desktop"), "old");
    ASSERT_EQ(::chmod(dir.File("Orlinda.desktop").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("Orlinda.desktop", dir.File("link.desktop").c_str()), 0);
    const bool replaced = ReplaceFileContent(dir.File("link.desktop"), "new");
    const bool created = ReplaceFileContent(dir.File("fresh.ini"), "x");
    ::umask(old);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(created);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.desktop")));
    EXPECT_EQ(ReadFile(dir.File("Orlinda.desktop")), "new");
    EXPECT_EQ(ModeOf(dir.File("Orlinda.desktop")), 0640u);
    EXPECT_EQ(ModeOf(dir.File("fresh.ini")), 0600u);
}

TEST(PrivateFiles, TemporaryFilesOfGoneProcessesAreRemoved)
{
    TempDir dir;
    const std::string dead = std::to_string(DeadProcess());
    const std::string self = std::to_string(::getpid());
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {"users.dat.tmp-" + dead + "-0", true},
        {"history.dat.tmp-" + dead + "-12", true},
        {"users.dat.tmp-" + self + "-3", false},  // this process may be saving it now
        {"users.dat.tmp-1-0", false},             // a process that runs
        {"users.dat.tmp-" + dead, false},         // not a name a save gives
        {"users.dat.tmp-x-0", false},
        {"users.dat", false},
        {"notes.tmp-" + dead + "-0.txt", false},
    };
    for (const auto& c : cases)
        WriteFile(dir.File(c.name), "x");
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 2);
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name;
}

TEST(PrivateFiles, LocksLiveInAFolderOnlyTheUserMayWrite)
{
    XdgSandbox sandbox;
    TempDir runtime;
    ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
        ASSERT_EQ(::chmod(runtime.Path().c_str(), 0700), 0);
        EXPECT_EQ(PrivateRuntimeFolder(), runtime.Path() + "/");
        // A runtime folder others may write is not used: the cache folder is.
        ASSERT_EQ(::chmod(runtime.Path().c_str(), 0777), 0);
        EXPECT_EQ(PrivateRuntimeFolder(), sandbox.Root() + "/.cache/orlinda/");
    }
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    const std::string folder = PrivateRuntimeFolder();
    EXPECT_EQ(folder, sandbox.Root() + "/.cache/orlinda/");
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(folder.rfind("/tmp/", 0) == 0 && folder.find(sandbox.Root()) != 0, false);
    // A folder of ours that was left open is closed again.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(PrivateRuntimeFolder(), folder);
    EXPECT_EQ(ModeOf(folder), 0700u);
}
