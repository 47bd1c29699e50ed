#pragma once
// A call that many changes ask for and that runs once, when the event loop next gets to it:
// ten thousand people added in one go save the list once, not ten thousand times. Whatever
// is still asked for runs at once through FlushAll (the program ending) or when the object
// goes.
#include <QObject>

#include <functional>

class QTimer;

namespace orlinda {

class TCoalescedCall : public QObject {
public:
    TCoalescedCall(std::function<void()> call, QObject* parent);
    ~TCoalescedCall() override;

    // Asks for the call; asking again before it ran changes nothing.
    void Request();
    bool Pending() const;
    // Runs the call now when it was asked for.
    void Flush();
    // Flush of every call of the program.
    static void FlushAll();

private:
    std::function<void()> call_;
    QTimer* timer_;
};

} // namespace orlinda
