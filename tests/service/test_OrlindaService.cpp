// orlinda-service against Orlinda's own client code: orlinda-cli's greeting client, feedback
// sender and updater talk to a real orlinda-service on loopback, on SQLite in a fresh folder
// and on a throw-away PostgreSQL cluster, and the operator's commands see what arrived. Requests that are not of the protocol are
// refused with 400 and never reach the store.
#include "service/support/ServiceFixture.h"

#include "greetings/GreetingLibrary.h"
#include "model/ProjectWorkers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

using namespace orlinda;
using namespace orlinda::test;
using Json = nlohmann::json;

namespace {

class OrlindaService : public ServiceFixture {};

} // namespace

TEST_P(OrlindaService, TheGreetingClientGetsTheServicesTextsForItsFilters)
{
    const CliResult r = Client({"greetings", "--holiday", "1", "--sex", "2", "--count", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> fromService;
    for (const Json& g : Json::parse(r.out))
        if (g["FWishID"].get<int>() > 0)  // the service's numbers are positive; the library's negative
            fromService.insert(g["FText"].get<std::string>());
    // The texts for women and for anybody, not the one for men.
    EXPECT_EQ(fromService, (std::set<std::string>{"С днём рождения, дорогая!", "С днём рождения!"}));
}

// A service that took in Orlinda's own library offers those texts once, not beside the
// library's copies.
TEST_P(OrlindaService, TheShippedLibraryTakenInIsOfferedOnce)
{
    const std::string shipped = std::string(std::getenv("ORLINDA_BINARY_DIR")) + "/share/orlinda/greetings.dat";
    ASSERT_EQ(Service({"texts", "import", shipped}).code, 0);
    const CliResult r = Client({"greetings", "--holiday", "1", "--sex", "2", "--style", "1", "--age", "30", "--count", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, int> seen;
    for (const Json& g : Json::parse(r.out))
        ++seen[g["FText"].get<std::string>()];
    EXPECT_GT(seen.size(), 50u);
    for (const auto& [text, times] : seen)
        EXPECT_EQ(times, 1) << text;
}

TEST_P(OrlindaService, TextsImportedWhileItRunsAreServedAtOnce)
{
    auto womensTexts = [this] {
        std::set<std::string> texts;
        const CliResult r = Client({"greetings", "--holiday", "1", "--sex", "2", "--count", "0"});
        EXPECT_EQ(r.code, 0) << r.err;
        for (const Json& g : Json::parse(r.out))
            if (g["FWishID"].get<int>() > 0)
                texts.insert(g["FText"].get<std::string>());
        return texts;
    };
    EXPECT_EQ(womensTexts().size(), 2u);  // answered once: the answers are kept
    TLibraryGreeting more;
    more.HolidayUID = 1;
    more.Sex = 2;
    more.Text = "Счастья в новом году жизни!";
    more.WishID = LibraryWishID(1, more.Text);
    WriteFile(data_.File("more.dat"), TGreetingLibrary::Serialize({more}));
    ASSERT_EQ(Service({"texts", "import", data_.File("more.dat")}).code, 0);
    EXPECT_EQ(womensTexts().count("Счастья в новом году жизни!"), 1u);
}

TEST_P(OrlindaService, FeedbackLandsInTheOperatorsListAndCanBeMarkedRead)
{
    const CliResult sent = Client({"feedback", "--text", "Спасибо за программу!", "--email", "anna@example.org"});
    ASSERT_EQ(sent.code, 0) << sent.err << sent.out;
    CliResult listed = Service({"feedback", "--json"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const Json message = Json::parse(listed.out.substr(0, listed.out.find('\n')));
    EXPECT_NE(message["message"].get<std::string>().find("Спасибо за программу!"), std::string::npos);
    EXPECT_EQ(message["sender"], "anna@example.org");
    EXPECT_EQ(Service({"feedback", "--mark-read", std::to_string(message["id"].get<int>())})
                  .code,
              0);
    EXPECT_EQ(Service({"feedback", "--json"}).out, "");
    // Read or not, one message can be shown; an unknown number is an error.
    EXPECT_NE(Service({"feedback", "--show", std::to_string(message["id"].get<int>())}).out.find("Спасибо за программу!"),
              std::string::npos);
    EXPECT_EQ(Service({"feedback", "--show", "999"}).code, 1);
    const Json stats = Json::parse(Service({"stats", "--json"}).out);
    EXPECT_EQ(stats["texts"], 3);
    EXPECT_EQ(stats["feedback"], 1);
    EXPECT_EQ(stats["feedbackWaiting"], 0);
}

TEST_P(OrlindaService, UsageIsNumberedAndWhatIsNotOfTheProtocolIsRefused)
{
    auto post = [this](const std::string& script, const std::string& body) { return Post(script, body); };
    auto [code, answer] = post("greetings.php", "Action=SaveUsage&Param2=11%3B1%3B-7%3B2026%7C12%3B1%3B5%3B2026&Param3=0");
    EXPECT_EQ(code, "200");
    EXPECT_EQ(answer, "[General]\r\nResult=OK\r\n\r\n[Usage]\r\n1|11|1|-7|2026\r\n2|12|1|5|2026\r\n\r\n");
    // Only the records after the client's highest come back.
    EXPECT_EQ(post("greetings.php", "Action=SaveUsage&Param2=&Param3=1").second,
              "[General]\r\nResult=OK\r\n\r\n[Usage]\r\n2|12|1|5|2026\r\n\r\n");
    const std::string refused[] = {
        "Action=GetGreetings&Param2=1%27%20OR%201=1",  // not a number
        "Action=GetGreetings&Param2=1&Param5=7",       // a sex that does not exist
        "Action=SaveUsage&Param2=1%3B2%3B3&Param3=0",  // three values in a usage line
        "Action=SaveUsage&Param2=1%3B%3B3%3B4",        // an empty one
        "Action=DropTables",
    };
    for (const std::string& body : refused)
        EXPECT_EQ(post("greetings.php", body).first, "400") << body;
    EXPECT_EQ(post("contact.php", "Action=SendComment&MessageText=").first, "400");
    EXPECT_EQ(post("contact.php", "Action=SendComment&MessageText=0J%2FRgA%3D%3D&DebugInfo=bm90IGd6aXA%3D").first, "400");
    const Json stats = Json::parse(Service({"stats", "--json"}).out);
    EXPECT_EQ(stats["usageReports"], 2);
    EXPECT_EQ(stats["feedback"], 0);
}

TEST_P(OrlindaService, APublishedUpdateIsFoundAndInstalledByTheUpdater)
{
    std::filesystem::create_directories(data_.File("release/help"));
    WriteFile(data_.File("release/orlinda.txt"), "version 2.5");
    WriteFile(data_.File("release/help/index.htm"), "<p>help</p>");
    const CliResult published = Service({"publish", data_.File("release"), "2.5.0"});
    ASSERT_EQ(published.code, 0) << published.err;
    EXPECT_EQ(published.out, "published 2.5.0: 2 files\n");
    std::filesystem::create_directories(data_.File("installed"));
    const CliResult updated = Client({"update", "--base", Url("update/"), "--app-dir", data_.File("installed")});
    ASSERT_EQ(updated.code, 0) << updated.out << updated.err;
    EXPECT_EQ(ReadFile(data_.File("installed/orlinda.txt")), "version 2.5");
    EXPECT_EQ(ReadFile(data_.File("installed/help/index.htm")), "<p>help</p>");
    const CliResult again = Client({"update", "--base", Url("update/"), "--app-dir", data_.File("installed")});
    EXPECT_NE(again.out.find("nothing to update"), std::string::npos) << again.out;
}

ORLINDA_ON_BOTH_ENGINES(OrlindaService);

// With the operator's certificate the service speaks HTTPS, and the client checks it.
TEST(OrlindaServiceTls, ServesHttpsWithTheOperatorsCertificate)
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    TempDir data, client;
    TestCA ca(data.Path());
    const int port = FreePort();
    Process service({ServicePath(), "--data", data.File("service"), "--listen", "127.0.0.1:" + std::to_string(port),
                     "--cert", ca.CertFile, "--key", ca.KeyFile},
                    data.File("service.log"));
    ASSERT_TRUE(WaitForPort(port, 20000)) << ReadFile(data.File("service.log"));
    std::filesystem::create_directories(client.File("Tarvell/Orlinda"));
    WriteFile(client.File("Tarvell/Orlinda/config.dat"),
              "ServiceURL=https://localhost:" + std::to_string(port) + "/\r\n");
    const std::vector<std::string> send = {"--data", client.Path(), "feedback", "--text", "Через HTTPS"};
    // Trusted: delivered. Not trusted: refused, nothing stored.
    EXPECT_EQ(RunCli(send, CliOptions::WithEnvironment("-u ORLINDA_SERVICE_URL ORLINDA_CA_FILE=" + ShellQuote(ca.CAFile))).code, 0);
    EXPECT_NE(RunCli(send, CliOptions::WithEnvironment("-u ORLINDA_SERVICE_URL -u ORLINDA_CA_FILE")).code, 0);
    const CliResult listed = RunService({"feedback", "--json", "--all", "--data", data.File("service")});
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
    EXPECT_NE(listed.out.find("Через HTTPS"), std::string::npos) << listed.out;
}

// One address asking faster than its rate is told to wait (429) and none of it reaches
// the store; the limit lives in memory only.
TEST(OrlindaServiceRate, AnAddressAskingTooFastIsToldToWait)
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    TempDir data;
    const int port = FreePort();
    Process service({ServicePath(), "--data", data.File("service"), "--listen", "127.0.0.1:" + std::to_string(port),
                     "--rate", "2"},
                    data.File("service.log"));
    ASSERT_TRUE(WaitForPort(port, 20000)) << ReadFile(data.File("service.log"));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/greetings.php";
    std::string codes;
    for (int i = 0; i < 10; ++i)
        codes += PostForm(url, "Action=SaveUsage&Param2=1%3B1%3B1%3B2026&Param3=0").first + " ";
    EXPECT_NE(codes.find("200"), std::string::npos) << codes;
    EXPECT_NE(codes.find("429"), std::string::npos) << codes;
    const Json stats = Json::parse(RunService({"stats", "--json", "--data", data.File("service")}).out);
    // Only the requests let through were stored.
    size_t okCount = 0;
    for (size_t at = codes.find("200"); at != std::string::npos; at = codes.find("200", at + 3))
        ++okCount;
    EXPECT_EQ(stats["usageReports"].get<size_t>(), okCount);
}
