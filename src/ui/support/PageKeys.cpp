/*
 * Makes Ctrl+Tab and Ctrl+Shift+Tab reach the tab widget even while a drop-down list or its text
 * box has the focus. One filter object, owned by the tab widget, is installed on each combo box
 * found at call time and on its line edit. The filter swallows the key and sends a fresh copy of
 * it to the tab widget.
 */
#include "ui/support/PageKeys.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

namespace orlinda {

namespace {

class TPageKeysFilter : public QObject {
public:
    explicit TPageKeysFilter(QTabWidget* pages) : QObject(pages), pages_(pages) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab arrives as Key_Backtab; with Alt held down the key is left alone.
        const bool pageKey = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                             (key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier);
        if (!pageKey || !pages_)
            return QObject::eventFilter(watched, event);
        // The pages switch as they do when they have the focus themselves.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(pages_, &copy);
        return true;
    }

private:
    QPointer<QTabWidget> pages_;
};

} // namespace

void KeepCtrlTabForPages(QTabWidget* pages)
{
    auto* filter = new TPageKeysFilter(pages);
    for (QComboBox* box : pages->findChildren<QComboBox*>()) {
        box->installEventFilter(filter);
        // An editable list's text box gets the keys first.
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(filter);
    }
}

} // namespace orlinda
