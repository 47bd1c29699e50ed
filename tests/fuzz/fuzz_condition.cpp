// The condition parser over any expression; terms alternate between true and false.
#include "submission/pagetext/BooleanExpression.h"
#include "submission/pagetext/BooleanWrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    const std::string expression(reinterpret_cast<const char*>(data), size);
    TBooleanExpression e;
    int asked = 0;
    e.OnTerm = [&](const std::string& term, bool& handled) {
        handled = true;
        return (term.size() + static_cast<size_t>(asked++)) % 2 == 0;
    };
    e.Evaluate(expression);
    const int error = e.Error();
    if (error < 0 || error > 6)
        std::abort();
    if ((error == 0) != (e.ErrorPosition() == -1))
        std::abort();
    if (error != 0 && (e.ErrorPosition() < 1 || e.ErrorPosition() > static_cast<int>(size) + 1))
        std::abort();
    if (error == 1)
        std::abort(); // every term had a handler
    TBooleanWrapper wrapper;
    wrapper.Evaluate("sample text 123", expression);
    return 0;
}
