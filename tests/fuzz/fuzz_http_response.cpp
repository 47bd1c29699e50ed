// Any bytes as an HTTP server's response: status line, header lines and the body in
// whatever framing the head announces.
#include "HttpResponseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orlinda::THTTPClient client(0, 1 << 20, 4096);
    const bool ok = orlinda::fuzz::FetchResponse(client, std::string(reinterpret_cast<const char*>(data), size));
    if (ok && client.Document().Size() > (1 << 20))
        std::abort();
    (void)client.Realm();
    return 0;
}
