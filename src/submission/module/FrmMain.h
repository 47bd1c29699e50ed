#pragma once
// The module's only window, "Orlinda - Контакт": an information panel, three browsers on
// sheets without tabs and the progress animation. It takes commands, runs one site
// procedure at a time inside its submit timer and reports the outcome.
#include "core/OptionsList.h"
#include "submission/module/PageOperations.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QTabWidget;
class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;

namespace orlinda {

class IOutcomeSink;
class TContactPage;
class TProgressAnimation;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // moduleOptions: "HostHandle", "SkinsDir", "Skin", "Interactive" from the command line.
    // checkHost: end the module when the host process is gone (tests of the window alone
    // turn it off).
    TfrmMain(const TOptionsList& moduleOptions, IOutcomeSink* sink, bool checkHost, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // A command record from the main program (on this thread).
    void OnCommand(const TOptionsList& commands);

    // Where outcomes go from now on.
    void SetSink(IOutcomeSink* sink) { sink_ = sink; }

    // Reports for the command taken last.
    void Fail(const QString& message, bool fatal);
    void Done();

    // Waits until the top-level page of browser index has loaded: false when the module is
    // closing or the timeout passed (then the failure is reported here).
    bool WaitForPage(int index, int timeoutMs);
    // Processes events for ms milliseconds: false when the module began to close.
    bool PumpFor(int ms);

    // Navigates browser index to the address, marking it busy first.
    void Navigate(int index, const QString& address);
    QWebEnginePage* Page(int index) const;
    QString CurrentAddress(int index) const;
    void ShowSheet(int index);

    TPageOperations& Ops() { return ops_; }
    QString ActiveSkin() const { return activeSkin_; }

    // State of the running module.
    bool Closing = false;
    bool ShownInteractive = false;
    std::array<bool, 3> PageBusy{};
    bool VkLoginTried = false;
    bool OkLoginTried = false;
    bool AllowLogoutOnce = false;
    bool TrackNavigation = false;
    uint32_t LastCommandTick = 0;
    TOptionsList Command;
    QString Login;
    QString Password;
    int FType = 0;
    std::string Recipient;  // Windows-1251, as the command carries it
    QString Subject;
    QString Text;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTimerSubmit();
    void OnTimerHostAlive();
    void RunCommand();
    void ApplySkin(const QString& name);
    void ApplyProxy();
    void Shutdown();
    void WirePage(TContactPage* page);
    bool BeforeNavigate(TContactPage* page, const QUrl& url, bool isMainFrame);
    QWebEnginePage* OpenComposerWindow(TContactPage* opener);

    TOptionsList moduleOptions_;
    IOutcomeSink* sink_;
    bool checkHost_;
    TPageOperations ops_;
    QString activeSkin_;
    QWebEngineProfile* profile_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    std::array<QWebEngineView*, 3> browsers_{};
    QLabel* progress_ = nullptr;
    TProgressAnimation* animation_ = nullptr;
    QTimer timerSubmit_;
    QTimer timerHostAlive_;
    QTimer timer_;
    QString proxyHost_, proxyUser_, proxyPass_;
    int proxyPort_ = 80;
    bool running_ = false;
};

} // namespace orlinda
