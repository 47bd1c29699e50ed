#include "ui/main/StatusIndicators.h"

#include "core/ExceptionTrace.h"
#include "core/Log.h"
#include "model/GreetingQueue.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/MainWindow.h"
#include "ui/shell/Skins.h"
#include "ui/shell/TrayIcon.h"
#include "ui/lists/ImageIndex.h"
#include "ui/support/Text.h"
#include "ui/widgets/TarvellImage.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include <functional>

namespace orlinda {

namespace {
namespace text {
const QString Information = QStringLiteral("Информация");
const QString Error = QStringLiteral("Ошибка");
const QString Abort = QStringLiteral("Прервать");
const QString SendingHint = QStringLiteral("Отсылка поздравлений");
const QString SendingLeft = QStringLiteral("Отсылка поздравлений: осталось %1");
const QString UpdatesHint = QStringLiteral("Проверка и закачка обновлений");
const QString InstallHint = QStringLiteral("Установка скачанных обновлений");
const QString FeedbackHint = QStringLiteral(
    "Отправка Ваших сообщений разработчикам.\r\nКликните правой кнопкой мыши для выбора дополнительных опций");
const QString SendingDone = QStringLiteral("Отсылка поздравлений завершена");
const QString SendingFailed = QStringLiteral(
    "Не удалось отправить некоторые поздравления: \r\n\r\n%1\r\n\r\nОни сохранены и уйдут снова после "
    "исправления настроек или по кнопке «Повторить». Нажмите сюда, чтобы проверить настройки");
const QString Updated = QStringLiteral("Компоненты программы успешно обновлены");
const QString FeedbackSent = QStringLiteral("Отправка сообщения успешно завершена");
const QString FeedbackFailed =
    QStringLiteral("Не удалось отправить сообщение.\r\nКликните сюда, чтобы проверить настройки соединения");
} // namespace text

void SetHint(TTarvellImage* image, const QString& hint)
{
    const QString shown = PlatformText(hint);
    image->setToolTip(shown);
    image->setAccessibleName(shown);
}

} // namespace

TStatusIndicators::TStatusIndicators(TfrmMain& window, QStatusBar* strip) : QObject(&window), window_(window)
{
    strip->setObjectName(QStringLiteral("StatusStrip"));
    statusText_ = new QLabel(strip);
    strip->addWidget(statusText_, 1);
    TImageList* anim = &TImageLists::Instance().Anim;
    auto make = [&](int first, int last, int time, const QString& delays, const QString& hint) {
        auto* image = new TTarvellImage(strip);
        image->SetImages(anim);
        image->SetAnimationFirstFrame(first);
        image->SetAnimationLastFrame(last);
        image->SetAnimationTime(time);
        image->SetFrameDelays(delays);
        SetHint(image, hint);
        image->setContextMenuPolicy(Qt::CustomContextMenu);
        image->hide();
        strip->addPermanentWidget(image);
        return image;
    };
    sending_ = make(img::AnimSendingFirst, img::AnimSendingLast, 1000, {}, text::SendingHint);
    updates_ = make(img::AnimUpdatesFirst, img::AnimUpdatesLast, 1000, {}, text::UpdatesHint);
    feedback_ = make(img::AnimFeedbackFirst, img::AnimFeedbackLast, 2000, QString::fromLatin1(img::AnimFeedbackDelays),
                     text::FeedbackHint);
    auto abortMenu = [this](TTarvellImage* image, std::function<bool()> enabled, std::function<void()> abort) {
        connect(image, &QWidget::customContextMenuRequested, this, [this, image, enabled, abort](const QPoint& pos) {
            if (enabled && !enabled())
                return;
            QMenu menu(&window_);
            QAction* a = menu.addAction(TImageLists::Instance().Main.Icon(img::Stop), text::Abort);
            if (menu.exec(image->mapToGlobal(pos)) == a)
                abort();
        });
    };
    abortMenu(sending_, {}, [this] {
        // Empty the queue and stop the senders.
        try {
            window_.Project().Greetings().Clear();
            window_.Project().Submission().Abort();
            if (window_.Hooks().abortMail)
                window_.Hooks().abortMail();
        } catch (...) {
        }
    });
    abortMenu(updates_, [this] { return updatesCanAbort_; }, [this] {
        if (window_.Hooks().abortUpdater)
            window_.Hooks().abortUpdater();
    });
    abortMenu(feedback_, {}, [this] {
        if (window_.Hooks().cancelFeedback)
            window_.Hooks().cancelFeedback();
    });

    animationTimer_ = new QTimer(this);
    animationTimer_->setInterval(kAnimationTimerMs);
    connect(animationTimer_, &QTimer::timeout, this, &TStatusIndicators::AnimationTimerTick);
}

void TStatusIndicators::Stop()
{
    stopped_ = true;
    animationTimer_->stop();
}

void TStatusIndicators::AnimationTimerTick()
{
    animationTimer_->stop();
    bool any = false;
    for (TTarvellImage* image : {sending_, updates_, feedback_}) {
        if (image->AnimationEnabled()) {
            image->Step();
            any = true;
        }
    }
    // An idle program does not wake up 20 times a second.
    if (any && !stopped_)
        animationTimer_->start();
}

bool TStatusIndicators::AnimationTimerActive() const
{
    return animationTimer_->isActive();
}

QString TStatusIndicators::StatusText() const
{
    return statusText_->text();
}

void TStatusIndicators::Start(TTarvellImage* indicator)
{
    indicator->show();
    indicator->SetAnimationEnabled(true);
    if (!animationTimer_->isActive() && !stopped_)
        animationTimer_->start();
}

void TStatusIndicators::Hide(TTarvellImage* indicator)
{
    indicator->SetAnimationEnabled(false);
    indicator->hide();
}

void TStatusIndicators::GreetingStarted()
{
    ShowGreetingsLeft();
    if (sending_->isVisibleTo(&window_) || sending_->AnimationEnabled())
        return;
    window_.Project().FErrors.clear();
    Start(sending_);
}

void TStatusIndicators::ShowGreetingsLeft()
{
    // A hundred greetings in a row: the line changes a few times a second, not at each one.
    if (leftShown_.isValid() && leftShown_.elapsed() < 250)
        return;
    leftShown_.start();
    int left = 0;
    const TGreetingList& queue = window_.Project().Greetings();
    for (int i = 0; i < queue.Count(); ++i)
        left += IsPending(*queue.Get(i));
    statusText_->setText(text::SendingLeft.arg(left));
}

void TStatusIndicators::QueueDone()
{
    if (!sending_->AnimationEnabled())
        return;
    Hide(sending_);
    statusText_->clear();
    leftShown_.invalidate();
    TProject& project = window_.Project();
    if (project.FErrors.empty()) {
        window_.ShowBalloon(text::Information, text::SendingDone, QSystemTrayIcon::Information, 10, BalloonNothing);
        return;
    }
    QStringList lines;
    for (const std::string& e : project.FErrors)
        lines << FromCp1251(e);
    const QString failures = lines.join(QStringLiteral("\r\n")).trimmed();
    const int target = project.FLastErrorChannel == 0 ? BalloonMailSettings : BalloonSocialSettings;
    window_.ShowBalloon(text::Error, text::SendingFailed.arg(failures), QSystemTrayIcon::Warning, 20, target);
}

void TStatusIndicators::FeedbackStarted()
{
    Start(feedback_);
}

void TStatusIndicators::FeedbackSent()
{
    window_.ShowBalloon(text::Information, text::FeedbackSent, QSystemTrayIcon::Information, 10, BalloonNothing);
    Hide(feedback_);
}

void TStatusIndicators::FeedbackFailed(bool cancelled)
{
    if (!cancelled)
        window_.ShowBalloon(text::Error, text::FeedbackFailed, QSystemTrayIcon::Critical, 10, BalloonGeneralSettings);
    Hide(feedback_);
}

void TStatusIndicators::UpdaterStarted(bool installing)
{
    updatesCanAbort_ = !installing;
    updates_->SetAnimationEnabled(false);
    if (installing) {
        updates_->SetAnimationFirstFrame(img::AnimInstallFirst);
        updates_->SetAnimationLastFrame(img::AnimInstallLast);
        SetHint(updates_, text::InstallHint);
    } else {
        updates_->SetAnimationFirstFrame(img::AnimUpdatesFirst);
        updates_->SetAnimationLastFrame(img::AnimUpdatesLast);
        SetHint(updates_, text::UpdatesHint);
    }
    Start(updates_);
}

void TStatusIndicators::UpdaterFinished(int filesUpdated)
{
    if (filesUpdated > 0) {
        window_.ShowBalloon(text::Information, text::Updated, QSystemTrayIcon::Information, 10, BalloonNothing);
        // The skins folder may hold new skins; the current one stays.
        TSkinManager::Instance().SetSkinsFolder(QString::fromStdString(AppPaths().SkinsFolder));
        if (window_.Hooks().reloadSkinList)
            window_.Hooks().reloadSkinList();
    }
    Hide(updates_);
}

void TStatusIndicators::UpdaterError(const std::string& errorText)
{
    Log("AutoUpdater: " + errorText + " [" + CallStackText() + "]");
    Hide(updates_);
}

} // namespace orlinda
