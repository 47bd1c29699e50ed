// Process search, start and kill: the operations the worker keeps its module with.
#include "ChannelTestSupport.h"

#include "platform/Processes.h"
#include "submission/channel/ProcessSearch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlinda {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WaitUntil;

bool Listed(const std::vector<TProcessInfo>& list, uint32_t pid)
{
    return std::any_of(list.begin(), list.end(), [&](const TProcessInfo& p) { return p.Pid == pid; });
}

TEST(ProcessSearch, FindsProcessesByExecutableNameAsAMask)
{
    const uint32_t pid = StartProcess("/bin/sleep", {"30"}, "", false);
    ASSERT_NE(pid, 0u);
    for (const char* mask : {"sleep", "SLEEP", "sl*p", "s?eep", ""}) {
        SCOPED_TRACE(mask);
        std::vector<TProcessInfo> list;
        ASSERT_TRUE(FindProcesses(list, mask));
        EXPECT_TRUE(Listed(list, pid));
    }
    std::vector<TProcessInfo> list;
    ASSERT_TRUE(FindProcesses(list, "sleeper"));
    EXPECT_FALSE(Listed(list, pid));
    EXPECT_TRUE(KillProcess(pid));
    EXPECT_FALSE(IsProcessAlive(pid));
    // Gone, it is no longer listed (nor left as a zombie).
    list.clear();
    ASSERT_TRUE(FindProcesses(list, "sleep"));
    EXPECT_FALSE(Listed(list, pid));
}

TEST(ProcessSearch, StartsInTheGivenFolderAndReportsMissingFiles)
{
    TempDir dir;
    const uint32_t pid = StartProcess("/bin/sh", {"-c", "pwd > out; echo \"$1\" > arg", "sh", "two words"}, dir.Path(), true);
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return !IsProcessAlive(pid); }));
    EXPECT_EQ(ReadFile(dir.File("out")), dir.Path() + "\n");
    EXPECT_EQ(ReadFile(dir.File("arg")), "two words\n");
    EXPECT_EQ(StartProcess(dir.File("missing"), {}, "", true), 0u);
    EXPECT_EQ(StartProcess(dir.Path(), {}, "", true), 0u); // a folder
    test::WriteFile(dir.File("plain"), "not a program");
    EXPECT_EQ(StartProcess(dir.File("plain"), {}, "", true), 0u);
}

TEST(ProcessSearch, KillEndsEvenAProcessThatIgnoresTerm)
{
    const uint32_t pid = StartProcess("/bin/sh", {"-c", "trap '' TERM; exec sleep 30"}, "", false);
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<TProcessInfo> list;
        FindProcesses(list, "sleep");
        return Listed(list, pid);
    }));
    EXPECT_TRUE(KillProcess(pid, 200));
    EXPECT_FALSE(IsProcessAlive(pid));
    // Already gone, and no process at all, count as success.
    EXPECT_TRUE(KillProcess(pid));
    EXPECT_TRUE(KillProcess(0));
}

} // namespace
} // namespace orlinda
