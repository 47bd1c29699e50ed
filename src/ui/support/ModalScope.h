#pragma once
// "A dialog is open", held for as long as the scope lives: the hover hints are hidden on
// entry and stay quiet for a moment after it, and the project's FDialogOpen flag (no new
// notifications while an editor or the chooser is open) is set and cleared again on every
// way out, exceptions included.
#include <functional>

namespace orlinda {

class TProject;

class TModalScope {
public:
    struct THints {
        std::function<void()> hide;     // hides a hint on show
        std::function<void()> suppress; // ignores mouse moves for a moment
    };

    // project: when given, its FDialogOpen flag is set for the scope's life.
    explicit TModalScope(THints hints, TProject* project = nullptr);
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    THints hints_;
    TProject* project_;
};

} // namespace orlinda
