// orlinda-cli submit: one social-network greeting through the submission worker and the
// submission module.
#include "Cli.h"
#include "OneGreeting.h"

#include "core/Clock.h"
#include "core/OptionsList.h"
#include "core/Unicode.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "platform/Folders.h"
#include "submission/worker/WorkerThread.h"

#include <filesystem>

namespace orlinda::cli {

namespace {

// Returns the usage text for submit; the --type numbers it lists are the only values Run accepts.
std::string Help()
{
    return "Usage: orlinda-cli submit --type N --recipient R --text T [--subject S] [--module PATH]\n\n"
           "Queues one greeting for a social network the way the greeting chooser does and\n"
           "lets Orlinda's submission worker have the submission module post it, with the\n"
           "settings of the data folder (config.dat; nothing is written). Prints the\n"
           "greeting's final status and, for a failure, the error text:\n"
           "  status: 2 (sent) | 3 (failed) | 4 (failed, channel stopped)\n"
           "  error: TEXT\n"
           "The exit code is 0 when the greeting was sent and 1 otherwise.\n\n"
           "Options:\n"
           "  --type N        1 VKontakte message, 2 VKontakte wall post,\n"
           "                  3 Odnoklassniki message, 4 Odnoklassniki forum post\n"
           "  --recipient R   the VKontakte page or the Odnoklassniki name\n"
           "  --text T        the text (UTF-8)\n"
           "  --subject S     the subject (UTF-8)\n"
           "  --module PATH   the module to run (default: OrlindaContact beside this tool)\n\n"
           "The module gets the same channel as the desktop program, unless\n"
           "ORLINDA_CHANNEL_TAG names a channel of its own.\n";
}

// Unlike send-mail, GreetingFailedFatally gets its own "channel stopped" name. There is no case
// for an unconfirmed status, so it would print "unknown".
const char* StatusName(int status)
{
    switch (status) {
    case GreetingWaiting: return "waiting";
    case GreetingSending: return "not finished";
    case GreetingSent: return "sent";
    case GreetingFailed: return "failed";
    case GreetingFailedFatally: return "failed, channel stopped";
    default: return "unknown";
    }
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {"--type", "--recipient", "--text", "--subject", "--module"});
    ExpectPositional(parsed, 0, "");
    for (const char* required : {"--type", "--recipient", "--text"})
        if (!parsed.Has(required))
            throw UsageError(std::string("option ") + required + " is required");
    const std::string typeText = parsed.Get("--type");
    // Exactly one character from '1' to '4' is accepted, so "0", "5" and "12" are all refused. Its
    // digit value becomes FType directly.
    if (typeText.size() != 1 || typeText[0] < '1' || typeText[0] > '4')
        throw UsageError("--type must be 1, 2, 3 or 4, not \"" + typeText + "\"");
    const int type = typeText[0] - '0';
    std::string modulePath = parsed.Get("--module");
    // With no --module, OrlindaContact is expected in the folder of this executable; a given path
    // is made absolute against the current directory.
    if (modulePath.empty())
        modulePath = WithTrailingSlash(FolderOfPath(ExecutablePath())) + "OrlindaContact";
    else
        modulePath = std::filesystem::absolute(modulePath).string();

    // The settings of the data folder, as the program would have them; never written back.
    TOptionsList settings;
    const std::string configFile = AppPaths().ConfigFile;
    // A missing config file is not an error; the defaults below are then all there is.
    if (IsExistingFile(configFile)) {
        try {
            settings.LoadFromFile(configFile);
        } catch (const std::exception& e) {
            // The load error is rethrown with the file's name attached.
            throw std::runtime_error("cannot read " + configFile + ": " + e.what());
        }
    }
    // Defaults are filled in whether or not the file was read.
    FillSettingsDefaults(settings);

    auto greeting = std::make_unique<TGreeting>();
    greeting->FName = "submit";
    greeting->FType = type;
    greeting->FStatus = GreetingWaiting;
    // The recipient is converted to CP1251, while the subject and text become UTF-16.
    greeting->FRecipient = Utf8ToCp1251(parsed.Get("--recipient"));
    greeting->FSubject = Utf8ToUtf16(parsed.Get("--subject"));
    greeting->FText = Utf8ToUtf16(parsed.Get("--text"));
    greeting->FDate = Now();

    TOneGreetingRun run;
    run.scratchPrefix = "orlinda-submit";
    // Another program of the user sending now: said at once instead of waiting for it.
    run.workers = [&] { return SubmissionWorkers({}, &settings, modulePath, false); };
    run.statusName = &StatusName;
    // The project ends the worker, and the worker its module.
    run.closeMainThread = true;
    return SendOneGreeting(run, settings, std::move(greeting));
}

const CommandRegistrar registrar({"submit", "post one greeting on a social network through the submission module",
                                  &Help, &Run});

} // namespace

} // namespace orlinda::cli
