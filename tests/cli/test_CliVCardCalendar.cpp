// orlinda-cli import-vcard and export-ics: the summary, the people in users.dat as dump
// shows them, and the calendar file read back with libical.
#include "support/RunCli.h"
#include "support/TempDir.h"
#include "support/XdgSandbox.h"

#include <gtest/gtest.h>
#include <libical/ical.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace orlinda::test;
using Json = nlohmann::ordered_json;

namespace {

class CliVCardCalendar : public ::testing::Test {
protected:
    void SetUp() override { users_ = root_.Path() + "/Tarvell/Orlinda/users.dat"; }

    CliResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--data", root_.Path(), "--now", "2026-05-01 10:00:00"});
        return RunCli(args);
    }
    static std::vector<std::string> Corpus()
    {
        std::vector<std::string> files;
        for (const char* f : {"android_21_utf8_qp.vcf", "phone_21_cp1251.vcf", "google_30.vcf", "thunderbird_40.vcf"})
            files.push_back(FixturePath(std::string("vcard/") + f));
        return files;
    }
    Json Users()
    {
        CliResult r = RunCli({"dump", "--kind", "users", users_});
        EXPECT_EQ(r.code, 0) << r.err;
        return Json::parse(r.out);
    }

    XdgSandbox home_;
    TempDir root_;
    std::string users_;
};

} // namespace

TEST_F(CliVCardCalendar, ImportPrintsTheSummaryAndWritesThePeople)
{
    std::vector<std::string> args = {"import-vcard", "--dry-run"};
    for (auto& f : Corpus())
        args.push_back(f);
    CliResult dry = Run(args);
    ASSERT_EQ(dry.code, 0) << dry.err;
    Json summary = Json::parse(dry.out);
    EXPECT_EQ(summary["dryRun"], true);
    EXPECT_EQ(summary["written"], false);
    EXPECT_EQ(summary["counts"], Json({{"added", 8}, {"present", 1}, {"skipped", 1}}));
    EXPECT_FALSE(std::filesystem::exists(users_)) << "a dry run writes nothing";
    EXPECT_FALSE(std::filesystem::exists(root_.Path() + "/Tarvell/Orlinda/holidays.tmp"));

    args.erase(args.begin() + 1);
    CliResult r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    summary = Json::parse(r.out);
    EXPECT_EQ(summary["written"], true);
    EXPECT_EQ(summary["added"][1]["name"], "Константин Константинович Константинопольский");
    EXPECT_EQ(summary["added"][1]["birthday"], "--05-21");
    EXPECT_EQ(summary["present"][0]["reason"], "earlier in this import");
    EXPECT_EQ(summary["skipped"][0]["reason"], "no name");
    EXPECT_EQ(summary["skipped"][0]["card"], 3);

    Json users = Users();
    ASSERT_EQ(users.size(), 8u);
    std::map<std::string, Json> byName;
    for (auto& u : users)
        byName[u["FDisplayName"].get<std::string>()] = u;
    const Json& anna = byName.at("Анна Сидорова");
    EXPECT_EQ(anna["FSex"], "Female");
    EXPECT_EQ(anna["FBirthday"], 1521.0);  // 29 February 1904
    EXPECT_EQ(anna["FOptions"], "BirthYearUnknown=TRUE\r\n");
    const Json& alexey = byName.at("Алексей Кузнецов");
    EXPECT_EQ(alexey["FEmail"], "kuznetsov@example.org");
    EXPECT_EQ(alexey["FSpouse"], byName.at("Елена Кузнецова")["FName"]);
    EXPECT_EQ(alexey["FMarriageCongrat"], 1);
    EXPECT_EQ(alexey["FOptions"], "URLVkontakte=https://m.vk.com/id12345\r\nCongratType=1\r\n");

    // Again: everybody is there, nothing changes.
    const std::string before = ReadFile(users_);
    CliResult again = Run(args);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Json::parse(again.out)["counts"], Json({{"added", 0}, {"present", 9}, {"skipped", 1}}));
    EXPECT_EQ(ReadFile(users_), before);
}

TEST_F(CliVCardCalendar, TheSummarySaysEachSexAndWhatToldItAndTakesTheUsersWord)
{
    const std::string phone = FixturePath("vcard/phone_21_utf8_qp_sexes.vcf");
    CliResult dry = Run({"import-vcard", "--dry-run", phone});
    ASSERT_EQ(dry.code, 0) << dry.err;
    Json summary = Json::parse(dry.out);
    ASSERT_EQ(summary["added"].size(), 21u);
    EXPECT_EQ(summary["added"][0]["name"], "Анна Петрова");
    EXPECT_EQ(summary["added"][0]["sex"], "female");
    EXPECT_EQ(summary["added"][0]["sexFrom"], "given name");
    EXPECT_EQ(summary["added"][3]["sex"], "male");
    EXPECT_EQ(summary["added"][3]["sexFrom"], "surname");
    EXPECT_EQ(summary["added"][7]["name"], "Валя Бондаренко");
    EXPECT_EQ(summary["added"][7]["sex"], "unknown");
    EXPECT_EQ(summary["added"][7]["sexFrom"], "nothing");
    EXPECT_EQ(summary["added"][8]["sexFrom"], "card");

    for (const char* bad : {"8=w", "8", "=female", "0=male", "22=male", "8=female,,1=male"}) {
        CliResult r = Run({"import-vcard", phone, "--sex", bad});
        EXPECT_EQ(r.code, 2) << bad << ": " << r.err;
        EXPECT_NE(r.err.find("--sex"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(users_)) << bad;
    }

    CliResult r = Run({"import-vcard", phone, "--sex", "8=female,1=unknown,4=male"});
    ASSERT_EQ(r.code, 0) << r.err;
    summary = Json::parse(r.out);
    EXPECT_EQ(summary["added"][7]["sex"], "female");
    EXPECT_EQ(summary["added"][7]["sexFrom"], "chosen");
    EXPECT_EQ(summary["added"][0]["sex"], "unknown");
    EXPECT_EQ(summary["added"][3]["sexFrom"], "surname");  // the same as told: nothing chosen
    std::map<std::string, Json> byName;
    for (auto& u : Users())
        byName[u["FDisplayName"].get<std::string>()] = u;
    EXPECT_EQ(byName.at("Валя Бондаренко")["FSex"], "Female");
    EXPECT_EQ(byName.at("Анна Петрова")["FSex"], "");
    EXPECT_EQ(byName.at("Анна Петрова")["FOptions"], "SexUnknown=TRUE\r\n");
    EXPECT_EQ(byName.at("Иван Сергеевич Кузнецов")["FSex"], "");
    EXPECT_EQ(byName.at("Иван Сергеевич Кузнецов")["FOptions"], "");
    EXPECT_EQ(byName.at("Татьяна Толстая")["FSex"], "Female");
}

TEST_F(CliVCardCalendar, AFileThatCannotBeReadImportsNothing)
{
    WriteFile(root_.File("notes.txt"), "just text\n");
    CliResult r = Run({"import-vcard", Corpus()[0], root_.File("notes.txt"), root_.File("missing.vcf")});
    EXPECT_EQ(r.code, 1);
    Json summary = Json::parse(r.out);
    EXPECT_EQ(summary["written"], false);
    ASSERT_EQ(summary["failedFiles"].size(), 2u);
    EXPECT_EQ(summary["failedFiles"][0]["error"], "no vCard in the file");
    EXPECT_EQ(summary["failedFiles"][1]["error"], "no such file");
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(users_));
    EXPECT_FALSE(std::filesystem::exists(root_.Path() + "/Tarvell/Orlinda/holidays.tmp"));

    EXPECT_EQ(Run({"import-vcard"}).code, 2);
}

TEST_F(CliVCardCalendar, ExportWritesACalendarThatLibicalReads)
{
    std::vector<std::string> args = {"import-vcard"};
    for (auto& f : Corpus())
        args.push_back(f);
    ASSERT_EQ(Run(args).code, 0);

    const std::string out = root_.File("occasions.ics");
    CliResult r = Run({"export-ics", "--people", "--year", "2027", out});
    ASSERT_EQ(r.code, 0) << r.err;
    Json summary = Json::parse(r.out);
    EXPECT_EQ(summary["birthdays"], 8);
    EXPECT_EQ(summary["anniversaries"], 2);  // two couples with one date each
    EXPECT_EQ(summary["holidays"], 0);

    icalcomponent* calendar = icalparser_parse_string(ReadFile(out).c_str());
    ASSERT_NE(calendar, nullptr);
    int events = 0;
    std::map<std::string, std::string> starts;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        ++events;
        starts[icalcomponent_get_summary(c)] = icaltime_as_ical_string(icalcomponent_get_dtstart(c));
    }
    icalcomponent_free(calendar);
    EXPECT_EQ(events, 10);
    EXPECT_EQ(starts["День рождения: Мария Иванова"], "19850314");
    EXPECT_EQ(starts["День рождения: Анна Сидорова"], "20270228");

    // The holidays of the calendar delivered with the program.
    CliResult h = Run({"export-ics", "--holidays", "--year", "2027", out});
    ASSERT_EQ(h.code, 0) << h.err;
    EXPECT_GT(Json::parse(h.out)["holidays"].get<int>(), 10);
    EXPECT_EQ(Json::parse(h.out)["birthdays"], 0);

    EXPECT_EQ(Run({"export-ics", "--year", "20x7", out}).code, 2);
    EXPECT_EQ(Run({"export-ics", out, root_.File("second.ics")}).code, 2);
    EXPECT_EQ(Run({"export-ics", root_.File("no/folder/x.ics")}).code, 1);
}
