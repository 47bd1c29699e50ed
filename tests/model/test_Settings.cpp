#include "model/Settings.h"

#include "core/Unicode.h"
#include "core/ValueEscaping.h"
#include "model/Paths.h"
#include "model/SettingsKeys.h"
#include "platform/Folders.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orlinda;
using orlinda::test::ReadFile;
using orlinda::test::TempDir;
using orlinda::test::WriteFile;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDataRoot(root.Path());
        ASSERT_TRUE(CreateFolders());
        Settings().Clear();
    }
    void TearDown() override
    {
        Settings().Clear();
        SetDataRoot("");
    }
    TempDir root;
};

} // namespace

TEST_F(SettingsTest, FirstRunGetsTheFiveDefaults)
{
    EXPECT_FALSE(LoadSettings()) << "there was nothing to load";
    EXPECT_TRUE(FirstRun());
    const TOptionsList& s = Settings();
    EXPECT_EQ(s.GetValue(SettingsKey::Skin), "System (internal)");
    EXPECT_TRUE(s.GetBool(SettingsKey::CloseToTray));
    EXPECT_TRUE(s.GetBool(SettingsKey::MinimizeOnStartup));
    EXPECT_TRUE(s.GetBool(SettingsKey::CheckForUpdates));
    EXPECT_TRUE(s.GetBool(SettingsKey::Interactive));
    EXPECT_EQ(s.Count(), 5);
    // The other keys read as empty or false.
    EXPECT_EQ(s.GetValue(SettingsKey::OnUpdateAction), "");
    EXPECT_FALSE(s.GetBool(SettingsKey::UseProxy));

    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(ReadFile(AppPaths().ConfigFile),
              "Skin=System (internal)\r\nClose To Tray=TRUE\r\nMinimize On Startup=TRUE\r\n"
              "Check For Updates=TRUE\r\nInteractive=TRUE\r\n");
    Settings().Clear();
    EXPECT_TRUE(LoadSettings());
    EXPECT_FALSE(FirstRun());
}

TEST_F(SettingsTest, DefaultsFillOnlyMissingOrEmptyKeys)
{
    WriteFile(AppPaths().ConfigFile, "Skin=\r\nClose To Tray=FALSE\r\nSMTPHost=smtp.example.org\r\ninteractive=FALSE\r\n");
    EXPECT_TRUE(LoadSettings());
    EXPECT_FALSE(FirstRun());
    const TOptionsList& s = Settings();
    EXPECT_EQ(s.GetValue(SettingsKey::Skin), "System (internal)") << "an empty value gets the default";
    EXPECT_FALSE(s.GetBool(SettingsKey::CloseToTray)) << "FALSE is a value, not a missing key";
    EXPECT_FALSE(s.GetBool(SettingsKey::Interactive)) << "keys compare without letter case";
    EXPECT_TRUE(s.GetBool(SettingsKey::MinimizeOnStartup));
    EXPECT_EQ(s.GetValue(SettingsKey::SMTPHost), "smtp.example.org");
}

TEST_F(SettingsTest, AnExistingUsersSkinIsKept)
{
    // The system look is the default of new users only.
    WriteFile(AppPaths().ConfigFile, "Skin=Office2007 Blue (internal)\r\n");
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(Settings().GetValue(SettingsKey::Skin), "Office2007 Blue (internal)");
}

TEST_F(SettingsTest, UnreadableOrUnwritableFilesAreNoFailure)
{
    // A folder in place of config.dat: no settings to load, so the defaults apply, and
    // saving cannot replace it.
    ASSERT_EQ(::mkdir(AppPaths().ConfigFile.c_str(), 0777), 0);
    EXPECT_FALSE(LoadSettings());
    EXPECT_TRUE(FirstRun());
    EXPECT_EQ(Settings().GetValue(SettingsKey::Skin), "System (internal)");
    EXPECT_FALSE(SaveSettings()) << "a folder cannot be replaced by the file";
    EXPECT_TRUE(IsExistingFolder(AppPaths().ConfigFile));

    // A settings folder that is gone: saving fails, nothing is thrown.
    SetDataRoot(root.File("missing"));
    EXPECT_FALSE(SaveSettings());
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptUntilTheUserChangesASetting)
{
    ORLINDA_AS_NOBODY();
    const std::string file = AppPaths().ConfigFile;
    const std::string stored = "Skin=Dark\r\nSMTPPass=scrambled\r\nClose To Tray=FALSE\r\n";
    WriteFile(file, stored);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);

    EXPECT_FALSE(LoadSettings());
    EXPECT_FALSE(FirstRun()) << "the file is there";
    EXPECT_EQ(Settings().GetValue(SettingsKey::Skin), "System (internal)");
    EXPECT_EQ(SettingsReadFailureFile(), file);
    EXPECT_NE(SettingsReadFailure().find("Permission denied"), std::string::npos) << SettingsReadFailure();

    // What the program records of itself is no reason to write over the user's file.
    EXPECT_FALSE(SaveSettings());
    Settings().SetValue(SettingsKey::Layout, "|1|2|3|4");
    Settings().SetValue(SettingsKey::HolidaysSort, "-2");
    EXPECT_FALSE(SaveSettings());
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(ReadFile(file), stored);
    ::chmod(file.c_str(), 0);

    // The user's own change: the unreadable file goes aside whole, the settings are new.
    Settings().SetBool(SettingsKey::UseProxy, true);
    ASSERT_TRUE(SaveSettings());
    EXPECT_TRUE(SettingsReadFailure().empty());
    std::vector<std::string> aside;
    for (const auto& name : FilesInFolder(AppPaths().UserFolder))
        if (name.rfind("config.dat.bad-", 0) == 0)
            aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    ::chmod((AppPaths().UserFolder + aside[0]).c_str(), 0600);
    EXPECT_EQ(ReadFile(AppPaths().UserFolder + aside[0]), stored);
    EXPECT_NE(ReadFile(file).find("UseProxy=TRUE"), std::string::npos);
    EXPECT_TRUE(SaveSettings()) << "later saves go on as usual";
}

TEST_F(SettingsTest, TheSettingsFileStaysTheUsersAlone)
{
    const mode_t old = ::umask(022);
    LoadSettings();
    const bool saved = SaveSettings();
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat(AppPaths().ConfigFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file the user opened to the group keeps that.
    ASSERT_EQ(::chmod(AppPaths().ConfigFile.c_str(), 0640), 0);
    Settings().SetValue(SettingsKey::SMTPHost, "smtp.example.org");
    ASSERT_TRUE(SaveSettings());
    ASSERT_EQ(::stat(AppPaths().ConfigFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

namespace {

// A value another program wrote, in its stored form: Cyrillic, a per cent sign, a line break.
const std::string kSignature = Utf8ToCp1251("С уважением,\r\n100%");

TEST_F(SettingsTest, WhatAnotherProgramWroteIsTakenInAsItsValue)
{
    const std::string file = AppPaths().ConfigFile;
    WriteFile(file, "Sender=me@example.org\r\n");
    ASSERT_TRUE(LoadSettings());
    // Meanwhile another program sets the signature, and a skin: a key this program had
    // only filled with its default.
    WriteFile(file, "Sender=me@example.org\r\nSignature=" + EscapeValue(kSignature) + "\r\nSkin=Dark\r\n");
    Settings().SetValue(SettingsKey::SMTPHost, "smtp.example.org");  // changed here
    ASSERT_TRUE(SaveSettings());

    for (bool again : {false, true}) {
        EXPECT_EQ(Settings().GetValue("Signature"), kSignature) << again;
        EXPECT_EQ(Settings().GetValue(SettingsKey::Skin), "Dark") << again;
        EXPECT_EQ(Settings().GetValue(SettingsKey::SMTPHost), "smtp.example.org") << again;
        EXPECT_EQ(Settings().GetValue(SettingsKey::Sender), "me@example.org") << again;
        // Read back from the file as the next start reads it.
        Settings().Clear();
        ASSERT_TRUE(LoadSettings());
    }
}

TEST_F(SettingsTest, AKeyTheOtherProgramDroppedComesBackAsItsDefault)
{
    const std::string file = AppPaths().ConfigFile;
    WriteFile(file, "Skin=Dark\r\nSender=me@example.org\r\n");
    ASSERT_TRUE(LoadSettings());
    WriteFile(file, "Sender=me@example.org\r\n");
    Settings().SetValue(SettingsKey::SMTPHost, "smtp.example.org");
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Settings().GetValue(SettingsKey::Skin), SettingsDefault::Skin);
    EXPECT_TRUE(Settings().GetBool(SettingsKey::CloseToTray)) << "defaults filled here are not taken away";
}

TEST_F(SettingsTest, AFailedSaveLosesNeitherSide)
{
    ORLINDA_AS_NOBODY();
    const std::string file = AppPaths().ConfigFile;
    WriteFile(file, "Sender=me@example.org\r\n");
    ASSERT_TRUE(LoadSettings());
    const std::string theirs = "Sender=me@example.org\r\nSignature=" + EscapeValue(kSignature) + "\r\n";
    WriteFile(file, theirs);
    Settings().SetValue(SettingsKey::SMTPHost, "smtp.example.org");

    // The folder cannot be written: the save says so and the other program's file stays.
    ASSERT_EQ(::chmod(AppPaths().UserFolder.c_str(), 0500), 0);
    EXPECT_FALSE(SaveSettings());
    ::chmod(AppPaths().UserFolder.c_str(), 0700);
    EXPECT_EQ(ReadFile(file), theirs);
    EXPECT_EQ(Settings().GetValue(SettingsKey::SMTPHost), "smtp.example.org");

    // The next save writes both.
    ASSERT_TRUE(SaveSettings());
    Settings().Clear();
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Settings().GetValue("Signature"), kSignature);
    EXPECT_EQ(Settings().GetValue(SettingsKey::SMTPHost), "smtp.example.org");
}

} // namespace
