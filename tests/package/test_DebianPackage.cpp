// The Debian package: made by CPack from this build, unpacked into a temporary root with
// dpkg -x; its fields, its files, the desktop entry and AppStream metadata as the
// validators see them, and the installed orlinda-cli running from there with its data.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace orlinda::test;
namespace fs = std::filesystem;

namespace {

struct Output {
    int code = -1;
    std::string text;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command, standard output and error together.
Output Shell(const std::string& command)
{
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.text.append(buffer, n);
    const int status = ::pclose(pipe);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* binary = std::getenv("ORLINDA_BINARY_DIR");
        ASSERT_TRUE(binary) << "ORLINDA_BINARY_DIR is not set";
        work_ = new TempDir;
        const std::string staging = work_->File("cpack");
        Output made = Shell("cpack --config " + Quote(std::string(binary) + "/CPackConfig.cmake") + " -B " + Quote(staging));
        ASSERT_EQ(made.code, 0) << made.text;
        for (const auto& e : fs::directory_iterator(staging))
            if (e.path().extension() == ".deb")
                deb_ = e.path().string();
        ASSERT_FALSE(deb_.empty()) << made.text;
        root_ = work_->File("root");
        Output unpacked = Shell("dpkg -x " + Quote(deb_) + " " + Quote(root_));
        ASSERT_EQ(unpacked.code, 0) << unpacked.text;
    }
    static void TearDownTestSuite()
    {
        delete work_;
        work_ = nullptr;
    }
    void SetUp() override
    {
        if (deb_.empty() || !fs::exists(root_))
            GTEST_SKIP() << "the package could not be made";
    }

    static std::string Field(const std::string& name)
    {
        Output f = Shell("dpkg-deb -f " + Quote(deb_) + " " + name);
        return f.code == 0 ? f.text.substr(0, f.text.find_last_not_of('\n') + 1) : std::string();
    }

    static inline TempDir* work_ = nullptr;
    static inline std::string deb_;
    static inline std::string root_;
};

} // namespace

TEST_F(DebianPackage, NameFieldsAndDependencies)
{
    const std::string arch = Shell("dpkg --print-architecture").text;
    const std::string version = Field("Version");
    EXPECT_EQ(fs::path(deb_).filename().string(), "orlinda_" + version + "_" + arch.substr(0, arch.find('\n')) + ".deb");
    EXPECT_EQ(Field("Package"), "orlinda");
    const std::string depends = Field("Depends");
    // Computed from the libraries the programs link.
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libssl3"), std::string::npos) << depends;
    // The calendar is written by the program itself: libical is only the tests' reader.
    EXPECT_EQ(depends.find("libical"), std::string::npos) << depends;
}

TEST_F(DebianPackage, FilesInTheirPlaces)
{
    const char* exes = std::getenv("ORLINDA_EXECUTABLES");
    ASSERT_TRUE(exes);
    for (const std::string& exe : Split(exes)) {
        const fs::path p = fs::path(root_) / "usr/bin" / exe;
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
    }
    for (const char* file : {"usr/share/orlinda/holidays.dat", "usr/share/orlinda/smtp.dat", "usr/share/orlinda/help.dat",
                             "usr/share/orlinda/namedays.dat",
                             "usr/share/applications/Orlinda.desktop", "usr/share/metainfo/com.tarvell.Orlinda.metainfo.xml",
                             "usr/share/icons/hicolor/scalable/apps/orlinda.svg"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(root_) / file)) << file;
    // The PNG sizes are drawn at build time where Qt's SVG module is at hand.
    if (fs::exists(std::string(std::getenv("ORLINDA_BINARY_DIR")) + "/share/icons/hicolor"))
        for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
            const fs::path png = fs::path(root_) / "usr/share/icons/hicolor" / size / "apps/orlinda.png";
            ASSERT_TRUE(fs::is_regular_file(png)) << png;
            EXPECT_EQ(ReadFile(png.string()).substr(1, 3), "PNG");
        }
}

TEST_F(DebianPackage, DesktopEntryAndMetadataAreValid)
{
    const std::string desktop = root_ + "/usr/share/applications/Orlinda.desktop";
    Output entry = Shell("desktop-file-validate " + Quote(desktop));
    EXPECT_EQ(entry.code, 0) << entry.text;
    EXPECT_TRUE(entry.text.empty()) << entry.text;
    const std::string text = ReadFile(desktop);
    for (const char* line : {"Name[ru]=Орлинда", "GenericName[ru]=", "Comment[ru]=", "Categories=Office;Calendar;",
                             "Exec=Orlinda", "Icon=orlinda"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    Output metadata = Shell("appstreamcli validate --no-net " + Quote(root_ + "/usr/share/metainfo/com.tarvell.Orlinda.metainfo.xml"));
    EXPECT_EQ(metadata.code, 0) << metadata.text;
}

TEST_F(DebianPackage, LintianFindsNoErrorsOrWarnings)
{
    if (Shell("command -v lintian").code != 0)
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    const Output r = Shell("lintian --fail-on error,warning " + Quote(deb_));
    EXPECT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(r.text.find("E: orlinda"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("W: orlinda"), std::string::npos) << r.text;
    // The manual pages of the three programs, the copyright and the changelog are there.
    for (const char* file : {"usr/share/man/man1/Orlinda.1.gz", "usr/share/man/man1/OrlindaContact.1.gz",
                             "usr/share/man/man1/orlinda-cli.1.gz", "usr/share/man/man1/orlinda-service.1.gz",
                             "lib/systemd/system/orlinda-service.service", "usr/share/doc/orlinda/copyright",
                             "usr/share/doc/orlinda/changelog.gz"})
        EXPECT_TRUE(fs::exists(fs::path(root_) / file)) << file;
}

TEST_F(DebianPackage, TheInstalledToolRunsAndFindsItsData)
{
    const std::string cli = root_ + "/usr/bin/orlinda-cli";
    Output version = Shell(Quote(cli) + " --version");
    EXPECT_EQ(version.code, 0) << version.text;
    EXPECT_NE(version.text.find(Field("Version")), std::string::npos) << version.text;

    // The holidays come from the installed /usr/share/orlinda of the unpacked root.
    TempDir data;
    const std::string ics = data.File("out.ics");
    Output exported = Shell("XDG_RUNTIME_DIR=" + Quote(data.Path()) + " " + Quote(cli) + " --data " + Quote(data.Path()) +
                            " export-ics --holidays --year 2027 " + Quote(ics) + " 2>/dev/null");
    ASSERT_EQ(exported.code, 0) << exported.text;
    auto summary = nlohmann::json::parse(exported.text);
    EXPECT_GT(summary["holidays"].get<int>(), 10) << exported.text;
    EXPECT_EQ(ReadFile(ics).rfind("BEGIN:VCALENDAR", 0), 0u);
}
