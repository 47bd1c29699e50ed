#pragma once
// Where the module reports the outcome of a command: the host provider's reply record,
// or a test's recorder.
#include <cstdint>
#include <string>

namespace orlinda {

class IOutcomeSink {
public:
    virtual ~IOutcomeSink() = default;
    // The greeting of the command named by tick was posted.
    virtual void Done(uint32_t tick) = 0;
    // It was not; message is the text shown to the user (UTF-8), fatal when the
    // account itself cannot be used.
    virtual void Failed(const std::string& message, bool fatal, uint32_t tick) = 0;
};

} // namespace orlinda
