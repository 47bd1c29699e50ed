// Any bytes as the chunked body of an HTTP response: chunk sizes, extensions, trailers.
#include "HttpResponseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orlinda::THTTPClient client(0, 1 << 20, 4096);
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    const bool ok = orlinda::fuzz::FetchResponse(client, head + std::string(reinterpret_cast<const char*>(data), size));
    // The body never holds more than was sent.
    if (ok && client.Document().Size() > static_cast<int64_t>(size))
        std::abort();
    return 0;
}
