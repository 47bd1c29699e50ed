// orlinda-service facing clients that are not Orlinda: bodies past the limit however they
// are framed, packed log tails that unpack to far more, NUL characters, numbers at the
// edge of their range, connections that never finish their request, and links in update/.
// The program's own largest requests still get through.
#include "service/support/ServiceFixture.h"

#include "core/Base64.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "greetings/FeedbackThread.h"
#include "net/GzipStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace orlinda;
using namespace orlinda::test;

namespace {

class ServiceHostileClients : public ServiceFixture {};

std::string Form(const std::string& text)
{
    return UrlEncodeForm(text);
}

std::string Packed(const std::string& text)
{
    return Form(Base64Encode(GzipCompress(text)));
}

std::string Base64Field(const std::string& utf8)
{
    return Form(Base64Encode(Utf8ToCp1251(utf8)));
}

// A POST of the body in chunks of 64 KiB, of a type the library does not read as a form.
std::string ChunkedPost(const std::string& path, const std::string& body)
{
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    char size[32];
    for (size_t at = 0; at < body.size(); at += 65536) {
        const std::string chunk = body.substr(at, 65536);
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        request += size + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

std::string UsageLines(int count, int firstIdentity)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += (i ? "|" : "") + std::to_string(firstIdentity + i) + ";1;-7;2026";
    return Form(lines);
}

int Lines(const std::string& answer, const std::string& prefix)
{
    int n = 0;
    for (size_t at = answer.find("\r\n"); at != std::string::npos; at = answer.find("\r\n", at + 2))
        n += answer.compare(at + 2, prefix.size(), prefix) == 0;
    return n;
}

} // namespace

TEST_P(ServiceHostileClients, BodiesPastOneMebibyteAreRefusedHoweverFramed)
{
    std::string big = "Action=SendComment&MessageText=";
    big.append(3 << 20, 'Q');
    const std::string lengthFramed = "POST /contact.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                                     "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big;
    EXPECT_EQ(RawRequest(port_, ChunkedPost("/contact.php", big)), "413");
    EXPECT_EQ(RawRequest(port_, lengthFramed), "413");
    const std::string packed = GzipCompress(big);  // a few kilobytes
    EXPECT_EQ(RawRequest(port_, "POST /contact.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                                "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) + "\r\n\r\n" +
                                packed),
              "413");
    EXPECT_EQ(RawRequest(port_, ChunkedPost("/elsewhere", big)), "413");
    // Just under the limit, chunked, is a request like any other.
    EXPECT_EQ(RawRequest(port_, ChunkedPost("/contact.php", "Action=SendComment&MessageText=" + std::string(900000, 'Q'))),
              "200");
    EXPECT_EQ(Stats()["feedback"], 1);
}

TEST_P(ServiceHostileClients, ALogTailUnpackingPastOneMebibyteIsRefused)
{
    const std::string message = "Action=SendComment&MessageText=" + Base64Field("Журнал приложен") + "&DebugInfo=";
    // 2 MiB of one letter packs into a few kilobytes.
    EXPECT_EQ(Post("contact.php", message + Packed(std::string(2 << 20, 'a'))).first, "400");
    EXPECT_EQ(Stats()["feedback"], 0);
    EXPECT_EQ(Post("contact.php", message + Packed(std::string(1 << 19, 'a'))).first, "200");
    EXPECT_EQ(Stats()["feedback"], 1);
}

// What Orlinda sends at most: a long message with the log's tail attached (the tail packed
// into about 60 KB), and a usage report of the most lines a request may carry.
TEST_P(ServiceHostileClients, TheProgramsLargestRequestsAreTakenIn)
{
    std::u16string message;
    while (message.size() < 20000)
        message += u"Здравствуйте! Поздравления не уходят, журнал приложен. ";
    std::mt19937 random(7);
    std::string log;
    while (log.size() < 80000)
        log += static_cast<char>('a' + random() % 26);
    const std::string packedLog = Base64Encode(GzipCompress(log));
    ASSERT_GT(packedLog.size(), 60000u);
    const auto sent = Post("contact.php", TFeedbackThread::MessageBody(message, u"Анна", u"anna@example.org") +
                                              TFeedbackThread::DebugPart(true, packedLog));
    EXPECT_EQ(sent, std::make_pair(std::string("200"), std::string("OK")));
    const CliResult shown = Service({"feedback", "--json"});
    const nlohmann::json stored = nlohmann::json::parse(shown.out);
    EXPECT_EQ(stored["debug"].get<std::string>(), log);
    EXPECT_EQ(stored["sender"], "anna@example.org");

    const auto usage = Post("greetings.php", "Action=SaveUsage&Param3=0&Param2=" + UsageLines(1000, 1));
    EXPECT_EQ(usage.first, "200");
    EXPECT_EQ(Stats()["usageReports"], 1000);
}

TEST_P(ServiceHostileClients, ANulInAnyTextIsRefusedOnEveryEngine)
{
    const std::string withNul = std::string("Спасибо\0, пока", 20);
    const std::string refused[] = {
        "Action=SendComment&MessageText=" + Form(Base64Encode(std::string("ab\0c", 4))),
        "Action=SendComment&MessageText=" + Base64Field("Спасибо") + "&SenderEmail=" +
            Form(Base64Encode(std::string("a\0@example.org", 14))),
        "Action=SendComment&MessageText=" + Base64Field("Спасибо") + "&DebugInfo=" + Packed(std::string("log\0line", 8)),
    };
    for (const std::string& body : refused)
        EXPECT_EQ(Post("contact.php", body).first, "400") << body;
    EXPECT_EQ(Stats()["feedback"], 0);
}

// A new client (its highest record 0) gets the usage a page at a time, and asks on from
// the last number it has.
TEST_P(ServiceHostileClients, UsageComesBackAPageAtATime)
{
    ASSERT_EQ(Post("greetings.php", "Action=SaveUsage&Param3=0&Param2=" + UsageLines(600, 1)).first, "200");
    const auto first = Post("greetings.php", "Action=GetGreetings&Param2=1&Param3=0");
    EXPECT_EQ(Lines(first.second, "1|"), 1);
    EXPECT_EQ(Lines(first.second, "500|"), 1);
    EXPECT_EQ(Lines(first.second, "501|"), 0);
    const auto next = Post("greetings.php", "Action=SaveUsage&Param2=&Param3=500");
    EXPECT_EQ(Lines(next.second, "501|"), 1);
    EXPECT_EQ(Lines(next.second, "600|"), 1);
}

TEST_P(ServiceHostileClients, TheLastBatchNumberAndTheLargestBatchAreAnswered)
{
    // Refused at once (an old service went on to listen: `timeout` ends it).
    const CliResult refused = RunProgram("timeout", {"10", ServicePath(), "--batch", "1001", "--data", data_.File("elsewhere"),
                                                     "--listen", "127.0.0.1:" + std::to_string(FreePort())});
    EXPECT_EQ(refused.code, 2) << refused.err;
    ASSERT_NO_FATAL_FAILURE(StartServer({"--batch", "1000"}));
    const auto answer = Post("greetings.php", "Action=GetGreetings&Param2=1&Param4=1000000&Param8=1");
    EXPECT_EQ(answer.first, "200");
    EXPECT_NE(answer.second.find("Count=3"), std::string::npos) << answer.second;
    EXPECT_EQ(answer.second.find("FText"), std::string::npos) << answer.second;
}

ORLINDA_ON_BOTH_ENGINES(ServiceHostileClients);

namespace {

// Connections from 127.0.0.2 that send their request head a byte at a time.
class DripClient {
public:
    DripClient(int port, int connections)
    {
        for (int i = 0; i < connections; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in from{}, to{};
            from.sin_family = to.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7f000002);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(static_cast<uint16_t>(port));
            if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                sockets_.push_back(s);
            else
                ::close(s);
        }
        dripping_ = std::thread([this] {
            const std::string head = "POST /greetings.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: ";
            for (size_t at = 0; !stop_; ++at) {
                for (int s : sockets_)
                    ::send(s, at < head.size() ? &head[at] : "a", 1, MSG_NOSIGNAL);
                for (int i = 0; i < 5 && !stop_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~DripClient()
    {
        stop_ = true;
        dripping_.join();
        for (int s : sockets_)
            ::close(s);
    }

    size_t Connected() const { return sockets_.size(); }

    // How many of the connections the server has closed, waiting up to `seconds` for all.
    size_t ClosedByServer(int seconds) const
    {
        size_t closed = 0;
        std::vector<bool> done(sockets_.size());
        for (int tick = 0; tick < seconds * 10 && closed < sockets_.size(); ++tick) {
            for (size_t i = 0; i < sockets_.size(); ++i) {
                pollfd p{sockets_[i], POLLIN, 0};
                char byte;
                if (!done[i] && ::poll(&p, 1, 0) == 1 && ::recv(sockets_[i], &byte, 1, MSG_DONTWAIT) <= 0) {
                    done[i] = true;
                    ++closed;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return closed;
    }

private:
    std::vector<int> sockets_;
    std::atomic<bool> stop_{false};
    std::thread dripping_;
};

} // namespace

// 64 connections that never finish their request head hold neither the server's threads
// nor their connections: a client beside them is answered, and they are closed.
TEST(ServiceSlowClients, ADripClientNeitherStarvesOthersNorKeepsItsConnections)
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    TempDir data;
    const int port = FreePort();
    Process service({ServicePath(), "--data", data.File("service"), "--listen", "127.0.0.1:" + std::to_string(port)},
                    data.File("service.log"));
    ASSERT_TRUE(WaitForPort(port, 20000)) << ReadFile(data.File("service.log"));
    DripClient drip(port, 64);
    ASSERT_EQ(drip.Connected(), 64u);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // every connection has begun its head
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/greetings.php";
    EXPECT_EQ(PostForm(url, "Action=SaveUsage&Param2=1%3B1%3B1%3B2026&Param3=0").first, "200");
    EXPECT_EQ(drip.ClosedByServer(30), 64u);
}

// update/ hands out regular files inside it only: a link, to a file or to a folder (the
// service's own database among them), is not followed.
TEST(ServiceUpdateFolder, ServesRegularFilesInsideItOnly)
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    namespace fs = std::filesystem;
    TempDir data;
    const std::string folder = data.File("service");
    ASSERT_EQ(RunService({"stats", "--data", folder}).code, 0);  // makes the folder and its database
    fs::create_directories(folder + "/update/appdir");
    WriteFile(folder + "/update/appdir/orlinda.txt", "version 2.5");
    WriteFile(data.File("secret.txt"), "not to be served");
    fs::create_symlink(data.File("secret.txt"), folder + "/update/appdir/linked.txt");
    fs::create_symlink(folder, folder + "/update/data");
    const int port = FreePort();
    Process service({ServicePath(), "--data", folder, "--listen", "127.0.0.1:" + std::to_string(port)},
                    data.File("service.log"));
    ASSERT_TRUE(WaitForPort(port, 20000)) << ReadFile(data.File("service.log"));
    auto get = [&](const std::string& path) {
        return RawRequest(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    };
    EXPECT_EQ(get("/update/appdir/orlinda.txt"), "200");
    EXPECT_EQ(get("/update/appdir/linked.txt"), "404");
    EXPECT_EQ(get("/update/data/orlinda-service.db"), "404");
    EXPECT_EQ(get("/update/appdir/../../orlinda-service.db"), "404");
    EXPECT_EQ(get("/update/appdir/%2e%2e/%2e%2e/orlinda-service.db"), "404");
}
