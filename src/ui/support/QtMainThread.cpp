/*
 * Runs a function on the object's thread and blocks the calling thread until the function has
 * finished or Close is called. A call made from that thread runs at once. A call from any other
 * thread posts a queued lambda and waits on finished_ under mutex_. An exception recorded in the
 * job is rethrown in the caller.
 */
#include "ui/support/QtMainThread.h"

#include <QMetaObject>
#include <QThread>

#include <exception>
#include <memory>

namespace orlinda {

TQtMainThread::TQtMainThread() = default;

TQtMainThread::~TQtMainThread()
{
    Close();
}

void TQtMainThread::invoke(std::function<void()> call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    auto job = std::make_shared<TMainThreadJob>();
    job->call = std::move(call);
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, job] {
            {
                std::lock_guard lock(mutex_);
                if (closed_)
                    return;
            }
            job->Run(mutex_, finished_);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return job->done || closed_; });
    // After Close the wait can end with the job not done, and then no error is rethrown.
    if (job->done && job->error)
        std::rethrow_exception(job->error);
}

void TQtMainThread::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    finished_.notify_all();
}

bool TQtMainThread::Closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace orlinda
