#pragma once
// WebDAV requests (PROPFIND, REPORT, MKCALENDAR, PUT, DELETE and GET) over the program's
// HTTP client, as address book and calendar servers take them: a Depth header, If-Match
// and If-None-Match for writes, Basic authentication, redirects followed within the same
// host.
//
// The password goes only over TLS: with security Auto an https address is needed for it,
// with Ssl only https addresses are reached at all, and only None lets it go over a plain
// connection (a server at home the user chose so). TLS certificates are verified against
// the system's authorities and those of ORLINDA_CA_FILE; one the user trusts by its
// SHA-256 fingerprint is accepted besides.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlinda {

class THTTPClient;

enum class TDavSecurity { Auto, Ssl, None };
// "auto", "ssl", "none"; false for any other text.
bool ParseDavSecurity(const std::string& text, TDavSecurity& security);

struct TDavRequest {
    std::string method;  // "PROPFIND", "REPORT", ...
    std::string url;     // absolute
    std::string depth;   // "0", "1", "infinity"; empty: no Depth header
    std::string body;
    std::string contentType = "application/xml; charset=utf-8";
    std::string ifMatch;      // an ETag, or empty
    std::string ifNoneMatch;  // "*", or empty
};

struct TDavResponse {
    int status = 0;
    std::string reason;   // the status line's text
    std::string url;      // the address that answered, after redirects
    std::string body;
    std::vector<std::string> headers;  // "Name: value" lines

    // The value of the first header of that name (any case); empty when none.
    std::string Header(const std::string& name) const;
    bool Ok() const { return status >= 200 && status <= 299; }
};

// A request that got no answer, or that was refused before it was sent.
class TDavFailure : public std::runtime_error {
public:
    explicit TDavFailure(const std::string& message) : std::runtime_error(message) {}
};

class TDavClient {
public:
    TDavClient(std::string user, std::string password, TDavSecurity security, std::string trustedFingerprint);
    ~TDavClient();
    TDavClient(const TDavClient&) = delete;
    TDavClient& operator=(const TDavClient&) = delete;

    // Milliseconds for connecting and for each wait for data.
    void SetTimeout(int milliseconds);

    // Sends the request, following up to five redirects within the same host. Any HTTP
    // answer is returned, whatever its status; TDavFailure when none came, when a redirect
    // leads to another host, or when the password would go over a plain connection.
    TDavResponse Send(const TDavRequest& request);

    TDavResponse Propfind(const std::string& url, const std::string& depth, const std::string& body);
    TDavResponse Report(const std::string& url, const std::string& depth, const std::string& body);

private:
    void CheckSecurity(const std::string& url) const;
    // A PROPFIND or REPORT: a method with a Depth and an XML body.
    TDavResponse Query(const char* method, const std::string& url, const std::string& depth, const std::string& body);

    std::unique_ptr<THTTPClient> http_;
    std::string user_, password_;
    TDavSecurity security_;
};

// The address of an href in an answer to a request to `base`: an absolute href is kept,
// a path takes the scheme, host and port of base, a relative one is taken from base's
// folder.
std::string ResolveHref(const std::string& base, const std::string& href);
// Whether the two addresses are the same host (scheme and port aside, case-blind).
bool SameHost(const std::string& a, const std::string& b);
// The path of the address with any percent-encoding undone, for comparing hrefs that
// servers write in different forms.
std::string HrefKey(const std::string& url);
// Whether two paths (HrefKeys) name the same collection, a trailing slash or not.
bool SameCollectionPath(const std::string& a, const std::string& b);

} // namespace orlinda
