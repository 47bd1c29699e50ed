#pragma once
// The page of one of the module's three browsers: navigation rules, new windows, and
// everything a page might do to interrupt the unattended work (dialogs, error pages,
// closing its window) suppressed.
#include <QWebEnginePage>

#include <functional>

namespace orlinda {

class TContactPage : public QWebEnginePage {
    Q_OBJECT
public:
    TContactPage(QWebEngineProfile* profile, int tag, QObject* parent);

    int Tag() const { return tag_; }

    // Asked before every navigation: false cancels it.
    std::function<bool(TContactPage* page, const QUrl& url, bool isMainFrame)> BeforeNavigate;
    // Asked for a new window: the page to show it in, or null to refuse it.
    std::function<QWebEnginePage*(TContactPage* page)> NewWindow;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    int tag_;
};

} // namespace orlinda
