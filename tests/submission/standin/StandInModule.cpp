// A stand-in for the submission module: speaks the channel like the real one and answers
// each command as ORLINDA_TEST_MODULE_MODE says. It writes what it saw into the folder
// ORLINDA_TEST_MODULE_LOG (when set): "args" (one argument a line), "record" (the last
// command record, byte for byte), "records" (every record received, separated by a line
// "----"), "cwd".
//
// Modes: done, failed, fatal, both (CommandDone and CommandFailed), silent (never replies),
// busy (replies without ever finishing), late ("done" for the first command only, a second
// after it arrived), waitconfig (finishes once the record carries
// "Marker=go"), stubborn (like busy, and ignores "Terminate").
// It quits on "Terminate" (except stubborn) and when its host process is gone.
#include "core/OptionsList.h"
#include "submission/channel/ChannelBlock.h"
#include "submission/channel/MMFThread.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

using namespace orlinda;

namespace {

// Killed with SIGTERM, the stand-in ends its loop so that its block is removed.
volatile std::sig_atomic_t stopRequested = 0;

void OnTerminate(int)
{
    stopRequested = 1;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void WriteFile(const std::string& path, const std::string& bytes, bool append = false)
{
    std::ofstream out(path, append ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTERM, OnTerminate);
    const std::string mode = Env("ORLINDA_TEST_MODULE_MODE").empty() ? "done" : Env("ORLINDA_TEST_MODULE_MODE");
    const std::string logDir = Env("ORLINDA_TEST_MODULE_LOG");
    long hostPid = 0;
    std::string args;
    for (int i = 1; i < argc; ++i) {
        args += std::string(argv[i]) + "\n";
        if (std::string(argv[i]).rfind("-H", 0) == 0)
            hostPid = std::strtol(argv[i] + 2, nullptr, 10);
    }
    if (!logDir.empty()) {
        WriteFile(logDir + "/args", args);
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            WriteFile(logDir + "/cwd", cwd);
    }

    std::mutex lock;
    std::string commandTick;
    std::string firstTick;
    auto firstAt = std::chrono::steady_clock::now();
    bool terminate = false;
    bool marker = false;
    TMMFThread channel(ChannelBlockName(kWorkerBlock), kChannelCapacity, ChannelBlockName(kHostBlock));
    channel.SetPollInterval(50);
    channel.OnReceive = [&](TMMFThread&, TMemoryStream& payload) {
        const std::string bytes = payload.DataString();
        TOptionsList record;
        record.SetText(bytes);
        std::lock_guard<std::mutex> guard(lock);
        commandTick = record.GetValue("CommandTick");
        if (firstTick.empty() && !commandTick.empty()) {
            firstTick = commandTick;
            firstAt = std::chrono::steady_clock::now();
        }
        terminate = record.GetBool("Terminate");
        marker = record.GetValue("Marker") == "go";
        if (!logDir.empty() && !bytes.empty()) {
            WriteFile(logDir + "/record", bytes);
            WriteFile(logDir + "/records", bytes + "\n----\n", true);
        }
    };
    channel.Start();

    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (stopRequested)
            break;
        if (hostPid > 0 && ::kill(static_cast<pid_t>(hostPid), 0) != 0)
            break;
        TOptionsList reply;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (terminate && mode != "stubborn")
                break;
            if (mode == "silent")
                continue;
            const bool finish =
                mode != "busy" && mode != "stubborn" && mode != "late" && (mode != "waitconfig" || marker);
            if (finish && !commandTick.empty())
                reply.SetValue("CommandTick", commandTick);
            if (mode == "done" || mode == "both" || mode == "waitconfig")
                reply.SetBool("CommandDone", true);
            if (mode == "late" && !firstTick.empty()
                && std::chrono::steady_clock::now() - firstAt > std::chrono::seconds(1)) {
                reply.SetValue("CommandTick", firstTick);
                reply.SetBool("CommandDone", true);
            }
            if (mode == "failed" || mode == "fatal" || mode == "both") {
                reply.SetBool("CommandFailed", true);
                reply.SetValue("ErrorString", "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xEF\xE0\xF0\xEE\xEB\xFC"); // "Неверный пароль"
            }
            reply.SetBool("FatalError", mode == "fatal");
        }
        reply.SetValue("Heartbeat", std::to_string(::getpid()));
        channel.Send(reply.Text());
    }
    return 0;
}
