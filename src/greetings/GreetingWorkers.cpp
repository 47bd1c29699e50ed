/*
 * Fills a project's worker factories for this layer. Each factory lambda captures the service base
 * address by value, so every thread it makes posts to the script address derived from that base.
 * The greeting client also gets the shared delivered library, which is cached per file path under
 * a static lock. The three lookup functions recover the concrete thread types from the project by
 * dynamic cast.
 */
#include "greetings/GreetingWorkers.h"

#include "greetings/FeedbackThread.h"
#include "greetings/GreetingThread.h"
#include "net/ServiceHost.h"
#include "greetings/SmtpThread.h"
#include "model/Project.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "core/Log.h"

#include <map>
#include <mutex>

namespace orlinda {

TProjectWorkers GreetingWorkers(TProjectWorkers workers, const TOptionsList* settings)
{
    // The base is read once, when this function runs, so settings changed later do not reach
    // threads made by these factories.
    const std::string base = ServiceBaseUrl(settings ? settings : &Settings());
    workers.mail = [] { return std::make_unique<TSMTPThread>(); };
    workers.feedback = [base] {
        auto thread = std::make_unique<TFeedbackThread>();
        thread->SetServiceUrl(ServiceScriptUrl(base, kContactScript));
        return thread;
    };
    workers.greetings = [base] {
        auto thread = std::make_unique<TGreetingThread>();
        thread->SetServiceUrl(ServiceScriptUrl(base, kGreetingsScript));
        thread->SetLibrary(DeliveredGreetingLibrary());
        return thread;
    };
    return workers;
}

std::shared_ptr<const TGreetingLibrary> DeliveredGreetingLibrary()
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const TGreetingLibrary>> loaded;
    // An empty data folder gives the empty key; a library is then made and cached without reading
    // any file.
    const std::string file = AppPaths().DataFolder.empty() ? std::string() : AppPaths().DataFolder + "greetings.dat";
    std::lock_guard guard(lock);
    // operator[] inserts an empty pointer for a path seen for the first time, which the test below
    // fills. A library whose read failed is cached all the same, so the file is not read again for
    // that path.
    auto& library = loaded[file];
    if (!library) {
        auto fresh = std::make_shared<TGreetingLibrary>();
        if (!file.empty() && !fresh->LoadFromFile(file))
            Log("Greeting library " + file + " could not be read");
        library = std::move(fresh);
    }
    return library;
}

TSMTPThread* MailThreadOf(TProject& project)
{
    // Taking the address of the reference and casting it yields null when the project's mail
    // worker is of another type.
    return dynamic_cast<TSMTPThread*>(&project.Mail());
}

TFeedbackThread* FeedbackThreadOf(TProject& project)
{
    return dynamic_cast<TFeedbackThread*>(&project.Feedback());
}

TGreetingThread* GreetingThreadOf(TProject& project)
{
    return dynamic_cast<TGreetingThread*>(&project.Greeter());
}

} // namespace orlinda
