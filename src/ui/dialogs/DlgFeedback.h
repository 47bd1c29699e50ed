#pragma once
// "Связь с разработчиками": the message to the developers, an optional name and e-mail
// address for the answer, whether to keep them for next time and whether the tail of the
// program's log goes with the message.
#include "ui/main/MainWindowHooks.h"

#include <QDialog>

#include <functional>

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

    // Fills the controls: the message (one typed before and not sent yet), the name and
    // address given, debug information as request.attachDebug (not ticked unless asked),
    // "remember" as request.keepSenderInfo.
    void Load(const TFeedbackRequest& request);
    void Store(TFeedbackRequest& request) const;
    // Runs the dialog on the request: true when the user sends the message. Closed without
    // sending, request.message is still what the user typed.
    static bool Execute(QWidget* parent, TFeedbackRequest& request);

    QPushButton* SendButton() const { return send_; }
    // "Показать отладочную информацию": the log's tail as it would go, in a window of its own.
    void ShowDebugInformation();
    // What that window shows (tests give their own; by default the main log's tail).
    void SetDebugTextSource(std::function<QString()> source) { debugText_ = std::move(source); }

public slots:
    // "Отправить": an empty message is refused with a message dialog.
    void TrySend();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString DebugText() const;

    QPlainTextEdit* memoBugDescription_ = nullptr;
    QCheckBox* cbAttachDebug_ = nullptr;
    QPushButton* showDebug_ = nullptr;
    std::function<QString()> debugText_;
    QLineEdit* editSenderName_ = nullptr;
    QLineEdit* editSenderEmail_ = nullptr;
    QCheckBox* cbSaveSenderInfo_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace orlinda
