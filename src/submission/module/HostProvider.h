#pragma once
// The module's end of the command channel: receives the main program's command records
// and rewrites the reply record every 500 ms, changed or not, as the heartbeat the main
// program watches.
#include "core/CriticalSection.h"
#include "core/OptionsList.h"
#include "submission/channel/Thread.h"
#include "submission/module/OutcomeSink.h"

#include <functional>
#include <memory>
#include <string>

namespace orlinda {

class TMMFThread;

class THostProvider : public TThread, public IOutcomeSink {
public:
    using CommandHandler = std::function<void(const TOptionsList& commands)>;

    // Creates the channel (own block "Orlinda Worker", peer block "Orlinda Host", with the
    // channel tag when one is set; polled every 250 ms) and starts it and this thread.
    // onCommand runs on the channel thread with a copy of each new command record.
    explicit THostProvider(CommandHandler onCommand);
    ~THostProvider() override;

    void Done(uint32_t tick) override;
    void Failed(const std::string& message, bool fatal, uint32_t tick) override;

    // The reply record as it is sent.
    std::string ReplyText();
    // The last command record received.
    TOptionsList CommandsCopy();

protected:
    void Execute() override;

private:
    TCriticalSection lock_{"HostProvider"};
    TOptionsList commands_;
    TOptionsList reply_;
    CommandHandler onCommand_;
    std::unique_ptr<TMMFThread> channel_;
};

} // namespace orlinda
