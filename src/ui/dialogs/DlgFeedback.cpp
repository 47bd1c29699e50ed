#include "ui/dialogs/DlgFeedback.h"

#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageLists.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/FormRows.h"
#include "ui/support/TabChain.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
const QString AttachNote = QStringLiteral("Если Вы отправляете сообщение об ошибке, то пожалуйста, не снимайте "
                                          "галочку с этой опции. Данная информация поможет нам быстрее "
                                          "локализовать и исправить ошибку");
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
    memoBugDescription_->installEventFilter(this);
    messageLabel->setBuddy(memoBugDescription_);
    root->addWidget(messageLabel);
    root->addWidget(memoBugDescription_, 1);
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
    root->addWidget(cbAttachDebug_);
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

    const TDialogButtonRow buttons =
        MakeDialogButtonRow(this, text::Send, QStringLiteral("btnSend"), text::Cancel, [this] { TrySend(); });
    send_ = buttons.accept;
    cancel_ = buttons.cancel;
    root->addLayout(buttons.layout);

    SetTabChain({memoBugDescription_, cbAttachDebug_, editSenderName_, editSenderEmail_, cbSaveSenderInfo_, send_,
                 cancel_});
    memoBugDescription_->setFocus();
}

void TdlgFeedback::Load(const TFeedbackRequest& request)
{
    memoBugDescription_->clear();
    cbAttachDebug_->setChecked(true);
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

void TdlgFeedback::TrySend()
{
    if (memoBugDescription_->toPlainText().isEmpty()) {
        InfoBox(text::EmptyMessage, text::Ok);
        memoBugDescription_->setFocus();
        return;
    }
    accept();
}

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

bool TdlgFeedback::Execute(QWidget* parent, TFeedbackRequest& request)
{
    TdlgFeedback dialog(parent);
    dialog.Load(request);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Store(request);
    return true;
}

} // namespace orlinda
