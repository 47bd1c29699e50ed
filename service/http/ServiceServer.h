#pragma once
// orlinda-service's HTTP side: greetings.php, contact.php and the update/ folder under one
// root, with request size limits, time-outs and a per-address rate limit (kept in memory
// only: no address is stored anywhere).
#include "http/ConnectionGuard.h"
#include "store/Store.h"

#include <string>

namespace orlinda::service {

struct TServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string updateFolder;   // served as /update/
    int batch = 10;             // texts an answer holds at most
    int ratePerSecond = 50;     // requests a second one address may make (0: no limit)
    std::string certificate;    // PEM files for HTTPS; empty: plain HTTP
    std::string privateKey;
    int threads = 64;           // a kept-alive connection holds one while it lasts
    TGuardLimits limits;        // connections per address, time to a request's head
};

// Serves until SIGINT or SIGTERM; returns the exit code (1 when it cannot listen or its
// listening fails).
int Serve(TServiceStore& store, const TServerOptions& options);

} // namespace orlinda::service
