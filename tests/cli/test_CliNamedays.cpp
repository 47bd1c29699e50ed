// orlinda-cli namedays: a name's days in a year with its день Ангела, the calendar's checks
// and build, and name days among the coming occasions of "upcoming".
#include "support/RunCli.h"
#include "support/TempDir.h"
#include "support/XdgSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

using namespace orlinda::test;
using Json = nlohmann::ordered_json;

namespace {

const std::string kSources = std::string(ORLINDA_SOURCE_DIR) + "/data/namedays";

class CliNamedays : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_.File("namedays.dat");
        CliResult r = RunCli({"namedays", "--build", kSources, file_});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    CliResult Names(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"namedays", "--file", file_});
        return RunCli(args);
    }

    XdgSandbox home_;
    TempDir dir_;
    std::string file_;
};

} // namespace

TEST_F(CliNamedays, PrintsTheDaysOfTheYearAndTheAngelDay)
{
    CliResult r = Names({"--name", "Татьяна", "--sex", "f", "--birthday", "1990-01-20", "--year", "2026"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out), Json::parse(R"({
        "name": "Татиана",
        "days": [{"date": "2026-01-25", "saint": "мц. Татианы"},
                 {"date": "2026-07-17", "saint": "царственной страстотерпицы Татианы"}],
        "main": "2026-01-25"})"));

    // Without a birthday there is no main day; a form leads to its church name.
    r = Names({"--name", "Оксана", "--year", "2026"});
    ASSERT_EQ(r.code, 0) << r.err;
    Json j = Json::parse(r.out);
    EXPECT_EQ(j["name"], "Ксения");
    EXPECT_TRUE(j["main"].is_null());

    // The sex decides a form both sexes have.
    r = Names({"--name", "Саша", "--sex", "f", "--year", "2026"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["name"], "Александра");
}

TEST_F(CliNamedays, UnknownNamesAndBadArgumentsAreErrors)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"--name", "Артур"}, 1, "does not know the name \"Артур\""},
        {{"--name", "Саша"}, 1, "give --sex"},
        {{"--name", "Татьяна", "--sex", "x"}, 2, "--sex needs m or f"},
        {{"--name", "Татьяна", "--year", "20x6"}, 2, "--year needs"},
        {{"--name", "Татьяна", "--birthday", "1990-13-01"}, 2, "--birthday needs"},
        {{"--name", "Татьяна", "--check"}, 2, "give one of"},
    };
    for (const Case& c : cases) {
        CliResult r = Names(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    CliResult r = RunCli({"namedays", "--file", dir_.File("missing.dat"), "--name", "Татьяна"});
    EXPECT_EQ(r.code, 1);
}

TEST_F(CliNamedays, CheckPassesTheDeliveredSourcesAndFindsFaults)
{
    CliResult r = RunCli({"namedays", "--check", "--sources", kSources});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("passes its checks"), std::string::npos);
    r = Names({"--check"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;

    const std::string bad = dir_.File("bad");
    std::filesystem::create_directories(bad);
    WriteFile(bad + "/a.txt", "@Татиана f Таня\n12.01 мц. Татианы\n@Тамара f Таня\n31.02 нет такого дня\n");
    r = RunCli({"namedays", "--check", "--sources", bad});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("a.txt:4: \"31.02\" is not a day"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("leads to Тамара and to Татиана"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Тамара has no day"), std::string::npos) << r.out;
    // The build refuses such sources and leaves no file.
    r = RunCli({"namedays", "--build", bad, dir_.File("out.dat")});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.dat")));
    // A file that cannot be written is a failure with its reason, and the old one stays.
    r = RunCli({"namedays", "--build", kSources, dir_.File("no/such/folder/namedays.dat")});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
    const std::string readOnly = dir_.File("ro");
    std::filesystem::create_directories(readOnly);
    WriteFile(readOnly + "/namedays.dat", "old");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    r = RunCli({"namedays", "--build", kSources, readOnly + "/namedays.dat"});
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(ReadFile(readOnly + "/namedays.dat"), "old");
    }
}

TEST_F(CliNamedays, UpcomingListsNameDaysWithTheOtherOccasions)
{
    const std::string root = dir_.File("data");
    const std::string folder = root + "/Tarvell/Orlinda";
    std::filesystem::create_directories(folder);
    WriteFile(dir_.File("in.json"),
              Json::array({Json{{"FID", 1}, {"FName", "K1"}, {"FDisplayName", "Татьяна Ларина"}, {"FSex", "Female"},
                                {"FBirthday", 32893.0}, {"FOptions", "NameDay=auto\r\n"}},
                           Json{{"FID", 2}, {"FName", "K2"}, {"FDisplayName", "Татьяна Без именин"},
                                {"FSex", "Female"}}})
                  .dump());
    CliResult r = RunCli({"build", "--kind", "users", dir_.File("in.json"), folder + "/users.dat"});
    ASSERT_EQ(r.code, 0) << r.err;
    // 32893 is 20 January 1990: her birthday and her name day five days later.
    r = RunCli({"--data", root, "--now", "2026-01-10 10:00:00", "upcoming"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Json list = Json::parse(r.out);
    bool birthday = false, nameDay = false;
    for (const Json& b : list) {
        if (b["FName"] == "1")
            birthday = b["FNames"] == "Татьяна Ларина (36 лет)";
        if (b["FName"] == "10000") {
            nameDay = true;
            EXPECT_EQ(b["FTitle"], "Именины");
            EXPECT_EQ(b["FNames"], "Татьяна Ларина");
            EXPECT_EQ(b["FDate"], 46047.0); // 25 January 2026
        }
    }
    EXPECT_TRUE(birthday) << r.out;
    EXPECT_TRUE(nameDay) << r.out;
}
