#pragma once
// "Подбор поздравлений": for the people of one holiday binding the user picks a ready-made
// greeting from the greeting service or types one, and queues the greetings for sending.
// The recipients are listed on the left with their state and channel; the right shows
// the focused person's greeting with "previous", "next" and "block", or a page while the
// service is asked, when it failed, when it has nothing more, or when the person has
// already been greeted. The help pages open inside the dialog.
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "model/ChooserRecipients.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace orlinda {

class TFrameBar;
class TGreetingThread;
class THoliminder;
class THTMLHelp;
class THTMLView;
class TProject;
class TRecipientListModel;
class TTarvellImage;

class TdlgChooseGreets : public QDialog {
    Q_OBJECT
public:
    // The pages on the right, in PageControl order.
    enum Page : int {
        tsGreeting = 0,
        tsHelp = 1,
        tsConnect = 2,
        tsNoMoreGreetings = 3,
        tsGreetingSent = 4,
    };
    // The entries of the frame bar.
    enum Entry : int { EntryRecipients = 0, EntryHelp = 1, EntrySend = 2, EntryCancel = 3 };

    struct TContext {
        TProject* project = nullptr;
        // The greeting service client; null: the user types every text.
        TGreetingThread* greeter = nullptr;
        // "docontact.htm" in the help.
        std::function<void()> openFeedback;
        // The help file (empty: the program's help.dat).
        QString helpFile;
        // The greetings come after the day: the belated texts ("с прошедшим") are offered.
        bool belated = false;
    };

    TdlgChooseGreets(const TContext& context, THoliminder& binding, QWidget* parent = nullptr);
    // Detaches the handlers from the greeting client.
    ~TdlgChooseGreets() override;

    // Builds the rows: ChooserResult::Nothing when the dialog is to be shown, otherwise
    // NobodyToGreet or AllGreeted. Gives the recipients to the greeting client.
    int Prepare();
    // Prepare, then the dialog modally; the chooser's result (-1 on any failure).
    static int ChooseGreetings(QWidget* parent, const TContext& context, THoliminder& binding);

    // --- for tests and the screenshots -------------------------------------------------
    QTreeView* Users() const { return vtUsers_; }
    // The row in focus, -1 when none; setting it moves the focus there.
    int FocusedIndex() const;
    void SetFocusedIndex(int row);
    QStackedWidget* PageControl() const { return pages_; }
    int CurrentPage() const;
    QPlainTextEdit* MessageText() const { return memoMessageText_; }
    QLineEdit* Subject() const { return editSubject_; }
    QAction* ActionPrev() const { return actPrev_; }
    QAction* ActionNext() const { return actNext_; }
    QAction* ActionBlock() const { return actBlock_; }
    TFrameBar* Bar() const { return bar_; }
    TTarvellImage* LoadingImage() const { return bimDBAccess_; }
    QPushButton* PageButton(const QString& name) const;
    const TMultiOptions& Rows() const { return rows_; }
    TOptionsList* FocusedRow() const;
    // The hint for a row's column (empty: none).
    QString RowHint(const TOptionsList& row, int column) const;
    THTMLHelp& Help() { return *help_; }

public slots:
    void Next();
    void Prev();
    void Block();
    void Retry();
    // "Прервать", and "Назад" of the failure pages: the person's last text becomes theirs.
    void BackToText();
    // "Отправить поздравления".
    void Confirm();
    // Tab goes through the controls as they stand: the bar from top to bottom, then the page.
    void ChainTabs();
    // Shows the focused recipient's greeting or state.
    void ShowFocused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* MakeRecipientFrame(QWidget* parent);
    QWidget* MakeHelpFrame(QWidget* parent);
    QWidget* MakePages();
    void ShowPage(int page);
    // Applies a result of the greeting client to the focused row.
    void Apply(int result);
    // Sending or Sent: the page that says so, and true.
    bool ShowIfSent();
    void RefreshPrev();
    void TextEdited();
    void Search(const QString& words);
    void KeepAsOwn();
    // Sends the focused person's failed greeting again as it is.
    void RetryFocused();
    void ShowStatus(const QString& message);
    void RequestStarted();
    void RequestFinished();
    void GreetingsChanged();
    void AnimationTick();
    void HintTick();
    bool HelpBeforeShow(const QString& page);
    void HelpNotFound(const QString& page);
    int32_t FocusedCRC() const;
    // The buffer a greeting is fetched into, emptied first (its section name too).
    TOptionsList& EmptyBuffer();

    TContext context_;
    THoliminder& binding_;
    TChooserOccasion occasion_;
    TMultiOptions rows_;
    TOptionsList buffer_;
    bool settingText_ = false;

    TFrameBar* bar_ = nullptr;
    QTreeView* vtUsers_ = nullptr;
    TRecipientListModel* usersModel_ = nullptr;
    QTreeWidget* helpTree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* editSubject_ = nullptr;
    QPlainTextEdit* memoMessageText_ = nullptr;
    QLineEdit* editSearch_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QPushButton* btnKeep_ = nullptr;
    QPushButton* btnRetry_ = nullptr;
    QPushButton* btnRetryService_ = nullptr;
    THTMLView* helpView_ = nullptr;
    TTarvellImage* connectImage_ = nullptr;
    TTarvellImage* bimDBAccess_ = nullptr;
    QAction* actPrev_ = nullptr;
    QAction* actNext_ = nullptr;
    QAction* actBlock_ = nullptr;
    QTimer* timerAnimations_ = nullptr;
    QTimer* timerRefocus_ = nullptr;
    QTimer* timerHint_ = nullptr;
    std::unique_ptr<THTMLHelp> help_;
    // The row and column the last hint was shown for.
    int hintRow_ = -2;
    int hintColumn_ = -2;
};

} // namespace orlinda
