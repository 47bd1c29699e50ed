#pragma once
// A throw-away PostgreSQL cluster for one test: initdb into a fresh folder, started on a
// free port on 127.0.0.1 with trust authentication, stopped and removed afterwards. Uses
// Debian's server programs (/usr/lib/postgresql/N/bin); as root it runs them as "postgres".
#include <string>
#include <vector>

namespace orlinda::test {

class PostgresCluster {
public:
    // Empty when the server programs are not installed.
    static std::string ServerBin();

    // Throws std::runtime_error with the tools' output when the cluster does not start.
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // "postgresql://orlinda@127.0.0.1:PORT/postgres".
    std::string Url() const;
    // Stops the server at once and starts it again: every connection to it is lost.
    void Restart();

private:
    void Start();
    std::string Run(const std::string& tool, const std::vector<std::string>& arguments) const;
    std::string folder_;
    int port_ = 0;
};

} // namespace orlinda::test
