// The SMTP presets of the e-mail settings: which values a preset fixes, which stay the
// user's own, and what choosing one writes into the settings.
#include "model/SmtpPresets.h"

#include "core/Scramble.h"
#include "model/SettingsKeys.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace orlinda;
namespace key = orlinda::SettingsKey;

namespace {

class SmtpPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        presets.SetText("[Yandex]\r\nSMTPHost=smtp.yandex.ru\r\nSMTPPort=465\r\nSMTPSSL=TRUE\r\n\r\n"
                        "[Office]\r\nSMTPHost=mail.office\r\nSMTPPort=25\r\nSMTPUser=office\r\nSMTPPass=" +
                        Scramble("secret", kPasswordKey) + "\r\nSMTPSSL=FALSE\r\n\r\n");
        settings.SetValue(key::SMTPHost, "my.host");
        settings.SetValue(key::SMTPPort, "2525");
        settings.SetValue(key::SMTPUser, "me");
        settings.SetValue(key::SMTPPass, Scramble("mine", kPasswordKey));
        settings.SetBool(key::SMTPSSL, false);
    }
    TSmtpPresets presets;
    TOptionsList settings;
};

} // namespace

TEST_F(SmtpPresets, NamesInFileOrder)
{
    EXPECT_EQ(presets.Names(), (std::vector<std::string>{"Yandex", "Office"}));
}

TEST_F(SmtpPresets, APresetOfHostPortAndSslLeavesUserAndPasswordToTheUser)
{
    const TSmtpFields f = presets.Apply("Yandex", settings);
    EXPECT_EQ(f.selected, 0);
    EXPECT_TRUE(f.hostFixed && f.portFixed && f.sslFixed);
    EXPECT_FALSE(f.userFixed || f.passwordFixed);
    EXPECT_EQ(f.host, "smtp.yandex.ru");
    EXPECT_EQ(f.port, "465");
    EXPECT_TRUE(f.ssl);
    EXPECT_EQ(f.user, "me");
    EXPECT_EQ(f.password, "mine");
    EXPECT_EQ(settings.GetValue(key::SMTPProf), "Yandex");
    EXPECT_EQ(settings.GetValue(key::SMTPHost), "smtp.yandex.ru");
    EXPECT_EQ(settings.GetValue(key::SMTPPort), "465");
    EXPECT_EQ(settings.GetValue(key::SMTPUser), "me");
    EXPECT_EQ(Unscramble(settings.GetValue(key::SMTPPass), kPasswordKey), "mine");
    EXPECT_TRUE(settings.GetBool(key::SMTPSSL));
}

TEST_F(SmtpPresets, AFullPresetFixesEverythingAndItsPasswordIsUnscrambled)
{
    const TSmtpFields f = presets.Apply("Office", settings);
    EXPECT_EQ(f.selected, 1);
    EXPECT_TRUE(f.hostFixed && f.portFixed && f.userFixed && f.passwordFixed && f.sslFixed);
    EXPECT_EQ(f.password, "secret");
    EXPECT_FALSE(f.ssl);
    EXPECT_EQ(settings.GetValue(key::SMTPPass), Scramble("secret", kPasswordKey));
}

TEST_F(SmtpPresets, ManualOrUnknownNamesFixNothingAndClearTheProfile)
{
    for (const char* name : {"", "Nowhere", "yandex"}) {
        settings.SetValue(key::SMTPProf, "Yandex");
        const TSmtpFields f = presets.Apply(name, settings);
        EXPECT_EQ(f.selected, 2) << name;
        EXPECT_FALSE(f.AnyFixed()) << name;
        EXPECT_EQ(f.host, "my.host");
        EXPECT_EQ(f.password, "mine");
        EXPECT_EQ(settings.GetValue(key::SMTPProf), "") << name;
        EXPECT_EQ(settings.GetValue(key::SMTPHost), "my.host");
    }
}

TEST_F(SmtpPresets, AMissingOrUnreadableFileLeavesOnlyTheManualEntry)
{
    test::TempDir dir;
    presets.Load(dir.Path() + "/none.dat");
    EXPECT_EQ(presets.Count(), 0);
    EXPECT_EQ(presets.Apply("Yandex", settings).selected, 0);
    EXPECT_EQ(settings.GetValue(key::SMTPProf), "");
}

TEST_F(SmtpPresets, StoringTheBoxesScramblesThePassword)
{
    TSmtpFields f;
    f.host = "h";
    f.port = "1";
    f.user = "u";
    f.password = "p@ss";
    f.ssl = true;
    StoreSmtpFields(settings, f);
    EXPECT_EQ(settings.GetValue(key::SMTPHost), "h");
    EXPECT_NE(settings.GetValue(key::SMTPPass), "p@ss");
    EXPECT_EQ(Unscramble(settings.GetValue(key::SMTPPass), kPasswordKey), "p@ss");
    EXPECT_EQ(settings.GetValue(key::SMTPSSL), "TRUE");
}
