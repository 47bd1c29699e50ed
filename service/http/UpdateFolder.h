#pragma once
// The service's update/ folder: what `publish` writes into it and what the server hands
// out of it. Only regular files inside the folder are ever read or written there: a
// symbolic link, in the folder or in what is published, is never followed.
#include <string>

namespace httplib {
struct Response;
}

namespace orlinda::service {

// A name (folders joined by '/') a file of an update may have: no empty, "." or ".."
// part, and nothing the update index or a client's file system cannot hold ('|', '\\',
// control characters).
bool IsSafeUpdateName(const std::string& name);

// The file `relative` of the folder as the answer (404 when it is not a regular file
// reached without a link).
void ServeUpdateFile(const std::string& folder, const std::string& relative, httplib::Response& response);

// Publishes the files of `source` (as the program's folder holds them) as `version`: each
// written beside its old copy and renamed over it, the index switched last, then the files
// no longer listed removed. Raises std::invalid_argument for a link, an unsafe name or an
// empty folder (nothing is written then), std::runtime_error when writing fails. Returns
// how many files were published.
int PublishUpdate(const std::string& source, const std::string& version, const std::string& updateFolder);

} // namespace orlinda::service
