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
#include <filesystem>
#include <set>
#include <string>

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

class CliDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = root_.Path() + "/Tarvell/Orlinda/";
        std::filesystem::create_directories(folder_);
    }
    CliResult Cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--data", root_.Path()});
        return RunCli(args);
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

} // namespace
