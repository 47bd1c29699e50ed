// TDavClient against a scripted server on loopback: the WebDAV request lines, where the
// password may go, redirects within the host only; and resolving the hrefs of answers.
#include "net/DavClient.h"

#include "core/Base64.h"
#include "net/HttpClient.h"
#include "net/support/Servers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::string MultiStatus()
{
    const std::string body = "<multistatus xmlns=\"DAV:\"/>";
    return "HTTP/1.1 207 Multi-Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers each request of a connection with the next response, keeping it open.
ScriptServer Answer(std::vector<std::string> responses)
{
    auto next = std::make_shared<std::atomic<size_t>>(0);
    return ScriptServer([responses, next](PeerConnection& c, ScriptServer& s) {
        while (!s.RecordRequest(c).empty())
            c.Send(responses[(*next)++ % responses.size()]);
    });
}

} // namespace

TEST(DavClient, RequestsCarryDepthConditionsAndTheLogin)
{
    ScriptServer server = Answer({MultiStatus()});
    TDavClient dav("alice", "se:cret", TDavSecurity::None, "");
    TDavRequest put;
    put.method = "PUT";
    put.url = server.Url("/cal/e.ics");
    put.body = "BEGIN:VCALENDAR";
    put.contentType = "text/calendar; charset=utf-8";
    put.ifMatch = "\"abc\"";
    TDavRequest create = put;
    create.ifMatch.clear();
    create.ifNoneMatch = "*";
    EXPECT_EQ(dav.Propfind(server.Url("/book/"), "1", "<x/>").status, 207);
    EXPECT_EQ(dav.Send(put).status, 207);
    EXPECT_EQ(dav.Send(create).status, 207);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(HeadLines(requests[0]).front(), "PROPFIND /book/ HTTP/1.1");
    EXPECT_EQ(HeadValue(requests[0], "Depth"), "1");
    EXPECT_EQ(HeadValue(requests[0], "Authorization"), "Basic " + Base64Encode("alice:se:cret"));
    EXPECT_EQ(HeadValue(requests[0], "Content-Type"), "application/xml; charset=utf-8");
    EXPECT_EQ(HeadLines(requests[1]).front(), "PUT /cal/e.ics HTTP/1.1");
    EXPECT_EQ(HeadValue(requests[1], "If-Match"), "\"abc\"");
    EXPECT_EQ(HeadValue(requests[1], "Depth"), "");
    EXPECT_EQ(HeadValue(requests[1], "Content-Type"), "text/calendar; charset=utf-8");
    EXPECT_EQ(HeadValue(requests[2], "If-None-Match"), "*");
    EXPECT_EQ(HeadValue(requests[2], "If-Match"), "");
}

TEST(DavClient, ThePasswordGoesOverPlainHttpOnlyWhenTheUserSaidSo)
{
    ScriptServer server = Answer({MultiStatus()});
    for (TDavSecurity security : {TDavSecurity::Auto, TDavSecurity::Ssl}) {
        TDavClient dav("alice", "secret", security, "");
        EXPECT_THROW(dav.Propfind(server.Url("/"), "0", "<x/>"), TDavFailure);
    }
    EXPECT_EQ(server.Connections(), 0);
    // Without a login nothing secret goes: auto reaches a plain server.
    TDavClient anonymous("", "", TDavSecurity::Auto, "");
    EXPECT_EQ(anonymous.Propfind(server.Url("/"), "0", "<x/>").status, 207);
}

TEST(DavClient, RedirectsAreFollowedWithinTheHostOnly)
{
    ScriptServer other = Answer({MultiStatus()});
    ScriptServer server = ScriptServer([&other](PeerConnection& c, ScriptServer& s) {
        for (;;) {
            const std::string request = s.RecordRequest(c);
            if (request.empty())
                return;
            const std::string line = HeadLines(request).front();
            if (line.find(" /.well-known/carddav ") != std::string::npos)
                c.Send("HTTP/1.1 301 Moved\r\nLocation: /dav/\r\nContent-Length: 0\r\n\r\n");
            else if (line.find(" /away/ ") != std::string::npos)
                c.Send("HTTP/1.1 307 Elsewhere\r\nLocation: " + other.Url("/x/").replace(7, 9, "localhost") +
                       "\r\nContent-Length: 0\r\n\r\n");
            else if (line.find(" /loop/ ") != std::string::npos)
                c.Send("HTTP/1.1 302 Again\r\nLocation: /loop/\r\nContent-Length: 0\r\n\r\n");
            else
                c.Send(MultiStatus());
        }
    });
    TDavClient dav("alice", "secret", TDavSecurity::None, "");
    const TDavResponse found = dav.Propfind(server.Url("/.well-known/carddav"), "0", "<body/>");
    EXPECT_EQ(found.status, 207);
    EXPECT_EQ(found.url, server.Url("/dav/"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(HeadLines(requests[1]).front(), "PROPFIND /dav/ HTTP/1.1");
    EXPECT_NE(requests[1].find("<body/>"), std::string::npos);

    EXPECT_THROW(dav.Propfind(server.Url("/away/"), "0", "<x/>"), TDavFailure);
    EXPECT_EQ(other.Connections(), 0);
    EXPECT_THROW(dav.Propfind(server.Url("/loop/"), "0", "<x/>"), TDavFailure);
}

TEST(DavClient, HrefsResolveAgainstTheAddressThatAnswered)
{
    struct Case {
        const char* base;
        const char* href;
        const char* resolved;
    } cases[] = {
        {"https://dav.example.org/a/b/", "/c/d.vcf", "https://dav.example.org/c/d.vcf"},
        {"https://dav.example.org/a/b/", "d.vcf", "https://dav.example.org/a/b/d.vcf"},
        {"http://127.0.0.1:5232/a/", "/x/", "http://127.0.0.1:5232/x/"},
        {"https://dav.example.org:443/a/", "/x/", "https://dav.example.org/x/"},
        {"https://dav.example.org/a/", "https://other.example.org/y", "https://other.example.org/y"},
        {"http://[::1]:8080/a/", "/b", "http://[::1]:8080/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveHref(c.base, c.href), c.resolved) << c.base << " + " << c.href;
    EXPECT_TRUE(SameHost("http://Dav.Example.org/a", "https://dav.example.org:8443/b"));
    EXPECT_FALSE(SameHost("http://127.0.0.1/a", "http://localhost/a"));
    EXPECT_EQ(HrefKey("http://h/a%20b/c%40d.vcf"), "/a b/c@d.vcf");
}

TEST(DavClient, AnHttp10ServerClosingAfterItsAnswerIsNotAskedAgainOnThatConnection)
{
    // The server answers in HTTP/1.0 and, as such servers do, ends the connection - here
    // only once the next request has come, which it then never answers.
    ScriptServer server([](PeerConnection& c, ScriptServer& s) {
        if (s.RecordRequest(c).empty())
            return;
        c.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
        s.RecordRequest(c, 3000);
        c.Close();
    });
    THTTPClient http;
    http.SetProtocol("1.1");
    ASSERT_TRUE(http.SendRequest("GET", server.Url("/first")));
    http.Reset(false);
    http.Document().Write("body", 4);
    ASSERT_TRUE(http.SendRequest("PUT", server.Url("/second"))) << http.Sock().LastErrorDesc();
    EXPECT_EQ(http.ResultCode(), 200);
    EXPECT_EQ(server.Connections(), 2);
}
