// The project: construction and destruction, loading and saving, the list handlers,
// settings and proxies. Bindings, the scan and the dispatch have files of their own.
#include "model/Project.h"

#include "model/GreetingQueue.h"
#include "model/ListMerge.h"
#include "model/ListPreload.h"

#include "core/Clock.h"
#include "core/AtomicFile.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "core/TypedStream.h"
#include "core/Version.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "platform/Folders.h"

#include <algorithm>
#include <sys/stat.h>

namespace orlinda {

namespace {

// Where the help pages send a reader who wants to know more: the help's own contents (the
// program links to no web site of anybody's).
constexpr char kOffsiteLink[] = "<a href=\"index.htm\">содержание справки</a>";

template <class T>
std::unique_ptr<T> Make(const std::function<std::unique_ptr<T>()>& factory, std::unique_ptr<T> (*standIn)())
{
    std::unique_ptr<T> worker = factory ? factory() : nullptr;
    return worker ? std::move(worker) : standIn();
}

bool FileSizeIs(const std::string& fileName, int64_t size)
{
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<int64_t>(st.st_size) == size;
}

} // namespace

TProjectFiles TProjectFiles::FromAppPaths()
{
    const TAppPaths& p = AppPaths();
    TProjectFiles f;
    f.UsersFile = p.UsersFile;
    f.RemindersFile = p.RemindersFile;
    f.BindingsFile = p.HolidayBindingsFile;
    f.HolidaysFile = p.HolidaysFile;
    f.LogFile = p.LogFile;
    f.HistoryFolder = p.HistoryFolder;
    f.HistoryFile = p.HistoryFile;
    f.QueueFile = p.QueueFile;
    f.ScheduleFile = WithTrailingSlash(p.UserFolder) + "schedule.dat";
    f.NameDaysFile = p.NameDaysFile;
    return f;
}

TProjectFiles TProjectFiles::InFolder(const std::string& folder)
{
    const std::string d = WithTrailingSlash(folder);
    TProjectFiles f;
    f.UsersFile = d + "users.dat";
    f.RemindersFile = d + "reminders.dat";
    f.BindingsFile = d + "holidays.tmp";
    f.HolidaysFile = d + "holidays.dat";
    f.LogFile = d + "assertions.dat";
    f.HistoryFolder = d + "history/";
    f.HistoryFile = d + "history.dat";
    f.QueueFile = d + "queue.dat";
    f.ScheduleFile = d + "schedule.dat";
    f.NameDaysFile = d + "namedays.dat";
    return f;
}

TProject::TProject(TProjectFiles files, TProjectWorkers workers, TOptionsList* settings)
    : files_(std::move(files)), FSettings(settings ? settings : &Settings())
{
    // The lists and the project's own subscribers.
    identities_ = std::make_unique<TIdentityList>();
    identities_->Subscribe(this, [this](void*, TNamedObject* item, TNamedObjectEvent e) { return IdentityEvent(item, e); });
    reminders_ = std::make_unique<TReminderList>();
    reminders_->Subscribe(this, [this](void*, TNamedObject* item, TNamedObjectEvent e) { return ReminderEvent(item, e); });
    holidays_ = std::make_unique<THolidayList>();
    bindings_ = std::make_unique<THoliminderList>();
    bindings_->Subscribe(this, [this](void*, TNamedObject* item, TNamedObjectEvent e) { return BindingEvent(item, e); });
    greetings_ = std::make_unique<TGreetingList>();
    greetings_->Subscribe(this, [this](void*, TNamedObject* item, TNamedObjectEvent e) { return GreetingEvent(item, e); });

    // The workers: each created, configured, then started.
    try {
        FMail = Make(workers.mail, &NewIdleMailSender);
        FMail->SetOnNextMail([this](TGreeting& working, TMailSettings& mail) { OnNextMail(working, mail); });
        FMail->Start();
        FWorker = Make(workers.submission, &NewIdleSubmissionWorker);
        FWorker->SetOnGreeting([this](TGreeting& working) { OnGreeting(working); });
        FWorker->Start();
        FFeedback = Make(workers.feedback, &NewIdleFeedbackSender);
        FFeedback->SetLogFile(files_.LogFile);
        FFeedback->Start();
        FGreeter = Make(workers.greetings, &NewHistoryOnlyGreetingClient);
        FGreeter->SetHistoryFolder(files_.HistoryFolder);
        FGreeter->SetPendingFile(files_.HistoryFile);
        FGreeter->Start();
    } catch (...) {
        StopWorkers();
        throw;
    }
    FUpdaterProxy = std::move(workers.updaterProxy);

    FErrors.clear();
    FDelayMenu = nullptr;

    FHelp = std::make_unique<THelpStore>();
    FHelp->FVariables.SetValue("Version", std::string(ORLINDA_VERSION) + " (Build " + std::to_string(ORLINDA_BUILD_NUMBER) + ")");
    FHelp->FVariables.SetValue("Offsite", kOffsiteLink);

    FTimerInterval = kFirstScanInterval;
    FTimerEnabled = true;

    // Every change of the settings goes to the submission worker, which hands them to the module.
    FPreviousSettingsHandler = FSettings->OnChange;
    FSettings->OnChange = [this] { SettingsChanged(); };
    FLastNameDaysForAll = NameDaysForAll();
}

const TNameDayCalendar& TProject::NameDays()
{
    if (!namedays_) {
        namedays_ = std::make_unique<TNameDayCalendar>();
        if (!files_.NameDaysFile.empty())
            namedays_->LoadFromFile(files_.NameDaysFile);
    }
    return *namedays_;
}

bool TProject::NameDaysForAll() const
{
    return FSettings->GetBool(SettingsKey::NameDaysForAll);
}

TProject::~TProject()
{
    FSettings->OnChange = FPreviousSettingsHandler;
    FTimerEnabled = false;
    FHelp.reset();
    FErrors.clear();
    StopWorkers();
    SaveQueue();
    // The queue stays on disk as it is: emptying the list on the way out is not a change.
    FQueueLoaded = false;
    greetings_.reset();
    bindings_.reset();
    holidays_.reset();
    reminders_.reset();
    identities_.reset();
}

void TProject::StopWorkers()
{
    // The greeting client, the feedback sender, the submission worker, the e-mail sender.
    auto stop = [](auto& worker) {
        if (!worker)
            return;
        try {
            worker->Stop();
        } catch (...) {
        }
        worker.reset();
    };
    stop(FGreeter);
    stop(FFeedback);
    stop(FWorker);
    stop(FMail);
}

void TProject::SettingsChanged()
{
    // New mail settings: the e-mails that failed go out again with them.
    if (FQueueLoaded) {
        const TMailSettings mail = MailSettings();
        if (!(mail == FLastMailSettings)) {
            FLastMailSettings = mail;
            // Not one whose answer was lost after it went: it may have arrived.
            RetryGreetings([](const TGreeting& g) { return g.FType == GreetingEmail && g.FStatus != GreetingUnconfirmed; });
        }
    }
    // Name days for everybody turned on or off: the coming occasions change.
    if (const bool forAll = NameDaysForAll(); forAll != FLastNameDaysForAll) {
        FLastNameDaysForAll = forAll;
        BindingsOutOfDate();
    }
    // Changes made while the text is handed over do not come back here.
    if (!FInSettingsHandler) {
        FInSettingsHandler = true;
        try {
            if (FWorker)
                FWorker->SetSettings(FSettings->Text());
        } catch (...) {
        }
        FInSettingsHandler = false;
    }
    if (FPreviousSettingsHandler)
        FPreviousSettingsHandler();
}

// --- loading and saving ----------------------------------------------------------------

bool TProject::LoadList(TNamedObjectList& list, const std::string& fileName, bool& loadingFlag)
{
    if (fileName.empty())
        return false;
    if (!IsExistingFile(fileName)) {
        // Not there: anything found there at the next save was written by someone else.
        if (list.Count() == 0) {
            FFileStamp[fileName] = std::string();
            FFileBase[fileName] = TListBase();
        }
        return false;
    }
    // Read already while the window was being made, and not changed since: taken as read.
    if (std::optional<TPreloadedList> read = TakePreloadedList(fileName);
        read && list.Count() == 0 && read->stamp == FileStamp(fileName)) {
        loadingFlag = true;
        for (auto& item : read->items)
            list.Add(std::move(item));
        loadingFlag = false;
        FFileBase[fileName] = std::move(read->base);
        FFileStamp[fileName] = read->stamp;
        return true;
    }
    const std::string stamp = FileStamp(fileName);
    std::string bytes;
    try {
        bytes = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        Log(std::string("Project: cannot read ") + fileName + ": " + e.what());
        FDamaged.NoteUnreadable(fileName);
        return false;
    }
    loadingFlag = true;
    const int before = list.Count();
    bool ok = true;
    TListBase base;
    try {
        // The records read before a damaged one stay in the list.
        ForEachStoredRecord(list, bytes, [&](std::unique_ptr<TNamedObject> item, std::string_view stored) {
            base.NoteRecord(item->FName, stored);
            list.Add(std::move(item));
        });
    } catch (const std::exception& e) {
        ok = false;
        Log("Project: " + fileName + " is damaged: " + e.what() + "; " + std::to_string(list.Count() - before)
            + " records read before the failure, the original is kept beside it at the next save");
        FDamaged.NoteDamaged(fileName, std::move(bytes));
    } catch (...) {
        ok = false;
        FDamaged.NoteDamaged(fileName, std::move(bytes));
    }
    loadingFlag = false;
    if (ok && before == 0) {
        base.NoteFile(bytes);
        FFileBase[fileName] = std::move(base);
        FFileStamp[fileName] = stamp;
    } else {
        FFileStamp.erase(fileName);
    }
    return ok;
}

void TProject::MergeChangesOnDisk(TNamedObjectList& list, const std::string& fileName)
{
    // Unchanged since it was last read or written here (or gone, or never known): nothing to take in.
    const auto known = FFileStamp.find(fileName);
    if (known == FFileStamp.end())
        return;
    const std::string now = FileStamp(fileName);
    if (now.empty() || now == known->second)
        return;
    std::string theirs;
    try {
        theirs = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        Log(std::string("Project: cannot read ") + fileName + " again before saving: " + e.what());
        return;
    }
    if (FFileBase[fileName].SameFile(theirs)) {
        FFileStamp[fileName] = now;  // touched, not changed
        return;
    }
    FMerging.insert(fileName);
    try {
        const TListMergeResult r = MergeExternalChanges(list, FFileBase[fileName], theirs);
        Log("Project: " + fileName + " was changed by another program; taken in before saving: " +
            std::to_string(r.added) + " added, " + std::to_string(r.removed) + " removed, " +
            std::to_string(r.replaced) + " changed");
    } catch (const std::exception& e) {
        // Not a list this program can read: the save goes on, and the bytes found are kept
        // beside the file first.
        Log("Project: " + fileName + " was changed by another program and cannot be read (" + e.what() +
            "); its bytes are kept beside it");
        FDamaged.NoteDamaged(fileName, std::move(theirs));
    }
    FMerging.erase(fileName);
}

bool TProject::SaveList(TNamedObjectList& list, const std::string& fileName, bool loadingFlag)
{
    // A list being loaded is not saved: it would overwrite the file being read.
    if (loadingFlag || FReadOnly || fileName.empty())
        return false;
    // A save asked for while the file's outside changes are being taken in comes after.
    if (FMerging.count(fileName))
        return true;
    MergeChangesOnDisk(list, fileName);
    try {
        TBytesWriteStream buffer;
        buffer.Reserve(list.GetStreamSize());
        TListBase written;
        list.SaveToStream(buffer, [&](const TNamedObject& item, int64_t from, int64_t to) {
            written.NoteRecord(item.FName, std::string_view(buffer.Bytes())
                                               .substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        });
        written.NoteFile(buffer.Bytes());
        // The same bytes as the file already holds: nothing to write (a rebuild reports
        // every binding changed, mostly without a change).
        auto known = FFileBase.find(fileName);
        if (known != FFileBase.end() && known->second.SameFile(written) && !FDamaged.IsDamaged(fileName)
            && FileSizeIs(fileName, buffer.Size()))
            return true;
        if (!FDamaged.BeforeSave(fileName))
            return false;
        WriteFileAtomic(fileName, buffer.Bytes());
        FFileBase[fileName] = std::move(written);
        FFileStamp[fileName] = FileStamp(fileName);
        return true;
    } catch (const std::exception& e) {
        Log(std::string("Project: cannot write ") + fileName + ": " + e.what());
        return false;
    } catch (...) {
        return false;
    }
}

bool TProject::LoadIdentities()
{
    bool ok = LoadList(*identities_, files_.UsersFile, FLoadingIdentities);
    // People keep their stored identifiers; later identifiers start above them so that
    // none is given out twice in this run.
    int32_t highest = 0;
    for (int i = 0; i < identities_->Count(); ++i)
        highest = std::max(highest, identities_->Get(i)->FID);
    int32_t last = FLastID.load();
    while (last < highest && !FLastID.compare_exchange_weak(last, highest)) {
    }
    return ok;
}

bool TProject::LoadReminders()
{
    return LoadList(*reminders_, files_.RemindersFile, FLoadingReminders);
}

bool TProject::LoadBindings()
{
    return LoadList(*bindings_, files_.BindingsFile, FLoadingBindings);
}

bool TProject::LoadHolidays()
{
    bool ok = LoadList(*holidays_, files_.HolidaysFile, FLoadingHolidays);
    ComputeHolidayDates();
    BindingsOutOfDate();
    return ok;
}

bool TProject::LoadQueue()
{
    const bool ok = LoadList(*greetings_, files_.QueueFile, FLoadingQueue);
    FQueueDamage.clear();
    if (!ok && FDamaged.IsDamaged(files_.QueueFile)) {
        // Greetings the user chose are in the part that could not be read: the user is
        // told, and the file's copy is made now so that the message can say where it is.
        std::string copy;
        if (!FReadOnly && !FDamaged.BeforeSave(files_.QueueFile, &copy))
            copy.clear();
        FQueueDamage = QueueDamageText(files_.QueueFile, copy, greetings_->Count());
    }
    FQueueLoaded = true;
    MarkInterrupted(*greetings_);
    FLastMailSettings = MailSettings();
    return ok;
}

void TProject::LoadAll()
{
    LoadIdentities();
    LoadReminders();
    LoadBindings();
    LoadHolidays();
    LoadQueue();
}

int TProject::RetryGreetings(const std::function<bool(const TGreeting&)>& which)
{
    return orlinda::RetryGreetings(*greetings_, which);
}

bool TProject::SaveIdentities()
{
    if (FAddingIdentities)
        return true;  // AddIdentities writes the file once at its end
    return SaveList(*identities_, files_.UsersFile, FLoadingIdentities);
}

bool TProject::SaveReminders()
{
    return SaveList(*reminders_, files_.RemindersFile, FLoadingReminders);
}

bool TProject::SaveBindings()
{
    if (FBindingsSaveHold > 0 && !FLoadingBindings) {
        FBindingsSavePending = true;
        return true;
    }
    return SaveList(*bindings_, files_.BindingsFile, FLoadingBindings);
}

void TProject::HoldBindingsSaves()
{
    ++FBindingsSaveHold;
}

void TProject::ReleaseBindingsSaves()
{
    if (--FBindingsSaveHold == 0 && FBindingsSavePending) {
        FBindingsSavePending = false;
        SaveBindings();
    }
}

// --- list handlers ---------------------------------------------------------------------

TSubscriberResult TProject::IdentityEvent(TNamedObject* item, TNamedObjectEvent event)
{
    // Loaded people keep their stored identifiers, and the bindings are rebuilt once afterwards.
    if (FLoadingIdentities)
        return TSubscriberResult::Continue;
    switch (event) {
    case TNamedObjectEvent::Added:
        item->FID = NextID();
        if (!FAddingIdentities)
            BindingsOutOfDate();
        break;
    case TNamedObjectEvent::Removed:
    case TNamedObjectEvent::Changed:
        if (!FAddingIdentities)
            BindingsOutOfDate();
        break;
    default:
        break;
    }
    return TSubscriberResult::Continue;
}

void TProject::BindingsOutOfDate()
{
    if (!FBindingsRequest) {
        RebuildBindings();
        return;
    }
    const bool asked = FBindingsStale;
    FBindingsStale = true;
    if (!asked)
        FBindingsRequest();
}

void TProject::FlushBindings()
{
    if (FBindingsStale)
        RebuildBindings();
}

TSubscriberResult TProject::ReminderEvent(TNamedObject* item, TNamedObjectEvent event)
{
    switch (event) {
    case TNamedObjectEvent::Added:
        item->FID = NextID();
        AdvanceNext(static_cast<TReminder&>(*item));
        break;
    case TNamedObjectEvent::Removed:
        CloseNotificationOf(item->FID);
        break;
    case TNamedObjectEvent::Changed:
        AdvanceNext(static_cast<TReminder&>(*item));
        break;
    default:
        break;
    }
    return TSubscriberResult::Continue;
}

TSubscriberResult TProject::BindingEvent(TNamedObject* item, TNamedObjectEvent event)
{
    switch (event) {
    case TNamedObjectEvent::Added:
        item->FID = NextID();
        SaveBindings();
        break;
    case TNamedObjectEvent::Removed:
        CloseNotificationOf(item->FID);
        SaveBindings();
        break;
    case TNamedObjectEvent::Changed:
        SaveBindings();
        break;
    default:
        break;
    }
    return TSubscriberResult::Continue;
}

TSubscriberResult TProject::GreetingEvent(TNamedObject* item, TNamedObjectEvent event)
{
    if (FWorker)
        FWorker->GreetingsChanged();
    if (FMail)
        FMail->GreetingsChanged();
    switch (event) {
    case TNamedObjectEvent::Added:
        item->FID = NextID();
        break;
    case TNamedObjectEvent::Removed:
        CloseNotificationOf(item->FID);
        break;
    default:
        break;
    }
    // A greeting the user chose is never lost: the queue is on disk after every change (at
    // the latest when the event loop gets to it, once for all of that pass's changes).
    const bool changes = event == TNamedObjectEvent::Added || event == TNamedObjectEvent::Removed ||
                         event == TNamedObjectEvent::Changed || event == TNamedObjectEvent::Clear;
    if (changes && FQueueLoaded) {
        FQueueSavePending = true;
        if (FQueueSaveRequest)
            FQueueSaveRequest();
        else
            SaveQueue();
    }
    return TSubscriberResult::Continue;
}

bool TProject::SaveQueue()
{
    if (!FQueueSavePending || !FQueueLoaded)
        return true;
    if (!SaveList(*greetings_, files_.QueueFile, FLoadingQueue))
        return false;
    FQueueSavePending = false;
    return true;
}

void TProject::AdvanceNext(TReminder& reminder)
{
    // A reminder just created or edited whose first moment has passed moves on to its next
    // regular occurrence. One read from the file (at start, or taken in from another
    // program) keeps its moment: a moment that passed while the program was off still
    // comes up.
    if (FLoadingReminders || FMerging.count(files_.RemindersFile))
        return;
    if (Now() >= reminder.FNext && reminder.FNext == reminder.FStart)
        reminder.FNext = NextAlarm(reminder, -1);
}

void TProject::CloseNotificationOf(int32_t id)
{
    if (FWindow)
        FWindow->CloseNotification(id);
}

// --- dialogs, proxies ------------------------------------------------------------------

void TProject::SetDialogOpen(bool open)
{
    FDialogOpen = open;
    if (OnDialogOpenChanged) {
        try {
            OnDialogOpenChanged(open);
        } catch (...) {
        }
    }
}

TProxySettings TProject::ProxySettings() const
{
    TProxySettings p;
    if (FSettings->GetBool(SettingsKey::UseProxy)) {
        p.Host = FSettings->GetValue(SettingsKey::ProxyHost);
        p.Port = FSettings->GetValue(SettingsKey::ProxyPort);
        p.User = FSettings->GetValue(SettingsKey::ProxyUser);
        p.Password = PlainPassword(FSettings->GetValue(SettingsKey::ProxyPass));
    }
    return p;
}

void TProject::ApplyProxySettings()
{
    const TProxySettings p = ProxySettings();
    if (FUpdaterProxy)
        FUpdaterProxy(p);
    FFeedback->SetProxy(p);
    FGreeter->SetProxy(p);
}

} // namespace orlinda
