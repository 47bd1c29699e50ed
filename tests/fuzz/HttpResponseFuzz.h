#pragma once
// Serves fuzz input as the response of an HTTP server on loopback and has the program's
// HTTP client fetch it, the way it fetches from the update and greeting servers.
#include "net/HttpClient.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orlinda::fuzz {

class TLoopbackServer {
public:
    TLoopbackServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    int Port() const { return port_; }
    void SetResponse(std::string bytes)
    {
        std::lock_guard guard(mutex_);
        response_ = std::move(bytes);
    }

private:
    void Serve()
    {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The request head first, so that closing never resets the connection.
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            std::string response;
            {
                std::lock_guard guard(mutex_);
                response = response_;
            }
            for (size_t done = 0; done < response.size();) {
                const ssize_t n = ::send(fd, response.data() + done, response.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string response_;
};

// Fetches response from the loopback server; what the client made of it stays in client.
inline bool FetchResponse(THTTPClient& client, const std::string& response)
{
    static TLoopbackServer server;
    server.SetResponse(response);
    client.SetTimeout(5000);
    client.SetKeepAlive(false);
    return client.SendRequest("GET", "http://127.0.0.1:" + std::to_string(server.Port()) + "/index.dat");
}

} // namespace orlinda::fuzz
