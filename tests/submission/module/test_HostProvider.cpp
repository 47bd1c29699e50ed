// The module's end of the channel against a main-program end in this process: commands
// arrive, outcomes go back, and the reply is rewritten as a heartbeat even when unchanged.
#include "core/OptionsList.h"
#include "submission/channel/ChannelBlock.h"
#include "submission/channel/MMFThread.h"
#include "submission/module/HostProvider.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <unistd.h>

using namespace orlinda;

class TestHostProvider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("ORLINDA_CHANNEL_TAG", QStringLiteral("provider-%1").arg(::getpid()).toUtf8());
    }

    void commandsAndReplies()
    {
        std::mutex lock;
        std::vector<TOptionsList> commands;
        std::vector<TOptionsList> replies;
        std::atomic<int> replyCount{0};

        TMMFThread host(ChannelBlockName(kHostBlock), kChannelCapacity, ChannelBlockName(kWorkerBlock));
        host.SetPollInterval(50);
        host.OnCycle = [](TMMFThread&) {};
        host.OnReceive = [&](TMMFThread&, TMemoryStream& payload) {
            TOptionsList reply;
            payload.SetPosition(0);
            reply.LoadFromStream(payload);
            std::lock_guard<std::mutex> guard(lock);
            replies.push_back(reply);
            ++replyCount;
        };
        host.Start();

        THostProvider provider([&](const TOptionsList& c) {
            std::lock_guard<std::mutex> guard(lock);
            commands.push_back(c);
        });

        QCOMPARE(host.Send(std::string("Terminate=FALSE\r\nCommandTick=5\r\nFType=1")), 0);
        QVERIFY(QTest::qWaitFor([&] { std::lock_guard<std::mutex> g(lock); return !commands.empty(); }, 5000));
        {
            std::lock_guard<std::mutex> guard(lock);
            QCOMPARE(commands.back().GetValue("CommandTick"), std::string("5"));
            QCOMPARE(provider.CommandsCopy().GetValue("FType"), std::string("1"));
        }

        // The empty reply is rewritten every 500 ms: the heartbeat.
        const int before = replyCount.load();
        QTest::qWait(1600);
        QVERIFY(replyCount.load() >= before + 2);

        provider.Failed("Ошибка", true, 5);
        QVERIFY(QTest::qWaitFor([&] {
            std::lock_guard<std::mutex> g(lock);
            return !replies.empty() && replies.back().GetBool("CommandFailed");
        }, 5000));
        {
            std::lock_guard<std::mutex> guard(lock);
            const TOptionsList& r = replies.back();
            QCOMPARE(r.GetValue("CommandTick"), std::string("5"));
            QVERIFY(r.GetBool("FatalError"));
            QVERIFY(!r.GetBool("CommandDone"));
            QCOMPARE(r.GetValue("ErrorString"), std::string("Ошибка"));
        }

        // A success after a failure reports done and no longer failed.
        provider.Done(6);
        QVERIFY(QTest::qWaitFor([&] {
            std::lock_guard<std::mutex> g(lock);
            return !replies.empty() && replies.back().GetValue("CommandTick") == "6";
        }, 5000));
        {
            std::lock_guard<std::mutex> guard(lock);
            QVERIFY(replies.back().GetBool("CommandDone"));
            QVERIFY(!replies.back().GetBool("CommandFailed"));
        }
        host.Terminate();
        host.WaitFor();
    }
};

QTEST_GUILESS_MAIN(TestHostProvider)
#include "test_HostProvider.moc"
