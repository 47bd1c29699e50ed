// The greeting library's readers over arbitrary bytes: the shipped file (and the user's
// own texts, in the same format), the readable sources, and the checks over what they give.
#include "greetings/GreetingChecks.h"
#include "greetings/GreetingLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TGreetingLibrary library;
    library.Parse(std::string(TGreetingLibrary::kMagic) + "\n" + bytes);
    for (const TLibraryGreeting& g : library.Texts())
        (void)LibraryTextSuits(g, 1, 1, 1, 0, 30);
    std::vector<std::string> errors;
    const auto texts = ParseGreetingSource(bytes, "fuzz.txt", errors);
    (void)CheckLibrary(texts, {{3, "Новый год", 0}});
    (void)TGreetingLibrary::Serialize(texts);
    return 0;
}
