// orlinda-service's operator commands: a texts file cut short is refused whole, what
// clients sent reaches the terminal with its control characters escaped, the data is the
// service user's alone, and `publish` takes files only, follows no link and leaves no
// file of an earlier version behind.
#include "service/support/ServiceFixture.h"

#include "core/Base64.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "greetings/GreetingLibrary.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace orlinda;
using namespace orlinda::test;
namespace fs = std::filesystem;

namespace {

class ServiceOperator : public ServiceFixture {};

std::string LibraryOf(int count)
{
    std::vector<TLibraryGreeting> texts(count);
    for (int i = 0; i < count; ++i) {
        texts[i].HolidayUID = 7;
        texts[i].Text = "Поздравляю с праздником, номер " + std::to_string(i) + "!";
        texts[i].WishID = LibraryWishID(7, texts[i].Text);
    }
    return TGreetingLibrary::Serialize(texts);
}

int Mode(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

} // namespace

TEST_P(ServiceOperator, ATextsFileCutShortIsRefusedWhole)
{
    const std::string whole = LibraryOf(40);
    // Cut inside a text ("Поздра…"), and cut just after a whole line.
    const std::string cuts[] = {whole.substr(0, whole.size() / 2), whole.substr(0, whole.rfind('\n', whole.size() / 2) + 1)};
    for (const std::string& cut : cuts) {
        WriteFile(data_.File("cut.dat"), cut);
        const CliResult r = Service({"texts", "import", data_.File("cut.dat")});
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Stats()["texts"], 3);
    WriteFile(data_.File("whole.dat"), whole);
    EXPECT_EQ(Service({"texts", "import", data_.File("whole.dat")}).out, "40 texts imported\n");
}

TEST_P(ServiceOperator, FeedbackReachesTheTerminalWithItsControlCharactersEscaped)
{
    const std::string message = "Привет\x1b]0;чужой заголовок\x07\x1b[2J\nвторая строка\xc2\x9b" "31m";
    const std::string body = "Action=SendComment&MessageText=" + UrlEncodeForm(Base64Encode(Utf8ToCp1251(message))) +
                             "&SenderEmail=" + UrlEncodeForm(Base64Encode("a\x1b[2J@example.org"));
    ASSERT_EQ(Post("contact.php", body).first, "200");
    const std::string listed = Service({"feedback"}).out;
    const std::string shown = Service({"feedback", "--show", "1"}).out;
    for (const std::string& out : {listed, shown}) {
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
        EXPECT_NE(out.find("Привет\\u001b]0;чужой заголовок\\u0007\\u001b[2J\nвторая строка"), std::string::npos) << out;
        EXPECT_NE(out.find("a\\u001b[2J@example.org"), std::string::npos) << out;
    }
}

ORLINDA_ON_BOTH_ENGINES(ServiceOperator);

namespace {

class ServiceOperatorOnSqlite : public ServiceFixture {};

} // namespace

TEST_P(ServiceOperatorOnSqlite, TheDataIsTheServiceUsersAlone)
{
    EXPECT_EQ(Post("contact.php", "Action=SendComment&MessageText=" + UrlEncodeForm(Base64Encode("thanks"))).first, "200");
    EXPECT_EQ(Mode(data_.File("service")), 0700);
    EXPECT_EQ(Mode(data_.File("service/update")), 0700);
    for (const char* file : {"orlinda-service.db", "orlinda-service.db-wal", "orlinda-service.db-shm"})
        EXPECT_EQ(Mode(data_.File("service") + "/" + file), 0600) << file;
    // A folder and a database made open before are closed when the service next opens them.
    service_.reset();
    ::chmod(data_.File("service").c_str(), 0755);
    ::chmod(data_.File("service/orlinda-service.db").c_str(), 0644);
    EXPECT_EQ(Service({"stats"}).code, 0);
    EXPECT_EQ(Mode(data_.File("service")), 0700);
    EXPECT_EQ(Mode(data_.File("service/orlinda-service.db")), 0600);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceOperatorOnSqlite, ::testing::Values("sqlite"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// `publish` refuses a link or an unsafe name in what it is given and writes nothing then;
// a link inside update/ is not written through.
TEST(ServicePublish, RefusesLinksAndUnsafeNamesWritingNothing)
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    TempDir data;
    const std::string folder = data.File("service");
    WriteFile(data.File("secret.txt"), "not to be published");
    struct Case {
        const char* what;
        std::string name;  // a file of the release besides orlinda.txt
        bool link;
    };
    const Case cases[] = {
        {"a link to a file outside", "help/linked.txt", true},
        {"'|' in a name", "a|b.txt", false},
        {"'\\' in a name", "a\\b.txt", false},
        {"a control character in a name", "a\x1b[2Jb.txt", false},
        {"a line break in a name", "a\nb.txt", false},
    };
    for (const Case& c : cases) {
        const std::string release = data.File("release");
        fs::remove_all(release);
        fs::create_directories(release + "/help");
        WriteFile(release + "/orlinda.txt", "version 2.5");
        if (c.link)
            fs::create_symlink(data.File("secret.txt"), release + "/" + c.name);
        else
            WriteFile(release + "/" + c.name, "x");
        const CliResult r = RunService({"publish", release, "2.5.0", "--data", folder});
        EXPECT_EQ(r.code, 2) << c.what << ": " << r.out << r.err;
        EXPECT_FALSE(fs::exists(folder + "/update/index.dat")) << c.what;
        EXPECT_FALSE(fs::exists(folder + "/update/appdir/orlinda.txt")) << c.what;
    }
    // A link put into update/appdir/ is replaced by the file, the file it names untouched.
    fs::remove_all(data.File("release"));
    fs::create_directories(data.File("release"));
    WriteFile(data.File("release/orlinda.txt"), "version 2.5");
    fs::create_directories(folder + "/update/appdir");
    fs::create_symlink(data.File("secret.txt"), folder + "/update/appdir/orlinda.txt");
    ASSERT_EQ(RunService({"publish", data.File("release"), "2.5.0", "--data", folder}).code, 0);
    EXPECT_EQ(ReadFile(data.File("secret.txt")), "not to be published");
    EXPECT_FALSE(fs::is_symlink(folder + "/update/appdir/orlinda.txt"));
    EXPECT_EQ(ReadFile(folder + "/update/appdir/orlinda.txt"), "version 2.5");
    // A linked folder in appdir/ is not written through either.
    fs::create_directories(data.File("elsewhere"));
    fs::create_symlink(data.File("elsewhere"), folder + "/update/appdir/help");
    fs::create_directories(data.File("release/help"));
    WriteFile(data.File("release/help/index.htm"), "<p>help</p>");
    EXPECT_NE(RunService({"publish", data.File("release"), "2.5.1", "--data", folder}).code, 0);
    EXPECT_TRUE(fs::is_empty(data.File("elsewhere")));
}

// A new version leaves no file that only an earlier version listed.
TEST(ServicePublish, FilesOfEarlierVersionsAreRemoved)
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    TempDir data;
    const std::string folder = data.File("service");
    fs::create_directories(data.File("v1/help"));
    WriteFile(data.File("v1/orlinda.txt"), "version 1");
    WriteFile(data.File("v1/help/old.htm"), "<p>old</p>");
    ASSERT_EQ(RunService({"publish", data.File("v1"), "1.0", "--data", folder}).code, 0);
    fs::create_directories(data.File("v2"));
    WriteFile(data.File("v2/orlinda.txt"), "version 2");
    ASSERT_EQ(RunService({"publish", data.File("v2"), "2.0", "--data", folder}).code, 0);
    EXPECT_EQ(ReadFile(folder + "/update/appdir/orlinda.txt"), "version 2");
    EXPECT_FALSE(fs::exists(folder + "/update/appdir/help"));
    const std::string index = ReadFile(folder + "/update/index.dat");
    EXPECT_EQ(index.find("old.htm"), std::string::npos) << index;
}
