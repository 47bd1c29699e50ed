// The page-text matcher over any source and template: "start byte, source, NUL, template".
#include "core/OptionsList.h"
#include "submission/pagetext/TextMatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    if (size < 1 || size > 4096)
        return 0;
    const int start = data[0] % 8;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    const std::string source = rest.substr(0, cut);
    const std::string templ = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    TOptionsList values;
    const int position = Match(source, templ, start, &values);
    if (position != -1 && (position < 1 || position > static_cast<int>(source.size()) + 1))
        std::abort();
    if (position == -1 && values.Count() != 0)
        std::abort();
    // A template without placeholders is a substring test.
    if (templ.find("{{") == std::string::npos) {
        const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
        const bool found = templ.empty() || (from <= source.size() && source.find(templ, from) != std::string::npos);
        if (found != (position != -1))
            std::abort();
    }
    return 0;
}
