#include "ui/support/CoalescedCall.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace orlinda {

namespace {
// Every live call, for FlushAll; only the user-interface thread touches it.
std::vector<TCoalescedCall*>& LiveCalls()
{
    static std::vector<TCoalescedCall*> calls;
    return calls;
}
} // namespace

TCoalescedCall::TCoalescedCall(std::function<void()> call, QObject* parent)
    : QObject(parent), call_(std::move(call)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (call_)
            call_();
    });
    LiveCalls().push_back(this);
}

TCoalescedCall::~TCoalescedCall()
{
    auto& calls = LiveCalls();
    calls.erase(std::remove(calls.begin(), calls.end(), this), calls.end());
}

void TCoalescedCall::Request()
{
    if (!timer_->isActive())
        timer_->start();
}

bool TCoalescedCall::Pending() const
{
    return timer_->isActive();
}

void TCoalescedCall::Flush()
{
    if (!timer_->isActive())
        return;
    timer_->stop();
    if (call_)
        call_();
}

void TCoalescedCall::FlushAll()
{
    // A copy: a call may make or end others.
    const std::vector<TCoalescedCall*> calls = LiveCalls();
    for (TCoalescedCall* call : calls)
        if (std::find(LiveCalls().begin(), LiveCalls().end(), call) != LiveCalls().end())
            call->Flush();
}

} // namespace orlinda
