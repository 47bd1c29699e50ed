#include "platform/WakeChannel.h"

#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orlinda {

namespace {

// The socket address of a path; false when the path does not fit.
bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

} // namespace

std::string TWakeChannel::SocketPath(const std::string& name)
{
    return TInstanceLock::RuntimeFilePath(name, ".wake");
}

TWakeChannel::~TWakeChannel()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

std::unique_ptr<TWakeChannel> TWakeChannel::Listen(const std::string& name)
{
    const std::string path = SocketPath(name);
    sockaddr_un address {};
    if (!MakeAddress(path, address))
        return nullptr;
    // Only an old socket of ours is replaced; anything else at the path is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || ::unlink(path.c_str()) != 0)
            return nullptr;
    }
    const int fd = NewSocket();
    if (fd < 0)
        return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The folder is the user's alone; the socket's mode says so as well.
    ::chmod(path.c_str(), 0600);
    std::unique_ptr<TWakeChannel> channel(new TWakeChannel);
    channel->path_ = path;
    channel->fd_ = fd;
    return channel;
}

bool TWakeChannel::Ring(const std::string& name)
{
    sockaddr_un address {};
    if (!MakeAddress(SocketPath(name), address))
        return false;
    const int fd = NewSocket();
    if (fd < 0)
        return false;
    const char ring = 1;
    ssize_t sent;
    do {
        sent = ::sendto(fd, &ring, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    } while (sent < 0 && errno == EINTR);
    // A full queue means rings are waiting already: the listener looks all the same.
    const bool rung = sent == 1 || (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    ::close(fd);
    return rung;
}

int TWakeChannel::Drain()
{
    int count = 0;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n >= 0) {
            ++count;
            continue;
        }
        if (errno == EINTR)
            continue;
        return count;
    }
}

} // namespace orlinda
