/*
 * Sets up the service's HTTP server and runs it until a signal stops it. Each request first passes
 * a pre-routing handler that tells the connection guard its head has come and charges the sender's
 * rate bucket. POST, PUT, PATCH and DELETE bodies are read by ReadBody under one size limit, and
 * the logger, called once an answer is made, tells the guard the next head is due. POSTs go to the
 * greetings or contact answerers by the path's last name. The guard is attached after binding,
 * since its listening socket exists only then, and before listening, so every accepted connection
 * passes it.
 */
#include "http/ServiceServer.h"

#include "http/ConnectionGuard.h"
#include "http/UpdateFolder.h"
#include "protocol/ServiceProtocol.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>
#include <unordered_map>

namespace orlinda::service {

namespace {

constexpr size_t kMaxBody = 1 << 20;  // a feedback message with its log's tail fits many times
// Protocol answers are labelled windows-1251; error answers are plain text.
constexpr const char* kAnswerType = "text/plain; charset=windows-1251";

// A token bucket per address, in memory only; addresses not seen for a minute are forgotten.
class TRateLimit {
public:
    // A bucket holds at most twice perSecond tokens and refills perSecond a second: with 50, a new
    // address may send 100 requests at once, then about 5 every tenth of a second.
    explicit TRateLimit(int perSecond) : perSecond_(perSecond) {}

    bool Allow(const std::string& address)
    {
        // A rate of 0 or less means no limit, and no bucket is kept.
        if (perSecond_ <= 0)
            return true;
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard guard(lock_);
        // The sweep runs at most once a minute, under the lock. A forgotten address starts full
        // again, which a minute's refill would have given it anyway.
        if (now - lastSweep_ > std::chrono::minutes(1)) {
            for (auto it = buckets_.begin(); it != buckets_.end();)
                it = now - it->second.seen > std::chrono::minutes(1) ? buckets_.erase(it) : std::next(it);
            lastSweep_ = now;
        }
        // A new address starts full; a known one is refilled for the time since it was last seen,
        // capped at full.
        auto [it, added] = buckets_.try_emplace(address, Bucket{static_cast<double>(perSecond_) * 2, now});
        Bucket& b = it->second;
        const double seconds = std::chrono::duration<double>(now - b.seen).count();
        b.tokens = std::min(static_cast<double>(perSecond_) * 2, b.tokens + seconds * perSecond_);
        b.seen = now;
        // A refused request spends nothing, but its time still counts as seen.
        if (b.tokens < 1)
            return false;
        b.tokens -= 1;
        return true;
    }

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point seen;
    };
    int perSecond_;
    std::mutex lock_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::chrono::steady_clock::time_point lastSweep_ = std::chrono::steady_clock::now();
};

// The server Stop stops: set only while listen_after_bind runs.
httplib::Server* running = nullptr;

void Stop(int)
{
    if (running)
        running->stop();
}

// The request's body, read whatever its framing (length, chunks, a packed encoding) up to
// kMaxBody; false (the answer made: 413 or 400) when it is larger or cannot be read.
bool ReadBody(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader,
              std::string& body)
{
    bool tooLarge = false;
    const bool read = reader([&](const char* data, size_t length) {
        // Compared as a remainder so the sum cannot overflow; body never passes kMaxBody, so the
        // subtraction cannot go below zero. Returning false stops the reader.
        if (length > kMaxBody - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    // The guard hears of the body even when reading failed, so its body time ends either way.
    TConnectionGuard::BodyArrived(request.remote_addr, request.remote_port);
    if (read && !tooLarge)
        return true;
    // A 413 already on the response is answered as too large as well.
    if (tooLarge || response.status == 413) {
        response.status = 413;
        response.set_content("Request body larger than 1 MiB\n", "text/plain");
    } else {
        response.status = 400;
        response.set_content("Bad request body\n", "text/plain");
    }
    // Closed so that the unread rest of a refused body is not taken for a next request.
    response.set_header("Connection", "close");
    return false;
}

} // namespace

int Serve(TServiceStore& store, const TServerOptions& options)
{
    std::unique_ptr<httplib::Server> server;
    if (!options.certificate.empty())
        server = std::make_unique<httplib::SSLServer>(options.certificate.c_str(), options.privateKey.c_str());
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid()) {
        std::cerr << "orlinda-service: the certificate or its key cannot be used\n";
        return 1;
    }
    // At least one thread, whatever the options say.
    const int threads = std::max(1, options.threads);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server->set_payload_max_length(kMaxBody);
    // Time-outs in seconds: 10 for reading and writing, 5 for the wait between requests on a
    // kept-alive connection.
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    server->set_keep_alive_timeout(5);
    // Answers go out at once (Nagle with delayed acknowledgements held each one 40 ms).
    server->set_tcp_nodelay(true);

    auto limit = std::make_shared<TRateLimit>(options.ratePerSecond);
    server->set_pre_routing_handler([limit](const httplib::Request& request, httplib::Response& response) {
        // The guard is told before the rate check, so a refused request ends its head wait too; a
        // body is expected when either header is present.
        TConnectionGuard::HeadArrived(request.remote_addr, request.remote_port,
                                      request.has_header("Content-Length") ||
                                          request.has_header("Transfer-Encoding"));
        if (limit->Allow(request.remote_addr))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 429;
        response.set_content("Too many requests\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Runs once per answer made, ending the request for the guard.
    server->set_logger([](const httplib::Request& request, const httplib::Response&) {
        TConnectionGuard::Answered(request.remote_addr, request.remote_port);
    });
    // An answer, or a 400 for a request that is not of the protocol (logged without who sent it).
    auto answer = [](const char* script, const std::string& body, httplib::Response& response,
                     const std::function<std::string(const std::map<std::string, std::string>&)>& make) {
        // TBadRequest is caught before std::exception, so a malformed request gets 400 and only
        // other failures get 500.
        try {
            response.set_content(make(ParseForm(body)), kAnswerType);
        } catch (const TBadRequest& e) {
            std::cerr << "orlinda-service: 400 " << script << ": " << e.what() << "\n";
            response.status = 400;
            response.set_content(std::string("Bad request: ") + e.what() + "\n", "text/plain");
        } catch (const std::exception& e) {
            std::cerr << "orlinda-service: 500 " << script << ": " << e.what() << "\n";
            response.status = 500;
            response.set_content("Internal error\n", "text/plain");
        }
    };
    const int batch = std::max(1, options.batch);
    auto cache = std::make_shared<TAnswerCache>();
    // Every body is read here, by one reader with one limit: the library's own reading of
    // form bodies stops at 8 KiB, and its reading of chunked ones has no limit at all.
    static const std::regex greetings(R"(/(?:.*/)?greetings\.php)"), contact(R"(/(?:.*/)?contact\.php)");
    // store is captured by reference: it outlives the server, which has stopped before Serve
    // returns.
    server->Post(".*", [&store, cache, batch, answer](const httplib::Request& request, httplib::Response& response,
                                                      const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadBody(request, response, reader, body))
            return;
        if (std::regex_match(request.path, greetings)) {
            answer("greetings.php", body, response,
                   [&](const auto& form) { return AnswerGreetings(store, *cache, form, batch); });
        } else if (std::regex_match(request.path, contact)) {
            answer("contact.php", body, response, [&](const auto& form) { return AnswerContact(store, form); });
        } else {
            response.status = 404;
            response.set_content("Not found\n", "text/plain");
        }
    });
    // The body is read and its size checked before the 405, so the guard sees it arrive as for a
    // POST.
    const auto notAllowed = [](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadBody(request, response, reader, body))
            return;
        response.status = 405;
        response.set_content("Method not allowed\n", "text/plain");
    };
    server->Put(".*", notAllowed);
    server->Patch(".*", notAllowed);
    server->Delete(".*", notAllowed);
    if (!options.updateFolder.empty()) {
        const std::string folder = options.updateFolder;
        // The match is everything after /update/; ServeUpdateFile checks it before any file is
        // opened.
        server->Get("/update/(.*)", [folder](const httplib::Request& request, httplib::Response& response) {
            ServeUpdateFile(folder, request.matches[1].str(), response);
        });
    }

    if (!server->bind_to_port(options.host.c_str(), options.port)) {
        std::cerr << "orlinda-service: cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    const int listening = TConnectionGuard::FindListeningSocket(options.port);
    if (listening < 0) {
        std::cerr << "orlinda-service: the listening socket of port " << options.port << " is not found\n";
        return 1;
    }
    TGuardLimits limits = options.limits;
    // Overrides the options' mostWaiting: at most half the threads wait for a head (32 of 64), so
    // the rest stay for requests past it.
    limits.mostWaiting = std::max(1, threads / 2);
    TConnectionGuard guard(listening, limits);
    // Set before the handlers are installed and cleared once listening returns, so Stop reaches
    // the server only while it serves.
    running = server.get();
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::cerr << "orlinda-service: listening on " << options.host << ":" << options.port << "\n";
    const bool listened = server->listen_after_bind();
    running = nullptr;
    if (!listened) {
        std::cerr << "orlinda-service: listening on " << options.host << ":" << options.port << " failed\n";
        return 1;
    }
    return 0;
}

} // namespace orlinda::service
