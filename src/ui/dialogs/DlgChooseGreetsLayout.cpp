// The greeting chooser's window: its actions, the frame bar with the recipients and the help,
// and the pages on the right. What the window does is in DlgChooseGreets.cpp.
#include "ui/dialogs/DlgChooseGreets.h"
#include "ui/dialogs/RecipientListModel.h"

#include "ui/dialogs/ChooseGreetsCommon.h"

#include "greetings/GreetingThread.h"
#include "model/Holiminder.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "ui/widgets/FrameBar.h"
#include "ui/help/HtmlHelp.h"
#include "ui/widgets/HtmlView.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/Skins.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/TabChain.h"
#include "ui/widgets/TarvellImage.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orlinda {

namespace {
using namespace choose_greets;

// Word wrap and top-left alignment let the long texts of the message pages flow down over several
// lines instead of widening the page or being centred in it.
QLabel* WrappedLabel(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The object name lets the button be found again by name, as ChainTabs does with "btnAbort" and
// "btnNoMoreBack" through findChild.
QPushButton* MakePageButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A page's bold heading, after a picture when the page has one.
QHBoxLayout* PageHeading(const QString& s, QWidget* page, QWidget* picture = nullptr)
{
    // A picture, when given, goes first. The label gets stretch factor 1, so it takes the rest of
    // the row and the picture keeps its own width at the left.
    auto* heading = new QHBoxLayout;
    if (picture)
        heading->addWidget(picture);
    auto* label = new QLabel(s, page);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    heading->addWidget(label, 1);
    return heading;
}

// A page that says one thing: its heading, its words and, on some pages, one button at the
// left below them.
void FillMessagePage(QWidget* page, QHBoxLayout* heading, const QString& words, QPushButton* button = nullptr)
{
    // The layout is created on the page itself, so it becomes the page's layout. The button sits
    // in its own row, followed by a stretch, so it keeps its natural width at the left. The
    // closing stretch pushes the whole message to the top of the page.
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(heading);
    layout->addWidget(WrappedLabel(words, page));
    if (button) {
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
}

} // namespace

// The order of the steps matters. The actions come before MakePages, because the page buttons copy
// each action's icon and enabled state when they are made. MakePages runs before help_ is created,
// because BindView needs helpView_. help_ exists before the help section is first opened, because
// MakeHelpFrame uses it.
TdlgChooseGreets::TdlgChooseGreets(const TContext& context, THoliminder& binding, QWidget* parent)
    : QDialog(parent), context_(context), binding_(binding)
{
    setObjectName(QStringLiteral("dlgChooseGreets"));
    // The binding's title is a UTF-16 string. It names the dialog through the caption's
    // placeholder and also fills the subject field in MakePages.
    const QString title = QString::fromStdU16String(binding.FTitle);
    setWindowTitle(text::Caption.arg(title));
    // The resources and image lists are loaded before any icon is taken from them, below and in
    // the sections.
    InitOrlindaResources();
    TImageLists::Instance().Load();
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(610, 485);
    resize(720, 520);

    // Each action carries the icon and enabled state that its page button mirrors. Triggering from
    // either the action or the button reaches the same slot.
    actPrev_ = new QAction(TImageLists::Instance().Main.Icon(img::EditReminder), text::ActPrev, this);
    actPrev_->setObjectName(QStringLiteral("actPrev"));
    actPrev_->setToolTip(text::ActPrevHint);
    actNext_ = new QAction(TImageLists::Instance().Main.Icon(img::Congratulate), text::ActNext, this);
    actNext_->setObjectName(QStringLiteral("actNext"));
    actNext_->setToolTip(text::ActNextHint);
    actBlock_ = new QAction(TImageLists::Instance().Main.Icon(img::Disable), text::Block, this);
    actBlock_->setObjectName(QStringLiteral("actBlock"));
    actBlock_->setToolTip(text::ActBlockHint);
    connect(actPrev_, &QAction::triggered, this, &TdlgChooseGreets::Prev);
    connect(actNext_, &QAction::triggered, this, &TdlgChooseGreets::Next);
    connect(actBlock_, &QAction::triggered, this, &TdlgChooseGreets::Block);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    bar_ = new TFrameBar(splitter);
    bar_->setObjectName(QStringLiteral("FrameBar"));
    // Wide enough for "Выбрать поздравление для" in full.
    bar_->setFixedWidth(qMax(TFrameBar::kWidth, bar_->fontMetrics().horizontalAdvance(text::ChooseFor) + 80));
    // The entries are added in the order of the Entry enum, so their indexes match EntryRecipients
    // to EntryCancel. Send and Cancel get no frame factory; they act only when their title is
    // clicked.
    bar_->AddEntry(text::ChooseFor, TImageLists::Instance().Menu.Icon(img::MenuPeople),
                   [this](QWidget* p) { return MakeRecipientFrame(p); });
    bar_->AddEntry(text::Help, TImageLists::Instance().Menu.Icon(img::MenuHelp),
                   [this](QWidget* p) { return MakeHelpFrame(p); });
    bar_->AddEntry(text::Send, TImageLists::Instance().Main.Icon(img::Email), {});
    bar_->AddEntry(text::Cancel, TImageLists::Instance().Main.Icon(img::Exit), {});
    // The entry is the index of the clicked title, in the order the entries were added. Any other
    // index is ignored.
    connect(bar_, &TFrameBar::titleClicked, this, [this](int entry) {
        switch (entry) {
        case EntryRecipients:
            ShowFocused();
            break;
        case EntryHelp:
            ShowPage(tsHelp);
            // The help page opens on a topic even when none has been chosen yet.
            help_->FocusFirstTopicIfNone();
            break;
        case EntrySend:
            Confirm();
            break;
        case EntryCancel:
            // done() closes the modal dialog with the Cancelled code, which exec() returns.
            done(ChooserResult::Cancelled);
            break;
        default:
            break;
        }
    });
    splitter->addWidget(bar_);
    // The pages get stretch factor 1, so extra width goes to the right side. The bar's width stays
    // fixed.
    splitter->addWidget(MakePages());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 460});
    root->addWidget(splitter, 1);

    // The status bar with the image shown while the service is asked.
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    statusLayout->addStretch(1);
    bimDBAccess_ = new TTarvellImage(status);
    bimDBAccess_->setObjectName(QStringLiteral("bimDBAccess"));
    bimDBAccess_->SetImages(&TImageLists::Instance().Anim);
    bimDBAccess_->SetAnimationFirstFrame(img::AnimUpdatesFirst);
    bimDBAccess_->SetAnimationLastFrame(img::AnimUpdatesLast);
    bimDBAccess_->SetAnimationTime(1000);
    bimDBAccess_->hide();
    statusLayout->addWidget(bimDBAccess_);
    status->setFixedHeight(22);
    root->addWidget(status);

    // The animation timer repeats every 50 ms. The refocus timer is single-shot, so each start of
    // it gives exactly one ShowFocused call 50 ms later. The hint timer repeats every 100 ms.
    timerAnimations_ = new QTimer(this);
    timerAnimations_->setInterval(50);
    connect(timerAnimations_, &QTimer::timeout, this, &TdlgChooseGreets::AnimationTick);
    timerRefocus_ = new QTimer(this);
    timerRefocus_->setInterval(50);
    timerRefocus_->setSingleShot(true);
    connect(timerRefocus_, &QTimer::timeout, this, &TdlgChooseGreets::ShowFocused);
    timerHint_ = new QTimer(this);
    timerHint_->setInterval(100);
    connect(timerHint_, &QTimer::timeout, this, &TdlgChooseGreets::HintTick);

    // The help inside the dialog.
    help_ = std::make_unique<THTMLHelp>();
    help_->BindView(helpView_);
    if (context_.project)
        help_->Variables().SetText(context_.project->Help().FVariables.Text());
    // The help's hooks call back into the dialog before a page is shown and when a page is not
    // found.
    help_->OnBeforeShow = [this](const QString& page) { return HelpBeforeShow(page); };
    help_->OnNotFound = [this](const QString& page) { HelpNotFound(page); };

    // The recipients section is opened at the start, which lets the bar make its frame. The
    // greeting page is shown first.
    bar_->Expand(EntryRecipients);
    pages_->setCurrentIndex(tsGreeting);
    // Ctrl+Enter sends, as "Отправить" on the bar does.
    ClickOnCtrlEnter(this, bar_->Title(EntrySend));
    // The chain is rebuilt here, after the recipients section exists, so the recipient list takes
    // its place in it.
    ChainTabs();
}

// Widgets still null are skipped. This covers sections the bar has not made yet and buttons that
// findChild does not find. The chain therefore runs over the bar's titles, each followed by its
// section's control, then over the page controls in a fixed order. MakeHelpFrame calls this again
// once the help tree exists.
void TdlgChooseGreets::ChainTabs()
{
    // The sections are made when first opened: a new one takes its place in the chain.
    std::vector<QWidget*> order;
    auto add = [&order](QWidget* w) {
        if (w)
            order.push_back(w);
    };
    // findChild searches all descendants of pages_ by default, so buttons inside nested layouts
    // and pages are found by their object names.
    auto button = [this](const char* name) { return pages_->findChild<QPushButton*>(QString::fromLatin1(name)); };
    add(bar_->Title(EntryRecipients));
    add(vtUsers_);
    add(bar_->Title(EntryHelp));
    add(helpTree_);
    add(bar_->Title(EntrySend));
    add(bar_->Title(EntryCancel));
    for (QWidget* w : std::initializer_list<QWidget*>{editSubject_, memoMessageText_, button("btnPrev"), button("btnNext"),
                                                     button("btnBlock"), editSearch_, btnKeep_, btnRetry_,
                                                     btnRetryService_, helpView_, button("btnAbort"),
                                                     button("btnNoMoreBack")})
        add(w);
    SetTabChain(order);
}

// Made by the bar the first time its recipients entry opens. It sets vtUsers_ and usersModel_. The
// model reads rows_ and asks RowHint for each cell's hint.
QWidget* TdlgChooseGreets::MakeRecipientFrame(QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("fraGreeting"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    vtUsers_ = new QTreeView(frame);
    vtUsers_->setObjectName(QStringLiteral("vtUsers"));
    vtUsers_->setAccessibleName(text::ChooseFor);
    usersModel_ = new TRecipientListModel(
        rows_, [this](const TOptionsList& row, int column) { return RowHint(row, column); }, this);
    vtUsers_->setModel(usersModel_);
    // Rows of one height: the view need not ask each of ten thousand rows for its size.
    vtUsers_->setUniformRowHeights(true);
    vtUsers_->setHeaderHidden(true);
    vtUsers_->setRootIsDecorated(false);
    vtUsers_->setIndentation(0);
    vtUsers_->setAlternatingRowColors(true);
    // Mouse tracking delivers moves with no button held to the viewport, whose events pass through
    // the dialog's eventFilter.
    vtUsers_->setMouseTracking(true);
    vtUsers_->setIconSize(QSize(16, 16));
    vtUsers_->header()->setStretchLastSection(true);
    vtUsers_->header()->setMinimumSectionSize(16);
    // The state and type columns are narrow icon columns of 19 px. The name column is 156 px, and
    // the last section stretches to the view's width.
    vtUsers_->setColumnWidth(kColumnState, 19);
    vtUsers_->setColumnWidth(kColumnType, 19);
    vtUsers_->setColumnWidth(kColumnName, 156);
    vtUsers_->setMinimumHeight(200);
    vtUsers_->viewport()->installEventFilter(this);
    // The skin's list colours, now and whenever the skin or the desktop's scheme changes.
    auto colour = [this] {
        const TSkin& skin = TSkinManager::Instance().Current();
        QPalette p = vtUsers_->palette();
        if (skin.WindowColour().isValid()) {
            p.setColor(QPalette::Base, ListRowColour(skin.WindowColour(), 0));
            p.setColor(QPalette::AlternateBase, ListRowColour(skin.WindowColour(), 1));
        }
        if (skin.ListTextColour().isValid())
            p.setColor(QPalette::Text, skin.ListTextColour());
        vtUsers_->setPalette(p);
    };
    colour();
    // vtUsers_ is the connection's context, so the recolouring stops when the list is destroyed.
    connect(&TSkinManager::Instance(), &TSkinManager::AfterChange, vtUsers_, colour);
    layout->addWidget(vtUsers_);
    connect(vtUsers_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowFocused(); });
    return frame;
}

// The tree itself is the help section; no frame wraps it. An empty helpFile in the context means
// the program's own help file from AppPaths. The tab chain is rebuilt because the tree now exists.
QWidget* TdlgChooseGreets::MakeHelpFrame(QWidget* parent)
{
    helpTree_ = new QTreeWidget(parent);
    helpTree_->setObjectName(QStringLiteral("tvHelp"));
    helpTree_->setAccessibleName(text::Help);
    helpTree_->setHeaderHidden(true);
    help_->BindTree(helpTree_);
    help_->Load(context_.helpFile.isEmpty() ? QString::fromStdString(AppPaths().HelpFile) : context_.helpFile);
    ChainTabs();
    return helpTree_;
}

// The pages are added in the order of the Page enum, so QStackedWidget's index equals tsGreeting
// through tsGreetingSent. Reordering the blocks below would break ShowPage.
QWidget* TdlgChooseGreets::MakePages()
{
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    auto page = [this](const char* name) {
        auto* w = new QWidget(pages_);
        w->setObjectName(QString::fromLatin1(name));
        pages_->addWidget(w);
        return w;
    };

    // "Поздравление".
    {
        QWidget* w = page("tsGreeting");
        auto* grid = new QGridLayout(w);
        auto* subjectLabel = new QLabel(text::Subject, w);
        editSubject_ = new QLineEdit(w);
        editSubject_->setObjectName(QStringLiteral("editSubject"));
        editSubject_->setAccessibleName(text::Subject);
        editSubject_->setText(QString::fromStdU16String(binding_.FTitle));
        subjectLabel->setBuddy(editSubject_);
        auto* messageLabel = new QLabel(text::Message, w);
        memoMessageText_ = new QPlainTextEdit(w);
        memoMessageText_->setObjectName(QStringLiteral("memoMessageText"));
        memoMessageText_->setAccessibleName(text::Message);
        // Tab moves the focus instead of inserting a tab, so the tab chain passes through the
        // message. The viewport's events go to eventFilter.
        memoMessageText_->setTabChangesFocus(true);
        memoMessageText_->viewport()->installEventFilter(this);
        messageLabel->setBuddy(memoMessageText_);
        // textChanged fires on changes made in code as well as by the user. TextEdited is
        // therefore reached whenever the dialog sets a greeting's text too.
        connect(memoMessageText_, &QPlainTextEdit::textChanged, this, &TdlgChooseGreets::TextEdited);
        auto* searchLabel = new QLabel(text::Search, w);
        editSearch_ = new QLineEdit(w);
        editSearch_->setObjectName(QStringLiteral("editSearch"));
        editSearch_->setAccessibleName(text::Search);
        editSearch_->setToolTip(text::SearchHint);
        editSearch_->setClearButtonEnabled(true);
        searchLabel->setBuddy(editSearch_);
        // textEdited fires only on the user's edits, not on setText, so putting text into the
        // field from code does not start a search.
        connect(editSearch_, &QLineEdit::textEdited, this, &TdlgChooseGreets::Search);
        lblStatus_ = new QLabel(w);
        lblStatus_->setObjectName(QStringLiteral("lblStatus"));
        lblStatus_->setWordWrap(true);
        lblStatus_->hide();
        // The grid's rows are: 0 subject, 1 message label, 2 message text (the only stretching
        // row), 3 navigation buttons, 4 search with "keep", 5 status with the two retry buttons.
        grid->addWidget(subjectLabel, 0, 0);
        grid->addWidget(editSubject_, 0, 1);
        btnKeep_ = new QPushButton(text::Keep, w);
        btnKeep_->setObjectName(QStringLiteral("btnKeep"));
        btnKeep_->setToolTip(text::KeepHint);
        btnKeep_->setAccessibleName(text::Keep);
        // With autoDefault off, Enter in the fields does not press this button.
        btnKeep_->setAutoDefault(false);
        connect(btnKeep_, &QPushButton::clicked, this, &TdlgChooseGreets::KeepAsOwn);
        auto* searchRow = new QHBoxLayout;
        searchRow->addWidget(editSearch_, 1);
        searchRow->addWidget(btnKeep_);
        btnRetry_ = new QPushButton(text::RetrySending, w);
        btnRetry_->setObjectName(QStringLiteral("btnRetrySending"));
        btnRetry_->setToolTip(text::RetryHint);
        btnRetry_->setAccessibleName(text::RetrySending);
        btnRetry_->setAutoDefault(false);
        // Both retry buttons start hidden, as does the status label.
        btnRetry_->hide();
        connect(btnRetry_, &QPushButton::clicked, this, &TdlgChooseGreets::RetryFocused);
        btnRetryService_ = new QPushButton(text::RetryService, w);
        btnRetryService_->setObjectName(QStringLiteral("btnRetryService"));
        btnRetryService_->setAccessibleName(text::RetryService);
        btnRetryService_->setAutoDefault(false);
        btnRetryService_->hide();
        connect(btnRetryService_, &QPushButton::clicked, this, &TdlgChooseGreets::Retry);
        grid->addWidget(searchLabel, 4, 0);
        grid->addLayout(searchRow, 4, 1);
        grid->addWidget(messageLabel, 1, 0, 1, 2);
        grid->addWidget(memoMessageText_, 2, 0, 1, 2);
        auto* statusRow = new QHBoxLayout;
        statusRow->addWidget(lblStatus_, 1);
        statusRow->addWidget(btnRetry_, 0, Qt::AlignTop);
        statusRow->addWidget(btnRetryService_, 0, Qt::AlignTop);
        grid->addLayout(statusRow, 5, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        // Each button mirrors its action. A click triggers the action. The action's changed signal
        // copies its enabled state to the button. The state is also copied once here, because it
        // may already differ from the default.
        auto button = [&](QAction* action, const QString& caption, const QString& hint, const char* name) {
            auto* b = new QPushButton(action->icon(), caption, w);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(hint);
            b->setAccessibleName(caption);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
            b->setEnabled(action->isEnabled());
            buttons->addWidget(b);
            return b;
        };
        button(actPrev_, text::Prev, text::PrevHint, "btnPrev");
        button(actNext_, text::Next, text::NextHint, "btnNext");
        // The stretch keeps Prev and Next at the left and pushes Block to the right.
        buttons->addStretch(1);
        button(actBlock_, text::Block, text::BlockHint, "btnBlock");
        grid->addLayout(buttons, 3, 0, 1, 2);
        grid->setRowStretch(2, 1);
    }
    // "Помощь".
    {
        QWidget* w = page("tsHelp");
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        helpView_ = new THTMLView(w);
        helpView_->setObjectName(QStringLiteral("htmlHelp"));
        helpView_->ApplySkinColours();
        layout->addWidget(helpView_);
    }
    // "Подключение".
    {
        QWidget* w = page("tsConnect");
        // This animation uses the sending frames, while the status bar's image uses the update
        // frames. Both come from the same Anim list.
        connectImage_ = new TTarvellImage(w);
        connectImage_->SetImages(&TImageLists::Instance().Anim);
        connectImage_->SetAnimationFirstFrame(img::AnimSendingFirst);
        connectImage_->SetAnimationLastFrame(img::AnimSendingLast);
        connectImage_->SetAnimationTime(1000);
        auto* abort = MakePageButton(text::Abort, "btnAbort", w);
        connect(abort, &QPushButton::clicked, this, &TdlgChooseGreets::BackToText);
        FillMessagePage(w, PageHeading(text::Wait, w, connectImage_), text::Connecting, abort);
    }
    // "Все".
    {
        QWidget* w = page("tsNoMoreGreetings");
        auto* back = MakePageButton(text::Back, "btnNoMoreBack", w);
        connect(back, &QPushButton::clicked, this, &TdlgChooseGreets::BackToText);
        FillMessagePage(w, PageHeading(text::AllDownloaded, w), text::NoMore, back);
    }
    // "Отправлено".
    {
        // The sent page has no button. The user leaves it through the bar or the recipient list.
        QWidget* w = page("tsGreetingSent");
        FillMessagePage(w, PageHeading(text::SentTitle, w), text::SentText);
    }
    return pages_;
}

} // namespace orlinda
