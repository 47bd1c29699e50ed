#include "submission/module/ContactPage.h"

#include <QWebEngineSettings>

namespace orlinda {

TContactPage::TContactPage(QWebEngineProfile* profile, int tag, QObject* parent)
    : QWebEnginePage(profile, parent), tag_(tag)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    setAudioMuted(true);
    // A page's request to close its window is never granted: windowCloseRequested is
    // left without a receiver.
}

bool TContactPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (BeforeNavigate && !BeforeNavigate(this, url, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* TContactPage::createWindow(WebWindowType)
{
    return NewWindow ? NewWindow(this) : nullptr;
}

void TContactPage::javaScriptAlert(const QUrl&, const QString&) {}

bool TContactPage::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool TContactPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

void TContactPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

} // namespace orlinda
