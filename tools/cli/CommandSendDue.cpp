// orlinda-cli send-due: the automatic greetings due now go out, once, and the command ends.
#include "Cli.h"
#include "ProjectLoad.h"
#include "ScheduleJson.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "greetings/AutoTextPicker.h"
#include "greetings/GreetingWorkers.h"
#include "greetings/OwnGreetings.h"
#include "greetings/SmtpThread.h"
#include "model/AutoSender.h"
#include "model/Paths.h"
#include "model/SettingsKeys.h"
#include "platform/DataFolderLock.h"
#include "platform/Folders.h"
#include "submission/worker/WorkerThread.h"

#include <chrono>
#include <iostream>
#include <map>

namespace orlinda::cli {

namespace {

// How long the command waits for the senders' outcomes at most; a greeting still on its
// way then stays "sending" and is found unconfirmed by the next run.
constexpr auto kMostWait = std::chrono::minutes(10);

// The usage text states the default late window of 6 hours, which must match the fallback passed
// to GetInt in LateHours.
std::string Help()
{
    return "Usage: orlinda-cli send-due [--dry-run]\n\n"
           "Sends the automatic greetings that are due now, as Orlinda does while it runs,\n"
           "and ends: for a home server or a computer where nobody logs in (the package's\n"
           "systemd user timer orlinda-send-due.timer runs it every 10 minutes). A greeting\n"
           "goes while it is late by less than the window of the settings (6 hours by\n"
           "default) and its day has not ended in the recipient's time zone; a later one is\n"
           "not sent and is listed as late. A greeting whose outcome is not known (the\n"
           "connection lost after the message went) is never sent again by itself.\n\n"
           "Prints a JSON object {\"sent\", \"late\", \"failed\", \"unconfirmed\"}, each a list of\n"
           "{\"person\", \"occasion\", \"date\"}. Refuses (exit code 1) while Orlinda runs on\n"
           "the data folder: Orlinda sends them itself.\n\n"
           "Options:\n"
           "  --dry-run  tell what would be sent now; nothing is sent or written\n";
}

// Clamped to 0..24 hours: a stored 30 gives 24, -3 gives 0, and a missing key gives 6.
double LateHours(const TOptionsList& settings)
{
    const int32_t hours = settings.GetInt(SettingsKey::AutoGreetingLateHours, 6);
    return hours < 0 ? 0 : hours > 24 ? 24 : hours;
}

int Run(Context& context)
{
    const ParsedArgs parsed = ParseArgs(context.args, {}, {"--dry-run"});
    ExpectPositional(parsed, 0, "");
    const bool dryRun = parsed.Has("--dry-run");

    // A dry run takes no lock, so it can run beside a running Orlinda.
    std::unique_ptr<TDataFolderLock> lock;
    if (!dryRun)
        lock = LockForWriting(AppPaths().UserFolder);
    std::unique_ptr<TOptionsList> settings = ReadProgramSettings();

    // The main thread is installed before any worker or sender exists and removed only after the
    // block below ends, so they are all destroyed while it is still set.
    TQueuedMainThread mainThread;
    SetMainThread(&mainThread);
    Json result{{"sent", Json::array()}, {"late", Json::array()}, {"failed", Json::array()}, {"unconfirmed", Json::array()}};
    int code = ExitOk;
    {
        TProjectWorkers workers;
        workers.mail = [] { return std::make_unique<TSMTPThread>(); };
        // The mail worker factory is set first and the collection is then passed through
        // SubmissionWorkers.
        workers = SubmissionWorkers(std::move(workers), settings.get(), {}, false);
        // A dry run loads the project with empty workers and false for its first argument, so it
        // has no worker to send with.
        auto loaded = LoadProject(!dryRun, dryRun ? TProjectWorkers{} : std::move(workers), settings.get());
        if (ReportProblems(*loaded))
            throw Error("the data files did not load whole; nothing was sent");
        TProject& p = *loaded->project;
        TScheduleStore store(p.Files().ScheduleFile);
        if (!store.Load())
            std::cerr << "orlinda-cli: " << store.FileName() << ": damaged; the entries read were used\n";
        TAutoSender sender(p, store, *settings);
        TOwnGreetings own;
        own.SetFile(FolderOfPath(p.Files().HistoryFile) + "/mygreetings.dat");
        sender.SetTextPicker(LibraryTextPicker(DeliveredGreetingLibrary(), own.Texts(), p.Holidays(),
                                               p.Greeter().History()));

        // Holds only greetings queued by this run, keyed by queue name; outcomes for any other
        // entry are ignored by the callback.
        std::map<std::string, TAutoGreetingItem> going;
        // The callback refers to locals of this block by reference (going, result, code, store);
        // they stay valid as long as the sender declared in the same block.
        sender.OnOutcome = [&](const TScheduleEntry& e, bool written) {
            const auto found = going.find(TAutoSender::QueueName(e));
            if (found == going.end())
                return;
            // Any state other than Sent or Failed is listed as unconfirmed.
            const char* list = e.state == TScheduleState::Sent ? "sent"
                               : e.state == TScheduleState::Failed ? "failed"
                                                                   : "unconfirmed";
            Json j = ShortJson(found->second);
            if (!e.reason.empty())
                j["reason"] = e.reason;
            result[list].push_back(std::move(j));
            // The outcome is still listed, but the run ends with a failure code because the
            // schedule file did not record it.
            if (!written) {
                std::cerr << "orlinda-cli: the outcome of a greeting could not be written to " << store.FileName() << "\n";
                code = ExitFailure;
            }
        };

        // Interrupted sends from an earlier run are resolved before new ones are queued, and each
        // one found is listed as unconfirmed.
        if (!dryRun) {
            CreateFolderWithParents(FolderOfPath(store.FileName()));
            bool ok = false;
            std::string why;
            for (const TScheduleEntry& e : sender.ResolveInterrupted(ok, why)) {
                TAutoGreetingItem item;
                item.person = e.person;
                item.occasion = e.occasion;
                if (const TIdentity* person = p.Identities().FindByName(e.person))
                    item.name = person->FDisplayName;
                const TDateTime day = AutoOccasionDate(*p.Identities().FindByName(e.person), p.Holidays(), e.occasion, e.year);
                item.day = static_cast<int64_t>(day);
                result["unconfirmed"].push_back(ShortJson(item));
            }
            // ok is checked only after the loop, so entries already returned are listed before the
            // error is raised.
            if (!ok)
                throw Error("cannot write " + store.FileName() + ": " + why);
        }

        TScheduleOptions options;
        options.now = Now();
        // days = 0: only what is due now is considered, with nothing looked ahead.
        options.days = 0;
        options.lateHours = LateHours(*settings);
        const TAutoSender::TDueRun run = sender.QueueDue(options, dryRun);
        for (const TAutoGreetingItem& item : run.queued)
            going[TAutoSender::QueueName(item.Entry())] = item;
        for (const TAutoGreetingItem& item : run.late)
            result["late"].push_back(ShortJson(item));
        for (const TAutoGreetingItem& item : run.failed) {
            Json j = ShortJson(item);
            j["reason"] = item.reason;
            result["failed"].push_back(std::move(j));
        }
        for (const std::string& why : run.errors) {
            std::cerr << "orlinda-cli: " << why << "\n";
            code = ExitFailure;
        }
        // In a dry run the queued greetings are reported as "sent" even though none went out.
        if (dryRun) {
            for (const TAutoGreetingItem& item : run.queued)
                result["sent"].push_back(ShortJson(item));
        } else {
            // The loop pumps the main thread in 100 ms slices until nothing is in flight or
            // kMostWait has passed.
            const auto until = std::chrono::steady_clock::now() + kMostWait;
            while (sender.InFlight() > 0 && std::chrono::steady_clock::now() < until)
                mainThread.PumpFor(std::chrono::milliseconds(100));
            if (sender.InFlight() > 0) {
                std::cerr << "orlinda-cli: " << sender.InFlight()
                          << " greeting(s) got no answer in time; they are left unconfirmed\n";
                code = ExitFailure;
            }
        }
        // Closed before the workers, sender and project of this block are destroyed.
        mainThread.Close();
    }
    SetMainThread(nullptr);
    WriteOut(result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return code;
}

const CommandRegistrar registrar({"send-due", "send the automatic greetings due now, once", &Help, &Run});

} // namespace

} // namespace orlinda::cli
