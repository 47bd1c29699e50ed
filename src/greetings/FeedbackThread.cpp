/*
 * Sends queued feedback messages from a worker thread, one at a time, while the user-interface
 * thread adds, cancels or drops them. SendFeedback appends an entry under lock_ and wakes the
 * worker. Execute peeks at the front entry, posts it, and removes it only when the post succeeds.
 * After a failure the worker goes idle, and only the next SendFeedback makes it send again. Three
 * locks split the shared state: lock_ guards the queue and its counters, settingsLock_ guards the
 * proxy, address and handlers, and resultLock_ guards the outcome of the last post. Events reach
 * the user-interface thread through Raise.
 */
#include "greetings/FeedbackThread.h"

#include "core/Base64.h"
#include "core/Logging.h"
#include "core/TextUtils.h"
#include "core/Windows1251.h"
#include "greetings/ServicePost.h"
#include "net/ServiceHost.h"
#include "net/ResultText.h"

namespace orlinda {

TFeedbackThread::TFeedbackThread() : serviceUrl_(ServiceScriptUrl(ServiceBaseUrl(nullptr), kContactScript)) {}

TFeedbackThread::~TFeedbackThread()
{
    Stop();
    client_.Abort();
}

// Terminate comes first so the loop ends after its current step. CancelFeedback empties the queue
// and breaks a post in progress, so WaitFor need not wait for that post to finish.
void TFeedbackThread::Stop()
{
    Terminate();
    CancelFeedback();
    WaitFor();
}

void TFeedbackThread::SetLogFile(const std::string& fileName)
{
    std::lock_guard guard(settingsLock_);
    logFile_ = fileName;
}

void TFeedbackThread::SetProxy(const TProxySettings& proxy)
{
    std::lock_guard guard(settingsLock_);
    proxy_ = proxy;
}

void TFeedbackThread::SetServiceUrl(const std::string& url)
{
    std::lock_guard guard(settingsLock_);
    serviceUrl_ = url;
}

std::string TFeedbackThread::ServiceUrl() const
{
    std::lock_guard guard(settingsLock_);
    return serviceUrl_;
}

void TFeedbackThread::SetOnSendStarted(TSendEvent handler)
{
    std::lock_guard guard(settingsLock_);
    onSendStarted_ = std::move(handler);
}

void TFeedbackThread::SetOnAllSent(TSendEvent handler)
{
    std::lock_guard guard(settingsLock_);
    onAllSent_ = std::move(handler);
}

void TFeedbackThread::SetOnSendFailed(TSendFailedEvent handler)
{
    std::lock_guard guard(settingsLock_);
    onSendFailed_ = std::move(handler);
}

// The handler is copied under settingsLock_ and called outside it. A handler can then call the
// setters, which take that same non-recursive mutex, without blocking on it.
template <class Handler, class... Args>
void TFeedbackThread::Raise(const Handler TFeedbackThread::*handler, Args... args)
{
    Sync([&] {
        Handler call;
        {
            std::lock_guard guard(settingsLock_);
            call = this->*handler;
        }
        if (call)
            call(*this, args...);
    });
}

// The message, a blank line, "--" and the name are joined and converted to Windows-1251, then
// Base64- and form-encoded. For example, "Hi" from "Ann" becomes "Hi\r\n\r\n--\r\nAnn" before
// encoding. The e-mail is encoded the same way on its own.
std::string TFeedbackThread::MessageBody(const std::u16string& message, const std::u16string& name,
                                         const std::u16string& email)
{
    const std::string text = Utf16ToCp1251(message) + "\r\n\r\n" + "--" + "\r\n" + Utf16ToCp1251(name);
    return "&Action=SendComment&MessageText=" + UrlEncodeForm(Base64Encode(text)) +
           "&SenderEmail=" + UrlEncodeForm(Base64Encode(Utf16ToCp1251(email)));
}

// The DebugInfo key is always sent; only its value is left empty when nothing is attached.
std::string TFeedbackThread::DebugPart(bool attach, const std::string& debugInformation)
{
    return "&DebugInfo=" + (attach ? UrlEncodeForm(debugInformation) : std::string());
}

std::string TFeedbackThread::DebugInformation() const
{
    return LogTail(kLogKeep, kDebugLimit);
}

// Ids come from nextId_ under lock_, so each queued message is told apart even when its text
// repeats. Raising queuedCount_ lets Execute notice messages that arrived during a post. Clearing
// idle_ restarts an idle worker, which then sends the failed messages again along with this one.
void TFeedbackThread::SendFeedback(const std::u16string& message, const std::u16string& name, bool attachDebug,
                                   const std::u16string& email)
{
    Entry entry;
    entry.body = MessageBody(message, name, email);
    entry.attachDebug = attachDebug;
    {
        std::lock_guard guard(lock_);
        entry.id = nextId_++;
        queue_.push_back(std::move(entry));
        ++queuedCount_;
        idle_.store(false);
    }
    // Outside the queue's lock: the worker's wait tests the queue under its own lock.
    Wake();
}

// The queue is cleared under its lock, and the client is aborted after the lock is released.
void TFeedbackThread::CancelFeedback()
{
    {
        std::lock_guard guard(lock_);
        queue_.clear();
    }
    client_.Abort();
}

// Acts only while the worker is idle, that is, waiting after a failure with no post running. When
// the worker is busy, the queue is left as it is.
void TFeedbackThread::DropFailed()
{
    std::lock_guard guard(lock_);
    if (idle_.load())
        queue_.clear();
}

int TFeedbackThread::QueueLength() const
{
    std::lock_guard guard(lock_);
    return static_cast<int>(queue_.size());
}

int TFeedbackThread::ResultKind() const
{
    std::lock_guard guard(resultLock_);
    return resultKind_;
}

int TFeedbackThread::ResultNumber() const
{
    std::lock_guard guard(resultLock_);
    return resultNumber_;
}

std::string TFeedbackThread::Response() const
{
    std::lock_guard guard(resultLock_);
    return response_;
}

bool TFeedbackThread::Queued(uint64_t id) const
{
    std::lock_guard guard(lock_);
    for (const auto& e : queue_)
        if (e.id == id)
            return true;
    return false;
}

// The log tail is read anew at every attempt, so a resent message carries the latest log. Proxy
// and address are copied under settingsLock_ so the post itself runs without holding that lock.
void TFeedbackThread::Post(const Entry& entry)
{
    const std::string body = entry.body + DebugPart(entry.attachDebug, entry.attachDebug ? DebugInformation() : "");
    TProxySettings proxy;
    std::string url;
    {
        std::lock_guard guard(settingsLock_);
        proxy = proxy_;
        url = serviceUrl_;
    }
    client_.Reset(true);
    bool sent = false;
    // A cancel before this point has emptied the queue; one after it aborts the request.
    if (Queued(entry.id) && !Terminated()) {
        sent = PostServiceForm(client_, proxy, timeout_.load(), url, body);
    }
    std::lock_guard guard(resultLock_);
    response_ = sent ? client_.Document().DataString() : std::string();
    // The outcome is classified as follows: answered with 200 gives Success and 200; answered with
    // another code gives Http and that code; not answered with a socket error gives Socket and the
    // error; otherwise General and -1.
    if (sent && client_.ResultCode() == 200) {
        resultKind_ = orlinda::ResultKind::Success;
        resultNumber_ = 200;
    } else if (sent) {
        resultKind_ = orlinda::ResultKind::Http;
        resultNumber_ = client_.ResultCode();
    } else if (client_.Sock().LastError() != 0) {
        resultKind_ = orlinda::ResultKind::Socket;
        resultNumber_ = client_.Sock().LastError();
    } else {
        resultKind_ = orlinda::ResultKind::General;
        resultNumber_ = -1;
    }
}

void TFeedbackThread::Execute()
{
    while (!Terminated()) {
        try {
            if (idle_.load()) {
                // An idle worker waits here until SendFeedback clears the flag; Pause's predicate
                // makes a spurious wake-up loop back.
                Pause(kUntilWoken, [this] { return !idle_.load(); });
                continue;
            }
            if (QueueLength() == 0) {
                Pause(kUntilWoken, [this] { return QueueLength() > 0; });
                continue;
            }
            // Raised once for each message taken from the queue, before that message is read.
            Raise(&TFeedbackThread::onSendStarted_);
            Entry entry;
            uint64_t queuedBefore = 0;
            bool have = false;
            {
                std::lock_guard guard(lock_);
                if (!queue_.empty()) {
                    entry = queue_.front();
                    have = true;
                }
                queuedBefore = queuedCount_;
            }
            // A cancel between the length check and the lock can empty the queue; this is reported
            // as everything being sent.
            if (!have) {
                Raise(&TFeedbackThread::onAllSent_);
                continue;
            }
            Post(entry);
            if (ResultKind() == orlinda::ResultKind::Success) {
                bool empty;
                {
                    std::lock_guard guard(lock_);
                    // The front is popped only if it is still this message. A cancel during the
                    // post may have cleared the queue, and a newer message may now stand first.
                    if (!queue_.empty() && queue_.front().id == entry.id)
                        queue_.pop_front();
                    empty = queue_.empty();
                }
                if (empty)
                    Raise(&TFeedbackThread::onAllSent_);
                continue;
            }
            // These values are copied before the cancel check below may overwrite them; kind 2
            // from that check marks a cancel.
            int kind = ResultKind(), number = ResultNumber();
            std::string response = Response();
            if (!Queued(entry.id)) {
                // Cancelled by the user: reported as such, and the window stays silent.
                kind = orlinda::ResultKind::General;
                number = 2;
                std::lock_guard guard(resultLock_);
                resultKind_ = kind;
                resultNumber_ = number;
            }
            {
                // A message queued while this one was on its way is a new request to send.
                std::lock_guard guard(lock_);
                if (queuedCount_ == queuedBefore)
                    idle_.store(true);
            }
            Raise(&TFeedbackThread::onSendFailed_, kind, number, response);
        } catch (...) {
            // Any exception from a step makes the worker wait kIdleWait milliseconds and try the
            // loop again.
            Pause(kIdleWait);
        }
    }
}

} // namespace orlinda
