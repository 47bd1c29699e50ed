// The whole road of a social-network greeting: orlinda-cli queues it in the project, the
// submission worker starts the real OrlindaContact and hands it over through the shared-
// memory channel, the module posts it on the stand-in site and the outcome comes back as
// the greeting's status.
#include "core/Scramble.h"
#include "core/Windows1251.h"
#include "platform/SharedMemory.h"
#include "submission/channel/ChannelBlock.h"
#include "support/SiteStandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

QString Cli()
{
    return qEnvironmentVariable("ORLINDA_CLI");
}

QString Module()
{
    return qEnvironmentVariable("ORLINDA_CONTACT");
}

// "name=value" lines of config.dat; values here are printable ASCII and need no escaping.
std::string ConfigLine(const std::string& name, const std::string& value)
{
    return name + "=" + value + "\r\n";
}

} // namespace

class TestContactEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<SiteStandIn> vk;
    std::unique_ptr<SiteStandIn> ok;
    QTemporaryDir data;
    QTemporaryDir home;
    QElapsedTimer clock;

    struct Result {
        int exitCode = -1;
        QString output;
    };

    void WriteConfig(const std::string& vkLogin, const std::string& vkPassword, const std::string& okLogin,
                     const std::string& okPassword)
    {
        QDir().mkpath(data.filePath(QStringLiteral("Tarvell/Orlinda")));
        QFile file(data.filePath(QStringLiteral("Tarvell/Orlinda/config.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        std::string text = ConfigLine("VkontakteEmail", vkLogin) + ConfigLine("OdnoklassnikiLogin", okLogin);
        if (!vkPassword.empty())
            text += ConfigLine("Shortcut3", Scramble(vkPassword, kPasswordKey));
        if (!okPassword.empty())
            text += ConfigLine("Shortcut4", Scramble(okPassword, kPasswordKey));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORLINDA_VKONTAKTE_URL"), vk->Root());
        env.insert(QStringLiteral("ORLINDA_ODNOKLASSNIKI_URL"), ok->Root());
        env.insert(QStringLiteral("ORLINDA_CONTACT_PAGE_TIMEOUT"), QStringLiteral("10000"));
        env.insert(QStringLiteral("ORLINDA_CHANNEL_TAG"), QStringLiteral("e2e-%1").arg(::getpid()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    Result Submit(int type, const QString& recipient, const QString& text)
    {
        QProcess cli;
        cli.setProcessEnvironment(Environment());
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(Cli(), {QStringLiteral("--data"), data.path(), QStringLiteral("submit"), QStringLiteral("--type"),
                          QString::number(type), QStringLiteral("--recipient"), recipient, QStringLiteral("--text"),
                          text, QStringLiteral("--subject"), QStringLiteral("Поздравление")});
        Result result;
        if (!cli.waitForFinished(150000)) {
            cli.kill();
            cli.waitForFinished();
            result.output = QStringLiteral("did not finish");
            return result;
        }
        result.exitCode = cli.exitCode();
        result.output = QString::fromUtf8(cli.readAll());
        return result;
    }

private slots:
    void init() { clock.start(); }
    void cleanup() { qInfo("%s: %lld ms", QTest::currentTestFunction(), static_cast<long long>(clock.elapsed())); }

    void initTestCase()
    {
        QVERIFY(!Cli().isEmpty() && !Module().isEmpty());
        vk = std::make_unique<SiteStandIn>(QStringLiteral("vk"), QStringLiteral("vk@example.org"),
                                           QStringLiteral("vk-secret"));
        ok = std::make_unique<SiteStandIn>(QStringLiteral("ok"), QStringLiteral("oklogin"),
                                           QStringLiteral("ok-secret"));
        QVERIFY(vk->Started() && ok->Started());
    }

    void cleanupTestCase()
    {
        // The modules were ended by their workers and let their blocks go.
        qputenv("ORLINDA_CHANNEL_TAG", QStringLiteral("e2e-%1").arg(::getpid()).toUtf8());
        QVERIFY(!TSharedMemory::Exists(ChannelBlockName(kWorkerBlock)));
        QVERIFY(!TSharedMemory::Exists(ChannelBlockName("OrlindaContact_Mapping")));
        qunsetenv("ORLINDA_CHANNEL_TAG");
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"), home.path()});
    }

    // Each of the four types reaches its site and comes back sent.
    void everyTypeIsSent_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("to");
        QTest::newRow("VKontakte message") << 1 << "/id42" << "message" << "42";
        QTest::newRow("VKontakte wall") << 2 << "/profile.php?id=43" << "wall" << "43";
        QTest::newRow("Odnoklassniki message") << 3 << "Ivan Petrov" << "message" << "101";
        QTest::newRow("Odnoklassniki forum") << 4 << "Ольга" << "forum" << "103";
    }
    void everyTypeIsSent()
    {
        QFETCH(int, type);
        QFETCH(QString, recipient);
        QFETCH(QString, event);
        QFETCH(QString, to);
        WriteConfig("vk@example.org", "vk-secret", "oklogin", "ok-secret");
        SiteStandIn& site = type <= 2 ? *vk : *ok;
        if (recipient.startsWith(QLatin1Char('/')))
            recipient = site.Root() + recipient;
        const QString text = QStringLiteral("С праздником! Greeting %1").arg(type);
        const Result r = Submit(type, recipient, text);
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        QVERIFY2(r.output.contains(QLatin1String("status: 2")), qPrintable(r.output));
        QVERIFY(QTest::qWaitFor([&] {
            const auto posts = site.Posts(event);
            return !posts.isEmpty() && posts.last().value("message").toString() == text;
        }, 10000));
        const auto post = site.Posts(event).last();
        QCOMPARE(post.value(type <= 2 ? "to" : "friend").toString(), to);
    }

    // Failures with their texts; account failures are fatal (status 4).
    void failures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong login") << 1 << "/id42" << "wrong" << 4
                                     << "Не удалось войти под учетную запись. Убедитесь, что Вы указали правильный логин и пароль";
        QTest::newRow("no login configured") << 3 << "Ivan" << "" << 4
                                             << "Не удалось попасть под учетную запись. Не указаны логин или пароль в настройках программы";
        QTest::newRow("friend not found") << 4 << "Никого" << "ok-secret" << 3
                                          << "Указанный человек не найден в списке друзей";
        QTest::newRow("page times out") << 2 << "/id999" << "vk-secret" << 3 << "Не удалось загрузить страницу сайта";
    }
    void failures()
    {
        QFETCH(int, type);
        QFETCH(QString, recipient);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, error);
        const std::string pass = password.toStdString();
        // A fresh browser profile, so no session of an earlier case helps.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"), home.path()});
        QDir(home.filePath(QStringLiteral("data"))).removeRecursively();
        if (type <= 2)
            WriteConfig("vk@example.org", pass, "oklogin", "ok-secret");
        else
            WriteConfig("vk@example.org", "vk-secret", pass.empty() ? "" : "oklogin", pass);
        if (recipient.startsWith(QLatin1Char('/')))
            recipient = vk->Root() + recipient;
        const Result r = Submit(type, recipient, QStringLiteral("text"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.output.contains(QStringLiteral("status: %1").arg(status)), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("error: ") + error), qPrintable(r.output));
    }

    // Started by hand, without a live host, the module ends at once and opens no channel.
    void startedByHandEndsAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no switches") << QStringList();
        QTest::newRow("not the program's process") << QStringList{QStringLiteral("-H%1").arg(::getpid())};
        QTest::newRow("no such process") << QStringList{QStringLiteral("-H999999999")};
        QTest::newRow("not a number") << QStringList{QStringLiteral("-Habc"), QStringLiteral("\"-S/tmp/skins dir/\"")};
    }
    void startedByHandEndsAtOnce()
    {
        QFETCH(QStringList, arguments);
        const QString tag = QStringLiteral("by-hand-%1").arg(::getpid());
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("ORLINDA_CHANNEL_TAG"), tag);
        QProcess module;
        module.setProcessEnvironment(env);
        module.start(Module(), arguments);
        QVERIFY(module.waitForFinished(10000));
        QCOMPARE(module.exitCode(), 0);
        qputenv("ORLINDA_CHANNEL_TAG", tag.toUtf8());
        QVERIFY(!TSharedMemory::Exists(ChannelBlockName(kWorkerBlock)));
        qunsetenv("ORLINDA_CHANNEL_TAG");
    }
};

QTEST_GUILESS_MAIN(TestContactEndToEnd)
#include "test_ContactEndToEnd.moc"
