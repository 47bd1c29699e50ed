// orlinda-service when its store fails: a statement that fails inside the engine (a
// trigger stands in for a full disk or a broken constraint) is answered 500 and leaves
// nothing behind for the next request; a restarted PostgreSQL server costs no request;
// processes starting together on a new store bring its schema up once, quietly.
#include "service/support/ServiceFixture.h"

#include "core/Base64.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "greetings/GreetingLibrary.h"

#include <string>
#include <thread>
#include <vector>

using namespace orlinda;
using namespace orlinda::test;

namespace {

class ServiceStoreFailures : public ServiceFixture {
protected:
    // Every row marked so fails to be stored: feedback and texts with "FAIL" in them, usage
    // of the year 1999.
    void InjectFailures() const
    {
        if (GetParam() == "sqlite") {
            Sql("CREATE TRIGGER fail_feedback BEFORE INSERT ON feedback WHEN NEW.message LIKE '%FAIL%'"
                " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"
                "CREATE TRIGGER fail_usage BEFORE INSERT ON usage WHEN NEW.year = 1999"
                " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"
                "CREATE TRIGGER fail_texts BEFORE INSERT ON greetings WHEN NEW.body LIKE '%FAIL%'"
                " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
            return;
        }
        Sql("CREATE FUNCTION fail_marked() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            " IF to_jsonb(NEW)::text ~ '(FAIL|\"year\": 1999)' THEN RAISE EXCEPTION 'injected failure'; END IF;"
            " RETURN NEW; END $$;"
            "CREATE TRIGGER fail_feedback BEFORE INSERT ON feedback FOR EACH ROW EXECUTE FUNCTION fail_marked();"
            "CREATE TRIGGER fail_usage BEFORE INSERT ON usage FOR EACH ROW EXECUTE FUNCTION fail_marked();"
            "CREATE TRIGGER fail_texts BEFORE INSERT ON greetings FOR EACH ROW EXECUTE FUNCTION fail_marked();");
    }

    std::string Message(const std::string& text) const
    {
        return "Action=SendComment&MessageText=" + UrlEncodeForm(Base64Encode(Utf8ToCp1251(text)));
    }

    std::string TextsFile(const std::string& name, const std::string& text) const
    {
        TLibraryGreeting g;
        g.HolidayUID = 1;
        g.Text = text;
        g.WishID = LibraryWishID(1, text);
        WriteFile(data_.File(name), TGreetingLibrary::Serialize({g}));
        return data_.File(name);
    }
};

} // namespace

TEST_P(ServiceStoreFailures, AFailedStatementLeavesNothingForTheNextRequest)
{
    ASSERT_NO_FATAL_FAILURE(InjectFailures());

    EXPECT_EQ(Post("contact.php", Message("FAIL: первое")).first, "500");
    EXPECT_EQ(Post("contact.php", Message("Второе сообщение")), std::make_pair(std::string("200"), std::string("OK")));
    const CliResult listed = Service({"feedback", "--json", "--all"});
    ASSERT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
    EXPECT_EQ(nlohmann::json::parse(listed.out)["message"], "Второе сообщение");

    EXPECT_EQ(Post("greetings.php", "Action=SaveUsage&Param3=0&Param2=" + UrlEncodeForm("5;1;1;2026|6;1;1;1999")).first,
              "500");
    const auto usage = Post("greetings.php", "Action=SaveUsage&Param3=0&Param2=" + UrlEncodeForm("7;1;-3;2026"));
    EXPECT_EQ(usage.first, "200");
    EXPECT_NE(usage.second.find("|7|1|-3|2026\r\n"), std::string::npos) << usage.second;
    EXPECT_EQ(Stats()["usageReports"], 1);

    EXPECT_NE(Service({"texts", "import", TextsFile("bad.dat", "FAIL: текст")}).code, 0);
    EXPECT_EQ(Stats()["texts"], 3);
    EXPECT_EQ(Service({"texts", "import", TextsFile("good.dat", "Всего доброго!")}).code, 0);
    EXPECT_EQ(Stats()["texts"], 4);

    // The queries answer their own request.
    const auto texts = Post("greetings.php", "Action=GetGreetings&Param2=1&Param5=1&Param8=1");
    EXPECT_NE(texts.second.find("Count=3"), std::string::npos) << texts.second;
}

// Services or imports starting together on a new store apply each migration once, and
// PostgreSQL's notices do not reach the operator.
TEST_P(ServiceStoreFailures, ImportsStartingTogetherOnANewStoreAllSucceedQuietly)
{
    std::vector<std::string> store = {"--data", data_.File("fresh")};
    if (cluster_) {
        ASSERT_NO_FATAL_FAILURE(Sql("CREATE DATABASE fresh"));
        std::string url = cluster_->Url();
        url.replace(url.rfind('/'), std::string::npos, "/fresh");
        store.insert(store.end(), {"--database", url});
    }
    const std::string file = TextsFile("one.dat", "Всего доброго!");
    std::vector<CliResult> results(3);
    std::vector<std::thread> imports;
    for (CliResult& r : results)
        imports.emplace_back([&r, &store, &file] {
            std::vector<std::string> args = {"texts", "import", file};
            args.insert(args.end(), store.begin(), store.end());
            r = RunService(args);
        });
    for (std::thread& t : imports)
        t.join();
    for (const CliResult& r : results) {
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "1 texts imported\n");
    }
    std::vector<std::string> stats = {"stats", "--json"};
    stats.insert(stats.end(), store.begin(), store.end());
    const CliResult again = RunService(stats);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(nlohmann::json::parse(again.out)["texts"], 1);
}

ORLINDA_ON_BOTH_ENGINES(ServiceStoreFailures);

namespace {

class ServiceOnPostgres : public ServiceStoreFailures {};

} // namespace

// After the server's restart the first request of every kind is served on a new
// connection, a transaction's too.
TEST_P(ServiceOnPostgres, TheFirstRequestsAfterARestartAreServed)
{
    ASSERT_EQ(Post("greetings.php", "Action=GetGreetings&Param2=1").first, "200");
    cluster_->Restart();
    EXPECT_EQ(Post("greetings.php", "Action=SaveUsage&Param3=0&Param2=" + UrlEncodeForm("7;1;-3;2026")).first, "200");
    cluster_->Restart();
    EXPECT_EQ(Post("contact.php", Message("После перезапуска")).first, "200");
    cluster_->Restart();
    EXPECT_EQ(Post("greetings.php", "Action=GetGreetings&Param2=1&Param8=1").first, "200");
    EXPECT_EQ(Stats()["usageReports"], 1);
    EXPECT_EQ(Stats()["feedback"], 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceOnPostgres, ::testing::Values("postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
