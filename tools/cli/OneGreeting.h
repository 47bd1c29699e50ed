#pragma once
// What the commands that send a single greeting share: a project of their own in a
// temporary folder, the greeting queued the way the greeting chooser does, the main thread
// pumped until its outcome is in, and the outcome printed.
#include "model/Greeting.h"
#include "model/ProjectWorkers.h"

#include <functional>
#include <memory>

namespace orlinda {
class TOptionsList;
}

namespace orlinda::cli {

struct TOneGreetingRun {
    // The temporary folder's name before its random part ("orlinda-send-mail").
    const char* scratchPrefix = "orlinda";
    // The workers of the project; made once the main thread is in place.
    std::function<TProjectWorkers()> workers;
    // The words printed after a final status number.
    const char* (*statusName)(int status) = nullptr;
    // After the outcome: the main thread is closed (the project ends its workers with it),
    // otherwise pumped half a second more, so that a sender can say goodbye to its peer.
    bool closeMainThread = false;
};

// Prints "status: N (words)" and "error: ..." for a failure; ExitOk when it was sent.
int SendOneGreeting(const TOneGreetingRun& run, TOptionsList& settings, std::unique_ptr<TGreeting> greeting);

} // namespace orlinda::cli
