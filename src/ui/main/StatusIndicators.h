#pragma once
// The status strip's three animated activity indicators (sending greetings, updates,
// feedback) with their "Прервать" menus, the animation timer that steps them, and the
// balloons that tell how each activity ended.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <string>

class QLabel;
class QStatusBar;
class QTimer;

namespace orlinda {

class TfrmMain;
class TTarvellImage;

class TStatusIndicators : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnimationTimerMs = 50;

    TStatusIndicators(TfrmMain& window, QStatusBar* strip);

    TTarvellImage* Sending() const { return sending_; }
    TTarvellImage* Updates() const { return updates_; }
    TTarvellImage* Feedback() const { return feedback_; }

    // Each greeting started: the indicator runs, and the strip tells how many are left.
    void GreetingStarted();
    void QueueDone();
    QString StatusText() const;
    void FeedbackStarted();
    void FeedbackSent();
    void FeedbackFailed(bool cancelled);
    void UpdaterStarted(bool installing);
    // filesUpdated: the installation replaced that many files.
    void UpdaterFinished(int filesUpdated);
    void UpdaterError(const std::string& errorText);

    void AnimationTimerTick();
    bool AnimationTimerActive() const;
    void Stop();

private:
    void ShowGreetingsLeft();
    void Start(TTarvellImage* indicator);
    void Hide(TTarvellImage* indicator);

    TfrmMain& window_;
    QLabel* statusText_;
    TTarvellImage* sending_;
    TTarvellImage* updates_;
    TTarvellImage* feedback_;
    QTimer* animationTimer_;
    bool updatesCanAbort_ = false;
    bool stopped_ = false;
    QElapsedTimer leftShown_;
};

} // namespace orlinda
