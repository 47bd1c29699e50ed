// Atomic saves: the target is replaced whole, keeps its mode and owner, a symbolic link
// is written through, new files are the user's alone, and failures name the file saved.
#include "core/AtomicFile.h"
#include "core/Error.h"

#include "support/AsNobody.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The names in a folder other than the ones given: what a save left behind.
std::vector<std::string> Leftovers(const std::string& folder, std::initializer_list<std::string> expected)
{
    std::vector<std::string> extra;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            extra.push_back(name);
    }
    return extra;
}

struct UmaskZero {
    UmaskZero() : old(::umask(0)) {}
    ~UmaskZero() { ::umask(old); }
    mode_t old;
};

// In a child process: a save that meets a full disk (a file size limit) fails with an
// error that names the file and the reason; exit code 0 when it does.
[[noreturn]] void SaveBeyondTheSizeLimit(const std::string& file)
{
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
        WriteFileAtomic(file, std::string(5000, 'x'));
    } catch (const Error& e) {
        const std::string what = e.what();
        std::fprintf(stderr, "%s\n", what.c_str());
        const bool good = what.find("\"" + file + "\"") != std::string::npos && what.find(".tmp-") == std::string::npos
                          && what.find("too large") != std::string::npos;
        std::_Exit(good ? 0 : 1);
    }
    std::_Exit(2);
}

} // namespace

TEST(AtomicFile, AReplacedFileKeepsItsModeAndANewOneIsPrivate)
{
    UmaskZero umask;
    TempDir dir;
    struct Case { const char* name; mode_t before; mode_t after; };
    const Case cases[] = {
        {"config.dat", 0600, 0600},
        {"shared.dat", 0640, 0640},
        {"open.dat", 0664, 0664},
        {"new.dat", 0, 0600},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File(c.name);
        if (c.before) {
            WriteFile(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
        }
        WriteFileAtomic(file, "new bytes");
        EXPECT_EQ(ReadFile(file), "new bytes") << c.name;
        EXPECT_EQ(ModeOf(file), c.after) << c.name;
    }
}

TEST(AtomicFile, AReplacedFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root saves a file that another user owns";
    TempDir dir;
    const std::string file = dir.File("users.dat");
    WriteFile(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    WriteFileAtomic(file, "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(AtomicFile, ASaveWritesThroughSymbolicLinks)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("real"));
    std::filesystem::create_directories(dir.File("links"));
    WriteFile(dir.File("real/config.dat"), "old");
    ASSERT_EQ(::chmod(dir.File("real/config.dat").c_str(), 0600), 0);
    // links/config.dat -> links/step -> ../real/config.dat (relative, two steps)
    ASSERT_EQ(::symlink("../real/config.dat", dir.File("links/step").c_str()), 0);
    ASSERT_EQ(::symlink("step", dir.File("links/config.dat").c_str()), 0);
    // links/new.dat -> ../real/new.dat, which does not exist yet
    ASSERT_EQ(::symlink("../real/new.dat", dir.File("links/new.dat").c_str()), 0);

    WriteFileAtomic(dir.File("links/config.dat"), "through the link");
    WriteFileAtomic(dir.File("links/new.dat"), "made at the link's target");

    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/config.dat")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/step")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/new.dat")));
    EXPECT_EQ(ReadFile(dir.File("real/config.dat")), "through the link");
    EXPECT_EQ(ReadFile(dir.File("real/new.dat")), "made at the link's target");
    EXPECT_EQ(ModeOf(dir.File("real/config.dat")), 0600u);
    EXPECT_TRUE(Leftovers(dir.File("real"), {"config.dat", "new.dat"}).empty());
    EXPECT_TRUE(Leftovers(dir.File("links"), {"config.dat", "step", "new.dat"}).empty());
}

TEST(AtomicFile, AFailedSaveNamesTheFileAndTheReason)
{
    TempDir dir;
    const std::string missing = dir.File("no/such/folder/out.dat");
    try {
        WriteFileAtomic(missing, "x");
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("\"" + missing + "\""), std::string::npos) << what;
        EXPECT_EQ(what.find(".tmp-"), std::string::npos) << what;
        EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
    }
    // A full disk, as a file size limit makes it: the same, and nothing is left behind.
    const std::string file = dir.File("out.dat");
    WriteFile(file, "kept");
    EXPECT_EXIT(SaveBeyondTheSizeLimit(file), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(file), "kept");
    EXPECT_TRUE(Leftovers(dir.Path(), {"out.dat"}).empty());
}

TEST(AtomicFile, AFileInAFolderThatCannotBeWrittenIsLeftAlone)
{
    ORLINDA_AS_NOBODY();
    TempDir dir;
    const std::string file = dir.File("config.dat");
    WriteFile(file, "kept");
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0500), 0);
    EXPECT_THROW(WriteFileAtomic(file, "lost"), Error);
    ::chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(ReadFile(file), "kept");
}
