// orlinda-cli contacts sync against a real CardDAV server: Radicale from Debian's packages,
// started on a free loopback port with its own folder and users for each test.
#include "support/LoopbackPeers.h"
#include "support/Radicale.h"
#include "support/RunCli.h"
#include "support/TempDir.h"
#include "support/XdgSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orlinda::test;
using Json = nlohmann::ordered_json;

namespace {

std::string Card(const std::string& version, const std::string& uid, const std::string& lines)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\nUID:" + uid + "\r\n" + lines + "END:VCARD\r\n";
}

const std::string kIvan = Card("3.0", "ivan-1", "FN:Иван Петров\r\nN:Петров;Иван;;;\r\nBDAY:--0415\r\nEMAIL;TYPE=INTERNET:ivan@example.org\r\n");
const std::string kMaria = Card("4.0", "urn:uuid:maria-2", "FN:Мария Иванова\r\nBDAY:19850314\r\nANNIVERSARY:20100807\r\nGENDER:F\r\n");
const std::string kApple = Card("3.0", "apple-3",
                                "FN:Пётр Сидоров\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-11-02\r\n"
                                "item1.X-ABDATE;type=pref:2005-06-18\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n");
const std::string kOld = Card("3.0", "old-4", "FN:Ольга Смирнова\r\nBDAY:1604-01-09\r\nX-ANNIVERSARY:1999-09-09\r\n");

class CliContacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveRadicale())
            GTEST_SKIP() << "Radicale (python3-radicale) is not installed";
        server_ = std::make_unique<Radicale>();
        users_ = root_.Path() + "/Tarvell/Orlinda/users.dat";
        state_ = root_.Path() + "/Tarvell/Orlinda/carddav.json";
    }

    CliResult Sync(const std::string& url, std::vector<std::string> extra = {}, const std::string& password = "secret")
    {
        std::vector<std::string> args = {"--data", root_.Path(), "--now", "2026-05-01 10:00:00", "contacts", "sync",
                                         "--url", url, "--user", "alice"};
        args.insert(args.end(), extra.begin(), extra.end());
        if (extra.empty() || extra.front() != "--security")
            args.insert(args.end(), {"--security", "none"});
        return RunCli(args, CliOptions::WithEnvironment("ORLINDA_DAV_PASSWORD=" + ShellQuote(password)));
    }
    // The same run with writes to files refused as on a full disk (the output goes through
    // a pipe, which the limit does not reach).
    CliResult SyncOnAFullDisk(const std::string& url)
    {
        TempDir io;
        std::string command = "( trap '' XFSZ; ulimit -f 0; exec env ORLINDA_DAV_PASSWORD=secret " + ShellQuote(CliPath());
        for (const std::string& a : {std::string("--data"), root_.Path(), std::string("contacts"), std::string("sync"),
                                     std::string("--url"), url, std::string("--user"), std::string("alice"),
                                     std::string("--security"), std::string("none")})
            command += " " + ShellQuote(a);
        command += " 2>&1 </dev/null; ) | cat >" + ShellQuote(io.File("out"));
        CliResult r;
        const int status = std::system(("bash -c " + ShellQuote(command + "; exit ${PIPESTATUS[0]}")).c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = ReadFile(io.File("out"));
        return r;
    }
    static Json Counts(const CliResult& r)
    {
        EXPECT_EQ(r.code, 0) << r.err;
        return r.code == 0 ? Json::parse(r.out) : Json();
    }
    static Json Expect(int added, int updated, int removed, int unchanged, int books)
    {
        return Json{{"added", added}, {"updated", updated}, {"removed", removed}, {"unchanged", unchanged}, {"books", books}};
    }
    // The people by name.
    std::map<std::string, Json> People()
    {
        CliResult r = RunCli({"dump", "--kind", "users", users_});
        EXPECT_EQ(r.code, 0) << r.err;
        std::map<std::string, Json> people;
        if (r.code == 0)
            for (const Json& p : Json::parse(r.out))
                people[p["FDisplayName"].get<std::string>()] = p;
        return people;
    }
    void FillBooks()
    {
        server_->MakeBook("friends");
        server_->MakeBook("family");
        server_->PutCard("friends", "ivan.vcf", kIvan);
        server_->PutCard("friends", "maria.vcf", kMaria);
        server_->PutCard("family", "apple.vcf", kApple);
        server_->PutCard("family", "old.vcf", kOld);
    }

    XdgSandbox home_;
    TempDir root_;
    std::unique_ptr<Radicale> server_;
    std::string users_, state_;
};

} // namespace

TEST_F(CliContacts, FirstSyncTakesEveryCardInVersions3And4AndApplesForms)
{
    FillBooks();
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(4, 0, 0, 0, 2));
    auto people = People();
    ASSERT_EQ(people.size(), 4u);
    const Json& ivan = people["Иван Петров"];
    EXPECT_EQ(ivan["FEmail"], "ivan@example.org");
    EXPECT_NE(ivan["FBirthday"], 0.0);
    EXPECT_NE(ivan["FOptions"].get<std::string>().find("BirthYearUnknown=TRUE"), std::string::npos);
    EXPECT_NE(ivan["FOptions"].get<std::string>().find("CardUID=ivan-1"), std::string::npos);
    const Json& maria = people["Мария Иванова"];
    EXPECT_EQ(maria["FSex"], "Female");
    EXPECT_NE(maria["FMarriageDate"], 0.0);
    EXPECT_EQ(maria["FMarriageCongrat"], 1);
    EXPECT_EQ(maria["FOptions"].get<std::string>().find("BirthYearUnknown"), std::string::npos);
    const Json& petr = people["Пётр Сидоров"];
    EXPECT_NE(petr["FOptions"].get<std::string>().find("BirthYearUnknown=TRUE"), std::string::npos);
    EXPECT_NE(petr["FMarriageDate"], 0.0);
    const Json& olga = people["Ольга Смирнова"];
    EXPECT_NE(olga["FOptions"].get<std::string>().find("BirthYearUnknown=TRUE"), std::string::npos);
    EXPECT_NE(olga["FMarriageDate"], 0.0);

    // Nothing changed on the server: nothing is fetched or written again.
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(0, 0, 0, 4, 2));
}

TEST_F(CliContacts, EveryFormOfTheAddressFindsTheBooks)
{
    FillBooks();
    struct Case {
        std::string url;
        std::vector<std::string> extra;
        int books;
    } cases[] = {
        {server_->Url("/"), {}, 2},
        {server_->Url("/alice/"), {}, 2},
        {server_->Url("/alice/friends/"), {}, 1},
        {server_->Url("/"), {"--book", "/alice/family/"}, 1},
        {server_->Url("/"), {"--book", server_->Url("/alice/family")}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra = c.extra;
        CliResult r = Sync(c.url, extra);
        ASSERT_EQ(r.code, 0) << c.url << "\n" << r.err;
        EXPECT_EQ(Json::parse(r.out)["books"], c.books) << c.url;
    }
    CliResult missing = Sync(server_->Url("/"), {"--book", "/alice/nothing/"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no address book"), std::string::npos) << missing.err;
}

TEST_F(CliContacts, ChangedAndRemovedCardsKeepWhatOnlyOrlindaKnows)
{
    FillBooks();
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(4, 0, 0, 0, 2));

    // What only Orlinda knows of Ivan: holidays, form of address, relation.
    CliResult dump = RunCli({"dump", "--kind", "users", users_});
    ASSERT_EQ(dump.code, 0) << dump.err;
    Json people = Json::parse(dump.out);
    for (Json& p : people)
        if (p["FDisplayName"] == "Иван Петров") {
            p["FHolidays"] = "12=+\r\n";
            p["FOptions"] = p["FOptions"].get<std::string>() + "FStyle=1\r\nFTarget=3\r\n";
        }
    WriteFile(root_.File("people.json"), people.dump());
    CliResult built = RunCli({"build", "--kind", "users", root_.File("people.json"), users_});
    ASSERT_EQ(built.code, 0) << built.err;

    server_->PutCard("friends", "ivan.vcf",
                     Card("3.0", "ivan-1", "FN:Иван Петрович Петров\r\nBDAY:1980-04-15\r\nEMAIL:ivan@new.example\r\nGENDER:M\r\n"));
    server_->DeleteCard("family", "old.vcf");
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(0, 1, 1, 2, 2));

    auto byName = People();
    ASSERT_EQ(byName.size(), 4u);  // the removed card's person stays
    const Json& ivan = byName["Иван Петрович Петров"];
    EXPECT_EQ(ivan["FEmail"], "ivan@new.example");
    EXPECT_EQ(ivan["FHolidays"], "12=+\r\n");
    const std::string options = ivan["FOptions"];
    EXPECT_NE(options.find("FStyle=1"), std::string::npos) << options;
    EXPECT_NE(options.find("FTarget=3"), std::string::npos) << options;
    EXPECT_EQ(options.find("BirthYearUnknown"), std::string::npos) << options;
    EXPECT_NE(byName["Ольга Смирнова"]["FOptions"].get<std::string>().find("CardRemoved=1"), std::string::npos);
    EXPECT_EQ(byName["Мария Иванова"]["FOptions"].get<std::string>().find("CardRemoved"), std::string::npos);

    // Marked once only.
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(0, 0, 0, 3, 2));
}

TEST_F(CliContacts, ATokenTheServerNoLongerKnowsMeansAFullResync)
{
    FillBooks();
    EXPECT_EQ(Counts(Sync(server_->Url("/alice/friends/"))), Expect(2, 0, 0, 0, 1));
    Json state = Json::parse(ReadFile(state_));
    for (auto& [key, book] : state["books"].items())
        book["token"] = "http://radicale.org/ns/sync/0000000000000000000000000000000000000000000000000000000000000000";
    WriteFile(state_, state.dump());
    server_->DeleteCard("friends", "maria.vcf");
    EXPECT_EQ(Counts(Sync(server_->Url("/alice/friends/"))), Expect(0, 0, 1, 1, 1));
    Json after = Json::parse(ReadFile(state_));
    for (auto& [key, book] : after["books"].items()) {
        EXPECT_NE(book["token"].get<std::string>().find("radicale"), std::string::npos);
        EXPECT_NE(book["token"], "http://radicale.org/ns/sync/0000000000000000000000000000000000000000000000000000000000000000");
        EXPECT_EQ(book["cards"].size(), 1u);
    }
}

TEST_F(CliContacts, AWrongPasswordOrAPlainConnectionChangesNothing)
{
    FillBooks();
    CliResult wrong = Sync(server_->Url(), {}, "wrong");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("401"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("nothing was changed"), std::string::npos) << wrong.err;
    EXPECT_TRUE(ReadFile(users_).empty());
    EXPECT_TRUE(ReadFile(state_).empty());

    // Without "none" the password never goes over plain HTTP.
    for (const char* security : {"auto", "ssl"}) {
        CliResult plain = Sync(server_->Url(), {"--security", security});
        EXPECT_EQ(plain.code, 1) << security;
        EXPECT_NE(plain.err.find("https"), std::string::npos) << plain.err;
        EXPECT_TRUE(ReadFile(users_).empty());
    }
}

TEST_F(CliContacts, AServerFailingHalfWayChangesNothing)
{
    FillBooks();
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(4, 0, 0, 0, 2));
    const std::string users = ReadFile(users_);
    const std::string state = ReadFile(state_);

    // A change in the book read first, and the one read after it the server cannot read
    // any more: the first book's change is fetched, then the run fails.
    const std::vector<std::string> order = server_->Books({"friends", "family"});
    server_->PutCard(order[0], "new.vcf", Card("3.0", "new-5", "FN:Новый Человек\r\n"));
    WriteFile(server_->Storage("/alice/" + order[1] + "/broken.vcf"), "BEGIN:VCARD\r\nthis is no card\r\n");
    CliResult r = Sync(server_->Url());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("/alice/" + order[1] + "/: 500"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(users_), users);
    EXPECT_EQ(ReadFile(state_), state);
}

TEST_F(CliContacts, WhatCannotBeWrittenIsReportedAndNothingIsLost)
{
    FillBooks();
    // users.dat cannot be written: neither it nor the sync state is there afterwards.
    CliResult full = SyncOnAFullDisk(server_->Url());
    EXPECT_EQ(full.code, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
    EXPECT_TRUE(ReadFile(users_).empty());
    EXPECT_TRUE(ReadFile(state_).empty());
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(4, 0, 0, 0, 2));

    // The people are saved but the sync state is not: said so, and the next run, reading
    // every card again, finds every person in place.
    std::filesystem::remove(state_);
    std::filesystem::create_directory(state_);
    CliResult noState = Sync(server_->Url());
    EXPECT_EQ(noState.code, 1);
    EXPECT_NE(noState.err.find("sync state could not be saved"), std::string::npos) << noState.err;
    std::filesystem::remove(state_);
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(0, 0, 0, 4, 2));
    EXPECT_EQ(People().size(), 4u);
}

TEST_F(CliContacts, OverHttpsTheCertificateIsCheckedOrTrustedByItsFingerprint)
{
    server_.reset();
    server_ = std::make_unique<Radicale>(true);
    FillBooks();
    auto run = [&](const std::vector<std::string>& extra, const std::string& environment) {
        std::vector<std::string> args = {"--data", root_.Path(), "contacts", "sync", "--url", server_->Url(), "--user", "alice"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args, CliOptions::WithEnvironment(environment + " ORLINDA_DAV_PASSWORD=secret"));
    };
    // An authority the system does not know: refused, with the reason; nothing written.
    CliResult unknown = run({}, "-u ORLINDA_CA_FILE");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("certificate"), std::string::npos) << unknown.err;
    EXPECT_TRUE(ReadFile(users_).empty());

    // Our own authority through ORLINDA_CA_FILE: auto and ssl both go over TLS.
    const std::string ca = "ORLINDA_CA_FILE=" + ShellQuote(server_->CA()->CAFile);
    EXPECT_EQ(Counts(run({}, ca)), Expect(4, 0, 0, 0, 2));
    EXPECT_EQ(Counts(run({"--security", "ssl"}, ca)), Expect(0, 0, 0, 4, 2));

    // The server's own certificate trusted by its fingerprint.
    RunCommand("openssl x509 -in " + ShellQuote(server_->CA()->CertFile) + " -noout -fingerprint -sha256 | cut -d= -f2 > " +
               ShellQuote(root_.File("fingerprint")));
    std::string fingerprint = ReadFile(root_.File("fingerprint"));
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
        fingerprint.pop_back();
    EXPECT_EQ(Counts(run({"--trust", fingerprint}, "-u ORLINDA_CA_FILE")), Expect(0, 0, 0, 4, 2));
    CliResult otherPrint = run({"--trust", std::string(64, 'A')}, "-u ORLINDA_CA_FILE");
    EXPECT_EQ(otherPrint.code, 1);
}

TEST_F(CliContacts, APersonAlreadyInTheListIsLinkedToTheirCardNotAddedTwice)
{
    FillBooks();
    WriteFile(root_.File("ivan.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\nEMAIL:old@example.org\r\nEND:VCARD\r\n");
    CliResult imported = RunCli({"--data", root_.Path(), "import-vcard", root_.File("ivan.vcf")});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Counts(Sync(server_->Url())), Expect(3, 1, 0, 0, 2));
    auto people = People();
    ASSERT_EQ(people.size(), 4u);
    EXPECT_EQ(people["Иван Петров"]["FEmail"], "ivan@example.org");
    EXPECT_NE(people["Иван Петров"]["FOptions"].get<std::string>().find("CardUID=ivan-1"), std::string::npos);
}
