#include "ui/dialogs/DlgChooseGreets.h"
#include "ui/dialogs/RecipientListModel.h"

#include "ui/dialogs/ChooseGreetsCommon.h"

#include "core/Utf8.h"
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingThread.h"
#include "model/GreetingQueue.h"
#include "model/Holiminder.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/widgets/FrameBar.h"
#include "ui/help/HtmlHelp.h"
#include "ui/widgets/HtmlView.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/Skins.h"
#include "ui/widgets/TarvellImage.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

namespace orlinda {

namespace {
using namespace choose_greets;
} // namespace

TdlgChooseGreets::~TdlgChooseGreets()
{
    if (context_.greeter) {
        context_.greeter->SetOnRequestStarted({});
        context_.greeter->SetOnRequestFinished({});
        context_.greeter->SetOnGreetingsChanged({});
    }
    QToolTip::hideText();
    if (help_) {
        help_->OnBeforeShow = {};
        help_->OnNotFound = {};
    }
}

int TdlgChooseGreets::Prepare()
{
    if (!context_.project)
        return ChooserResult::Failed;
    occasion_ = ChooserOccasion(context_.project->Holidays(), binding_);
    int result = ChooserResult::Failed;
    {
        const QSignalBlocker block(vtUsers_->selectionModel());
        usersModel_->Reload([&] { result = BuildRecipientRows(*context_.project, binding_, occasion_, rows_); });
        if (result != ChooserResult::Nothing)
            return result;
        SetFocusedIndex(usersModel_->FirstTickable());
    }
    if (TGreetingThread* g = context_.greeter) {
        QPointer<TdlgChooseGreets> self(this);
        g->SetOnRequestStarted([self] {
            if (self)
                self->RequestStarted();
        });
        g->SetOnRequestFinished([self] {
            if (self)
                self->RequestFinished();
        });
        g->SetOnGreetingsChanged([self] {
            if (self)
                self->GreetingsChanged();
        });
        g->SetRecipients(occasion_.holidayUID, &rows_, context_.belated);
    }
    ShowFocused();
    return ChooserResult::Nothing;
}

int TdlgChooseGreets::FocusedIndex() const
{
    const QModelIndex current = vtUsers_ ? vtUsers_->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

void TdlgChooseGreets::SetFocusedIndex(int row)
{
    if (row >= 0 && row < usersModel_->rowCount())
        vtUsers_->setCurrentIndex(usersModel_->index(row, kColumnName));
}

int TdlgChooseGreets::ChooseGreetings(QWidget* parent, const TContext& context, THoliminder& binding)
{
    try {
        TdlgChooseGreets dialog(context, binding, parent);
        const int prepared = dialog.Prepare();
        if (prepared != ChooserResult::Nothing)
            return prepared;
        dialog.raise();
        return dialog.exec();
    } catch (...) {
        return ChooserResult::Failed;
    }
}

int TdlgChooseGreets::CurrentPage() const
{
    return pages_->currentIndex();
}

QPushButton* TdlgChooseGreets::PageButton(const QString& name) const
{
    return pages_->findChild<QPushButton*>(name);
}

TOptionsList* TdlgChooseGreets::FocusedRow() const
{
    const int row = FocusedIndex();
    return row >= 0 ? rows_.Get(row) : nullptr;
}

int32_t TdlgChooseGreets::FocusedCRC() const
{
    int32_t crc = 0;
    if (TOptionsList* row = FocusedRow())
        ParseWhole(row->FSectionName, crc);
    return crc;
}

void TdlgChooseGreets::ShowPage(int page)
{
    pages_->setCurrentIndex(page);
    if (page == tsConnect) {
        connectImage_->SetAnimationEnabled(true);
        if (!timerAnimations_->isActive())
            timerAnimations_->start();
    } else {
        connectImage_->SetAnimationEnabled(false);
    }
    if (page != tsHelp && bar_->Expanded() != EntryRecipients)
        bar_->Expand(EntryRecipients);
}

bool TdlgChooseGreets::ShowIfSent()
{
    TOptionsList* row = FocusedRow();
    if (!row)
        return true;
    const std::string status = row->GetValue("Status");
    if (status == RecipientStatus::Sending || status == RecipientStatus::Sent) {
        ShowPage(tsGreetingSent);
        return true;
    }
    return false;
}

void TdlgChooseGreets::ShowFocused()
{
    if (btnRetry_)
        btnRetry_->hide();
    if (!FocusedRow() || ShowIfSent())
        return;
    EmptyBuffer();
    TOptionsList* row = FocusedRow();
    const std::string failure = row->GetValue("Failure");
    if (!failure.empty() && !row->GetBool("FailureShown")) {
        // A greeting that failed: the text chosen then comes back first.
        row->SetBool("FailureShown", true);
        buffer_.SetValue("FText", row->GetValue("FText"));
        buffer_.SetValue("WishID", row->GetValue("WishID"));
        if (context_.greeter)
            context_.greeter->SetCurrentGreeting(FocusedCRC(), row->GetValue("FText"));
        Apply(TGreetingThread::Found);
    } else if (!context_.greeter) {
        buffer_.SetValue("FText", row->GetValue("FText"));
        Apply(TGreetingThread::Found);
    } else {
        Apply(context_.greeter->GetCurrentGreeting(FocusedCRC(), &buffer_));
    }
    if (!failure.empty()) {
        ShowStatus(FromUtf8Wide(failure));
        btnRetry_->show();
    }
}

void TdlgChooseGreets::Apply(int result)
{
    TOptionsList* row = FocusedRow();
    if (!row)
        return;
    switch (result) {
    case TGreetingThread::Found: {
        std::string wish = buffer_.GetValue("WishID");
        if (wish.empty())
            wish = buffer_.FSectionName;
        row->SetValue("WishID", wish);
        // An own text the user then edits is replaced, not kept twice, by "В мои поздравления".
        int32_t number = 0;
        row->SetValue("OwnWish", ParseWhole(wish, number) && IsOwnWish(number) ? wish : std::string());
        ShowStatus({});
        row->SetValue("FText", buffer_.GetValue("FText"));
        settingText_ = true;
        memoMessageText_->setPlainText(FromUtf8Wide(row->GetValue("FText")));
        settingText_ = false;
        ShowPage(tsGreeting);
        RefreshPrev();
        break;
    }
    case TGreetingThread::Loading:
        ShowPage(tsConnect);
        break;
    case TGreetingThread::ServiceFailed:
        // The service did not answer: whatever text is there stays, and the cursor waits
        // in the text box for one's own.
        ShowPage(tsGreeting);
        ShowStatus(text::ServiceFailedHint);
        btnRetryService_->show();
        memoMessageText_->setFocus();
        RefreshPrev();
        break;
    case TGreetingThread::NoMoreGreetings:
        if (context_.greeter && context_.greeter->HasService()) {
            ShowPage(tsNoMoreGreetings);
            break;
        }
        // The library has nothing more for this person: the last text stays, and the
        // cursor waits in the text box for one's own.
        ShowPage(tsGreeting);
        ShowStatus(text::NothingSuits);
        memoMessageText_->setFocus();
        RefreshPrev();
        break;
    default:
        break;
    }
}

void TdlgChooseGreets::ShowStatus(const QString& message)
{
    if (btnRetryService_)
        btnRetryService_->hide();
    lblStatus_->setText(message);
    lblStatus_->setVisible(!message.isEmpty());
}

void TdlgChooseGreets::Search(const QString& words)
{
    if (ShowIfSent() || !context_.greeter)
        return;
    const int result = context_.greeter->SearchGreetings(FocusedCRC(), ToUtf8Wide(words), &EmptyBuffer());
    if (words.trimmed().isEmpty()) {
        ShowStatus({});
        return;
    }
    if (result == TGreetingThread::Found) {
        Apply(result);
        return;
    }
    ShowStatus(text::NothingFound);
}

void TdlgChooseGreets::KeepAsOwn()
{
    TOptionsList* row = FocusedRow();
    if (!row || ShowIfSent() || !context_.greeter)
        return;
    const std::string words = ToUtf8Wide(memoMessageText_->toPlainText().trimmed());
    if (words.empty()) {
        memoMessageText_->setFocus();
        return;
    }
    int32_t own = 0;
    ParseWhole(row->GetValue("OwnWish"), own);
    try {
        context_.greeter->KeepAsOwn(FocusedCRC(), words, own);
    } catch (const std::exception& e) {
        ShowStatus(text::KeepFailed.arg(QString::fromUtf8(e.what())));
        return;
    }
    Apply(context_.greeter->GetCurrentGreeting(FocusedCRC(), &EmptyBuffer()));
    ShowStatus(text::Kept);
}

TOptionsList& TdlgChooseGreets::EmptyBuffer()
{
    buffer_.Clear();
    buffer_.FSectionName.clear();
    return buffer_;
}

void TdlgChooseGreets::RefreshPrev()
{
    actPrev_->setEnabled(context_.greeter && FocusedRow() && context_.greeter->IsPrevAvailable(FocusedCRC()));
}

void TdlgChooseGreets::Next()
{
    if (ShowIfSent() || !context_.greeter)
        return;
    Apply(context_.greeter->GetNextGreeting(FocusedCRC(), &EmptyBuffer()));
}

void TdlgChooseGreets::Prev()
{
    if (ShowIfSent() || !context_.greeter || !actPrev_->isEnabled())
        return;
    Apply(context_.greeter->GetPrevGreeting(FocusedCRC(), &EmptyBuffer()));
}

void TdlgChooseGreets::Block()
{
    if (ShowIfSent() || !context_.greeter)
        return;
    context_.greeter->BanGreeting(FocusedCRC());
    Next();
}

void TdlgChooseGreets::Retry()
{
    if (ShowIfSent() || !context_.greeter)
        return;
    Apply(context_.greeter->RetryGreeting(FocusedCRC(), &EmptyBuffer()));
}

void TdlgChooseGreets::BackToText()
{
    TOptionsList* row = FocusedRow();
    if (!row || ShowIfSent())
        return;
    const std::string text = row->GetValue("FText");
    settingText_ = true;
    memoMessageText_->setPlainText(FromUtf8Wide(text));
    settingText_ = false;
    if (context_.greeter)
        context_.greeter->SetCurrentGreeting(FocusedCRC(), text);
    row->SetValue("WishID", "");
    ShowPage(tsGreeting);
    RefreshPrev();
}

void TdlgChooseGreets::TextEdited()
{
    if (settingText_)
        return;
    TOptionsList* row = FocusedRow();
    if (!row)
        return;
    const std::string text = ToUtf8Wide(memoMessageText_->toPlainText());
    if (context_.greeter)
        context_.greeter->SetCurrentGreeting(FocusedCRC(), text);
    row->SetValue("FText", text);
    row->SetValue("WishID", "");
}

void TdlgChooseGreets::Confirm()
{
    // E-mails with no mail server set up: they are queued all the same and go once the
    // settings are made; the user is asked whether to make them now.
    bool mailServerWanted = false;
    if (Settings().GetValue(SettingsKey::SMTPHost).empty()) {
        for (int i = 0; i < rows_.Count(); ++i) {
            const TOptionsList* row = rows_.Get(i);
            if (IsRowToSend(*row) && !row->GetValue("FText").empty() && RowCongratType(*row) == GreetingEmail)
                mailServerWanted = true;
        }
    }
    const bool openMail = mailServerWanted && ShowConfirm(text::NoMailServer, text::Yes, text::No);
    int result = ConfirmGreetings(*context_.project, binding_, occasion_, rows_, editSubject_->text().toStdU16String());
    if (openMail && (result == ChooserResult::Queued || result == ChooserResult::QueuedSomeMissing))
        result = ChooserResult::QueuedOpenMailSettings;
    done(result);
}

void TdlgChooseGreets::RetryFocused()
{
    TOptionsList* row = FocusedRow();
    if (!row || row->GetValue("Failure").empty())
        return;
    const int32_t crc = FocusedCRC();
    const int32_t holiday = occasion_.holidayID;
    const TDateTime date = binding_.FDate;
    context_.project->RetryGreetings(
        [crc, holiday, date](const TGreeting& g) { return g.FIdentityCRC == crc && IsOfOccasion(g, holiday, date); });
    row->SetValue("Failure", "");
    row->SetValue("Status", RecipientStatus::Sending);
    row->SetBool("IsChecked", false);
    usersModel_->RowChanged(FocusedIndex());
    ShowFocused();
}

void TdlgChooseGreets::RequestStarted()
{
    bimDBAccess_->show();
    bimDBAccess_->SetAnimationEnabled(true);
    timerAnimations_->start();
}

void TdlgChooseGreets::RequestFinished()
{
    bimDBAccess_->SetAnimationEnabled(false);
    bimDBAccess_->hide();
    if (!connectImage_->AnimationEnabled())
        timerAnimations_->stop();
}

void TdlgChooseGreets::GreetingsChanged()
{
    if (pages_->currentIndex() == tsConnect)
        timerRefocus_->start(50);
}

void TdlgChooseGreets::AnimationTick()
{
    bool any = false;
    for (TTarvellImage* image : {bimDBAccess_, connectImage_})
        if (image->AnimationEnabled()) {
            image->Step();
            any = true;
        }
    if (!any)
        timerAnimations_->stop();
}

QString TdlgChooseGreets::RowHint(const TOptionsList& row, int column) const
{
    if (column == kColumnState) {
        const std::string status = row.GetValue("Status");
        if (status == RecipientStatus::Sent)
            return text::HintSent;
        if (status == RecipientStatus::Sending)
            return text::HintSending;
        if (status == RecipientStatus::NoEmail)
            return text::HintNoEmail;
        if (status == RecipientStatus::NoURLVkontakte)
            return text::HintNoVk;
        if (status == RecipientStatus::NoURLOdnoklassniki)
            return text::HintNoOk;
        if (const std::string failure = row.GetValue("Failure"); !failure.empty())
            return FromUtf8Wide(failure);
        return text::HintUntick;
    }
    if (column == kColumnType) {
        const int32_t type = RowCongratType(row);
        return type >= 0 && type < 5 ? text::HintType[type] : QString();
    }
    if (column == kColumnName && vtUsers_) {
        const QString name = FromUtf8Wide(row.GetValue("Name"));
        const int margin = vtUsers_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vtUsers_) + 1;
        const int width = vtUsers_->fontMetrics().horizontalAdvance(name) + 2 * margin;
        if (width >= vtUsers_->columnWidth(kColumnName) - 3)
            return name;
    }
    return {};
}

void TdlgChooseGreets::HintTick()
{
    if (!vtUsers_ || !vtUsers_->viewport()->rect().contains(vtUsers_->viewport()->mapFromGlobal(QCursor::pos()))) {
        QToolTip::hideText();
        hintRow_ = hintColumn_ = -2;
        timerHint_->stop();
    }
}

bool TdlgChooseGreets::HelpBeforeShow(const QString& page)
{
    if (page == QLatin1String(kDocontact)) {
        if (context_.openFeedback)
            context_.openFeedback();
        return false;
    }
    // The help section exists once a page can be shown (making it loads the help file).
    if (bar_->Expanded() != EntryHelp && bar_->Section(EntryHelp))
        bar_->Expand(EntryHelp);
    pages_->setCurrentIndex(tsHelp);
    return true;
}

void TdlgChooseGreets::HelpNotFound(const QString& page)
{
    if (page == QLatin1String(kDocontact)) {
        if (context_.openFeedback)
            context_.openFeedback();
        return;
    }
    if (!OpenOutsideLink(page))
        ErrorBox(text::HelpNotFound, text::Ok);
}

bool TdlgChooseGreets::eventFilter(QObject* watched, QEvent* event)
{
    if (vtUsers_ && watched == vtUsers_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex at = vtUsers_->indexAt(pos);
            const int row = at.isValid() ? at.row() : -1;
            const int column = at.isValid() ? at.column() : -1;
            if (row != hintRow_ || column != hintColumn_) {
                hintRow_ = row;
                hintColumn_ = column;
                const TOptionsList* r = row >= 0 ? rows_.Get(row) : nullptr;
                const QString hint = r ? RowHint(*r, column) : QString();
                if (hint.isEmpty())
                    QToolTip::hideText();
                else
                    QToolTip::showText(vtUsers_->viewport()->mapToGlobal(pos), hint, vtUsers_);
                timerHint_->start();
            }
        } else if (event->type() == QEvent::ToolTip) {
            return true;  // hints come from the mouse moves above
        }
    }
    if (memoMessageText_ && watched == memoMessageText_->viewport() && event->type() == QEvent::Wheel) {
        // One line per notch.
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = memoMessageText_->verticalScrollBar();
        bar->setValue(bar->value() - wheel->angleDelta().y() / 120);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgChooseGreets::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            main->showMinimized();
}

void TdlgChooseGreets::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(ChooserResult::Cancelled);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace orlinda
