// The single-instance guard: the first start runs, a second start hands its arguments and
// "ShowMainForm" over through the shared block and ends, a restart after an update waits
// for the old instance to leave.
#include "platform/InstanceLock.h"
#include "platform/SharedMemory.h"
#include "ui/shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QtTest>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace orlinda;

namespace {

// Registry of every name handed out by Name, kept in a function-local static so cleanupTestCase
// can unlink each test's lock file after all slots have run.
std::vector<std::string>& UsedNames()
{
    static std::vector<std::string> names;
    return names;
}

// Names of this test process, so that runs side by side do not meet.
std::string Name(const char* base)
{
    // The process id keeps parallel runs apart: base "Orlinda" in process 1234 gives
    // "Orlinda-test-1234". The same base always yields the same string, so two calls with
    // "OrlindaStuck" name the same lock, and the name is recorded twice.
    std::string name = std::string(base) + "-test-" + std::to_string(::getpid());
    UsedNames().push_back(name);
    return name;
}

// A zero timeout makes poll return at once; true only when the one descriptor reports an event
// right now.
bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// Shortened timings so second starts end quickly; the 400 ms update wait is the bound the update
// and failure tests measure elapsed time against.
TSingleInstance::TTimings Quick()
{
    TSingleInstance::TTimings t;
    t.autoUpdateWaitMs = 400;
    t.autoUpdatePollMs = 50;
    t.messagePollMs = 2;
    t.messagePolls = 20;
    return t;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // The lock files stay behind by design (removing a lock file races with its next
    // user); the test's own are removed at the end.
    void cleanupTestCase()
    {
        // Unlinking a name recorded twice fails harmlessly the second time.
        for (const std::string& name : UsedNames())
            ::unlink(TInstanceLock::LockFilePath(name).c_str());
    }

    void aSecondStartForwardsShowMainForm()
    {
        const std::string lock = Name("Orlinda"), block = Name("Orlinda_Mapping");
        TSingleInstance first(lock, block);
        // Nothing holds the lock yet, so an empty argument list makes this start the primary.
        QCOMPARE(first.Run({}), TSingleInstance::TResult::Primary);
        QVERIFY(TInstanceLock::IsHeld(lock));
        QVERIFY(!first.TakeMessage());

        // The second start runs in another process, as it does for real.
        const pid_t child = ::fork();
        // The child runs its own guard and reports Forwarded as exit status 0; _exit skips the
        // static destructors and exit handlers it shares with the parent's test run.
        if (child == 0) {
            TSingleInstance second(lock, block);
            second.SetTimings(Quick());
            const auto result = second.Run({});
            ::_exit(result == TSingleInstance::TResult::Forwarded ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // WIFEXITED must hold before WEXITSTATUS means anything; a crash in the child fails here.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(first.TakeMessage(), std::optional<std::string>(kShowMainForm));
        QVERIFY(!first.TakeMessage()); // taken: the block is empty again
    }

    void aSecondStartRingsForEachString()
    {
        const std::string lock = Name("OrlindaRing"), block = Name("OrlindaRing_Mapping");
        TSingleInstance first(lock, block);
        QCOMPARE(first.Run({}), TSingleInstance::TResult::Primary);
        // With a working doorbell the primary gets a descriptor to wait on, needs no polling, and
        // nothing is readable before any second start has written.
        QVERIFY(first.WakeHandle() >= 0);
        QVERIFY(!first.NeedsPolling());
        QVERIFY(!Readable(first.WakeHandle()));
        QStringList received;
        std::atomic<bool> done{false};
        // The second start runs on a thread in this process; 500 message polls give it time while
        // the loop below handles one message per wake.
        std::thread second([&] {
            TSingleInstance s(lock, block);
            TSingleInstance::TTimings t = Quick();
            t.messagePolls = 500;
            s.SetTimings(t);
            s.Run({"-x"});
            done = true;
        });
        // Only a ring sends the reader to the block, and every string comes with one.
        while (received.size() < 2) {
            pollfd p{first.WakeHandle(), POLLIN, 0};
            // A 5 s timeout ends the loop, so a missing ring shows as a failed comparison, not a
            // hang.
            if (::poll(&p, 1, 5000) != 1)
                break;
            // Pending rings are taken before the message is read, once per wake.
            first.TakeRings();
            if (auto m = first.TakeMessage())
                received << QString::fromStdString(*m);
        }
        second.join();
        // Arguments arrive before "ShowMainForm", in the order given.
        QCOMPARE(received, (QStringList{"-x", "ShowMainForm"}));
        QVERIFY(done);
    }

    void withoutADoorbellTheBlockIsWatched()
    {
        // Something that is no socket sits where the doorbell goes.
        const std::string lock = Name("OrlindaNoBell"), block = Name("OrlindaNoBell_Mapping");
        const std::string bell = TWakeChannel::SocketPath(block);
        // A directory at the socket path is created first; it must not already exist, or the test
        // stops here.
        QVERIFY(::mkdir(bell.c_str(), 0700) == 0);
        {
            TSingleInstance first(lock, block);
            QCOMPARE(first.Run({}), TSingleInstance::TResult::Primary);
            // With no usable doorbell the handle is -1 and the caller must poll; forwarding still
            // goes through the block.
            QCOMPARE(first.WakeHandle(), -1);
            QVERIFY(first.NeedsPolling());
            const pid_t child = ::fork();
            if (child == 0) {
                TSingleInstance second(lock, block);
                second.SetTimings(Quick());
                ::_exit(second.Run({}) == TSingleInstance::TResult::Forwarded ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            QCOMPARE(first.TakeMessage(), std::optional<std::string>(kShowMainForm));
        }
        ::rmdir(bell.c_str());
    }

    void argumentsComeFirstEachAfterTheLastWasTaken()
    {
        const std::string lock = Name("OrlindaArgs"), block = Name("OrlindaArgs_Mapping");
        TSingleInstance first(lock, block);
        QCOMPARE(first.Run({}), TSingleInstance::TResult::Primary);
        QStringList received;
        std::atomic<bool> done{false};
        std::thread second([&] {
            TSingleInstance s(lock, block);
            TSingleInstance::TTimings t = Quick();
            t.messagePolls = 500; // wait as long as the reader needs
            s.SetTimings(t);
            // The 300-character argument checks the length limit: it comes back as 255 characters.
            s.Run({"-x", std::string(300, 'a')});
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        // The loop stops once the sender has finished and three strings are in, or after 5 s at
        // most; the 1 ms sleep stands in for the polling a primary without a doorbell does.
        while ((!done || received.size() < 3) && clock.elapsed() < 5000) {
            if (auto m = first.TakeMessage())
                received << QString::fromStdString(*m);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        second.join();
        QCOMPARE(received, (QStringList{"-x", QString(255, 'a'), "ShowMainForm"}));
    }

    void aMessageNotTakenInTimeIsOverwritten()
    {
        // A zeroed local buffer of the block's size exercises the static write and read without
        // shared memory.
        unsigned char block[TSingleInstance::kBlockSize] = {};
        TSingleInstance::WriteMessage(block, "first", 1, 3);
        // The second write replaces the unread first one, so only "ShowMainForm" is read back.
        TSingleInstance::WriteMessage(block, "ShowMainForm", 1, 3);
        QCOMPARE(TSingleInstance::ReadMessage(block), std::optional<std::string>("ShowMainForm"));
        // Reading clears the first byte, which marks the block empty.
        QCOMPARE(int(block[0]), 0);
    }

    void withoutTheBlockTheLockAloneDecides()
    {
        const std::string lock = Name("OrlindaNoBlock");
        // This process holds the lock itself, so the guard below sees another instance.
        TInstanceLock other(lock);
        QVERIFY(other.TryAcquire());
        // Nobody made the block: the second start writes nothing and ends.
        TSingleInstance second(lock, Name("OrlindaNoBlock_Mapping"));
        second.SetTimings(Quick());
        // No block exists, so the second start writes nothing yet still reports Forwarded.
        QCOMPARE(second.Run({}), TSingleInstance::TResult::Forwarded);
        other.Release();
        QVERIFY(!TInstanceLock::IsHeld(lock));
    }

    void afterAnUpdateTheNewInstanceWaitsForTheOldOne()
    {
        const std::string lock = Name("OrlindaUpdate"), block = Name("OrlindaUpdate_Mapping");
        auto old = std::make_unique<TInstanceLock>(lock);
        QVERIFY(old->TryAcquire());
        // The old holder releases after 150 ms, inside the 400 ms update wait.
        std::thread leaving([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            old->Release();
        });
        TSingleInstance restarted(lock, block);
        restarted.SetTimings(Quick());
        // "/autoupdate" makes the new start wait for the lock instead of forwarding; once it has
        // the lock it becomes primary and creates the block.
        QCOMPARE(restarted.Run({"/autoupdate"}), TSingleInstance::TResult::Primary);
        leaving.join();
        QVERIFY(TSharedMemory::Exists(block));

        // An old instance that does not leave in time: the new start forwards and ends.
        TInstanceLock stuck(Name("OrlindaStuck"));
        QVERIFY(stuck.TryAcquire());
        TSingleInstance late(Name("OrlindaStuck"), Name("OrlindaStuck_Mapping"));
        late.SetTimings(Quick());
        QElapsedTimer t;
        t.start();
        QCOMPARE(late.Run({"/autoupdate"}), TSingleInstance::TResult::Forwarded);
        // Forwarded only after the full 400 ms update wait ran out.
        QVERIFY(t.elapsed() >= 400);
    }

    void aLockFileThatCannotBeUsedIsAFailureNotASecondStart()
    {
        const std::string lock = Name("OrlindaPlanted");
        const std::string path = TInstanceLock::LockFilePath(lock);
        // A directory at the lock file path makes the lock unusable rather than held.
        QVERIFY(::mkdir(path.c_str(), 0700) == 0);
        // Both a plain start and an update start must fail without waiting.
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"/autoupdate"}}) {
            TSingleInstance guard(lock, Name("OrlindaPlanted_Mapping"));
            guard.SetTimings(Quick());
            QElapsedTimer t;
            t.start();
            QCOMPARE(guard.Run(arguments), TSingleInstance::TResult::Failed);
            QVERIFY(t.elapsed() < 400); // no wait for an instance that is not there
            QVERIFY(!guard.IsPrimary());
            const std::string text = guard.FailureText();
            // The failure text must name the path and say it is a folder; on mismatch the text is
            // printed.
            QVERIFY2(text.find(path) != std::string::npos && text.find("folder") != std::string::npos, text.c_str());
        }
        ::rmdir(path.c_str());
    }

    void theCreatorRemovesTheBlock()
    {
        const std::string name = Name("OrlindaBlock");
        {
            // Creator and opener map the same bytes: a write through one is read through the
            // other.
            auto created = TSharedMemory::Create(name, 256);
            QVERIFY(created);
            auto opened = TSharedMemory::Open(name, 256);
            QVERIFY(opened);
            created->Data()[5] = 42;
            QCOMPARE(int(opened->Data()[5]), 42);
            // Opening with a larger size than the created 256 bytes fails.
            QVERIFY(!TSharedMemory::Open(name, 4096)); // smaller than asked for
        }
        // Once both handles are gone the block no longer exists, so the creator's handle removed
        // it.
        QVERIFY(!TSharedMemory::Exists(name));
    }
};

// Runs the slots under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_SingleInstance.moc"
