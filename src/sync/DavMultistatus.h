#pragma once
// The responses of a WebDAV multistatus answer (PROPFIND, REPORT): per resource its href,
// the status of the response as a whole (for a resource that is gone) and the properties
// it came with a 200 for.
#include "net/DavClient.h"
#include "sync/XmlTree.h"

#include <string>
#include <vector>

namespace orlinda {

struct TDavEntry {
    std::string href;
    int status = 0;                   // of the response itself; 0 when it has only propstats
    const TXmlElement* prop = nullptr;  // the DAV:prop of the propstat with a 2xx status, or null
};

// The code of a status line, "HTTP/1.1 404 Not Found" -> 404; 0 when there is none.
int DavStatusCode(const std::string& line);

// The entries of the root (a DAV:multistatus); Error when the root is something else.
std::vector<TDavEntry> ReadMultistatus(const TXmlElement& root);

// What to say when a request was answered with a status the caller cannot go on with:
// the method, address, status line and the start of the server's words.
std::string ServerAnswer(const std::string& method, const TDavResponse& response);

} // namespace orlinda
