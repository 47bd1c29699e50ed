#include "submission/module/HostProvider.h"

#include "submission/channel/ChannelBlock.h"
#include "submission/channel/MMFThread.h"

#include <mutex>

namespace orlinda {

THostProvider::THostProvider(CommandHandler onCommand) : onCommand_(std::move(onCommand))
{
    channel_ = std::make_unique<TMMFThread>(ChannelBlockName(kWorkerBlock), kChannelCapacity,
                                            ChannelBlockName(kHostBlock));
    channel_->SetPollInterval(250);
    channel_->OnCycle = [](TMMFThread&) {};
    channel_->OnReceive = [this](TMMFThread&, TMemoryStream& payload) {
        TOptionsList copy;
        {
            std::lock_guard<TCriticalSection> guard(lock_);
            payload.SetPosition(0);
            commands_.LoadFromStream(payload);
            copy.Assign(commands_);
        }
        if (onCommand_)
            onCommand_(copy);
    };
    channel_->Start();
    Start();
}

THostProvider::~THostProvider()
{
    Terminate();
    WaitFor();
    channel_->Terminate();
    channel_->WaitFor();
    channel_.reset();
}

void THostProvider::Done(uint32_t tick)
{
    std::lock_guard<TCriticalSection> guard(lock_);
    reply_.SetValue("CommandTick", std::to_string(tick));
    reply_.SetBool("CommandDone", true);
    reply_.SetBool("CommandFailed", false);
}

void THostProvider::Failed(const std::string& message, bool fatal, uint32_t tick)
{
    std::lock_guard<TCriticalSection> guard(lock_);
    reply_.SetValue("CommandTick", std::to_string(tick));
    reply_.SetBool("CommandFailed", true);
    reply_.SetBool("CommandDone", false);
    reply_.SetBool("FatalError", fatal);
    reply_.SetValue("ErrorString", message);
}

std::string THostProvider::ReplyText()
{
    std::lock_guard<TCriticalSection> guard(lock_);
    return reply_.Text();
}

TOptionsList THostProvider::CommandsCopy()
{
    std::lock_guard<TCriticalSection> guard(lock_);
    return commands_;
}

void THostProvider::Execute()
{
    while (!Terminated()) {
        try {
            channel_->Send(ReplyText());
        } catch (...) {
        }
        Snooze(500);
    }
}

} // namespace orlinda
