// A peer that answers one byte at a time never holds a reply open for longer than the
// time-out: the e-mail sender and the HTTP client each give a whole reply one deadline.
#include "greetings/SmtpClient.h"
#include "net/HttpClient.h"
#include "support/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

// Accepts one connection and sends the text a byte every 150 ms (a 40-byte text takes
// six seconds), or until the client goes.
class DrippingPeer {
public:
    explicit DrippingPeer(std::string text) : text_(std::move(text))
    {
        listener_ = ListenOnLoopback(false, 0);
        port_ = BoundPort(listener_);
        thread_ = std::thread([this] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            for (char c : text_) {
                if (stop_.load() || ::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            ::close(fd);
        });
    }
    ~DrippingPeer()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int Port() const { return port_; }

private:
    std::string text_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(SlowPeers, AnSmtpReplyADripAtATimeEndsAtTheTimeOut)
{
    DrippingPeer peer("220 mail.example.org ESMTP ready for you\r\n");
    TSMTPSend smtp;
    smtp.TargetHost = "127.0.0.1";
    smtp.TargetPort = std::to_string(peer.Port());
    smtp.Timeout = 1000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(smtp.Login());
    EXPECT_LT(SecondsSince(start), 4.0);  // the whole greeting would take six
    EXPECT_NE(smtp.Sock().LastError(), 0);
}

TEST(SlowPeers, AnHttpHeadADripAtATimeEndsAtTheTimeOut)
{
    DrippingPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    THTTPClient http;
    http.SetTimeout(1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.SendRequest("GET", "http://127.0.0.1:" + std::to_string(peer.Port()) + "/"));
    EXPECT_LT(SecondsSince(start), 4.0);
    EXPECT_NE(http.Sock().LastError(), 0);
}

} // namespace
