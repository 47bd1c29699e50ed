#include "net/Url.h"

#include <gtest/gtest.h>

using namespace orlinda;

namespace {

struct UrlCase {
    const char* url;
    const char* prot;
    const char* user;
    const char* pass;
    const char* host;
    const char* port;
    const char* path;
    const char* para;
    const char* uri;
};

const UrlCase Cases[] = {
    {"http://example.com", "http", "", "", "example.com", "80", "/", "", "/"},
    {"https://example.com/a/b?x=1&y=2", "https", "", "", "example.com", "443", "/a/b", "x=1&y=2", "/a/b?x=1&y=2"},
    {"HTTPS://Example.com/", "HTTPS", "", "", "Example.com", "443", "/", "", "/"},
    {"http://user:p%40ss@host:8080/p", "http", "user", "p@ss", "host", "8080", "/p", "", "/p"},
    {"http://user@host/", "http", "user", "", "host", "80", "/", "", "/"},
    {"http://a:b@c@host/", "http", "a", "b@c", "host", "80", "/", "", "/"},
    {"http://[::1]:8080/x", "http", "", "", "::1", "8080", "/x", "", "/x"},
    {"https://[2001:db8::5]/x", "https", "", "", "2001:db8::5", "443", "/x", "", "/x"},
    {"http://u:p@[::1]:81/", "http", "u", "p", "::1", "81", "/", "", "/"},
    {"example.com/path", "http", "", "", "example.com", "80", "/path", "", "/path"},
    {"ftp://h/f", "ftp", "", "", "h", "", "/f", "", "/f"},
    {"http://h/p?q#frag", "http", "", "", "h", "80", "/p", "q", "/p?q"},
    {"http://h?q=1", "http", "", "", "h", "80", "/", "q=1", "/?q=1"},
    {"http://h:/x", "http", "", "", "h", "80", "/x", "", "/x"},
};

} // namespace

TEST(Url, SplitsEveryPart)
{
    for (const UrlCase& c : Cases) {
        SCOPED_TRACE(c.url);
        TURL u = ParseURL(c.url);
        EXPECT_EQ(u.Prot, c.prot);
        EXPECT_EQ(u.User, c.user);
        EXPECT_EQ(u.Pass, c.pass);
        EXPECT_EQ(u.Host, c.host);
        EXPECT_EQ(u.Port, c.port);
        EXPECT_EQ(u.Path, c.path);
        EXPECT_EQ(u.Para, c.para);
        EXPECT_EQ(u.URI, c.uri);
    }
}

TEST(Url, BracketsIPv6HostsOnly)
{
    EXPECT_EQ(UrlHost("::1"), "[::1]");
    EXPECT_EQ(UrlHost("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(UrlHost("localhost"), "localhost");
}
