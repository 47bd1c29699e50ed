// orlinda-cli where its environment fails it: a full device, folders, devices and pipes
// given as files, unwritable outputs, numbers out of range, texts UTF-8 cannot hold, and
// the leftovers of saves that were killed.
#include "model/Identity.h"

#include "core/TypedStream.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::string UsersFile(std::u16string displayName)
{
    TIdentity a;
    a.FID = 7;
    a.FName = "01AC0902B7";
    a.FDisplayName = std::move(displayName);
    TBytesWriteStream stream;
    a.SaveToStream(stream);
    return stream.TakeBytes();
}

// Runs the tool with standard output on /dev/full: exit code and standard error.
CliResult RunToFullDevice(const std::vector<std::string>& args)
{
    TempDir io;
    std::string command = ShellQuote(CliPath());
    for (const auto& a : args)
        command += " " + ShellQuote(a);
    command += " >/dev/full 2>" + ShellQuote(io.File("err")) + " </dev/null";
    const int status = std::system(command.c_str());
    CliResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(io.File("err"));
    return r;
}

} // namespace

TEST(CliFailures, OutputToAFullDeviceFails)
{
    TempDir dir;
    WriteFile(dir.File("users.dat"), UsersFile(u"Иван"));
    WriteFile(dir.File("config.dat"), "Skin=Dark\r\n");
    const std::vector<std::vector<std::string>> runs = {
        {"dump", "--kind", "users", dir.File("users.dat")},
        {"options", "get", dir.File("config.dat"), "Skin"},
        {"--version"},
        {"--help"},
    };
    for (const auto& args : runs) {
        const CliResult r = RunToFullDevice(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << args[0] << ": " << r.err;
    }
}

TEST(CliFailures, WhatIsNoRegularFileIsRefused)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case { std::vector<std::string> args; std::string file; const char* why; };
    const Case cases[] = {
        {{"dump", "--kind", "users", dir.Path()}, dir.Path(), "Is a directory"},
        {{"options", "get", dir.Path(), "Skin"}, dir.Path(), "Is a directory"},
        {{"dump", "--kind", "users", "/dev/zero"}, "/dev/zero", "not a regular file"},
        {{"dump", "--kind", "holidays", fifo}, fifo, "not a regular file"},
        {{"build", "--kind", "users", fifo, dir.File("out.dat")}, fifo, "not a regular file"},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
}

TEST(CliFailures, MessagesNameTheUsersFileAndTheReason)
{
    TempDir dir;
    WriteFile(dir.File("in.json"), R"([{"FID": 1}])");
    const std::string out = dir.File("missing/out.dat");
    CliResult r = RunCli({"build", "--kind", "users", dir.File("in.json"), out});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"" + out + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".tmp-"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;

    // A number no double holds: the input file and the record.
    WriteFile(dir.File("in.json"), R"([{"FID": 1}, {"FID": 2, "FBirthday": 1e400}])");
    r = RunCli({"build", "--kind", "users", dir.File("in.json"), dir.File("out.dat")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(dir.File("in.json") + ": record 1: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1e400"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dat")));
}

TEST(CliFailures, LoneSurrogatesSurviveDumpAndBuild)
{
    TempDir dir;
    const std::u16string texts[] = {
        std::u16string(u"a") + char16_t(0xD800) + u"b",  // a high surrogate alone
        std::u16string(1, char16_t(0xDC00)),             // a low one alone
        std::u16string(u"x") + char16_t(0xDBFF),         // a high one at the end
    };
    for (const auto& text : texts) {
        const std::string bytes = UsersFile(text);
        WriteFile(dir.File("users.dat"), bytes);
        const CliResult dump = RunCli({"dump", "--kind", "users", dir.File("users.dat")});
        ASSERT_EQ(dump.code, 0) << dump.err;
        // Strict JSON that any parser takes.
        EXPECT_TRUE(nlohmann::json::accept(dump.out)) << dump.out;
        WriteFile(dir.File("users.json"), dump.out);
        const CliResult build = RunCli({"build", "--kind", "users", dir.File("users.json"), dir.File("again.dat")});
        ASSERT_EQ(build.code, 0) << build.err;
        EXPECT_EQ(ReadFile(dir.File("again.dat")), bytes);
    }
}

TEST(CliFailures, TemporaryFilesOfKilledSavesAreRemovedBeforeASave)
{
    TempDir dir;
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string left = dir.File("users.dat.tmp-" + std::to_string(child) + "-0");
    WriteFile(left, std::string(4096, 'x'));
    WriteFile(dir.File("in.json"), R"([{"FID": 1}])");
    const CliResult r = RunCli({"build", "--kind", "users", dir.File("in.json"), dir.File("users.dat")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(dir.File("users.dat")));
}
