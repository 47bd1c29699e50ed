#include "http/ServiceServer.h"

#include "protocol/ServiceProtocol.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace orlinda::service {

namespace {

constexpr size_t kMaxBody = 1 << 20;  // a feedback message with its log's tail fits many times
constexpr const char* kAnswerType = "text/plain; charset=windows-1251";

// A token bucket per address, in memory only; addresses not seen for a minute are forgotten.
class TRateLimit {
public:
    explicit TRateLimit(int perSecond) : perSecond_(perSecond) {}

    bool Allow(const std::string& address)
    {
        if (perSecond_ <= 0)
            return true;
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard guard(lock_);
        if (now - lastSweep_ > std::chrono::minutes(1)) {
            for (auto it = buckets_.begin(); it != buckets_.end();)
                it = now - it->second.seen > std::chrono::minutes(1) ? buckets_.erase(it) : std::next(it);
            lastSweep_ = now;
        }
        auto [it, added] = buckets_.try_emplace(address, Bucket{static_cast<double>(perSecond_) * 2, now});
        Bucket& b = it->second;
        const double seconds = std::chrono::duration<double>(now - b.seen).count();
        b.tokens = std::min(static_cast<double>(perSecond_) * 2, b.tokens + seconds * perSecond_);
        b.seen = now;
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

httplib::Server* running = nullptr;

void Stop(int)
{
    if (running)
        running->stop();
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
    const int threads = std::max(1, options.threads);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server->set_payload_max_length(kMaxBody);
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    server->set_keep_alive_timeout(5);
    // Answers go out at once (Nagle with delayed acknowledgements held each one 40 ms).
    server->set_tcp_nodelay(true);

    auto limit = std::make_shared<TRateLimit>(options.ratePerSecond);
    server->set_pre_routing_handler([limit](const httplib::Request& request, httplib::Response& response) {
        if (limit->Allow(request.remote_addr))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 429;
        response.set_content("Too many requests\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    // An answer, or a 400 for a request that is not of the protocol (logged without who sent it).
    auto answer = [](const char* script, const std::function<std::string(const std::map<std::string, std::string>&)>& make) {
        return [script, make](const httplib::Request& request, httplib::Response& response) {
            try {
                response.set_content(make(ParseForm(request.body)), kAnswerType);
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
    };
    const int batch = std::max(1, options.batch);
    auto cache = std::make_shared<TAnswerCache>();
    server->Post(R"(/(?:.*/)?greetings\.php)", answer("greetings.php", [&store, cache, batch](const auto& form) {
                     return AnswerGreetings(store, *cache, form, batch);
                 }));
    server->Post(R"(/(?:.*/)?contact\.php)",
                 answer("contact.php", [&store](const auto& form) { return AnswerContact(store, form); }));
    if (!options.updateFolder.empty())
        server->set_mount_point("/update", options.updateFolder);

    if (!server->bind_to_port(options.host.c_str(), options.port)) {
        std::cerr << "orlinda-service: cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    running = server.get();
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::cerr << "orlinda-service: listening on " << options.host << ":" << options.port << "\n";
    server->listen_after_bind();
    running = nullptr;
    return 0;
}

} // namespace orlinda::service
