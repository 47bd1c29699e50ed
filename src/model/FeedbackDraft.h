#pragma once
// The message to the developers the user typed and that has not gone yet: kept in a file
// of the user's data folder (UTF-8), so that neither a failed sending nor a restart loses
// it, and dropped once the message has gone.
#include <string>

namespace orlinda {

class TFeedbackDraft {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;  // a longer file is not a draft of ours

    explicit TFeedbackDraft(std::string fileName) : file_(std::move(fileName)) {}

    // The kept text; empty when there is none (or the file cannot be read).
    std::u16string Text() const;
    // Keeps the text (an empty one removes the draft). Raises orlinda::Error when the file
    // could not be written; the draft on disk is then the one before.
    void Keep(const std::u16string& text) const;
    // The message went out: the draft is dropped when it still is that text (the user may
    // have begun another meanwhile). False when the file could not be removed.
    bool Sent(const std::u16string& text) const;

private:
    std::string file_;
};

} // namespace orlinda
