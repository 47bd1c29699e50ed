// One writer at a time for a data folder, tried with real processes: the program (this
// test's project, and the folder's lock held as Orlinda holds it) and orlinda-cli. A
// change the tool made is never written over by the program; the tool refuses while the
// program runs; two tools writing at once both keep their people.
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "model/Identity.h"
#include "model/Project.h"
#include "platform/DataFolderLock.h"
#include "support/RunCli.h"
#include "support/TempDir.h"
#include "support/XdgSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;
using Json = nlohmann::ordered_json;

namespace {

std::string Cards(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + prefix + " " + std::to_string(i) +
                "\r\nEMAIL:" + prefix + std::to_string(i) + "@example.org\r\nBDAY:1980-0" + std::to_string(i) +
                "-1" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    return text;
}

// Another process holding a data folder's lock as the program (for its whole run) or as a
// tool (for its command) does, with a runtime folder of its own: another login of the user.
class Holder {
public:
    enum class TAs { Program, Tool };
    Holder(const std::string& folder, TAs as)
    {
        int ready[2], stop[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            ::chmod(runtime_.Path().c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
            TDataFolderLock lock(folder);
            std::string why;
            const bool held = as == TAs::Program ? lock.HoldForProgram(1000) : lock.AcquireForTool(1000, why);
            const char answer = held ? '1' : '0';
            (void)!::write(ready[1], &answer, 1);
            char byte;
            (void)!::read(stop[0], &byte, 1); // until the test lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        char answer = '0';
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~Holder() { LetGo(); }
    bool Held() const { return held_; }
    void LetGo()
    {
        if (pid_ <= 0)
            return;
        ::close(stop_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    TempDir runtime_;
    pid_t pid_ = -1;
    int stop_ = -1;
    bool held_ = false;
};

// The tool in a runtime folder of its own.
std::string OwnRuntime(const TempDir& runtime)
{
    ::chmod(runtime.Path().c_str(), 0700);
    return "XDG_RUNTIME_DIR=" + ShellQuote(runtime.Path());
}

class CliDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = root_.Path() + "/Tarvell/Orlinda/";
        std::filesystem::create_directories(folder_);
    }
    CliResult Cli(std::vector<std::string> args, const CliOptions& options = {})
    {
        args.insert(args.begin(), {"--data", root_.Path()});
        return RunCli(args, options);
    }
    std::set<std::string> PeopleOnDisk()
    {
        std::set<std::string> names;
        CliResult r = RunCli({"dump", "--kind", "users", folder_ + "users.dat"});
        EXPECT_EQ(r.code, 0) << r.err;
        for (const auto& p : Json::parse(r.out))
            names.insert(p["FDisplayName"].get<std::string>());
        return names;
    }
    std::string VCard(const std::string& name, const std::string& text)
    {
        const std::string file = root_.File(name);
        WriteFile(file, text);
        return file;
    }

    XdgSandbox home_;
    TempDir root_;
    std::string folder_;
};

TEST_F(CliDataFolder, ThePeopleAToolAddedSurviveTheProgramsNextSave)
{
    ASSERT_EQ(Cli({"import-vcard", VCard("first.vcf", Cards("Старый", 2))}).code, 0);
    TOptionsList settings;
    TProject project(TProjectFiles::InFolder(folder_), {}, &settings);
    project.LoadAll();
    ASSERT_EQ(project.Identities().Count(), 2);

    // While the program has the list open, a tool adds three people...
    CliResult r = Cli({"import-vcard", VCard("more.vcf", Cards("Новый", 3))});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["written"], true);
    // ...and the program then removes one of its own and saves.
    project.Identities().Remove(project.Identities().FindByName(project.Identities().Get(0)->FName));
    ASSERT_TRUE(project.SaveIdentities());

    EXPECT_EQ(PeopleOnDisk(), (std::set<std::string>{"Старый 2", "Новый 1", "Новый 2", "Новый 3"}));
    // The window's list follows: the tool's people are in it too.
    EXPECT_EQ(project.Identities().Count(), 4);
}

TEST_F(CliDataFolder, APersonDeletedHereStaysDeletedThoughAnotherProgramChangedThem)
{
    ASSERT_EQ(Cli({"import-vcard", VCard("first.vcf", Cards("Старый", 2))}).code, 0);
    TOptionsList settings;
    TProject project(TProjectFiles::InFolder(folder_), {}, &settings);
    project.LoadAll();
    ASSERT_EQ(project.Identities().Count(), 2);

    // While the program has the list open, another program gives "Старый 1" a new address...
    CliResult dump = RunCli({"dump", "--kind", "users", folder_ + "users.dat"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    Json people = Json::parse(dump.out);
    for (auto& p : people)
        if (p["FDisplayName"] == "Старый 1")
            p["FEmail"] = "new@example.org";
    WriteFile(root_.File("changed.json"), people.dump());
    CliResult build = RunCli({"build", "--kind", "users", root_.File("changed.json"), folder_ + "users.dat"});
    ASSERT_EQ(build.code, 0) << build.err;

    // ...and the user then deletes that person here and confirms.
    TIdentity* gone = nullptr;
    for (int i = 0; i < project.Identities().Count(); ++i)
        if (project.Identities().Get(i)->FDisplayName == u"Старый 1")
            gone = project.Identities().Get(i);
    ASSERT_TRUE(gone);
    project.Identities().Remove(gone);
    ASSERT_TRUE(project.SaveIdentities());

    EXPECT_EQ(PeopleOnDisk(), (std::set<std::string>{"Старый 2"}));
    ASSERT_EQ(project.Identities().Count(), 1);
    EXPECT_EQ(project.Identities().Get(0)->FDisplayName, u"Старый 2");
}

TEST_F(CliDataFolder, AToolRefusesWhileTheProgramRunsOnTheFolder)
{
    WriteFile(folder_ + "config.dat", "Sender=me@example.org\r\n");
    TDataFolderLock program(folder_);
    ASSERT_TRUE(program.HoldForProgram(1000));
    ASSERT_TRUE(TDataFolderLock::ProgramRunsOn(folder_));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import-vcard", VCard("a.vcf", Cards("Анна", 1))},
          std::vector<std::string>{"options", "set", folder_ + "config.dat", "Sender", "other@example.org"},
          std::vector<std::string>{"upcoming", "--save"}}) {
        CliResult r = Cli(args);
        EXPECT_EQ(r.code, 1) << args[0] << ": " << r.out;
        EXPECT_NE(r.err.find("Orlinda is running on this data folder"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ + "users.dat"));
    EXPECT_EQ(ReadFile(folder_ + "config.dat"), "Sender=me@example.org\r\n");
    // Reading is always allowed, and a dry run reads only.
    EXPECT_EQ(Cli({"import-vcard", "--dry-run", VCard("b.vcf", Cards("Борис", 1))}).code, 0);

    program.Release();
    EXPECT_EQ(Cli({"options", "set", folder_ + "config.dat", "Sender", "other@example.org"}).code, 0);
}

TEST_F(CliDataFolder, TwoToolsWritingAtOnceBothKeepTheirPeople)
{
    const std::string a = VCard("a.vcf", Cards("Первый", 5)), b = VCard("b.vcf", Cards("Второй", 5));
    auto start = [&](const std::string& file) {
        const std::string command = ShellQuote(CliPath()) + " --data " + ShellQuote(root_.Path()) + " import-vcard " +
                                    ShellQuote(file) + " >/dev/null 2>&1";
        return ::popen(command.c_str(), "r");
    };
    FILE* one = start(a);
    FILE* two = start(b);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(::pclose(one), 0);
    EXPECT_EQ(::pclose(two), 0);
    EXPECT_EQ(PeopleOnDisk().size(), 10u);
}

TEST_F(CliDataFolder, TheFolderItselfDecidesWhateverTheRuntimeFolder)
{
    WriteFile(folder_ + "config.dat", "Sender=me@example.org\r\n");
    TempDir runtime;
    const CliOptions elsewhere = CliOptions::WithEnvironment(OwnRuntime(runtime));
    {
        // The program runs on the folder from another login: the tool does not write...
        Holder program(folder_, Holder::TAs::Program);
        ASSERT_TRUE(program.Held());
        EXPECT_TRUE(TDataFolderLock::ProgramRunsOn(folder_));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import-vcard", VCard("a.vcf", Cards("Анна", 1))},
              std::vector<std::string>{"options", "set", folder_ + "config.dat", "Sender", "other@example.org"}}) {
            CliResult r = Cli(args, elsewhere);
            EXPECT_EQ(r.code, 1) << args[0] << ": " << r.out;
            EXPECT_NE(r.err.find("Orlinda is running on this data folder"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(std::filesystem::exists(folder_ + "users.dat"));
        EXPECT_EQ(ReadFile(folder_ + "config.dat"), "Sender=me@example.org\r\n");
        // ...and a second program on the same folder does not get it either.
        TDataFolderLock second(folder_);
        EXPECT_FALSE(second.HoldForProgram(200));
        EXPECT_TRUE(second.OtherProgramRuns()) << second.FailureReason();
    }
    EXPECT_FALSE(TDataFolderLock::ProgramRunsOn(folder_));
    {
        // A tool of another login writing now is waited for, then the change is made.
        Holder tool(folder_, Holder::TAs::Tool);
        ASSERT_TRUE(tool.Held());
        FILE* cli = ::popen(("env " + OwnRuntime(runtime) + " " + ShellQuote(CliPath()) + " --data " +
                             ShellQuote(root_.Path()) + " import-vcard " + ShellQuote(VCard("b.vcf", Cards("Борис", 2))) +
                             " 2>&1")
                                .c_str(),
                            "r");
        ASSERT_TRUE(cli);
        std::string said;
        char buffer[256];
        // The tool says it waits before it can write anything.
        if (std::fgets(buffer, sizeof buffer, cli))
            said = buffer;
        EXPECT_NE(said.find("waiting for another orlinda-cli"), std::string::npos) << said;
        tool.LetGo();
        while (std::fgets(buffer, sizeof buffer, cli))
            said += buffer;
        EXPECT_EQ(::pclose(cli), 0) << said;
    }
    EXPECT_EQ(PeopleOnDisk().size(), 2u);
}

TEST_F(CliDataFolder, ASecondOrlindaOnTheFolderDoesNotStart)
{
    const std::string program = std::filesystem::path(CliPath()).parent_path() / "Orlinda";
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << "the desktop program is not built";
    const std::string folder = home_.DataHome() + "/Tarvell/Orlinda/";
    std::filesystem::create_directories(folder);
    Holder first(folder, Holder::TAs::Program);
    ASSERT_TRUE(first.Held());
    // Another login: a runtime folder of its own; no display, so the reason goes to standard error only.
    TempDir runtime;
    CliResult r = RunProgram("timeout", {"30", program},
                             CliOptions::WithEnvironment("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                                         OwnRuntime(runtime)));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("another Orlinda runs on the data folder"), std::string::npos) << r.err;
}

TEST_F(CliDataFolder, AProgramThatDidNotGetTheWriteLockKeepsNothing)
{
    Holder tool(folder_, Holder::TAs::Tool);
    ASSERT_TRUE(tool.Held());
    TDataFolderLock program(folder_);
    EXPECT_FALSE(program.HoldForProgram(100));
    EXPECT_FALSE(program.OtherProgramRuns());
    EXPECT_NE(program.FailureReason().find("kept writing"), std::string::npos) << program.FailureReason();
    // Not marked as running: the next tool is not refused for a program that never started.
    EXPECT_FALSE(TDataFolderLock::ProgramRunsOn(folder_));
}

TEST_F(CliDataFolder, EverySpellingOfAFolderNamesTheSameLock)
{
    // The folder does not exist yet and is reached once through a link: the locks still meet.
    const std::string real = root_.Path() + "/real", link = root_.Path() + "/link";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, link);
    Holder program(link + "/fresh/", Holder::TAs::Program);
    ASSERT_TRUE(program.Held());
    EXPECT_TRUE(TDataFolderLock::ProgramRunsOn(real + "/fresh"));
    EXPECT_TRUE(TDataFolderLock::ProgramRunsOn(root_.Path() + "/real/../link/fresh"));
    TDataFolderLock tool(real + "/fresh");
    std::string why;
    EXPECT_FALSE(tool.AcquireForTool(100, why));
    EXPECT_NE(why.find("Orlinda is running"), std::string::npos) << why;
}

TEST_F(CliDataFolder, AFolderThatCannotBeMadeIsRefusedWithItsReason)
{
    WriteFile(root_.File("plain"), "not a folder");
    TDataFolderLock program(root_.File("plain") + "/Orlinda");
    EXPECT_FALSE(program.HoldForProgram(100));
    EXPECT_FALSE(program.OtherProgramRuns());
    EXPECT_NE(program.FailureReason().find("cannot create the data folder"), std::string::npos)
        << program.FailureReason();
    std::string why;
    TDataFolderLock tool(root_.File("plain"));
    EXPECT_FALSE(tool.AcquireForTool(100, why));
    EXPECT_FALSE(why.empty());

    // A tool makes no folder of a path that is not there, and says so.
    CliResult r = Cli({"options", "set", root_.File("nowhere") + "/config.dat", "Sender", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(root_.File("nowhere")));
    // The data folder itself is made for the people a tool brings.
    std::filesystem::remove_all(folder_);
    r = Cli({"import-vcard", VCard("c.vcf", Cards("Новый", 1))});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(PeopleOnDisk().size(), 1u);
}

} // namespace
