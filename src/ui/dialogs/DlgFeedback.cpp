/*
 * A modal form that sends a message to the developers, with the option to attach the end of the
 * program's log and to leave a name and e-mail for a reply. Execute builds the dialog and fills it
 * from a TFeedbackRequest with Load, then runs it. On acceptance it writes every field back with
 * Store; otherwise it hands back only the message text. The Send button, Ctrl+Enter on the dialog
 * and Ctrl+Enter inside the message all go through TrySend, which refuses an empty message. A
 * separate viewer shows the log text that would be attached.
 */
#include "ui/dialogs/DlgFeedback.h"

#include "core/Logging.h"
#include "greetings/FeedbackThread.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageLists.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/FormRows.h"
#include "ui/support/TabChain.h"
#include "ui/support/Text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextCursor>
#include <QVBoxLayout>

namespace orlinda {

namespace {
namespace text {
const QString Caption = QStringLiteral("Связь с разработчиками");
const QString Intro = QStringLiteral("С помощью этой формы Вы можете сообщить разработчикам об ошибках в работе "
                                     "программы или просто высказать пожелания по ее улучшению");
const QString Message = QStringLiteral("Текст сообщения:");
const QString AttachDebug = QStringLiteral("Прикрепить отладочную информацию");
const QString AttachNote = QStringLiteral("Если Вы сообщаете об ошибке, отметьте эту опцию: конец журнала "
                                          "программы поможет нам быстрее найти и исправить ошибку. В журнале "
                                          "бывают путь к Вашей домашней папке и имя пользователя.");
const QString ShowDebug = QStringLiteral("Показать отладочную информацию");
const QString DebugCaption = QStringLiteral("Отладочная информация");
const QString DebugIntro = QStringLiteral("Если опция отмечена, вместе с сообщением уйдёт конец этого текста "
                                          "(сжатый, не больше 60 КБ):");
const QString NoDebug = QStringLiteral("Журнал программы пуст: отправлять нечего.");
const QString Close = QStringLiteral("Закрыть");
const QString Reply = QStringLiteral("Обратная связь:");
const QString ReplyNote =
    QStringLiteral("Если Вы заполните следующие поля, мы сможем прислать ответ на Ваше сообщение");
const QString Name = QStringLiteral("Имя:");
const QString Email = QStringLiteral("E-Mail:");
const QString Remember = QStringLiteral("Запомнить и в следующий раз заполнять автоматически");
const QString Send = QStringLiteral("Отправить");
const QString Cancel = QStringLiteral("Отмена");
const QString EmptyMessage = QStringLiteral("Пожалуйста, введите текст сообщения");
const QString Ok = QStringLiteral("OK");
} // namespace text

// A word-wrapped label, used for the explanatory notes so they flow over several lines at the
// form's width.
QLabel* Note(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

TdlgFeedback::TdlgFeedback(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFeedback"));
    setWindowTitle(text::Caption);
    setWindowIcon(ProgramIcon());
    resize(600, 400);

    auto* root = new QVBoxLayout(this);
    root->addWidget(Note(text::Intro, this));

    auto* messageLabel = new QLabel(text::Message, this);
    memoBugDescription_ = new QPlainTextEdit(this);
    memoBugDescription_->setObjectName(QStringLiteral("memoBugDescription"));
    memoBugDescription_->setAccessibleName(text::Message);
    memoBugDescription_->setTabChangesFocus(true);
    // The filter sits on the edit itself, not on its viewport, because key presses go to the edit.
    // It catches Ctrl+Enter before the edit can insert a line break.
    memoBugDescription_->installEventFilter(this);
    messageLabel->setBuddy(memoBugDescription_);
    root->addWidget(messageLabel);
    root->addWidget(memoBugDescription_, 1);
    // Text past kMaxMessage is cut from the end, wherever it was typed or pasted. For example,
    // with a limit of N, pasting to reach N+10 characters keeps the first N. The blocker stops
    // setPlainText from firing textChanged and re-entering this handler. The cursor then goes to
    // the end.
    connect(memoBugDescription_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memoBugDescription_->toPlainText();
        if (t.size() <= kMaxMessage)
            return;
        const QSignalBlocker block(memoBugDescription_);
        memoBugDescription_->setPlainText(t.left(kMaxMessage));
        memoBugDescription_->moveCursor(QTextCursor::End);
    });

    cbAttachDebug_ = new QCheckBox(text::AttachDebug, this);
    cbAttachDebug_->setObjectName(QStringLiteral("cbAttachDebug"));
    showDebug_ = new QPushButton(text::ShowDebug, this);
    showDebug_->setObjectName(QStringLiteral("btnShowDebug"));
    // With autoDefault off, Enter does not open the log viewer.
    showDebug_->setAutoDefault(false);
    connect(showDebug_, &QPushButton::clicked, this, [this] { ShowDebugInformation(); });
    auto* debugRow = new QHBoxLayout;
    debugRow->addWidget(cbAttachDebug_);
    debugRow->addStretch(1);
    debugRow->addWidget(showDebug_);
    root->addLayout(debugRow);
    root->addWidget(Note(text::AttachNote, this));

    auto* reply = new QGroupBox(text::Reply, this);
    auto* grid = new QGridLayout(reply);
    grid->addWidget(Note(text::ReplyNote, reply), 0, 0, 1, 2);
    editSenderName_ = AddLineRow(grid, 1, text::Name, QStringLiteral("editSenderName"), kMaxField, reply);
    editSenderEmail_ = AddLineRow(grid, 2, text::Email, QStringLiteral("editSenderEmail"), kMaxField, reply);
    cbSaveSenderInfo_ = new QCheckBox(text::Remember, reply);
    cbSaveSenderInfo_->setObjectName(QStringLiteral("cbSaveSenderInfo"));
    grid->addWidget(cbSaveSenderInfo_, 3, 0, 1, 2);
    root->addWidget(reply);

    // The accept button runs TrySend instead of accepting directly, so an empty message never
    // closes the dialog as sent.
    const TDialogButtonRow buttons =
        MakeDialogButtonRow(this, text::Send, QStringLiteral("btnSend"), text::Cancel, [this] { TrySend(); });
    send_ = buttons.accept;
    cancel_ = buttons.cancel;
    root->addLayout(buttons.layout);

    SetTabChain({memoBugDescription_, cbAttachDebug_, showDebug_, editSenderName_, editSenderEmail_, cbSaveSenderInfo_, send_,
                 cancel_});
    memoBugDescription_->setFocus();
}

// Stored values are cut to the same limits the editors enforce. For example, a saved message
// longer than kMaxMessage arrives shortened to that length.
void TdlgFeedback::Load(const TFeedbackRequest& request)
{
    memoBugDescription_->setPlainText(request.message.left(kMaxMessage));
    memoBugDescription_->moveCursor(QTextCursor::End);
    cbAttachDebug_->setChecked(request.attachDebug);
    editSenderName_->setText(request.senderName.left(kMaxField));
    editSenderEmail_->setText(request.senderEmail.left(kMaxField));
    cbSaveSenderInfo_->setChecked(request.keepSenderInfo);
}

void TdlgFeedback::Store(TFeedbackRequest& request) const
{
    request.message = memoBugDescription_->toPlainText();
    request.attachDebug = cbAttachDebug_->isChecked();
    request.senderName = editSenderName_->text();
    request.senderEmail = editSenderEmail_->text();
    request.keepSenderInfo = cbSaveSenderInfo_->isChecked();
}

// Only a completely empty text is refused. A message of spaces or line breaks counts as text and
// is accepted.
void TdlgFeedback::TrySend()
{
    if (memoBugDescription_->toPlainText().isEmpty()) {
        InfoBox(text::EmptyMessage, text::Ok);
        memoBugDescription_->setFocus();
        return;
    }
    accept();
}

// This catches Ctrl+Enter from any control that passes the key up to the dialog. The message edit
// is covered by eventFilter instead.
void TdlgFeedback::keyPressEvent(QKeyEvent* event)
{
    if (IsCtrlEnter(event)) {
        TrySend();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TdlgFeedback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memoBugDescription_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsCtrlEnter(key)) {
            TrySend();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A text set in debugText_ takes precedence over the log. Otherwise the log's tail of kLogKeep
// bytes is decoded as UTF-8. If the decoder reports any error, the whole tail is read as CP1251
// instead.
QString TdlgFeedback::DebugText() const
{
    if (debugText_)
        return debugText_();
    const std::string tail = LogTailText(TFeedbackThread::kLogKeep);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArrayView(tail.data(), static_cast<qsizetype>(tail.size())));
    return utf8.hasError() ? FromCp1251(tail) : text;
}

// The viewer is a local modal dialog that is destroyed when closed. The text is read-only and
// unwrapped, and the cursor is placed at the end, so the newest log lines are in view. An empty
// text switches the note to say there is nothing to send.
void TdlgFeedback::ShowDebugInformation()
{
    QDialog view(this);
    view.setObjectName(QStringLiteral("dlgDebugInformation"));
    view.setWindowTitle(text::DebugCaption);
    view.resize(640, 420);
    auto* layout = new QVBoxLayout(&view);
    const QString shown = DebugText();
    auto* intro = Note(shown.isEmpty() ? text::NoDebug : text::DebugIntro, &view);
    layout->addWidget(intro);
    auto* box = new QPlainTextEdit(&view);
    box->setObjectName(QStringLiteral("memoDebugInformation"));
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setPlainText(shown);
    box->setAccessibleName(text::DebugCaption);
    box->setTabChangesFocus(true);
    box->moveCursor(QTextCursor::End);
    intro->setBuddy(box);
    layout->addWidget(box, 1);
    auto* close = new QPushButton(text::Close, &view);
    close->setObjectName(QStringLiteral("btnCloseDebug"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, &view, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    SetTabChain({box, close});
    close->setFocus();
    view.exec();
}

bool TdlgFeedback::Execute(QWidget* parent, TFeedbackRequest& request)
{
    TdlgFeedback dialog(parent);
    dialog.Load(request);
    if (dialog.exec() != QDialog::Accepted) {
        // Not sent: what the user typed is still handed back, to be kept.
        request.message = dialog.memoBugDescription_->toPlainText();
        return false;
    }
    // Only an accepted dialog writes every field, including the checkboxes and the sender's data,
    // back into the request.
    dialog.Store(request);
    return true;
}

} // namespace orlinda
