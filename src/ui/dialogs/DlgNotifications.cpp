/*
 * Runs the program's single notification window. ShowNotification fills the caption, the HTML
 * text, up to five action buttons and the snooze menu from a notice, sizes the window for it,
 * starts the sound and starts the 50 ms timer. TimerStep then grows and fades the window in,
 * repeats the sound, and after CloseNotification fades it out until it is hidden and available
 * again. Action buttons, menu entries, the "x", Enter and Esc all lead to Click, which reports ids
 * and a code to OnAction and closes the window unless a handler answers false. The timer stops
 * once fadingIn_, fadingOut_ and soundRepeating_ are all clear.
 */
#include "ui/dialogs/DlgNotifications.h"

#include "ui/shell/Skins.h"
#include "ui/support/FocusFrame.h"
#include "ui/support/TabChain.h"
#include "ui/support/Text.h"

#include "core/Clock.h"
#include "core/TextUtils.h"
#include "core/Windows1251.h"
#include "model/NotificationTexts.h"
#include "model/Reminder.h"
#include "model/SnoozeMenu.h"
#include "ui/widgets/HtmlView.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/SoundPlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>

namespace orlinda {

namespace {

// Surrounding spaces are ignored, so " 12 " reads as 12; empty or non-numeric text gives the
// fallback.
int ToInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Design pixels for a window of kDesignHeight: the header band, the square buttons, the top of the
// button row and the left edge of the menu button at the row's right end.
constexpr int kHeaderHeight = 21;
constexpr int kButtonSize = 28;
constexpr int kButtonTop = 128;
constexpr int kMenuButtonLeft = 267;

} // namespace

TButtonSpec ParseButtonSpec(const std::u16string& spec)
{
    // For "5|3|ОК" the code is 5, the image is 3 and the hint is "ОК". Missing fields give -1 and
    // an empty hint, and anything after a third '|' is dropped, including from the hint.
    const QStringList fields = Q(spec).split(QLatin1Char('|'));
    TButtonSpec b;
    b.code = ToInt(fields.value(0), -1);
    b.image = ToInt(fields.value(1), -1);
    b.hint = fields.value(2);
    return b;
}

int FadeInStep(int opacity)
{
    // From 0 the steps are 30, 60 … 240, and 240 (above 224) jumps to 255, which takes nine ticks
    // of the timer.
    return opacity > 224 ? 255 : opacity + 30;
}

int FadeOutStep(int opacity)
{
    // From 255 the steps are 225, 195 … 45, 15, and 15 (30 or less) drops to 0.
    return opacity <= 30 ? 0 : opacity - 30;
}

int NotificationHeight(int designHeight, int opacity)
{
    // For designHeight 160 and opacity 30: 30/255×100 = 11.76 gives 12, and 160×12/100 = 19.2
    // gives 19. Opacity 0 gives 0, raised to 10, so the height is 16, never zero.
    int p = static_cast<int>(std::nearbyint(opacity / 255.0 * 100.0));
    p = std::clamp(p, 10, 100);
    return static_cast<int>(std::nearbyint(designHeight * p / 100.0));
}

void FillSnoozeMenu(QMenu& menu, const TSnoozeMenu& snooze)
{
    // Entries are taken in their list order, so a parent must come before its children. A child
    // whose parent is hidden, or not yet added, has no submenu to go into and is skipped.
    menu.clear();
    std::map<int, QMenu*> submenus;
    std::map<int, bool> isParent;
    // Any code that some entry names as its parent becomes a submenu, even when all of that code's
    // own children are hidden.
    for (const auto& e : snooze.Entries())
        if (e.parent != 0)
            isParent[e.parent] = true;
    for (const auto& e : snooze.Entries()) {
        QMenu* target = &menu;
        if (e.parent != 0) {
            auto it = submenus.find(e.parent);
            if (it == submenus.end())
                continue; // the parent is hidden: its submenu goes with it
            target = it->second;
        }
        if (!e.visible)
            continue;
        const QString caption = Q(e.caption);
        QAction* action = nullptr;
        if (isParent.count(e.code)) {
            QMenu* sub = target->addMenu(caption);
            submenus[e.code] = sub;
            action = sub->menuAction();
        } else {
            action = target->addAction(caption);
        }
        // A submenu's own action carries its code too, but the triggered handler ignores it.
        action->setData(e.code);
        if (e.separatorAfter)
            target->addSeparator();
    }
}

// A frameless tool window that stays on top and refuses the focus; with WA_ShowWithoutActivating,
// showing it does not take the focus from the window in use.
TdlgNotifications::TdlgNotifications(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("dlgNotifications"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("Tahoma"));
    setFont(font);
    resize(designWidth_, designHeight_);

    headerPanel_ = new QWidget(this);
    headerPanel_->setObjectName(QStringLiteral("NotificationHeader"));
    headerPanel_->setAutoFillBackground(true);
    headerPanel_->setGeometry(0, 0, designWidth_, kHeaderHeight);
    caption_ = new QLabel(headerPanel_);
    QFont bold = font;
    bold.setBold(true);
    caption_->setFont(bold);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption_->setGeometry(0, 0, designWidth_ - 20, kHeaderHeight);
    close_ = new QToolButton(headerPanel_);
    close_->setObjectName(QStringLiteral("btnNoticeClose"));
    close_->setText(QStringLiteral("x"));
    close_->setToolTip(QStringLiteral("Закрыть"));
    close_->setAccessibleName(QStringLiteral("Закрыть"));
    close_->setFocusPolicy(Qt::TabFocus);
    DrawKeyboardFocus(close_);
    close_->setGeometry(designWidth_ - 18, (kHeaderHeight - 16) / 2, 16, 16);
    connect(close_, &QToolButton::clicked, this, [this] { ClosePressed(); });

    group_ = new QWidget(this);
    group_->setObjectName(QStringLiteral("NotificationGroup"));
    group_->setGeometry(2, 24, 296, 101);
    body_ = new THTMLView(group_);
    body_->setGeometry(2, 2, 292, 97);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setOpenLinks(false);
    body_->setFocusPolicy(Qt::NoFocus);
    body_->document()->setDocumentMargin(5);
    body_->document()->setDefaultFont(font);
    connect(body_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { LinkClicked(url); });

    // Five buttons at x 6, 36, 66, 96 and 126, hidden until a notice gives them a spec.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btnNoticeAction%1").arg(i + 1));
        b->setGeometry(6 + 30 * i, kButtonTop, kButtonSize, kButtonSize);
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        DrawKeyboardFocus(b);
        b->hide();
        // The code is read at press time, so each new notice's codes_ apply without reconnecting.
        connect(b, &QToolButton::clicked, this, [this, i] { ActionPressed(codes_[static_cast<size_t>(i)]); });
        buttons_[static_cast<size_t>(i)] = b;
    }
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("btnNoticeMenu"));
    menuButton_->setGeometry(kMenuButtonLeft, kButtonTop, kButtonSize, kButtonSize);
    menuButton_->setIconSize(QSize(24, 24));
    menuButton_->setAutoRaise(true);
    menuButton_->setFocusPolicy(Qt::TabFocus);
    DrawKeyboardFocus(menuButton_);
    menuButton_->hide();
    menu_ = new QMenu(this);
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        // Pressed from the keyboard, the menu opens under the button, not at the mouse.
        menu_->popup(menuButton_->underMouse() ? QCursor::pos()
                                               : menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    // Tab goes through the buttons as they stand, left to right, and the "x" last.
    {
        std::vector<QWidget*> order{body_};
        order.insert(order.end(), buttons_.begin(), buttons_.end());
        order.push_back(menuButton_);
        order.push_back(close_);
        SetTabChain(order);
    }
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
        // Submenu parents open their submenu; only a chosen entry reports its code.
        if (action->menu())
            return;
        ActionPressed(action->data().toInt());
    });

    // How many notices wait for room, in the corner between the buttons and the menu.
    more_ = new QLabel(this);
    more_->setObjectName(QStringLiteral("lblMoreNotices"));
    // The label fills the gap from x 156 to 2 pixels left of the menu button, a width of 109.
    more_->setGeometry(6 + 30 * 5, kButtonTop, kMenuButtonLeft - 6 - 30 * 5 - 2, kButtonSize);
    more_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    more_->setWordWrap(true);
    QFont small = more_->font();
    // One point smaller than the label's font, but never below 6 points.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    more_->setFont(small);
    more_->hide();

        // Eats the clicks while the window comes up, so a click meant for another window
    // does not press a button that has just appeared under the mouse.
    clickShield_ = new QWidget(this);
    clickShield_->setGeometry(0, 0, designWidth_, designHeight_);
    clickShield_->hide();

    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { TimerStep(); });

    player_ = std::make_unique<TQtSoundPlayer>();
    // By default the panel position is read from the system on each use.
    readTaskBar_ = [](TTaskBar& taskBar) { taskBar.Refresh(); };

    // The desktop turned dark or light, or another skin was chosen: a notice on screen
    // follows (its links take their colour when the text is laid out again).
    connect(&TSkinManager::Instance(), &TSkinManager::AfterChange, this, [this] {
        // Only while a notice is on show is the text set again; html_ keeps it for this.
        ApplyColours();
        if (!available_)
            body_->setHtml(html_);
    });
}

TdlgNotifications::~TdlgNotifications()
{
    if (player_)
        player_->Stop();
}

void TdlgNotifications::SetButtonImages(TImageList* images)
{
    images_ = images;
}

void TdlgNotifications::SetSoundPlayer(std::unique_ptr<TSoundPlayer> player)
{
    player_ = std::move(player);
}

void TdlgNotifications::SetTaskBarReader(std::function<void(TTaskBar&)> reader)
{
    readTaskBar_ = std::move(reader);
}

bool TdlgNotifications::TimerActive() const
{
    return timer_->isActive();
}

void TdlgNotifications::ApplyColours()
{
    body_->ApplySkinColours();
}

bool TdlgNotifications::ShowNotification(const TNotification& n)
{
    // Busy with a notice, including one still fading out: the caller is told true and nothing
    // changes.
    if (!available_)
        return true;
    currentID_ = n.FID;
    members_ = n.Members;
    // With three holidays, extra is 80: the window is 240 high, the body 177, and the buttons sit
    // at y 208.
    const int extra = DesignHeightFor(n) - kDesignHeight;
    designHeight_ = kDesignHeight + extra;
    group_->setGeometry(2, 24, 296, 101 + extra);
    body_->setGeometry(2, 2, 292, 97 + extra);
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->move(buttons_[i]->x(), kButtonTop + extra);
    menuButton_->move(kMenuButtonLeft, kButtonTop + extra);
    more_->move(more_->x(), kButtonTop + extra);
    clickShield_->setGeometry(0, 0, designWidth_, designHeight_);
    available_ = false;
    hide();
    opacity_ = 0;
    setWindowOpacity(0.0);

    caption_->setText(QStringLiteral(" ") + Q(n.Caption));
    ApplyColours();
    html_ = Q(n.Text);
    body_->setHtml(html_);
    // A screen reader announces the notice as an alert named by its title, with its text.
    setAccessibleName(Q(n.Caption));
    bodyText_ = body_->toPlainText();
    // The "more" line set for an earlier notice may still be showing, so it joins the description.
    setAccessibleDescription(more_->isHidden() ? bodyText_ : bodyText_ + QLatin1Char('\n') + more_->text());
    body_->setAccessibleName(Q(n.Caption));
    // A notice of several holidays has a "Поздравить..." link for each: Tab reaches them
    // in the text (Enter follows the one with the focus).
    body_->setFocusPolicy(html_.contains(QString::fromLatin1(kCongratulateLink)) ? Qt::TabFocus : Qt::NoFocus);
    // The "x", Esc and the member-wide close in Click use this code.
    closeCode_ = n.CloseCode;

    for (size_t i = 0; i < buttons_.size(); ++i) {
        QToolButton* b = buttons_[i];
        const std::u16string& spec = n.Buttons[i];
        if (spec.empty()) {
            codes_[i] = 0;
            b->hide();
            continue;
        }
        const TButtonSpec s = ParseButtonSpec(spec);
        codes_[i] = s.code;
        b->setToolTip(s.hint);
        b->setAccessibleName(s.hint);
        // An image index of -1 or a missing list gives an empty icon.
        b->setIcon(images_ ? images_->Icon(s.image) : QIcon());
        // With no picture to show, the button shows the first letter of its hint.
        if (!images_ || images_->Pixmap(s.image).isNull())
            b->setText(s.hint.left(1));
        b->show();
    }
    menu_->clear();
    // The menu button appears only when the notice has both a menu and a spec for its button.
    if (n.Menu && !n.MenuButton.empty()) {
        const TButtonSpec s = ParseButtonSpec(n.MenuButton);
        menuButton_->setToolTip(s.hint);
        menuButton_->setAccessibleName(s.hint);
        menuButton_->setIcon(images_ ? images_->Icon(s.image) : QIcon());
        FillSnoozeMenu(*menu_, *n.Menu);
        menuButton_->show();
    } else {
        menuButton_->hide();
    }

    // The sound: on, a file that exists and a measurable duration.
    EndSound();
    const TSoundSetting sound = TSoundSetting::Parse(n.Sound);
    // The file name arrives in Windows-1251 and is converted before the file is checked.
    soundFile_ = Q(Cp1251ToUtf16(sound.file));
    soundDuration_ = 0;
    if (sound.enabled && !soundFile_.isEmpty() && QFileInfo(soundFile_).isFile())
        soundDuration_ = WavDurationMs(soundFile_);
    // A sound plays only when its length can be measured. plays_ counts the plays, the first one
    // made here.
    if (soundDuration_ > 0) {
        plays_ = 1;
        lastStart_ = TickCount();
        // A repeat count of 0 repeats for as long as the file exists; pause is given in seconds.
        repeatCount_ = sound.plays;
        pauseMs_ = sound.pause * 1000;
        if (player_)
            player_->Play(soundFile_);
        soundRepeating_ = true;
    } else {
        plays_ = 0;
    }

    // The window starts transparent and at its smallest height, with the shield catching clicks
    // until TimerStep reaches full opacity.
    fadingIn_ = true;
    fadingOut_ = false;
    fullyShown_ = false;
    if (QWindow* w = windowHandle())
        w->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    clickShield_->show();
    clickShield_->raise();
    StepSize();
    show();
    raise();
    // Made active, the notice has the focus on its first button, so Tab starts there.
    if (!buttons_[0]->isHidden())
        buttons_[0]->setFocus(Qt::OtherFocusReason);
    // A new text always starts at its top, even when the window held a scrolled one before.
    body_->verticalScrollBar()->setValue(0);
    StartTimer();
    return false;
}

// One member or none adds nothing; each member beyond the first adds 40 pixels, at most three
// times, so the height is 160 to 280.
int TdlgNotifications::DesignHeightFor(const TNotification& n)
{
    // A notice of several holidays grows by a line block for each (up to four).
    return kDesignHeight + static_cast<int>(std::min<size_t>(n.Members.size() > 1 ? n.Members.size() - 1 : 0, 3)) * 40;
}

void TdlgNotifications::SetStackOffset(int pixels)
{
    // An unchanged offset does not move the window.
    if (pixels == stackOffset_)
        return;
    stackOffset_ = pixels;
    // This includes a window fading out, since available_ is only set again once it is hidden.
    if (!available_ && isVisible())
        StepSize();
}

int TdlgNotifications::StackRoom()
{
    // The panel is read again first, so a moved panel or a changed screen counts.
    if (readTaskBar_)
        readTaskBar_(taskBar_);
    return taskBar_.StackRoom();
}

void TdlgNotifications::SetMoreText(const QString& text)
{
    more_->setText(text);
    more_->setAccessibleName(text);
    // Empty text hides the label and returns the description to the text alone.
    more_->setVisible(!text.isEmpty());
    setAccessibleDescription(text.isEmpty() ? bodyText_ : bodyText_ + QLatin1Char('\n') + text);
}

void TdlgNotifications::StepSize()
{
    // The height follows the current opacity, so each fade-in tick grows the window from the
    // panel.
    const int h = NotificationHeight(designHeight_, opacity_);
    if (readTaskBar_)
        readTaskBar_(taskBar_);
    QPoint at = taskBar_.PlaceWindow(QSize(designWidth_, h));
    // A stacked notice stands further from the panel: above the others, or below them
    // when the panel is at the top.
    at.ry() += taskBar_.FEdge == TTaskBar::EdgeTop ? stackOffset_ : -stackOffset_;
    // The window is placed at its design width and the height for this step.
    setGeometry(at.x(), at.y(), designWidth_, h);
}

void TdlgNotifications::StartTimer()
{
    timer_->start();
}

void TdlgNotifications::TimerStep()
{
    // Growth happens only on the way in; fading out keeps the full height.
    if (fadingIn_) {
        opacity_ = FadeInStep(opacity_);
        setWindowOpacity(opacity_ / 255.0);
        StepSize();
        if (opacity_ >= 255) {
            fadingIn_ = false;
            fullyShown_ = true;
            clickShield_->hide();
            // From now on the user may activate the window and use the keyboard in it.
            if (QWindow* w = windowHandle())
                w->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        }
    } else if (fadingOut_) {
        opacity_ = FadeOutStep(opacity_);
        setWindowOpacity(opacity_ / 255.0);
        if (opacity_ == 0) {
            fadingOut_ = false;
            fullyShown_ = false;
            // Only here does the window accept a new notice.
            available_ = true;
            hide();
            setWindowOpacity(1.0);
        }
    }
    if (soundRepeating_) {
        const uint32_t now = TickCount();
        // The unsigned subtraction stays right when the tick count wraps past 2^32. A 3000 ms
        // sound with a 10 s pause starts again 13000 ms after its last start, and a negative pause
        // counts as 0.
        if (now - lastStart_ >= static_cast<uint32_t>(soundDuration_) + static_cast<uint32_t>(std::max(pauseMs_, 0))) {
            bool again = false;
            if (QFileInfo(soundFile_).isFile()) {
                ++plays_;
                // With repeatCount_ 3 the checks pass for plays 2 and 3 and fail for 4, so the
                // sound plays three times in all.
                if (repeatCount_ == 0 || repeatCount_ >= plays_) {
                    lastStart_ = now;
                    if (player_)
                        player_->Play(soundFile_);
                    again = true;
                }
            }
            // A file that has gone, or a count used up, ends the repeating.
            if (!again)
                soundRepeating_ = false;
        }
    }
    // The timer keeps running while anything is left to do, so SoundRepeating alone can keep it
    // going.
    if (!fadingIn_ && !fadingOut_ && !soundRepeating_)
        timer_->stop();
}

void TdlgNotifications::EndSound()
{
    soundRepeating_ = false;
    if (player_)
        player_->Stop();
}

void TdlgNotifications::CloseNotification()
{
    // A second close, or a close with nothing shown, does nothing, so OnClosing is told only once
    // per notice. A close during fade-in fades out from the opacity reached.
    if (available_ || fadingOut_)
        return;
    fullyShown_ = false;
    fadingIn_ = false;
    fadingOut_ = true;
    clickShield_->show();
    clickShield_->raise();
    EndSound();
    StartTimer();
    // OnClosing is told after the fade-out has started and the sound has stopped.
    if (OnClosing)
        OnClosing();
}

bool TdlgNotifications::Shows(int32_t id) const
{
    // True only while a notice is up, even if currentID_ still holds the last id.
    return !available_ && (currentID_ == id || std::find(members_.begin(), members_.end(), id) != members_.end());
}

void TdlgNotifications::LinkClicked(const QUrl& url)
{
    // "Поздравить..." of one of the holidays a notice lists: the notice stays for the others.
    const QString link = url.toString();
    const QString prefix = QString::fromLatin1(kCongratulateLink);
    if (!link.startsWith(prefix) || !OnAction)
        return;
    bool ok = false;
    // The text after the prefix must be a whole number, the id of the holiday. The handler's
    // answer is ignored and the window stays.
    const int32_t id = link.mid(prefix.size()).toInt(&ok);
    if (!ok)
        return;
    EndSound();
    // An exception from the handler is swallowed so the window goes on working.
    try {
        OnAction(id, notify::kHolidayCongratulateCode);
    } catch (...) {
    }
}

void TdlgNotifications::ActionPressed(int code)
{
    Click(code, false);
}

void TdlgNotifications::ClosePressed()
{
    Click(closeCode_, true);
}

void TdlgNotifications::Click(int code, bool alwaysGoesOn)
{
    EndSound();
    // Code 0 marks an empty button slot and is ignored, except from the "x", which always goes on
    // even when closeCode_ is 0.
    if (code == 0 && !alwaysGoesOn)
        return;
    bool close = true;
    if (OnAction) {
        // A notice of several holidays closes ("ОК", "x") for each of them.
        const std::vector<int32_t> ids =
            members_.empty() || code != closeCode_ ? std::vector<int32_t>{currentID_} : members_;
        for (int32_t id : ids) {
            try {
                // OnAction is called before the &&, so every member gets its call even after a
                // false. With members {5, 7}, true then false keeps the window open. A throwing
                // handler leaves close as it was.
                close = OnAction(id, code) && close;
            } catch (...) {
            }
        }
    }
    // Without OnAction, close stays true and every press closes the window.
    if (close)
        CloseNotification();
}

void TdlgNotifications::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the button with the focus (the first action when nothing has it), Esc
    // closes the notice as its "ОК" and "x" do. Nothing answers while it comes or goes.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The keypad modifier is masked out, so the keypad's Enter counts as a plain key.
    const int key = event->key();
    if (!plain || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Enter and Esc are taken here even while the window fades, so they reach no other widget.
    event->accept();
    if (!fullyShown_)
        return;
    if (key == Qt::Key_Escape) {
        ClosePressed();
        return;
    }
    if (body_->hasFocus())
        return; // Enter in the text follows the link with the focus, nothing more
    // Only a visible tool button that really holds the focus is pressed.
    if (auto* focused = qobject_cast<QToolButton*>(focusWidget()); focused && focused->hasFocus() &&
                                                                    focused->isVisible()) {
        focused->click();
        return;
    }
    // If the first slot is empty, codes_[0] is 0 and Click ignores it.
    ActionPressed(codes_[0]);
}

void TdlgNotifications::wheelEvent(QWheelEvent* event)
{
    // The wheel anywhere over the window scrolls the text when the mouse is over it.
    const QPoint at = body_->mapFromGlobal(event->globalPosition().toPoint());
    if (body_->rect().contains(at)) {
        QScrollBar* bar = body_->verticalScrollBar();
        // Half the wheel delta is used, so one notch of 120 moves the scroll bar by 60, upward for
        // a positive delta.
        bar->setValue(bar->value() - event->angleDelta().y() / 2);
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

} // namespace orlinda
