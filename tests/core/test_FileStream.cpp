// Reading whole files: only regular files are read, within a bound, and every failure
// names the file and says why.
#include "core/Error.h"
#include "core/FileStream.h"

#include "support/AsNobody.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::string FailureOf(const std::string& file, int64_t limit = kMaxReadBytes)
{
    try {
        ReadWholeFile(file, limit);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(FileStream, OnlyRegularFilesAreRead)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case { std::string file; const char* why; };
    const Case cases[] = {
        {dir.Path(), "Is a directory"},
        {fifo, "not a regular file"},          // would block for ever
        {"/dev/zero", "not a regular file"},   // would fill the memory
        {dir.File("missing.dat"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string what = FailureOf(c.file);
        EXPECT_NE(what.find("\"" + c.file + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(c.why), std::string::npos) << what;
    }
}

TEST(FileStream, AFileBeyondTheBoundIsRefused)
{
    TempDir dir;
    WriteFile(dir.File("big.dat"), std::string(100, 'x'));
    EXPECT_EQ(ReadWholeFile(dir.File("big.dat"), 100), std::string(100, 'x'));
    EXPECT_NE(FailureOf(dir.File("big.dat"), 99).find("too large"), std::string::npos);
}

TEST(FileStream, AnUnreadableFileSaysWhy)
{
    ORLINDA_AS_NOBODY();
    TempDir dir;
    const std::string file = dir.File("config.dat");
    WriteFile(file, "Skin=x\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    EXPECT_NE(FailureOf(file).find("Permission denied"), std::string::npos) << FailureOf(file);
}

TEST(FileStream, CreatedFilesAreTheUsersAlone)
{
    const mode_t old = ::umask(0);
    TempDir dir;
    { TFileStream f(dir.File("new.dat"), TFileStream::Mode::Create); }
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
