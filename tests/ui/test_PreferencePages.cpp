// The five preference pages on a temporary data root: filling writes nothing, each
// control writes its setting and saves, passwords are scrambled on disk and shown plain,
// the SMTP presets fix and free the server boxes, the sound profiles, the start-up entry,
// and every setting coming back after config.dat is read again.
#include "core/Clock.h"
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "model/Autostart.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/SoundList.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/shell/Skins.h"
#include "ui/editors/SoundSettingsBox.h"
#include "ui/prefs/PrefMailPage.h"
#include "ui/prefs/PreferencePages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace orlinda;
namespace key = orlinda::SettingsKey;

namespace {

// HOME and the XDG folders in a temporary folder while it lives, so that the start-up
// entry is written there and never into the real desktop session.
class TXdgFolders {
public:
    // Saves the current value of each of the three variables before pointing them into the
    // temporary folder, so the destructor can restore them; the folder exists from the moment dir_
    // is built, before this body runs.
    TXdgFolders()
    {
        // Each entry of saved_ lines up by index with kNames, and the destructor walks both with
        // the same index.
        for (const char* name : kNames)
            saved_.push_back(qgetenv(name));
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    }
    // Restores each variable from saved_. qgetenv gives an empty array both for a missing variable
    // and for one set to nothing, so either case ends with the variable unset.
    ~TXdgFolders()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i].isEmpty())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], saved_[i]);
        }
    }

private:
    // The order of these names is the order saved_ is filled and read back in.
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    // Members are destroyed after the destructor body, so the variables are restored before
    // QTemporaryDir removes the folder they pointed to.
    QTemporaryDir dir_;
    QList<QByteArray> saved_;
};

// Raw bytes of config.dat under the current data root. A file that cannot be opened reads as an
// empty array, so a missing file compares equal to an empty one.
QByteArray ConfigBytes()
{
    QFile f(QString::fromStdString(AppPaths().ConfigFile));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The settings as config.dat holds them now.
TOptionsList Saved()
{
    // Reads the file rather than the in-memory Settings(), so a check against it proves a control
    // saved its value and did not only set it.
    TOptionsList saved;
    saved.LoadFromFile(AppPaths().ConfigFile);
    return saved;
}

// Reads config.dat again, as a restart does.
void Reload()
{
    // Clearing first means a key that is only in memory and not in the file does not survive the
    // reload.
    Settings().Clear();
    LoadSettings();
}

// Selecting everything first makes insert replace the whole old text instead of adding to it at
// the cursor.
void Type(QLineEdit* box, const QString& text)
{
    box->selectAll();
    box->insert(text);  // as typing it over the old text
}

} // namespace

// Each test gets fresh environment folders, a fresh data root and a fresh host widget from init(),
// and cleanup() tears them down again.
class TestPreferencePages : public QObject {
    Q_OBJECT

    std::unique_ptr<TXdgFolders> xdg_;
    // The data root for one test. It is set through SetDataRoot in init() and deleted in cleanup()
    // after the data root is reset.
    std::unique_ptr<QTemporaryDir> root_;
    // Parent of every page that Page() makes. Resetting or replacing it destroys all those pages
    // at once.
    std::unique_ptr<QWidget> host_;
    // Counts the calls the pages make to the applyProxy callback that Page() hands them. init()
    // sets it back to zero.
    int proxyApplied_ = 0;

    // Builds one page through MakePreferencePage, parented to host_, with a context whose
    // applyProxy only bumps proxyApplied_. packaged is passed on as given and is empty by default.
    // An unknown id aborts the whole run through qFatal. Both host and page are shown so that
    // whatever a page does when shown has run before the test looks at its controls.
    TPrefPage* Page(int id, std::optional<bool> packaged = {})
    {
        TPrefContext context;
        context.applyProxy = [this] { ++proxyApplied_; };
        context.packaged = packaged;
        TPrefPage* page = MakePreferencePage(id, host_.get(), context);
        if (!page)
            qFatal("no page %d", id);
        host_->show();
        page->show();
        return page;
    }

    // Finds a control by object name anywhere below the page. A missing name aborts the run at
    // once instead of handing a null pointer to the test.
    template <class T>
    static T* Child(QWidget* page, const char* name)
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // Writes two SMTP presets to the presets file under the data root. The first holds only host,
    // port and SSL; the second also holds a user and a password scrambled with kPasswordKey. The
    // mail tests rely on this difference to see which boxes a preset fixes. On an open failure
    // QVERIFY records it and returns before anything is written.
    void WritePresets()
    {
        TMultiOptions presets;
        TOptionsList* yandex = presets.FindOrAdd("Yandex");
        yandex->SetValue(key::SMTPHost, "smtp.yandex.ru");
        yandex->SetValue(key::SMTPPort, "465");
        yandex->SetBool(key::SMTPSSL, true);
        TOptionsList* office = presets.FindOrAdd("Office");
        office->SetValue(key::SMTPHost, "mail.office");
        office->SetValue(key::SMTPPort, "25");
        office->SetValue(key::SMTPUser, "office");
        office->SetValue(key::SMTPPass, Scramble("secret", kPasswordKey));
        office->SetBool(key::SMTPSSL, false);
        QFile f(QString::fromStdString(AppPaths().SmtpFile));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const std::string text = presets.Text();
        f.write(text.data(), static_cast<qint64>(text.size()));
    }

private slots:
    // Runs once for the whole run: resources, image lists and the built-in skins that the general
    // page's skin list is filled from.
    void initTestCase()
    {
        InitOrlindaResources();
        TImageLists::Instance().Load();
        TSkinManager::Instance().RegisterBuiltIns();
    }

    // The order matters. The environment folders are redirected before anything can write a
    // start-up entry. The data root is set before the folders are created. The settings are loaded
    // and then saved, so config.dat exists from the start and ConfigBytes() and Saved() have a
    // file to read.
    void init()
    {
        xdg_ = std::make_unique<TXdgFolders>();
        root_ = std::make_unique<QTemporaryDir>();
        SetDataRoot(root_->path().toStdString());
        CreateFolders();
        Settings().Clear();
        LoadSettings();
        SaveSettings();
        SoundList().Clear();
        host_ = std::make_unique<QWidget>();
        proxyApplied_ = 0;
    }

    // Undoes init() in reverse. The pages go first, with host_, while the settings and data root
    // they refer to still exist; the environment comes back last.
    void cleanup()
    {
        host_.reset();
        Settings().Clear();
        SoundList().Clear();
        SetDataRoot("");
        root_.reset();
        xdg_.reset();
    }

    // The table has PrefCount rows in section order. Each row gives the button text, and building
    // its page yields the same id and the caption listed here, matched by index.
    void theTableListsTheFivePagesInTheSectionsOrder()
    {
        const std::vector<TPreferencePageInfo>& table = PreferencePageTable();
        QCOMPARE(int(table.size()), int(PrefCount));
        const QString buttons[] = {QStringLiteral("Поздравление по E-mail"), QStringLiteral("Общие настройки"),
                                   QStringLiteral("Проверка обновлений"), QStringLiteral("Звуковое сопровождение"),
                                   QStringLiteral("Вконтакте и Одноклассники")};
        const QString captions[] = {QStringLiteral("Отправка писем"), QStringLiteral("Общие настройки"),
                                    QStringLiteral("Проверка обновлений"), QStringLiteral("Звуки"),
                                    QStringLiteral("Социальные сети")};
        for (size_t i = 0; i < table.size(); ++i) {
            QCOMPARE(table[i].button, buttons[i]);
            TPrefPage* page = Page(table[i].id);
            QCOMPARE(page->PageId(), table[i].id);
            QCOMPARE(page->windowTitle(), captions[i]);
        }
        // The first id past the table yields no page, built with a default context.
        QVERIFY(!MakePreferencePage(PrefCount, host_.get(), {}));
    }

    // Gives the pages values they could rewrite while filling: proxy on, a scrambled password, an
    // empty mail profile and a sound key. Each page is then shown twice and filled once more.
    // Neither the file bytes nor the in-memory text may change, and the proxy may not be applied.
    void fillingAPageWritesNothing()
    {
        Settings().SetBool(key::UseProxy, true);
        Settings().SetValue(key::ProxyPass, Scramble("pw", kPasswordKey));
        Settings().SetValue(key::SMTPProf, "");
        Settings().SetValue("Sound_1", "1|2|3|");
        SaveSettings();
        const QByteArray before = ConfigBytes();
        const std::string settings = Settings().Text();
        for (const TPreferencePageInfo& info : PreferencePageTable()) {
            TPrefPage* page = Page(info.id);
            // Hiding and showing again runs the show-time fill a second time before Fill() is
            // called by hand.
            page->hide();
            page->show();
            page->Fill();
        }
        QCOMPARE(ConfigBytes(), before);
        QCOMPARE(Settings().Text(), settings);
        QCOMPARE(proxyApplied_, 0);
    }

    // Choosing the proxy saves it at once and applies it exactly once. Each typed box applies
    // again, hence the count above one afterwards.
    void proxySettingsAreStoredAppliedAndThePasswordScrambled()
    {
        TPrefPage* page = Page(PrefGeneral);
        auto* proxy = Child<QRadioButton>(page, "rbProxy");
        QVERIFY(Child<QRadioButton>(page, "rbDirect")->isChecked());
        proxy->click();
        QVERIFY(Saved().GetBool(key::UseProxy));
        QCOMPARE(proxyApplied_, 1);
        Type(Child<QLineEdit>(page, "edProxyHost"), QStringLiteral("proxy.local"));
        Type(Child<QLineEdit>(page, "edProxyPort"), QStringLiteral("3128"));
        Type(Child<QLineEdit>(page, "edProxyUser"), QStringLiteral("ivan"));
        Type(Child<QLineEdit>(page, "edProxyPass"), QStringLiteral("тайна"));
        QVERIFY(proxyApplied_ > 1);
        const TOptionsList saved = Saved();
        QCOMPARE(saved.GetValue(key::ProxyHost), std::string("proxy.local"));
        QCOMPARE(saved.GetValue(key::ProxyPort), std::string("3128"));
        QCOMPARE(saved.GetValue(key::ProxyUser), std::string("ivan"));
        // The password is stored scrambled, and Unscramble with the same key gives back the bytes
        // compared below.
        const std::string stored = saved.GetValue(key::ProxyPass);
        QVERIFY(!stored.empty());
        QVERIFY(stored != "\xf2\xe0\xe9\xed\xe0");  // not the plain Windows-1251 text
        QCOMPARE(Unscramble(stored, kPasswordKey), std::string("\xf2\xe0\xe9\xed\xe0"));
        // 256 characters for the host and 5 for the port, enough for the five digits of 65535.
        QCOMPARE(Child<QLineEdit>(page, "edProxyHost")->maxLength(), 256);
        QCOMPARE(Child<QLineEdit>(page, "edProxyPort")->maxLength(), 5);
        QCOMPARE(Child<QLineEdit>(page, "edProxyPass")->echoMode(), QLineEdit::Password);

        // After a restart the password shows in plain text.
        Reload();
        // A page built after Reload() fills from the reread file. The password box shows the
        // unscrambled text, while echoMode hides it on screen.
        TPrefPage* again = Page(PrefGeneral);
        QVERIFY(Child<QRadioButton>(again, "rbProxy")->isChecked());
        QCOMPARE(Child<QLineEdit>(again, "edProxyPass")->text(), QStringLiteral("тайна"));
        QCOMPARE(Child<QLineEdit>(again, "edProxyHost")->text(), QStringLiteral("proxy.local"));
    }

    // Each click creates or removes the start-up entry in the redirected folders.
    // SetAutostart(true) then writes the entry outside the page, and a page built afterwards must
    // still show it checked, so the box follows the entry itself.
    void startUpEntryFollowsTheBoxEvenWhenWrittenElsewhere()
    {
        TPrefPage* page = Page(PrefGeneral);
        auto* box = Child<QCheckBox>(page, "chkAutostart");
        QVERIFY(!box->isChecked());
        box->click();
        QVERIFY(IsAutostart());
        box->click();
        QVERIFY(!IsAutostart());
        // Another copy wrote it: the page made afterwards shows it, and unchecking removes it.
        SetAutostart(true);
        TPrefPage* again = Page(PrefGeneral);
        auto* box2 = Child<QCheckBox>(again, "chkAutostart");
        QVERIFY(box2->isChecked());
        box2->click();
        QVERIFY(!IsAutostart());
    }

    void theSkinListAppliesAtOnceAndIsReloadedKeepingTheSkin()
    {
        TPrefPage* page = Page(PrefGeneral);
        auto* skins = Child<QComboBox>(page, "cbSkin");
        QVERIFY(skins->count() >= 2);
        // Picks 1 when 0 is current and 0 otherwise, so the choice is always a change.
        const int other = skins->currentIndex() == 0 ? 1 : 0;
        // Shown by a Russian name, stored by the skin's own.
        const QString name = skins->itemData(other).toString();
        QCOMPARE(skins->itemText(other), TSkinManager::DisplayName(name));
        skins->setCurrentIndex(other);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex. The test
        // emits it by hand so the page acts as on a click. The skin must be applied and saved
        // under its own name.
        emit skins->activated(other);
        QCOMPARE(TSkinManager::Instance().CurrentName(), name);
        QCOMPARE(Saved().GetValue(key::Skin), name.toStdString());
        // After clearing the box, ReloadSkinLists must refill it with every skin the manager knows
        // and reselect the current one. Applying the default skin elsewhere must then update the
        // shown text.
        skins->clear();
        ReloadSkinLists();
        QCOMPARE(skins->count(), TSkinManager::Instance().Names().size());
        QCOMPARE(skins->currentData().toString(), name);
        TSkinManager::Instance().Apply(QString::fromLatin1(TSkinManager::DefaultSkin));
        QCOMPARE(skins->currentText(), QStringLiteral("Системное"));
    }

    // Starts from the default skin, where the colour scheme can be chosen. The application palette
    // is shared by every later test, so the test ends by putting the light scheme back.
    void theLookAndTheNoticesChoices()
    {
        TSkinManager& skins = TSkinManager::Instance();
        skins.Apply(QString::fromLatin1(TSkinManager::DefaultSkin));
        TPrefPage* page = Page(PrefGeneral);
        auto* scheme = Child<QComboBox>(page, "cbColorScheme");
        auto* notices = Child<QComboBox>(page, "cbNotices");
        QCOMPARE(scheme->currentText(), QStringLiteral("как в системе"));
        QCOMPARE(notices->currentText(), QStringLiteral("окна Орлинды"));
        QVERIFY(scheme->isEnabled());
        QCOMPARE(scheme->accessibleName(), QStringLiteral("Оформление:"));

        // "тёмное": written, and the windows turn dark at once.
        scheme->setCurrentIndex(2);
        emit scheme->activated(2);
        QCOMPARE(Saved().GetValue(key::ColorScheme), std::string("dark"));
        // Lightness runs from 0 to 255; below 100 the window colour counts as dark.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
        notices->setCurrentIndex(1);
        emit notices->activated(1);
        QVERIFY(Saved().GetBool(key::DesktopNotifications));
        notices->setCurrentIndex(0);
        emit notices->activated(0);
        // A false value is stored as the text FALSE, not as an empty value.
        QCOMPARE(Saved().GetValue(key::DesktopNotifications), std::string("FALSE"));

        // Another theme has colours of its own: the scheme has no say.
        skins.Apply(QStringLiteral("Office2007 Blue (internal)"));
        QVERIFY(!scheme->isEnabled());
        skins.Apply(QString::fromLatin1(TSkinManager::DefaultSkin));
        QVERIFY(scheme->isEnabled());
        skins.SetColorScheme(TColorScheme::Light);
    }

    // The values a sound key holds, as traced here: "1|3|4|path" loses its first field to 0 when
    // the box is unchecked. Birthday's "0|0|10|" shows endless repeat stored as 0 in the second
    // field. The anniversary's "0|1|25|" shows the interval of 25 in the third.
    void otherHolidaysSoundOffWritesZeroUnderSoundOther()
    {
        const QString wav = root_->filePath(QStringLiteral("tada.wav"));
        {
            QFile f(wav);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }
        Settings().SetValue("Sound_Other", "1|3|4|" + wav.toStdString());
        TPrefPage* page = Page(PrefSound);
        auto* kind = Child<QComboBox>(page, "cbEventType");
        QCOMPARE(kind->currentIndex(), 0);  // the first profile on opening
        QCOMPARE(kind->count(), 4);
        // No activated is emitted when the profile is switched, so the page follows plain index
        // changes of this box.
        kind->setCurrentIndex(kind->findText(QStringLiteral("Остальные праздники")));
        auto* sound = Child<QCheckBox>(page, "chkSound");
        QVERIFY(sound->isChecked());
        sound->click();
        QCOMPARE(Saved().GetValue("Sound_Other"), "0|3|4|" + wav.toStdString());
        // The other profiles have their own keys.
        kind->setCurrentIndex(kind->findText(QStringLiteral("День рождения")));
        Child<QRadioButton>(page, "rbRepeatEndless")->click();
        QCOMPARE(Saved().GetValue("Sound_1"), std::string("0|0|10|"));
        kind->setCurrentIndex(kind->findText(QStringLiteral("Годовщина свадьбы")));
        Child<QSpinBox>(page, "seInterval")->setValue(25);
        QCOMPARE(Saved().GetValue("Sound_2"), std::string("0|1|25|"));
        // Index 0 is the reminder profile under its own key. Turning its sound on gives "1|1|10|",
        // and Sound_Other keeps the value written before.
        kind->setCurrentIndex(0);
        Child<QCheckBox>(page, "chkSound")->click();
        QCOMPARE(Saved().GetValue(key::SoundReminder), std::string("1|1|10|"));
        QCOMPARE(Saved().GetValue("Sound_Other"), "0|3|4|" + wav.toStdString());
    }

    // The first preset fixes only host, port and protection. User and password stay editable and
    // show the user's own settings, and the password appears unscrambled.
    void aPresetOfHostPortAndSslLeavesUserAndPasswordEditable()
    {
        WritePresets();
        Settings().SetValue(key::SMTPUser, "me");
        Settings().SetValue(key::SMTPPass, Scramble("mine", kPasswordKey));
        Settings().SetValue(key::SMTPProf, "Yandex");
        TPrefPage* page = Page(PrefMail);
        auto* list = Child<QComboBox>(page, "cbSmtpProfile");
        // The two presets written above plus the manual entry, which always comes last.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(2), QStringLiteral("Другой (выбор всех параметров вручную)"));
        QCOMPARE(list->currentText(), QStringLiteral("Yandex"));
        auto* host = Child<QLineEdit>(page, "edSmtpHost");
        auto* user = Child<QLineEdit>(page, "edSmtpUser");
        auto* pass = Child<QLineEdit>(page, "edSmtpPass");
        auto* security = Child<QComboBox>(page, "cbSmtpSecurity");
        QVERIFY(!host->isEnabled() && !Child<QLineEdit>(page, "edSmtpPort")->isEnabled() && !security->isEnabled());
        // Captions are matched to boxes through their buddy. A fixed box's caption must be
        // disabled with it, while the user box's caption stays enabled.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->buddy() == host)
                QVERIFY2(!label->isEnabled(), "a fixed box's caption is disabled too");
            if (label->buddy() == user)
                QVERIFY(label->isEnabled());
        }
        QCOMPARE(host->text(), QStringLiteral("smtp.yandex.ru"));
        QCOMPARE(security->currentText(), QStringLiteral("SSL/TLS"));
        QVERIFY(user->isEnabled() && pass->isEnabled());
        QCOMPARE(user->text(), QStringLiteral("me"));
        QCOMPARE(pass->text(), QStringLiteral("mine"));
        // The user's own boxes store all four and the SSL state.
        Type(user, QStringLiteral("ivan@yandex.ru"));
        // One keystroke in the user box saves the user together with the preset's host and SSL
        // state, and the password stays stored scrambled.
        const TOptionsList saved = Saved();
        QCOMPARE(saved.GetValue(key::SMTPUser), std::string("ivan@yandex.ru"));
        QCOMPARE(saved.GetValue(key::SMTPHost), std::string("smtp.yandex.ru"));
        QVERIFY(saved.GetBool(key::SMTPSSL));
        QCOMPARE(Unscramble(saved.GetValue(key::SMTPPass), kPasswordKey), std::string("mine"));
    }

    // The second preset holds user and password too, so all four boxes are fixed while it is
    // chosen.
    void theManualEntryEnablesEverythingAndClearsTheProfile()
    {
        WritePresets();
        Settings().SetValue(key::SMTPProf, "Office");
        TPrefPage* page = Page(PrefMail);
        auto* list = Child<QComboBox>(page, "cbSmtpProfile");
        // The presets keep the order they were added in: the first at 0, the second at 1.
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(Child<QLineEdit>(page, "edSmtpPass")->text(), QStringLiteral("secret"));
        for (const char* name : {"edSmtpHost", "edSmtpPort", "edSmtpUser", "edSmtpPass"})
            QVERIFY(!Child<QLineEdit>(page, name)->isEnabled());
        // Choosing the manual entry must enable every box and caption and clear the profile both
        // in memory and in the file. The host box keeps the value the preset had put into the
        // settings.
        list->setCurrentIndex(2);
        emit list->activated(2);
        for (const char* name : {"edSmtpHost", "edSmtpPort", "edSmtpUser", "edSmtpPass"})
            QVERIFY2(Child<QLineEdit>(page, name)->isEnabled(), name);
        QVERIFY(Child<QComboBox>(page, "cbSmtpSecurity")->isEnabled());
        for (QLabel* label : page->findChildren<QLabel*>())
            QVERIFY(label->isEnabled());
        QCOMPARE(Settings().GetValue(key::SMTPProf), std::string());
        QCOMPARE(Saved().GetValue(key::SMTPProf), std::string());
        // The manual boxes show what the preset left in the settings.
        QCOMPARE(Child<QLineEdit>(page, "edSmtpHost")->text(), QStringLiteral("mail.office"));
    }

    // One control says how the connection is protected, and it keeps the older "secure
    // connection" key in step ("SSL/TLS" is on). The captions of the page's boxes line up
    // and the port's box is as wide as a port.
    void oneProtectionChoiceAlignedCaptionsAndANarrowPort()
    {
        // Waiting until the window is exposed gives the widgets their real layout geometry for the
        // alignment checks below. With no presets file, only the manual entry is listed.
        TPrefPage* page = Page(PrefMail);
        QVERIFY(QTest::qWaitForWindowExposed(page->window()));
        QCOMPARE(Child<QComboBox>(page, "cbSmtpProfile")->count(), 1);  // no presets file
        // Protection is chosen from one combo box only; the page has no check box for it.
        QVERIFY(page->findChildren<QCheckBox*>().isEmpty());
        auto* security = Child<QComboBox>(page, "cbSmtpSecurity");
        security->setCurrentIndex(2);
        emit security->activated(2);
        QVERIFY(Saved().GetBool(key::SMTPSSL));
        QCOMPARE(Saved().GetValue(key::SMTPSecurity), std::string("ssl"));
        // Typing in the server's boxes keeps the choice.
        Type(Child<QLineEdit>(page, "edSmtpHost"), QStringLiteral("mail.example"));
        QVERIFY(Saved().GetBool(key::SMTPSSL));
        security->setCurrentIndex(0);
        emit security->activated(0);
        QCOMPARE(Saved().GetValue(key::SMTPSSL), std::string("FALSE"));
        QCOMPARE(Saved().GetValue(key::SMTPSecurity), std::string("auto"));

        // Each box starts where the others do.
        QList<int> lefts;
        // mapTo(page, QPoint()) gives each box's left edge in page coordinates, and every edge
        // must equal the first.
        for (const char* name : {"edSmtpHost", "edSmtpPort", "cbSmtpSecurity", "edSmtpTrust", "edSenderName", "edSender"})
            lefts << Child<QWidget>(page, name)->mapTo(page, QPoint()).x();
        for (int left : lefts)
            QCOMPARE(left, lefts.first());
        auto* port = Child<QLineEdit>(page, "edSmtpPort");
        // The port box must fit "65535" yet stay narrower than twelve zero-widths and under half
        // the host box.
        QVERIFY(port->width() >= port->fontMetrics().horizontalAdvance(QStringLiteral("65535")));
        QVERIFY(port->width() < port->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 12);
        QVERIFY(port->width() < Child<QLineEdit>(page, "edSmtpHost")->width() / 2);
    }

    // A refused certificate is stored before the page is built, so the page offers the trust
    // button from the start. The combo box has four choices, and index 3 is stored as none.
    // Clicking the button copies the fingerprint into the trust key and hides the button.
    void theConnectionsProtectionAndATrustedCertificateAreKeptWithTheAccount()
    {
        // The certificate a server showed when it was refused: the page offers to trust it.
        Settings().SetValue(key::SMTPRefusedCert, "AB:CD:EF");
        TPrefPage* page = Page(PrefMail);
        auto* security = Child<QComboBox>(page, "cbSmtpSecurity");
        QCOMPARE(security->count(), 4);
        security->setCurrentIndex(3);
        emit security->activated(3);
        QCOMPARE(Saved().GetValue(key::SMTPSecurity), std::string("none"));
        security->setCurrentIndex(2);
        emit security->activated(2);
        QVERIFY(Saved().GetBool(key::SMTPSSL));
        auto* trustIt = Child<QPushButton>(page, "btnSmtpTrust");
        QVERIFY(!trustIt->isHidden());
        trustIt->click();
        QCOMPARE(Saved().GetValue(key::SMTPTrust), std::string("AB:CD:EF"));
        QVERIFY(trustIt->isHidden());
    }

    // The passwords must equal Scramble of the plain text with the same key, so scrambling the
    // same input always gives the same result. Clicking the default-checked box stores it as
    // false.
    void socialAccountsAreStoredScrambledAndTheTextNamesTheOwnBrowser()
    {
        TPrefPage* page = Page(PrefSocial);
        QVERIFY(Child<QCheckBox>(page, "chkInteractive")->isChecked());  // the default
        Type(Child<QLineEdit>(page, "edVkontakteEmail"), QStringLiteral("me@mail.ru"));
        Type(Child<QLineEdit>(page, "edVkontaktePassword"), QStringLiteral("vkpw"));
        Type(Child<QLineEdit>(page, "edOdnoklassnikiLogin"), QStringLiteral("ivan"));
        Type(Child<QLineEdit>(page, "edOdnoklassnikiPassword"), QStringLiteral("okpw"));
        Child<QCheckBox>(page, "chkInteractive")->click();
        const TOptionsList saved = Saved();
        QCOMPARE(saved.GetValue(key::VkontakteEmail), std::string("me@mail.ru"));
        QCOMPARE(saved.GetValue(key::VkontaktePassword), Scramble("vkpw", kPasswordKey));
        QCOMPARE(saved.GetValue(key::OdnoklassnikiLogin), std::string("ivan"));
        QCOMPARE(saved.GetValue(key::OdnoklassnikiPassword), Scramble("okpw", kPasswordKey));
        QVERIFY(!saved.GetBool(key::Interactive));
        bool ownBrowser = false;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("Для отправки поздравлений"))) {
                // ownBrowser is set by the last label that begins with the phrase. The test passes
                // only if that label names the program's own browser and not the other one.
                ownBrowser = label->text().contains(QStringLiteral("OrlindaContact")) &&
                             !label->text().contains(QStringLiteral("Internet Explorer"));
            }
        }
        QVERIFY(ownBrowser);
        // Shown again from the settings each time the page opens.
        Settings().SetValue(key::VkontakteEmail, "other@mail.ru");
        // The email is changed in memory only. Showing the page again must reread it, while the
        // password box still shows what was typed.
        page->hide();
        page->show();
        QCOMPARE(Child<QLineEdit>(page, "edVkontakteEmail")->text(), QStringLiteral("other@mail.ru"));
        QCOMPARE(Child<QLineEdit>(page, "edVkontaktePassword")->text(), QStringLiteral("vkpw"));
    }

    // Changes controls on all five pages, then rebuilds the pages from the reread file and checks
    // each change. Choosing index 0 selects the first preset, so the host box must come back with
    // that preset's host.
    void everyPreferenceComesBackAfterARestart()
    {
        WritePresets();
        {
            TPrefPage* general = Page(PrefGeneral);
            Child<QRadioButton>(general, "rbProxy")->click();
            Type(Child<QLineEdit>(general, "edProxyHost"), QStringLiteral("p.local"));
            Child<QCheckBox>(general, "chkCloseToTray")->click();     // default on: now off
            Child<QCheckBox>(general, "chkMinimizeOnStartup")->click();
            Child<QCheckBox>(general, "chkAutostart")->click();
            TPrefPage* updates = Page(PrefUpdates);
            Child<QCheckBox>(updates, "chkCheckForUpdates")->click();
            Child<QRadioButton>(updates, "rbNotify")->click();
            Child<QCheckBox>(updates, "chkUpdateOptional")->click();
            TPrefPage* mail = Page(PrefMail);
            auto* list = Child<QComboBox>(mail, "cbSmtpProfile");
            list->setCurrentIndex(0);
            emit list->activated(0);
            Type(Child<QLineEdit>(mail, "edSmtpUser"), QStringLiteral("u"));
            Type(Child<QLineEdit>(mail, "edSender"), QStringLiteral("me@here.ru"));
            TPrefPage* sound = Page(PrefSound);
            Child<QSpinBox>(sound, "seRepeatCount")->setValue(7);
            TPrefPage* social = Page(PrefSocial);
            Type(Child<QLineEdit>(social, "edOdnoklassnikiLogin"), QStringLiteral("ok"));
        }
        // Replacing host_ destroys every page made above, so none of them is alive when the
        // settings are read again.
        host_ = std::make_unique<QWidget>();
        Reload();
        TPrefPage* general = Page(PrefGeneral);
        QVERIFY(Child<QRadioButton>(general, "rbProxy")->isChecked());
        QCOMPARE(Child<QLineEdit>(general, "edProxyHost")->text(), QStringLiteral("p.local"));
        QVERIFY(!Child<QCheckBox>(general, "chkCloseToTray")->isChecked());
        QVERIFY(!Child<QCheckBox>(general, "chkMinimizeOnStartup")->isChecked());
        QVERIFY(Child<QCheckBox>(general, "chkAutostart")->isChecked());
        TPrefPage* updates = Page(PrefUpdates);
        QVERIFY(!Child<QCheckBox>(updates, "chkCheckForUpdates")->isChecked());
        QVERIFY(Child<QRadioButton>(updates, "rbNotify")->isChecked());
        QVERIFY(Child<QCheckBox>(updates, "chkUpdateOptional")->isChecked());
        TPrefPage* mail = Page(PrefMail);
        QCOMPARE(Child<QComboBox>(mail, "cbSmtpProfile")->currentText(), QStringLiteral("Yandex"));
        QCOMPARE(Child<QLineEdit>(mail, "edSmtpHost")->text(), QStringLiteral("smtp.yandex.ru"));
        QCOMPARE(Child<QLineEdit>(mail, "edSmtpUser")->text(), QStringLiteral("u"));
        QCOMPARE(Child<QLineEdit>(mail, "edSender")->text(), QStringLiteral("me@here.ru"));
        TPrefPage* sound = Page(PrefSound);
        QCOMPARE(Child<QSpinBox>(sound, "seRepeatCount")->value(), 7);
        TPrefPage* social = Page(PrefSocial);
        QCOMPARE(Child<QLineEdit>(social, "edOdnoklassnikiLogin")->text(), QStringLiteral("ok"));
    }

    // Installed from a package, whose manager brings the updates: the page that says so
    // does not offer to install them itself.
    void aPackagedProgramIsNotSetToInstallUpdates()
    {
        // With packaged set to true, installing updates is neither checked nor enabled, notifying
        // is chosen, and the status label says where updates come from. With false, installing is
        // enabled and checked.
        TPrefPage* updates = Page(PrefUpdates, true);
        auto* install = Child<QRadioButton>(updates, "rbAutoInstall");
        QVERIFY(!install->isChecked());
        QVERIFY(!install->isEnabled());
        QVERIFY(Child<QRadioButton>(updates, "rbNotify")->isChecked());
        QCOMPARE(Child<QLabel>(updates, "lblUpdateStatus")->text(),
                 QStringLiteral("Программа установлена из пакета: обновления приходят через менеджер пакетов вашей "
                                "системы."));
        TPrefPage* own = Page(PrefUpdates, false);
        QVERIFY(Child<QRadioButton>(own, "rbAutoInstall")->isEnabled());
        QVERIFY(Child<QRadioButton>(own, "rbAutoInstall")->isChecked());
    }

    // Every line edit, combo box and spin box on every page must carry an accessible name. Qt's
    // own inner widgets, named qt_, are skipped, as are the line edits inside spin and combo
    // boxes. A failure names the page caption and the control.
    void everyInputCarriesItsCaption()
    {
        for (const TPreferencePageInfo& info : PreferencePageTable()) {
            TPrefPage* page = Page(info.id);
            for (QWidget* w : page->findChildren<QWidget*>()) {
                if (w->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                    continue;  // a spin box's own line edit
                if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
                    continue;  // an editable combo box's own line edit
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
                    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(info.caption + " " + w->objectName()));
            }
        }
        // The accessible names here equal the caption texts, colon included.
        TPrefPage* mail = Page(PrefMail);
        QCOMPARE(Child<QLineEdit>(mail, "edSmtpHost")->accessibleName(), QStringLiteral("Сервер:"));
        QCOMPARE(Child<QComboBox>(mail, "cbSmtpProfile")->accessibleName(), QStringLiteral("Почтовый сервер:"));
    }
};

// QTEST_MAIN creates the QApplication the widgets need. The moc include is needed because Q_OBJECT
// is declared in this .cpp.
QTEST_MAIN(TestPreferencePages)
#include "test_PreferencePages.moc"
