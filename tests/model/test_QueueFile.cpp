// queue.dat: a file that cannot be read whole is told to the user with where its copy is
// (nothing dropped without a word); changes are written once for all of one pass; a
// write that fails is not taken as done.
#include "ProjectFixture.h"

#include "core/Unicode.h"
#include "model/DamagedFiles.h"
#include "model/GreetingQueue.h"
#include "support/DiskFull.h"

#include <cstdio>

#include <sys/stat.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

class QueueFileTest : public ProjectTest {
protected:
    std::string File() const { return dir_.File("queue.dat"); }
    void Queue(const std::string& key, int status = GreetingWaiting)
    {
        auto g = std::make_unique<TGreeting>();
        g->FName = key;
        g->FType = GreetingEmail;
        g->FRecipient = "r@example.org";
        g->FText = u"Поздравляю!";
        g->FStatus = status;
        P().Greetings().Add(std::move(g));
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        for (int i = 0; i < P().Greetings().Count(); ++i)
            keys.push_back(P().Greetings().Get(i)->FName);
        return keys;
    }
    static ino_t Inode(const std::string& file)
    {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(QueueFileTest, AQueueReadInPartIsToldWithWhereItsCopyIs)
{
    P().LoadQueue();
    for (const char* key : {"G1", "G2", "G3"})
        Queue(key);
    const std::string whole = ReadFile(File());
    // Three records of one size: where the second one starts.
    ASSERT_EQ(whole.size() % 3, 0u);
    const size_t oneRecord = whole.size() / 3;

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {"junk", "not a queue at all, just text", {}},
        {"truncated in the third greeting", whole.substr(0, whole.size() - 5), {"G1", "G2"}},
        {"truncated in the first greeting", whole.substr(0, 10), {}},
        {"a wrong length inside", whole.substr(0, oneRecord) + std::string(4, '\xFF') + whole.substr(oneRecord + 4),
         {"G1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : {File(), File() + TDamagedFiles::CopyName("", Now())})
            std::remove(name.c_str());
        WriteFile(File(), c.bytes);
        MakeProject();
        EXPECT_FALSE(P().LoadQueue());
        EXPECT_EQ(Keys(), c.read);
        const std::string copy = File() + TDamagedFiles::CopyName("", Now());
        EXPECT_EQ(ReadFile(copy), c.bytes);
        EXPECT_EQ(P().QueueDamage(), QueueDamageText(File(), copy, static_cast<int>(c.read.size())));
        EXPECT_NE(P().QueueDamage().find(Utf8ToUtf16(copy)), std::u16string::npos);
    }
    // A queue read whole has nothing to tell.
    std::remove(File().c_str());
    MakeProject();
    P().LoadQueue();
    Queue("G1");
    MakeProject();
    EXPECT_TRUE(P().LoadQueue());
    EXPECT_EQ(P().QueueDamage(), u"");
}

TEST(QueueDamageText, SaysHowManyWereReadAndWhereTheCopyIs)
{
    EXPECT_EQ(QueueDamageText("/home/анна/queue.dat", "/home/анна/queue.dat.bad-2026-03-02", 2),
              u"Очередь отправки прочитана не целиком: файл «/home/анна/queue.dat» повреждён. Прочитано "
              u"поздравлений: 2, они будут отправлены как обычно, остальные прочитать не удалось. Копия файла "
              u"со всем, что в нём было, сохранена как «/home/анна/queue.dat.bad-2026-03-02».");
    EXPECT_EQ(QueueDamageText("q.dat", "", 0),
              u"Очередь отправки не прочитана: файл «q.dat» повреждён, и ни одно поздравление из него прочитать "
              u"не удалось. Сохранить копию файла не удалось, поэтому он оставлен как есть.");
}

// With a save request (the window's), a hundred changes of one pass write the file once,
// when the request is answered; a greeting handed to a sender is on disk at once.
TEST_F(QueueFileTest, ChangesOfOnePassAreWrittenOnce)
{
    int requests = 0;
    P().SetQueueSaveRequest([&requests] { ++requests; });
    P().LoadQueue();
    for (int i = 0; i < 100; ++i)
        Queue("F" + std::to_string(i), GreetingFailed);
    EXPECT_GE(requests, 100);
    EXPECT_EQ(ReadFile(File()), "");
    ASSERT_TRUE(P().SaveQueue());
    const std::string failed = ReadFile(File());
    const ino_t written = Inode(File());
    ASSERT_NE(written, 0u);

    EXPECT_EQ(P().RetryGreetings(), 100);
    EXPECT_EQ(ReadFile(File()), failed);
    ASSERT_TRUE(P().SaveQueue());
    EXPECT_NE(ReadFile(File()), failed);
    EXPECT_NE(Inode(File()), written);
    const ino_t retried = Inode(File());
    ASSERT_TRUE(P().SaveQueue());  // nothing asked for: nothing written
    EXPECT_EQ(Inode(File()), retried);

    TGreeting working;
    TMailSettings settings;
    P().OnNextMail(working, settings);
    ASSERT_EQ(working.FName, "F0");
    MakeProject();
    P().LoadQueue();
    // Being sent when the program stopped: not sent again by itself.
    EXPECT_EQ(P().Greetings().FindByName("F0")->FStatus, GreetingFailed);
    EXPECT_EQ(P().Greetings().FindByName("F1")->FStatus, GreetingWaiting);
}

// A full disk: the save says so, the file keeps what it had, and the change is written
// by the next save.
TEST_F(QueueFileTest, AWriteThatFailsIsNotTakenAsDone)
{
    P().SetQueueSaveRequest([] {});
    P().LoadQueue();
    Queue("G1");
    ASSERT_TRUE(P().SaveQueue());
    const std::string before = ReadFile(File());
    Queue("G2");
    {
        DiskFull full;
        EXPECT_FALSE(P().SaveQueue());
    }
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_TRUE(P().SaveQueue());
    MakeProject();
    P().LoadQueue();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"G1", "G2"}));
}

} // namespace
