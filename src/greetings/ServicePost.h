#pragma once
// A form posted to a service (the greeting service, the feedback service), set up one way
// for every sender: the program's user agent, a form body, the proxy and the time-out.
#include <string>

namespace orlinda {

class THTTPClient;
struct TProxySettings;

// Posts body to url through a client just reset; true when the request went and an
// answer came back (of any status: the client's ResultCode tells which).
bool PostServiceForm(THTTPClient& client, const TProxySettings& proxy, int timeoutMs, const std::string& url,
                     const std::string& body);

} // namespace orlinda
