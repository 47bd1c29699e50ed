#include "FileKinds.h"

#include <algorithm>

namespace orlinda::cli {

std::string FileKindsHelp()
{
    size_t width = 0;
    for (const FileKind* k : FileKindTable::Sorted())
        width = std::max(width, k->name.size());
    std::string text;
    for (const FileKind* k : FileKindTable::Sorted())
        text += "  " + k->name + std::string(width - k->name.size() + 2, ' ') + k->summary + "\n";
    return text;
}

} // namespace orlinda::cli
