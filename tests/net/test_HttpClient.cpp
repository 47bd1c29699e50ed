// THTTPClient against real peers: a scripted server of the test's own for the exact
// request head and for what nginx will not send, nginx for ranges, chunked and gzip
// bodies, keep-alive and TLS, and tinyproxy for the proxy and the CONNECT tunnel.
#include "net/HttpClient.h"

#include "core/Base64.h"
#include "core/Digest.h"
#include "net/GzipStream.h"
#include "net/support/Servers.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::string Pattern(size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    uint32_t x = seed;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

std::string Text(size_t size)
{
    std::string s;
    while (s.size() < size)
        s += "Line " + std::to_string(s.size()) + " of a compressible text\n";
    s.resize(size);
    return s;
}

// Answers every request with the next of the responses, closing the connection after
// each when close is set; keeps a connection open for further requests otherwise.
ScriptServer Answer(std::vector<std::string> responses, bool close = true)
{
    auto next = std::make_shared<std::atomic<size_t>>(0);
    return ScriptServer([responses, close, next](PeerConnection& c, ScriptServer& s) {
        for (;;) {
            if (s.RecordRequest(c).empty())
                return;
            c.Send(responses[(*next)++ % responses.size()]);
            if (close)
                return;
        }
    });
}

std::string Ok(const std::string& body = "")
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The head lines of a recorded request.
std::vector<std::string> Lines(const std::string& request)
{
    return HeadLines(request);
}

std::string Body(const std::string& request)
{
    size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The request head

TEST(HttpClientRequest, HeadLinesComeInTheirOrderWithTheCallersLast)
{
    ScriptServer server = Answer({Ok()});
    THTTPClient client;
    client.Reset(true);
    client.SetProtocol("1.1");
    client.SetKeepAlive(false);
    client.SetUserAgent("TestAgent/1");
    client.SetAcceptCompression(THTTPCompression::httpcGzip);
    client.SetMimeType("text/plain");
    client.SetRangeStart(100);
    client.SetRangeEnd(199);
    client.Cookies() = {"a=1", "b=2"};
    client.Headers().push_back("X-Extra: 1");
    client.Document().Write(std::string("body"));
    std::string url = "http://u:p@127.0.0.1:" + std::to_string(server.Port()) + "/path?x=1";
    ASSERT_TRUE(client.SendRequest("post", url)) << client.Sock().LastErrorDesc();

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(Lines(request), (std::vector<std::string>{
                                  "POST /path?x=1 HTTP/1.1",
                                  "Host: 127.0.0.1:" + std::to_string(server.Port()),
                                  "Authorization: Basic " + Base64Encode("u:p"),
                                  "Connection: Close",
                                  "Cookie: a=1; b=2",
                                  "Range: bytes=100-199",
                                  "User-Agent: TestAgent/1",
                                  "Accept-Encoding: gzip",
                                  "Content-Type: text/plain",
                                  "Content-Length: 4",
                                  "X-Extra: 1",
                                  "",
                              }));
    EXPECT_EQ(Body(request), "body");
    EXPECT_EQ(client.LastHost(), "127.0.0.1");
    // After the request the head and body are the response's, the settings reset.
    EXPECT_EQ(client.Headers().front(), "HTTP/1.1 200 OK");
    EXPECT_EQ(client.RangeStart(), 0);
    EXPECT_EQ(client.MimeType(), "text/html");
}

TEST(HttpClientRequest, ConditionalLinesFollowTheSettings)
{
    ScriptServer server = Answer({Ok()});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port());
    const std::string ua = "User-Agent: Mozilla/4.0 (compatible)";
    struct Case {
        const char* name;
        std::function<void(THTTPClient&)> setup;
        std::string method;
        std::string path;
        std::vector<std::string> lines;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"defaults", [](THTTPClient&) {}, "GET", "/p?q=1", {"GET /p?q=1 HTTP/1.0", host, ua, ""}, ""},
        {"empty POST has a zero length and no type", [](THTTPClient&) {}, "POST", "/f",
         {"POST /f HTTP/1.0", host, ua, "Content-Length: 0", ""}, ""},
        {"a GET body is framed and typed",
         [](THTTPClient& c) { c.Document().Write(std::string("abc")); }, "GET", "/",
         {"GET / HTTP/1.0", host, ua, "Content-Type: text/html", "Content-Length: 3", ""}, "abc"},
        {"open range", [](THTTPClient& c) { c.SetUserAgent(""); c.SetRangeStart(100); }, "GET", "/",
         {"GET / HTTP/1.0", host, "Range: bytes=100-", ""}, ""},
        {"range from 0", [](THTTPClient& c) { c.SetUserAgent(""); c.SetRangeEnd(99); }, "GET", "/",
         {"GET / HTTP/1.0", host, "Range: bytes=0-99", ""}, ""},
        {"closed range", [](THTTPClient& c) { c.SetUserAgent(""); c.SetRangeStart(100); c.SetRangeEnd(199); }, "GET", "/",
         {"GET / HTTP/1.0", host, "Range: bytes=100-199", ""}, ""},
        {"start past end", [](THTTPClient& c) { c.SetUserAgent(""); c.SetRangeStart(300); c.SetRangeEnd(199); }, "GET", "/",
         {"GET / HTTP/1.0", host, "Range: bytes=300-", ""}, ""},
        {"asterisk URI", [](THTTPClient& c) { c.SetUserAgent(""); }, "OPTIONS", "/*", {"OPTIONS * HTTP/1.0", host, ""}, ""},
        {"blanks in the path are encoded", [](THTTPClient& c) { c.SetUserAgent(""); }, "GET", "/a b\r\nX: y",
         {"GET /a%20b%0D%0AX:%20y HTTP/1.0", host, ""}, ""},
        {"expect without 1.1 is not sent",
         [](THTTPClient& c) { c.SetUserAgent(""); c.SetStatus100(true); c.SetMimeType(""); c.Document().Write(std::string("z")); },
         "PUT", "/", {"PUT / HTTP/1.0", host, "Content-Length: 1", ""}, "z"},
        {"gzip request body is marked",
         [](THTTPClient& c) {
             c.SetUserAgent("");
             c.SetMimeType("");
             c.SetCompression(THTTPCompression::httpcGzip);
             c.Document().Write(std::string("zzzz"));
         },
         "POST", "/", {"POST / HTTP/1.0", host, "Content-Encoding: gzip", "Content-Length: 24", ""}, GzipCompress("zzzz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THTTPClient client;
        client.Reset(true);
        c.setup(client);
        size_t before = server.Requests().size();
        ASSERT_TRUE(client.SendRequest(c.method, "http://127.0.0.1:" + std::to_string(server.Port()) + c.path))
            << client.Sock().LastErrorDesc();
        ASSERT_EQ(server.Requests().size(), before + 1);
        EXPECT_EQ(Lines(server.Requests().back()), c.lines);
        EXPECT_EQ(Body(server.Requests().back()), c.body);
    }
}

TEST(HttpClientRequest, HashedPasswordIsItsDigest)
{
    ScriptServer server = Answer({Ok()});
    THTTPClient client;
    client.Reset(true);
    client.SetHashPassword(true);
    ASSERT_TRUE(client.SendRequest("GET", "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/"));
    EXPECT_EQ(HeadValue(server.Requests()[0], "Authorization"), "Basic " + Base64Encode("user:" + Md5Hex("secret")));
}

TEST(HttpClientRequest, ThroughAProxyTheUriIsAbsoluteAndTheProxyIsTheTarget)
{
    ScriptServer proxy = Answer({Ok("via proxy")});
    struct Case {
        std::string url;
        std::string requestLine, hostLine;
    };
    const Case cases[] = {
        {"http://example.test/x?y", "GET http://example.test/x?y HTTP/1.0", "Host: example.test"},
        {"http://example.test:8080/x", "GET http://example.test:8080/x HTTP/1.0", "Host: example.test:8080"},
        {"http://[2001:db8::1]:81/", "GET http://[2001:db8::1]:81/ HTTP/1.0", "Host: [2001:db8::1]:81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        THTTPClient client;
        client.Reset(true);
        client.SetUserAgent("");
        client.SetProxyHost("127.0.0.1");
        client.SetProxyPort(std::to_string(proxy.Port()));
        client.SetProxyUser("pu");
        client.SetProxyPass("pp");
        ASSERT_TRUE(client.SendRequest("GET", c.url)) << client.Sock().LastErrorDesc();
        EXPECT_EQ(client.TargetHost(), "127.0.0.1");
        EXPECT_EQ(client.Document().DataString(), "via proxy");
        EXPECT_EQ(Lines(proxy.Requests().back()),
                  (std::vector<std::string>{c.requestLine, c.hostLine, "Proxy-Authorization: Basic " + Base64Encode("pu:pp"), ""}));
    }
}

TEST(HttpClientRequest, HttpsThroughAProxyOpensATunnelWithTheCredentialsInTheConnect)
{
    // The "proxy" grants the tunnel and then hangs up, so TLS cannot start; what matters
    // is what crossed in the clear.
    ScriptServer proxy([](PeerConnection& c, ScriptServer& s) {
        s.RecordRequest(c);
        c.Send("HTTP/1.0 200 Connection established\r\n\r\n");
    });
    THTTPClient client;
    client.Reset(true);
    client.SetTimeout(5000);
    client.SetProxyHost("127.0.0.1");
    client.SetProxyPort(std::to_string(proxy.Port()));
    client.SetProxyUser("pu");
    client.SetProxyPass("pp");
    EXPECT_FALSE(client.SendRequest("GET", "https://example.test/secret"));
    EXPECT_NE(client.Sock().LastError(), 0);
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(Lines(proxy.Requests()[0]), (std::vector<std::string>{"CONNECT example.test:443 HTTP/1.0",
                                                                     "Host: example.test:443",
                                                                     "Proxy-Authorization: Basic " + Base64Encode("pu:pp"), ""}));
}

TEST(HttpClientRequest, Http09SendsTheRequestLineAlone)
{
    std::string received;
    ScriptServer server([&](PeerConnection& c, ScriptServer&) {
        received = c.ReadBytes(100, 500);
        c.Send("<html>old</html>\r\nrest");
    });
    THTTPClient client;
    client.Reset(true);
    client.SetProtocol("0.9");
    ASSERT_TRUE(client.SendRequest("get", "http://127.0.0.1:" + std::to_string(server.Port()) + "/x"));
    EXPECT_EQ(received, "GET /x\r\n");
    EXPECT_EQ(client.ResultCode(), 0);
    EXPECT_EQ(client.Document().DataString(), "<html>old</html>\r\nrest");
}

TEST(HttpClientRequest, InvalidRequestsFailWithoutTraffic)
{
    THTTPClient client;
    client.Reset(true);
    EXPECT_FALSE(client.SendRequest("GET", "http:///nohost"));
    EXPECT_EQ(client.Sock().LastError(), SocketError::InvalidRequest);
    EXPECT_FALSE(client.SendRequest("GE T", "http://127.0.0.1:1/"));
    EXPECT_EQ(client.Sock().LastError(), SocketError::InvalidRequest);
    EXPECT_FALSE(client.SendRequest("GET", "http://bad\rhost/"));
    EXPECT_EQ(client.Sock().LastError(), SocketError::InvalidRequest);
}

// ---------------------------------------------------------------------------------------
// Responses a scripted peer sends

TEST(HttpClientResponse, StatusHeadersFramingAndFailures)
{
    struct Case {
        const char* name;
        std::string response;
        std::string method;
        bool ok;
        int code;
        std::string reason;
        std::string document;
        int64_t realSize;
        int socketError;
    };
    const std::string chunk26 = "abcdefghijklmnopqrstuvwxyz";
    const Case cases[] = {
        {"status without reason", "HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok", "GET", true, 200, "", "ok", 2, 0},
        {"error status is a response", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", "GET", true, 404,
         "Not Found", "nope", 4, 0},
        {"blanks around the parts", "HTTP/1.1  301   Moved  Permanently \r\nContent-Length: 0\r\n\r\n", "GET", true, 301,
         "Moved  Permanently", "", 0, 0},
        {"no status line", "HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n", "GET", true, 0, "", "", 0, 0},
        {"response without head", "hello world\nmore", "GET", true, 0, "", "hello world\r\nmore", -1, 0},
        {"lines ending in LF", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc", "GET", true, 200, "OK", "abc", 3, 0},
        {"lines ending in CR", "HTTP/1.0 200 OK\rContent-Length: 3\r\rabc", "GET", true, 200, "OK", "abc", 3, 0},
        {"chunked after length wins",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n1a;name=value\r\n" + chunk26 +
             "\r\n3\r\n123\r\n0\r\n\r\n",
         "GET", true, 200, "OK", chunk26 + "123", 100, 0},
        {"length after chunked wins", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\nhelloEXTRA",
         "GET", true, 200, "OK", "hello", 5, 0},
        {"until close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil close", "GET", true, 200, "OK",
         "until close", -1, 0},
        {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", "GET", true, 204, "No Content", "", -1, 0},
        {"HEAD reads no body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "HEAD", true, 200, "OK", "", 5, 0},
        {"lower-case head is not HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "head", true, 200, "OK",
         "hello", 5, 0},
        {"body cut mid-way", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", "GET", false, 200, "OK", "abc", 10, ECONNRESET},
        {"chunk cut mid-way", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", "GET", false, 200, "OK",
         "abc", -1, ECONNRESET},
        {"broken chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "GET", false, 200, "OK", "",
         -1, SocketError::BadResponse},
        {"head cut mid-way", "HTTP/1.1 200 OK\r\nContent-Len", "GET", false, 200, "OK", "", -1, ECONNRESET},
        {"nothing at all", "", "GET", false, -1, "", "", -1, ECONNRESET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server = Answer({c.response});
        THTTPClient client;
        client.Reset(true);
        client.SetTimeout(5000);
        EXPECT_EQ(client.SendRequest(c.method, server.Url("/")), c.ok) << client.Sock().LastErrorDesc();
        EXPECT_EQ(client.ResultCode(), c.code);
        EXPECT_EQ(client.ResultString(), c.reason);
        EXPECT_EQ(client.Document().DataString(), c.document);
        EXPECT_EQ(client.Document().Position(), 0);
        EXPECT_EQ(client.RealSize(), c.realSize);
        EXPECT_EQ(client.Sock().LastError(), c.socketError) << client.Sock().LastErrorDesc();
    }
}

TEST(HttpClientResponse, HeadersKeepTheHeadAndGiveTypeRealmAndCookies)
{
    ScriptServer server = Answer({"HTTP/1.1 401 Unauthorized\r\n"
                                  "Content-Type: text/x-test; charset=utf-8\r\n"
                                  "WWW-Authenticate: Basic realm=\"Test Zone\"\r\n"
                                  "Set-Cookie: sid=abc; path=/\r\n"
                                  "Set-Cookie: a = 1 ; path=/\r\n"
                                  "Content-Length: 0\r\n\r\n",
                                  "HTTP/1.1 200 OK\r\nSet-Cookie: sid=; path=/\r\nSet-Cookie: a=2\r\nContent-Length: 0\r\n\r\n"});
    THTTPClient client;
    client.Reset(true);
    ASSERT_TRUE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.Headers(), (std::vector<std::string>{"HTTP/1.1 401 Unauthorized",
                                                          "Content-Type: text/x-test; charset=utf-8",
                                                          "WWW-Authenticate: Basic realm=\"Test Zone\"",
                                                          "Set-Cookie: sid=abc; path=/", "Set-Cookie: a = 1 ; path=/",
                                                          "Content-Length: 0", ""}));
    EXPECT_EQ(client.MimeType(), "text/x-test; charset=utf-8");
    EXPECT_EQ(client.Realm(), "Test Zone");
    EXPECT_EQ(client.Cookies(), (std::vector<std::string>{"sid=abc", "a=1"}));

    client.Reset(false);  // cookies survive
    ASSERT_TRUE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(HeadValue(server.Requests()[1], "Cookie"), "sid=abc; a=1");
    EXPECT_EQ(client.Cookies(), (std::vector<std::string>{"a=2"}));  // an empty value removes
    client.Reset(true);
    EXPECT_TRUE(client.Cookies().empty());
}

TEST(HttpClientResponse, BodiesAreCutAtTheDocumentsMaximumSize)
{
    const std::string body(100, 'm');
    const std::string cases[] = {
        "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + body,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n" + body + "\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\n\r\n" + body,
    };
    for (const std::string& response : cases) {
        SCOPED_TRACE(response.substr(0, 40));
        ScriptServer server = Answer({response});
        THTTPClient client(0, 10, 4);
        client.Reset(true);
        ASSERT_TRUE(client.SendRequest("GET", server.Url("/")));
        EXPECT_TRUE(client.MaxSizeExceeded());
        EXPECT_EQ(client.Document().DataString(), std::string(10, 'm'));
        EXPECT_FALSE(client.Sock().Connected());
    }
}

TEST(HttpClientResponse, ASilentServerTimesOut)
{
    ScriptServer server([](PeerConnection& c, ScriptServer&) {
        c.ReadHead();
        c.Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        c.ClientClosed(5000);
    });
    THTTPClient client;
    client.Reset(true);
    client.SetTimeout(300);
    EXPECT_FALSE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.Sock().LastError(), ETIMEDOUT);
}

// ---------------------------------------------------------------------------------------
// Connections kept alive

TEST(HttpClientKeepAlive, ReusesOneConnectionWithHttp11AndNotWith10)
{
    for (const char* protocol : {"1.1", "1.0"}) {
        SCOPED_TRACE(protocol);
        ScriptServer server = Answer({Ok("one"), Ok("two"), Ok("three")}, false);
        THTTPClient client;
        client.SetProtocol(protocol);
        for (const char* want : {"one", "two", "three"}) {
            client.Reset(true);
            ASSERT_TRUE(client.SendRequest("GET", server.Url("/"))) << client.Sock().LastErrorDesc();
            EXPECT_EQ(client.Document().DataString(), want);
        }
        EXPECT_EQ(server.Connections(), std::string(protocol) == "1.1" ? 1 : 3);
    }
}

TEST(HttpClientKeepAlive, ConnectionCloseFromTheServerEndsReuse)
{
    ScriptServer server = Answer({"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx"}, false);
    THTTPClient client;
    client.SetProtocol("1.1");
    for (int i = 0; i < 2; ++i) {
        client.Reset(true);
        ASSERT_TRUE(client.SendRequest("GET", server.Url("/")));
        EXPECT_FALSE(client.Sock().Connected());
    }
    EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClientKeepAlive, APeerThatClosedIsNoticedBeforeReuse)
{
    // Keeps the connection in the response's words but closes it right after.
    ScriptServer server([](PeerConnection& c, ScriptServer& s) {
        s.RecordRequest(c);
        c.Send(Ok("fresh") + "stray bytes");
        c.Close();
    });
    THTTPClient client;
    client.SetProtocol("1.1");
    for (int i = 0; i < 3; ++i) {
        client.Reset(true);
        usleep(50000);
        ASSERT_TRUE(client.SendRequest("GET", server.Url("/"))) << i << ": " << client.Sock().LastErrorDesc();
        EXPECT_EQ(client.Document().DataString(), "fresh");
    }
    EXPECT_EQ(server.Connections(), 3);
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(HttpClientKeepAlive, ARequestLostOnAReusedConnectionIsSentOnceMoreOnANewOne)
{
    // Each connection answers its first request; a second one it reads and hangs up on.
    ScriptServer server([](PeerConnection& c, ScriptServer& s) {
        if (s.RecordRequest(c).empty())
            return;
        c.Send(Ok("answered"));
        s.RecordRequest(c);
        c.Close();
    });
    THTTPClient client;
    client.SetProtocol("1.1");
    for (int i = 0; i < 2; ++i) {
        client.Reset(true);
        ASSERT_TRUE(client.SendRequest("GET", server.Url("/r" + std::to_string(i)))) << client.Sock().LastErrorDesc();
        EXPECT_EQ(client.Document().DataString(), "answered");
    }
    EXPECT_EQ(server.Connections(), 2);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(Lines(requests[1])[0], "GET /r1 HTTP/1.1");
    EXPECT_EQ(Lines(requests[2])[0], "GET /r1 HTTP/1.1");
}

// ---------------------------------------------------------------------------------------
// 100-continue

TEST(HttpClientContinue, TheBodyWaitsForTheInterimResponse)
{
    std::string early, body;
    ScriptServer server([&](PeerConnection& c, ScriptServer& s) {
        std::string head = c.ReadHead();
        s.Record(head);
        early = c.ReadBytes(4, 300);  // nothing may come before the go-ahead
        c.Send("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n");
        body = c.ReadBytes(4);
        c.Send(Ok("stored"));
        c.ClientClosed(3000);
    });
    THTTPClient client;
    client.Reset(true);
    client.SetProtocol("1.1");
    client.SetStatus100(true);
    client.Document().Write(std::string("data"));
    ASSERT_TRUE(client.SendRequest("PUT", server.Url("/up"))) << client.Sock().LastErrorDesc();
    EXPECT_EQ(HeadValue(server.Requests()[0], "Expect"), "100-continue");
    EXPECT_EQ(early, "");
    EXPECT_EQ(body, "data");
    EXPECT_EQ(client.ResultCode(), 200);
    EXPECT_EQ(client.Headers().front(), "HTTP/1.1 200 OK");
    EXPECT_EQ(client.Document().DataString(), "stored");
}

TEST(HttpClientContinue, AFinalAnswerInsteadKeepsTheBodyBackAndTheConnectionIsNotReused)
{
    std::string late;
    ScriptServer server([&](PeerConnection& c, ScriptServer& s) {
        s.Record(c.ReadHead());
        c.Send("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 3\r\n\r\nno!");
        late = c.ReadBytes(4, 500);
    });
    THTTPClient client;
    client.Reset(true);
    client.SetProtocol("1.1");
    client.SetStatus100(true);
    client.Document().Write(std::string("data"));
    ASSERT_TRUE(client.SendRequest("POST", server.Url("/up")));
    EXPECT_EQ(client.ResultCode(), 417);
    EXPECT_EQ(client.ResultString(), "Expectation Failed");
    EXPECT_EQ(client.Document().DataString(), "no!");
    EXPECT_FALSE(client.Sock().Connected());
    EXPECT_EQ(late, "");
}

// ---------------------------------------------------------------------------------------
// gzip bodies

TEST(HttpClientGzip, RequestBodiesArePackedForTheRealGzipTool)
{
    const std::string text = Text(50000);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "at send time");
        ScriptServer server = Answer({Ok()});
        THTTPClient client;
        client.Reset(true);
        client.SetDirectCompression(direct);
        client.SetCompression(THTTPCompression::httpcGzip);
        client.PostData().Write(text.data(), static_cast<int64_t>(text.size()));
        ASSERT_TRUE(client.SendRequest("POST", server.Url("/")));
        std::string request = server.Requests()[0];
        EXPECT_EQ(HeadValue(request, "Content-Encoding"), "gzip");
        EXPECT_EQ(HeadValue(request, "Content-Length"), std::to_string(Body(request).size()));
        TempDir dir;
        WriteFile(dir.File("body.gz"), Body(request));
        RunCommand("gzip -dc '" + dir.File("body.gz") + "' > '" + dir.File("body") + "'");
        EXPECT_EQ(ReadFile(dir.File("body")), text);
    }
}

TEST(HttpClientGzip, ResponsesAreUnpackedOrLeftForTheReader)
{
    const std::string text = Text(100000);
    const std::string packed = GzipCompress(text);
    const std::string response = "HTTP/1.0 200 OK\r\nContent-Encoding: GZIP\r\nContent-Length: " +
                                 std::to_string(packed.size()) + "\r\n\r\n" + packed;
    ScriptServer server = Answer({response});
    THTTPClient client;
    client.Reset(true);
    ASSERT_TRUE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.Document().DataString(), text);
    EXPECT_EQ(&client.Response(), &client.Document());

    client.Reset(true);
    client.SetDirectDecompression(true);
    ASSERT_TRUE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.Document().DataString(), packed);
    std::string out;
    char block[4096];
    for (int64_t n; (n = client.Response().Read(block, sizeof block)) > 0;)
        out.append(block, static_cast<size_t>(n));
    EXPECT_EQ(out, text);
}

TEST(HttpClientGzip, ACorruptGzipBodyIsACompressionFailure)
{
    ScriptServer server = Answer({"HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\n\r\nnot gzip!",
                                  "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n\r\n"});
    THTTPClient client;
    client.Reset(true);
    EXPECT_FALSE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.ResultCode(), 100);
    EXPECT_FALSE(client.ResultString().empty());
    EXPECT_EQ(client.Sock().LastError(), 0);
    // An empty body marked gzip is just empty.
    client.Reset(true);
    EXPECT_TRUE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.ResultCode(), 200);
}

// ---------------------------------------------------------------------------------------
// Streaming to OnSaveData, and aborting

TEST(HttpClientSaveData, BlocksCarryTheirOffsetsFromContentRange)
{
    const std::string file = Pattern(100000);
    const std::string part = file.substr(50000);
    ScriptServer server = Answer({"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 50000-99999/100000\r\nContent-Length: " +
                                  std::to_string(part.size()) + "\r\n\r\n" + part});
    THTTPClient client(32768, -1, 4096);
    client.Reset(true);
    std::vector<std::pair<int64_t, int>> blocks;
    std::string got;
    bool threw = false;
    client.SetOnSaveData([&](THTTPClient&, int code, int64_t start, const char* data, int size) {
        EXPECT_EQ(code, 206);
        blocks.emplace_back(start, size);
        got.append(data, static_cast<size_t>(size));
        if (!threw) {
            threw = true;
            throw std::runtime_error("a handler's failure does not stop the transfer");
        }
    });
    client.SetRangeStart(50000);
    ASSERT_TRUE(client.SendRequest("GET", server.Url("/f")));
    EXPECT_EQ(HeadValue(server.Requests()[0], "Range"), "bytes=50000-");
    EXPECT_EQ(got, part);
    EXPECT_EQ(client.RealSize(), 100000);
    EXPECT_EQ(client.Document().Size(), 0);
    ASSERT_EQ(blocks.size(), 2u);
    using Block = std::pair<int64_t, int>;
    EXPECT_EQ(blocks[0], Block(50000, 32768));
    EXPECT_EQ(blocks[1], Block(82768, 50000 - 32768));
}

TEST(HttpClientAbort, AnotherThreadCancelsABlockedRequest)
{
    ScriptServer server([](PeerConnection& c, ScriptServer&) {
        c.ReadHead();
        c.Send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\npartial");
        c.ClientClosed(10000);
    });
    THTTPClient client;
    client.Reset(true);
    std::thread aborter([&] {
        usleep(300000);
        client.Abort();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.SendRequest("GET", server.Url("/")));
    aborter.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(client.ResultCode(), 2);
    EXPECT_EQ(client.ResultString(), "Cancelled");
    // Until the next Reset nothing starts; after it the client works again.
    EXPECT_FALSE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(client.ResultCode(), 2);
    ScriptServer other = Answer({Ok("again")});
    client.Reset(true);
    ASSERT_TRUE(client.SendRequest("GET", other.Url("/")));
    EXPECT_EQ(client.Document().DataString(), "again");
}

TEST(HttpClientAbort, AHandlerMayAbortItsOwnTransfer)
{
    const std::string body = Pattern(200000);
    ScriptServer server = Answer({Ok(body)});
    THTTPClient client;
    client.Reset(true);
    int calls = 0;
    client.SetOnSaveData([&](THTTPClient& sender, int, int64_t, const char*, int) {
        ++calls;
        sender.Abort();
    });
    EXPECT_FALSE(client.SendRequest("GET", server.Url("/")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client.ResultCode(), 2);
}

// ---------------------------------------------------------------------------------------
// nginx

class HttpClientNginx : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Nginx::Options o;
        o.tls = true;
        o.ipv6 = true;
        o.serverConfig = "    location = /status { stub_status; }\n";
        nginx_ = new Nginx(o);
        file_ = new std::string(Pattern(200000, 7));
        text_ = new std::string(Text(300000));
        nginx_->Put("file.bin", *file_);
        nginx_->Put("gzip/text.txt", *text_);
        nginx_->Put("chunked/text.txt", *text_);
        nginx_->Put("static/doc.txt", *text_);
        // The packed twin comes from the real gzip tool.
        RunCommand("gzip -k -9 '" + nginx_->Root() + "/static/doc.txt'");
    }
    static void TearDownTestSuite()
    {
        delete nginx_;
        delete file_;
        delete text_;
    }

    // Connections nginx has accepted so far.
    static int Accepted()
    {
        THTTPClient c;
        c.Reset(true);
        if (!c.SendRequest("GET", nginx_->Url("/status")))
            return -1;
        // "Active connections: 1 \nserver accepts handled requests\n 5 5 5 \n..."
        std::string s = c.Document().DataString();
        size_t at = s.find("requests\n");
        return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + 9);
    }

    static Nginx* nginx_;
    static std::string* file_;
    static std::string* text_;
};

Nginx* HttpClientNginx::nginx_ = nullptr;
std::string* HttpClientNginx::file_ = nullptr;
std::string* HttpClientNginx::text_ = nullptr;

TEST_F(HttpClientNginx, GetsFilesWithBothProtocolsAndOverIPv6)
{
    std::vector<std::pair<std::string, std::string>> cases = {{"1.0", nginx_->Url("/file.bin")},
                                                              {"1.1", nginx_->Url("/file.bin")}};
    if (HaveIPv6Loopback())
        cases.push_back({"1.1", "http://[::1]:" + std::to_string(nginx_->Port()) + "/file.bin"});
    for (const auto& [protocol, url] : cases) {
        SCOPED_TRACE(url + " " + protocol);
        THTTPClient client;
        client.Reset(true);
        client.SetProtocol(protocol);
        ASSERT_TRUE(client.SendRequest("GET", url)) << client.Sock().LastErrorDesc();
        EXPECT_EQ(client.ResultCode(), 200);
        EXPECT_EQ(client.RealSize(), static_cast<int64_t>(file_->size()));
        EXPECT_EQ(client.DownloadSize(), static_cast<int64_t>(file_->size()));
        EXPECT_TRUE(client.Document().DataString() == *file_);
        EXPECT_EQ(client.MimeType(), "application/octet-stream");
    }
    THTTPClient client;
    client.Reset(true);
    ASSERT_TRUE(client.SendRequest("GET", nginx_->Url("/missing")));
    EXPECT_EQ(client.ResultCode(), 404);
    EXPECT_EQ(client.ResultString(), "Not Found");

    client.Reset(true);
    ASSERT_TRUE(client.SendRequest("HEAD", nginx_->Url("/file.bin")));
    EXPECT_EQ(client.ResultCode(), 200);
    EXPECT_EQ(client.RealSize(), static_cast<int64_t>(file_->size()));
    EXPECT_EQ(client.Document().Size(), 0);
}

TEST_F(HttpClientNginx, RangesGive206WithTheTotalSize)
{
    struct Case {
        int64_t start, end;
        size_t from, count;
    };
    const size_t total = file_->size();
    const Case cases[] = {{100, 199, 100, 100}, {static_cast<int64_t>(total) - 10, 0, total - 10, 10}, {0, 99, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        THTTPClient client;
        client.Reset(true);
        client.SetRangeStart(c.start);
        client.SetRangeEnd(c.end);
        ASSERT_TRUE(client.SendRequest("GET", nginx_->Url("/file.bin")));
        EXPECT_EQ(client.ResultCode(), 206);
        EXPECT_EQ(client.RealSize(), static_cast<int64_t>(total));
        EXPECT_TRUE(client.Document().DataString() == file_->substr(c.from, c.count));
    }
}

TEST_F(HttpClientNginx, ResumedDownloadStreamsToTheHandlerFromTheOffset)
{
    THTTPClient client(32768, -1, 4096);
    client.Reset(true);
    std::string file = file_->substr(0, 12345);  // what an earlier attempt saved
    client.SetOnSaveData([&](THTTPClient&, int code, int64_t start, const char* data, int size) {
        ASSERT_EQ(code, 206);
        ASSERT_EQ(start, static_cast<int64_t>(file.size()));
        ASSERT_LE(size, THTTPClient::SaveBufferSize);
        file.append(data, static_cast<size_t>(size));
    });
    client.SetRangeStart(static_cast<int64_t>(file.size()));
    ASSERT_TRUE(client.SendRequest("GET", nginx_->Url("/file.bin")));
    EXPECT_TRUE(file == *file_);
    EXPECT_EQ(client.RealSize(), static_cast<int64_t>(file_->size()));
}

TEST_F(HttpClientNginx, GzipResponsesChunkedOrUntilCloseOrStatic)
{
    struct Case {
        std::string path, protocol;
        bool gzip;
        std::string framing;  // the response line that framed the body
    };
    const Case cases[] = {
        {"/gzip/text.txt", "1.1", true, "Transfer-Encoding: chunked"},
        {"/gzip/text.txt", "1.0", true, ""},
        {"/chunked/text.txt", "1.1", false, "Transfer-Encoding: chunked"},
        {"/static/doc.txt", "1.1", true, "Content-Length: "},
        {"/static/doc.txt", "1.0", true, "Content-Length: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.protocol);
        THTTPClient client;
        client.Reset(true);
        client.SetProtocol(c.protocol);
        client.SetAcceptCompression(THTTPCompression::httpcGzip);
        ASSERT_TRUE(client.SendRequest("GET", nginx_->Url(c.path))) << client.Sock().LastErrorDesc();
        EXPECT_EQ(client.ResultCode(), 200);
        const auto& h = client.Headers();
        auto has = [&](const std::string& prefix) {
            return std::any_of(h.begin(), h.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        EXPECT_EQ(has("Content-Encoding: gzip"), c.gzip);
        if (!c.framing.empty()) {
            EXPECT_TRUE(has(c.framing));
        } else {
            EXPECT_FALSE(has("Content-Length") || has("Transfer-Encoding"));
        }
        EXPECT_TRUE(client.Document().DataString() == *text_);
    }
}

TEST_F(HttpClientNginx, KeepsOneConnectionAcrossRequestsWithHttp11)
{
    int before = Accepted();
    THTTPClient client;
    client.SetProtocol("1.1");
    for (const char* path : {"/file.bin", "/gzip/text.txt", "/missing", "/file.bin"}) {
        client.Reset(true);
        client.SetAcceptCompression(THTTPCompression::httpcGzip);
        ASSERT_TRUE(client.SendRequest("GET", nginx_->Url(path))) << path;
        EXPECT_TRUE(client.Sock().Connected());
    }
    client.Reset(true);
    client.SetRangeStart(10);
    client.SetRangeEnd(19);
    ASSERT_TRUE(client.SendRequest("GET", nginx_->Url("/file.bin")));
    EXPECT_TRUE(client.Document().DataString() == file_->substr(10, 10));
    // One connection for the five requests, one for the status request itself.
    EXPECT_EQ(Accepted() - before, 2);
}

TEST_F(HttpClientNginx, HttpsVerifiesTheServer)
{
    setenv(CAFileVariable, nginx_->CA().CAFile.c_str(), 1);
    THTTPClient client;
    client.Reset(true);
    client.SetProtocol("1.1");
    bool ok = client.SendRequest("GET", nginx_->TlsUrl("/file.bin"));
    unsetenv(CAFileVariable);
    ASSERT_TRUE(ok) << client.Sock().LastErrorDesc();
    EXPECT_EQ(client.ResultCode(), 200);
    EXPECT_TRUE(client.Document().DataString() == *file_);
    EXPECT_TRUE(client.Sock().UsingTLS());

    // The same connection carries the next request.
    client.Reset(true);
    client.SetAcceptCompression(THTTPCompression::httpcGzip);
    ASSERT_TRUE(client.SendRequest("GET", nginx_->TlsUrl("/gzip/text.txt")));
    EXPECT_TRUE(client.Document().DataString() == *text_);

    for (const std::string& url : {nginx_->TlsUrl("/file.bin"), nginx_->TlsUrl("/file.bin", "127.0.0.2")}) {
        SCOPED_TRACE(url);
        THTTPClient untrusting;
        untrusting.Reset(true);
        if (url.find("127.0.0.2") != std::string::npos)
            untrusting.Sock().SetCAFile(nginx_->CA().CAFile);
        EXPECT_FALSE(untrusting.SendRequest("GET", url));
        EXPECT_EQ(untrusting.Sock().LastError(), SocketError::CertificateRejected);
        EXPECT_EQ(untrusting.ResultCode(), -1);
        EXPECT_FALSE(untrusting.Sock().Connected());
    }
}

TEST_F(HttpClientNginx, ThroughTinyproxyWithAndWithoutCredentials)
{
    TinyProxy open;
    TinyProxy guarded("proxyuser", "proxypass");
    struct Case {
        TinyProxy* proxy;
        std::string user, pass, url;
        bool ok;
        int code;
    };
    const Case cases[] = {
        {&open, "", "", nginx_->Url("/file.bin"), true, 200},
        {&guarded, "proxyuser", "proxypass", nginx_->Url("/file.bin"), true, 200},
        {&guarded, "", "", nginx_->Url("/file.bin"), true, 407},
        {&open, "", "", nginx_->TlsUrl("/file.bin"), true, 200},
        {&guarded, "proxyuser", "proxypass", nginx_->TlsUrl("/file.bin"), true, 200},
        {&guarded, "", "", nginx_->TlsUrl("/file.bin"), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " as '" + c.user + "'");
        THTTPClient client;
        client.Reset(true);
        client.SetTimeout(10000);
        client.Sock().SetCAFile(nginx_->CA().CAFile);
        client.SetProxyHost("127.0.0.1");
        client.SetProxyPort(std::to_string(c.proxy->Port()));
        client.SetProxyUser(c.user);
        client.SetProxyPass(c.pass);
        EXPECT_EQ(client.SendRequest("GET", c.url), c.ok) << client.Sock().LastErrorDesc() << "\n" << c.proxy->Log();
        EXPECT_EQ(client.ResultCode(), c.code);
        if (c.code == 200) {
            EXPECT_TRUE(client.Document().DataString() == *file_);
        }
        if (!c.ok) {
            EXPECT_EQ(client.Sock().LastError(), SocketError::TunnelRefused);
        }
    }
}
