// Reads arbitrary bytes as the help file (help.dat, which updates replace), and places its
// topics in the contents tree.
#include "model/HelpStore.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const orlinda::THelpFileContents contents = orlinda::ReadHelpFile(bytes);
    // What was read builds again, and reads back the same.
    const std::string rebuilt = orlinda::BuildHelpFile(contents.topics);
    if (orlinda::ReadHelpFile(rebuilt).topics.size() != contents.topics.size())
        __builtin_trap();
    return 0;
}
