#pragma once
// The submission worker: the main program's side of posting greetings on the social
// networks. It takes one queued greeting at a time from the project, makes sure exactly
// one copy of the submission module runs, hands it the greeting and the current settings
// as a command record over the channel, watches the replies and the time-outs, and hands
// the outcome back.
//
// The command record holds every settings key, then "Terminate" and "CommandTick", then
// the greeting's fields; it is re-sent only when its text changes. The module rewrites its
// reply (which echoes "CommandTick") every half second, so the replies double as its
// heartbeat. After 30 minutes without a job the record asks the module to quit and the
// module is killed 10 seconds later.
#include "core/CriticalSection.h"
#include "core/OptionsList.h"
#include "model/Greeting.h"
#include "model/ProjectWorkers.h"
#include "platform/Processes.h"
#include "submission/channel/MMFThread.h"
#include "submission/channel/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orlinda {

// The failure texts of the worker (Windows-1251 in the greeting's error text).
namespace WorkerText {
inline constexpr char16_t Aborted[] = u"Операция прервана пользователем";
inline constexpr char16_t TimedOut[] = u"Превышен интервал ожидания";
inline constexpr char16_t NotAnswering[] = u"Модуль отправки сообщений не отвечает";
inline constexpr char16_t CannotStart[] = u"Не удалось загрузить модуль отправки сообщений";
inline constexpr char16_t AnotherSender[] =
    u"Другая копия Орлинды сейчас отправляет поздравления в социальные сети; повторите позже";
} // namespace WorkerText

// The worker's time-outs in ms; tests shorten them.
struct TWorkerTimeouts {
    int Overall = 120000;         // one greeting, start to outcome
    int Reply = 10000;            // silence of a module the worker started
    int IdleTerminate = 1800000;  // without a job before "Terminate" goes out
    int TerminateKill = 10000;    // after "Terminate" before the module is killed
    int IdleInterval = 1000;      // pause between passes without a job
    int BusyInterval = 250;       // pause between checks during a job
    int ChannelWait = 600000;     // for another sender to let the channel go
};

class TWorkerThread : public SubmissionWorker, public TThread {
public:
    static constexpr int OverallTimeout = 120000;
    static constexpr int IdleInterval = 1000;
    static constexpr int BusyInterval = 250;

    // modulePath: the module's executable; empty: "OrlindaContact" in the program's folder.
    // skinsFolder: for the module's command line; empty: the program's skins folder.
    explicit TWorkerThread(std::string modulePath = {}, std::string skinsFolder = {});
    ~TWorkerThread() override;

    // --- SubmissionWorker ------------------------------------------------------------
    void SetOnGreeting(GreetingHandler handler) override { onGreeting_ = std::move(handler); }
    void GreetingsChanged() override
    {
        queueChanged_.store(true);
        Wake();
    }
    // Replaces the settings copy with the whole settings text; it reaches the module with
    // the next record.
    void SetSettings(const std::string& settingsText) override;
    void Abort() override { abortRequested_.store(true); }
    // Starts the channel thread, then the worker.
    void Start() override;
    // Ends the worker (which ends the module) and the channel thread, and waits for both.
    void Stop() override;

    void SetTimeouts(const TWorkerTimeouts& timeouts) { timeouts_ = timeouts; }
    // While another program of the user sends (it owns the channel): wait for it (the
    // desktop program; true by default) or fail the greeting at once with AnotherSender
    // (orlinda-cli).
    void SetWaitForChannel(bool wait) { waitForChannel_ = wait; }
    const std::string& ModulePath() const { return modulePath_; }
    // The module this worker started, 0 when none.
    uint32_t ModuleProcessId() const { return moduleProcessId_.load(); }
    TMMFThread& Channel() { return *channel_; }

    // The module's command line for these settings.
    static std::string ModuleCommandLine(const TOptionsList& settings, uint32_t hostPid, const std::string& skinsFolder);
    // "OrlindaContact" in the folder of the running program.
    static std::string DefaultModulePath();

protected:
    void Execute() override;

private:
    struct TIdleState {
        bool idle = false;
        uint32_t idleSince = 0;
        bool terminateSent = false;
        uint32_t terminateSentAt = 0;
    };

    void Pass(TIdleState& idle);
    void RunJob();
    void FailGreeting(const std::string& message, bool fatal);
    // The channel's own block, taken for a job (waiting for another sender when asked
    // to); false when the greeting was failed instead.
    bool TakeChannel(uint32_t jobStart);
    // The module this worker started, started when it is not running.
    bool EnsureModule();
    // Ends the module this worker started (never another's) and lets the channel go.
    void KillModules();
    void ApplySettings();
    void SendCommands();
    void OnReply(TMemoryStream& payload);
    static std::string Cp1251(const char16_t* text);

    std::string modulePath_;
    std::string skinsFolder_;
    TWorkerTimeouts timeouts_;
    GreetingHandler onGreeting_;

    TGreeting greeting_;
    TOptionsList settings_;
    TOptionsList outgoing_;
    TOptionsList incoming_;
    bool settingsChanged_ = false;
    // Set when the project's queue of greetings changed; the idle pass asks only then.
    std::atomic<bool> queueChanged_{true};
    std::atomic<bool> abortRequested_{false};
    bool waitForChannel_ = true;
    std::atomic<uint32_t> moduleProcessId_{0};
    std::atomic<uint32_t> lastReceiveTick_{0};
    TCriticalSection lock_{"WorkerThread"};
    std::unique_ptr<TMMFThread> channel_;
};

// The project's submission worker factory with the real worker: it starts with the text of
// settings (null: the program's Settings(); not owned, read when the worker is made) and
// runs modulePath (empty: the default).
TProjectWorkers SubmissionWorkers(TProjectWorkers workers, const TOptionsList* settings = nullptr,
                                  std::string modulePath = {}, bool waitForChannel = true);

} // namespace orlinda
