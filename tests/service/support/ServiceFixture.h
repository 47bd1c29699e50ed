#pragma once
// A real orlinda-service on loopback for one test, on the engine of the test's parameter:
// SQLite in a fresh folder, or a throw-away PostgreSQL cluster. It holds three birthday
// texts of our own; the client's data folder points orlinda-cli at it.
#include "service/support/PostgresCluster.h"
#include "support/LoopbackPeers.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orlinda::test {

std::string ServicePath();
CliResult RunService(const std::vector<std::string>& args);

// A form posted the way the program posts to its service: the status ("200", "400", …, or
// "no answer") and the answer's body.
std::pair<std::string, std::string> PostForm(const std::string& url, const std::string& body);

// A request written as it is onto a fresh connection from 127.0.0.1: the status line's
// code ("413", …) or "no answer".
std::string RawRequest(int port, const std::string& request);

class ServiceFixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;

    // Starts the server (again) with these options besides the data's.
    void StartServer(const std::vector<std::string>& options = {"--batch", "100"});
    // Where the service keeps its data: the folder, and the cluster when there is one.
    std::vector<std::string> StoreArgs() const;
    // An operator's command on this service's data.
    CliResult Service(std::vector<std::string> args) const;
    nlohmann::json Stats() const;
    // SQL run on the store from outside the service (the sqlite3 and psql programs).
    void Sql(const std::string& statement) const;
    std::string Url(const std::string& path) const;
    std::pair<std::string, std::string> Post(const std::string& script, const std::string& body) const
    {
        return PostForm(Url(script), body);
    }
    CliResult Client(std::vector<std::string> args) const;

    std::unique_ptr<PostgresCluster> cluster_;  // made first, gone last
    TempDir data_, client_;
    int port_ = 0;
    std::unique_ptr<Process> service_;
};

// All of a test suite's cases on both engines.
#define ORLINDA_ON_BOTH_ENGINES(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values("sqlite", "postgresql"),                \
                             [](const ::testing::TestParamInfo<std::string>& info) { return info.param; })

} // namespace orlinda::test
