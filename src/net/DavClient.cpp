#include "net/DavClient.h"

#include "core/Base64.h"
#include "core/TextUtils.h"
#include "net/HttpClient.h"
#include "net/Url.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orlinda {

namespace {

constexpr int64_t kMaxAnswer = 64LL * 1024 * 1024;
constexpr int kMaxRedirects = 5;

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsHttps(const std::string& url)
{
    return LowerAscii(ParseURL(url).Prot) == "https";
}

// The scheme, host and port of a parsed URL: "https://host:8443".
std::string Origin(const TURL& u)
{
    std::string origin = LowerAscii(u.Prot) + "://" + UrlHost(u.Host);
    const bool defaultPort = (LowerAscii(u.Prot) == "https" && u.Port == "443") || (LowerAscii(u.Prot) == "http" && u.Port == "80");
    if (!u.Port.empty() && !defaultPort)
        origin += ":" + u.Port;
    return origin;
}

} // namespace

bool ParseDavSecurity(const std::string& text, TDavSecurity& security)
{
    if (text == "auto")
        security = TDavSecurity::Auto;
    else if (text == "ssl")
        security = TDavSecurity::Ssl;
    else if (text == "none")
        security = TDavSecurity::None;
    else
        return false;
    return true;
}

std::string TDavResponse::Header(const std::string& name) const
{
    const std::string wanted = LowerAscii(name) + ":";
    for (const std::string& line : headers)
        if (LowerAscii(line.substr(0, wanted.size())) == wanted)
            return Trim(line.substr(wanted.size()));
    return {};
}

TDavClient::TDavClient(std::string user, std::string password, TDavSecurity security, std::string trustedFingerprint)
    : http_(std::make_unique<THTTPClient>(0, kMaxAnswer, 65536)),
      user_(std::move(user)),
      password_(std::move(password)),
      security_(security)
{
    http_->SetProtocol("1.1");
    http_->SetUserAgent("Orlinda");
    http_->SetTimeout(60000);
    http_->Sock().SetTrustedFingerprint(trustedFingerprint);
}

TDavClient::~TDavClient() = default;

void TDavClient::SetTimeout(int milliseconds)
{
    http_->SetTimeout(milliseconds);
}

void TDavClient::CheckSecurity(const std::string& url) const
{
    if (IsHttps(url) || security_ == TDavSecurity::None)
        return;
    if (security_ == TDavSecurity::Ssl)
        throw TDavFailure("The address " + url + " is not an https address; with security ssl only TLS connections are made");
    if (!user_.empty())
        throw TDavFailure("The password is not sent over the plain connection to " + url +
                          ": use an https address, or security none for a server that has no TLS");
}

TDavResponse TDavClient::Send(const TDavRequest& request)
{
    TDavResponse response;
    std::string url = request.url;
    std::string method = request.method;
    std::string body = request.body;
    for (int redirect = 0;; ++redirect) {
        CheckSecurity(url);
        http_->Reset(true);
        std::vector<std::string>& head = http_->Headers();
        if (!request.depth.empty())
            head.push_back("Depth: " + request.depth);
        if (!request.ifMatch.empty())
            head.push_back("If-Match: " + request.ifMatch);
        if (!request.ifNoneMatch.empty())
            head.push_back("If-None-Match: " + request.ifNoneMatch);
        if (!user_.empty())
            head.push_back("Authorization: Basic " + Base64Encode(user_ + ":" + password_));
        http_->SetMimeType(body.empty() ? std::string() : request.contentType);
        if (!body.empty() && http_->Document().Write(body.data(), static_cast<int64_t>(body.size())) != static_cast<int64_t>(body.size()))
            throw TDavFailure("The request to " + url + " could not be prepared");
        if (!http_->SendRequest(method, url)) {
            if (http_->MaxSizeExceeded())
                throw TDavFailure("The answer of " + url + " is larger than 64 MiB");
            std::string why = http_->Sock().LastErrorDesc();
            if (why.empty())
                why = http_->ResultString();
            throw TDavFailure("No answer from " + url + ": " + why);
        }
        if (http_->MaxSizeExceeded())
            throw TDavFailure("The answer of " + url + " is larger than 64 MiB");
        response = TDavResponse{};
        response.status = http_->ResultCode();
        response.reason = http_->ResultString();
        response.url = url;
        response.headers = http_->Headers();
        TMemoryStream& document = http_->Document();
        response.body.assign(document.Data(), static_cast<size_t>(document.Size()));
        const bool redirected = response.status == 301 || response.status == 302 || response.status == 303 ||
                                response.status == 307 || response.status == 308;
        if (!redirected)
            return response;
        const std::string location = response.Header("Location");
        if (location.empty())
            return response;
        if (redirect >= kMaxRedirects)
            throw TDavFailure("Too many redirects from " + request.url);
        const std::string next = ResolveHref(url, location);
        if (!SameHost(url, next))
            throw TDavFailure("The server at " + url + " sends to another host, " + next + "; it is not followed");
        if (IsHttps(url) && !IsHttps(next) && security_ != TDavSecurity::None)
            throw TDavFailure("The server at " + url + " sends to a plain connection, " + next + "; it is not followed");
        url = next;
        if (response.status == 303) {
            method = "GET";
            body.clear();
        }
    }
}

TDavResponse TDavClient::Query(const char* method, const std::string& url, const std::string& depth,
                               const std::string& body)
{
    TDavRequest request;
    request.method = method;
    request.url = url;
    request.depth = depth;
    request.body = body;
    return Send(request);
}

TDavResponse TDavClient::Propfind(const std::string& url, const std::string& depth, const std::string& body)
{
    return Query("PROPFIND", url, depth, body);
}

TDavResponse TDavClient::Report(const std::string& url, const std::string& depth, const std::string& body)
{
    return Query("REPORT", url, depth, body);
}

std::string ResolveHref(const std::string& base, const std::string& href)
{
    const std::string lower = LowerAscii(href.substr(0, 8));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return href;
    const TURL b = ParseURL(base);
    if (!href.empty() && href[0] == '/')
        return Origin(b) + href;
    std::string folder = b.Path.substr(0, b.Path.rfind('/') + 1);
    return Origin(b) + folder + href;
}

bool SameHost(const std::string& a, const std::string& b)
{
    return LowerAscii(ParseURL(a).Host) == LowerAscii(ParseURL(b).Host);
}

std::string HrefKey(const std::string& url)
{
    return PercentDecode(ParseURL(url).Path);
}

bool SameCollectionPath(const std::string& a, const std::string& b)
{
    auto strip = [](std::string_view s) {
        while (!s.empty() && s.back() == '/')
            s.remove_suffix(1);
        return s;
    };
    return strip(a) == strip(b);
}

} // namespace orlinda
