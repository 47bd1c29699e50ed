#include "service/support/ServiceFixture.h"

#include "greetings/GreetingLibrary.h"
#include "greetings/ServicePost.h"
#include "model/ProjectWorkers.h"
#include "net/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace orlinda::test {

std::string ServicePath()
{
    const char* path = std::getenv("ORLINDA_SERVICE");
    return path ? path : "";
}

CliResult RunService(const std::vector<std::string>& args)
{
    return RunProgram(ServicePath(), args);
}

std::pair<std::string, std::string> PostForm(const std::string& url, const std::string& body)
{
    THTTPClient client;
    if (!PostServiceForm(client, TProxySettings{}, 10000, url, body))
        return {"no answer", ""};
    return {std::to_string(client.ResultCode()), client.Document().DataString()};
}

std::string RawRequest(int port, const std::string& request)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        // The server may answer and close before all of it is sent: that is an answer too.
        for (size_t sent = 0; sent < request.size();) {
            const ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        char buffer[4096];
        for (ssize_t n; answer.find("\r\n") == std::string::npos && (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(s);
    // "HTTP/1.1 413 Payload Too Large"
    return answer.size() >= 12 ? answer.substr(9, 3) : "no answer";
}

void ServiceFixture::SetUp()
{
    ASSERT_FALSE(ServicePath().empty()) << "ORLINDA_SERVICE is not set";
    if (GetParam() == "postgresql")
        cluster_ = std::make_unique<PostgresCluster>();
    // Three texts of our own for birthdays: one for women, one for anybody, one for men.
    std::vector<TLibraryGreeting> texts(3);
    const char* words[] = {"С днём рождения, дорогая!", "С днём рождения!", "С днём рождения, друг!"};
    for (int i = 0; i < 3; ++i) {
        texts[i].HolidayUID = 1;
        texts[i].Sex = i == 0 ? 2 : i == 2 ? 1 : 0;
        texts[i].Text = words[i];
        texts[i].WishID = LibraryWishID(1, texts[i].Text);
    }
    WriteFile(data_.File("texts.dat"), TGreetingLibrary::Serialize(texts));
    const CliResult imported = Service({"texts", "import", data_.File("texts.dat")});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out, "3 texts imported\n");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // The client's own data folder, pointed at the service.
    std::filesystem::create_directories(client_.File("Tarvell/Orlinda"));
    WriteFile(client_.File("Tarvell/Orlinda/config.dat"), "ServiceURL=" + Url("") + "\r\n");
}

void ServiceFixture::StartServer(const std::vector<std::string>& options)
{
    service_.reset();
    port_ = FreePort();
    std::vector<std::string> serve = {ServicePath(), "--listen", "127.0.0.1:" + std::to_string(port_)};
    serve.insert(serve.end(), options.begin(), options.end());
    for (const std::string& a : StoreArgs())
        serve.push_back(a);
    service_ = std::make_unique<Process>(serve, data_.File("service.log"));
    ASSERT_TRUE(WaitForPort(port_, 20000)) << ReadFile(data_.File("service.log"));
}

std::vector<std::string> ServiceFixture::StoreArgs() const
{
    std::vector<std::string> args = {"--data", data_.File("service")};
    if (cluster_) {
        args.push_back("--database");
        args.push_back(cluster_->Url());
    }
    return args;
}

CliResult ServiceFixture::Service(std::vector<std::string> args) const
{
    for (const std::string& a : StoreArgs())
        args.push_back(a);
    return RunService(args);
}

nlohmann::json ServiceFixture::Stats() const
{
    const CliResult r = Service({"stats", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    return nlohmann::json::parse(r.out);
}

void ServiceFixture::Sql(const std::string& statement) const
{
    const CliResult r = cluster_ ? RunProgram("psql", {"-q", "-v", "ON_ERROR_STOP=1", cluster_->Url(), "-c", statement})
                                 : RunProgram("sqlite3", {data_.File("service/orlinda-service.db"), statement});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
}

std::string ServiceFixture::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

CliResult ServiceFixture::Client(std::vector<std::string> args) const
{
    args.insert(args.begin(), {"--data", client_.Path()});
    return RunCli(args, CliOptions::WithEnvironment("-u ORLINDA_SERVICE_URL"));
}

} // namespace orlinda::test
