#include "FileKinds.h"

#include "core/Error.h"
#include "core/Windows1251.h"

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

std::string ToCp1251(const std::string& utf8, const std::string& what)
{
    std::string bytes = Utf8ToCp1251(utf8);
    if (Cp1251ToUtf8(bytes) != utf8)
        throw Error(what + ": \"" + utf8 + "\" cannot be written in Windows-1251");
    return bytes;
}

} // namespace orlinda::cli
