#include "FileKinds.h"
#include "NamedTable.h"

#include <algorithm>

namespace orlinda::cli {

void RegisterFileKind(FileKind kind)
{
    TNamedTable<FileKind>::Add(std::move(kind));
}

std::vector<const FileKind*> FileKinds()
{
    return TNamedTable<FileKind>::Sorted();
}

const FileKind* FindFileKind(const std::string& name)
{
    return TNamedTable<FileKind>::Find(name);
}

std::string FileKindsHelp()
{
    size_t width = 0;
    for (const FileKind* k : FileKinds())
        width = std::max(width, k->name.size());
    std::string text;
    for (const FileKind* k : FileKinds())
        text += "  " + k->name + std::string(width - k->name.size() + 2, ' ') + k->summary + "\n";
    return text;
}

} // namespace orlinda::cli
