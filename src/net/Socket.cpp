/*
 * Implements the program's blocking TCP socket on top of non-blocking descriptors. Every connect,
 * read, write and TLS handshake step loops on poll through WaitFor, which also watches an eventfd,
 * so an Abort from another thread wakes a blocked call. Connect resolves the host and tries each
 * address within one timeout, optionally through an HTTP proxy tunnel. SSLDoConnect then runs
 * OpenSSL on the same descriptor, checking the peer's name or IP, and accepts an otherwise
 * rejected certificate whose SHA-256 fingerprint matches the trusted one. Received data goes
 * through one 64 KiB buffer shared by RecvString, RecvBufferEx, RecvPacket and CanRead: bufStart_
 * and bufEnd_ mark its unread part, and pendingLF_ remembers a CR that ended a line at the
 * buffer's edge. Errors live in lastError_ and lastErrorDesc_, which each send and receive call
 * clears first.
 */
#include "net/Socket.h"

#include "model/ProjectWorkers.h"

#include "core/Base64.h"
#include "net/Url.h"
#include "core/TextUtils.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orlinda {

namespace {

// Size of the receive buffer and of RecvPacket's string result; RecvBufferEx reads of at least
// half of it bypass the buffer.
constexpr size_t BufferSize = 65536;

// A peer that vanishes must give an error, not kill the program: writes to a closed
// connection (also OpenSSL's own) would otherwise raise SIGPIPE.
void IgnoreSigPipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default disposition is replaced, so a handler or ignore set elsewhere in the
        // program stays in force.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

std::string SystemMessage(int code)
{
    char buffer[512];
    buffer[0] = 0;
    // The GNU variant returns the text (possibly a static one).
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text ? text : "";
}

std::string OpenSSLErrors()
{
    std::string text;
    // Drains this thread's whole OpenSSL error queue, joining the entries with "; "; the result is
    // empty when the queue was empty.
    while (unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

bool IsNumericAddress(const std::string& host)
{
    in6_addr a6;
    in_addr a4;
    // True for a literal IPv4 or IPv6 address; SSLDoConnect then checks the certificate's IP
    // entries instead of sending SNI and checking a host name.
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

int Remaining(std::chrono::steady_clock::time_point deadline, bool limited)
{
    // Milliseconds left for WaitFor: -1 (no limit) when not limited, 0 once the deadline has
    // passed, capped at INT_MAX; for example, 250 ms left gives 250.
    if (!limited)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

void RaiseBuffer(int s, int option, int size)
{
    // Zero or less keeps the system default untouched.
    if (size <= 0)
        return;
    int current = 0;
    socklen_t len = sizeof current;
    // Linux reports twice the size that was asked for (its bookkeeping share included).
    if (getsockopt(s, SOL_SOCKET, option, &current, &len) == 0 && current / 2 >= size)
        return;
    // Example: asking for 65536 when getsockopt reports 262144 (131072 usable) returns before this
    // call; a report of 65536 (32768 usable) leads to setting 65536.
    setsockopt(s, SOL_SOCKET, option, &size, sizeof size);
}

} // namespace

std::string SocketErrorText(int code)
{
    // Text for the class's own SocketError codes; every other nonzero code is treated as an errno
    // value and gets the system's message.
    switch (code) {
    case 0:
        return "OK";
    case SocketError::HostNotFound:
        return "The host name could not be resolved";
    case SocketError::TlsFailed:
        return "The secure connection could not be established";
    case SocketError::CertificateRejected:
        return "The server's certificate was not accepted";
    case SocketError::TunnelRefused:
        return "The proxy refused the tunnel";
    case SocketError::LineTooLong:
        return "The received line is too long";
    case SocketError::BadResponse:
        return "The server's response could not be understood";
    case SocketError::InvalidRequest:
        return "The request is not valid";
    default:
        return SystemMessage(code);
    }
}

TTCPBlockSocket::TTCPBlockSocket() : buffer_(BufferSize)
{
    // Abort writes to the eventfd to wake WaitFor and Throttle. If eventfd fails, wakeFd_ stays
    // negative: those polls then watch only the socket, and stop_ is still checked between waits.
    IgnoreSigPipe();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TTCPBlockSocket::~TTCPBlockSocket()
{
    CloseSocket();
    // The TLS context outlives each connection; it is freed only here or when SetupTLSContext
    // rebuilds it for another CA file.
    if (ctx_)
        SSL_CTX_free(ctx_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void TTCPBlockSocket::SetCAFile(const std::string& fileName)
{
    // Takes effect at the next handshake, when SetupTLSContext sees that the file differs from the
    // one its context was built with.
    caFile_ = fileName;
}

void TTCPBlockSocket::ClearError()
{
    lastError_ = 0;
    lastErrorDesc_.clear();
}

void TTCPBlockSocket::SetLastError(int code, const std::string& description)
{
    lastError_ = code;
    // A nonzero code with an empty description takes the standard text; for example,
    // SetLastError(SocketError::LineTooLong) gives "The received line is too long".
    lastErrorDesc_ = description.empty() && code != 0 ? SocketErrorText(code) : description;
}

void TTCPBlockSocket::SetSystemError(int code)
{
    // ECONNRESET and ECONNABORTED get wording of their own; other errno values take the system's
    // message.
    if (code == ECONNRESET)
        SetLastError(code, "The connection was closed by the peer");
    else if (code == ECONNABORTED)
        SetLastError(code, "The operation was aborted");
    else
        SetLastError(code);
}

bool TTCPBlockSocket::CheckStop()
{
    // True once SetStopFlag has run, until ResetStop. It records ECONNABORTED, so callers see an
    // abort as an ordinary error.
    if (!stop_.load())
        return false;
    SetSystemError(ECONNABORTED);
    return true;
}

// ---------------------------------------------------------------------------------------
// Aborting

void TTCPBlockSocket::SetStopFlag()
{
    // The flag is set before the eventfd write, so a waiter woken by the write sees it. Each write
    // adds to the eventfd counter, which stays readable until ResetStop drains it, so every later
    // wait also ends at once.
    stop_.store(true);
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void TTCPBlockSocket::Abort()
{
    SetStopFlag();
    // The descriptor itself is closed by the owning thread; closing it here could hit a
    // descriptor number reused meanwhile.
    std::lock_guard<std::mutex> lock(fdMutex_);
    int fd = fd_.load();
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

void TTCPBlockSocket::ResetStop()
{
    // Clears the flag and reads the nonblocking eventfd until it is empty, so wake-ups left by an
    // earlier abort do not end the next wait at once.
    stop_.store(false);
    if (wakeFd_ >= 0) {
        uint64_t value;
        while (read(wakeFd_, &value, sizeof value) > 0) {
        }
    }
}

void TTCPBlockSocket::SetDeadline(int milliseconds, int msPerKiB)
{
    // An overall limit that works alongside the per-call timeouts: zero or less removes it.
    // Through Received, msPerKiB extends it by that many milliseconds per 1024 bytes received; for
    // example, 1000 ms per KiB gives a 1 MiB download 1024 extra seconds.
    if (milliseconds <= 0) {
        deadline_.reset();
        deadlineMsPerByte_ = 0;
        return;
    }
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    deadlineMsPerByte_ = msPerKiB / 1024.0;
}

TTCPBlockSocket::Wait TTCPBlockSocket::WaitFor(short events, int timeout)
{
    // Returns Ready, TimedOut, Aborted or Failed for the requested events. timeout is in
    // milliseconds (negative: none) and counts from this call's start, so restarts after EINTR do
    // not lengthen it.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (stop_.load())
            return Wait::Aborted;
        // Rebuilt on each pass, since poll overwrites revents and the descriptor may have changed.
        pollfd fds[2] = {{fd_.load(), events, 0}, {wakeFd_, POLLIN, 0}};
        int wait = timeout;
        if (timeout > 0) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            // Example: a timeout of 1000 with 300 ms already spent before an EINTR restart leaves
            // a wait of 700.
            wait = spent >= timeout ? 0 : static_cast<int>(timeout - spent);
        }
        bool byDeadline = false;
        if (deadline_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return Wait::TimedOut;
            // With no timeout, or with a deadline nearer than the timeout, the deadline sets the
            // wait; a deadline already passed ends the wait above as TimedOut before any poll.
            if (timeout < 0 || left < wait) {
                wait = static_cast<int>(std::min<long long>(left, INT_MAX));
                byDeadline = true;
            }
        }
        // poll blocks without limit only when neither the timeout nor the deadline bounds the
        // wait; a timeout of 0 just checks the current state.
        int r = poll(fds, wakeFd_ >= 0 ? 2 : 1, timeout < 0 && !byDeadline ? -1 : wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        // stop_ is tested even when poll timed out, so an abort during the wait is never reported
        // as a timeout.
        if (stop_.load() || (wakeFd_ >= 0 && (fds[1].revents & POLLIN)))
            return Wait::Aborted;
        if (r == 0)
            return Wait::TimedOut;
        // Any revents on the socket count as Ready, POLLERR and POLLHUP included; the read, write
        // or SO_ERROR check that follows then reports the failure.
        if (fds[0].revents)
            return Wait::Ready;
    }
}

int64_t TTCPBlockSocket::Received(int64_t n)
{
    // Example: with 1000 ms per KiB, a 2048-byte read moves the deadline on by 2000 ms.
    Throttle(n, maxRecvBandwidth_, nextRecv_);
    // A slow but steady peer earns time: the deadline moves on with each byte.
    if (deadline_ && deadlineMsPerByte_ > 0)
        *deadline_ += std::chrono::microseconds(static_cast<int64_t>(n * deadlineMsPerByte_ * 1000));
    return n;
}

void TTCPBlockSocket::Throttle(int64_t bytes, int limit, SteadyTime& next)
{
    // A limit or byte count of zero or less means no pacing.
    if (limit <= 0 || bytes <= 0)
        return;
    auto now = std::chrono::steady_clock::now();
    // Idle time earns no credit: next is never left in the past, so a burst after a pause is still
    // paced from now.
    if (next < now)
        next = now;
    // Each block pushes next on by bytes/limit seconds; for example, 8192 bytes at a limit of
    // 16384 bytes per second add 500 ms.
    next += std::chrono::nanoseconds(bytes * 1000000000LL / limit);
    // Sleep until the average rate is back at the limit; an abort cuts the sleep short.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count();
        if (left <= 0 || stop_.load())
            return;
        pollfd p{wakeFd_, POLLIN, 0};
        // Sleeps in steps of at most 50 ms on the eventfd, so an abort ends the sleep quickly;
        // with no eventfd, poll watches nothing and just sleeps.
        poll(&p, wakeFd_ >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left, 50)));
    }
}

// ---------------------------------------------------------------------------------------
// Connection

bool TTCPBlockSocket::Bind(const std::string& ip, const std::string& port)
{
    // Only records the address and port; ConnectDirect binds each socket it creates. A wildcard
    // address is stored as empty, so binding then happens only when a port other than "0" is
    // given.
    ClearError();
    localIP_ = ip == "0.0.0.0" || ip == "::" ? std::string() : ip;
    localPort_ = port;
    return true;
}

bool TTCPBlockSocket::Connect(const std::string& host, const std::string& port)
{
    // Any previous connection is closed first, and an abort still in force fails at once.
    CloseSocket();
    ClearError();
    if (CheckStop())
        return false;
    remoteHost_ = host;
    // remoteHost_ keeps the target in both cases, for the TLS name check. With HTTPTunnelIP set,
    // the TCP connection goes to the proxy (port 8080 when none is given), which is then asked for
    // a tunnel.
    if (HTTPTunnelIP.empty())
        return ConnectDirect(host, port);
    if (!ConnectDirect(HTTPTunnelIP, HTTPTunnelPort.empty() ? "8080" : HTTPTunnelPort))
        return false;
    if (!OpenTunnel(host, port)) {
        // The tunnel's error is kept across the close, so the caller reads why the proxy failed.
        int code = lastError_;
        std::string desc = lastErrorDesc_;
        CloseSocket();
        SetLastError(code, desc);
        return false;
    }
    return true;
}

bool TTCPBlockSocket::ConnectDirect(const std::string& host, const std::string& port)
{
    if (host.empty()) {
        SetLastError(SocketError::HostNotFound, "No host name given");
        return false;
    }
    addrinfo hints{};
    // AF_UNSPEC yields both IPv4 and IPv6 addresses, which are tried in the resolver's order.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        SetLastError(SocketError::HostNotFound, "Cannot resolve \"" + host + "\" (port \"" + port + "\"): " + gai_strerror(rc));
        return false;
    }
    if (CheckStop()) {
        freeaddrinfo(list);
        return false;
    }

    // One deadline covers all the addresses together, not each one.
    bool limited = timeout_ > 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_);
    // Reported when no address ever produced a socket at all.
    int error = ECONNREFUSED;
    std::string errorDesc;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        // Non-blocking, so that connect can be bounded by WaitFor and aborted.
        int s = socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0) {
            error = errno;
            continue;
        }
        // The sizes are minimums: a larger system default is kept, since fixing the size
        // would also switch off the kernel's own tuning of the buffers.
        RaiseBuffer(s, SO_RCVBUF, recvBufferSize_);
        RaiseBuffer(s, SO_SNDBUF, sendBufferSize_);
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        // Binding is done only when an address or a real port was given, with the local address
        // resolved in the same family as the remote one.
        if (!localIP_.empty() || (!localPort_.empty() && localPort_ != "0")) {
            addrinfo lh{};
            lh.ai_family = ai->ai_family;
            lh.ai_socktype = SOCK_STREAM;
            lh.ai_flags = AI_PASSIVE;
            addrinfo* local = nullptr;
            int lrc = getaddrinfo(localIP_.empty() ? nullptr : localIP_.c_str(),
                                  localPort_.empty() ? "0" : localPort_.c_str(), &lh, &local);
            bool bound = lrc == 0 && bind(s, local->ai_addr, local->ai_addrlen) == 0;
            if (!bound) {
                // A local address that cannot be resolved is reported as EADDRNOTAVAIL; the next
                // remote address is still tried.
                error = lrc == 0 ? errno : EADDRNOTAVAIL;
                errorDesc = "Cannot bind to the local address \"" + localIP_ + "\": " + SocketErrorText(error);
            }
            if (local)
                freeaddrinfo(local);
            if (!bound) {
                close(s);
                continue;
            }
        }

        {
            // Published under the mutex so that Abort can shut the connecting socket down.
            std::lock_guard<std::mutex> lock(fdMutex_);
            fd_ = s;
        }
        int r = connect(s, ai->ai_addr, ai->ai_addrlen);
        // A non-blocking connect normally returns EINPROGRESS: completion shows as writability,
        // and its outcome is read from SO_ERROR.
        if (r != 0 && errno == EINPROGRESS) {
            Wait w = WaitFor(POLLOUT, Remaining(deadline, limited));
            if (w == Wait::Ready) {
                int soError = 0;
                socklen_t len = sizeof soError;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len);
                r = soError == 0 ? 0 : -1;
                errno = soError;
            } else if (w == Wait::Aborted) {
                CloseSocket();
                freeaddrinfo(list);
                SetSystemError(ECONNABORTED);
                return false;
            } else {
                r = -1;
                // On Failed, the errno left by poll is kept.
                errno = w == Wait::TimedOut ? ETIMEDOUT : errno;
            }
        }
        if (r == 0) {
            freeaddrinfo(list);
            // An abort that arrives right after success still fails the connect.
            if (CheckStop()) {
                CloseSocket();
                return false;
            }
            return true;
        }
        error = errno;
        // A connect failure replaces an earlier bind message, so the error reported is that of the
        // last address tried.
        errorDesc.clear();
        CloseSocket();
        // Once the shared deadline is spent, the remaining addresses are skipped.
        if (limited && Remaining(deadline, true) == 0)
            break;
    }
    freeaddrinfo(list);
    if (errorDesc.empty())
        SetSystemError(error);
    else
        SetLastError(error, errorDesc);
    return false;
}

bool TTCPBlockSocket::OpenTunnel(const std::string& host, const std::string& port)
{
    std::string target = UrlHost(host) + ":" + port;
    // A CONNECT request is sent in plain text to the proxy, with Basic Proxy-Authorization only
    // when a tunnel user is set; TLS, if any, starts afterwards inside the tunnel.
    std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
    if (!HTTPTunnelUser.empty())
        request += "Proxy-Authorization: Basic " + Base64Encode(HTTPTunnelUser + ":" + HTTPTunnelPass) + "\r\n";
    request += "\r\n";
    if (!SendString(request))
        return false;
    int wait = timeout_ > 0 ? timeout_ : -1;
    std::string status;
    // Empty lines before the status line are skipped; the header lines after it are read up to the
    // empty line and discarded.
    do {
        status = RecvString(wait);
        if (lastError_)
            return false;
    } while (status.empty());
    for (;;) {
        std::string line = RecvString(wait);
        if (lastError_)
            return false;
        if (line.empty())
            break;
    }
    // "HTTP/1.x 200 Connection established"
    int code = 0;
    // Anything but 200 counts as a refusal, including a status line with no space.
    if (size_t space = status.find(' '); space != std::string::npos)
        code = std::atoi(status.c_str() + space + 1);
    if (code != 200) {
        SetLastError(SocketError::TunnelRefused, "The proxy refused the tunnel: " + status);
        return false;
    }
    return true;
}

bool TTCPBlockSocket::SetupTLSContext()
{
    // The CA file comes from SetCAFile, else from the environment variable named by
    // CAFileVariable; a context built for the same name is reused.
    std::string ca = caFile_;
    if (ca.empty()) {
        const char* env = std::getenv(CAFileVariable);
        ca = env ? env : "";
    }
    if (ctx_ && ctxCAFile_ == ca)
        return true;
    if (ctx_) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        SetLastError(SocketError::TlsFailed, "Cannot set up TLS: " + OpenSSLErrors());
        return false;
    }
    // Requires TLS 1.2 or later. The system's default authorities are always loaded, and a given
    // file adds to them.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx);
    if (!ca.empty() && SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) != 1) {
        SetLastError(SocketError::TlsFailed, "Cannot load the trusted authorities from \"" + ca + "\": " + OpenSSLErrors());
        SSL_CTX_free(ctx);
        return false;
    }
    ERR_clear_error();
    // The context itself gets no callback; SSLDoConnect installs VerifyPeer on each connection.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // With partial writes, SSL_write returns what it took and RawSend advances by that; the
    // moving-buffer mode allows a retry from a changed pointer.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that closes without a TLS close notice ends the data like a plain close;
    // the protocol on top still tells a cut body from a whole one.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    ctx_ = ctx;
    ctxCAFile_ = ca;
    return true;
}

namespace {

int SocketIndex()
{
    // One ex-data slot for the whole process, allocated on first use; each SSL object keeps its
    // TTCPBlockSocket there for VerifyPeer.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

std::string Sha256Colons(X509* cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Returns an empty string when there is no certificate or the digest fails; otherwise the hex
    // bytes are joined with colons.
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &length) != 1)
        return {};
    return HexBytes(std::string_view(reinterpret_cast<const char*>(digest), length), false, ':');
}

std::string HexOnly(const std::string& text)
{
    // Keeps only hex digits, upper-cased, so "ab:cd" and "ABCD" compare equal.
    std::string out;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

void TTCPBlockSocket::SetTrustedFingerprint(const std::string& sha256)
{
    // Separators of any kind are allowed; an empty string switches the fingerprint override off.
    trustedFingerprint_ = HexOnly(sha256);
}

int TTCPBlockSocket::VerifyPeer(int preverified, X509_STORE_CTX* store)
{
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = ssl ? static_cast<TTCPBlockSocket*>(SSL_get_ex_data(ssl, SocketIndex())) : nullptr;
    // Without a socket attached to the SSL object, OpenSSL's own verdict stands.
    if (!self)
        return preverified;
    // The fingerprint of the server's own certificate, whatever the chain says: once a
    // handshake, though the callback runs for every certificate of the chain.
    if (self->peerFingerprint_.empty())
        self->peerFingerprint_ = Sha256Colons(X509_STORE_CTX_get0_cert(store));
    // Only a failed check is overridden, and only on a fingerprint match. The store's error is
    // reset to X509_V_OK, so the handshake goes on as if verification had passed.
    if (!preverified && !self->trustedFingerprint_.empty() &&
        HexOnly(self->peerFingerprint_) == self->trustedFingerprint_) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    return preverified;
}

bool TTCPBlockSocket::SSLDoConnect()
{
    ClearError();
    // Needs a connected descriptor. On any failure the SSL object is freed, but the TCP connection
    // stays open.
    if (fd_ < 0) {
        SetSystemError(ENOTCONN);
        return false;
    }
    if (CheckStop() || !SetupTLSContext())
        return false;
    ssl_ = SSL_new(ctx_);
    if (!ssl_) {
        SetLastError(SocketError::TlsFailed, "Cannot set up TLS: " + OpenSSLErrors());
        return false;
    }
    SSL_set_fd(ssl_, fd_);
    // Cleared so that VerifyPeer records this handshake's certificate, not one from an earlier
    // handshake.
    peerFingerprint_.clear();
    SSL_set_ex_data(ssl_, SocketIndex(), this);
    SSL_set_verify(ssl_, SSL_VERIFY_PEER, &TTCPBlockSocket::VerifyPeer);
    bool ok = true;
    // An IP literal is matched against the certificate's IP entries. A name is sent as SNI and
    // checked as the host name.
    if (IsNumericAddress(remoteHost_)) {
        ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), remoteHost_.c_str()) == 1;
    } else {
        ok = SSL_set_tlsext_host_name(ssl_, remoteHost_.c_str()) == 1 && SSL_set1_host(ssl_, remoteHost_.c_str()) == 1;
    }
    if (!ok) {
        SetLastError(SocketError::TlsFailed, "Cannot set up TLS for \"" + remoteHost_ + "\": " + OpenSSLErrors());
        SSL_free(ssl_);
        ssl_ = nullptr;
        return false;
    }

    int wait = timeout_ > 0 ? timeout_ : -1;
    // SSL_connect is retried after each wait the non-blocking descriptor needs, each wait bounded
    // by Timeout.
    for (;;) {
        ERR_clear_error();
        errno = 0;
        int r = SSL_connect(ssl_);
        if (r == 1)
            return true;
        int err = SSL_get_error(ssl_, r);
        // Any error other than WANT_READ or WANT_WRITE leaves w at Failed and goes to the
        // reporting below.
        Wait w = Wait::Failed;
        if (err == SSL_ERROR_WANT_READ)
            w = WaitFor(POLLIN, wait);
        else if (err == SSL_ERROR_WANT_WRITE)
            w = WaitFor(POLLOUT, wait);
        if (w == Wait::Ready)
            continue;

        if (w == Wait::Aborted) {
            SetSystemError(ECONNABORTED);
        } else if (w == Wait::TimedOut) {
            SetSystemError(ETIMEDOUT);
        } else {
            long verify = SSL_get_verify_result(ssl_);
            std::string details = OpenSSLErrors();
            // A rejected certificate is reported with OpenSSL's reason and, when it was recorded,
            // the peer's fingerprint after kRefusedFingerprintMark, closed by ")".
            if (verify != X509_V_OK) {
                SetLastError(SocketError::CertificateRejected,
                             "The certificate of \"" + remoteHost_ + "\" was not accepted: " +
                                 X509_verify_cert_error_string(verify) +
                                 (peerFingerprint_.empty() ? std::string()
                                                           : kRefusedFingerprintMark + peerFingerprint_ + ")"));
            } else if (err == SSL_ERROR_SYSCALL && details.empty()) {
                SetLastError(SocketError::TlsFailed,
                             "TLS handshake failed: " + (errno ? SocketErrorText(errno) : std::string("the peer closed the connection")));
            } else {
                SetLastError(SocketError::TlsFailed, "TLS handshake failed: " + details);
            }
        }
        SSL_free(ssl_);
        ssl_ = nullptr;
        return false;
    }
}

void TTCPBlockSocket::CloseSocket()
{
    // Works on a socket already closed. The error state is left as it is, but the receive buffer
    // and pendingLF_ are cleared so no data of the old connection reaches the next one.
    if (ssl_) {
        // A close notice if it goes out at once; the peer needs no answer.
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(fdMutex_);
        // The exchange happens under the mutex, so Abort never shuts down a descriptor number
        // already closed and perhaps reused.
        int fd = fd_.exchange(-1);
        if (fd >= 0)
            close(fd);
    }
    bufStart_ = bufEnd_ = 0;
    pendingLF_ = false;
}

// ---------------------------------------------------------------------------------------
// Raw transfer

int64_t TTCPBlockSocket::RawRecv(void* buffer, int64_t size, int timeout)
{
    // Reads at most size bytes straight from the connection, bypassing the buffer, and waits up to
    // timeout ms (negative: none) whenever nothing is there. Returns the count read, or 0 with
    // lastError_ set.
    if (fd_ < 0) {
        SetSystemError(ENOTCONN);
        return 0;
    }
    if (maxRecvBandwidth_ > 0)
        size = std::min<int64_t>(size, std::max(1, maxRecvBandwidth_ / 20));
    size = std::min<int64_t>(size, INT_MAX);
    for (;;) {
        if (CheckStop())
            return 0;
        Wait w;
        if (ssl_) {
            ERR_clear_error();
            errno = 0;
            int n = SSL_read(ssl_, buffer, static_cast<int>(size));
            if (n > 0) {
                return Received(n);
            }
            int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_WANT_READ) {
                w = WaitFor(POLLIN, timeout);
            } else if (err == SSL_ERROR_WANT_WRITE) {
                w = WaitFor(POLLOUT, timeout);
            } else {
                if (CheckStop())
                    return 0;
                // A TLS close notice, or EOF with no errno, is reported as the peer closing the
                // connection (ECONNRESET).
                if (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && errno == 0))
                    SetSystemError(ECONNRESET);
                else if (err == SSL_ERROR_SYSCALL)
                    SetSystemError(errno);
                else
                    SetLastError(SocketError::TlsFailed, "TLS error: " + OpenSSLErrors());
                return 0;
            }
        } else {
            ssize_t n = recv(fd_, buffer, static_cast<size_t>(size), 0);
            if (n > 0) {
                return Received(n);
            }
            if (n == 0) {
                // A clean EOF is reported as ECONNRESET too, unless an abort explains it, in which
                // case CheckStop has recorded ECONNABORTED.
                if (!CheckStop())
                    SetSystemError(ECONNRESET);
                return 0;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                int e = errno;
                if (!CheckStop())
                    SetSystemError(e);
                return 0;
            }
            w = WaitFor(POLLIN, timeout);
        }
        if (w == Wait::Ready)
            continue;
        // For Failed, the errno left by poll is reported.
        SetSystemError(w == Wait::TimedOut ? ETIMEDOUT : w == Wait::Aborted ? ECONNABORTED : errno);
        return 0;
    }
}

bool TTCPBlockSocket::RawSend(const char* data, size_t size)
{
    if (fd_ < 0) {
        SetSystemError(ENOTCONN);
        return false;
    }
    // Sends all size bytes or fails; each wait for writability is bounded by Timeout on its own.
    int wait = timeout_ > 0 ? timeout_ : -1;
    while (size > 0) {
        if (CheckStop())
            return false;
        size_t piece = std::min<size_t>(size, INT_MAX);
        if (maxSendBandwidth_ > 0)
            piece = std::min<size_t>(piece, std::max(1, maxSendBandwidth_ / 20));
        Wait w;
        if (ssl_) {
            ERR_clear_error();
            errno = 0;
            int n = SSL_write(ssl_, data, static_cast<int>(piece));
            if (n > 0) {
                data += n;
                size -= static_cast<size_t>(n);
                Throttle(n, maxSendBandwidth_, nextSend_);
                continue;
            }
            int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_WANT_WRITE) {
                w = WaitFor(POLLOUT, wait);
            } else if (err == SSL_ERROR_WANT_READ) {
                w = WaitFor(POLLIN, wait);
            } else {
                if (CheckStop())
                    return false;
                if (err == SSL_ERROR_SYSCALL)
                    SetSystemError(errno ? errno : ECONNRESET);
                else
                    SetLastError(SocketError::TlsFailed, "TLS error: " + OpenSSLErrors());
                return false;
            }
        } else {
            ssize_t n = send(fd_, data, piece, MSG_NOSIGNAL);
            if (n > 0) {
                data += n;
                size -= static_cast<size_t>(n);
                Throttle(n, maxSendBandwidth_, nextSend_);
                continue;
            }
            // A zero return, or EAGAIN, falls through to waiting for writability.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                int e = errno;
                if (!CheckStop())
                    SetSystemError(e);
                return false;
            }
            w = WaitFor(POLLOUT, wait);
        }
        if (w == Wait::Ready)
            continue;
        SetSystemError(w == Wait::TimedOut ? ETIMEDOUT : w == Wait::Aborted ? ECONNABORTED : errno);
        return false;
    }
    return true;
}

bool TTCPBlockSocket::Fill(int timeout)
{
    // An emptied buffer is rewound to the start. A full buffer with unread data is compacted: for
    // example, unread bytes 100..65536 move to offset 0, leaving 100 bytes of room for the read.
    if (bufStart_ == bufEnd_) {
        bufStart_ = bufEnd_ = 0;
    } else if (bufEnd_ == buffer_.size()) {
        std::memmove(buffer_.data(), buffer_.data() + bufStart_, bufEnd_ - bufStart_);
        bufEnd_ -= bufStart_;
        bufStart_ = 0;
    }
    int64_t n = RawRecv(buffer_.data() + bufEnd_, static_cast<int64_t>(buffer_.size() - bufEnd_), timeout);
    if (n <= 0)
        return false;
    bufEnd_ += static_cast<size_t>(n);
    return true;
}

void TTCPBlockSocket::ConsumePendingLF()
{
    // Completes a CR line end that fell at the buffer's edge: once more data has arrived, an LF
    // right after the CR is dropped, while any other byte is kept.
    if (pendingLF_ && bufStart_ < bufEnd_) {
        if (buffer_[bufStart_] == '\n')
            ++bufStart_;
        pendingLF_ = false;
    }
}

// ---------------------------------------------------------------------------------------
// Transfer

bool TTCPBlockSocket::SendString(const std::string& data)
{
    return SendBuffer(data.data(), data.size());
}

bool TTCPBlockSocket::SendBuffer(const void* data, size_t size)
{
    ClearError();
    return RawSend(static_cast<const char*>(data), size);
}

std::string TTCPBlockSocket::RecvString(int timeout)
{
    // Returns one line without its line end. With convertLineEnd_, LF, CR or CR LF each end a
    // line; without it, only CR LF does, and a bare LF stays in the line. An empty result means
    // failure only when lastError_ is set.
    ClearError();
    std::string line;
    for (;;) {
        ConsumePendingLF();
        if (bufStart_ < bufEnd_) {
            const char* p = buffer_.data() + bufStart_;
            size_t n = bufEnd_ - bufStart_;
            for (size_t i = 0; i < n; ++i) {
                char c = p[i];
                if (c == '\n') {
                    if (convertLineEnd_) {
                        line.append(p, i);
                        bufStart_ += i + 1;
                        return line;
                    }
                    // The CR may already be in line from an earlier pass, when CR and LF arrived
                    // in separate reads.
                    bool afterCR = i > 0 ? p[i - 1] == '\r' : (!line.empty() && line.back() == '\r');
                    if (afterCR) {
                        line.append(p, i);
                        line.pop_back();
                        bufStart_ += i + 1;
                        return line;
                    }
                } else if (c == '\r' && convertLineEnd_) {
                    line.append(p, i);
                    bufStart_ += i + 1;
                    if (bufStart_ < bufEnd_) {
                        if (buffer_[bufStart_] == '\n')
                            ++bufStart_;
                    } else {
                        // The LF that may follow has not arrived yet; ConsumePendingLF drops it
                        // before the buffer is read again.
                        pendingLF_ = true;
                    }
                    return line;
                }
            }
            line.append(p, n);
            bufStart_ = bufEnd_;
        }
        // Checked only after the buffered data has been taken, so a line can pass the limit by up
        // to one buffer's worth before it is refused.
        if (line.size() > maxLineLength_) {
            SetLastError(SocketError::LineTooLong);
            return std::string();
        }
        if (!Fill(timeout))
            return std::string();
    }
}

int64_t TTCPBlockSocket::RecvBufferEx(void* buffer, int64_t size, int timeout)
{
    // Reads exactly size bytes unless an error or timeout comes first, and returns the count it
    // got; the timeout bounds each wait, not the whole call.
    ClearError();
    char* out = static_cast<char*>(buffer);
    int64_t got = 0;
    while (got < size) {
        ConsumePendingLF();
        if (bufStart_ < bufEnd_) {
            int64_t n = std::min<int64_t>(size - got, static_cast<int64_t>(bufEnd_ - bufStart_));
            std::memcpy(out + got, buffer_.data() + bufStart_, static_cast<size_t>(n));
            bufStart_ += static_cast<size_t>(n);
            got += n;
            continue;
        }
        int64_t want = size - got;
        // A pending LF has to be resolved in the buffer first, so a direct read waits until it is;
        // smaller reads go through Fill, so leftover bytes stay for later calls.
        if (!pendingLF_ && want >= static_cast<int64_t>(buffer_.size() / 2)) {
            // Large reads go straight into the caller's memory.
            int64_t n = RawRecv(out + got, want, timeout);
            if (n <= 0)
                return got;
            got += n;
        } else if (!Fill(timeout)) {
            return got;
        }
    }
    return got;
}

int64_t TTCPBlockSocket::RecvPacket(void* buffer, int64_t size, int timeout)
{
    // Returns whatever is available: buffered data first, else the result of one raw read. Returns
    // 0 for a size of 0 or less, and 0 with lastError_ set on failure.
    ClearError();
    if (size <= 0)
        return 0;
    for (;;) {
        ConsumePendingLF();
        if (bufStart_ < bufEnd_) {
            int64_t n = std::min<int64_t>(size, static_cast<int64_t>(bufEnd_ - bufStart_));
            std::memcpy(buffer, buffer_.data() + bufStart_, static_cast<size_t>(n));
            bufStart_ += static_cast<size_t>(n);
            return n;
        }
        if (!pendingLF_)
            return RawRecv(buffer, size, timeout);
        // While an LF is pending, the read goes through the buffer so that this byte can be
        // dropped.
        if (!Fill(timeout))
            return 0;
    }
}

std::string TTCPBlockSocket::RecvPacket(int timeout)
{
    // The string is cut to the number of bytes read, so it is empty on failure.
    std::string data(BufferSize, '\0');
    data.resize(static_cast<size_t>(RecvPacket(data.data(), static_cast<int64_t>(data.size()), timeout)));
    return data;
}

bool TTCPBlockSocket::CanRead(int timeout)
{
    ClearError();
    // A pending LF is resolved first, so a lone LF left from a CR line end does not count as data.
    ConsumePendingLF();
    if (bufStart_ < bufEnd_)
        return true;
    if (fd_ < 0)
        return false;
    // Bytes OpenSSL has already decrypted sit in its own buffer, where poll cannot see them.
    if (ssl_ && SSL_pending(ssl_) > 0)
        return true;
    // Readability also covers a peer that has closed the connection, which the next read then
    // reports.
    return WaitFor(POLLIN, timeout) == Wait::Ready;
}

void TTCPBlockSocket::Purge()
{
    // Discards the buffered data and everything the peer has sent so far, reading with a zero
    // timeout until nothing is left; the error that ends the loop is then cleared.
    bufStart_ = bufEnd_ = 0;
    pendingLF_ = false;
    char scratch[16384];
    while (fd_ >= 0 && RawRecv(scratch, sizeof scratch, 0) > 0) {
    }
    ClearError();
}

} // namespace orlinda
