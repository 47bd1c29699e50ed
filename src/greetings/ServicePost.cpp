/*
 * Prepares a client for one form post: the user agent, the form MIME type, the four proxy fields
 * and the time-out. It then writes the body into the client's document and sends it as POST to the
 * address.
 */
#include "greetings/ServicePost.h"

#include "model/ProjectWorkers.h"
#include "net/HttpClient.h"

namespace orlinda {

bool PostServiceForm(THTTPClient& client, const TProxySettings& proxy, int timeoutMs, const std::string& url,
                     const std::string& body)
{
    client.SetUserAgent("Orlinda");
    client.SetMimeType("application/x-www-form-urlencoded");
    client.SetProxyHost(proxy.Host);
    client.SetProxyPort(proxy.Port);
    client.SetProxyUser(proxy.User);
    client.SetProxyPass(proxy.Password);
    client.SetTimeout(timeoutMs);
    client.Document().Write(body.data(), static_cast<int64_t>(body.size()));
    return client.SendRequest("POST", url);
}

} // namespace orlinda
