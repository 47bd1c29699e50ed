// The project's greeting dispatch: the senders hand back the greeting they worked on and
// take the next one of their kind. The e-mail sender takes the greetings of type 0, the
// submission worker those of types 1 to 4. Both calls run on the user-interface thread
// while the calling thread waits.
#include "model/Project.h"

#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "core/Windows1251.h"
#include "model/DateRules.h"
#include "model/GreetingQueue.h"
#include "model/SettingsKeys.h"
#include "model/SmtpPresets.h"

#include <algorithm>


namespace orlinda {

namespace {

bool IsEmailKind(const TGreeting& g)
{
    return g.FType == GreetingEmail;
}

// "[name] text", with the name in Windows-1251 like the rest of the line.
std::string ErrorLine(const std::string& name, const std::string& text)
{
    return "[" + name + "] " + text;
}

std::string NetworkName(int32_t type)
{
    return Utf16ToCp1251(type == GreetingVkontakteMessage || type == GreetingVkontakteWall ? u"Вконтакте"
                                                                                             : u"Одноклассники");
}

} // namespace

TMailSettings TProject::MailSettings() const
{
    TMailSettings m;
    m.Host = FSettings->GetValue(SettingsKey::SMTPHost);
    m.Port = FSettings->GetValue(SettingsKey::SMTPPort);
    m.User = FSettings->GetValue(SettingsKey::SMTPUser);
    m.Password = PlainPassword(FSettings->GetValue(SettingsKey::SMTPPass));
    m.Security = SmtpSecurityOf(*FSettings);
    m.SSL = m.Security == "ssl";
    m.TrustedFingerprint = FSettings->GetValue(SettingsKey::SMTPTrust);
    m.SenderName = FSettings->GetValue(SettingsKey::SMTPSenderName);
    return m;
}

void TProject::OnNextMail(TGreeting& working, TMailSettings& settings)
{
    settings = MailSettings();
    Dispatch(working, true);
}

void TProject::OnGreeting(TGreeting& working)
{
    Dispatch(working, false);
}

void TProject::RaiseEvent(const std::function<void()>& event)
{
    if (!event)
        return;
    try {
        event();
    } catch (...) {
        // The window's trouble; the queue stays as it is.
    }
}

void TProject::Dispatch(TGreeting& working, bool email)
{
    // The outcome of the greeting the thread worked on.
    const bool finishedOne = !working.FName.empty();
    if (finishedOne) {
        if (TGreeting* queued = greetings_->FindByName(working.FName)) {
            // The working copy brings status, error text and the rest; the queued record
            // keeps its own place in the list.
            TNamedObjectList* owner = queued->FOwner;
            const int32_t id = queued->FID;
            queued->Assign(&working);
            queued->FOwner = owner;
            queued->FID = id;

            bool kept = false;
            if (OnGreetingFinished && (queued->FStatus == GreetingSent || IsFailed(*queued))) {
                try {
                    kept = OnGreetingFinished(*queued);
                } catch (...) {
                    // The outcome's keeper failed; the queue keeps the greeting as it came.
                }
            }

            if (queued->FStatus == GreetingSent) {
                FGreeter->RecordUsage(queued->FIdentityCRC, queued->FHolidayID, queued->FWishID, YearOf(queued->FDate));
                greetings_->Remove(queued);
            } else if (IsFailed(*queued)) {
                // A greeting that failed stays queued with its reason until it is sent again
                // or the user lets it go.
                if (email) {
                    FLastErrorChannel = 0;
                    FErrors.push_back(queued->FErrorStr);
                    // A refused certificate: kept, so the mail settings can offer to trust it.
                    const std::string mark = kRefusedFingerprintMark;
                    if (const size_t at = queued->FErrorStr.find(mark); at != std::string::npos) {
                        const size_t start = at + mark.size();
                        const size_t end = queued->FErrorStr.find(')', start);
                        if (end != std::string::npos)
                            FSettings->SetValue(SettingsKey::SMTPRefusedCert,
                                                queued->FErrorStr.substr(start, end - start));
                    }
                } else if (queued->FStatus == GreetingFailedFatally) {
                    FLastErrorChannel = 1;
                    // The channel is down: its other waiting greetings fail with the same reason
                    // (kept, not dropped).
                    for (int i = 0; i < greetings_->Count(); ++i) {
                        TGreeting* g = greetings_->Get(i);
                        if (g != queued && g->FType == queued->FType && g->FStatus == GreetingWaiting) {
                            g->FStatus = GreetingFailed;
                            g->FErrorStr = queued->FErrorStr;
                            greetings_->Notify(g, TNamedObjectEvent::Changed);
                        }
                    }
                    FErrors.push_back(ErrorLine(NetworkName(queued->FType), queued->FErrorStr));
                } else {
                    FLastErrorChannel = 1;
                    FErrors.push_back(ErrorLine(queued->FRecipient, queued->FErrorStr));
                }
                if (kept)
                    greetings_->Remove(queued);
                else
                    greetings_->Notify(queued, TNamedObjectEvent::Changed);
            } else {
                greetings_->Remove(queued);
            }
        }
    }

    // The next greeting of this kind; greetings of the other kind are counted on the way.
    int others = 0;
    TGreeting* next = nullptr;
    for (int i = 0; i < greetings_->Count(); ++i) {
        TGreeting* g = greetings_->Get(i);
        if (IsEmailKind(*g) != email) {
            if (IsPending(*g))
                ++others;
        } else if (g->FStatus == GreetingWaiting) {
            next = g;
            break;
        }
    }
    if (next) {
        working.Assign(next);
        // The thread's copy stands alone: it must not reach the list or its view.
        working.FOwner = nullptr;
        next->FStatus = GreetingSending;
        greetings_->Notify(next, TNamedObjectEvent::Changed);
        // On disk before it goes (with the outcome of the one before): a greeting whose
        // sending is not on disk would go again after a crash.
        SaveQueue();
        RaiseEvent(OnGreetingStarted);
    } else {
        // Said when the last one is done, not at each look of an idle thread (the window
        // repaints its lists for it).
        if (others == 0 && finishedOne)
            RaiseEvent(OnQueueDone);
        working.FName.clear();
        SaveQueue();
    }
}

} // namespace orlinda
