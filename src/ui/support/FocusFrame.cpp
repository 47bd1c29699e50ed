#include "ui/support/FocusFrame.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace orlinda {

namespace {

class TFocusFrameFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || !widget || !widget->hasFocus())
            return QObject::eventFilter(watched, event);
        // The widget paints itself first, then the frame goes over it.
        static_cast<QObject*>(widget)->event(event);
        QPainter p(widget);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(widget->palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), 3, 3);
        return true;
    }
};

} // namespace

void DrawKeyboardFocus(QWidget* widget)
{
    widget->installEventFilter(new TFocusFrameFilter(widget));
}

} // namespace orlinda
