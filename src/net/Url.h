#pragma once
#include <string>

namespace orlinda {

// The parts of a URL as the HTTP client needs them.
//   scheme://user:password@host:port/path?query
// Prot defaults to "http"; Port to "80" for http and "443" for https (empty for other
// schemes); Path to "/". An IPv6 literal is written in square brackets in the URL and
// kept without them in Host. User and Pass are percent-decoded. The fragment ("#...")
// is never part of the request and is dropped.
struct TURL {
    std::string Prot;
    std::string User;
    std::string Pass;
    std::string Host;
    std::string Port;
    std::string Path;
    std::string Para;  // the query, without "?"
    std::string URI;   // Path, plus "?" + Para when there is a query
};

TURL ParseURL(const std::string& url);

// True for a host written as an IPv6 address (it holds a colon).
bool IsIPv6Literal(const std::string& host);
// The host as it stands in a URL or a Host line: an IPv6 literal in square brackets.
std::string UrlHost(const std::string& host);

} // namespace orlinda
