// The shared-memory command channel: blocks, records, the reader's skip rules.
#include "ChannelTestSupport.h"

#include "platform/InstanceLock.h"
#include "platform/SharedMemory.h"
#include "submission/channel/ChannelBlock.h"
#include "submission/channel/MMFThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orlinda {
namespace {

using test::ChannelReader;
using test::UniqueBlockName;
using test::WaitUntil;

constexpr size_t kBlockSize = kChannelCapacity + kChannelHeaderSize;

// Blocks are files in the user's private runtime folder, beside the lock files.
std::string BlockPath(const std::string& name)
{
    return TSharedMemory::SystemName(name);
}

TEST(ChannelBlockName, HostAndWorkerBlocksFollowThePlatformNamingRule)
{
    ::unsetenv(kChannelTagVariable);
    const std::string uid = std::to_string(::getuid());
    EXPECT_EQ(TSharedMemory::SystemName(ChannelBlockName(kHostBlock)),
              TInstanceLock::RuntimeFilePath("Orlinda_Host", ".shm"));
    EXPECT_NE(TSharedMemory::SystemName(ChannelBlockName(kHostBlock)).find("/Orlinda_Host-" + uid + ".shm"),
              std::string::npos);
    EXPECT_NE(TSharedMemory::SystemName(ChannelBlockName(kWorkerBlock)).find("/Orlinda_Worker-" + uid + ".shm"),
              std::string::npos);
    ::setenv(kChannelTagVariable, "", 1);
    EXPECT_EQ(ChannelBlockName(kHostBlock), "Orlinda Host");
    ::setenv(kChannelTagVariable, "t42", 1);
    EXPECT_EQ(ChannelBlockName(kHostBlock), "Orlinda Host-t42");
    EXPECT_EQ(ChannelBlockName(kWorkerBlock), "Orlinda Worker-t42");
    ::unsetenv(kChannelTagVariable);
}

TEST(ChannelBlock, Crc32IsTheZlibOne)
{
    EXPECT_EQ(ChannelCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ChannelCrc32("", 0), 0u);
}

TEST(ChannelBlock, StampsCompareAcrossTheTickWrap)
{
    EXPECT_TRUE(StampIsNewer(2, 1));
    EXPECT_FALSE(StampIsNewer(1, 1));
    EXPECT_FALSE(StampIsNewer(1, 2));
    EXPECT_TRUE(StampIsNewer(0x10, 0xFFFFFFF0u));
    EXPECT_FALSE(StampIsNewer(0xFFFFFFF0u, 0x10));
    EXPECT_TRUE(StampIsNewer(0x7FFFFFFFu, 0));
}

TEST(MMFThread, CreatesItsOwnBlockOf32780BytesAndRemovesItAtTheEnd)
{
    const std::string own = UniqueBlockName("own");
    {
        TMMFThread channel(own, kChannelCapacity, UniqueBlockName("peer"));
        ASSERT_TRUE(channel.HasOwnBlock());
        struct stat st {};
        ASSERT_EQ(::stat(BlockPath(own).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 32780);
        EXPECT_EQ(channel.PollInterval(), 1000);
        EXPECT_FALSE(channel.SynchronizeEvents);
        EXPECT_EQ(channel.LastStamp(), 0u);
    }
    EXPECT_FALSE(TSharedMemory::Exists(own));
}

TEST(MMFThread, SendWritesTheLittleEndianHeaderAndThePayload)
{
    const std::string own = UniqueBlockName("own");
    TMMFThread channel(own, kChannelCapacity, UniqueBlockName("peer"));
    ASSERT_EQ(channel.Send(std::string("A=1\r\nB=2")), 0);
    auto block = TSharedMemory::Open(own, kBlockSize);
    ASSERT_TRUE(block);
    const unsigned char* p = block->Data();
    const TChannelHeader h = ReadChannelHeader(p);
    EXPECT_NE(h.Stamp, 0u);
    EXPECT_EQ(h.Stamp, channel.LastSentStamp());
    EXPECT_EQ(p[4], 8);
    EXPECT_EQ(p[5], 0);
    EXPECT_EQ(h.Checksum, ChannelCrc32("A=1\r\nB=2", 8));
    EXPECT_EQ(channel.LastSentChecksum(), h.Checksum);
    EXPECT_EQ(p[8], h.Checksum & 0xFF);
    EXPECT_EQ(std::memcmp(p + 12, "A=1\r\nB=2", 8), 0);
}

// Each case: what the writer sends, what the reader gets.
TEST(MMFThread, DeliversRecordsFromThePeer)
{
    std::string bigWithTail = std::string(32768, 'a') + "TAIL";
    struct Case {
        const char* what;
        std::string sent;
        std::string delivered;
    } cases[] = {
        {"a record", "Terminate=FALSE\r\nCommandTick=5", "Terminate=FALSE\r\nCommandTick=5"},
        {"an empty payload as an empty stream", "", ""},
        {"a payload beyond 32768 bytes cut to them", bigWithTail, std::string(32768, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
        TMMFThread writer(a, kChannelCapacity, b);
        ChannelReader reader(b, a);
        reader.thread.Start();
        ASSERT_EQ(writer.Send(c.sent), 0);
        ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 1; }));
        EXPECT_EQ(reader.Received()[0], c.delivered);
        EXPECT_EQ(reader.thread.LastStamp(), writer.LastSentStamp());
        if (c.sent.empty()) {
            EXPECT_EQ(writer.LastSentChecksum(), 0u);
        }
    }
}

TEST(MMFThread, ReaderStartedBeforeTheWriterDeliversOnceTheBlockAppears)
{
    const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
    ChannelReader reader(b, a);
    reader.thread.Start();
    reader.LetCyclesPass();
    EXPECT_EQ(reader.Count(), 0u);
    TMMFThread writer(a, kChannelCapacity, b);
    writer.Send(std::string("X=1"));
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 1; }));
    EXPECT_EQ(reader.Received()[0], "X=1");
}

TEST(MMFThread, AFreshReaderDeliversWhatWasWrittenBeforeItStarted)
{
    const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
    TMMFThread writer(a, kChannelCapacity, b);
    writer.Send(std::string("Old=1"));
    ChannelReader reader(b, a);
    reader.thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 1; }));
    EXPECT_EQ(reader.Received()[0], "Old=1");
    // Delivered once only.
    reader.LetCyclesPass();
    EXPECT_EQ(reader.Count(), 1u);
}

// The writer side of the following tests sets its stamps itself.
class RawWriter {
public:
    explicit RawWriter(const std::string& name) : block(TSharedMemory::Create(name, kBlockSize)) {}
    void Write(const std::string& text, uint32_t stamp)
    {
        WriteChannelRecord(block->Data(), kChannelCapacity, text.data(), static_cast<int>(text.size()), stamp);
    }
    std::unique_ptr<TSharedMemory> block;
};

TEST(MMFThread, SkipsStaleStampsCorruptedRecordsAndBadLengths)
{
    const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
    RawWriter writer(a);
    ASSERT_TRUE(writer.block);
    ChannelReader reader(b, a);
    reader.thread.Start();

    writer.Write("N=1", 1000);
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 1; }));

    // A stamp not greater than the last delivered one is never delivered, whatever its text.
    writer.Write("N=stale", 1000);
    reader.LetCyclesPass();
    writer.Write("N=older", 999);
    reader.LetCyclesPass();
    EXPECT_EQ(reader.Count(), 1u);

    // A damaged payload byte: skipped until the writer rewrites the block.
    writer.Write("N=2", 2000);
    writer.block->Data()[kChannelHeaderSize] ^= 0x20;
    reader.LetCyclesPass();
    EXPECT_EQ(reader.Count(), 1u);
    EXPECT_EQ(reader.thread.LastStamp(), 1000u);
    writer.block->Data()[kChannelHeaderSize] ^= 0x20;
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 2; }));
    EXPECT_EQ(reader.Received()[1], "N=2");

    // Lengths beyond the capacity and negative ones are skipped.
    for (uint32_t len : {32769u, 0xFFFFFFFFu, 0x80000000u}) {
        writer.Write("N=3", 3000 + len % 7);
        std::memcpy(writer.block->Data() + 4, &len, 4);
        reader.LetCyclesPass();
    }
    EXPECT_EQ(reader.Count(), 2u);

    // A zero stamp means nothing was written.
    writer.Write("N=4", 0);
    reader.LetCyclesPass();
    EXPECT_EQ(reader.Count(), 2u);
}

TEST(MMFThread, KeepsDeliveringWhenTheWritersTickWraps)
{
    const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
    RawWriter writer(a);
    ChannelReader reader(b, a);
    reader.thread.Start();
    writer.Write("T=before", 0xFFFFFF00u);
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 1; }));
    writer.Write("T=after", 0x00000100u);
    ASSERT_TRUE(WaitUntil([&] { return reader.Count() == 2; }));
    EXPECT_EQ(reader.Received()[1], "T=after");
    EXPECT_EQ(reader.thread.LastStamp(), 0x100u);
}

TEST(MMFThread, AHandlerThatThrowsDoesNotStopThePolling)
{
    const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
    RawWriter writer(a);
    TMMFThread reader(b, kChannelCapacity, a);
    reader.SetPollInterval(10);
    std::atomic<int> calls{0};
    reader.OnReceive = [&](TMMFThread&, TMemoryStream&) {
        ++calls;
        throw std::runtime_error("handler trouble");
    };
    reader.Start();
    writer.Write("A=1", 10);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() == 1; }));
    writer.Write("A=2", 20);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() == 2; }));
}

TEST(MMFThread, TwoEndsTalkBothWays)
{
    const std::string a = UniqueBlockName("a"), b = UniqueBlockName("b");
    ChannelReader host(a, b);
    ChannelReader module(b, a);
    host.thread.Start();
    module.thread.Start();
    host.thread.Send(std::string("Command=1"));
    ASSERT_TRUE(WaitUntil([&] { return module.Count() == 1; }));
    module.thread.Send(std::string("Reply=1"));
    ASSERT_TRUE(WaitUntil([&] { return host.Count() == 1; }));
    EXPECT_EQ(host.Received()[0], "Reply=1");
    EXPECT_EQ(module.Received()[0], "Command=1");
}

TEST(MMFThread, TerminateEndsALongPollAtOnce)
{
    TMMFThread channel(UniqueBlockName("a"), kChannelCapacity, UniqueBlockName("b"));
    channel.SetPollInterval(600000);
    channel.Start();
    channel.Terminate();
    channel.WaitFor();
    EXPECT_TRUE(channel.Finished());
}

} // namespace
} // namespace orlinda
