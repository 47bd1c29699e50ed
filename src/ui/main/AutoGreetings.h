#pragma once
// The automatic greetings while the program runs: the program holds the data folder's
// writer lock, so it sends them itself. At start, at every scan and after a resume from
// suspend (the wall clock jumped between two scans) the greetings due now are handed to
// the project's send queue by the same step orlinda-cli send-due takes; the ones missed
// are told in a notice (logind's PrepareForSleep tells of a resume where there is a
// system bus), as are the ones whose sending is not confirmed. When the network comes back
// (where the system tells it) the due step runs at once. Once a day the
// greetings of tomorrow are told the day before, with the library's texts picked then
// and kept, so that every text is seen before it goes.
#include "core/DateTime.h"
#include "model/AutoSchedule.h"
#include "model/AutoSender.h"
#include "model/ScheduleStore.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>



namespace orlinda {

class THoliminder;
class TProject;

class TAutoGreetings : public QObject {
    Q_OBJECT
public:
    explicit TAutoGreetings(TProject& project, QWidget* noticeParent, QObject* parent = nullptr);
    ~TAutoGreetings() override;

    // At start: greetings left "sending" by the last run become unconfirmed (and are told),
    // then the due ones go.
    void Start();
    // A scan: a resume from suspend is noticed, the due greetings go, the day-before notice.
    void Tick();
    // The due step: hands every greeting due now to the send queue; returns what it did.
    TAutoSender::TDueRun SendDue();
    // The greetings of tomorrow, told once a day (when the setting is on); the library's
    // texts are picked now and kept. True when a notice was shown.
    bool DayBeforeNotice();

    // The schedule of the next days (and the last two), as the section lists it.
    std::vector<TAutoGreetingItem> Schedule(int days = 60) const;
    // The question before quitting; empty when nothing is due within 12 hours.
    QString QuitQuestion() const;
    double LateHours() const;

    // The user's actions on one greeting; false with the reason shown when the store
    // could not be written.
    bool SetText(const TAutoGreetingItem& item, const std::string& text);
    bool Skip(const TAutoGreetingItem& item);
    // Sends it now, whatever its time (not one already sent or unconfirmed).
    bool SendNow(const TAutoGreetingItem& item);
    bool SwitchOff(const TAutoGreetingItem& item);

    // The greetings that were not sent in time, for the chooser with the belated texts: one
    // binding per occasion and day, with its title, naming its people.
    std::vector<std::unique_ptr<THoliminder>> BelatedBindings(const std::vector<TAutoGreetingItem>& late) const;
    // "Поздравить с опозданием...": the chooser for each of those bindings in turn; the
    // number of bindings whose greetings were queued.
    int GreetBelated(const std::vector<TAutoGreetingItem>& late);
    // "Не поздравлять": each of them is marked skipped; false when a write failed.
    bool SkipLate(const std::vector<TAutoGreetingItem>& late);
    // The greeting chooser with the belated texts for a binding (its result, see
    // ChooserResult); set by the window.
    std::function<int(THoliminder& binding)> ChooseBelated;

    TScheduleStore& Store() { return store_; }
    TAutoSender& Sender() { return *sender_; }
    // The notice on show (tests), null when none.
    QMessageBox* LastNotice() const { return lastNotice_; }
    // A resume from suspend was noticed at the last tick.
    bool ResumeNoticed() const { return resumed_; }

private slots:
    // logind's PrepareForSleep on the system bus: false when the computer wakes up.
    void PrepareForSleep(bool sleeping);

public slots:
    // The network became reachable (true) or not: when it comes back, the due step runs.
    void NetworkReachable(bool online);

signals:
    // The schedule changed (a state, a text): the section refreshes.
    void changed();
    // "Посмотреть" on the day-before notice.
    void showRequested();

private:
    TScheduleOptions Options(TDateTime now, int days) const;
    QMessageBox* Notice(const QString& title, const QString& text, bool withShow);
    void LateNotice(const std::vector<TAutoGreetingItem>& late);
    void Report(const std::string& why);

    TProject& project_;
    QWidget* noticeParent_;
    TScheduleStore store_;
    std::unique_ptr<TAutoSender> sender_;
    QPointer<QMessageBox> lastNotice_;
    TDateTime lastNow_ = 0;
    uint32_t lastTick_ = 0;
    bool resumed_ = false;
    // The network was reachable when last told (true while nothing is told).
    bool online_ = true;
};

// "запланировано", "текст будет подобран", "отправлено", "не отправлено: причина",
// "отправка не подтверждена: ..." and the others for a greeting's state.
QString AutoStateCaption(const TAutoGreetingItem& item);

} // namespace orlinda
