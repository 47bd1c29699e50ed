// The greeting service's responses: any body taken as the answer to a request for
// greetings and to a usage report, then the chooser's questions on what was taken.
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "greetings/GreetingThread.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A folder of its own for the usage history, removed when the fuzzer ends.
struct ScratchFolder {
    ScratchFolder()
    {
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        path = base + "/fuzz_greeting_response_" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

const std::string& Folder()
{
    static const ScratchFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::error_code ec;
    std::filesystem::remove_all(Folder() + "/history", ec);
    std::filesystem::remove(Folder() + "/history.dat", ec);

    TGreetingThread client;  // the thread itself is never started: nothing goes out
    client.SetHistoryFolder(Folder() + "/history");
    client.SetPendingFile(Folder() + "/history.dat");
    client.RecordUsage(5, 1, 7, 2026);

    TMultiOptions recipients;
    TOptionsList* r = recipients.AddSection();
    r->FSectionName = "5";
    r->SetValue("FAge", "30");
    r->SetValue("FSex", "1");
    r->SetValue("FStyle", "1");
    r->SetValue("FTarget", "1");
    client.SetRecipients(1, &recipients);

    client.TakeResponse(body, false);
    client.TakeResponse(body, true);
    TOptionsList shown;
    for (int i = 0; i < 4; ++i)
        if (client.GetNextGreeting(5, &shown) != 0)
            break;
    (void)client.GetPrevGreeting(5, &shown);
    for (const std::string& name : client.PoolNames())
        (void)client.PoolEntryText(name);
    (void)client.GetGreetingsBody();
    (void)client.SaveUsageBody();
    // A greeting already sent is never offered again.
    if (client.History().WishUsed(7) == false)
        std::abort();
    return 0;
}
