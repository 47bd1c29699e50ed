#include "ui/dialogs/DlgChooseGreets.h"

#include "core/Utf8.h"
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingThread.h"
#include "model/Holiminder.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/widgets/FrameBar.h"
#include "ui/HtmlHelp.h"
#include "ui/widgets/HtmlView.h"
#include "ui/lists/ImageIndex.h"
#include "ui/ImageLists.h"
#include "ui/Skins.h"
#include "ui/widgets/TarvellImage.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

namespace orlinda {

namespace {
namespace text {
const QString Caption = QStringLiteral("Подбор поздравлений (%1)");
const QString ChooseFor = QStringLiteral("Выбрать поздравление для");
const QString Help = QStringLiteral("Справка");
const QString Send = QStringLiteral("Отправить поздравления");
const QString Cancel = QStringLiteral("Отмена");
const QString Subject = QStringLiteral("Тема:");
const QString Message = QStringLiteral("Текст письма:");
const QString Prev = QStringLiteral("Предыдущее");
const QString PrevHint = QStringLiteral("Показать предыдущее поздравление");
const QString Next = QStringLiteral("Следующее");
const QString NextHint = QStringLiteral("Найти следующее подходящее поздравление");
const QString Block = QStringLiteral("Блокировать");
const QString BlockHint =
    QStringLiteral("Больше не предлагать данное поздравление (действует до перезапуска программы)");
const QString ActPrev = QStringLiteral("Назад");
const QString ActPrevHint = QStringLiteral("Выбрать предыдущее поздравление");
const QString ActNext = QStringLiteral("Вперед");
const QString ActNextHint = QStringLiteral("Поискать новое поздравление");
const QString ActBlockHint = QStringLiteral("Больше не предлагать данное поздравление");
const QString Wait = QStringLiteral("Пожалуйста, подождите");
const QString Connecting = QStringLiteral(
    "Сейчас программа подключается к серверу, чтобы скачать варианты поздравлений подходящие для выбранного "
    "человека и к данному празднику.\n\nЕсли Вы предпочитаете ввести текст поздравления вручную или выбрать "
    "какое-то из уже скачанных поздравлений, то нажмите на кнопку \"Прервать\" .");
const QString Abort = QStringLiteral("Прервать");
const QString Failed = QStringLiteral(
    "Не удалось скачать список поздравлений с сервера.\n\nНажмите \"Назад\" - чтобы выбрать одно из уже "
    "скачанных поздравлений или ввести текст вручную; \"Повтор\" - чтобы попытаться скачать еще раз; "
    "\"Настройки\" - чтобы проверить настройки подключения к интернету (окно подбора поздравлений при этом "
    "закроется)");
const QString Back = QStringLiteral("Назад");
const QString Retry = QStringLiteral("Повтор");
const QString Settings = QStringLiteral("Настройки");
const QString AllDownloaded = QStringLiteral("Все поздравления скачаны");
const QString NoMore = QStringLiteral(
    "К сожалению, на сервере больше не осталось поздравлений, подходящих для выбранного человека и к данному "
    "празднику.\n\nНажмите \"Назад\", чтобы выбрать одно из уже скачанных поздравлений или ввести текст вручную.");
const QString SentTitle = QStringLiteral("Поздравление отправлено");
const QString SentText = QStringLiteral("Вы уже поздравили выбранного человека с данным праздником");
const QString HintSent = QStringLiteral("Вы уже поздравили этого человека");
const QString HintSending = QStringLiteral("Поздравление для этого человека уже отправляется");
const QString RetrySending = QStringLiteral("Повторить");
const QString RetryHint = QStringLiteral("Отправить это поздравление ещё раз, как оно есть");
const QString NoMailServer = QStringLiteral(
    "Почтовый сервер ещё не настроен, поэтому письма пока не могут уйти.\n\n"
    "Поздравления будут сохранены и отправятся, как только Вы укажете настройки почты. "
    "Открыть настройки почты сейчас?");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
const QString HintNoEmail = QStringLiteral("Не указан E-mail. Поздравления не будут отправляться");
const QString HintNoVk = QStringLiteral("Не указан адрес страницы Вконтакте. Поздравления не будут отправляться");
const QString HintNoOk =
    QStringLiteral("Не указано имя человека в Одноклассниках. Поздравления не будут отправляться");
const QString HintUntick = QStringLiteral("Снимите галочку, если не хотите сейчас поздравлять этого человека");
const QString HintType[5] = {
    QStringLiteral("Отправлять поздравление по E-mail"),
    QStringLiteral("Отправлять поздравительное сообщение Вконтакте"),
    QStringLiteral("Добавлять поздравления на стене Вконтакте"),
    QStringLiteral("Отправлять поздравительное сообщение в Одноклассниках"),
    QStringLiteral("Добавлять поздравления в личном форуме в Одноклассниках"),
};
const QString HelpNotFound = QStringLiteral("Запрашиваемая страница справки не найдена");
const QString Search = QStringLiteral("Поиск:");
const QString SearchHint = QStringLiteral("Слова, которые должны быть в тексте поздравления");
const QString Keep = QStringLiteral("В мои поздравления");
const QString KeepHint = QStringLiteral(
    "Сохранить этот текст в «Мои поздравления»: он будет предлагаться и другим людям к этому празднику");
const QString Kept = QStringLiteral("Текст сохранён в «Мои поздравления».");
const QString KeepFailed = QStringLiteral("Не удалось сохранить текст: %1");
const QString ServiceFailedHint = QStringLiteral(
    "Не удалось получить тексты поздравлений с сервиса. Напишите своё поздравление в поле выше "
    "или нажмите «Попробовать снова».");
const QString RetryService = QStringLiteral("Попробовать снова");
const QString NothingSuits = QStringLiteral(
    "Больше подходящих поздравлений нет. Напишите своё — его можно сохранить в «Мои поздравления».");
const QString NothingFound = QStringLiteral("Поздравлений с такими словами нет.");
const QString Ok = QStringLiteral("OK");
} // namespace text

constexpr char kDocontact[] = "docontact.htm";
constexpr int kColumnState = 0, kColumnType = 1, kColumnName = 2;

QString FromUtf8Wide(const std::string& s)
{
    const std::u16string w = Utf8DecodeWide(s);
    return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

std::string ToUtf8Wide(const QString& s)
{
    return Utf8EncodeWide(s.toStdU16String());
}

QLabel* WrappedLabel(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton* MakePageButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TdlgChooseGreets::TdlgChooseGreets(const TContext& context, THoliminder& binding, QWidget* parent)
    : QDialog(parent), context_(context), binding_(binding)
{
    setObjectName(QStringLiteral("dlgChooseGreets"));
    const QString title = QString::fromStdU16String(binding.FTitle);
    setWindowTitle(text::Caption.arg(title));
    InitOrlindaResources();
    TImageLists::Instance().Load();
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(610, 485);
    resize(720, 520);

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
    bar_->AddEntry(text::ChooseFor, TImageLists::Instance().Menu.Icon(img::MenuPeople),
                   [this](QWidget* p) { return MakeRecipientFrame(p); });
    bar_->AddEntry(text::Help, TImageLists::Instance().Menu.Icon(img::MenuHelp),
                   [this](QWidget* p) { return MakeHelpFrame(p); });
    bar_->AddEntry(text::Send, TImageLists::Instance().Main.Icon(img::Email), {});
    bar_->AddEntry(text::Cancel, TImageLists::Instance().Main.Icon(img::Exit), {});
    connect(bar_, &TFrameBar::titleClicked, this, [this](int entry) {
        switch (entry) {
        case EntryRecipients:
            ShowFocused();
            break;
        case EntryHelp:
            ShowPage(tsHelp);
            help_->FocusFirstTopicIfNone();
            break;
        case EntrySend:
            Confirm();
            break;
        case EntryCancel:
            done(ChooserResult::Cancelled);
            break;
        default:
            break;
        }
    });
    splitter->addWidget(bar_);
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
    help_->OnBeforeShow = [this](const QString& page) { return HelpBeforeShow(page); };
    help_->OnNotFound = [this](const QString& page) { HelpNotFound(page); };

    bar_->Expand(EntryRecipients);
    pages_->setCurrentIndex(tsGreeting);
}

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

QWidget* TdlgChooseGreets::MakeRecipientFrame(QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("fraGreeting"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    vtUsers_ = new QTreeWidget(frame);
    vtUsers_->setObjectName(QStringLiteral("vtUsers"));
    vtUsers_->setAccessibleName(text::ChooseFor);
    vtUsers_->setColumnCount(3);
    vtUsers_->setHeaderHidden(true);
    vtUsers_->setRootIsDecorated(false);
    vtUsers_->setIndentation(0);
    vtUsers_->setAlternatingRowColors(true);
    vtUsers_->setMouseTracking(true);
    vtUsers_->setIconSize(QSize(16, 16));
    vtUsers_->header()->setStretchLastSection(true);
    vtUsers_->header()->setMinimumSectionSize(16);
    vtUsers_->setColumnWidth(kColumnState, 19);
    vtUsers_->setColumnWidth(kColumnType, 19);
    vtUsers_->setColumnWidth(kColumnName, 156);
    vtUsers_->setMinimumHeight(200);
    vtUsers_->viewport()->installEventFilter(this);
    const TSkin& skin = TSkinManager::Instance().Current();
    QPalette p = vtUsers_->palette();
    if (skin.WindowColour().isValid()) {
        p.setColor(QPalette::Base, ListRowColour(skin.WindowColour(), 0));
        p.setColor(QPalette::AlternateBase, ListRowColour(skin.WindowColour(), 1));
    }
    if (skin.ListTextColour().isValid())
        p.setColor(QPalette::Text, skin.ListTextColour());
    vtUsers_->setPalette(p);
    layout->addWidget(vtUsers_);
    connect(vtUsers_, &QTreeWidget::currentItemChanged, this, [this] { ShowFocused(); });
    connect(vtUsers_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != kColumnName || !(item->flags() & Qt::ItemIsUserCheckable))
            return;
        if (TOptionsList* row = rows_.Get(vtUsers_->indexOfTopLevelItem(item)))
            row->SetBool("IsChecked", item->checkState(kColumnName) == Qt::Checked);
    });
    return frame;
}

QWidget* TdlgChooseGreets::MakeHelpFrame(QWidget* parent)
{
    helpTree_ = new QTreeWidget(parent);
    helpTree_->setObjectName(QStringLiteral("tvHelp"));
    helpTree_->setAccessibleName(text::Help);
    helpTree_->setHeaderHidden(true);
    help_->BindTree(helpTree_);
    help_->Load(context_.helpFile.isEmpty() ? QString::fromStdString(AppPaths().HelpFile) : context_.helpFile);
    return helpTree_;
}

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
        memoMessageText_->setTabChangesFocus(true);
        memoMessageText_->viewport()->installEventFilter(this);
        messageLabel->setBuddy(memoMessageText_);
        connect(memoMessageText_, &QPlainTextEdit::textChanged, this, &TdlgChooseGreets::TextEdited);
        auto* searchLabel = new QLabel(text::Search, w);
        editSearch_ = new QLineEdit(w);
        editSearch_->setObjectName(QStringLiteral("editSearch"));
        editSearch_->setAccessibleName(text::Search);
        editSearch_->setToolTip(text::SearchHint);
        editSearch_->setClearButtonEnabled(true);
        searchLabel->setBuddy(editSearch_);
        connect(editSearch_, &QLineEdit::textEdited, this, &TdlgChooseGreets::Search);
        lblStatus_ = new QLabel(w);
        lblStatus_->setObjectName(QStringLiteral("lblStatus"));
        lblStatus_->setWordWrap(true);
        lblStatus_->hide();
        grid->addWidget(subjectLabel, 0, 0);
        grid->addWidget(editSubject_, 0, 1);
        btnKeep_ = new QPushButton(text::Keep, w);
        btnKeep_->setObjectName(QStringLiteral("btnKeep"));
        btnKeep_->setToolTip(text::KeepHint);
        btnKeep_->setAccessibleName(text::Keep);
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
        buttons->addStretch(1);
        button(actBlock_, text::Block, text::BlockHint, "btnBlock");
        grid->addLayout(buttons, 3, 0, 1, 2);
        grid->setRowStretch(2, 1);
        setTabOrder(editSubject_, memoMessageText_);
        setTabOrder(editSearch_, btnKeep_);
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
        auto* layout = new QVBoxLayout(w);
        auto* head = new QHBoxLayout;
        connectImage_ = new TTarvellImage(w);
        connectImage_->SetImages(&TImageLists::Instance().Anim);
        connectImage_->SetAnimationFirstFrame(img::AnimSendingFirst);
        connectImage_->SetAnimationLastFrame(img::AnimSendingLast);
        connectImage_->SetAnimationTime(1000);
        auto* wait = new QLabel(text::Wait, w);
        QFont f = wait->font();
        f.setBold(true);
        wait->setFont(f);
        head->addWidget(connectImage_);
        head->addWidget(wait, 1);
        layout->addLayout(head);
        layout->addWidget(WrappedLabel(text::Connecting, w));
        auto* abort = MakePageButton(text::Abort, "btnAbort", w);
        connect(abort, &QPushButton::clicked, this, &TdlgChooseGreets::BackToText);
        auto* row = new QHBoxLayout;
        row->addWidget(abort);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }
    // "Ошибка подключения".
    {
        QWidget* w = page("tsConnectFailed");
        auto* layout = new QVBoxLayout(w);
        layout->addWidget(WrappedLabel(text::Failed, w));
        auto* row = new QHBoxLayout;
        auto* back = MakePageButton(text::Back, "btnFailedBack", w);
        auto* retry = MakePageButton(text::Retry, "btnRetry", w);
        auto* settings = MakePageButton(text::Settings, "btnSettings", w);
        connect(back, &QPushButton::clicked, this, &TdlgChooseGreets::BackToText);
        connect(retry, &QPushButton::clicked, this, &TdlgChooseGreets::Retry);
        connect(settings, &QPushButton::clicked, this, [this] { done(ChooserResult::OpenSettings); });
        row->addWidget(back);
        row->addWidget(retry);
        row->addWidget(settings);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }
    // "Все".
    {
        QWidget* w = page("tsNoMoreGreetings");
        auto* layout = new QVBoxLayout(w);
        auto* head = new QLabel(text::AllDownloaded, w);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        layout->addWidget(head);
        layout->addWidget(WrappedLabel(text::NoMore, w));
        auto* back = MakePageButton(text::Back, "btnNoMoreBack", w);
        connect(back, &QPushButton::clicked, this, &TdlgChooseGreets::BackToText);
        auto* row = new QHBoxLayout;
        row->addWidget(back);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }
    // "Отправлено".
    {
        QWidget* w = page("tsGreetingSent");
        auto* layout = new QVBoxLayout(w);
        auto* head = new QLabel(text::SentTitle, w);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        layout->addWidget(head);
        layout->addWidget(WrappedLabel(text::SentText, w));
        layout->addStretch(1);
    }
    return pages_;
}

int TdlgChooseGreets::Prepare()
{
    if (!context_.project)
        return ChooserResult::Failed;
    occasion_ = ChooserOccasion(context_.project->Holidays(), binding_);
    const int result = BuildRecipientRows(*context_.project, binding_, occasion_, rows_);
    if (result != ChooserResult::Nothing)
        return result;
    FillUsers();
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
        g->SetRecipients(occasion_.holidayUID, &rows_);
    }
    ShowFocused();
    return ChooserResult::Nothing;
}

void TdlgChooseGreets::FillUsers()
{
    const QSignalBlocker block(vtUsers_);
    vtUsers_->clear();
    TImageList& main = TImageLists::Instance().Main;
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < rows_.Count(); ++i) {
        const TOptionsList& row = *rows_.Get(i);
        auto* item = new QTreeWidgetItem(vtUsers_);
        const std::string status = row.GetValue("Status");
        if (status == RecipientStatus::Sending)
            item->setIcon(kColumnState, main.Icon(img::Snooze));
        else if (status == RecipientStatus::Sent)
            item->setIcon(kColumnState, main.Icon(img::Ok));
        else if (!status.empty() || !row.GetValue("Failure").empty())
            item->setIcon(kColumnState, main.Icon(img::Warning));
        static constexpr int kTypeImages[5] = {img::Email, img::VkMessage, img::VkWall, img::OkMessage, img::OkForum};
        const int32_t type = RowCongratType(row);
        if (type >= 0 && type < 5)
            item->setIcon(kColumnType, main.Icon(kTypeImages[type]));
        item->setText(kColumnName, FromUtf8Wide(row.GetValue("Name")));
        // Each cell says what it shows, for a screen reader too.
        for (int column : {kColumnState, kColumnType, kColumnName}) {
            const QString hint = RowHint(row, column);
            item->setData(column, Qt::AccessibleTextRole,
                          column == kColumnName ? item->text(kColumnName) : (hint.isEmpty() ? item->text(column) : hint));
        }
        if (!status.empty()) {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(kColumnName, Qt::Checked);
            if (!first)
                first = item;
        }
    }
    if (first)
        vtUsers_->setCurrentItem(first);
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
    if (!vtUsers_ || !vtUsers_->currentItem())
        return nullptr;
    return rows_.Get(vtUsers_->indexOfTopLevelItem(vtUsers_->currentItem()));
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
    buffer_.Clear();
    buffer_.FSectionName.clear();
    // A greeting that failed: its own text comes back first, with the reason and "Повторить".
    if (TOptionsList* row = FocusedRow(); !row->GetValue("Failure").empty()) {
        if (!row->GetBool("FailureShown")) {
            row->SetBool("FailureShown", true);
            buffer_.SetValue("FText", row->GetValue("FText"));
            buffer_.SetValue("WishID", row->GetValue("WishID"));
            if (context_.greeter)
                context_.greeter->SetCurrentGreeting(FocusedCRC(), row->GetValue("FText"));
            Apply(TGreetingThread::Found);
        } else if (context_.greeter) {
            Apply(context_.greeter->GetCurrentGreeting(FocusedCRC(), &buffer_));
        } else {
            buffer_.SetValue("FText", row->GetValue("FText"));
            Apply(TGreetingThread::Found);
        }
        ShowStatus(FromUtf8Wide(row->GetValue("Failure")));
        btnRetry_->show();
        return;
    }
    if (!context_.greeter) {
        buffer_.SetValue("FText", FocusedRow()->GetValue("FText"));
        Apply(TGreetingThread::Found);
        return;
    }
    Apply(context_.greeter->GetCurrentGreeting(FocusedCRC(), &buffer_));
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
    buffer_.Clear();
    buffer_.FSectionName.clear();
    const int result = context_.greeter->SearchGreetings(FocusedCRC(), ToUtf8Wide(words), &buffer_);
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
    buffer_.Clear();
    buffer_.FSectionName.clear();
    Apply(context_.greeter->GetCurrentGreeting(FocusedCRC(), &buffer_));
    ShowStatus(text::Kept);
}

void TdlgChooseGreets::RefreshPrev()
{
    actPrev_->setEnabled(context_.greeter && FocusedRow() && context_.greeter->IsPrevAvailable(FocusedCRC()));
}

void TdlgChooseGreets::Next()
{
    if (ShowIfSent() || !context_.greeter)
        return;
    buffer_.Clear();
    buffer_.FSectionName.clear();
    Apply(context_.greeter->GetNextGreeting(FocusedCRC(), &buffer_));
}

void TdlgChooseGreets::Prev()
{
    if (ShowIfSent() || !context_.greeter || !actPrev_->isEnabled())
        return;
    buffer_.Clear();
    buffer_.FSectionName.clear();
    Apply(context_.greeter->GetPrevGreeting(FocusedCRC(), &buffer_));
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
    buffer_.Clear();
    buffer_.FSectionName.clear();
    Apply(context_.greeter->RetryGreeting(FocusedCRC(), &buffer_));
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
            if (row->GetValue("Status").empty() && row->GetBool("IsChecked") && !row->GetValue("FText").empty()
                && RowCongratType(*row) == GreetingEmail)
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
    context_.project->RetryGreetings([crc, holiday, date](const TGreeting& g) {
        return g.FIdentityCRC == crc && g.FHolidayID == holiday && g.FDate == date;
    });
    row->SetValue("Failure", "");
    row->SetValue("Status", RecipientStatus::Sending);
    row->SetBool("IsChecked", false);
    const int current = vtUsers_->indexOfTopLevelItem(vtUsers_->currentItem());
    FillUsers();
    if (QTreeWidgetItem* item = vtUsers_->topLevelItem(current))
        vtUsers_->setCurrentItem(item);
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
    if (page.startsWith(QLatin1String("http://")) || page.startsWith(QLatin1String("https://"))
        || page.startsWith(QLatin1String("mailto:"))) {
        QDesktopServices::openUrl(QUrl(page));
        return;
    }
    ErrorBox(text::HelpNotFound, text::Ok);
}

bool TdlgChooseGreets::eventFilter(QObject* watched, QEvent* event)
{
    if (vtUsers_ && watched == vtUsers_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            QTreeWidgetItem* item = vtUsers_->itemAt(pos);
            const int row = item ? vtUsers_->indexOfTopLevelItem(item) : -1;
            const int column = item ? vtUsers_->header()->logicalIndexAt(pos.x()) : -1;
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
