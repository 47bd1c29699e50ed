#pragma once
// "Связь с разработчиками": the message to the developers, an optional name and e-mail
// address for the answer, whether to keep them for next time and whether the tail of the
// program's log goes with the message.
#include "ui/main/MainWindowHooks.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orlinda {

class TdlgFeedback : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 10000;
    static constexpr int kMaxField = 30;

    explicit TdlgFeedback(QWidget* parent = nullptr);

    // Fills the controls: an empty message, the name and address given, debug
    // information ticked, "remember" as request.keepSenderInfo.
    void Load(const TFeedbackRequest& request);
    void Store(TFeedbackRequest& request) const;
    // Runs the dialog on the request: true when the user sends the message.
    static bool Execute(QWidget* parent, TFeedbackRequest& request);

    QPushButton* SendButton() const { return send_; }

public slots:
    // "Отправить": an empty message is refused with a message dialog.
    void TrySend();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* memoBugDescription_ = nullptr;
    QCheckBox* cbAttachDebug_ = nullptr;
    QLineEdit* editSenderName_ = nullptr;
    QLineEdit* editSenderEmail_ = nullptr;
    QCheckBox* cbSaveSenderInfo_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace orlinda
