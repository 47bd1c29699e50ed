#include "net/support/Servers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orlinda::test {

namespace {

std::string FindProgram(const std::vector<std::string>& candidates)
{
    for (const auto& c : candidates)
        if (access(c.c_str(), X_OK) == 0)
            return c;
    throw std::runtime_error("program not installed: " + candidates.front());
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

Nginx::Nginx(const Options& options)
{
    namespace fs = std::filesystem;
    std::string nginx = FindProgram({"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"});
    std::string p = dir_.Path();
    fs::create_directories(p + "/www");
    fs::create_directories(p + "/tmp");
    port_ = FreePort();
    bool v6 = options.ipv6 && HaveIPv6Loopback();

    std::string conf;
    if (geteuid() == 0)
        conf += "user root;\n";  // the workers must read the test's private folder
    conf += "worker_processes 1;\n"
            "error_log " + p + "/error.log info;\n"
            "pid " + p + "/nginx.pid;\n"
            "events { worker_connections 128; }\n"
            "http {\n"
            "  access_log off;\n"
            "  client_body_temp_path " + p + "/tmp/body;\n"
            "  proxy_temp_path " + p + "/tmp/proxy;\n"
            "  fastcgi_temp_path " + p + "/tmp/fastcgi;\n"
            "  uwsgi_temp_path " + p + "/tmp/uwsgi;\n"
            "  scgi_temp_path " + p + "/tmp/scgi;\n"
            "  types { text/plain txt; text/html html; application/octet-stream bin; }\n"
            "  default_type application/octet-stream;\n"
            "  sendfile on;\n"
            "  keepalive_timeout 30;\n"
            "  keepalive_requests 1000;\n" +
            options.httpConfig +
            "  server {\n"
            "    listen 127.0.0.1:" + std::to_string(port_) + ";\n";
    if (v6)
        conf += "    listen [::1]:" + std::to_string(port_) + ";\n";
    if (options.tls) {
        ca_ = std::make_unique<TestCA>(p);
        tlsPort_ = FreePort();
        conf += "    listen 127.0.0.1:" + std::to_string(tlsPort_) + " ssl;\n"
                "    listen 127.0.0.2:" + std::to_string(tlsPort_) + " ssl;\n";
        if (v6)
            conf += "    listen [::1]:" + std::to_string(tlsPort_) + " ssl;\n";
        conf += "    ssl_certificate " + ca_->CertFile + ";\n"
                "    ssl_certificate_key " + ca_->KeyFile + ";\n";
    }
    conf += "    server_name localhost;\n"
            "    root " + p + "/www;\n"
            "    location /gzip/ { gzip on; gzip_types *; gzip_min_length 0; gzip_http_version 1.0; }\n"
            "    location /static/ { gzip_static on; gzip_http_version 1.0; }\n"
            // Filtering drops the length, so HTTP/1.1 answers come chunked.
            "    location /chunked/ { sub_filter '@@never@@' ''; sub_filter_types *; }\n" +
            options.serverConfig +
            "  }\n"
            "}\n";
    WriteFile(p + "/nginx.conf", conf);

    process_ = std::make_unique<Process>(
        std::vector<std::string>{nginx, "-p", p + "/", "-c", p + "/nginx.conf", "-e", p + "/error.log", "-g", "daemon off;"},
        p + "/stdout.log");
    bool up = WaitForPort("127.0.0.1", port_, 10000) && (!options.tls || WaitForPort("127.0.0.1", tlsPort_, 10000));
    if (!up || !process_->Running())
        throw std::runtime_error("nginx did not start:\n" + ErrorLog() + ReadFile(p + "/stdout.log"));
}

Nginx::~Nginx()
{
    if (process_)
        process_->Stop();
}

void Nginx::Put(const std::string& path, const std::string& bytes) const
{
    std::string full = Root() + "/" + path;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    WriteFile(full, bytes);
}

std::string Nginx::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string Nginx::TlsUrl(const std::string& path, const std::string& host) const
{
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "https://" + h + ":" + std::to_string(tlsPort_) + path;
}

std::string Nginx::ErrorLog() const
{
    return ReadFile(dir_.Path() + "/error.log");
}

// ---------------------------------------------------------------------------------------

TinyProxy::TinyProxy(const std::string& user, const std::string& password)
{
    std::string tinyproxy = FindProgram({"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy", "/usr/local/bin/tinyproxy"});
    std::string p = dir_.Path();
    port_ = FreePort();
    std::string conf = "Port " + std::to_string(port_) + "\n"
                       "Listen 127.0.0.1\n"
                       "Timeout 60\n"
                       "MaxClients 32\n"
                       "LogLevel Info\n"
                       "LogFile \"" + p + "/tinyproxy.log\"\n"
                       "Allow 127.0.0.1\n"
                       "DisableViaHeader Yes\n";
    if (!user.empty())
        conf += "BasicAuth " + user + " " + password + "\n";
    WriteFile(p + "/tinyproxy.conf", conf);
    process_ = std::make_unique<Process>(std::vector<std::string>{tinyproxy, "-d", "-c", p + "/tinyproxy.conf"},
                                         p + "/stdout.log");
    if (!WaitForPort("127.0.0.1", port_, 10000) || !process_->Running())
        throw std::runtime_error("tinyproxy did not start:\n" + Log() + ReadFile(p + "/stdout.log"));
}

TinyProxy::~TinyProxy()
{
    if (process_)
        process_->Stop();
}

std::string TinyProxy::Log() const
{
    return ReadFile(dir_.Path() + "/tinyproxy.log");
}

// ---------------------------------------------------------------------------------------

void PeerConnection::Close()
{
    if (!closed_) {
        shutdown(fd_, SHUT_RDWR);
        closed_ = true;
    }
}

bool PeerConnection::Fill(int waitMs)
{
    if (closed_)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return false;
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
}

std::string PeerConnection::ReadHead(int waitMs)
{
    for (;;) {
        size_t end = pending_.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = pending_.substr(0, end + 4);
            pending_.erase(0, end + 4);
            return head;
        }
        if (!Fill(waitMs))
            return std::string();
    }
}

std::string PeerConnection::ReadBytes(size_t count, int waitMs)
{
    while (pending_.size() < count)
        if (!Fill(waitMs))
            break;
    size_t n = std::min(count, pending_.size());
    std::string out = pending_.substr(0, n);
    pending_.erase(0, n);
    return out;
}

std::string PeerConnection::ReadRequest(int waitMs)
{
    std::string head = ReadHead(waitMs);
    if (head.empty())
        return head;
    std::string length = HeadValue(head, "Content-Length");
    if (!length.empty())
        head += ReadBytes(static_cast<size_t>(std::stoll(length)), waitMs);
    return head;
}

void PeerConnection::Send(const std::string& bytes)
{
    size_t at = 0;
    while (!closed_ && at < bytes.size()) {
        ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += static_cast<size_t>(n);
    }
}

bool PeerConnection::ClientClosed(int waitMs)
{
    if (closed_)
        return true;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return false;
    char c;
    return recv(fd_, &c, 1, MSG_PEEK) == 0;
}

// ---------------------------------------------------------------------------------------

ScriptServer::ScriptServer(Handler handler, bool ipv6) : handler_(std::move(handler)), ipv6_(ipv6)
{
    listenFd_ = ListenOnLoopback(ipv6, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = BoundPort(listenFd_);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

ScriptServer::~ScriptServer()
{
    stopping_ = true;
    shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    close(listenFd_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int fd : openFds_)
            shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_)
        t.join();
}

void ScriptServer::AcceptLoop()
{
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        std::lock_guard<std::mutex> lock(mutex_);
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] {
            {
                PeerConnection c(fd);
                try {
                    handler_(c, *this);
                } catch (...) {
                }
            }
            // Closed only once it is off the list, so the destructor never shuts down a
            // descriptor number that has been reused meanwhile.
            std::lock_guard<std::mutex> lock(mutex_);
            openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
            close(fd);
        });
    }
}

std::string ScriptServer::Url(const std::string& path) const
{
    return std::string("http://") + (ipv6_ ? "[::1]" : "127.0.0.1") + ":" + std::to_string(port_) + path;
}

void ScriptServer::Record(const std::string& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
}

std::vector<std::string> ScriptServer::Requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string ScriptServer::RecordRequest(PeerConnection& c, int waitMs)
{
    std::string request = c.ReadRequest(waitMs);
    if (!request.empty())
        Record(request);
    return request;
}

// ---------------------------------------------------------------------------------------

std::vector<std::string> HeadLines(const std::string& head)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(head.substr(at));
            break;
        }
        lines.push_back(head.substr(at, end - at));
        at = end + 2;
        if (lines.back().empty())
            break;
    }
    return lines;
}

std::string HeadValue(const std::string& head, const std::string& name)
{
    std::string want = Lower(name) + ":";
    for (const std::string& line : HeadLines(head)) {
        if (Lower(line.substr(0, want.size())) == want) {
            std::string v = line.substr(want.size());
            size_t b = v.find_first_not_of(' ');
            return b == std::string::npos ? std::string() : v.substr(b);
        }
    }
    return std::string();
}

} // namespace orlinda::test
