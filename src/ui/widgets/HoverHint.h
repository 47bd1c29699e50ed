#pragma once
// The hover hints of the lists: a hint waits for the hint pause (1500 ms) before it
// shows, wraps its text at 180 px, and goes after 15 s. A new hint or Hide() cancels a
// hint that is still waiting.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QFontMetrics;
class QTimer;
class QWidget;

namespace orlinda {

class THoverHint : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 1500;
    static constexpr int kMaxWidth = 180;
    static constexpr int kTimeoutMs = 15000;

    // owner: the widget the hint belongs to (its font sizes the text).
    explicit THoverHint(QWidget* owner);

    // Shows text at the global position once the pause has passed.
    void Show(const QString& text, const QPoint& globalPos);
    // Shows it now (the pause has passed already).
    void ShowNow();
    void Hide();
    bool Waiting() const;
    const QString& Text() const { return text_; }

    // The hint's rich text: escaped, and wrapped at kMaxWidth when wider than that.
    static QString HintHtml(const QString& text, const QFontMetrics& metrics);

private:
    QWidget* owner_;
    QTimer* pause_;
    QString text_;
    QPoint at_;
};

} // namespace orlinda
