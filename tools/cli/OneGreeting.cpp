#include "OneGreeting.h"

#include "Cli.h"

#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "core/Windows1251.h"
#include "model/GreetingQueue.h"
#include "model/Project.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace orlinda::cli {

namespace {

// A folder of its own for the project's files, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

int SendOneGreeting(const TOneGreetingRun& run, TOptionsList& settings, std::unique_ptr<TGreeting> greeting)
{
    ScratchFolder scratch(run.scratchPrefix);
    TQueuedMainThread mainThread;
    SetMainThread(&mainThread);
    int status = -1;
    std::string error;
    bool done = false;
    {
        TProject project(TProjectFiles::InFolder(scratch.Path()), run.workers(), &settings);
        project.Greetings().Subscribe(&status, [&](void*, TNamedObject* item, TNamedObjectEvent event) {
            // The outcome is in once the project removes a greeting that went out, or keeps
            // one that failed.
            auto* changed = dynamic_cast<TGreeting*>(item);
            const bool failed = event == TNamedObjectEvent::Changed && changed && IsFailed(*changed);
            if (event == TNamedObjectEvent::Removing || event == TNamedObjectEvent::Removed || failed) {
                if (auto* g = dynamic_cast<TGreeting*>(item); g && !done) {
                    status = g->FStatus;
                    error = g->FErrorStr;
                    done = true;
                }
            }
            return TSubscriberResult::Continue;
        });
        project.Greetings().Add(std::move(greeting));

        while (!done)
            mainThread.PumpFor(std::chrono::milliseconds(100));
        if (run.closeMainThread)
            mainThread.Close();
        else
            mainThread.PumpFor(std::chrono::milliseconds(500));
    }
    SetMainThread(nullptr);

    std::string out = "status: " + std::to_string(status) + " (" + run.statusName(status) + ")\n";
    if (!error.empty())
        out += "error: " + Cp1251ToUtf8(error) + "\n";
    WriteOut(out);
    return status == GreetingSent ? ExitOk : ExitFailure;
}

} // namespace orlinda::cli
