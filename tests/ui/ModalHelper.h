#pragma once
// Answers the next modal dialog of a test: once it is on screen, act is called with it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace orlinda::test {

// `which`, when given, picks the dialog (another modal may already be up: an editor that is
// about to ask a question).
inline void WhenModal(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> which = {})
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, which] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible() && (!which || which(w))) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace orlinda::test
