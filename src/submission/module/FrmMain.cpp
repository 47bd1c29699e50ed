#include "submission/module/FrmMain.h"

#include "core/Scramble.h"
#include "core/Utf8.h"
#include "core/Windows1251.h"
#include "platform/Folders.h"
#include "submission/module/ContactPage.h"
#include "submission/module/ContactTexts.h"
#include "submission/module/HostCheck.h"
#include "submission/module/OdnoklassnikiSubmit.h"
#include "submission/module/OutcomeSink.h"
#include "submission/module/ProgressAnimation.h"
#include "submission/module/SiteRoots.h"
#include "submission/module/SkinColours.h"
#include "submission/module/VkontakteSubmit.h"

#include <QApplication>
#include <QAuthenticator>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkProxy>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <exception>

namespace orlinda {

namespace {

QString FromCp1251(const std::string& text)
{
    return QString::fromStdU16String(Cp1251ToUtf16(text));
}

} // namespace

TfrmMain::TfrmMain(const TOptionsList& moduleOptions, IOutcomeSink* sink, bool checkHost, QWidget* parent)
    : QMainWindow(parent),
      moduleOptions_(moduleOptions),
      sink_(sink),
      checkHost_(checkHost),
      ops_([this] { return Closing; })
{
    setWindowTitle(QString::fromUtf8(contact_texts::Caption));
    setMinimumSize(640, 460);
    resize(930, 640);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // One profile on disk for the three browsers: a user who signed in once stays signed in.
    const std::string storage = WithTrailingSlash(XdgDataHome()) + "Tarvell/Orlinda/Contact";
    CreateFolderWithParents(storage);
    profile_ = new QWebEngineProfile(QStringLiteral("OrlindaContact"), this);
    profile_->setPersistentStoragePath(QString::fromStdString(storage));
    profile_->setCachePath(QString::fromStdString(storage + "/cache"));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* info = new QLabel(QString::fromUtf8(contact_texts::Information), central);
    info->setWordWrap(true);
    info->setObjectName(QStringLiteral("InfoPanel"));
    info->setFrameShape(QFrame::StyledPanel);
    info->setMargin(8);
    info->setAccessibleName(info->text());
    layout->addWidget(info);

    pageControl_ = new QTabWidget(central);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    pageControl_->tabBar()->hide();
    const char* sheets[3] = {"tsVkontakte", "tsOdnoklassniki", "tsOdnoklassnikiMessage"};
    const char* names[3] = {"BrowserVk", "BrowserOd", "BrowserOm"};
    for (int i = 0; i < 3; ++i) {
        auto* view = new QWebEngineView(pageControl_);
        view->setObjectName(QString::fromLatin1(names[i]));
        view->setContextMenuPolicy(Qt::NoContextMenu);
        auto* page = new TContactPage(profile_, i, view);
        WirePage(page);
        view->setPage(page);
        browsers_[i] = view;
        pageControl_->addTab(view, QString::fromLatin1(sheets[i]));
    }
    layout->addWidget(pageControl_, 1);
    setCentralWidget(central);

    animation_ = new TProgressAnimation();
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("bimProgress"));
    progress_->setPixmap(animation_->Frame(0));
    statusBar()->addWidget(progress_);
    statusBar()->setSizeGripEnabled(true);

    ApplySkin(QString::fromStdString(moduleOptions_.GetValue("Skin")));

    timerSubmit_.setInterval(1000);
    connect(&timerSubmit_, &QTimer::timeout, this, &TfrmMain::OnTimerSubmit);
    timerHostAlive_.setInterval(1000);
    connect(&timerHostAlive_, &QTimer::timeout, this, &TfrmMain::OnTimerHostAlive);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { progress_->setPixmap(animation_->Next()); });
    timerSubmit_.start();
    timerHostAlive_.start();
    timer_.start();

    pageControl_->setCurrentIndex(0);
    for (auto* view : browsers_)
        view->setUrl(QUrl(QStringLiteral("about:blank")));
}

TfrmMain::~TfrmMain()
{
    Closing = true;
    timerSubmit_.stop();
    timerHostAlive_.stop();
    timer_.stop();
    // The browsers and their pages (a replaced composer page included) go before the
    // profile they use.
    browsers_ = {};
    delete takeCentralWidget();
    delete animation_;
}

void TfrmMain::WirePage(TContactPage* page)
{
    page->BeforeNavigate = [this](TContactPage* p, const QUrl& url, bool isMainFrame) {
        return BeforeNavigate(p, url, isMainFrame);
    };
    if (page->Tag() == 1)
        page->NewWindow = [this](TContactPage* opener) { return OpenComposerWindow(opener); };
    const int tag = page->Tag();
    connect(page, &QWebEnginePage::loadFinished, this, [this, page, tag](bool) {
        // Only the browser's current top-level document counts.
        if (browsers_[tag] && browsers_[tag]->page() == page)
            PageBusy[tag] = false;
    });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* auth, const QString&) {
                auth->setUser(proxyUser_);
                auth->setPassword(proxyPass_);
            });
}

bool TfrmMain::BeforeNavigate(TContactPage* page, const QUrl& url, bool isMainFrame)
{
    const QString address = url.toString().toLower();
    if (AllowLogoutOnce) {
        AllowLogoutOnce = false;
    } else if (address.contains(QLatin1String("login.php?op=logout"))) {
        return false;
    }
    if (address.contains(QLatin1String("st.cmd=logoff&")))
        return false;
    // A frame's navigation never completes the top-level document, so only top-level
    // navigations mark the browser busy.
    if (TrackNavigation && isMainFrame && (page->Tag() == 1 || page->Tag() == 2))
        PageBusy[page->Tag()] = true;
    return true;
}

QWebEnginePage* TfrmMain::OpenComposerWindow(TContactPage*)
{
    if (Closing)
        return nullptr;
    QWebEngineView* view = browsers_[2];
    QWebEnginePage* old = view->page();
    auto* page = new TContactPage(profile_, 2, view);
    WirePage(page);
    view->setPage(page);
    if (old)
        old->deleteLater();
    return page;
}

QWebEnginePage* TfrmMain::Page(int index) const
{
    return browsers_[index]->page();
}

QString TfrmMain::CurrentAddress(int index) const
{
    return browsers_[index]->url().toString();
}

void TfrmMain::ShowSheet(int index)
{
    pageControl_->setCurrentIndex(index);
}

void TfrmMain::Navigate(int index, const QString& address)
{
    PageBusy[index] = true;
    browsers_[index]->setUrl(QUrl(address));
}

void TfrmMain::Fail(const QString& message, bool fatal)
{
    if (sink_)
        sink_->Failed(Utf8EncodeWide(message.toStdU16String()), fatal, LastCommandTick);
}

void TfrmMain::Done()
{
    if (sink_)
        sink_->Done(LastCommandTick);
}

bool TfrmMain::WaitForPage(int index, int timeoutMs)
{
    if (index < 0 || index > 2)
        return true;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QThread::msleep(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (Closing)
            return false;
        if (timer.elapsed() > timeoutMs) {
            PageBusy[index] = false;
            Fail(QString::fromUtf8(contact_texts::PageNotLoaded), false);
            return false;
        }
        if (!PageBusy[index])
            return true;
    }
}

bool TfrmMain::PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QThread::msleep(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (Closing)
            return false;
    }
    return !Closing;
}

void TfrmMain::OnCommand(const TOptionsList& commands)
{
    Command.Assign(commands);
    if (Command.GetBool("Terminate")) {
        Shutdown();
        return;
    }
    const QString skin = QString::fromStdString(Command.GetValue("Skin"));
    if (skin != activeSkin_)
        ApplySkin(skin);
    ApplyProxy();
}

void TfrmMain::ApplyProxy()
{
    QString host, user, pass;
    int port = 80;
    if (Command.GetBool("UseProxy")) {
        host = FromCp1251(Command.GetValue("ProxyHost"));
        port = Command.GetInt("ProxyPort", 80);
        user = FromCp1251(Command.GetValue("ProxyUser"));
        pass = FromCp1251(Unscramble(Command.GetValue("ProxyPass"), kPasswordKey));
    }
    if (host == proxyHost_ && port == proxyPort_ && user == proxyUser_ && pass == proxyPass_)
        return;
    proxyHost_ = host;
    proxyPort_ = port;
    proxyUser_ = user;
    proxyPass_ = pass;
    if (host.isEmpty())
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    else
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port), user, pass));
}

void TfrmMain::ApplySkin(const QString& name)
{
    activeSkin_ = name;
    TSkinColours colours;
    if (!FindSkinColours(name, QString::fromStdString(moduleOptions_.GetValue("SkinsDir")), colours))
        FindSkinColours(QStringLiteral("Office2007 Blue (internal)"), QString(), colours);
    progress_->hide();
    QPalette pal = QApplication::palette();
    if (colours.form.isValid()) {
        pal.setColor(QPalette::Window, colours.form);
        pal.setColor(QPalette::WindowText, colours.formText);
    }
    setPalette(pal);
    animation_->Recolour(colours.base.isValid() ? colours.base : QColor(0x65, 0x91, 0xcd));
    progress_->setPixmap(animation_->Frame(0));
    progress_->show();
}

void TfrmMain::Shutdown()
{
    Closing = true;
    timerSubmit_.stop();
    timerHostAlive_.stop();
    close();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!Closing) {
        event->ignore();
        showMinimized();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmMain::OnTimerHostAlive()
{
    timerHostAlive_.stop();
    if (checkHost_ && !IsHostAlive(moduleOptions_.GetValue("HostHandle"))) {
        Shutdown();
        return;
    }
    if (!Closing)
        timerHostAlive_.start();
}

void TfrmMain::OnTimerSubmit()
{
    timerSubmit_.stop();
    if (!Closing && !running_) {
        running_ = true;
        try {
            RunCommand();
        } catch (const std::exception&) {
            running_ = false;
            Shutdown();
            return;
        }
        running_ = false;
    }
    if (!Closing)
        timerSubmit_.start();
}

void TfrmMain::RunCommand()
{
    const std::string tickText = Command.GetValue("CommandTick");
    if (tickText == std::to_string(LastCommandTick)) {
        if (ShownInteractive) {
            ShownInteractive = false;
            showMinimized();
        }
        return;
    }
    long long tick = 0;
    try {
        size_t used = 0;
        tick = std::stoll(tickText, &used);
        if (used != tickText.size())
            tick = 0;
    } catch (const std::exception&) {
        tick = 0;
    }
    LastCommandTick = static_cast<uint32_t>(tick);
    FType = Command.GetInt("FType", 0);
    if (FType == 1 || FType == 2) {
        Login = FromCp1251(Command.GetValue("VkontakteEmail"));
        Password = FromCp1251(Unscramble(Command.GetValue("Shortcut3"), kPasswordKey));
    } else if (FType == 3 || FType == 4) {
        Login = FromCp1251(Command.GetValue("OdnoklassnikiLogin"));
        Password = FromCp1251(Unscramble(Command.GetValue("Shortcut4"), kPasswordKey));
    } else {
        Fail(QString::fromUtf8(contact_texts::UnknownMethod), false);
        return;
    }
    Subject = QString::fromStdU16String(Utf8DecodeWide(Command.GetValue("FSubject")));
    Text = QString::fromStdU16String(Utf8DecodeWide(Command.GetValue("FText")));
    Recipient = Command.GetValue("FRecipient");

    if (Command.GetBool("Interactive") && !ShownInteractive) {
        ShownInteractive = true;
        showNormal();
        raise();
        activateWindow();
    }
    if (FType == 1 || FType == 2)
        TVkontakteSubmit(*this).Run();
    else
        TOdnoklassnikiSubmit(*this).Run();
}

} // namespace orlinda
