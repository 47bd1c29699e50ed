#pragma once
// Calls a function once, when the object it watches is painted for the first time (work
// that the first look at a window need not wait for).
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace orlinda {

class TFirstPaintFilter : public QObject {
public:
    TFirstPaintFilter(std::function<void()> then, QObject* watched) : QObject(watched), then_(std::move(then)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && then_) {
            // After the paint, from the event loop.
            QTimer::singleShot(0, parent(), std::exchange(then_, {}));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace orlinda
