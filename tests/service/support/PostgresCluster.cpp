#include "service/support/PostgresCluster.h"

#include "support/LoopbackPeers.h"
#include "support/RunCli.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace orlinda::test {

namespace fs = std::filesystem;

std::string PostgresCluster::ServerBin()
{
    std::string best;
    std::error_code error;
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const fs::path bin = version.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best)
            best = bin.string();
    }
    return best;
}

std::string PostgresCluster::Run(const std::string& tool, const std::vector<std::string>& arguments) const
{
    // The server refuses to run as root: then it runs as the "postgres" user.
    std::vector<std::string> args = arguments;
    std::string program = ServerBin() + "/" + tool;
    if (::geteuid() == 0) {
        args.insert(args.begin(), {"-u", "postgres", "--", program});
        program = "runuser";
    }
    const CliResult r = RunProgram(program, args);
    if (r.code != 0)
        throw std::runtime_error(tool + " failed:\n" + r.out + r.err);
    return r.out;
}

PostgresCluster::PostgresCluster()
{
    if (ServerBin().empty())
        throw std::runtime_error("PostgreSQL's server programs are not installed");
    char pattern[] = "/tmp/orlinda-pg-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("cannot make a folder for the cluster");
    folder_ = pattern;
    if (::geteuid() == 0)
        RunCommand("chown postgres: " + ShellQuote(folder_));
    port_ = FreePort();
    const std::string data = folder_ + "/data";
    Run("initdb", {"-D", data, "-A", "trust", "-U", "orlinda", "-E", "UTF8", "--no-locale"});
    Start();
}

void PostgresCluster::Start()
{
    Run("pg_ctl", {"-D", folder_ + "/data", "-l", folder_ + "/server.log", "-w", "-o",
                   "-p " + std::to_string(port_) + " -k " + folder_ + " -c listen_addresses=127.0.0.1 -c fsync=off",
                   "start"});
}

void PostgresCluster::Restart()
{
    Run("pg_ctl", {"-D", folder_ + "/data", "-m", "immediate", "-w", "stop"});
    Start();
}

PostgresCluster::~PostgresCluster()
{
    try {
        Run("pg_ctl", {"-D", folder_ + "/data", "-m", "immediate", "-w", "stop"});
    } catch (...) {
    }
    std::error_code error;
    fs::remove_all(folder_, error);
}

std::string PostgresCluster::Url() const
{
    return "postgresql://orlinda@127.0.0.1:" + std::to_string(port_) + "/postgres";
}

} // namespace orlinda::test
