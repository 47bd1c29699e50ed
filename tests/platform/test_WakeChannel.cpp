// The doorbell a second start rings: it sits beside the lock files, a ring makes the
// listener's handle readable until taken, and a listener replaces only a socket that a
// dead listener left behind.
#include "platform/InstanceLock.h"
#include "platform/WakeChannel.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

// Points XDG_RUNTIME_DIR at a fresh private folder for the life of the object.
struct PrivateRuntime {
    PrivateRuntime()
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old, had_ = true;
        ::chmod(dir.Path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    ~PrivateRuntime()
    {
        if (had_)
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    TempDir dir;
    std::string old_;
    bool had_ = false;
};

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// A socket file bound and closed again, as a listener that died leaves it.
void LeaveDeadSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
}

} // namespace

TEST(WakeChannel, ARingWakesTheListenerUntilTaken)
{
    PrivateRuntime runtime;
    const std::string uid = std::to_string(::getuid());
    EXPECT_EQ(TWakeChannel::SocketPath("Orlinda_Mapping"),
              runtime.dir.Path() + "/Orlinda_Mapping-" + uid + ".wake");
    EXPECT_FALSE(TWakeChannel::Ring("Bell")); // nobody listens

    auto bell = TWakeChannel::Listen("Bell");
    ASSERT_TRUE(bell);
    struct stat st {};
    ASSERT_EQ(::lstat(TWakeChannel::SocketPath("Bell").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_FALSE(Readable(bell->Handle()));

    EXPECT_TRUE(TWakeChannel::Ring("Bell"));
    EXPECT_TRUE(TWakeChannel::Ring("Bell"));
    EXPECT_TRUE(Readable(bell->Handle()));
    EXPECT_EQ(bell->Drain(), 2);
    EXPECT_FALSE(Readable(bell->Handle()));
    EXPECT_EQ(bell->Drain(), 0);

    // The listener takes its socket file with it; a ring then reaches nobody.
    bell.reset();
    EXPECT_NE(::lstat(TWakeChannel::SocketPath("Bell").c_str(), &st), 0);
    EXPECT_FALSE(TWakeChannel::Ring("Bell"));
}

TEST(WakeChannel, ListenReplacesOnlyADeadListenersSocket)
{
    PrivateRuntime runtime;
    LeaveDeadSocket(TWakeChannel::SocketPath("Dead"));
    EXPECT_FALSE(TWakeChannel::Ring("Dead"));
    auto bell = TWakeChannel::Listen("Dead");
    ASSERT_TRUE(bell);
    EXPECT_TRUE(TWakeChannel::Ring("Dead"));
    EXPECT_TRUE(Readable(bell->Handle()));

    // A file or a folder at the path is not ours to remove: no doorbell then.
    const std::string file = TWakeChannel::SocketPath("File");
    WriteFile(file, "keep");
    EXPECT_FALSE(TWakeChannel::Listen("File"));
    EXPECT_EQ(ReadFile(file), "keep");
    const std::string folder = TWakeChannel::SocketPath("Folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(TWakeChannel::Listen("Folder"));
    struct stat st {};
    EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
    ::rmdir(folder.c_str());
}

TEST(WakeChannel, APathTooLongForASocketGivesNoDoorbell)
{
    PrivateRuntime runtime;
    const std::string name(120, 'n');
    EXPECT_FALSE(TWakeChannel::Listen(name));
    EXPECT_FALSE(TWakeChannel::Ring(name));
}
