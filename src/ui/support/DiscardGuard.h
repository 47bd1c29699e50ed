#pragma once
// An editor's changes are not thrown away unasked: the guard keeps what the editor showed
// when it was loaded, and Esc or the window's close button on a changed editor asks first.
// The editor's "Отмена" is the user's word already and closes without asking.
#include <functional>
#include <string>

class QDialog;
class QPushButton;

namespace orlinda {

class TDiscardGuard {
public:
    // state: everything the editor shows, as one text (the record it would store and the
    // text of boxes that may hold something not stored yet, such as a half-typed date).
    explicit TDiscardGuard(std::function<std::string()> state) : state_(std::move(state)) {}

    // After loading: this is the unchanged state.
    void Remember() { loaded_ = state_(); }
    bool Changed() const { return state_() != loaded_; }
    // The editor's cancel button rejects the dialog without the question.
    void CancelWith(QPushButton* cancel, QDialog* dialog);
    // For the editor's reject(): true when it may close (nothing changed, "Отмена", or the
    // user agreed to lose the changes).
    bool MayClose() const;

private:
    std::function<std::string()> state_;
    std::string loaded_;
    bool cancelling_ = false;
};

} // namespace orlinda
